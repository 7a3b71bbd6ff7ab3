/*
 * Builds the boxes around the purchase order's header and keeps their contents current. The place
 * methods add widgets to layouts the form already has. Boxes bound to a header field follow the
 * dataset by themselves; worked-out figures, store names, the tracking text and the line count are
 * filled by Refresh, which the constructor connects to the header and line tables. Refresh can run
 * before the boxes exist, so it tests the pointers it fills. Boxes placed after placeBesideHeader,
 * which ends with a Refresh, stay unfilled until the next table signal.
 */
#include "PurchaseHeaderBoxes.h"

#include "PurchaseHeaderData.h"
#include "frm_Purchase.h"

#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/Layout.h"
#include "shell/LookCboDlg2.h"
#include "shell/Settings.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace purchasing {

namespace {

// A box that only shows: never typed into, skipped by Tab.
TDBEdit *shownBox(QWidget *parent, db::Dataset &ds, const QString &name, int chars)
{
    auto *edit = new TDBEdit(parent);
    edit->setObjectName("ed" + name);
    edit->setDataField(&ds, name);
    // The two extra characters leave room for the frame: a box for 6 characters is at least 8
    // average characters wide.
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * (chars + 2));
    edit->setDatasetReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

// A worked-out figure: shown right-aligned, never typed into.
QLineEdit *figureBox(QWidget *parent, const QString &name, int chars)
{
    // This box is bound to no field; its text comes from Refresh alone.
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setAlignment(Qt::AlignRight);
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * (chars + 2));
    return edit;
}

// The number beside each widget is its stretch: with 0 it keeps its own width, and the spare width
// goes to those with 1.
QHBoxLayout *rowOf(std::initializer_list<std::pair<QWidget *, int>> widgets)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(3);
    for (const auto &[w, stretch] : widgets)
        row->addWidget(w, stretch);
    return row;
}

// A box as wide as its widest text, not wider.
void narrowTo(QLineEdit *edit, const QString &sample)
{
    ui::fitWidthTo(edit, sample);
    // The fixed width is read from the minimum width, so fitWidthTo has to come first.
    edit->setFixedWidth(edit->minimumWidth());
}

} // namespace

// A code combo used purely as a display: it takes no focus, does not drop down and hands wheel and
// key events on, so the field behind it cannot be changed by hand.
ShownCodeCombo::ShownCodeCombo(QWidget *parent) : TDBCodeCombo(parent)
{
    setFocusPolicy(Qt::NoFocus);
    canDropDown = [] { return false; };
}

void ShownCodeCombo::wheelEvent(QWheelEvent *e)
{
    // An ignored event goes on to the parent, so turning the wheel over the box does not step
    // through the codes.
    e->ignore();
}

void ShownCodeCombo::keyPressEvent(QKeyEvent *e)
{
    e->ignore();
}

// The form is the Qt parent and deletes this object. The connections below name this object as
// their context, so they end with it and no handler runs on a deleted one.
PurchaseHeaderBoxes::PurchaseHeaderBoxes(TfrmPurchase &form, TdmPurchase &dm, const PurchaseWindowSettings &settings)
    : QObject(&form), m_form(form), m_dm(dm), m_settings(settings)
{
    db::Table &h = dm.tblMLedger();
    // the figures these boxes show by the program's number pictures
    const auto format = [&h](const QStringList &fields, const QString &picture) {
        for (const QString &name : fields) {
            db::Field &f = h.defineField(name);
            f.setDisplayFormat(picture);
            f.setEditFormat(picture);
        }
    };
    // The same picture serves display and editing, so a figure reads alike in both states.
    format({"S_QTY"}, QTY_PICTURE);
    format({"S_NETTOTAL", "S_GST_AMT_S_I", "S_GST_AMT_Z_I", "S_GST_AMT_E_I", "S_GST_AMT_O_I"}, AMT_PICTURE);
    for (auto signal : {&db::Dataset::rowsReset, &db::Dataset::stateChanged})
        connect(&h, signal, this, [this] { Refresh(); });
    // Moving to another order and changing a value in the current one both alter the worked-out
    // figures, so each leads to a Refresh.
    connect(&h, &db::Dataset::currentRowChanged, this, [this] { Refresh(); });
    connect(&h, &db::Dataset::rowChanged, this, [this] { Refresh(); });
    // lines added or removed change the count
    db::Table &lines = dm.tblSLedger();
    const auto recount = [this] {
        // Refresh reads the line count again only when the order's id differs from the remembered
        // one. Forgetting that id forces a new count for the same order.
        m_countedId.clear();
        Refresh();
    };
    // (a new line counts once it is saved: the lines leave Insert)
    for (auto signal : {&db::Dataset::stateChanged, &db::Dataset::rowsReset})
        connect(&lines, signal, this, recount);
    connect(&lines, &db::Dataset::rowRemoved, this, recount);
}

PurchaseHeaderBoxes::~PurchaseHeaderBoxes() = default;

// Turns the reference number's row into three boxes: store prefix, number, status. The existing
// number box is reused and keeps its binding.
void PurchaseHeaderBoxes::placeAroundRefNo(QFormLayout *order, QWidget *refNo)
{
    int row = -1;
    QFormLayout::ItemRole role;
    order->getWidgetPosition(refNo, &row, &role);
    // The row stays -1 when the number box is not in this layout; nothing is built then, and
    // DBEdit3 and DBEdit8 are not set here.
    if (row < 0)
        return;
    QWidget *box = refNo->parentWidget();
    // the working store's prefix is that of its row in the store table
    DBEdit3 = shownBox(box, m_dm.tblStore(), "M_PURCHASE", 2);
    DBEdit3->setObjectName("DBEdit3");
    DBEdit3->setToolTip("Store purchase prefix");
    DBEdit8 = shownBox(box, m_dm.tblMLedger(), "S_STATUS", 1);
    DBEdit8->setObjectName("DBEdit8");
    DBEdit8->setToolTip("Status");
    DBEdit8->setAlignment(Qt::AlignCenter);
    narrowTo(DBEdit3, "WWW");
    narrowTo(DBEdit8, "W");
    // takeRow takes the row out but leaves its widgets alive, where removeRow would delete them.
    // The two layout items now belong to the caller and are deleted here; the label and the number
    // box go into the new row.
    const QFormLayout::TakeRowResult taken = order->takeRow(row);
    QWidget *label = taken.labelItem ? taken.labelItem->widget() : nullptr;
    delete taken.labelItem;
    delete taken.fieldItem;
    QHBoxLayout *numbers = rowOf({{DBEdit3, 0}, {refNo, 1}, {DBEdit8, 0}});
    if (label)
        order->insertRow(row, label, numbers);
    else
        order->insertRow(row, "Ref.No.", numbers);
}

void PurchaseHeaderBoxes::placeStores(QWidget *box, QFormLayout *order)
{
    db::Table &h = m_dm.tblMLedger();
    // These boxes show store names that are no header fields, so they are not bound; Refresh looks
    // the names up by the codes beside them.
    const auto name = [box](const char *objectName) {
        auto *w = new QLineEdit(box);
        w->setObjectName(objectName);
        w->setReadOnly(true);
        w->setFocusPolicy(Qt::NoFocus);
        w->setMinimumWidth(w->fontMetrics().averageCharWidth() * 10);
        return w;
    };
    // the order's stores make its number: neither is typed
    DBEdit4 = shownBox(box, h, "S_STORE_KEY", 6);
    DBEdit4->setObjectName("DBEdit4");
    DBEdit5 = shownBox(box, h, "S_STORE_FROM", 6);
    DBEdit5->setObjectName("DBEdit5");
    StoreKeyName = name("wwDBLookupCombo1");
    StoreFromName = name("wwDBLookupCombo2");
    order->addRow("Process At", rowOf({{DBEdit4, 0}, {StoreKeyName, 1}}));
    order->addRow("Store", rowOf({{DBEdit5, 0}, {StoreFromName, 1}}));
}

void PurchaseHeaderBoxes::placeUserPosting(QFormLayout *form, QWidget *preparedBy)
{
    int row = -1;
    QFormLayout::ItemRole role;
    form->getWidgetPosition(preparedBy, &row, &role);
    QWidget *box = preparedBy->parentWidget();
    UserPosting = shownBox(box, m_dm.tblMLedger(), "S_USER_POST", 8);
    auto *caption = ui::makeLabel(box, "LabelUserPost", "User Posting");
    caption->setBuddy(UserPosting);
    // When the other box is not in this layout, the posting user gets a row of its own.
    if (row < 0) {
        form->addRow(caption, UserPosting);
        return;
    }
    // who made the order and who posted it share a row: the group stays low
    const QFormLayout::TakeRowResult taken = form->takeRow(row);
    QWidget *label = taken.labelItem ? taken.labelItem->widget() : nullptr;
    delete taken.labelItem;
    delete taken.fieldItem;
    // user codes are short: the two boxes keep the group narrow
    for (QWidget *code : {preparedBy, static_cast<QWidget *>(UserPosting)})
        code->setMaximumWidth(code->fontMetrics().averageCharWidth() * 12);
    QHBoxLayout *people = rowOf({{preparedBy, 1}, {caption, 0}, {UserPosting, 1}});
    people->setSpacing(6);
    if (label)
        form->insertRow(row, label, people);
    else
        form->insertRow(row, "Prepare By", people);
}

void PurchaseHeaderBoxes::placeSupplierBoxes(QWidget *box, QFormLayout *supplier)
{
    db::Table &h = m_dm.tblMLedger();
    m_terms = TermsTable(m_dm.app());
    wwDBLookupCombo5 = ui::make<TLookupComboDg>(box, "wwDBLookupCombo5");
    wwDBLookupCombo5->Caption = "Credit Terms";
    // The combo receives a plain pointer while m_terms keeps the table, so m_terms must not be
    // reset while the combo is in use.
    wwDBLookupCombo5->LookupTable = m_terms.get();
    wwDBLookupCombo5->LookupField = "M_CODE";
    // Each entry holds a field, a column width and a title, separated by tabs.
    wwDBLookupCombo5->setSelected({"M_CODE\t10\tCode", "M_DESC\t40\tDescription"});
    wwDBLookupCombo5->setDataSource(&h, "S_TERMS");
    wwDBLookupCombo5->setMinimumWidth(wwDBLookupCombo5->fontMetrics().averageCharWidth() * 14);
    supplier->addRow("Credit Terms", wwDBLookupCombo5);
    wwDBEdit9 = new TDBEdit(box);
    wwDBEdit9->setObjectName("wwDBEdit9");
    wwDBEdit9->setDataField(&h, "S_GST_NO");
    wwDBEdit9->setMinimumWidth(wwDBEdit9->fontMetrics().averageCharWidth() * 16);
    supplier->addRow("VAT/GST No.", wwDBEdit9);
}

void PurchaseHeaderBoxes::placeSettle(QWidget *box, QFormLayout *form)
{
    db::Table &h = m_dm.tblMLedger();
    // the settlement changes by receiving, cancelling or settling the order:
    // the header only shows it
    DBEdit14 = shownBox(box, h, "S_SETTLE", 1);
    DBEdit14->setObjectName("DBEdit14");
    DBEdit14->setAlignment(Qt::AlignCenter);
    narrowTo(DBEdit14, "W");
    wwDBComboBox3 = new ShownCodeCombo(box);
    wwDBComboBox3->setObjectName("wwDBComboBox3");
    // Codes and texts pair by position, so "K" shows "Partial". The narrow box beside it is bound
    // to the same field and shows the bare letter.
    wwDBComboBox3->setDataField(&h, "S_SETTLE", {"Y", "N", "K", "C"},
                                {"Completed", "Un-Retrieve", "Partial", "Cancelled"});
    form->addRow("Settle", rowOf({{DBEdit14, 0}, {wwDBComboBox3, 1}}));
    // Refresh fills this from S_TRACKING, the column StampOrderSent writes, so a sent order shows
    // its "+SEND" stamp here.
    DBText1 = ui::makeLabel(box, "DBText1", QString());
    DBText1->setStyleSheet("color: navy; font-weight: bold;");
    DBText1->setToolTip("Tracking");
    form->addRow(QString(), DBText1);
}

void PurchaseHeaderBoxes::placeTotals(QGroupBox *box, QFormLayout *totals)
{
    db::Table &h = m_dm.tblMLedger();
    // two columns, so that the group stays low and the lines keep their room
    auto *right = new QFormLayout;
    right->setContentsMargins(totals->contentsMargins());
    right->setVerticalSpacing(totals->verticalSpacing());
    if (auto *column = qobject_cast<QVBoxLayout *>(box->layout())) {
        // A layout can have only one parent, so the totals must leave the column before they can
        // join the new side-by-side row.
        column->removeItem(totals);
        auto *columns = new QHBoxLayout;
        columns->setContentsMargins(0, 0, 0, 0);
        columns->addLayout(totals);
        columns->addLayout(right);
        column->addLayout(columns);
    }
    const auto figure = [&](QFormLayout *form, const char *name, const QString &caption, bool typed) {
        TDBEdit *edit = typed ? new TDBEdit(box) : shownBox(box, h, name, 12);
        if (typed) {
            edit->setObjectName(QStringLiteral("ed") + name);
            edit->setDataField(&h, name);
            edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 14);
        }
        edit->setAlignment(Qt::AlignRight);
        form->addRow(caption, edit);
        return edit;
    };

    CEdit1 = ui::makeLabel(box, "CEdit1", "0");
    CEdit1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The width holds a four-digit count with its separator, so the quantity box does not shift as
    // the count grows.
    CEdit1->setMinimumWidth(CEdit1->fontMetrics().horizontalAdvance("0,000"));
    TDBEdit *qty = shownBox(box, h, "S_QTY", 9);
    qty->setAlignment(Qt::AlignRight);
    totals->addRow("# Item/Qty:", rowOf({{CEdit1, 0}, {qty, 1}}));
    figure(totals, "S_COSTDISC", "Item Disc.", false);
    figure(totals, "S_COSTTOTAL", "Sub.Total", false);

    // only the discount on the whole order is typed; its share follows it
    TDBEdit *subDisc = new TDBEdit(box);
    subDisc->setObjectName("edS_COSTTTLDISC");
    subDisc->setDataField(&h, "S_COSTTTLDISC");
    subDisc->setMinimumWidth(subDisc->fontMetrics().averageCharWidth() * 11);
    subDisc->setAlignment(Qt::AlignRight);
    Percentage = figureBox(box, "Percentage", 5);
    Percentage->setToolTip("Sub.Disc. %");
    auto *percent = new QLabel("%", box);
    right->addRow("Sub.Disc.", rowOf({{subDisc, 1}, {Percentage, 0}, {percent, 0}}));
    figure(right, "S_COSTNETTTL", "Grd.Total", false);
    Profit = figureBox(box, "Profit", 12);
    right->addRow("Profit Total", Profit);
    // addRow made this label from the caption text; asking the layout is the way to get hold of
    // it.
    ProfitLabel = qobject_cast<QLabel *>(right->labelForField(Profit));
    PriceTotal = figure(right, "S_NETTOTAL", "Price Total", false);
    PriceLabel = qobject_cast<QLabel *>(right->labelForField(PriceTotal));
    // figures are short: the group stays narrow enough for the tax sums
    // to stand beside it on a 1366 x 768 screen
    for (QLineEdit *edit : box->findChildren<QLineEdit *>())
        edit->setMaximumWidth(edit->minimumWidth() + edit->fontMetrics().averageCharWidth() * 2);
    // what the installation shows of the selling side
    right->setRowVisible(Profit, m_settings.profit);
    right->setRowVisible(PriceTotal, m_settings.sellingPrice);
}

void PurchaseHeaderBoxes::placeBesideHeader(QWidget *gridSize)
{
    // whether the working store costs its goods as a warehouse: shown, never set here
    WarehouseCosting = new TDBCheckBox(m_form.Panel1);
    WarehouseCosting->setObjectName("cbWarehouseCosting");
    WarehouseCosting->setText("WAREHOUSE COSTING");
    WarehouseCosting->setDataField(&m_dm.tblStore(), "M_LOCALCOST");
    WarehouseCosting->setDatasetReadOnly(true);
    WarehouseCosting->setFocusPolicy(Qt::NoFocus);
    if (auto *top = qobject_cast<QHBoxLayout *>(m_form.Panel1->layout()))
        top->insertWidget(top->indexOf(gridSize) + 1, WarehouseCosting);

    // the input-tax sums of the order's lines
    PanelGST = new QGroupBox("VAT/GST", m_form.Panel4);
    PanelGST->setObjectName("PanelGST");
    auto *gst = new QFormLayout(PanelGST);
    gst->setContentsMargins(6, 2, 6, 2);
    gst->setVerticalSpacing(2);
    db::Table &h = m_dm.tblMLedger();
    // These four amounts are header fields and bound directly. The two boxes below them show
    // figures worked out over the tax groups and are filled by Refresh.
    for (const auto &[name, caption] : {std::pair{"S_GST_AMT_S_I", "Standard-Rated : "},
                                        {"S_GST_AMT_Z_I", "Zero-Rated : "},
                                        {"S_GST_AMT_E_I", "Exempted : "},
                                        {"S_GST_AMT_O_I", "Out-of-Scope : "}}) {
        TDBEdit *edit = shownBox(PanelGST, h, name, 10);
        edit->setAlignment(Qt::AlignRight);
        gst->addRow(caption, edit);
    }
    InputAmount = figureBox(PanelGST, "S_GST_AMT_I", 10);
    gst->addRow("Sub-Total : ", InputAmount);
    InputTax = figureBox(PanelGST, "S_GST_TAX_I", 10);
    gst->addRow("VAT/GST Amt : ", InputTax);
    for (QLineEdit *edit : PanelGST->findChildren<QLineEdit *>())
        edit->setMaximumWidth(edit->minimumWidth());
    if (auto *header = qobject_cast<QHBoxLayout *>(m_form.Panel4->layout()))
        header->addWidget(PanelGST);
    // The panel is built even when tax is not shown, so Refresh needs no case for it.
    PanelGST->setVisible(m_settings.gst);
    // The bound table may have been opened before these boxes existed, and its signals are then
    // past; this call fills them for the current order.
    Refresh();
}

// Works from the current header row. With the table closed or empty, the text boxes are blanked
// instead of showing zeros or the previous order's values.
void PurchaseHeaderBoxes::Refresh()
{
    db::Table &h = m_dm.tblMLedger();
    const bool any = h.active() && !h.isEmpty();
    const auto number = [&](const QString &name) {
        // A missing row or an unknown field counts as 0, so the calculation below always has
        // complete input.
        const db::Field *f = any ? h.findField(name) : nullptr;
        return f ? f->asFloat() : 0.0;
    };
    OrderHeaderFigures f;
    f.costTtlDisc = number("S_COSTTTLDISC");
    f.costNetTotal = number("S_COSTNETTTL");
    f.netTotal = number("S_NETTOTAL");
    const char *groups[] = {"S", "Z", "E", "O"};
    for (int g = 0; g < 4; ++g) {
        // The group letter goes into the field name: for g = 1 the amount is read from
        // S_GST_AMT_Z_I and the tax from S_GST_TAX_Z_I.
        f.inputAmount[g] = number(QStringLiteral("S_GST_AMT_%1_I").arg(QLatin1String(groups[g])));
        f.inputTax[g] = number(QStringLiteral("S_GST_TAX_%1_I").arg(QLatin1String(groups[g])));
    }
    const OrderHeaderShown s = ShownOrderFigures(f, CosRoundDigits, RatRoundDigits);
    const auto show = [any](QLineEdit *box, const QString &picture, double value) {
        if (box)
            box->setText(any ? db::formatFloat(picture, value) : QString());
    };
    show(Percentage, RAT_PICTURE, s.percentage);
    show(Profit, AMT_PICTURE, s.profit);
    show(InputAmount, AMT_PICTURE, s.inputAmount);
    show(InputTax, AMT_PICTURE, s.inputTax);
    // the count and the names are read again only when they can have changed
    const QString id = any ? h["S_ID"].asTrimmed() : QString();
    // The test for an empty id is needed because recount clears m_countedId: when the last order
    // disappears, both ids are empty and equal, and without the test the label would keep the old
    // count.
    if (CEdit1 && (id != m_countedId || id.isEmpty())) {
        m_countedId = id;
        CEdit1->setText(QLocale().toString(OrderLineCount(m_dm.stk(), id)));
    }
    if (DBText1)
        DBText1->setText(any ? h["S_TRACKING"].asTrimmed() : QString());
    for (const auto &[name, field] : {std::pair{StoreKeyName, "S_STORE_KEY"}, {StoreFromName, "S_STORE_FROM"}}) {
        if (!name)
            continue;
        const QString code = any ? h[field].asTrimmed() : QString();
        // Each code is looked up once and then answered from the map, the empty code included,
        // since Refresh runs on every change of the header. A store renamed meanwhile keeps its
        // old name here as long as this object lives.
        if (!m_storeNames.count(code))
            m_storeNames[code] = OrderStoreName(m_dm.sys(), code);
        name->setText(m_storeNames[code]);
        name->setToolTip(name->text());
        // setText leaves the cursor at the end, which would scroll a long name so that its
        // beginning is hidden.
        name->setCursorPosition(0);
    }
}

} // namespace purchasing
