/*
 * Lists the ledger headers of one document kind that are held and ask for approval, and carries
 * the chosen one over to that kind's document module. Prepare builds the base filter from the
 * kind's letter and opens the table; approver conditions are appended to that base, so Prepare or
 * ShowFolder has to run before ApplyFilterClick. Searching only moves the position in the list,
 * while a double-click looks the row up again in the open module by its S_ID.
 */
#include "dlg_ApprovalFolder.h"

#include "OpenDocuments.h"
#include "dm_StkMain.h"

#include "platform/db/Sql.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Layout.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TdlgApprovalFolder::TdlgApprovalFolder(db::Database stk, db::Database app, QWidget *parent) : ui::ModalDialog(parent)
{
    setWindowTitle("Approval Folder");
    // The dialog has its own table object, so its filter and position are set apart from the
    // header table of the document module.
    m_ledger = std::make_unique<db::Table>(stk, "STK_MLEDGER");
    m_ledger->setIndexFieldNames("S_REFNO");
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    Edit1 = ui::makeEdit(this, "Edit1");
    Edit1->setToolTip("Search Reference No.");
    SpeedButton1 = ui::makeButton(this, "SpeedButton1", "Search");
    wwDBLookupCombo1 = ui::make<QComboBox>(this, "wwDBLookupCombo1");
    wwDBLookupCombo1->setToolTip("Approval Name 1 Filter");
    wwDBLookupCombo2 = ui::make<QComboBox>(this, "wwDBLookupCombo2");
    wwDBLookupCombo2->setToolTip("Approval Name 2 Filter");
    // The list shows code and description, but the code alone is kept as item data, which is what
    // the filter compares. The first entry has empty data and stands for no condition on that
    // approver.
    for (QComboBox *users : {wwDBLookupCombo1, wwDBLookupCombo2}) {
        users->addItem(QString(), QString());
        for (const db::Row &u : db::rows(app, "SELECT M_CODE, M_DESC FROM MAS_USER ORDER BY M_CODE"))
            users->addItem(u.at(0).toString() + "  " + u.at(1).toString(), u.at(0));
        users->setMinimumWidth(140);
    }
    SpeedButton2 = ui::makeButton(this, "SpeedButton2", "Apply Filter");
    SpeedButton3 = ui::makeButton(this, "SpeedButton3", "Close");
    bar->addWidget(Edit1);
    bar->addWidget(SpeedButton1);
    bar->addWidget(wwDBLookupCombo1);
    bar->addWidget(wwDBLookupCombo2);
    bar->addWidget(SpeedButton2);
    bar->addStretch(1);
    bar->addWidget(SpeedButton3);
    layout->addLayout(bar);
    wwDBGrid1 = ui::makeDataGrid(
        this, "wwDBGrid1", *m_ledger,
        {ui::column("S_REFNO", "Reference No.", 12), ui::column("S_STORE_KEY", "Process AT", 8),
         ui::column("S_DATE", "Date", 11), ui::column("S_REMARK", "Remark", 20), ui::column("S_USER", "User", 8),
         ui::column("S_ASK_APPROVE", "Ask Approval", 8, ui::EditorKind::CheckBox),
         ui::column("S_APPROVAL_1", "Approval 1", 8, ui::EditorKind::CheckBox),
         ui::column("S_APPROVE_NAME_1", "Approval Name 1", 10),
         ui::column("S_APPROVAL_2", "Approval 2", 8, ui::EditorKind::CheckBox),
         ui::column("S_APPROVE_NAME_2", "Approval Name 2", 10)});
    layout->addWidget(wwDBGrid1, 1);
    DBNavigator1 = new TDBNavigator("DBNavigator1", this);
    DBNavigator1->setDataSource(m_ledger.get());
    DBNavigator1->setReadOnly(true);
    layout->addWidget(DBNavigator1);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SearchClick(); });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { SearchClick(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { ApplyFilterClick(); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { reject(); });
    connect(wwDBGrid1, &QTableView::doubleClicked, this, [this] { wwDBGrid1DblClick(); });
    resize(1240, 440);
}

TdlgApprovalFolder::~TdlgApprovalFolder() = default;

// May be called again for another letter: the new filter replaces the old one, approver conditions
// included, and a table already open is not opened twice. The letter is kept because the
// double-click needs it to find the module.
void TdlgApprovalFolder::Prepare(const QString &letter)
{
    m_letter = letter;
    m_baseFilter = "S_Document = " + db::quoted(letter) + " And S_Ask_Approve = 'T' And S_Status = 'H' ";
    m_ledger->setFilter(m_baseFilter);
    m_ledger->setFiltered(true);
    if (!m_ledger->active())
        m_ledger->open();
    m_ledger->first();
}

void TdlgApprovalFolder::ShowFolder(const QString &letter)
{
    Prepare(letter);
    exec();
}

void TdlgApprovalFolder::SearchClick()
{
    const QString refNo = Edit1->text().trimmed();
    if (!refNo.isEmpty())
        m_ledger->locate("S_REFNO", refNo);   // no match: the position stays
}

// Starts from m_baseFilter each time, not from the filter in force, so conditions do not pile up.
// With AB picked in the first box and the second left blank, only the S_Approve_Name_1 condition
// is added; with both blank the whole base list is back.
void TdlgApprovalFolder::ApplyFilterClick()
{
    QString filter = m_baseFilter;
    const QString first = wwDBLookupCombo1->currentData().toString();
    const QString second = wwDBLookupCombo2->currentData().toString();
    if (!first.isEmpty())
        filter += " And S_Approve_Name_1=" + db::quoted(first);
    if (!second.isEmpty())
        filter += " And S_Approve_Name_2=" + db::quoted(second);
    m_ledger->setFilter(filter);
    m_ledger->setFiltered(true);
    m_ledger->first();
}

void TdlgApprovalFolder::wwDBGrid1DblClick()
{
    if (m_ledger->isEmpty())
        return;
    const QString id = (*m_ledger)["S_ID"].asString();
    if (TdmStkMain *dm = documents::OpenDocumentOf(m_letter)) {
        if (!dm->tblMLedger().active())
            dm->SelectFolder(documents::Folder::Hold);
        // CurrentId changes only when the header is found here; otherwise the module stays on its
        // document. The dialog closes either way.
        if (dm->tblMLedger().locate("S_ID", id))
            dm->CurrentId = id;
    }
    accept();
}
