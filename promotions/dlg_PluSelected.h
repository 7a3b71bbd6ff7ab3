#pragma once
// `TdlgPluSelected` ("Search Record"): the promotions' item picker. The user
// searches the item master, narrows it by category, brand, department and
// group, ticks items and confirms; the dialog returns each ticked item's
// barcode and key (an item without a barcode has an empty one, so the key
// is what names it).
//
// The grid reads the items as it shows them, so the first screen over a
// large item file comes at once; "Tick All" reads every row first.
#include "platform/ui/ModalDialog.h"
#include "promotions/PromotionData.h"

#include <QAbstractTableModel>
#include <QSet>
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
namespace db {
class Query;
}

namespace promotions {

// The item statements the promotion window passes: lines and free items.
// Both select the item key after the Part's columns.
inline const QString LinePickSql = QStringLiteral(
    "Select M_PluCode, M_Desc, M_Color, M_Size, M_ODesc, M_Barcode, M_Brand, M_Category, M_Department, M_Group,"
    " M_PluLinkId From Mas_Stock");
inline const QString FreeItemPickSql =
    QStringLiteral("Select M_PluCode, M_Desc, M_Color, M_Size, M_ODesc, M_Barcode, M_PluLinkId From Mas_Stock");

inline const QString NoFilter = QStringLiteral("<NoFilter>");

// The grid's rows: the query's rows read as shown, with a tick per row held
// by the grid, not by the query.
class PickModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PickModel(db::Query &query, QObject *parent = nullptr);
    // The query was run again (or closed): every row unticked.
    void reset();
    void setAllTicked(bool ticked);
    bool ticked(int row) const { return m_ticked.contains(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Field of a grid column ("" for "Selected").
    static QString fieldOf(int column);

private:
    QString text(int row, const QString &field) const;
    db::Query &m_query;
    QSet<int> m_ticked;
    int m_rows = 0;
};

class TdlgPluSelected : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgPluSelected(db::Database app, QWidget *parent = nullptr);
    ~TdlgPluSelected() override;

    // Lists every item of the base statement, unticked, shows the dialog
    // modally and returns the ticked items after "OK", none otherwise.
    std::vector<PickedItem> Execute(const QString &baseStatement);
    // The steps before showing (tests and the benchmark show nothing).
    void Prepare(const QString &baseStatement);

    // ---- controls ----
    QLineEdit *edtSearch = nullptr;     // "Search Characters"
    QComboBox *cbSearchBy = nullptr;    // "Search by"
    QComboBox *cbCategory = nullptr;
    QComboBox *cbBrand = nullptr;
    QComboBox *cbDepartment = nullptr;
    QComboBox *cbGroup = nullptr;
    QTableView *tvSelected = nullptr;
    QPushButton *btnTickAll = nullptr;
    QPushButton *btnUnTick = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnFilter = nullptr;
    db::Query &qryTmp() { return *m_query; }
    PickModel &model() { return *m_model; }
    const std::vector<PickedItem> &result() const { return m_result; }

    // ---- handlers ----
    void SearchEnter();       // Enter in "Search Characters"
    void btnFilterClick();
    void btnTickAllClick();
    void btnUnTickClick();
    void btnOKClick();
    void btnCancelClick();

    // The statement a search or "Filter" runs (named parameters) and its values.
    struct Statement {
        QString sql;
        QVariantList values;   // in order of the parameters
    };
    Statement SearchStatement() const;
    Statement FilterStatement() const;   // empty sql while every filter is "<NoFilter>"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillFilter(QComboBox *box, const QString &table);
    struct Condition {
        QString column, code;
    };
    std::vector<Condition> conditions() const;
    void run(const Statement &statement);

    db::Database m_app;
    QString m_base;
    std::unique_ptr<db::Query> m_query;
    std::unique_ptr<PickModel> m_model;
    std::vector<PickedItem> m_result;
};

} // namespace promotions
