#pragma once
// The import window of the document kinds: reads a workbook (.xlsx, .xls)
// or a comma-separated file into editable rows, checks and converts their
// item codes, and hands the rows on through ImportRows() on OK. A second
// small window offers the files of a folder that match a mask.
#include "ExcelDoc.h"

#include "platform/db/Connection.h"
#include "platform/ui/ModalDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TdlgExcelDoc : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgExcelDoc(db::Database app, QWidget *parent = nullptr);

    // "XLS" and "CSV": choose a file (the file dialog on its workbook or CSV
    // filter) and read it into the memo. Reading a named file directly is
    // what the buttons do after the chooser.
    void cxButton2Click();
    void cxButton7Click();
    void ReadWorkbook(const QString &path);
    void ReadCsv(const QString &path);
    // "ChkError" and "All -> SKU".
    void cxButton3Click();
    void cxButton6Click();
    // "OK": the memo's rows into ImportRows(), the workbook deleted when asked.
    void BitBtn1Click();

    // The memo's rows.
    std::vector<documents::ImportRow> MemoRows() const;

    QLineEdit *wwDBEdit1 = nullptr;
    QPushButton *cxButton2 = nullptr, *cxButton7 = nullptr, *cxButton3 = nullptr, *cxButton6 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
    QTabWidget *cxPageControl1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr, *Memolog = nullptr, *MemoDescription = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QLabel *LabelChk = nullptr;

    static const QString FileFilter;

private:
    void setMemoRows(const std::vector<documents::ImportRow> &rows);
    db::Database m_app;
};

class TdlgExcelDocFileList : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgExcelDocFileList(QWidget *parent = nullptr);
    // Fills the list with the files of the folder matching the mask.
    void Prepare(const QString &folder, const QString &mask);
    // Shows the window: the chosen file's name after OK, empty after Cancel.
    static QString Execute(const QString &folder, const QString &mask);
    void OkClick();

    QListWidget *ListBox1 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
    QString FileName;
};
