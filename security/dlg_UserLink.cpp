// The dialogs of the user window: user links, commission schemas, listings.
#include "frm_User.h"

#include "UserRights.h"
#include "platform/db/LostCommit.h"
#include "platform/ui/ShowOutcome.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// ---- user links ---------------------------------------------------------------------------

TDLDlgUserLink::TDLDlgUserLink(TfrmUser &window, QWidget *parent) : ui::ModalDialog(parent), m_window(window)
{
    setObjectName("DLDlgUserLink");
    // The title names the kind of link chosen in the window, and the activity log entries carry it
    // too.
    setWindowTitle("User > " + window.cbLink->currentText() + " Link");
    auto *layout = new QGridLayout(this);
    SrcList = ui::make<QListWidget>(this, "SrcList");
    DstList = ui::make<QListWidget>(this, "DstList");
    for (QListWidget *l : {SrcList, DstList})
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto tool = [this](const QString &name, const QString &text) {
        auto *b = ui::make<QToolButton>(this, name);
        b->setText(text);
        return b;
    };
    IncludeBtn = tool("IncludeBtn", ">");
    IncAllBtn = tool("IncAllBtn", ">>");
    ExcludeBtn = tool("ExcludeBtn", "<");
    ExAllBtn = tool("ExAllBtn", "<<");
    auto *middle = new QVBoxLayout;
    for (QToolButton *b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn})
        middle->addWidget(b);
    layout->addWidget(new QLabel("Source List", this), 0, 0);
    layout->addWidget(new QLabel("Destination List", this), 0, 2);
    layout->addWidget(SrcList, 1, 0);
    layout->addLayout(middle, 1, 1);
    layout->addWidget(DstList, 1, 2);
    OKBtn = ui::makeButton(this, "OKBtn", "OK");
    CancelBtn = ui::makeButton(this, "CancelBtn", "Cancel");
    layout->addLayout(ui::buttonRow({OKBtn, CancelBtn}), 2, 0, 1, 3);
    connect(IncludeBtn, &QToolButton::clicked, this, [this] { IncludeBtnClick(); });
    connect(ExcludeBtn, &QToolButton::clicked, this, [this] { ExcludeBtnClick(); });
    connect(IncAllBtn, &QToolButton::clicked, this, [this] { IncAllBtnClick(); });
    connect(ExAllBtn, &QToolButton::clicked, this, [this] { ExcAllBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Without this right the user can still look at the lists and move entries, but not save them.
    OKBtn->setEnabled(GroupHolds("CHGMAS") || IsAdministratorGroup());
    db::Table &links = window.tblUserLink();
    db::Table &master = window.tblLink();
    // Every link read goes to the destination list and its code to m_read, which keeps the state
    // at opening so that OK can pass on both the old and the new set.
    QStringList linked;
    for (links.first(); !links.eof(); links.next()) {
        const QString code = links.fieldByName("M_CODE").asString();
        linked << code;
        m_read << code;
        const QVariant desc = master.lookup("M_CODE", {code}, "M_DESC");
        DstList->addItem(code + " ( " + desc.toString() + " )");
    }
    // The source list gets only the codes not linked yet, so a code starts in one list or the
    // other, not in both.
    for (master.first(); !master.eof(); master.next()) {
        const QString code = master.fieldByName("M_CODE").asString();
        if (!linked.contains(code))
            SrcList->addItem(code + " ( " + master.fieldByName("M_DESC").asString() + " )");
    }
    SetButtons();
}

// A move button works only while the list it takes from has entries, so this has to run after
// every change of the lists.
void TDLDlgUserLink::SetButtons()
{
    IncludeBtn->setEnabled(SrcList->count() > 0);
    IncAllBtn->setEnabled(SrcList->count() > 0);
    ExcludeBtn->setEnabled(DstList->count() > 0);
    ExAllBtn->setEnabled(DstList->count() > 0);
}

// Moves the selected entries to the end of the other list. With rows 1 and 3 of five selected, row
// 3 is added first, then row 1; first ends as 1, and of the three entries left, row 1 becomes
// current, which was row 2 before.
void TDLDlgUserLink::MoveSelected(QListWidget *from, QListWidget *to)
{
    int first = -1;
    // Goes from the bottom up, because taking an entry shifts the ones below it and an upward
    // count would skip some.
    for (int i = from->count() - 1; i >= 0; --i) {
        if (!from->item(i)->isSelected())
            continue;
        first = i;
        to->addItem(from->takeItem(i)->text());
    }
    from->setFocus();
    // The lowest moved row may now lie past the end, so the cursor is held to the last entry. With
    // nothing selected, first stays -1 and the cursor is left alone.
    if (from->count() > 0 && first >= 0)
        from->setCurrentRow(qMin(first, from->count() - 1));
    SetButtons();
}

// Takes from the top, so the entries keep their order, unlike in MoveSelected. The focus goes to
// the receiving list, as the other one is empty by then.
void TDLDlgUserLink::MoveAll(QListWidget *from, QListWidget *to)
{
    while (from->count() > 0)
        to->addItem(from->takeItem(0)->text());
    to->setFocus();
    if (to->count() > 0)
        to->setCurrentRow(0);
    SetButtons();
}

void TDLDlgUserLink::IncludeBtnClick() { MoveSelected(SrcList, DstList); }
void TDLDlgUserLink::ExcludeBtnClick() { MoveSelected(DstList, SrcList); }
void TDLDlgUserLink::IncAllBtnClick() { MoveAll(SrcList, DstList); }
void TDLDlgUserLink::ExcAllBtnClick() { MoveAll(DstList, SrcList); }

// Only what the user changed in the lists is written, in one transaction: a
// link another workstation added or took away meanwhile stays, and a failure
// leaves the links as they were and says so.
void TDLDlgUserLink::OKBtnClick()
{
    db::Table &user = m_window.tblUser();
    const QString code = user.fieldByName("M_CODE").asString();
    const qint64 linkType = user.fieldByName("M_LINK").asInteger();
    QStringList codes;
    for (int i = 0; i < DstList->count(); ++i) {
        const QString entry = DstList->item(i)->text();
        // Gets the code back out of the text the constructor built. The cut is at the first " ( ",
        // so brackets in a description do no harm: "S01 ( Shoes ( new ) )" gives "S01".
        codes << entry.left(entry.indexOf(" ( "));
    }
    try {
        m_window.data().ChangeLinks(code, linkType, m_read, codes);
    } catch (const db::DbError &e) {
        // a commit the connection cut is told as the databases tell it
        const db::RunOutcome outcome = db::failedRun(e);
        ui::showOutcome(outcome);
        // An error can still arrive after the commit went through; that case goes on below like a
        // normal save. Otherwise the window's links are read again and the dialog stays open with
        // the user's lists, so OK can be pressed once more.
        if (outcome.outcome != db::CommitOutcome::Committed) {
            RunGuarded([&] { m_window.tblUserLink().refresh(); });
            return;
        }
    }
    RunGuarded([&] { m_window.tblUserLink().refresh(); });
    // Logged only after the links are known to be written, so a Post entry stands for a finished
    // change.
    LogActivity("#3  ", windowTitle(), "Post", code);
    accept();
}

void TDLDlgUserLink::FormShow()
{
    LogActivity("#2  ", windowTitle(), "Activate");
}

void TDLDlgUserLink::FormClose(bool &)
{
    LogActivity("#2  ", windowTitle(), "Close");
}

// ---- commission schemas -----------------------------------------------------------------

TdlgSpCommissionSchema::TdlgSpCommissionSchema(db::Database connection, QWidget *parent)
    : ui::ModalDialog(parent), m_data(connection)
{
    setObjectName("dlgSpCommissionSchema");
    setWindowTitle("S/p Commission Schema Setup");
    auto *layout = new QVBoxLayout(this);
    dbgSchema = ui::makeDataGrid(this, "dbgSchema", tblSchema(),
                                 {ui::column("M_CODE", "Code", 10), ui::column("M_DESC", "Description", 30),
                                  ui::column("M_ODESC", "Other Description", 30)},
                                 true);
    navSchema = new TDBNavigator("navSchema", this);
    navSchema->setDataSource(&tblSchema());
    btnClose = navSchema->addCustomButton("btnClose", "Close");
    connect(btnClose, &QToolButton::clicked, this, &QDialog::reject);
    dbgSchemaLink = ui::makeDataGrid(this, "dbgSchemaLink", tblSchemaLink(),
                                     {ui::column("M_SALES_FROM", "Sales From", 14),
                                      ui::column("M_SALES_TO", "Sales To", 14),
                                      ui::column("M_COMMISSION", "Commission Rate %", 14)},
                                     true);
    navSchemaLink = new TDBNavigator("navSchemaLink", this);
    navSchemaLink->setDataSource(&tblSchemaLink());
    layout->addWidget(dbgSchema, 1);
    layout->addWidget(navSchema);
    layout->addWidget(dbgSchemaLink, 1);
    layout->addWidget(navSchemaLink);
    // The data is opened last, when both grids and both navigators are already bound to its
    // tables.
    m_data.Open();
}

// The grids and navigators are child widgets, which the base class deletes only after m_data is
// gone. They are detached here so that none of them still points at its tables by then.
TdlgSpCommissionSchema::~TdlgSpCommissionSchema()
{
    dbgSchema->setModel(nullptr);
    dbgSchemaLink->setModel(nullptr);
    navSchema->setDataSource(nullptr);
    navSchemaLink->setDataSource(nullptr);
}

void TdlgSpCommissionSchema::FormClose(bool &)
{
    m_data.Close();
}

