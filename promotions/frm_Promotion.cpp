/*
 * Builds the promotion window from the list Kinds(): each kind gets a PromotionPage that holds its
 * data and one page of controls, and the same index leads to the kind, its m_pages entry, its page
 * in PageControl1 and its node in the tree. The constructor fills the lookup lists, builds the
 * pages and then opens their data, so the controls are already connected when rows arrive. Clicks
 * are passed to the PromotionPage through ui::RunGuarded. The times have no data-bound control and
 * are carried both ways by showTimes and timeTyped. At the end the window and the price hook are
 * registered.
 */
#include "promotions/frm_Promotion.h"

#include "items/PriceLevelRules.h"
#include "platform/db/Field.h"
#include "platform/db/ProgramColumns.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "promotions/dlg_PluSelected.h"
#include "shell/FeatureRegistry.h"
#include "shell/GuardedFactory.h"
#include "shell/LookDlg.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_Dravlin.h"
#include "shell/frm_FileMain.h"
#include "shell/uni_Common.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace promotions;

namespace {

// Heights of the top bar in pixels. btnBarClick also tells from them whether the bar is open.
constexpr int BarClosed = 33;
constexpr int BarOpen = 139;

// The lines grid of each kind; the editable columns are the Part's.
std::vector<ui::GridColumn> lineColumns(const QString &type)
{
    using ui::EditorKind;
    const EditorKind ro = EditorKind::ReadOnly;
    // In BX lines quantity and normal price can be typed; the item's own columns and the remark
    // are read-only.
    if (type == "BX")
        return {ui::column("M_PLUCODE", "Sku Code", 11, ro),      ui::column("M_PLUDESC", "Description", 21, ro),
                ui::column("M_PLUCOLOR", "Color", 6, ro),         ui::column("M_PLUSIZE", "Size", 6, ro),
                ui::column("M_QTY", "Quantity", 8),               ui::column("M_PRICE", "Normal Price", 10),
                ui::column("M_BARCODE", "Barcode", 13, ro),       ui::column("M_REMARK", "Remark", 11, ro)};
    // MB shows two prices of its own from M_PROMDISCAMT2 and M_PROMDISCAMT and has no quantity
    // column.
    if (type == "MB")
        return {ui::column("M_PLUCODE", "Sku Code", 11),          ui::column("M_PLUDESC", "Description", 21),
                ui::column("M_PLUCOLOR", "Color", 6),             ui::column("M_PLUSIZE", "Size", 6),
                ui::column("M_BARCODE", "Barcode", 13),           ui::column("M_PROMDISCAMT2", "Normal Price", 10),
                ui::column("M_PROMDISCAMT", "Disc Price", 9),    ui::column("M_REMARK", "Remark", 11)};
    // Used for every other type, which here means QP and QD. Their quantities are in the second
    // grid, so the lines carry none.
    return {ui::column("M_PLUCODE", "Sku Code", 11),   ui::column("M_PLUDESC", "Description", 21),
            ui::column("M_PLUCOLOR", "Color", 6),      ui::column("M_PLUSIZE", "Size", 6),
            ui::column("M_PRICE", "Normal Price", 10), ui::column("M_BARCODE", "Barcode", 13),
            ui::column("M_REMARK", "Remark", 11)};
}

// Names the button by page and number: page 2, number 6 gives "cxButton2x6". The number is part of
// the name and says nothing about the place in the row.
QPushButton *button(QWidget *parent, int page, int number, const QString &caption)
{
    return ui::makeButton(parent, QString("cxButton%1x%2").arg(page).arg(number), caption);
}

} // namespace

// The price levels and stores must be open before buildPage, since the header and store pages copy
// their rows into lists while being built.
TfrmPromotion::TfrmPromotion(QWidget *parent) : ui::MdiChildForm(parent)
{
    setObjectName("frmPromotion");
    setWindowTitle("Promotion Menu");
    // Read once and used for all pages, so a change of rights shows when the window is next
    // opened.
    m_canChange = UserHasAccess("CHGMAS");
    const db::Database sys = SharedSystemConnection();
    const db::Database app = SharedApplicationConnection();
    const db::Database stk = SharedStockConnection();

    // The builders read these two queries by position, column 0 as the code and column 1 as the
    // description, so the order of the selected columns must stay.
    m_priceLevels = std::make_unique<db::Query>(app, "Select M_Code, M_Desc From Mas_PriceLevel Order by M_Code");
    m_priceLevels->setObjectName("qryPriceLevel");
    m_stores = std::make_unique<db::Query>(sys, "Select M_Code, M_Desc, M_DefaultPrice From Mas_Store Order by M_Code");
    m_stores->setObjectName("qryStore");
    m_priceLevels->open();
    m_stores->open();
    const QString level = DefaultLevel(sys, DEFAULT_STORE);

    // the top bar: "..." and the "Promotion Module" tree
    TopBar = ui::make<QWidget>(this, "Panel2");
    TopBar->setFixedHeight(BarClosed);
    auto *bar = new QHBoxLayout(TopBar);
    bar->setContentsMargins(4, 4, 4, 4);
    btnBar = ui::makeToolButton(TopBar, "btnBar", "Promotion Module", "...");
    tvModule = ui::make<QTreeWidget>(TopBar, "tvModule");
    tvModule->setHeaderHidden(true);
    auto *root = new QTreeWidgetItem(tvModule, {"Promotion Module"});
    // The nodes follow the order of Kinds(), as the pages do; tvModuleClick relies on a node's
    // position being its page index.
    for (const Kind &kind : Kinds())
        new QTreeWidgetItem(root, {kind.title});
    bar->addWidget(btnBar, 0, Qt::AlignTop);
    bar->addWidget(tvModule, 1);
    connect(btnBar, &QToolButton::clicked, this, [this] { btnBarClick(); });
    connect(tvModule, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { tvModuleClick(item); });

    PageControl1 = ui::make<QStackedWidget>(this, "PageControl1");
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(TopBar);
    main->addWidget(PageControl1, 1);

    // Sized once before any page is built and not resized after. The lambdas in buildStore keep
    // references to its elements, and growing the vector later would leave them pointing at freed
    // memory.
    m_pages.resize(Kinds().size());
    for (size_t i = 0; i < Kinds().size(); ++i) {
        // m_data owns the pages' data, while m_pages holds plain pointers to it. The objects live
        // on the heap, so their addresses stay the same while m_data grows, and the click handlers
        // may keep references to them.
        m_data.push_back(std::make_unique<PromotionPage>(Kinds()[i], PromotionPage::Connections{sys, app, stk},
                                                         m_canChange, level, this));
        m_pages[i].data = m_data.back().get();
        // Set before the data is opened, so anything the page has to log already reaches writeLog
        // with the window's user and title.
        m_pages[i].data->writeLog = [this](const QString &kind, const QString &action, const QString &text) {
            writeLog(kind, action, text);
        };
        buildPage(int(i));
    }
    // FormCreate: headers and stores read-only without CHGMAS; lines always editable
    for (Page &p : m_pages) {
        p.data->open(m_stores.get());
        // closing asks what to do with a record still being typed
        unsavedRecords().watch(p.data->header(), ui::OnClose::Ask);
        unsavedRecords().watch(p.data->store(), ui::OnClose::Ask);
        unsavedRecords().watch(p.data->lines(), ui::OnClose::Ask);
        // A kind without a second list has nothing further to watch; MB, for one, gets no second
        // grid.
        if (p.data->further())
            unsavedRecords().watch(*p.data->further(), ui::OnClose::Ask);
        p.navigator->setReadOnly(!m_canChange);
        p.storeNavigator->setReadOnly(!m_canChange);
        p.TextEdit->clear();
        // The index is the element's distance from the start of the vector: the third page gives
        // 2.
        showTimes(int(&p - m_pages.data()));
        // the descriptions take what the other columns leave: every column in view
        for (QTableView *grid : {p.gridLines, p.gridFurther}) {
            if (!grid)
                continue;
            const ui::DatasetModel *model = ui::gridModel(grid);
            for (int c = 0; c < model->columnCount(); ++c) {
                if (model->column(c).field == "M_PLUDESC")
                    grid->setColumnWidth(c, grid == p.gridLines ? 170 : 140);
                else if (model->column(c).field == "M_BARCODE")
                    grid->setColumnWidth(c, 120);
            }
        }
    }
    // Starts on the first kind with the Detail tab of all pages in front.
    ShowPage(0);
}

TfrmPromotion::~TfrmPromotion() = default;

// Two numbers are in play: index is the place in m_pages and in PageControl1, while kind.page goes
// into the object names. The page is added to PageControl1 at the end, so its place there equals
// index as long as pages are built in order. Detail must stay the first tab, since ShowPage
// selects tab 0.
void TfrmPromotion::buildPage(int index)
{
    Page &p = m_pages[size_t(index)];
    const Kind &kind = p.data->kind();
    p.TabSheet = ui::make<QWidget>(PageControl1, "TabSheet" + QString::number(kind.page));
    auto *layout = new QVBoxLayout(p.TabSheet);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(buildHeader(index, p.TabSheet));
    p.subPages = ui::make<QTabWidget>(p.TabSheet, "PageControlSub" + QString::number(kind.page));
    p.subPages->addTab(buildDetail(index, p.subPages), "Detail");
    p.subPages->addTab(buildStore(index, p.subPages), "Store");
    layout->addWidget(p.subPages, 1);
    PageControl1->addWidget(p.TabSheet);
}

// Builds the part above the tabs and binds its fields to the header table, so typing goes straight
// into the current record. The two time boxes are the exception. The panel belongs to the parent,
// and the pointers stored in Page do not own anything.
QWidget *TfrmPromotion::buildHeader(int index, QWidget *parent)
{
    Page &p = m_pages[size_t(index)];
    PromotionPage &d = *p.data;
    const QString n = QString::number(d.kind().page);
    auto *panel = ui::make<QWidget>(parent, "PanelHeader" + n);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(2, 2, 2, 2);
    auto *title = ui::makeLabel(panel, "lblTitle" + n, d.kind().title);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 3);
    title->setFont(bold);
    grid->addWidget(title, 0, 0, 1, 2);
    auto *line = ui::makeLabel(panel, "lblLine" + n, d.kind().line);
    line->setWordWrap(true);
    grid->addWidget(line, 0, 2, 1, 6);

    // the navigator, its search and close buttons, and the quick-find box
    auto *navRow = new QHBoxLayout;
    p.navigator = new TDBNavigator("wwDBNavigator" + n, panel);
    p.navigator->setDataSource(&d.header());
    p.navigator->ConfirmDelete = false;   // the delete is refused anyway
    p.navigator->appendOnInsert = true;
    p.searchButton = p.navigator->addCustomButton("wwDBNavigator" + n + "TrimSearch", "Search");
    p.closeButton = p.navigator->addCustomButton("wwDBNavigator" + n + "Close", "Close");
    connect(p.searchButton, &QToolButton::clicked, this, [this] { wwDBNavigator1TrimSearchClick(); });
    connect(p.closeButton, &QToolButton::clicked, this, [this] { close(); });
    navRow->addWidget(p.navigator);
    navRow->addStretch();
    navRow->addWidget(ui::makeLabel(panel, "lblFind" + n, "Find : " + QString(d.kind().letter)));
    p.TextEdit = ui::makeEdit(panel, "TextEdit" + n, 5);
    p.TextEdit->setFixedWidth(80);
    // Enter in this box is caught by eventFilter, which looks the box up among the pages and
    // starts the quick find.
    p.TextEdit->installEventFilter(this);
    navRow->addWidget(p.TextEdit);
    grid->addLayout(navRow, 1, 0, 1, 8);

    // type and code, shown only
    auto *typeEdit = new TDBEdit(panel);
    typeEdit->setObjectName("edtType" + n);
    typeEdit->setDataField(&d.header(), "M_PROMTYPE");
    // Read-only even with the right to change, unlike the description below, which follows
    // m_canChange.
    typeEdit->setDatasetReadOnly(true);
    typeEdit->setFixedWidth(40);
    auto *codeEdit = new TDBEdit(panel);
    codeEdit->setObjectName("edtCode" + n);
    codeEdit->setDataField(&d.header(), "M_CODE");
    codeEdit->setDatasetReadOnly(true);
    codeEdit->setFixedWidth(80);
    grid->addWidget(ui::makeLabel(panel, "lblCode" + n, "Promotion : "), 2, 0);
    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(typeEdit);
    codeRow->addWidget(codeEdit);
    codeRow->addStretch();
    grid->addLayout(codeRow, 2, 1);

    p.edtDesc = new TDBEdit(panel);
    p.edtDesc->setObjectName("edtDesc" + n);
    p.edtDesc->setDataField(&d.header(), "M_DESC");
    p.edtDesc->setMaxLength(20);
    p.edtDesc->setDatasetReadOnly(!m_canChange);
    grid->addWidget(ui::makeLabel(panel, "lblDesc" + n, "Description : "), 3, 0);
    grid->addWidget(p.edtDesc, 3, 1, 1, 2);
    // Gives the data object a way to put the cursor into the description without knowing the
    // control. The pointer is copied, so the callback does not depend on the Page entry.
    d.focusDescription = [edit = p.edtDesc] { edit->setFocus(); };

    // The two lists run in parallel: the code at a position is what M_LEVEL holds, the text at the
    // same position is what the user sees, such as "1 | Retail" for code 1. They are filled once,
    // so a price level added later appears when the window is opened again.
    QStringList levelCodes, levelWords;
    for (int r = 0; r < m_priceLevels->recordCount(); ++r) {
        levelCodes << m_priceLevels->rowValue(r, 0).toString();
        levelWords << m_priceLevels->rowValue(r, 0).toString() + " | " + m_priceLevels->rowValue(r, 1).toString();
    }
    p.cbLevel = new TDBCodeCombo(panel);
    p.cbLevel->setObjectName("cbLevel" + n);
    p.cbLevel->setDataField(&d.header(), "M_LEVEL", levelCodes, levelWords);
    p.cbLevel->setEnabled(m_canChange);
    grid->addWidget(ui::makeLabel(panel, "lblLevel" + n, "Price Level : "), 4, 0);
    grid->addWidget(p.cbLevel, 4, 1, 1, 2);

    p.chkDate = new TDBCheckBox(panel);
    p.chkDate->setObjectName("chkDate" + n);
    p.chkDate->setText("Date From : ");
    p.chkDate->setDataField(&d.header(), "M_DATEACTIVE");
    p.chkDate->setDatasetReadOnly(!m_canChange);
    p.edtDateFrom = ui::makeDBDateEdit(panel, "edtDateFrom" + n, d.header(), "M_DATEFROM");
    p.edtDateTo = ui::makeDBDateEdit(panel, "edtDateTo" + n, d.header(), "M_DATETO");
    grid->addWidget(p.chkDate, 2, 3);
    grid->addWidget(p.edtDateFrom, 2, 4);
    grid->addWidget(ui::makeLabel(panel, "lblDateTo" + n, "To : "), 2, 5);
    grid->addWidget(p.edtDateTo, 2, 6);

    p.chkTime = new TDBCheckBox(panel);
    p.chkTime->setObjectName("chkTime" + n);
    p.chkTime->setText("Time From : ");
    p.chkTime->setDataField(&d.header(), "M_TIMEACTIVE");
    p.chkTime->setDatasetReadOnly(!m_canChange);
    // Plain time boxes, not bound to a field: showTimes fills them from the header and timeTyped
    // writes back what is typed.
    p.edtTimeFrom = ui::make<QTimeEdit>(panel, "edtTimeFrom" + n);
    p.edtTimeTo = ui::make<QTimeEdit>(panel, "edtTimeTo" + n);
    for (QTimeEdit *t : {p.edtTimeFrom, p.edtTimeTo}) {
        t->setDisplayFormat("HH:mm:ss");
        t->setReadOnly(!m_canChange);
    }
    connect(p.edtTimeFrom, &QTimeEdit::timeChanged, this,
            [this, index](const QTime &t) { timeTyped(index, "M_TIMEFROM", t); });
    connect(p.edtTimeTo, &QTimeEdit::timeChanged, this,
            [this, index](const QTime &t) { timeTyped(index, "M_TIMETO", t); });
    // The boxes have to follow the record themselves. Moving to another row loads its times, and a
    // change of state, such as the end of an edit, loads what the record then holds.
    connect(&d.header(), &db::Dataset::currentRowChanged, this, [this, index] { showTimes(index); });
    connect(&d.header(), &db::Dataset::stateChanged, this, [this, index] { showTimes(index); });
    grid->addWidget(p.chkTime, 3, 3);
    grid->addWidget(p.edtTimeFrom, 3, 4);
    grid->addWidget(ui::makeLabel(panel, "lblTimeTo" + n, "To : "), 3, 5);
    grid->addWidget(p.edtTimeTo, 3, 6);

    // QP and QD have a status, the other kinds get no combo. "C" is offered in both, but its text
    // differs, and the second code is "R" for QP and "P" for QD.
    if (d.kind().type == "QP" || d.kind().type == "QD") {
        const bool qp = d.kind().type == "QP";
        p.cbStatus = new TDBCodeCombo(panel);
        p.cbStatus->setObjectName("cbStatus" + n);
        p.cbStatus->setDataField(&d.header(), "M_STATUS", {"C", qp ? "R" : "P"},
                                 qp ? QStringList{"C | Continuosly qty", "R | Required qty"}
                                    : QStringList{"C | Collective Amt", "P | Price Discount"});
        p.cbStatus->setEnabled(m_canChange);
        grid->addWidget(ui::makeLabel(panel, "lblStatus" + n, "Status : "), 4, 3);
        grid->addWidget(p.cbStatus, 4, 4, 1, 2);
    }
    grid->setColumnStretch(7, 1);
    return panel;
}

// Puts the lines grid with its five buttons on the left and, except for MB, a second list on the
// right: free items for BX, quantity rows for QP and QD. The type alone decides which is built.
QWidget *TfrmPromotion::buildDetail(int index, QWidget *parent)
{
    Page &p = m_pages[size_t(index)];
    PromotionPage &d = *p.data;
    const int n = d.kind().page;
    const QString type = d.kind().type;
    auto *detail = ui::make<QWidget>(parent, QString("tsDetail%1").arg(n));
    auto *layout = new QHBoxLayout(detail);

    auto *linesBox = new QVBoxLayout;
    auto *lineButtons = new QHBoxLayout;
    QPushButton *add = button(detail, n, 1, "Add Item");
    QPushButton *del = button(detail, n, 2, "Delete");
    QPushButton *clear = button(detail, n, 3, "Clear All");
    QPushButton *validate = button(detail, n, 4, "Validate");
    // The caption differs, but both versions call ActivateClick, and the PromotionPage decides
    // what is done.
    QPushButton *activate = button(detail, n, 5, type == "BX" ? "Activate..." : "Set Start");
    for (QPushButton *b : {add, del, clear, validate, activate})
        lineButtons->addWidget(b);
    lineButtons->addStretch();
    connect(add, &QPushButton::clicked, this, [this, index] { AddItemClick(index); });
    // The reference to the PromotionPage stays valid because m_data keeps the object for the
    // window's lifetime. An error raised in the call is met by ui::RunGuarded instead of passing
    // through Qt's signal handling.
    connect(del, &QPushButton::clicked, this, [&d] { ui::RunGuarded([&d] { d.DeleteLineClick(); }); });
    connect(clear, &QPushButton::clicked, this, [&d] { ui::RunGuarded([&d] { d.ClearLinesClick(); }); });
    connect(validate, &QPushButton::clicked, this, [&d] { ui::RunGuarded([&d] { d.ValidateClick(); }); });
    connect(activate, &QPushButton::clicked, this, [&d] { ui::RunGuarded([&d] { d.ActivateClick(); }); });
    p.gridLines = ui::makeDataGrid(detail, QString("wwDBGrid%1Group").arg(n), d.lines(), lineColumns(type), true);
    linesBox->addLayout(lineButtons);
    linesBox->addWidget(p.gridLines, 1);
    // Shares the width with the second list: 3 to 2 for BX, 4 to 1 for QP and QD.
    layout->addLayout(linesBox, type == "BX" ? 3 : 4);

    // MB ends here and leaves gridFurther unset, which is why the constructor tests it before
    // setting widths.
    if (type == "MB")
        return detail;
    auto *furtherBox = new QVBoxLayout;
    auto *furtherButtons = new QHBoxLayout;
    if (type == "BX") {
        QPushButton *get = button(detail, n, 6, "Get Item");
        QPushButton *fdel = button(detail, n, 7, "Delete");
        QPushButton *fclear = button(detail, n, 8, "Clear All");
        for (QPushButton *b : {get, fdel, fclear})
            furtherButtons->addWidget(b);
        // Takes no index, as BX is the one type with this button; GetItemClick goes to page 0 by
        // itself.
        connect(get, &QPushButton::clicked, this, [this] { GetItemClick(); });
        connect(fdel, &QPushButton::clicked, this, [&d] { ui::RunGuarded([&d] { d.DeleteFreeItemClick(); }); });
        connect(fclear, &QPushButton::clicked, this, [&d] { ui::RunGuarded([&d] { d.ClearFreeItemsClick(); }); });
        // Of the free item's columns the quantity alone can be typed; the item itself comes from
        // the picker.
        p.gridFurther = ui::makeDataGrid(detail, "wwDBGrid1Plu", *d.further(),
                                         {ui::column("M_PLUCODE", "Sku Code", 10, ui::EditorKind::ReadOnly),
                                          ui::column("M_PLUDESC", "Description", 15, ui::EditorKind::ReadOnly),
                                          ui::column("M_PLUCOLOR", "Color", 6, ui::EditorKind::ReadOnly),
                                          ui::column("M_PLUSIZE", "Size", 5, ui::EditorKind::ReadOnly),
                                          ui::column("M_QTY", "Qty", 5)},
                                         true);
    } else {
        // Save carries number 7 but stands last: the order on screen comes from the list in the
        // loop below, not from the numbers.
        QPushButton *addQty = button(detail, n, 6, "Add");
        QPushButton *qdel = button(detail, n, 8, "Delete");
        QPushButton *qclear = button(detail, n, 9, "Clear All");
        QPushButton *save = button(detail, n, 7, "Save");
        for (QPushButton *b : {addQty, qdel, qclear, save})
            furtherButtons->addWidget(b);
        connect(addQty, &QPushButton::clicked, this, [&d] { ui::RunGuarded([&d] { d.AddQtyRowClick(); }); });
        connect(save, &QPushButton::clicked, this, [&d] { ui::RunGuarded([&d] { d.SaveQtyRowClick(); }); });
        connect(qdel, &QPushButton::clicked, this, [&d] { ui::RunGuarded([&d] { d.DeleteQtyRowClick(); }); });
        connect(qclear, &QPushButton::clicked, this, [&d] { ui::RunGuarded([&d] { d.ClearQtyRowsClick(); }); });
        // The same M_PRICE field holds a price for QP and a discount for QD, so the heading
        // changes with the type.
        p.gridFurther = ui::makeDataGrid(detail, QString("wwDBGrid%1Price").arg(n), *d.further(),
                                         {ui::column("M_QTY", "Quantity", 10),
                                          ui::column("M_PRICE", type == "QP" ? "Price" : "Discount", 10)},
                                         true);
    }
    furtherButtons->addStretch();
    furtherBox->addLayout(furtherButtons);
    furtherBox->addWidget(p.gridFurther, 1);
    layout->addLayout(furtherBox, type == "BX" ? 2 : 1);
    return detail;
}

// Builds the Store tab: a navigator and grid on the store table, and a box that reflects the
// header's M_ALL_STORE.
QWidget *TfrmPromotion::buildStore(int index, QWidget *parent)
{
    Page &p = m_pages[size_t(index)];
    PromotionPage &d = *p.data;
    const int n = d.kind().page;
    auto *store = ui::make<QWidget>(parent, QString("tsStore%1").arg(n));
    auto *layout = new QVBoxLayout(store);
    p.chkAllStore = ui::makeCheckBox(store, QString("chkAllStore%1").arg(n), "All Store");
    // For display alone: it is ticked by showAll and cannot be clicked.
    p.chkAllStore->setEnabled(false);
    // Unticked when the header is closed or empty, so no field is read without a record; otherwise
    // ticked for "T" and no other value. It keeps references to the Page and its data, which is
    // why m_pages must not be resized.
    const auto showAll = [&p, &d] {
        p.chkAllStore->setChecked(d.header().active() && !d.header().isEmpty() &&
                                  d.header().fieldByName("M_ALL_STORE").asString() == "T");
    };
    // Three signals are needed: moving to another record, a change within the current one, and a
    // reload of all rows. Using the tab as context ends the connections when the tab is deleted.
    connect(&d.header(), &db::Dataset::currentRowChanged, store, showAll);
    connect(&d.header(), &db::Dataset::rowChanged, store, showAll);
    connect(&d.header(), &db::Dataset::rowsReset, store, showAll);
    p.storeNavigator = new TDBNavigator(QString("wwDBNavigator%1Store").arg(n), store);
    p.storeNavigator->setDataSource(&d.store());
    p.storeNavigator->appendOnInsert = true;
    // Parallel lists again, as for the price levels: the grid stores the code and shows code and
    // description together.
    QStringList codes, words;
    for (int r = 0; r < m_stores->recordCount(); ++r) {
        codes << m_stores->rowValue(r, 0).toString();
        words << m_stores->rowValue(r, 0).toString() + " | " + m_stores->rowValue(r, 1).toString();
    }
    ui::GridColumn storeColumn = ui::column("M_STORE", "Store", 14, ui::EditorKind::DropDown);
    storeColumn.codes = codes;
    storeColumn.words = words;
    p.gridStore = ui::makeDataGrid(store, QString("wwDBGrid%1Store").arg(n), d.store(),
                                   {storeColumn, ui::column("STORE_DESC", "Description", 40, ui::EditorKind::ReadOnly)},
                                   m_canChange);
    auto *top = new QHBoxLayout;
    top->addWidget(p.storeNavigator);
    top->addSpacing(20);
    top->addWidget(p.chkAllStore);
    top->addStretch();
    layout->addLayout(top);
    layout->addWidget(p.gridStore, 1);
    return store;
}

// ---- times on the zero date ----------------------------------------------------------------

void TfrmPromotion::showTimes(int index)
{
    // Loads both time boxes from the current header record, or sets 00:00 when there is none.
    Page &p = m_pages[size_t(index)];
    db::Table &h = p.data->header();
    // Setting a time box emits timeChanged, which calls timeTyped. With the flag up that call
    // returns at once; without it, merely moving through the records would put each into edit
    // mode.
    m_showingTimes = true;
    const bool has = h.active() && !h.isEmpty();
    p.edtTimeFrom->setTime(has ? h.fieldByName("M_TIMEFROM").asDateTime().time() : QTime(0, 0));
    p.edtTimeTo->setTime(has ? h.fieldByName("M_TIMETO").asDateTime().time() : QTime(0, 0));
    m_showingTimes = false;
}

// Writes a time typed by the user into the given header field. Changes made by showTimes are
// passed over, and without a record nothing is written.
void TfrmPromotion::timeTyped(int index, const char *field, const QTime &time)
{
    if (m_showingTimes)
        return;
    db::Table &h = m_pages[size_t(index)].data->header();
    ui::RunGuarded([&] {
        if (!h.active() || h.isEmpty())
            return;
        // A record already in edit or just being inserted stays in its state; calling edit is
        // needed only from browsing.
        if (!h.inEditMode())
            h.edit();
        // TimeOfDay turns the bare time into the date and time value the field takes; showTimes
        // reads back its time part alone.
        h.fieldByName(field).setValue(TimeOfDay(time));
    });
}

// ---- navigation --------------------------------------------------------------------------------

int TfrmPromotion::currentPage() const
{
    return PageControl1->currentIndex();
}

// Also puts all pages back on their Detail tab. The tree does not go through here, so a page
// chosen there keeps the tab it was left on.
void TfrmPromotion::ShowPage(int index)
{
    PageControl1->setCurrentIndex(index);
    for (Page &p : m_pages)
        p.subPages->setCurrentIndex(0);
}

// The bar's height serves as the state: at 33 it is below 139, so it opens to 139 and the tree
// unfolds; at 139 it goes back to 33 and the tree folds up.
void TfrmPromotion::btnBarClick()
{
    const bool open = TopBar->height() < BarOpen;
    TopBar->setFixedHeight(open ? BarOpen : BarClosed);
    if (open)
        tvModule->expandAll();
    else
        tvModule->collapseAll();
}

void TfrmPromotion::tvModuleClick(QTreeWidgetItem *item)
{
    // by the node's position among its siblings: the root, at 0, shows BX
    QTreeWidgetItem *parent = item->parent();
    const int position = parent ? parent->indexOfChild(item) : tvModule->indexOfTopLevelItem(item);
    // The third node under the root has position 2 and shows page 2. A position outside the pages
    // is ignored.
    if (position >= 0 && position < int(m_pages.size()))
        PageControl1->setCurrentIndex(position);
}

// Reached from eventFilter on Enter, not on every key, and always for the page whose box has the
// text.
void TfrmPromotion::TextEditKeyPress(int index)
{
    Page &p = m_pages[size_t(index)];
    ui::RunGuarded([&] { p.data->QuickFind(p.TextEdit->text()); });
}

// Lists the promotions of the current page's kind and moves the header to the one chosen. The rows
// come from a query of its own, so the header keeps its place while the dialog is open.
void TfrmPromotion::wwDBNavigator1TrimSearchClick()
{
    PromotionPage &d = *m_pages[size_t(currentPage())].data;
    ui::RunGuarded([&] {
        db::Query search(SharedApplicationConnection(),
                         "Select M_Code, M_Desc, M_Level, M_PromType, M_Update From Mas_Promotion Where M_PromType = " +
                             db::quoted(d.kind().type));
        search.setObjectName("wwQueryTrimSearch");
        search.open();
        // Declared after the query it points to and therefore destroyed before it.
        TLookupDialog lookup;
        lookup.setObjectName("LookupDialog1");
        lookup.LookupTable = &search;
        lookup.PartialSearch = true;
        lookup.DefaultMatch = "P";
        lookup.setSelected({"M_CODE\t10\tPromotion", "M_DESC\t20\tDescription", "M_LEVEL\t8\tPrice Level",
                            "M_UPDATE\t18\tUpdate"});
        QVariant code;
        // When the dialog is cancelled or gives no code, the header stays on its record.
        if (lookup.Execute(this) && lookup.GetFieldValue("M_CODE", code))
            d.header().locate("M_CODE", QVariantList{code});
    });
}

// ---- line tools that need the picker ------------------------------------------------------

std::vector<PickedItem> TfrmPromotion::runPicker(const QString &baseStatement)
{
    // A pickItems function, when set, answers in place of the dialog and gets the same base
    // statement, so the callers need not know which of the two made the choice.
    if (pickItems)
        return pickItems(baseStatement);
    TdlgPluSelected picker(SharedApplicationConnection(), this);
    return picker.Execute(baseStatement);
}

void TfrmPromotion::AddItemClick(int index)
{
    PromotionPage &d = *m_pages[size_t(index)].data;
    ui::RunGuarded([&] {
        // Checked before the picker opens, so the user does not choose items that have no
        // promotion to go to.
        if (!d.hasHeader())
            return;
        d.AddItems(runPicker(LinePickSql));
    });
}

void TfrmPromotion::GetItemClick()
{
    // Page 0 is BX, the kind with free items. If the order of Kinds() changed, this index would
    // have to change with it.
    PromotionPage &d = *m_pages[0].data;
    ui::RunGuarded([&] {
        if (!d.hasHeader())
            return;
        d.GetFreeItems(runPicker(FreeItemPickSql));
    });
}

// ---- window events ---------------------------------------------------------------------------

void TfrmPromotion::writeLog(const QString &kind, const QString &action, const QString &text)
{
    // Adds the user, window title and program path to what the caller gives. The pages log through
    // here too, by the callback set in the constructor; without frmSystem the user is left empty.
    TryWriteActivityLog(kind, frmSystem ? frmSystem->UserCode : QString(), windowTitle(), action, AppPath, text);
}

void TfrmPromotion::FormActivate()
{
    coverBackground();
    writeLog("#2  ", "Activate", QString());
}

// Logs the close without touching canClose. Records still being typed are handled by the watches
// set in the constructor.
void TfrmPromotion::FormClose(bool &canClose)
{
    writeLog("#2  ", "Close", QString());
}

// Handles Enter in the quick-find boxes and passes all else to the base class. Both the main Enter
// key and the one on the keypad count.
bool TfrmPromotion::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            for (size_t i = 0; i < m_pages.size(); ++i)
                if (watched == m_pages[i].TextEdit) {
                    TextEditKeyPress(int(i));
                    // Returning true ends the key press here, so neither the box nor the window
                    // handles Enter a second time.
                    return true;
                }
        }
    }
    return ui::MdiChildForm::eventFilter(watched, event);
}

// ---- registration ------------------------------------------------------------------------------

void RegisterPromotionWindows()
{
    // Registers a factory under the class name, so the window can be created from that name
    // without its type being known to the caller.
    RegisterFeature("TfrmPromotion", GuardedFactory<TfrmPromotion>());
    // a line's remark is the activation's mark ("(activated)"): typed, it
    // would make the activation pass the line by with no word
    db::DeclareProgramColumns(QStringLiteral("MAS_PROMOTION_GROUP"), {QStringLiteral("M_REMARK")});
    // Hands link id, level and price of a saved price row on to PriceRowSaved. The function
    // captures nothing and uses the connection it is given, so it works whether or not a promotion
    // window is open.
    RegisterPriceRowSaved([](db::Database app, const SavedPriceRow &row) {
        PriceRowSaved(app, row.pluLinkId, row.level, row.price);
    });
}
