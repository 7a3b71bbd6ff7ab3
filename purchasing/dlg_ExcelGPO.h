#pragma once
// The purchase order's workbook reader: the first sheet of a workbook (or a
// comma file) as editable comma-joined lines, handed on through
// ImportRows() on OK with column A as the first field.
#include "platform/ui/ModalDialog.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TdlgExcelGPO : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgExcelGPO(QWidget *parent = nullptr);

    // "XLS": the file chooser, its choice into the name box.
    void cxButton1Click();
    // ">>": reads the named file into the memo; a missing file does nothing,
    // an unreadable one is refused with a message and leaves the memo.
    void cxButton2Click();
    // "OK": the memo's lines into ImportRows(), the workbook deleted when asked.
    void BitBtn1Click();

    QLineEdit *wwDBEdit1 = nullptr;
    QPushButton *cxButton1 = nullptr, *cxButton2 = nullptr, *BitBtn1 = nullptr, *BitBtn2 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;

    static const QString FileFilter;
};
