#pragma once
// Copying chosen data of an attribute-and-size parent to all its children:
// `ChildrenUpdate` does the work on the item module's children datasets, and
// `TfrmUpdateAll` ("Stock->Update Attribute & Size Child") is its window with
// the 30 tick boxes.
//
// Every child is saved on its own through the children's rules, its price
// rows and supplier links through theirs; a refusal stops the run with the
// rule's message and the children done before keep their new values. The
// item list is re-read once, after the run.
#include "items/ColourSize.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableView;
class TdmStock;

// The tick boxes, by position.
enum UpdateTick {
    TickDescription, TickShortDescription, TickOtherDescription, TickUnitCost, TickPhoto, TickShelf, TickUom,
    TickReorderQty, TickNormalQty, TickMinQty, TickMaxQty, TickDiscountable, TickActive, TickCommission,
    TickExpireDate, TickBrand, TickCategory, TickGroup, TickDepartment, TickType, TickPriceLevel, TickPointRedeem,
    TickOrderCost, TickSerialTracking, TickPromptSalesPerson, TickQtyPerReceipt, TickPointGiven, TickReceiptPrints,
    TickBelowCost, TickSupplier, UpdateTickCount
};
using UpdateTicks = std::array<bool, UpdateTickCount>;

// Captions of the tick boxes, and the item fields each copies (empty for
// "Price Level" and "Supplier", which replace rows).
const QStringList &UpdateTickCaptions();
QStringList UpdateTickFields(int tick);

class ChildrenUpdate {
public:
    explicit ChildrenUpdate(TdmStock &dm);

    // Before each child: its position (from 1), the number of children and
    // the label text ("...Writing RED : S...").
    std::function<void(int done, int total, const QString &label)> progress;

    // Copies the ticked data of the module's current item to each of its
    // children, from the first. False when a rule refused a change (its
    // message was shown); the run stops there.
    bool Run(const UpdateTicks &ticks);

private:
    bool updateChild(const UpdateTicks &ticks);
    std::vector<db::Database> runDatabases() const;
    QString m_error;   // a child's database error, shown after the run
    TdmStock &m_dm;
    coloursize::ParentSnapshot m_parent;
};

class TfrmUpdateAll : public QWidget {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("Stock->Update Attribute & Size Child");

    explicit TfrmUpdateAll(TdmStock &dm, QWidget *parent = nullptr);
    ~TfrmUpdateAll() override;

    // The one instance while it is open.
    static TfrmUpdateAll *instance();

    QTableView *wwDBGrid1 = nullptr;   // the children
    QTableView *wwDBGrid2 = nullptr;   // the selected child's price rows
    QListWidget *CheckListBox1 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr;
    QLabel *Label1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    UpdateTicks ticks() const;
    void setTicked(int tick, bool ticked);

    void BitBtn1Click();   // Tick All
    void BitBtn2Click();   // Un-Tick
    bool BitBtn3Click();   // OK: the update; false when a rule stopped it
    void BitBtn4Click();   // Cancel

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void busy(bool running);
    TdmStock &m_dm;
    ChildrenUpdate m_update;
    bool m_logged = false;
};
