#pragma once
// The twelve item listing dialogs: each is the listing dialog (`TdlgReport`)
// set up with its listing name, template, caption, data and the display
// formats it sets at print. They print what the filter window prepared: its
// datasets, its criteria text and its sort or grouping choice.
#include "shell/dlg_Report.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

// What sets one listing apart.
struct StockListingDef {
    QString className;      // "TdlgStockDocB"
    QString listingName;    // Report.ini section and "Document Type"
    QString templateBase;   // template file base in the listing folder
    QString caption;        // "Listing" or "Reporting"
    bool printStep = false; // print handler on the base Print step (both buttons)
    // elements whose display formats are set at print, by picture
    QStringList qty, cos, amt, rat;
};
// The definitions in the order of the classes below.
const std::vector<StockListingDef> &StockListingDefs();
const StockListingDef &StockListingDefOf(const QString &className);

// What the opener hands over.
struct StockListingData {
    db::Dataset *main = nullptr;
    std::vector<std::pair<QString, db::Dataset *>> details;   // name in the template, dataset
    QString criteria;      // criteria memo text
    QString sortValue;     // "SORT BY :" or "GROUP BY :" value
    // Called at print with the report set up: reopens the datasets reading
    // only the columns its template prints (a long listing then holds a few
    // values of each row, not every column). Not set: printed as opened.
    std::function<void(const report::Template &)> narrow;
    // The fields the designer offers; empty: the main dataset's.
    QStringList designFields;
};

class TdlgStockListing : public TdlgReport {
    Q_OBJECT
public:
    TdlgStockListing(const StockListingDef &def, StockListingData data, QWidget *parent = nullptr);
    const StockListingDef &def() const { return m_def; }
    const StockListingData &listingData() const { return m_data; }

protected:
    bool CreateTemplateWhenMissing(const QString &defaultFile) override;
    void PrepareReport(report::Report &report) override;
    QStringList DesignerFields() const override;

private:
    // The template of the variant the list shows; an empty one when it cannot be read.
    report::Template ChosenTemplate();
    StockListingDef m_def;
    StockListingData m_data;
};

#define DRAVLIN_STOCK_LISTING(Name)                                                                   \
    class Name : public TdlgStockListing {                                                            \
    public:                                                                                           \
        explicit Name(StockListingData data, QWidget *parent = nullptr)                               \
            : TdlgStockListing(StockListingDefOf(QStringLiteral(#Name)), std::move(data), parent) {} \
    };

DRAVLIN_STOCK_LISTING(TdlgStockDoc)
DRAVLIN_STOCK_LISTING(TdlgStockDocP)
DRAVLIN_STOCK_LISTING(TdlgStockDocB)
DRAVLIN_STOCK_LISTING(TdlgStockDocC)
DRAVLIN_STOCK_LISTING(TdlgStockDocG)
DRAVLIN_STOCK_LISTING(TdlgStockDocD)
DRAVLIN_STOCK_LISTING(TdlgStockDocS)
DRAVLIN_STOCK_LISTING(TdlgStockDocMB)
DRAVLIN_STOCK_LISTING(TdlgStockDocPC)
DRAVLIN_STOCK_LISTING(TdlgStockDocShelf)
DRAVLIN_STOCK_LISTING(TdlgStockPriceR)
DRAVLIN_STOCK_LISTING(TdlgStockUserDoc)
#undef DRAVLIN_STOCK_LISTING
