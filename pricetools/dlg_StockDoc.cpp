/*
 * Holds the item listings as rows of one table and runs them all through a single dialog class. A
 * class name picks a row, and the constructor turns it into titles, a template file name and the
 * main dataset. The opener's callback, where there is one, opens the data for the chosen template.
 * At print, PrepareReport attaches the detail datasets, sets formats and texts, and runs that
 * callback again for the template being printed.
 */
#include "pricetools/dlg_StockDoc.h"

#include "platform/os/Paths.h"
#include "shell/Settings.h"

#include <QComboBox>
#include <QFileInfo>
#include <stdexcept>

namespace {

// The price sub-report's fields of a listing, their names carrying its letter.
StockListingDef priced(QString cls, QString name, QString base, QString caption, const QString &letter)
{
    StockListingDef d{std::move(cls), std::move(name), std::move(base), std::move(caption), false, {}, {}, {}, {}};
    // With letter "B" the cost element is "ppDBTCostB", with an empty letter plain "ppDBTCost".
    // The shelf listing passes "C", so it uses the same element names as the category listing.
    d.cos = {"ppDBTCost" + letter};
    d.qty = {"ppDBTQty" + letter, "ppDBTOfQty" + letter};
    d.amt = {"ppDBTPrice" + letter, "ppDBTProfit" + letter};
    d.rat = {"ppDBTMUp" + letter, "ppDBTMDw" + letter};
    return d;
}

} // namespace

const std::vector<StockListingDef> &StockListingDefs()
{
    // Built once, on the first call, and never changed after, so references into it stay valid
    // until the program ends.
    static const std::vector<StockListingDef> defs = [] {
        std::vector<StockListingDef> d;
        StockListingDef plain{"TdlgStockDoc", "Stock", "Stock", "Listing", false, {}, {}, {}, {}};
        plain.qty = {"ppDBText8", "ppDBText9", "ppDBText10", "ppDBText11"};
        d.push_back(plain);
        d.push_back(priced("TdlgStockDocP", "Stock With Price", "Stock With Price", "Listing", ""));
        d.push_back(priced("TdlgStockDocB", "Stock By Brand", "Stock By Brand", "Listing", "B"));
        d.push_back(priced("TdlgStockDocC", "Stock By Category", "Stock By Category", "Listing", "C"));
        d.push_back(priced("TdlgStockDocG", "Stock By Group", "Stock By Group", "Listing", "G"));
        d.push_back(priced("TdlgStockDocD", "Stock By Department", "Stock By Department", "Listing", "D"));
        d.push_back(priced("TdlgStockDocS", "Stock By Supplier", "Stock By Supplier", "Listing", "S"));
        d.push_back({"TdlgStockDocMB", "Stock Listing by Multiple Barcode", "Stock by Multiple Barcode", "Listing",
                     true, {}, {}, {}, {}});
        d.push_back({"TdlgStockDocPC", "Stock Listing by Price Change Log", "Stock by Price Change Log", "Listing",
                     true, {}, {}, {}, {}});
        d.push_back(priced("TdlgStockDocShelf", "Stock By Shelf", "Stock By Shelf", "Reporting", "C"));
        d.push_back(priced("TdlgStockPriceR", "Stock With Price", "Stock With Price Group", "Reporting", ""));
        d.push_back({"TdlgStockUserDoc", "Stock By Last User Change", "Stock By Last User", "Reporting", false, {},
                     {}, {}, {}});
        return d;
    }();
    return defs;
}

const StockListingDef &StockListingDefOf(const QString &className)
{
    for (const StockListingDef &d : StockListingDefs())
        if (d.className == className)
            return d;
    // The listing classes look themselves up by their own name, so a new class without a row
    // spelled exactly the same, case included, ends here when constructed.
    throw std::invalid_argument(("no item listing " + className).toStdString());
}

TdlgStockListing::TdlgStockListing(const StockListingDef &def, StockListingData data, QWidget *parent)
    : TdlgReport(parent), m_def(def), m_data(std::move(data))
{
    // mid(4) drops "Tdlg": "TdlgStockDocB" becomes "dlgStockDocB".
    setObjectName("dlg" + def.className.mid(4));
    setWindowTitle(def.caption);
    setPrintStepForBoth(def.printStep);
    // Takes the dataset from m_data, since the parameter was already moved from in the initialiser
    // list.
    ListingCreate(def.listingName, TemplateFolder(LISTING, "Listing"), def.templateBase + ".rtm", m_data.main);
    // The opener leaves the datasets it narrows closed: they open here, once,
    // reading what the chosen template prints (a print of another variant
    // reopens them for its own fields).
    if (m_data.narrow)
        m_data.narrow(ChosenTemplate());
}

report::Template TdlgStockListing::ChosenTemplate()
{
    // The constructor calls this, so an exception let through would stop the dialog from being
    // created at all.
    try {
        return report::loadTemplate(os::findFile(VariantFile(CBoxReport->currentIndex())));
    } catch (const std::exception &) {
        // none to read yet (the print installs the shipped one or says what
        // is wrong): every column
        return report::Template();
    }
}

bool TdlgStockListing::CreateTemplateWhenMissing(const QString &defaultFile)
{
    // the shipped template of the listing, copied into the listing folder
    const QFileInfo info(defaultFile);
    return InstallShippedTemplate(info.absolutePath(), "Listing", info.fileName());
}

void TdlgStockListing::PrepareReport(report::Report &report)
{
    // The name has to match the one the template uses for that detail, such as "ListPrice".
    for (const auto &[name, dataset] : m_data.details)
        report.addDetail(name, dataset);
    // The barcode, price change and last-user listings have empty element lists, so these four
    // loops set nothing for them.
    for (const QString &e : m_def.qty)
        report.setDisplayFormat(e, QTY_PICTURE);
    for (const QString &e : m_def.cos)
        report.setDisplayFormat(e, COS_PICTURE);
    for (const QString &e : m_def.amt)
        report.setDisplayFormat(e, AMT_PICTURE);
    for (const QString &e : m_def.rat)
        report.setDisplayFormat(e, RAT_PICTURE);
    report.setLabel("ppMemo1", m_data.criteria);
    report.setLabel("ppVSort", m_data.sortValue);
    if (m_data.narrow)
        m_data.narrow(report.templ());
}

QStringList TdlgStockListing::DesignerFields() const
{
    // Listings opened without a field list of their own fall back to the base dialog's choice.
    return m_data.designFields.isEmpty() ? TdlgReport::DesignerFields() : m_data.designFields;
}
