#pragma once
// "Discount By %": turns a typed percentage into a sub-total or item
// discount on the open document of a kind. One opening applies one
// percentage; OK then stays disabled and Cancel closes the window.
#include "platform/ui/ModalDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TdmStkMain;

class TdlgDiscountPerc : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgDiscountPerc(QWidget *parent = nullptr);

    // Prepares the window for the open document of the letter: subTotal
    // picks the sub-total mode, else the item mode; depreciate words the
    // captions as a depreciation (the return outwards' wording).
    void Prepare(const QString &letter, bool subTotal, bool depreciate = false);
    // The entries of the document windows, each shown modally.
    static void Show(const QString &letter, bool subTotal, bool depreciate = false);

    // Applies the percentage typed; an empty text does nothing.
    void BitBtn1Click();

    QString DiscountMode;
    int CurrentSeqNo = 0;   // the line grid's current line (item modes)
    QLabel *Label1 = nullptr;
    QLineEdit *CurrencyEdit1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

private:
    TdmStkMain *m_document = nullptr;
};
