#pragma once
// The current item's extra barcodes (`TdlgStockBarcode`, "Stock | Multiple
// Barcode ") and extra ALU codes (`TdlgStockAlu`, "Stock->Multiple ALU"): a
// grid of the codes with a navigator; the rows follow the item.
#include "platform/db/Table.h"
#include "platform/ui/ModalDialog.h"

class QTableView;
class TDBNavigator;
class TdmStock;

class TdlgStockCodes : public ui::ModalDialog {
    Q_OBJECT
public:
    ~TdlgStockCodes() override;
    db::Table &table() const { return *m_table; }
    QTableView *grid = nullptr;
    TDBNavigator *navigator = nullptr;

protected:
    // caption, its table and code field, the grid title; stamp: the item's
    // change stamp after a stored or deleted code (barcodes only).
    TdlgStockCodes(TdmStock &dm, const QString &caption, const QString &tableName, const QString &field,
                   const QString &title, bool stamp, QWidget *parent);
    void FormShow() override;
    void FormClose(bool &canClose) override;
    TdmStock &m_dm;

private:
    db::Table *m_table = nullptr;
    bool m_logged = false;
};

class TdlgStockBarcode : public TdlgStockCodes {
    Q_OBJECT
public:
    // Writable when the user's group holds CHGMAS, read-only otherwise.
    explicit TdlgStockBarcode(TdmStock &dm, QWidget *parent = nullptr);
};

class TdlgStockAlu : public TdlgStockCodes {
    Q_OBJECT
public:
    explicit TdlgStockAlu(TdmStock &dm, QWidget *parent = nullptr);
};
