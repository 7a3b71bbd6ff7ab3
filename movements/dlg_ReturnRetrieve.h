#pragma once
// "Receiving - Item": for the return line the window stands on, the posted
// billing or delivery lines of the trading database that brought its item
// into the return's store; OK writes the chosen one into the line and the
// dialog stays open, so the user can step through the lines with
// "<< Prior" and "Next >>".
#include "ReturnRetrieve.h"

#include "platform/ui/ModalDialog.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TdmMovement;

class TdlgReceivingPlu : public ui::ModalDialog {
public:
    // dm: the return's data module, its line table on the current line.
    TdlgReceivingPlu(TdmMovement &dm, db::Database trading, QWidget *parent = nullptr);

    // ---- handlers ----
    void Label3Click();                  // "Search"
    void LabelPriorClick(bool forward);  // "<< Prior" (false) and "Next >>" (true)
    void BitBtn1Click();                 // "OK"
    void cbEFaktorNumClick();            // the E-Faktor choice written back

    // ---- controls ----
    QPushButton *LabelPrior = nullptr, *LabelNext = nullptr, *Label3 = nullptr;
    QLineEdit *SkuCode = nullptr, *SkuDesc = nullptr, *SeqNo = nullptr, *DocKey = nullptr;
    QTableWidget *wwDBGrid1 = nullptr;
    QComboBox *cbReceivedFrom = nullptr;
    QDateEdit *dtpFrom = nullptr, *dtpTo = nullptr;
    QLabel *lblCount = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
    QCheckBox *cbEFaktorNum = nullptr;

    const std::vector<movements::ReceiveRow> &rows() const { return m_rows; }

private:
    void fillStrip();
    QString letter() const;

    TdmMovement &m_dm;
    db::Database m_trading;
    movements::ReturnLineKey m_line;
    std::vector<movements::ReceiveRow> m_rows;
};
