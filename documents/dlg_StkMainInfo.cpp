#include "dlg_StkMainInfo.h"

#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Layout.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TdlgStkMainInfo::TdlgStkMainInfo(TdmStkMain &dm, const QString &caption, QWidget *parent)
    : ui::ModalDialog(parent), m_dm(dm), m_caption(caption)
{
    setWindowTitle(caption);
    m_history = std::make_unique<db::Query>(dm.stk());
    m_balances = std::make_unique<db::Query>(dm.stk());
    auto *layout = new QVBoxLayout(this);
    auto *fields = new QGridLayout;
    const struct {
        QLabel **label;
        QLineEdit **edit;
        const char *caption;
    } rows[] = {{&Label1, &wwDBEdit1, "Plu Code"}, {&Label2, &wwDBEdit2, "Description"},
                {&Label3, &wwDBEdit3, "Attribute"}, {&Label4, &wwDBEdit4, "Size"},
                {&Label5, &wwDBEdit5, "Other Description"}, {&Label6, &wwDBEdit6, "Barcode"},
                {&Label7, &wwDBEdit7, "Alu"}};
    int i = 0;
    for (const auto &r : rows) {
        *r.label = ui::makeLabel(this, QString("Label%1").arg(i + 1), r.caption);
        *r.edit = ui::makeEdit(this, QString("wwDBEdit%1").arg(i + 1));
        (*r.edit)->setReadOnly(true);
        fields->addWidget(*r.label, i % 4, (i / 4) * 2);
        fields->addWidget(*r.edit, i % 4, (i / 4) * 2 + 1);
        ++i;
    }
    layout->addLayout(fields);
    wwDBLookupCombo1 = ui::make<QComboBox>(this, "wwDBLookupCombo1");
    wwDBEdit8 = ui::makeEdit(this, "wwDBEdit8");
    wwDBLookupCombo1->hide();
    wwDBEdit8->hide();
    Label8 = ui::makeLabel(this, "Label8", "Document");
    Label8->setStyleSheet("font-weight: bold;");
    layout->addWidget(Label8);
    wwDBGrid2 = ui::makeDataGrid(this, "wwDBGrid2", *m_history,
                                 {ui::column("S_DATE", "Date", 11), ui::column("S_REFNO", "Ref.No.", 12),
                                  ui::column("S_STORE", "Store", 6), ui::column("S_SUPPLIER", "Party", 8),
                                  ui::column("S_QTY", "Quantity", 10), ui::column("S_COST", "Cost", 10),
                                  ui::column("S_PRICE", "Price", 10)});
    layout->addWidget(wwDBGrid2, 2);
    auto *checks = new QHBoxLayout;
    CheckBox1 = ui::makeCheckBox(this, "CheckBox1", "Only Store");
    CheckBox2 = ui::makeCheckBox(this, "CheckBox2", "Only Customer/Supplier");
    checks->addWidget(CheckBox1);
    checks->addWidget(CheckBox2);
    checks->addStretch(1);
    layout->addLayout(checks);
    wwDBGrid1 = ui::makeDataGrid(this, "wwDBGrid1", *m_balances,
                                 {ui::column("S_STORE", "Store", 6), ui::column("S_COMMIT_IN", "Commit In", 10),
                                  ui::column("S_COMMIT_OUT", "Commit Out", 10), ui::column("S_BALANCE", "Balance", 10)});
    layout->addWidget(wwDBGrid1, 1);
    wwDBGrid3 = ui::make<QTableView>(this, "wwDBGrid3");
    wwDBGrid3->hide();
    BitBtn1 = makeCancelButton("BitBtn1", "Cancel");
    layout->addLayout(ui::buttonRow({BitBtn1}));
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { ApplyHistoryFilter(); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { ApplyHistoryFilter(); });
    resize(760, 560);
}

TdlgStkMainInfo::~TdlgStkMainInfo() = default;

void TdlgStkMainInfo::Prepare(const HistoryRequest &request)
{
    m_request = request;
    const documents::LedgerHeader header = m_dm.Header(m_dm.CurrentId);
    // 1. captions
    CheckBox1->setText("Only Store : [" + header.storeFrom + "] : " + request.storeName);
    CheckBox2->setText("Only " + request.partyWord + " : [" + request.partyCode + "] : " + request.partyName);
    if (!request.subDocumentText.isEmpty())
        setWindowTitle(m_caption + " : " + request.subDocumentText);
    // the item's data
    const std::vector<db::Row> item = db::rows(
        m_dm.app(), "SELECT M_PLUCODE, M_DESC, M_COLOR, M_SIZE, M_ODESC, M_BARCODE, M_ALU, M_TYPE FROM MAS_STOCK"
                    " WHERE M_PLULINKID = ?",
        {request.plulinkid});
    QLineEdit *edits[] = {wwDBEdit1, wwDBEdit2, wwDBEdit3, wwDBEdit4, wwDBEdit5, wwDBEdit6, wwDBEdit7};
    for (int i = 0; i < 7; ++i)
        edits[i]->setText(item.empty() ? QString() : item.front().at(i).toString());
    // 6. attribute and size hidden when the installation does not show them
    const bool attrSize =
        ini::IniFile(os::joinPath(AppPath, "Setup.ini")).readString("GENERAL", "SHOW_ATTR_SIZE", "Y").toUpper() != "N";
    for (QWidget *w : {(QWidget *)Label3, (QWidget *)wwDBEdit3, (QWidget *)Label4, (QWidget *)wwDBEdit4})
        w->setVisible(attrSize);
    // 2. and 3. the history
    ApplyHistoryFilter();
    // 4. the balances per store
    m_balances->close();
    m_balances->setSql("Select S_Store, S_PluLinkID, S_Commit_In, S_Commit_Out, S_Balance From Stk_Movement\n"
                       "Where S_PluLinkID = :S_PLULINKID\nOrder By S_Store");
    m_balances->paramByName("S_PLULINKID") = request.plulinkid;
    m_balances->open();
    m_balances->locate("S_STORE", header.storeFrom);
}

void TdlgStkMainInfo::ApplyHistoryFilter()
{
    const documents::LedgerHeader header = m_dm.Header(m_dm.CurrentId);
    QString sql = "Select S_ID, S_DATE, S_REFNO, S_STORE, S_SUPPLIER, S_QTY, S_COST, S_PRICE From Stk_SLedger\n"
                  "Where S_Document = :LETTER and S_Status = 'P' and S_PluLinkID = :ITEM";
    if (!m_request.extraFilter.isEmpty())
        sql += " and " + m_request.extraFilter;
    if (CheckBox1->isChecked())
        sql += " and S_Store = :STORE";
    if (CheckBox2->isChecked())
        sql += " and " + m_request.partyColumn + " = :PARTY";
    sql += "\nOrder By S_PluLinkID, S_Date, S_ID";
    m_history->close();
    m_history->setSql(sql);
    m_history->paramByName("LETTER") = m_dm.kind().letter;
    m_history->paramByName("ITEM") = m_request.plulinkid;
    if (CheckBox1->isChecked())
        m_history->paramByName("STORE") = header.storeFrom;
    if (CheckBox2->isChecked())
        m_history->paramByName("PARTY") = m_request.partyCode;
    m_history->open();
}

void TdlgStkMainInfo::ShowHistory(const HistoryRequest &request)
{
    Prepare(request);
    exec();
}

void TdlgStkMainInfo::FormShow()
{
    TryWriteStockLog("#2  ", CurrentSession().UserCode(), windowTitle(), "Activate", AppPath, QString());
}

void TdlgStkMainInfo::FormClose(bool &canClose)
{
    TryWriteStockLog("#2  ", CurrentSession().UserCode(), windowTitle(), "Close", AppPath, QString());
}
