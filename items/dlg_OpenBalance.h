#pragma once
// "Stock | Opening Balance": the stores where the current item has no
// balance row yet, one opening quantity each; OK gives each store with a
// quantity its opening row (and asks for the serials of a serial-tracked
// item), all in one transaction.
#include "items/OpeningBalance.h"
#include "platform/ui/ModalDialog.h"

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class TdmStock;
class TfrmStock;

class TdlgOpenBalance : public ui::ModalDialog {
    Q_OBJECT
public:
    // The item is the current record of the module's item table.
    explicit TdlgOpenBalance(TdmStock &dm, QWidget *parent = nullptr);
    ~TdlgOpenBalance() override;

    // How the serials of a store are asked for; the serial entry dialog
    // unless a test puts its own.
    opening::AskSerials askSerials;

    // ---- handlers ----
    void btnOKClick();

    QCheckBox *cbSN = nullptr;
    QTableWidget *wwDBGrid1 = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;
    QLabel *lblItem = nullptr;

    // The work rows as typed (quantities rounded to the quantity digits).
    const std::vector<opening::StoreRow> &rows() const { return m_rows; }
    // Types a quantity into a store's row as a user would ("12.5").
    void typeQuantity(int row, const QString &text);

protected:
    void FormClose(bool &canClose) override;

private:
    void quantityEdited(QTableWidgetItem *item);
    QString logText() const;

    TdmStock &m_dm;
    opening::Item m_item;
    QString m_color, m_size;
    std::vector<opening::StoreRow> m_rows;
    bool m_filling = false;
};

// The item window's "Opening": refused for an item that keeps no stock
// (types SI and HM, an attribute-size parent: "Non Inventory Item !") and
// while the item is being edited ("Please Save The Stock First !"); opens
// the dialog with the serial box shown and ticked as the window's own.
void OpenOpeningBalance(TfrmStock &form);
