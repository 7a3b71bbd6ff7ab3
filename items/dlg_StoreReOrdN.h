#pragma once
// `TdlgStoreReOrdN`, "Stock >> Re-Order Level": one set of order levels per
// store type for the current item, written with "Update >>" as the item's
// level row of every store of each type (one transaction). The rows live in
// the dialog for its lifetime, so two users' rows never meet.
#include "items/ItemTools.h"
#include "platform/ui/ModalDialog.h"

class QLineEdit;
class QPushButton;
class QTableWidget;
class TdmStock;

class TdlgStoreReOrdN : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgStoreReOrdN(TdmStock &dm, QWidget *parent = nullptr);
    ~TdlgStoreReOrdN() override;

    // ---- handlers ----
    void btnUpdateClick();   // "Update >>"
    void btnDeleteClick();   // deletes the current store type's row (asks first)

    // The rows as the grid holds them; a cell that is not a number gives
    // nothing and shows where it is.
    std::optional<std::vector<StoreTypeLevels>> Rows() const;

    // ---- controls ----
    QLineEdit *edPluCode = nullptr, *edDesc = nullptr;
    QTableWidget *wwDBGrid1 = nullptr;
    QPushButton *btnUpdate = nullptr, *btnDelete = nullptr, *btnClose = nullptr;

private:
    TdmStock &m_dm;
};

// The dialog while it is open, else nullptr.
extern TdlgStoreReOrdN *dlgStoreReOrdN;
