#pragma once
// "Retrieve Purchase Order": how much of each line of the note's purchase
// order is received now, and the copy of the chosen lines into the note.
#include "ReceivingRetrieval.h"

#include "platform/ui/ModalDialog.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class TdlgPurchase : public ui::ModalDialog {
public:
    // The note must be the data module's current one; valid() is false (the
    // refusal shown) when its order cannot be retrieved.
    TdlgPurchase(TdmReceiving &dm, QWidget *parent = nullptr);
    bool valid() const { return m_retrieval.valid(); }

    // ---- handlers ----
    void FormShow() override;
    void FormClose(bool &canClose) override;
    void BitBtn3Click();   // "Due All"
    void BitBtn2Click();   // Cancel: clears the selections and closes
    void BitBtn1Click();   // OK: the check, the copy, then Cancel
    // A selection typed into the grid's last column.
    void SelectionTyped(int row);

    // ---- controls ----
    QLineEdit *DBEdit7 = nullptr, *DBEdit1 = nullptr;
    QLabel *Label2 = nullptr;
    QTableWidget *wwDBGrid1 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    // Reads the order's lines into the grid.
    void Reload();
    const std::vector<receiving::OrderLine> &lines() const { return m_lines; }
    int copied() const { return m_copied; }

private:
    TdmReceiving &m_dm;
    receiving::PurchaseRetrieval m_retrieval;
    TdmReceiving::BulkUpdate m_bulk;
    std::vector<receiving::OrderLine> m_lines;
    bool m_filling = false;
    int m_copied = 0;
};
