/*
 * Runs a master-file window over MAS_PAYMENT_VOUCHER in which the user fills in type, batch,
 * descriptions and dates while the program supplies the code. One shared definition feeds both the
 * window and its printed listing, and the constructor adds date formats, the search query and the
 * record page to what the base window gives. On an insert, BeforeInsert works out the next number
 * and NewRecord writes it into the fresh record. On a save, BeforePost stamps the record, and
 * PostError may swap the code for a newer number and ask for another try. The number and the retry
 * count are kept in the window between those events.
 */
#include "masters/frm_PaymentVoucher.h"

#include "masters/dm_PaymentVoucher.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/EnterToTab.h"
#include "platform/ui/Layout.h"
#include "shell/CopyDSRec.h"
#include "shell/LookDlg.h"
#include "shell/Settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// An edit that takes at most `width` characters, though its field holds more.
void LimitTyping(TDBEdit *edit, int width)
{
    // For a width of 2 the pattern is ".{0,2}", so empty text passes as well as one or two
    // characters. The validator restrains typing only, since QLineEdit does not apply it to text
    // set by the program. The edit is its parent and deletes it.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QString(".{0,%1}").arg(width)), edit));
    edit->setMaximumWidth(edit->fontMetrics().averageCharWidth() * (width + 6));
}
} // namespace

const MasterFileDef &PaymentVoucherDef()
{
    // Built once, on the first call, and then shared. The reference handed out stays valid, so the
    // window and the listing can both read from it.
    static const MasterFileDef def = [] {
        using ui::EditorKind;
        MasterFileDef d("Payment Voucher", "PaymentVoucher", "MAS_PAYMENT_VOUCHER", "POSAPP", "CoPaymentV",
                        "CoPaymentVStk", "PAYVCH");
        d.columns = {ui::column("M_CODE", "Code", 14, EditorKind::ReadOnly),
                     ui::column("M_TYPE", "Type", 6, EditorKind::ReadOnly),
                     ui::column("M_BATCH", "Batch No.", 9, EditorKind::ReadOnly),
                     ui::column("M_DESC1", "Description 1", 28, EditorKind::ReadOnly),
                     ui::column("M_DESC2", "Description 2", 28, EditorKind::ReadOnly),
                     ui::column("M_DESC3", "Description 3", 28, EditorKind::ReadOnly),
                     ui::column("M_DATEFROM", "Date From", 11, EditorKind::ReadOnly),
                     ui::column("M_DATETO", "Date To", 11, EditorKind::ReadOnly)};
        // Only the first description line is printed; the second and third appear in the grid
        // above but have no column here.
        d.listing = {"Payment Voucher",
                     "Payment Voucher.rtm",
                     "Payment Voucher Listing",
                     {{"M_CODE", "CODE", 25, {}, report::Align::Left},
                      {"M_TYPE", "TYPE", 12, {}, report::Align::Left},
                      {"M_BATCH", "BATCH", 14, {}, report::Align::Left},
                      {"M_DESC1", "DESCRIPTION", 62, "", report::Align::Left},
                      {"M_DATEFROM", "DATE FROM", 22, "dd/mm/yyyy", report::Align::Left},
                      {"M_DATETO", "DATE TO", 22, "dd/mm/yyyy", report::Align::Left}}};
        return d;
    }();
    return def;
}

TdlgPaymentVoucherDoc::TdlgPaymentVoucherDoc(db::Dataset *dataset, QWidget *parent)
    : TdlgMasterDoc(PaymentVoucherDef().listing, dataset, parent)
{
    setObjectName("dlgPaymentVoucherDoc");
    setWindowTitle("Reporting");
}

// ---- the window ----------------------------------------------------------------------------

TfrmPaymentVoucher::TfrmPaymentVoucher(QWidget *parent) : TfrmMasterFile(PaymentVoucherDef(), parent)
{
    db::Table &t = tblMaster();
    for (const char *name : {"M_DATEFROM", "M_DATETO", "M_DATECHANGE"}) {
        // The same day-first form is used for display and for editing, so a date does not change
        // its look when the user enters the field.
        t.fieldByName(name).setDisplayFormat("dd/mm/yyyy");
        t.fieldByName(name).setEditFormat("dd/mm/yyyy");
    }
    t.fieldByName("M_TYPE").setDisplayLabel("Voucher Type");
    t.fieldByName("M_BATCH").setDisplayLabel("Batch No.");
    // The code, the two dates and the change stamp are not in this list, so they are not among the
    // fields copied from one voucher to another.
    CopyRec->Fields = {"M_TYPE", "M_BATCH", "M_DESC1", "M_DESC2", "M_DESC3"};

    // the trimming search over the vouchers' own columns
    m_search = std::make_unique<db::Query>(
        masterConnection(), "Select M_Code, M_Type, M_Batch, M_Desc1, M_Desc2, M_Desc3 From MAS_PAYMENT_VOUCHER");
    m_search->setObjectName("tblSearchR");
    // The dialog gets a plain pointer while m_search keeps ownership, so the destructor has to
    // clear it again.
    LDlgTrim->LookupTable = m_search.get();
    LDlgTrim->setSelected({"M_CODE\t12\t\"Payment Voucher\"", "M_TYPE\t6\tType", "M_BATCH\t9\t\"Batch No.\"",
                           "M_DESC1\t30\t\"Description 1\"", "M_DESC2\t30\t\"Description 2\"",
                           "M_DESC3\t30\t\"Description 3\""});

    // The edits are null until this has run, which is why RefreshRecord tests each one before
    // using it.
    buildRecordTab();
    connect(dbgMaster, &QTableView::doubleClicked, this, [this] { showRecordTab(); });
    // the window has no menu of its own
    for (QMenu *menu : mergedMenus())
        menu->menuAction()->setVisible(false);
    enterToTab = ui::EnterToTab::install(TabSheet2);
    enterToTab->setEnabled(ENTER_TO_TAB == "T");
    showRecordTab();
    RefreshRecord();
}

TfrmPaymentVoucher::~TfrmPaymentVoucher()
{
    // Members are destroyed before the base class part, so without this the dialog would still
    // point at a deleted query while the base window is taken down.
    LDlgTrim->LookupTable = nullptr;
}

void TfrmPaymentVoucher::buildRecordTab()
{
    // the pattern's code row names the voucher number only
    if (auto *label = TabSheet2->findChild<QLabel *>("Label1"))
        label->setText("Code");
    // The casts give the list one element type. The label is looked up by name and may be null,
    // hence the test in the loop.
    for (QWidget *w : {static_cast<QWidget *>(DBEdit2), static_cast<QWidget *>(DBEdit3),
                       static_cast<QWidget *>(TabSheet2->findChild<QLabel *>("Label2"))})
        if (w)
            w->hide();
    DBEdit1->setDatasetReadOnly(true);   // never typed
    // The cell may hold a plain widget or a layout, so both are checked. The stretch takes up the
    // spare width and keeps the narrowed code edit at the left.
    if (QLayoutItem *codeCell = recordGrid->itemAtPosition(0, 1); codeCell && codeCell->layout())
        if (auto *codeRow = qobject_cast<QHBoxLayout *>(codeCell->layout()))
            codeRow->addStretch(1);
    DBEdit1->setMaximumWidth(DBEdit1->fontMetrics().averageCharWidth() * 16);

    QGridLayout *grid = recordGrid;
    edtType = AddEdit(TabSheet2, "edtType", "M_TYPE", true);
    LimitTyping(edtType, 2);
    ui::addFieldRow(grid, {"Voucher Type", edtType});
    edtBatch = AddEdit(TabSheet2, "edtBatch", "M_BATCH", true);
    LimitTyping(edtBatch, 3);
    ui::addFieldRow(grid, {"Batch No.", edtBatch});
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        edtDesc[i] = AddEdit(TabSheet2, "edtDesc" + n, "M_DESC" + n);
        edtDesc[i]->setMinimumWidth(edtDesc[i]->fontMetrics().averageCharWidth() * 44);
        // Only the first of the three lines carries the caption, so they read as one block. The
        // names and fields count from 1: i = 0 gives edtDesc1 on M_DESC1.
        ui::addFieldRow(grid, {i == 0 ? QString("Payment Description") : QString(), edtDesc[i]});
    }
    edtDateFrom = AddEdit(TabSheet2, "edtDateFrom", "M_DATEFROM");
    edtDateTo = AddEdit(TabSheet2, "edtDateTo", "M_DATETO");
    for (TDBEdit *e : {edtDateFrom, edtDateTo})
        e->setMaximumWidth(e->fontMetrics().averageCharWidth() * 14);
    ui::addFieldRow(grid, {"Date From", edtDateFrom});
    ui::addFieldRow(grid, {"Date To", edtDateTo});
    recordRow->addStretch(1);

    pnlChangeLog = new QGroupBox("Change log", this);
    pnlChangeLog->setObjectName("pnlChangeLog");
    auto *row = new QGridLayout(pnlChangeLog);
    edtDateChange = ui::makeDBEdit(pnlChangeLog, "edtDateChange", tblMaster(), "M_DATECHANGE");
    edtUser = ui::makeDBEdit(pnlChangeLog, "edtUser", tblMaster(), "M_USER");
    for (TDBEdit *e : {edtDateChange, edtUser}) {
        e->setDatasetReadOnly(true);
        e->setMaximumWidth(e->fontMetrics().averageCharWidth() * 14);
    }
    row->addWidget(new QLabel("Last Change", pnlChangeLog), 0, 0);
    row->addWidget(edtDateChange, 0, 1);
    row->addWidget(new QLabel("User", pnlChangeLog), 0, 2);
    row->addWidget(edtUser, 0, 3);
    row->setColumnStretch(4, 1);
    // Disabling the whole box also keeps the focus out of its edits, which read-only alone would
    // not do.
    pnlChangeLog->setEnabled(false);
    // The cast is not checked at run time: it relies on the base window's outer layout being a
    // QVBoxLayout, and must change if that layout does.
    static_cast<QVBoxLayout *>(layout())->addWidget(pnlChangeLog);
}

void TfrmPaymentVoucher::RefreshRecord()
{
    TfrmMasterFile::RefreshRecord();
    for (TDBEdit *e : {edtType, edtBatch, edtDesc[0], edtDesc[1], edtDesc[2], edtDateFrom, edtDateTo})
        if (e)
            e->RefreshFromField();
}

void TfrmPaymentVoucher::FormShow()
{
    TfrmMasterFile::FormShow();
    // the focus stays where the user was, not on the navigator
    if (PageControl1->currentWidget() == TabSheet2)
        edtType->setFocus();
}

// ---- the table's events --------------------------------------------------------------------

void TfrmPaymentVoucher::BeforeInsert()
{
    // a highest code that is no number stops the insert before a record is added
    m_nextNumber = NextVoucherNumber(masterConnection());
    // Each new voucher starts with its full allowance of retries; without the reset, clashes from
    // an earlier insert would use it up.
    m_retries = 0;
    TfrmMasterFile::BeforeInsert();
}

void TfrmPaymentVoucher::NewRecord()
{
    TfrmMasterFile::NewRecord();
    // (the code field stays writable until saved, so the number is written;
    // its edit never takes typing)
    NewVoucher(tblMaster(), m_nextNumber);
}

void TfrmPaymentVoucher::AfterInsert()
{
    TfrmMasterFile::AfterInsert();
    // The code is already filled in by now, so typing starts at the first field the user has to
    // supply.
    edtType->setFocus();
}

void TfrmPaymentVoucher::BeforePost()
{
    TfrmMasterFile::BeforePost();
    // Stamped after the base class has had its turn, so a save that it stops by throwing leaves no
    // stamp.
    StampVoucher(tblMaster());
}

// Two users adding a voucher at once both read the same highest number; the
// key lets only the first save it, and the second takes the number after the
// one saved meanwhile. Every other error is shown as the database gives it.
db::ErrorAction TfrmPaymentVoucher::PostError(const db::DbError &error)
{
    db::Table &t = tblMaster();
    // The retry is limited to inserts, so an existing voucher is never renumbered, and it is
    // counted, so repeated clashes cannot loop for ever.
    if (error.code() == db::KeyViolationCode && t.state() == db::Dataset::State::Insert &&
        m_retries < VoucherNumberRetries) {
        ++m_retries;
        // The highest number is read afresh. If two users both saw 41 and prepared 42, the second
        // one's save fails here, now finds 42 and goes on with 43.
        t.fieldByName("M_CODE").setValue(VoucherCode(NextVoucherNumber(masterConnection())));
        return db::ErrorAction::Retry;
    }
    return db::ErrorAction::Fail;
}

void TfrmPaymentVoucher::bbtnPasteClick()
{
    // The record page comes up first, so the user sees the fields that the paste fills.
    showRecordTab();
    TfrmMasterFile::bbtnPasteClick();
}
