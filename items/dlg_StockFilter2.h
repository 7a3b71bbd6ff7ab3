#pragma once
// `TdlgStockFilter2`, "Stock Change Log Filter ": chooses and filters the
// listings of the last price and cost change by user; its OK opens the
// chosen listing (`TdlgStockPriceChg` or `TdlgStockCostChg`) over its query
// and stays open for another run.
// `TdlgStockChangeDoc`, "Change Price Log": one item's cost change and
// price-row changes as the price and cost log window shows them.
#include "items/StockChangeListing.h"
#include "shell/dlg_Report.h"

#include <QList>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QRadioButton;
class TdmStock;
namespace db {
class Query;
}

// What one change listing prints besides its data.
struct ChangeListingDef {
    QString className, section, templateKind, templateFile, caption;
    QStringList amountFields, costFields;   // pictures set at print
};
const ChangeListingDef &ChangeListingDefOf(const QString &className);

class TdlgStockChangeListing : public TdlgReport {
    Q_OBJECT
public:
    TdlgStockChangeListing(const ChangeListingDef &def, db::Dataset *main, QWidget *parent = nullptr);
    // The texts of the listing (criteria memo, date range, sort) and the detail datasets.
    QString criteria, dateText, sortText;
    std::vector<std::pair<QString, db::Dataset *>> details;

protected:
    bool CreateTemplateWhenMissing(const QString &defaultFile) override;
    void PrepareReport(report::Report &report) override;

private:
    ChangeListingDef m_def;
};

class TdlgStockFilter2 : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgStockFilter2(TdmStock &dm, QWidget *parent = nullptr);
    ~TdlgStockFilter2() override;

    // "&OK": builds and opens the chosen query; shows its listing (not when `show` is false).
    // False when the query could not be opened.
    bool btnOKClick(bool show = true);
    changelisting::Request request() const;
    db::Query *query() const { return m_query.get(); }
    const changelisting::Statement &statement() const { return m_statement; }

    QListWidget *ListBox1 = nullptr;
    QDateEdit *DateFrom = nullptr, *DateTo = nullptr;
    QRadioButton *rbSku = nullptr, *rbDescription = nullptr;
    QCheckBox *cbFilter = nullptr;
    QWidget *pnlCriteria = nullptr;
    QList<QComboBox *> fromBoxes, toBoxes;    // plu code, brand ... user, price level
    QList<QWidget *> levelRow;                // shown for the price listing only
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

private:
    TdmStock &m_dm;
    std::vector<std::unique_ptr<db::Query>> m_lookups;
    std::unique_ptr<db::Query> m_query;
    changelisting::Statement m_statement;
};
