#pragma once
// "Purchase Adjustment": the lines of a posted purchase order changed after
// the fact: quantities and costs, the ship and arrival dates of all lines,
// and single lines closed ("MarkDelete", "Line Settlement") or reopened.
// Every change rebuilds the order's totals and moves the commitment of the
// line's own item row, in one transaction.
#include "PurchaseToolsData.h"

#include "platform/ui/ModalDialog.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TdmPurchase;

class TdlgPurchaseADjust : public ui::ModalDialog {
    Q_OBJECT
public:
    TdlgPurchaseADjust(TdmPurchase &dm, QWidget *parent = nullptr);

    // Appends " " + id to the caption, reads the order and its lines.
    void Load(const QString &id);
    // Load, then shows modally.
    void ShowOrder(const QString &id);

    QTableWidget *wwDBGrid1 = nullptr;
    QLabel *Label1 = nullptr, *DBText1 = nullptr, *DBText2 = nullptr, *Label2 = nullptr, *DBText3 = nullptr;
    QCheckBox *cbETDDate = nullptr, *cbETADate = nullptr, *CheckBox1 = nullptr;
    QDateEdit *wwDBDateTimePicker1 = nullptr, *wwDBDateTimePicker2 = nullptr;
    QPushButton *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr;
    QLineEdit *EditSch = nullptr;
    QPushButton *SpeedButton1 = nullptr, *BitBtn2 = nullptr;

    const std::vector<purchasing::OrderLine> &Lines() const { return m_lines; }
    int CurrentLine() const;
    void SetCurrentLine(int index);

    // ---- handlers ----
    // A typed quantity or cost of the line at `index` (column "Quantity",
    // "Order Cost" or "Curr. Cost"): saved through the line rules.
    bool EditLine(int index, const QString &column, double value);
    void Label3Click();                  // Mass.Chg
    void Label4Click(bool settlement);   // MarkDelete / Line Settlement
    void Label5Click();                  // UndoDelete
    void Label7Click();                  // Undo Settlement
    void SpeedButton1Click();            // search
    // Insert and delete are refused.
    void RefuseInsertOrDelete();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillGrid();
    TdmPurchase &m_dm;
    QString m_id, m_caption;
    std::vector<purchasing::OrderLine> m_lines;
    bool m_filling = false;
};
