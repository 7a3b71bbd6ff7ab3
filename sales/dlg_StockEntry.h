#pragma once
// "Stock Entry Screen": a working list of the active items of one code
// range (brand, category, group, department or default supplier), a
// quantity typed against those wanted, and on OK each item with a quantity
// appended as a line of the held delivery order open in the window.
//
// The list lives in a work table of its own in-memory database, so two
// users (or two screens) never see or empty each other's rows.
#include "documents/DocumentKind.h"
#include "platform/db/Connection.h"
#include "platform/db/LocalDb.h"
#include "platform/ui/ModalDialog.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace sales {

class TdmSalesDocument;

extern const QString UserInsertDeniedText;   // "User Insert Denied !"
extern const QString StockEntryCaption;      // "Stock Entry Screen"

// The five ranges in the order the first ticked one is taken.
enum class StockRangeKind { Brand = 0, Category, Group, Department, Supplier };
constexpr int StockRangeCount = 5;
struct StockRange {
    bool ticked = false;
    QString from, to;
};
using StockRanges = std::array<StockRange, StockRangeCount>;

struct StockEntryRow {
    QString plucode, linkcode, plulinkid;
    int csRow = 0, csCol = 0;
    QString desc, color, size;
    double qty = 0;   // "Qty": typed by the user
    QString brand, category, group, department, shelf, supplier;
    double cost = 0, origCost = 0;     // the item's unit cost
    double price = 0, origPrice = 0;   // its single-unit price at the customer's level, or 0
};

// The working list without a widget.
class StockRangeList {
public:
    // priceLevel: the customer's level (M_PRICELEVEL).
    StockRangeList(db::Database app, const QString &priceLevel);
    ~StockRangeList();
    StockRangeList(const StockRangeList &) = delete;
    StockRangeList &operator=(const StockRangeList &) = delete;

    // Adds the active items that are no colour-size parent and lie in the
    // first ticked range (none ticked: every such item), read with their
    // price in one statement; items already listed keep their row and
    // quantity. The rows added.
    int Build(const StockRanges &ranges);
    // Every row, in code order.
    std::vector<StockEntryRow> Rows() const;
    int Count() const;
    // The quantity typed into a row (rounded as a quantity).
    void SetQuantity(const QString &plulinkid, double qty);
    // "Clear All ...": this list's rows only.
    void Clear();
    // OK of kind "O": every row with a quantity other than 0 (negative ones
    // too), in list order, a line of the held delivery after the existing
    // ones, in one transaction with the status test and the packing guard,
    // the header totals once by the module's totals routine. The lines
    // written; 0 when there was nothing to write; -1 when refused (nothing
    // written, the refusal shown).
    int AppendLines(TdmSalesDocument &dm, const QString &id);
    // The lines OK would append, read from the list.
    std::vector<documents::LineInput> PendingLines() const;

private:
    db::Database m_app;
    QString m_level;
    std::unique_ptr<db::LocalDatabase> m_work;
};

// The customer's price level (M_PRICELEVEL); empty for an unknown customer.
QString CustomerPriceLevel(db::Database app, const QString &customer);

// The writing half of AppendLines (any thread with the module's connections).
int AppendRangeLines(TdmSalesDocument &dm, const QString &id, const std::vector<documents::LineInput> &lines);

// The grid's model over the list: only "Qty" takes typing; a typed value
// that is no number is refused and the row keeps its quantity.
class StockEntryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit StockEntryModel(StockRangeList &list, QObject *parent = nullptr);
    void reload();
    const std::vector<StockEntryRow> &rows() const { return m_rows; }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    enum Column { PluCode, Description, Color, Size, Qty };
    static const QColor CodeColour;   // FBCFFE as the settings write it (B, G, R)
    static const QColor TextColour;   // CDE0CE

private:
    StockRangeList &m_list;
    std::vector<StockEntryRow> m_rows;
};

} // namespace sales

class TdlgStockEntry : public ui::ModalDialog {
    Q_OBJECT
public:
    // dm: the delivery window's module; its open document is the target.
    explicit TdlgStockEntry(sales::TdmSalesDocument &dm, QWidget *parent = nullptr);
    ~TdlgStockEntry() override;

    // Keeps the kind ("O" appends the lines), reads the price level and shows the dialog modally.
    int ShowEntry(const QString &kind, const QString &priceLevel);
    // Makes the list for the level without showing (ShowEntry does it).
    void Prepare(const QString &kind, const QString &priceLevel);

    void CheckBox1Click(int range);   // the lookups of a tick follow it
    void BitBtn1Click();              // "Build ..."
    void BitBtn2Click();              // "OK"
    void BitBtn4Click();              // "Clear All ..."
    // A row added by the user (the grid's Insert, Down past the last row).
    void TableTmpBeforeInsert();

    sales::StockRanges Ranges() const;
    sales::StockRangeList *list() { return m_list.get(); }
    sales::StockEntryModel *model() { return m_model; }

    std::array<QCheckBox *, sales::StockRangeCount> ticks{};
    std::array<QComboBox *, sales::StockRangeCount> fromBoxes{}, toBoxes{};
    QTableView *wwDBGrid1 = nullptr;
    QLabel *ItemCount = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillLookups();
    void showCount();
    sales::TdmSalesDocument &m_dm;
    QString m_kind;
    std::unique_ptr<sales::StockRangeList> m_list;
    sales::StockEntryModel *m_model = nullptr;
};
