#include "promotions/frm_Voucher.h"

#include "platform/db/SaveChanges.h"
#include "platform/db/Dataset.h"
#include "platform/ui/DataGrid.h"
#include "promotions/VoucherData.h"
#include "promotions/dlg_Voucher.h"
#include "promotions/frm_BL.h"
#include "promotions/frm_PointChange.h"
#include "shell/FeatureRegistry.h"
#include "shell/GuardedFactory.h"
#include "shell/Clock.h"
#include "shell/CopyDSRec.h"
#include "shell/LookDlg.h"

#include <QAction>
#include <QMenu>

const MasterFileDef &VoucherDef()
{
    static const MasterFileDef def = [] {
        using ui::EditorKind;
        MasterFileDef d("Voucher Maintenance", "Vouche", "MAS_VOUCHER", "POSSTK", "coVoucheSTK", "coVoucheStkStamp",
                        QString());
        d.keyField = "M_ID";
        d.editInGrid = true;
        d.masterRights = false;
        d.logCancel = true;
        d.columns = {ui::column("M_ID", "Voucher ID", 19),
                     ui::column("M_REFERENCE", "Reference", 18),
                     ui::column("M_AMOUNT", "Amount", 9),
                     ui::column("M_TOTAL_COUNT", "Total Count", 9),
                     ui::column("M_USED_COUNT", "Used Count", 9, EditorKind::ReadOnly),
                     ui::column("M_BALANCE_COUNT", "Balance", 9, EditorKind::ReadOnly),
                     ui::column("M_CHECK_EXPIRY", "Check", 5),
                     ui::column("M_DATE_EXPIRY", "Expiry Date", 14),
                     ui::column("M_STATUS", "Status", 12),
                     ui::column("M_STORE", "Store Created", 16, EditorKind::ReadOnly)};
        // the shipped template lays out the listing; these columns serve when it is missing
        d.listing = {"Voucher",
                     "Voucher.rtm",
                     "Voucher Listing",
                     {{"M_ID", "VOUCHER ID", 34, {}, report::Align::Left},
                      {"M_REFERENCE", "REFERENCE", 34, {}, report::Align::Left},
                      {"M_AMOUNT", "AMOUNT", 18, "#,0.00;-#,0.00", report::Align::Right},
                      {"M_TOTAL_COUNT", "TOTAL", 13, "#,0;-#,0", report::Align::Right},
                      {"M_USED_COUNT", "USED", 13, "#,0;-#,0", report::Align::Right},
                      {"M_BALANCE_COUNT", "BALANCE", 15, "#,0;-#,0", report::Align::Right},
                      {"M_CHECK_EXPIRY", "CHK", 8, {}, report::Align::Center},
                      {"M_DATE_EXPIRY", "EXPIRY", 20, "dd/mm/yyyy", report::Align::Left},
                      {"M_STATUS_TEXT", "STATUS", 20, {}, report::Align::Left}}};
        return d;
    }();
    return def;
}

TdlgVoucherDoc::TdlgVoucherDoc(db::Dataset *dataset, QWidget *parent)
    : TdlgMasterDoc(VoucherDef().listing, dataset, parent)
{
    setObjectName("dlgVoucherDoc");
    setWindowTitle("Reporting");
    // the window's grid does not follow the report through the rows
    m_frozen = std::make_unique<db::DisableControls>(*dataset);
}

TdlgVoucherDoc::~TdlgVoucherDoc() = default;

TfrmVoucher::TfrmVoucher(QWidget *parent) : TfrmMasterFile(VoucherDef(), parent)
{
    db::Table &t = tblMaster();
    t.close();
    t.addCalculatedField("M_STATUS_TEXT", QMetaType::QString, 40);
    t.onCalcFields = [](db::Dataset &d) {
        d.fieldByName("M_STATUS_TEXT").setValue(promotions::VoucherStatusText(d.fieldByName("M_STATUS").asString()));
    };
    t.open();
    t.fieldByName("M_ID").onSetText = [](db::Field &f, const QString &text) { f.setValue(text.toUpper()); };
    t.fieldByName("M_AMOUNT").setDisplayFormat("#0.00");
    t.fieldByName("M_TOTAL_COUNT").setDisplayFormat("#0");
    t.fieldByName("M_DATE_EXPIRY").setDisplayFormat("dd/mm/yyyy");
    // (the used and balance counts and the store are read-only in the grid,
    // not in the table: the table writes the balance this window keeps)
    // the balance follows the total count, whoever types or pastes it
    t.fieldByName("M_TOTAL_COUNT").onChange = [this](db::Field &total) {
        m_totalTyped = true;
        db::Dataset &d = total.dataset();
        // the balance shown; the save works it out again from the stored uses (AfterPost)
        QVariant used;
        {
            db::ReadsWorkedOutAgain shownOnly;
            used = d.fieldByName("M_USED_COUNT").value();
        }
        d.fieldByName("M_BALANCE_COUNT").setValue(promotions::VoucherBalance(int(total.asInteger()), used));
    };
    CopyRec->Fields = {"M_AMOUNT",      "M_CHECK_EXPIRY", "M_DATE_CHANGE", "M_DATE_CREATE", "M_DATE_EXPIRY",
                       "M_LINKING",     "M_REFERENCE",    "M_STATUS",      "M_TOTAL_COUNT"};

    // the trimming search over identifier and reference
    m_search = std::make_unique<db::Query>(masterConnection(), "Select * From Mas_Voucher");
    m_search->setObjectName("qryVouche");
    LDlgTrim->LookupTable = m_search.get();
    LDlgTrim->setSelected({"M_ID\t20\t\"Voucher ID\"", "M_REFERENCE\t30\tReference"});

    QMenu *tools = nullptr;
    for (QMenu *menu : mergedMenus())
        if (menu->objectName() == "Tools1")
            tools = menu;
    if (tools) {
        tools->addSeparator();
        AddbyRange1 = tools->addAction("Add by Range", QKeySequence(Qt::CTRL | Qt::Key_A), this,
                                       [this] { AddbyRange1Click(); });
        AddbyRange1->setObjectName("AddbyRange1");
        CopybyRange1 = tools->addAction("Copy by Range", QKeySequence(Qt::CTRL | Qt::Key_C), this,
                                        [this] { CopybyRange1Click(); });
        CopybyRange1->setObjectName("CopybyRange1");
        tools->addSeparator();
        VoucherUpdate1 = tools->addAction("Voucher Update", QKeySequence(Qt::CTRL | Qt::Key_U), this,
                                          [this] { VoucherUpdate1Click(); });
        VoucherUpdate1->setObjectName("VoucherUpdate1");
    }
}

TfrmVoucher::~TfrmVoucher()
{
    LDlgTrim->LookupTable = nullptr;
}

void TfrmVoucher::BeforePost()
{
    TfrmMasterFile::BeforePost();
    db::Table &t = tblMaster();
    const QDateTime today(Now().date(), QTime(0, 0));
    t.fieldByName("M_DATE_CHANGE").setValue(today);
    if (t.state() == db::Dataset::State::Insert)
        t.fieldByName("M_DATE_CREATE").setValue(today);
    // the balance shown is worked out from the used count the window read;
    // a saved change is settled from the stored counts after the save
    // (AfterPost), so the save itself leaves the stored balance alone and
    // never meets a use counted meanwhile
    if (t.state() == db::Dataset::State::Edit && m_totalTyped)
        t.fieldByName("M_BALANCE_COUNT").setValue(t.fieldByName("M_BALANCE_COUNT").oldValue());
}

void TfrmVoucher::AfterPost()
{
    // The balance shown was worked out from the used count loaded with the
    // grid; a use counted since then is in the stored count only, so the
    // stored balance is worked out again from it.
    const bool settled = m_totalTyped;
    if (settled)
        promotions::SettleVoucherBalance(masterConnection(), tblMaster().fieldByName("M_ID").asString());
    m_totalTyped = false;
    TfrmMasterFile::AfterPost();
    if (settled) {
        // the window shows the stored balance and status
        const QString id = tblMaster().fieldByName("M_ID").asString();
        tblMaster().refresh();
        tblMaster().locate("M_ID", id);
    }
}

void TfrmVoucher::AfterCancel()
{
    m_totalTyped = false;
    TfrmMasterFile::AfterCancel();
}

void TfrmVoucher::cancelEdit()
{
    db::Table &t = tblMaster();
    if (t.state() == db::Dataset::State::Edit || t.state() == db::Dataset::State::Insert)
        t.cancel();
}

void TfrmVoucher::AddbyRange1Click()
{
    cancelEdit();
    TdlgVoucherAddRange dialog(coVoucheSTK(), [this] { tblMaster().refresh(); }, this);
    dialog.exec();
}

void TfrmVoucher::CopybyRange1Click()
{
    cancelEdit();
    TdlgVoucherRangeCopy dialog(coVoucheSTK(), tblMaster(), [this] { tblMaster().refresh(); }, this);
    dialog.exec();
}

void TfrmVoucher::VoucherUpdate1Click()
{
    cancelEdit();
    {
        TdlgVoucherUpdate dialog(coVoucheSTK(), this);
        dialog.exec();
    }
    tblMaster().refresh();
}

void RegisterVoucherWindows()
{
    RegisterFeature("TfrmVoucher", GuardedFactory<TfrmVoucher>());
    RegisterFeature("TfrmPointChange", GuardedFactory<TfrmPointChange>());
    RegisterFeature("TfrmBL", GuardedFactory<TfrmBL>());
}
