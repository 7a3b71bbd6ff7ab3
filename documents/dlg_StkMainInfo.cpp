/*
 * Builds a window over the stock ledger and stock movement tables for one item. Prepare stores the
 * request, reads the item's texts, chooses between the plain and the package view, then loads the
 * component balances, the history and the store balances, each through a query member that its own
 * grid displays. ShowHistory is Prepare followed by exec. Afterwards the check boxes rebuild the
 * history from the stored request and the component box reopens the component balances, so both
 * depend on a Prepare having run.
 */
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
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

TdlgStkMainInfo::TdlgStkMainInfo(TdmStkMain &dm, const QString &caption, QWidget *parent)
    : ui::ModalDialog(parent), m_dm(dm), m_caption(caption)
{
    setWindowTitle(caption);
    // The grids below are built on these query objects, so the queries must exist first; later
    // code closes them, changes their SQL or parameters and reopens them, but keeps the objects.
    m_history = std::make_unique<db::Query>(dm.stk());
    m_balances = std::make_unique<db::Query>(dm.stk());
    m_componentBalances = std::make_unique<db::Query>(dm.stk());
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
        // Fills four rows, then a second pair of columns: entry 5 (Barcode) goes to row 5 % 4 = 1,
        // its label in column (5 / 4) * 2 = 2 and its edit in column 3.
        fields->addWidget(*r.label, i % 4, (i / 4) * 2);
        fields->addWidget(*r.edit, i % 4, (i / 4) * 2 + 1);
        ++i;
    }
    layout->addLayout(fields);
    // a package's components and their balances
    m_componentRow = new QWidget(this);
    auto *componentRow = new QHBoxLayout(m_componentRow);
    componentRow->setContentsMargins(0, 0, 0, 0);
    wwDBLookupCombo1 = ui::make<QComboBox>(m_componentRow, "wwDBLookupCombo1");
    wwDBLookupCombo1->setMinimumWidth(220);
    wwDBEdit8 = ui::makeEdit(m_componentRow, "wwDBEdit8");
    wwDBEdit8->setReadOnly(true);
    componentRow->addWidget(ui::makeLabel(m_componentRow, "LabelComponent", "Component"));
    componentRow->addWidget(wwDBLookupCombo1);
    componentRow->addWidget(wwDBEdit8, 1);
    m_componentRow->hide();
    layout->addWidget(m_componentRow);
    wwDBGrid3 = ui::makeDataGrid(this, "wwDBGrid3", *m_componentBalances,
                                 {ui::column("S_STORE", "Store", 6), ui::column("S_PLUCODE", "Plu Code", 15),
                                  ui::column("S_COMMIT_IN", "Commit In", 10),
                                  ui::column("S_COMMIT_OUT", "Commit Out", 10), ui::column("S_BALANCE", "Balance", 10)});
    wwDBGrid3->hide();
    layout->addWidget(wwDBGrid3, 2);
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
    BitBtn1 = makeCancelButton("BitBtn1", "Cancel");
    layout->addLayout(ui::buttonRow({BitBtn1}));
    // ApplyHistoryFilter is virtual, so a toggle runs the override of a derived window where there
    // is one.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { ApplyHistoryFilter(); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { ApplyHistoryFilter(); });
    connect(wwDBLookupCombo1, &QComboBox::currentIndexChanged, this, [this] { wwDBLookupCombo1Change(); });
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
    // Built from m_caption and not from the present title, so a second call does not append the
    // text twice.
    if (!request.subDocumentText.isEmpty())
        setWindowTitle(m_caption + " : " + request.subDocumentText);
    // the item's data
    const std::vector<db::Row> item = db::rows(
        m_dm.app(), "SELECT M_PLUCODE, M_DESC, M_COLOR, M_SIZE, M_ODESC, M_BARCODE, M_ALU, M_TYPE FROM MAS_STOCK"
                    " WHERE M_PLULINKID = ?",
        {request.plulinkid});
    // Same order as the selected columns: edits[0] takes M_PLUCODE and edits[6] takes M_ALU, so
    // the two lists must change together. Column 7, M_TYPE, serves only the package test below. An
    // item that is not found blanks all seven edits.
    QLineEdit *edits[] = {wwDBEdit1, wwDBEdit2, wwDBEdit3, wwDBEdit4, wwDBEdit5, wwDBEdit6, wwDBEdit7};
    for (int i = 0; i < 7; ++i)
        edits[i]->setText(item.empty() ? QString() : item.front().at(i).toString());
    // 6. attribute and size hidden when the installation does not show them,
    // 5. and for a package, which shows its components in place of them and
    // of the history
    const bool attrSize =
        ini::IniFile(os::joinPath(AppPath, "Setup.ini")).readString("GENERAL", "SHOW_ATTR_SIZE", "Y").toUpper() != "N";
    // A negative packageView leaves the choice to the item's type, and an item that is not found
    // then counts as no package; 0 or a positive value overrides the type.
    const bool package = request.packageView < 0
                             ? !item.empty() && item.front().at(7).toString().trimmed() == "HM"
                             : request.packageView > 0;
    // showPackage binds m_store to its query, so it must be set before that call.
    m_store = header.storeFrom;
    for (QWidget *w : {(QWidget *)Label3, (QWidget *)wwDBEdit3, (QWidget *)Label4, (QWidget *)wwDBEdit4})
        w->setVisible(attrSize && !package);
    Label8->setVisible(!package);
    wwDBGrid2->setVisible(!package);
    m_componentRow->setVisible(package);
    wwDBGrid3->setVisible(package);
    // An empty key still resets the component lists and the box, which removes what an earlier
    // package left there.
    showPackage(package ? request.plulinkid : QString());
    // 2. and 3. the history
    ApplyHistoryFilter();
    // 4. the balances per store
    m_balances->close();
    m_balances->setSql("Select S_Store, S_PluLinkID, S_Commit_In, S_Commit_Out, S_Balance From Stk_Movement\n"
                       "Where S_PluLinkID = :S_PLULINKID\nOrder By S_Store");
    m_balances->paramByName("S_PLULINKID") = request.plulinkid;
    m_balances->open();
    // Only moves the cursor to the document's store; the other stores stay listed.
    m_balances->locate("S_STORE", header.storeFrom);
}

// Reads the components of the package, rebuilds the balance query with one parameter per
// component, and refills the component box. With an empty key it does the same for an empty list
// and leaves the query closed.
void TdlgStkMainInfo::showPackage(const QString &plulinkid)
{
    m_components.clear();
    m_componentDescriptions.clear();
    if (!plulinkid.isEmpty())
        for (const db::Row &r : db::rows(m_dm.app(),
                                         "SELECT h.M_HMPLULINKID, h.M_HMPLUCODE, s.M_DESC FROM MAS_STOCK_HM h"
                                         " LEFT JOIN MAS_STOCK s ON s.M_PLULINKID = h.M_HMPLULINKID"
                                         " WHERE h.M_PLULINKID = ? ORDER BY h.M_HMPLULINKID",
                                         {plulinkid})) {
            // A component listed twice is taken once, since each key becomes one parameter and one
            // box entry. Both lists are appended together, so an index into one is valid in the
            // other.
            if (m_components.contains(r.at(0).toString()))
                continue;
            m_components << r.at(0).toString();
            m_componentDescriptions << r.at(2).toString();
        }
    // the components' balances in the document's store, one marker per
    // component (a package without components matches nothing)
    QStringList marks;
    // Two components give ":C0, :C1". None still gives ":C0", because an empty In () is not valid
    // SQL in general; that marker is bound to a null below, and a comparison with null is not true
    // for any row.
    for (int i = 0; i < std::max<qsizetype>(1, m_components.size()); ++i)
        marks << QStringLiteral(":C%1").arg(i);
    m_componentBalances->close();
    m_componentBalances->setSql("Select S_Store, S_PluCode, S_PluLinkID, S_Commit_In, S_Commit_Out, S_Balance From Stk_Movement\n"
                                "Where S_PluLinkID In (" + marks.join(", ") + ") and S_Store = :STORE\n"
                                "Order By S_PluLinkID");
    for (int i = 0; i < marks.size(); ++i)
        m_componentBalances->paramByName(QStringLiteral("C%1").arg(i)) =
            i < m_components.size() ? QVariant(m_components.at(i)) : QVariant();
    m_componentBalances->paramByName("STORE") = m_store;
    // Clearing the box and adding the first entry both change its current index. Without the
    // blocker each change would run wwDBLookupCombo1Change and reopen the query in the middle of
    // the refill.
    const QSignalBlocker quiet(wwDBLookupCombo1);
    wwDBLookupCombo1->clear();
    for (int i = 0; i < m_components.size(); ++i)
        wwDBLookupCombo1->addItem(m_components.at(i), m_components.at(i));
    // Adding entries selects the first one, so the selection is taken back: no component is chosen
    // until the user picks one.
    wwDBLookupCombo1->setCurrentIndex(-1);
    wwDBEdit8->clear();
    if (!plulinkid.isEmpty())
        m_componentBalances->open();
}

// The box entries were added in the order of m_components, so the box index also finds the
// description. An index of -1, meaning no choice, changes nothing.
void TdlgStkMainInfo::wwDBLookupCombo1Change()
{
    const int i = wwDBLookupCombo1->currentIndex();
    if (i < 0 || i >= m_components.size())
        return;
    wwDBEdit8->setText(m_componentDescriptions.at(i));
    // Reopens with the parameters already bound, so the store stays the one last set; the rows are
    // read afresh before the cursor goes to the chosen component.
    m_componentBalances->close();
    m_componentBalances->open();
    m_componentBalances->locate("S_PLULINKID", m_components.at(i));
}

// Composes the history SQL from the stored request and the two check boxes, then reopens the
// query. With both boxes checked and the default party column, the text gains " and S_Store =
// :STORE and S_SUPPLIER = :PARTY" before the ordering.
void TdlgStkMainInfo::ApplyHistoryFilter()
{
    const documents::LedgerHeader header = m_dm.Header(m_dm.CurrentId);
    QString sql = "Select S_ID, S_DATE, S_REFNO, S_STORE, S_SUPPLIER, S_QTY, S_COST, S_PRICE From Stk_SLedger\n"
                  "Where S_Document = :LETTER and S_Status = 'P' and S_PluLinkID = :ITEM";
    // The extra filter goes in as SQL text, so it must be a complete condition without a leading
    // "and"; the party column is likewise a column name, while the values are bound as parameters.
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
    // STORE and PARTY are bound under the same tests that put their markers in the text; the pairs
    // of conditions must stay in step.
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
    // Prepare runs before exec, so the title logged already includes any sub-document text.
    TryWriteStockLog("#2  ", CurrentSession().UserCode(), windowTitle(), "Activate", AppPath, QString());
}

void TdlgStkMainInfo::FormClose(bool &canClose)
{
    TryWriteStockLog("#2  ", CurrentSession().UserCode(), windowTitle(), "Close", AppPath, QString());
}
