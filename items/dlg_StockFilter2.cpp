/*
 * Lets the user choose a price or cost change listing with dates, sort order and optional From/To
 * ranges, then runs its query and shows the report. The controls are read into a
 * `changelisting::Request`, `changelisting::Build` turns that into SQL, named values and display
 * texts, and the opened query goes to a `TdlgStockChangeListing` with the texts. That window takes
 * its template, caption and field pictures from a row of `defs()`. The filter window owns the
 * query, so the listing only borrows its data.
 */
#include "items/dlg_StockFilter2.h"

#include "items/ItemToolWidgets.h"
#include "items/dm_Stock.h"
#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Clock.h"
#include "shell/Settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// Rows are filled by position, the last two lists being amount fields and cost fields. Both
// listings by user name ppDBText6 and ppDBText7, so the list they stand in decides whether they
// get the amount or the cost picture.
const std::vector<ChangeListingDef> &defs()
{
    static const std::vector<ChangeListingDef> d = {
        {"TdlgStockPriceChg", "Stock Price Change by User", "Listing", "Stock Price Change - User.rtm",
         "Stock Price Change by User", {"ppDBText6", "ppDBText7"}, {}},
        {"TdlgStockCostChg", "Stock Cost Change by User", "Listing", "Stock Cost Change - User.rtm",
         "Stock Cost Change by User", {}, {"ppDBText6", "ppDBText7"}},
        {"TdlgStockChangeDoc", "Change Price Log", "Misc", "Change Price Log.rtm", "Change Price Log",
         {"ppDBTPriceOld", "ppDBTPrice"}, {"ppDBTOldCost", "ppDBTNewCost"}}};
    return d;
}

} // namespace

// Finds a definition by exact, case-sensitive name and throws on an unknown one. The reference
// stays valid because the table is static.
const ChangeListingDef &ChangeListingDefOf(const QString &className)
{
    for (const ChangeListingDef &d : defs())
        if (d.className == className)
            return d;
    throw std::invalid_argument(("no change listing " + className).toStdString());
}

// ---- the listing windows ----------------------------------------------------------------------

TdlgStockChangeListing::TdlgStockChangeListing(const ChangeListingDef &def, db::Dataset *main, QWidget *parent)
    : TdlgReport(parent), m_def(def)
{
    // Drops the leading "Tdlg", so "TdlgStockCostChg" gives the object name "dlgStockCostChg".
    setObjectName("dlg" + def.className.mid(4));
    setWindowTitle(def.caption);
    // A kind of "Misc" selects the MISC folder and any other kind LISTING; the kind is also passed
    // on as text.
    ListingCreate(def.section, TemplateFolder(def.templateKind == "Misc" ? MISC : LISTING, def.templateKind),
                  def.templateFile, main);
}

bool TdlgStockChangeListing::CreateTemplateWhenMissing(const QString &defaultFile)
{
    const QFileInfo info(defaultFile);
    return InstallShippedTemplate(info.absolutePath(), m_def.templateKind, info.fileName());
}

// Reads `details` and the three texts at this point, so a caller has to set them after
// construction and before the report is prepared, as `btnOKClick` does with the texts. An empty
// field list sets no pictures.
void TdlgStockChangeListing::PrepareReport(report::Report &report)
{
    for (const auto &[name, dataset] : details)
        report.addDetail(name, dataset);
    // the company title on the listings' own label
    report.setLabel("ppLblNameG", LICENSEE_NAME + " " + LICENSEE_REG);
    for (const QString &e : m_def.amountFields)
        report.setDisplayFormat(e, AMT_PICTURE);
    for (const QString &e : m_def.costFields)
        report.setDisplayFormat(e, COS_PICTURE);
    report.setLabel("ppMemo", criteria);
    report.setLabel("ppMemoDate", dateText);
    report.setLabel("ppMemoSort", sortText);
}

// ---- the filter window ---------------------------------------------------------------------------

TdlgStockFilter2::TdlgStockFilter2(TdmStock &dm, QWidget *parent) : ui::ModalDialog(parent), m_dm(dm)
{
    setObjectName("dlgStockFilter2");
    setWindowTitle("Stock Change Log Filter ");
    const db::Database app = dm.CoStockDB;
    // Opens a query and keeps it in `m_lookups`, which owns it. The returned raw pointer survives
    // growth of the vector, since only the `unique_ptr`s move, not the queries.
    const auto lookup = [this, &app](const QString &name, const QString &sql) {
        auto q = std::make_unique<db::Query>(app, sql);
        q->setObjectName(name);
        q->open();
        m_lookups.push_back(std::move(q));
        return m_lookups.back().get();
    };
    db::Query *plu = lookup("qryPLU", "Select M_PluCode, M_Desc, M_ShortDesc, M_Color, M_Size, M_Barcode, M_Alu "
                                      "From Mas_Stock Where M_Active = 'T' and M_Cs_Col>=0 and M_Cs_Row>=0");
    // The order here must follow `captions` from its second entry on: row `i` of the criteria grid
    // uses `lists.at(i - 1)`, so row 3, Department, takes index 2.
    QList<db::Query *> lists;
    for (const auto &[name, table] : std::vector<std::pair<QString, QString>>{
             {"qryBrand", "Mas_Brand"}, {"qryCategory", "Mas_Category"}, {"qryDepartment", "Mas_Department"},
             {"qryGroup", "Mas_Group"}, {"qrySupplier", "Mas_Supplier"}, {"qryUser", "Mas_User"},
             {"qryPriceLevel", "Mas_PriceLevel"}})
        lists << lookup(name, "Select M_Code, M_Desc, M_Odesc From " + table + " Order by M_Code");

    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    ListBox1 = ui::make<QListWidget>(this, "ListBox1");
    ListBox1->addItems({"Stock Price Change Listing by User", "Stock Cost Change Listing by User"});
    ListBox1->setCurrentRow(0);
    ListBox1->setMaximumHeight(ListBox1->sizeHintForRow(0) * 3 + 8);
    top->addWidget(ListBox1, 1);
    auto *dates = new QGroupBox("Select Date Range", this);
    auto *dl = new QGridLayout(dates);
    DateFrom = ui::make<QDateEdit>(dates, "DateTimePicker1");
    DateTo = ui::make<QDateEdit>(dates, "DateTimePicker2");
    for (QDateEdit *d : {DateFrom, DateTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("dd/MM/yyyy");
    }
    // Month to date by default: on 17 March the range is 01/03 to 17/03. One reading of the clock
    // serves both ends.
    const QDate today = Now().date();
    DateFrom->setDate(QDate(today.year(), today.month(), 1));
    DateTo->setDate(today);
    dl->addWidget(new QLabel("From", dates), 0, 0);
    dl->addWidget(DateFrom, 0, 1);
    dl->addWidget(new QLabel("To", dates), 1, 0);
    dl->addWidget(DateTo, 1, 1);
    top->addWidget(dates);
    auto *sort = new QGroupBox("Sort Order By", this);
    sort->setObjectName("rgSort");
    auto *sl = new QVBoxLayout(sort);
    rbSku = new QRadioButton("Sku Code", sort);
    rbDescription = new QRadioButton("Description", sort);
    rbSku->setChecked(true);
    sl->addWidget(rbSku);
    sl->addWidget(rbDescription);
    top->addWidget(sort);
    v->addLayout(top);

    cbFilter = ui::makeCheckBox(this, "cbFilter", "Filter Criteria");
    v->addWidget(cbFilter);
    pnlCriteria = new QWidget(this);
    pnlCriteria->setObjectName("pnlCriteria");
    auto *grid = new QGridLayout(pnlCriteria);
    const QStringList captions = {"Stock Code : ", "Brand : ", "Category : ", "Department : ", "Group : ",
                                  "Default Supplier : ", "User : ", "Price Level : "};
    for (int i = 0; i < captions.size(); ++i) {
        db::Dataset &list = i == 0 ? static_cast<db::Dataset &>(*plu) : *lists.at(i - 1);
        const QString code = i == 0 ? "M_PLUCODE" : "M_CODE";
        auto *from = LinkageBox(pnlCriteria, QStringLiteral("edFrom%1").arg(i), "From", list, code);
        auto *to = LinkageBox(pnlCriteria, QStringLiteral("edTo%1").arg(i), "To", list, code);
        // From empty, To the last row of its list
        from->setCurrentIndex(0);
        to->setCurrentIndex(to->count() - 1);
        auto *label = new QLabel(captions[i], pnlCriteria);
        auto *toLabel = new QLabel("To", pnlCriteria);
        grid->addWidget(label, i, 0);
        grid->addWidget(from, i, 1);
        grid->addWidget(toLabel, i, 2);
        grid->addWidget(to, i, 3);
        fromBoxes << from;
        toBoxes << to;
        if (i == 7)
            levelRow = {label, from, toLabel, to};
    }
    pnlCriteria->hide();
    v->addWidget(pnlCriteria);
    connect(cbFilter, &QCheckBox::toggled, pnlCriteria, &QWidget::setVisible);
    // No first call is needed: row 0 is already selected and the price level row is not hidden at
    // the start. Hiding it leaves the box contents alone, so `request()` drops that pair itself.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        for (QWidget *w : levelRow)
            w->setVisible(row == 0);
    });
    v->addStretch(1);

    btnOK = ui::makeButton(this, "btnOK", "&OK");
    btnCancel = makeCancelButton();
    // The lambda keeps the button's checked flag, false for a plain button, from arriving as
    // `show` and suppressing the listing. Errors that `btnOKClick` does not catch itself are left
    // to the guard.
    connect(btnOK, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { btnOKClick(); }); });
    v->addLayout(ui::buttonRow({btnOK, btnCancel}));
}

TdlgStockFilter2::~TdlgStockFilter2()
{
    if (m_query)
        m_query->close();
    for (auto &q : m_lookups)
        q->close();
}

changelisting::Request TdlgStockFilter2::request() const
{
    changelisting::Request r;
    // Anything but row 1 counts as price, including -1 when no row is current.
    r.kind = ListBox1->currentRow() == 1 ? changelisting::Kind::Cost : changelisting::Kind::Price;
    r.from = DateFrom->date();
    r.to = DateTo->date();
    r.byDescription = rbDescription->isChecked();
    r.criteria = cbFilter->isChecked();
    // The cost listing leaves out the last pair, index 7, the price level. The ranges are filled
    // even when the criteria box is off; `r.criteria` carries that state separately.
    const int pairs = r.kind == changelisting::Kind::Price ? 8 : 7;
    for (int i = 0; i < pairs; ++i)
        r.ranges.push_back({fromBoxes[i]->currentText(), toBoxes[i]->currentText()});
    return r;
}

bool TdlgStockFilter2::btnOKClick(bool show)
{
    const changelisting::Request r = request();
    m_statement = changelisting::Build(r);
    // Works on a local query until it has opened, so a failed run leaves the previous `m_query` in
    // place, while `m_statement` already holds the new statement.
    auto query = std::make_unique<db::Query>(m_dm.CoStockDB, m_statement.sql);
    query->setObjectName(r.kind == changelisting::Kind::Price ? "qryPriceChange" : "qryCostChange");
    for (int i = 0; i < m_statement.names.size(); ++i)
        query->paramByName(m_statement.names.at(i)).setValue(m_statement.values.at(i));
    try {
        query->open();
    } catch (const db::DbError &e) {
        ui::showInfo(e.text() + "\n\r" + m_statement.shown());
        return false;
    }
    // Destroys the query of the previous run, so a pointer taken from `query()` is valid only
    // until the next successful OK.
    m_query = std::move(query);
    if (!show)
        return true;
    TdlgStockChangeListing listing(
        ChangeListingDefOf(r.kind == changelisting::Kind::Price ? "TdlgStockPriceChg" : "TdlgStockCostChg"),
        m_query.get(), this);
    listing.criteria = m_statement.criteriaText;
    listing.dateText = m_statement.dateText;
    listing.sortText = m_statement.sortText;
    listing.exec();
    return true;
}
