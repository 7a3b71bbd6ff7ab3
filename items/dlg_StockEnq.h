#pragma once
// Three small windows of the item window:
// `TdlgStockEnq`, "Stock Enquiry": a contains-search over one chosen item
// column, the found item's unit prices per level, and "Go To" to make the
// found item current in the item window.
// `TdlgStkContainerDESC`, "Product Master - Container Info": the item's
// receiving lines at this workstation's store, by status and container text.
// `TdlgPivotTable_Stock`, "Stock - PivotTable": which columns the item grid
// shows, kept in Setup.ini [STOCK_MODULE_VISIBLE].
#include "platform/ui/ModalDialog.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class TDBNavigator;
class TdmStock;
namespace db {
class Query;
class Table;
}

namespace enquiry {
// The search columns of the enquiry, in the order of its choice.
const QStringList &SearchChoices();
// The statement of a search: the base, the chosen column's contains-match
// with the trimmed text bound as :PATTERN (its "%" and "_" stay pattern characters), and
// the order by item code. An empty text lists every item.
QString SearchSql(const QString &base, int column, const QString &text, QVariantList *values);
// The container window's filter: the item at the store, receiving lines only,
// with a container text when `withContainer`, of a status ("All": any).
QString ContainerFilter(const QString &code, const QString &store, bool withContainer, const QString &status);
// The item-grid columns as the column window lists them: caption, key, default.
struct ColumnChoice {
    QString caption, key;
    bool visible;
};
const std::vector<ColumnChoice> &ColumnChoices();
} // namespace enquiry

class TdlgStockEnq : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgStockEnq(TdmStock &dm, QWidget *parent = nullptr);
    ~TdlgStockEnq() override;
    db::Query &tblStock() const { return *m_stock; }
    db::Query &tblStockPrice() const { return *m_price; }

    void btnSearchClick();
    void btnGoToClick();

    QLineEdit *Edit1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *btnSearch = nullptr, *btnGoTo = nullptr, *btnClose = nullptr;
    QTableView *wwDBGrid1 = nullptr, *wwDBGrid2 = nullptr;

private:
    TdmStock &m_dm;
    QString m_base;
    std::unique_ptr<db::Query> m_stock, m_price;
};

class TdlgStkContainerDESC : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgStkContainerDESC(TdmStock &dm, QWidget *parent = nullptr);
    ~TdlgStkContainerDESC() override;
    db::Table &tblSReceiving() const { return *m_lines; }

    // Fills and filters the list for the item; shows it modally unless `modal` is false.
    void ShowItem(const QString &code, const QString &invoiceNo, bool modal = true);
    void btnFilterClick();

    TDBNavigator *DBNavigator1 = nullptr;
    QTableView *wwDBGrid1 = nullptr;
    QCheckBox *cbContainer = nullptr;   // "w/ ContainerDESC"
    QComboBox *cbStatus = nullptr;
    QPushButton *btnFilter = nullptr, *btnClose = nullptr;

private:
    std::unique_ptr<db::Table> m_lines;
    QString m_code;
};

class TdlgPivotTable_Stock : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgPivotTable_Stock(QWidget *parent = nullptr);
    void btnOKClick();
    QListWidget *CheckListBox1 = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;
};
