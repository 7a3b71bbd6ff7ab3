#pragma once
// `TdlgUpdPkgCost`, "Stock Packaging Utilities": the packages that hold the
// current item, seen from the item's side. The user ticks packages to
// recalculate their unit and order costs from their components, adds the
// item to another package, changes or removes its quantity in one, or goes
// to a package. Closing returns the item form to the item the dialog was
// opened for, or to the package chosen with "Go To >>".
#include "items/PackageRules.h"
#include "platform/ui/ModalDialog.h"

#include <memory>
#include <vector>

class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
class QTreeWidget;
class TDBMemo;
class TdmStock;

class TdlgUpdPkgCost : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgUpdPkgCost(TdmStock &dm, QWidget *parent = nullptr);
    ~TdlgUpdPkgCost() override;

    QTreeWidget *ListView1 = nullptr;
    QPushButton *btnTickAll = nullptr, *btnUntick = nullptr, *btnGoTo = nullptr, *btnUpdOrder = nullptr,
                *btnUpdUnit = nullptr, *btnUpdBoth = nullptr, *btnInsert = nullptr, *btnEdit = nullptr,
                *btnDelete = nullptr, *btnClose = nullptr;

    // the package under the list's cursor: its components, price rows and cost log
    QTabWidget *pgcPackage = nullptr;
    QTableView *dbgStockHM = nullptr, *dbgStockPrice = nullptr;
    TDBMemo *DBMemoLog = nullptr;

    PackageUtilities &utilities() { return m_utilities; }
    PackageViews &views() { return *m_views; }

    // ---- handlers ----
    void FillList();
    void TickAll(bool ticked);                       // "Tick All", "Un-tick"
    void TickSelected(bool ticked);                  // the list's "&Tick", "&Un-Tick"
    void UpdateCosts(int costs);                     // "Upd. Unit Cost", "Upd. Order Cost", "Upd. Both Cost"
    void btnGoToClick();
    void btnInsertClick();
    void btnEditClick();
    void btnDeleteClick();
    // The package entry; tests replace it to answer for the user.
    std::function<bool(const QString &mode, const QString &packageCode)> runPackageEntry;

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    QStringList tickedCodes() const;
    bool needTick() const;
    void log(const QString &action);
    TdmStock &m_dm;
    PackageUtilities m_utilities;
    std::unique_ptr<PackageViews> m_views;
    QString m_itemKey, m_returnKey;
    bool m_logged = false;
    bool m_change = false;
};
