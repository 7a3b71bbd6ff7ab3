/*
 * Lets the user edit the MAS_SHELF catalogue in a modal grid with a navigator. The window works on
 * a table object of its own over the data module's stock connection, so the item window's shelf
 * dataset has to be reopened when this one closes. Hooks on the table check the delete right, turn
 * a duplicate code into a message and write posts and deletes to the activity log.
 */
#include "items/frm_Shelf.h"

#include "items/ItemEntry.h"
#include "items/dm_Stock.h"
#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/frm_Dravlin.h"
#include "shell/frm_FileMain.h"
#include "shell/frm_MasterFile.h"
#include "shell/uni_Common.h"

#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TdlgShelfMain::TdlgShelfMain(TdmStock &dm, QWidget *parent) : ui::ModalDialog(parent), m_dm(dm)
{
    setObjectName("dlgShelfMain");
    setWindowTitle("Stock Shelf Maintenance");
    m_shelf = new db::Table(dm.CoStockDB, "MAS_SHELF", this);
    m_shelf->setObjectName("tblShelf");
    m_shelf->setIndexFieldNames("M_CODE");
    m_shelf->defineField("M_CODE").setDisplayLabel("Code");
    m_shelf->afterPost = [this](db::Dataset &d) { log("#3  ", "Post", d.fieldByName("M_CODE").asString()); };
    // Runs before the row goes: without DELMAS the Abort stops the delete. The code is kept in
    // m_deleting because afterDelete, which logs it, can no longer read it from the deleted row.
    m_shelf->beforeDelete = [this](db::Dataset &d) {
        if (!UserHasAccess("DELMAS")) {
            ui::Dialogs::instance().message(DeleteDeniedMessage, ui::MsgType::Error, ui::Cancel);
            throw db::Abort();
        }
        m_deleting = d.fieldByName("M_CODE").asString();
    };
    m_shelf->afterDelete = [this](db::Dataset &) { log("#3  ", "Delete", m_deleting); };
    // A duplicate M_CODE is explained here and then aborted; other errors are passed on as Fail.
    m_shelf->onPostError = [](db::Dataset &, const db::DbError &e) {
        if (e.code() == db::KeyViolationCode) {
            ui::showError("Found !\r\nCode already exist.");
            return db::ErrorAction::Abort;
        }
        return db::ErrorAction::Fail;
    };

    auto *v = new QVBoxLayout(this);
    wwDBNavigator1 = new TDBNavigator("wwDBNavigator1", this);
    wwDBNavigator1->setDataSource(m_shelf);
    for (TDBNavigator::Button b : {TDBNavigator::SaveBookmark, TDBNavigator::RestoreBookmark})
        wwDBNavigator1->button(b)->hide();
    v->addWidget(wwDBNavigator1, 0, Qt::AlignLeft);
    wwDBGrid1 = ui::makeDataGrid(this, "wwDBGrid1", *m_shelf,
                                 {ui::column("M_CODE", "Code", 14), ui::column("M_DESC", "Description", 34),
                                  ui::column("M_ODESC", "Other Description", 34)},
                                 true);
    v->addWidget(wwDBGrid1, 1);
    m_shelf->open();
    unsavedRecords().watch(*m_shelf, ui::OnClose::Ask);
    resize(ui::gridFullWidth(wwDBGrid1) + 24, fontMetrics().height() * 26);
}

TdlgShelfMain::~TdlgShelfMain()
{
    // The table is a child made before the grid and navigator, and Qt deletes children in that
    // order, so both must let go of it first.
    wwDBGrid1->setModel(nullptr);
    wwDBNavigator1->setDataSource(nullptr);
}

void TdlgShelfMain::log(const QString &kind, const QString &action, const QString &text)
{
    TryWriteActivityLog(kind, frmSystem ? frmSystem->UserCode : QString(), windowTitle(), action, AppPath, text);
}

void TdlgShelfMain::FormShow()
{
    log("#2  ", "Activate", QString());
}

void TdlgShelfMain::FormClose(bool &)
{
    // the item window's shelf list sees the changes
    ui::RunGuarded([this] {
        m_dm.tblShelf->close();
        m_dm.tblShelf->open();
    });
    log("#2  ", "Close", QString());
}
