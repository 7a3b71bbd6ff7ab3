/*
 * Runs the filter window of the item listings: it builds the controls, opens or locks the ranges
 * to suit the picked listing, and on OK turns the inputs into orders and conditions for the
 * datasets. The picked row checks a hidden mode button, and the rules of that mode decide which
 * inputs are enabled. BitBtn1Click is the hub: the last-user listing and a chosen price grouping
 * branch off to queries held by the window's own data object, while the rest set up listing tables
 * reached through the item data module. Those tables outlive a single run, so filter flags have to
 * be set or cleared again on each OK, and closing the window clears their filters.
 */
#include "pricetools/dlg_StockFilter.h"

#include "items/dm_Stock.h"
#include "platform/db/Errors.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "pricetools/dlg_StockDoc.h"
#include "shell/LookCboDlg2.h"
#include "shell/Settings.h"
#include "shell/Clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TdlgStockFilter *dlgStockFilter = nullptr;

using ui::RunGuarded;

namespace {
TdlgStockFilter::ListingShow &listingShow()
{
    // An empty function counts as false, and showListing then runs the dialog modally. Being
    // static, a replacement holds for all filter windows until it is set again.
    static TdlgStockFilter::ListingShow show;
    return show;
}
} // namespace

void TdlgStockFilter::setListingShow(ListingShow show)
{
    listingShow() = std::move(show);
}

TdlgStockFilter::TdlgStockFilter(TdmStock &dm, QWidget *parent)
    : ui::ModalDialog(parent), m_dm(dm), m_data(dm.CoStockDB, dm.CoStockStkDB, dm.CoStockSysDB)
{
    setObjectName("dlgStockFilter");
    setWindowTitle("Filter");
    dlgStockFilter = this;
    // Must come before the defaults below: the control pointers are null until the window is
    // built.
    buildWindow();

    // FormCreate: the first listing, the mark ranges, today, no grouping.
    ListBox1->setCurrentRow(0);
    // setCurrentRow already reaches this handler through the row signal. A second run for the same
    // row only sets the same state again.
    ListBox1Click();
    // OK refuses a filtered listing whose mark boxes are not numbers, so they start with a wide
    // numeric range instead of blank.
    Edit1->setText("-999");
    Edit2->setText("999");
    Edit3->setText("-999");
    Edit4->setText("999");
    // The clock is read once, so both pickers get the same day even when midnight passes in
    // between.
    const QDate today = Now().date();
    DateTimePicker1->setDate(today);
    DateTimePicker2->setDate(today);
    ComboBox1->setCurrentIndex(0);
    // The listing tables open when a listing needs them, on OK: a catalogue
    // of 200,000 items is not read before the user chose what to print.
    RunGuarded([this] { m_data.OpenStores(); });
    wwDBLookupCombo13->edit()->setText(DEFAULT_STORE);
}

TdlgStockFilter::~TdlgStockFilter()
{
    // A window created later may have taken over the pointer. Only the window it still points to
    // may clear it.
    if (dlgStockFilter == this)
        dlgStockFilter = nullptr;
    // FormDestroy: the listing tables close with the window
    if (m_dm.hasListing())
        m_dm.listing().CloseTables();
}

TLookupComboDg *TdlgStockFilter::rangeBox(const QString &name, db::Dataset *list)
{
    auto *box = ui::make<TLookupComboDg>(this, name);
    box->LookupTable = list;
    // The same column LoadRangeDefaults reads when it fills the "To" boxes, so typed, picked and
    // default values are all codes.
    box->LookupField = "M_CODE";
    box->setMinimumWidth(120);
    return box;
}

void TdlgStockFilter::buildWindow()
{
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    outer->addLayout(top);

    ListBox1 = ui::make<QListWidget>(this, "ListBox1");
    // The row number is used as the entry number and compared with the Entry constants, so the
    // order of these names must agree with them.
    ListBox1->addItems(StockListingNames());
    ListBox1->setMinimumWidth(260);
    top->addWidget(ListBox1);
    // A click on the row that is already current does not fire currentRowChanged, so both signals
    // are needed. Clicking the price listing again therefore puts its grouping back to the first
    // choice.
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int) { ListBox1Click(); });

    // the listing's mode: never shown, the list covers it
    rgFilter = new QGroupBox("Stock Listing", this);
    rgFilter->setObjectName("rgFilter");
    auto *modes = new QVBoxLayout(rgFilter);
    for (int i = 0; i < 9; ++i) {
        auto *b = new QRadioButton(QString::number(i), rgFilter);
        b->setObjectName(QStringLiteral("rgFilter%1").arg(i));
        modes->addWidget(b);
        // The position in m_modes is the mode number, 0 to 8. The buttons share one parent, so Qt
        // unchecks the old one when another is checked.
        m_modes << b;
    }
    rgFilter->hide();

    auto *right = new QVBoxLayout;
    top->addLayout(right, 1);

    rgSort = new QGroupBox("Stock Sort By", this);
    rgSort->setObjectName("rgSort");
    auto *sorts = new QHBoxLayout(rgSort);
    rgSortCode = ui::make<QRadioButton>(rgSort, "rgSort0");
    rgSortCode->setText("Sku Code");
    rgSortDesc = ui::make<QRadioButton>(rgSort, "rgSort1");
    rgSortDesc->setText("Description");
    rgSortCode->setChecked(true);
    sorts->addWidget(rgSortCode);
    sorts->addWidget(rgSortDesc);
    right->addWidget(rgSort);

    auto *groupRow = new QHBoxLayout;
    lblGroupBy = ui::makeLabel(this, "lblGroupBy", "Price Group by :");
    ComboBox1 = ui::make<QComboBox>(this, "ComboBox1");
    ComboBox1->addItems(PriceGroupingNames());
    ComboBox1->setEditable(false);   // only its six entries mean anything
    groupRow->addWidget(lblGroupBy);
    groupRow->addWidget(ComboBox1, 1);
    right->addLayout(groupRow);
    // Connected only after the entries are in: adding the first entry to an empty combo box moves
    // its index to 0, and the handler would then use the supplier boxes, which are not built yet.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int) { ComboBox1Change(); });

    cbFilter = ui::makeCheckBox(this, "cbFilter", "Filter");
    right->addWidget(cbFilter);
    // clicked is not sent by setChecked, so code that ticks the box itself must also call
    // cbFilterClick to show the panel and load the ranges.
    connect(cbFilter, &QCheckBox::clicked, this, [this] { cbFilterClick(); });

    Panel1 = ui::make<QWidget>(this, "Panel1");
    auto *grid = new QGridLayout(Panel1);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel("From", Panel1), 0, 1);
    grid->addWidget(new QLabel("To", Panel1), 0, 2);
    int row = 1;
    // Captures row by reference and moves it on, so the order of the calls is the order on screen.
    // Row 0 holds the "From" and "To" headings.
    const auto addRange = [&](const QString &caption, QWidget *from, QWidget *to) {
        grid->addWidget(new QLabel(caption, Panel1), row, 0);
        grid->addWidget(from, row, 1);
        grid->addWidget(to, row, 2);
        ++row;
    };
    // Both boxes of a pair read the same list; the odd number is the "From" box and the even one
    // the "To" box. Putting them into the grid later makes them children of Panel1, so they show
    // and hide with it.
    wwDBLookupCombo3 = rangeBox("wwDBLookupCombo3", m_dm.tblBrand);
    wwDBLookupCombo4 = rangeBox("wwDBLookupCombo4", m_dm.tblBrand);
    wwDBLookupCombo5 = rangeBox("wwDBLookupCombo5", m_dm.tblCategory);
    wwDBLookupCombo6 = rangeBox("wwDBLookupCombo6", m_dm.tblCategory);
    wwDBLookupCombo7 = rangeBox("wwDBLookupCombo7", m_dm.tblGroup);
    wwDBLookupCombo8 = rangeBox("wwDBLookupCombo8", m_dm.tblGroup);
    wwDBLookupCombo9 = rangeBox("wwDBLookupCombo9", m_dm.tblDepartment);
    wwDBLookupCombo10 = rangeBox("wwDBLookupCombo10", m_dm.tblDepartment);
    wwDBLookupCombo17 = rangeBox("wwDBLookupCombo17", m_dm.tblPriceLevel);
    wwDBLookupCombo18 = rangeBox("wwDBLookupCombo18", m_dm.tblPriceLevel);
    wwDBLookupCombo11 = rangeBox("wwDBLookupCombo11", m_dm.tblSupplier);
    wwDBLookupCombo12 = rangeBox("wwDBLookupCombo12", m_dm.tblSupplier);
    wwDBLookupCombo1 = rangeBox("wwDBLookupCombo1", m_dm.tblShelf);
    wwDBLookupCombo2 = rangeBox("wwDBLookupCombo2", m_dm.tblShelf);
    wwDBLookupCombo13 = rangeBox("wwDBLookupCombo13", &m_data.qryStore);
    // This box never enters the grid, so hiding Panel1 would not hide it.
    wwDBLookupCombo13->hide();
    addRange("Brand", wwDBLookupCombo3, wwDBLookupCombo4);
    addRange("Category", wwDBLookupCombo5, wwDBLookupCombo6);
    addRange("Group", wwDBLookupCombo7, wwDBLookupCombo8);
    addRange("Department", wwDBLookupCombo9, wwDBLookupCombo10);
    addRange("Price Level", wwDBLookupCombo17, wwDBLookupCombo18);
    addRange("Supplier", wwDBLookupCombo11, wwDBLookupCombo12);
    Edit1 = ui::makeEdit(Panel1, "Edit1");
    Edit2 = ui::makeEdit(Panel1, "Edit2");
    Edit3 = ui::makeEdit(Panel1, "Edit3");
    Edit4 = ui::makeEdit(Panel1, "Edit4");
    addRange("Mark Up %", Edit1, Edit2);
    addRange("Mark Down %", Edit3, Edit4);
    DateTimePicker1 = ui::make<QDateEdit>(Panel1, "DateTimePicker1");
    DateTimePicker2 = ui::make<QDateEdit>(Panel1, "DateTimePicker2");
    for (QDateEdit *d : {DateTimePicker1, DateTimePicker2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("dd/MM/yyyy");
    }
    // Laid out by hand because the second cell carries its own "To" label, so row has to be moved
    // on here as addRange would do.
    grid->addWidget(new QLabel("Change From", Panel1), row, 0);
    grid->addWidget(DateTimePicker1, row, 1);
    auto *toDate = new QHBoxLayout;
    toDate->addWidget(new QLabel("To", Panel1));
    toDate->addWidget(DateTimePicker2, 1);
    grid->addLayout(toDate, row, 2);
    ++row;
    addRange("Shelf", wwDBLookupCombo1, wwDBLookupCombo2);
    right->addWidget(Panel1);
    Panel1->hide();
    right->addStretch(1);

    bbtnOK = ui::makeButton(this, "bbtnOK", "OK");
    bbtnCancel = ui::makeButton(this, "bbtnCancel", "Cancel");
    bbtnOK->setDefault(true);
    outer->addLayout(ui::buttonRow({bbtnOK, bbtnCancel}));
    connect(bbtnOK, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(bbtnCancel, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    setMinimumSize(720, 360);
}

// ---- state -------------------------------------------------------------------------------

int TdlgStockFilter::FilterMode() const
{
    for (int i = 0; i < m_modes.size(); ++i)
        if (m_modes.at(i)->isChecked())
            return i;
    // No button checked counts as mode 0.
    return 0;
}

int TdlgStockFilter::SortIndex() const
{
    return rgSortDesc->isChecked() ? 1 : 0;
}

QString TdlgStockFilter::SortText() const
{
    return SortIndex() == 1 ? QStringLiteral("Description") : QStringLiteral("Sku Code");
}

int TdlgStockFilter::Entry() const
{
    return ListBox1->currentRow();
}

FilterRanges TdlgStockFilter::Ranges() const
{
    // Takes the text as it stands, from disabled boxes and a hidden panel too. Whether the ranges
    // apply is decided by the callers, from the "Filter" box.
    FilterRanges r;
    r.brandFrom = wwDBLookupCombo3->text();
    r.brandTo = wwDBLookupCombo4->text();
    r.categoryFrom = wwDBLookupCombo5->text();
    r.categoryTo = wwDBLookupCombo6->text();
    r.groupFrom = wwDBLookupCombo7->text();
    r.groupTo = wwDBLookupCombo8->text();
    r.departmentFrom = wwDBLookupCombo9->text();
    r.departmentTo = wwDBLookupCombo10->text();
    r.levelFrom = wwDBLookupCombo17->text();
    r.levelTo = wwDBLookupCombo18->text();
    r.supplierFrom = wwDBLookupCombo11->text();
    r.supplierTo = wwDBLookupCombo12->text();
    r.shelfFrom = wwDBLookupCombo1->text();
    r.shelfTo = wwDBLookupCombo2->text();
    r.markUpFrom = Edit1->text();
    r.markUpTo = Edit2->text();
    r.markDownFrom = Edit3->text();
    r.markDownTo = Edit4->text();
    r.dateFrom = DateTimePicker1->date();
    r.dateTo = DateTimePicker2->date();
    return r;
}

// ---- handlers ----------------------------------------------------------------------------

void TdlgStockFilter::setMode(int mode)
{
    // A mode outside the list leaves the checked button as it was, and the rules of that mode are
    // applied again.
    if (mode >= 0 && mode < m_modes.size())
        m_modes.at(mode)->setChecked(true);
    // The mode buttons have no signal connected, so the rules must be applied by this direct call.
    rgFilterClick();
}

void TdlgStockFilter::ListBox1Click()
{
    const int entry = Entry();
    if (entry < 0)
        return;
    // The mode rules go first. Resetting the grouping below may run ComboBox1Change, which then
    // has the last word on the supplier boxes.
    setMode(FilterModeOf(entry));
    const bool dates = entry == EntryPriceChange || entry == EntryLastUser;
    DateTimePicker1->setEnabled(dates);
    DateTimePicker2->setEnabled(dates);
    const bool grouping = entry == EntryWithPrice;
    if (grouping)
        ComboBox1->setCurrentIndex(0);
    lblGroupBy->setVisible(grouping);
    ComboBox1->setVisible(grouping);
}

void TdlgStockFilter::rgFilterClick()
{
    const FilterModeRules rules = RulesOfMode(FilterMode());
    wwDBLookupCombo11->setEnabled(rules.supplierRange);
    wwDBLookupCombo12->setEnabled(rules.supplierRange);
    for (QWidget *w : {static_cast<QWidget *>(wwDBLookupCombo3), static_cast<QWidget *>(wwDBLookupCombo4),
                       static_cast<QWidget *>(wwDBLookupCombo5), static_cast<QWidget *>(wwDBLookupCombo6),
                       static_cast<QWidget *>(wwDBLookupCombo7), static_cast<QWidget *>(wwDBLookupCombo8),
                       static_cast<QWidget *>(wwDBLookupCombo9), static_cast<QWidget *>(wwDBLookupCombo10)})
        w->setEnabled(rules.classificationRanges);
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4})
        e->setEnabled(rules.markRanges);
    // SortIndex reads the button even while the group is disabled. Without this reset, an earlier
    // "Description" would still order a listing that offers no sort choice.
    if (!rules.sortEnabled)
        rgSortCode->setChecked(true);
    rgSort->setEnabled(rules.sortEnabled);
}

void TdlgStockFilter::ComboBox1Change()
{
    // Overrides what the mode rules set for the supplier boxes, until the next pick in the list
    // applies those rules again.
    const bool supplier = ComboBox1->currentIndex() == int(PriceGrouping::DefaultSupplier);
    wwDBLookupCombo11->setEnabled(supplier);
    wwDBLookupCombo12->setEnabled(supplier);
}

void TdlgStockFilter::cbFilterClick()
{
    Panel1->setVisible(cbFilter->isChecked());
    // Loading waits for the first tick, so a user who never filters does not pay for reading the
    // lists.
    if (cbFilter->isChecked() && RangesLoaded != "Y")
        RunGuarded([this] { LoadRangeDefaults(); });
}

void TdlgStockFilter::LoadRangeDefaults()
{
    // Set before the work, so later ticks do not load again and codes the user typed are not
    // overwritten by the defaults.
    RangesLoaded = "Y";
    LoadRangeLists(m_dm);
    // the "To" boxes take the highest code present now; the "From" boxes stay empty
    const std::pair<db::Query *, TLookupComboDg *> lasts[] = {
        {m_dm.tblBrand, wwDBLookupCombo4},     {m_dm.tblCategory, wwDBLookupCombo6},
        {m_dm.tblGroup, wwDBLookupCombo8},     {m_dm.tblDepartment, wwDBLookupCombo10},
        {m_dm.tblSupplier, wwDBLookupCombo12}, {m_dm.tblPriceLevel, wwDBLookupCombo18},
        {m_dm.tblShelf, wwDBLookupCombo2}};
    for (const auto &[list, box] : lasts) {
        // A list that is missing, closed or empty has no last code, so its "To" box keeps the text
        // it has.
        if (!list || !list->active() || list->isEmpty())
            continue;
        // Relies on the list being ordered by M_CODE: with A01, B07 and C12 the box gets C12. This
        // also moves the cursor of a list that the lookup boxes share.
        list->last();
        box->edit()->setText(list->fieldByName("M_CODE").asString().trimmed());
    }
}

void TdlgStockFilter::ClearListFilters()
{
    if (m_dm.hasListing())
        m_dm.listing().ClearListFilters();
}

void TdlgStockFilter::showListing(TdlgStockListing &dialog)
{
    if (listingShow())
        listingShow()(dialog);
    else
        dialog.exec();
}

void TdlgStockFilter::BitBtn1Click()
{
    const int entry = Entry();
    if (entry < 0)
        return;
    const bool filtered = cbFilter->isChecked();
    const FilterRanges r = Ranges();
    // The mark boxes are numbers bound to the statement; a text that is not
    // one opens no listing.
    if (filtered && entry != EntryLastUser) {
        // Checked before the branch to the grouped listing, so that one is covered too. Only the
        // last-user listing goes past without it.
        const QString bad = BadMarkBox(r);
        if (!bad.isEmpty()) {
            ui::showError("Invalid Number !\r\n" + bad + " is not a number.");
            return;
        }
    }
    if (entry == EntryLastUser) {
        ExecLastUserFilter();
        return;
    }
    // Index 0 means no grouping and goes on below to the plain price listing; a higher index takes
    // the grouped query. The entry is tested as well, because the combo box keeps its index while
    // hidden behind another listing.
    if (entry == EntryWithPrice && ComboBox1->currentIndex() > 0) {
        ExecPriceLevelFilter();
        return;
    }

    // Declared outside the guard: if the guarded part fails before a dialog is made, the pointer
    // stays empty and nothing is shown.
    std::unique_ptr<TdlgStockListing> dialog;
    RunGuarded([&] {
        StockListing &L = m_dm.listing();
        const int sort = SortIndex();
        // The supplier listing's main table is tblListS, the others sorted here read tblList, so
        // the order has to go to the table that will be printed.
        if (OrdersSupplierTable(entry))
            L.tblListS.setOrder(StockListing::ItemOrder(ListingOrder(entry, sort)));
        else
            L.tblList.setOrder(StockListing::ItemOrder(ListingOrder(entry, sort)));
        L.qryListB.setOrder(StockListing::KeyFirstOrder(sort == 1));
        L.qryListPriceChange.setOrder(StockListing::KeyFirstOrder(sort == 1));

        if (filtered) {
            const ListConditions items = ItemConditions(r, "S");
            // Conditions and the filtered flag are separate: conditions are refreshed on all six
            // datasets, but apart from tblList and tblListPrice a flag is raised only for the
            // listing that prints the dataset.
            L.tblList.setConditions(items);
            L.tblList.setFiltered(true);
            L.qryListB.setConditions(items);
            if (entry == EntryBarcode)
                L.qryListB.setFiltered(true);
            // the price rows of items the item conditions leave out are never printed
            ListConditions prices = PriceConditions(r, "P");
            ListConditions pricesOfItems = prices;
            // Joins both lists: with two price conditions and three item conditions, tblListPrice
            // gets five. prices itself stays unchanged, as tblListSPrice takes it alone below.
            pricesOfItems.insert(pricesOfItems.end(), items.begin(), items.end());
            L.tblListPrice.setConditions(pricesOfItems);
            L.tblListPrice.setFiltered(true);
            L.tblListSPrice.setConditions(prices);
            L.qryListPriceChange.setConditions(PriceChangeConditions(r));
            L.tblListS.setConditions(SupplierConditions(r));
            if (entry == EntrySupplier) {
                L.tblListSPrice.setFiltered(true);
                L.tblListS.setFiltered(true);
            }
            if (entry == EntryPriceChange)
                L.qryListPriceChange.setFiltered(true);
            // The leading :: is needed because the member string of the same name hides the free
            // function inside this class.
            CriteriaText = ::CriteriaText(FilterMode() == 6 ? CriteriaForm::Supplier : CriteriaForm::Item, r);
        } else {
            CriteriaText.clear();
            // An earlier run may have left any of these filtered, so an unfiltered run must switch
            // all six off, not just the ones it prints.
            for (ListDataset *d : {&L.tblList, &L.tblListPrice, &L.tblListS, &L.tblListSPrice, &L.qryListB,
                                   &L.qryListPriceChange})
                d->setFiltered(false);
        }
        // Drops only the printed text. The conditions set above still narrow the rows.
        if (REPORT_WITH_FILTER_CRITERIA != "T")
            CriteriaText.clear();

        StockListingData data;
        data.criteria = CriteriaText;
        data.sortValue = SortText();
        switch (entry) {
        // The datasets a listing narrows are left closed: the listing dialog
        // opens them reading only what its chosen template prints.
        case EntryStock:
            L.tblList.Close();
            data.main = &L.tblList.query();
            // The designer gets the full field list, since the dataset itself will hold only the
            // columns the chosen template prints.
            data.designFields = L.tblList.allFields();
            // The dialog calls this after the guarded block has ended. Capturing L by reference
            // binds the listing object itself, not the local name, so it stays usable as long as
            // that object lives.
            data.narrow = [&L](const report::Template &t) { L.tblList.OpenWith(report::fieldsUsed(t)); };
            dialog = std::make_unique<TdlgStockDoc>(data);
            break;
        case EntrySupplier:
            L.tblListS.Close();
            L.tblListSPrice.Close();
            data.main = &L.tblListS.query();
            // "ListSPrice" is both the detail's name in the report and the key for finding its
            // columns in the template, so it must be spelled alike here and in the callback.
            data.details = {{"ListSPrice", &L.tblListSPrice.query()}};
            data.designFields = L.tblListS.allFields();
            data.narrow = [&L](const report::Template &t) {
                L.tblListS.OpenWith(report::fieldsUsed(t));
                L.tblListSPrice.OpenWith(report::fieldsUsed(t, "ListSPrice"));
            };
            dialog = std::make_unique<TdlgStockDocS>(data);
            break;
        case EntryBarcode:
            // Opened here in full: this listing sets no narrow callback, so the dialog would not
            // open it. The price change listing below works the same way.
            L.qryListB.Open();
            data.main = &L.qryListB.query();
            dialog = std::make_unique<TdlgStockDocMB>(data);
            break;
        case EntryPriceChange:
            L.qryListPriceChange.Open();
            data.main = &L.qryListPriceChange.query();
            dialog = std::make_unique<TdlgStockDocPC>(data);
            break;
        // The six remaining listings share tblList with its price rows and differ only in the
        // dialog class. The last else takes whatever entry is left, so a new entry needs its own
        // branch before it.
        default:
            L.tblList.Close();
            L.tblListPrice.Close();
            data.main = &L.tblList.query();
            data.details = {{"ListPrice", &L.tblListPrice.query()}};
            data.designFields = L.tblList.allFields();
            data.narrow = [&L](const report::Template &t) {
                L.tblList.OpenWith(report::fieldsUsed(t));
                L.tblListPrice.OpenWith(report::fieldsUsed(t, "ListPrice"));
            };
            if (entry == EntryWithPrice)
                dialog = std::make_unique<TdlgStockDocP>(data);
            else if (entry == EntryBrand)
                dialog = std::make_unique<TdlgStockDocB>(data);
            else if (entry == EntryCategory)
                dialog = std::make_unique<TdlgStockDocC>(data);
            else if (entry == EntryGroup)
                dialog = std::make_unique<TdlgStockDocG>(data);
            else if (entry == EntryDepartment)
                dialog = std::make_unique<TdlgStockDocD>(data);
            else
                dialog = std::make_unique<TdlgStockDocShelf>(data);
            break;
        }
    });
    if (dialog)
        showListing(*dialog);
}

void TdlgStockFilter::ExecPriceLevelFilter()
{
    const bool filtered = cbFilter->isChecked();
    const FilterRanges r = Ranges();
    // The combo index is cast straight to the enum, so the order of the grouping names must follow
    // the order of its values.
    const auto grouping = PriceGrouping(ComboBox1->currentIndex());
    std::unique_ptr<TdlgStockListing> dialog;
    RunGuarded([&] {
        m_data.PreparePriceGroup(grouping, filtered, r);
        // the grouped listing prints its criteria whatever REPORT_WITH_FILTER_CRITERIA says
        CriteriaText = filtered ? ::CriteriaText(CriteriaForm::Grouped, r) : QString();
        StockListingData data;
        data.main = &m_data.qryStkPriceR;
        data.designFields = m_data.PriceGroupFields();
        // Capturing this is enough, as the dialog is local to this method and is gone before the
        // window can be.
        data.narrow = [this](const report::Template &t) { m_data.NarrowPriceGroup(report::fieldsUsed(t)); };
        data.criteria = CriteriaText;
        // The grouping name takes the place of the sort text, as this listing is arranged by
        // group.
        data.sortValue = ComboBox1->currentText();
        dialog = std::make_unique<TdlgStockPriceR>(data);
    });
    if (dialog)
        showListing(*dialog);
}

void TdlgStockFilter::ExecLastUserFilter()
{
    std::unique_ptr<TdlgStockListing> dialog;
    // The query is opened before the dialog exists, so a database error shows its message and ends
    // the run with nothing to print.
    try {
        m_data.OpenLastUser(cbFilter->isChecked(), SortIndex(), Ranges());
    } catch (const db::DbError &e) {
        ui::showError(e.text());
        return;
    }
    RunGuarded([&] {
        StockListingData data;
        // Already open at this point, and no narrow callback is set, so the dialog prints it as it
        // is.
        data.main = &m_data.qryLastUserR;
        // no criteria of its own: an empty memo rather than the previous run's
        data.criteria = QString();
        data.sortValue = SortText();
        dialog = std::make_unique<TdlgStockUserDoc>(data);
    });
    if (dialog)
        showListing(*dialog);
}

void TdlgStockFilter::BitBtn2Click()
{
    reject();
}

void TdlgStockFilter::FormClose(bool &canClose)
{
    // Filters go before the tables close, because the conditions sit in the item data module and
    // would otherwise outlast this window. canClose is left alone, so this handler never keeps the
    // window open.
    ClearListFilters();
    if (m_dm.hasListing())
        m_dm.listing().CloseTables();
    m_data.CloseLists();
}
