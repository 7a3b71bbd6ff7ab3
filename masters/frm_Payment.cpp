/*
 * Builds the payment window and its listing on top of the master pattern. The constructor reopens
 * the table with a calculated group name for the listing, adds the payment controls to the Record
 * tab and then applies the read-only state. A new record passes through BeforeInsert, which
 * fetches the next sequence number, and NewRecord, which fills it in; BeforePost can refuse the
 * save. RefreshRecord brings the controls into line with the current record and is also called
 * after the default payment is set.
 */
#include "masters/frm_Payment.h"

#include "masters/MasterListing.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EnterToTab.h"
#include "platform/ui/Layout.h"
#include "shell/CopyDSRec.h"
#include "shell/Settings.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
using ui::EditorKind;

// PayTypeName is no column of MAS_PAYMENT but the calculated field added in the TfrmPayment
// constructor, so the listing needs a dataset prepared there. The widths add up to 154, or 168
// with the POINT column of PaymentLayout.
std::vector<report::Column> PaymentListingColumns()
{
    return {{"M_CODE", "CODE", 18, {}, report::Align::Left},
            {"M_DESC", "DESCRIPTION", 36, {}, report::Align::Left},
            {"M_ODESC", "OTHER DESCRIPTION", 36, {}, report::Align::Left},
            {"PayTypeName", "TYPE", 32, {}, report::Align::Left},
            {"M_DRAWER", "DRAWER", 16, {}, report::Align::Center},
            {"M_DEFAULT", "DEFAULT", 16, {}, report::Align::Center}};
}
} // namespace

const MasterFileDef &PaymentDef()
{
    static const MasterFileDef def = [] {
        MasterFileDef d("Payment", "Payment", "MAS_PAYMENT", "POSAPP", "CoPaymentDB", "CoPaymentStk", "PAYMEN");
        d.sortFields = {"M_SEQNO", "M_CODE", "M_DESC"};
        // The columns are read-only or a check box, so typed values are entered on the Record tab.
        d.columns = {ui::column("M_SEQNO", "Seq.No.", 8, EditorKind::ReadOnly),
                     ui::column("M_CODE", "Code", 10, EditorKind::ReadOnly),
                     ui::column("M_DESC", "Description", 30, EditorKind::ReadOnly),
                     ui::column("M_DEFAULT", "Default", 8, EditorKind::CheckBox),
                     ui::column("M_HIGHLIMIT", "High Limit", 14, EditorKind::ReadOnly),
                     ui::column("M_LOWLIMIT", "Low Limit", 14, EditorKind::ReadOnly)};
        d.listing = {"Payment", "Payment.rtm", "Payment Listing", PaymentListingColumns()};
        d.logCancel = true;
        d.editShowsRecord = true;
        return d;
    }();
    return def;
}

// ---- the listing ---------------------------------------------------------------------------

TdlgPaymentDoc::TdlgPaymentDoc(db::Dataset *dataset, QWidget *parent)
    : TdlgMasterDoc(PaymentDef().listing, dataset, parent)
{
    setObjectName("dlgPaymentDoc");
}

report::Template TdlgPaymentDoc::PaymentLayout()
{
    // Works on a copy, so the extra column does not get into the shared definition.
    MasterListingDef listing = PaymentDef().listing;
    listing.columns.push_back({"M_POINT", "POINT", 14, {}, report::Align::Center});
    report::Template layout = DefaultLayout(listing);
    MakeCheckMarks(layout, {"M_DRAWER", "M_DEFAULT", "M_POINT"});
    // the POINT column is in the template for those who redesign it
    const int point = int(listing.columns.size());
    layout.findElement(QStringLiteral("ppLblCol%1").arg(point))->visible = false;
    layout.findElement(QStringLiteral("ppDBText%1").arg(point))->visible = false;
    return layout;
}

// ---- the window ----------------------------------------------------------------------------

TfrmPayment::TfrmPayment(QWidget *parent) : TfrmMasterFile(PaymentDef(), parent)
{
    db::Table &t = tblMaster();
    m_data = std::make_unique<TdmPayment>(masterConnection(), t);

    // the listing prints each payment's own group name
    t.close();
    t.addCalculatedField("PayTypeName", QMetaType::QString, 20);
    // Runs for each row and turns its M_PAYTYPE code into the group name to print; nothing of it
    // is stored in the table.
    t.onCalcFields = [](db::Dataset &ds) {
        ds.fieldByName("PayTypeName").setValue(PaymentGroupListingName(ds.fieldByName("M_PAYTYPE").asString()));
    };
    t.open();
    t.fieldByName("M_CODE").setReadOnly(true);
    SetRoundedField(t.fieldByName("M_HIGHLIMIT"), AmtRoundDigits, AMT_PICTURE, AmtFormat, false);
    SetRoundedField(t.fieldByName("M_LOWLIMIT"), AmtRoundDigits, AMT_PICTURE, AmtFormat, false);
    t.fieldByName("M_DEFAULT_VALUE").setDisplayFormat("#0.00");
    t.fieldByName("M_SEQNO").setDisplayFormat("0");
    // These are the fields a copied payment passes on. M_CODE is left out because codes must be
    // unique; the limits, the default value and the rounding fields are not carried over either.
    CopyRec->Fields = {"M_DEFAULT", "M_DESC", "M_DRAWER", "M_ODESC", "M_PAYTYPE", "M_POINT", "M_REMARK1",
                       "M_REMARK2", "M_REMARK3", "M_REMNOTE1", "M_REMNOTE2", "M_REMNOTE3", "M_GLCODE", "M_SEQNO"};

    // Has to come before SetReadOnly and RefreshRecord below, and before BitBtn1 is used, since it
    // creates the controls they work on.
    buildRecordTab();
    cxTabSheet3 = AddPage("cxTabSheet3", QString());
    PageControl1->setTabVisible(PageControl1->indexOf(cxTabSheet3), false);
    menuItem("Browse1")->setEnabled(true);
    enterToTab = ui::EnterToTab::install(TabSheet2);
    // The filter is installed in either case and only switched on when the setting is "T".
    enterToTab->setEnabled(ENTER_TO_TAB == "T");

    // with CHGMAS the button and the table, without it neither
    SetReadOnly(readOnly());
    BitBtn1->setEnabled(!readOnly());
    showRecordTab();
    RefreshRecord();
}

void TfrmPayment::buildRecordTab()
{
    db::Table &t = tblMaster();
    QGridLayout *grid = recordGrid;

    cbPayType = ui::make<TDBCodeCombo>(TabSheet2, "cbPayType");
    QStringList codes, words;
    // The two lists run in parallel: the combo stores the code and shows the word at the same
    // position, so both must grow together.
    for (const PaymentGroup &g : PaymentGroups()) {
        codes << g.code;
        words << g.windowName;
    }
    cbPayType->setDataField(&t, "M_PAYTYPE", codes, words);
    ui::addFieldRow(grid, {"Payment Group", cbPayType});
    edtSeqNo = AddEdit(TabSheet2, "edtSeqNo", "M_SEQNO");
    edtSeqNo->setMaximumWidth(edtSeqNo->fontMetrics().averageCharWidth() * 10);
    ui::addFieldRow(grid, {"Sequence No.", edtSeqNo});
    edtGLCode = AddEdit(TabSheet2, "edtGLCode", "M_GLCODE");
    edtGLCode->setMaximumWidth(edtGLCode->fontMetrics().averageCharWidth() * 14);
    ui::addFieldRow(grid, {"GL Code", edtGLCode});
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        cbRemark[i] = ui::makeDBCheckBox(TabSheet2, "cbRemark" + n, "Payment Remark " + n, t, "M_REMARK" + n);
        edtRemNote[i] = AddEdit(TabSheet2, "edtRemNote" + n, "M_REMNOTE" + n);
        // rowCount gives the first free row: with rows 0 to 4 in use it is 5. It is read once,
        // before the check box is added, because that raises the count and the note would slip one
        // row down.
        const int row = grid->rowCount();
        grid->addWidget(cbRemark[i], row, 0);
        grid->addWidget(edtRemNote[i], row, 1);
    }
    edtHighLimit = AddEdit(TabSheet2, "edtHighLimit", "M_HIGHLIMIT");
    edtLowLimit = AddEdit(TabSheet2, "edtLowLimit", "M_LOWLIMIT");
    edtDefaultValue = AddEdit(TabSheet2, "edtDefaultValue", "M_DEFAULT_VALUE");
    for (TDBEdit *e : {edtHighLimit, edtLowLimit, edtDefaultValue}) {
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(e->fontMetrics().averageCharWidth() * 16);
    }
    ui::addFieldRow(grid, {"High Limit", edtHighLimit});
    ui::addFieldRow(grid, {"Low Limit", edtLowLimit});
    ui::addFieldRow(grid, {"Default Value", edtDefaultValue});

    auto *panel = new QGroupBox(TabSheet2);
    panel->setObjectName("pnlRight");
    auto *right = new QVBoxLayout(panel);
    cbDefault = ui::makeDBCheckBox(panel, "cbDefault", "Default Payment", t, "M_DEFAULT");
    // This box only displays the flag. The user changes the default payment through the button
    // below it, and RefreshRecord never enables the box.
    cbDefault->setEnabled(false);
    BitBtn1 = ui::makeButton(panel, "BitBtn1", "Set as Default");
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    cbDrawer = ui::makeDBCheckBox(panel, "cbDrawer", "Kick Drawer", t, "M_DRAWER");
    cbPoint = ui::makeDBCheckBox(panel, "cbPoint", "Point Collection", t, "M_POINT");
    cbRound = ui::makeDBCheckBox(panel, "cbRound", "Rounding", t, "M_ROUND");
    cbRoundMethod = ui::make<TDBCodeCombo>(panel, "cbRoundMethod");
    cbRoundMethod->setDataField(&t, "M_ROUND_METHOD", {"N", "D", "U"}, {"Round Nearest", "Round Down", "Round Up"});
    cbRoundAmt = ui::make<TDBCodeCombo>(panel, "cbRoundAmt");
    // The first list holds the stored codes and the second what the user sees: 0.1 is shown as
    // 0.10 and 1 as 1.00.
    cbRoundAmt->setDataField(&t, "M_ROUND_AMT", {"0.05", "0.1", "0.5", "1"}, {"0.05", "0.10", "0.50", "1.00"});
    right->addWidget(cbDefault);
    right->addWidget(BitBtn1);
    right->addSpacing(8);
    right->addWidget(cbDrawer);
    right->addWidget(cbPoint);
    right->addWidget(cbRound);
    auto *rounding = new QGridLayout;
    ui::addFieldRow(rounding, {"Round Method", cbRoundMethod});
    ui::addFieldRow(rounding, {"Round To", cbRoundAmt});
    right->addLayout(rounding);
    right->addStretch(1);
    recordRow->addWidget(panel);
}

void TfrmPayment::RefreshRecord()
{
    TfrmMasterFile::RefreshRecord();
    // BitBtn1 stands for all controls made in buildRecordTab. While it is null they do not exist
    // yet, so only the base class's edits are refreshed.
    if (!BitBtn1)
        return;
    for (TDBEdit *e : {edtSeqNo, edtGLCode, edtHighLimit, edtLowLimit, edtDefaultValue, edtRemNote[0],
                       edtRemNote[1], edtRemNote[2]})
        e->RefreshFromField();
    for (TDBCheckBox *c : {cbRemark[0], cbRemark[1], cbRemark[2], cbDrawer, cbPoint, cbRound}) {
        c->setDatasetReadOnly(readOnly());
        c->RefreshFromField();
    }
    cbDefault->RefreshFromField();
    for (TDBCodeCombo *c : {cbPayType, cbRoundMethod, cbRoundAmt}) {
        c->setEnabled(!readOnly());
        c->RefreshFromField();
    }
}

// ---- the table's events --------------------------------------------------------------------

void TfrmPayment::BeforeInsert()
{
    // The number is kept in m_nextSeqNo for NewRecord, so this must run first. If fetching it
    // throws, the base class's step is not reached.
    m_nextSeqNo = m_data->NextSeqNo();
    TfrmMasterFile::BeforeInsert();
}

void TfrmPayment::NewRecord()
{
    TfrmMasterFile::NewRecord();
    // Comes after the base class's step, so the payment's starting values have the last word.
    TdmPayment::NewPayment(tblMaster(), m_nextSeqNo);
}

void TfrmPayment::BeforePost()
{
    TfrmMasterFile::BeforePost();
    // An empty text means the payment may be saved.
    const QString refusal = TdmPayment::PostRefusal(tblMaster());
    if (!refusal.isEmpty()) {
        ui::showError(refusal);
        // The Record tab comes to the front first, because the user may be saving from the Browse
        // tab, where the group combo cannot be seen.
        showRecordTab();
        cbPayType->setFocus();
        // The exception keeps the save from going on. It carries no text, as the reason has
        // already been shown.
        throw db::Abort{};
    }
}

// ---- commands ------------------------------------------------------------------------------

void TfrmPayment::BitBtn1Click()
{
    RunGuarded([this] { m_data->SetAsDefault(); });
    // Shows the new state in cbDefault, which the user cannot tick directly.
    RefreshRecord();
}

void TfrmPayment::bbtnPasteClick()
{
    // The tab is switched before the paste, so the user has the pasted values in view and can type
    // the new code.
    showRecordTab();
    TfrmMasterFile::bbtnPasteClick();
}
