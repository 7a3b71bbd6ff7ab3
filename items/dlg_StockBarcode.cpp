/*
 * Shows the extra codes of the current stock item in a grid that can be edited in place. The base
 * class does nearly all the work: it opens a table linked to the stock table by the item's key and
 * ties the grid and navigator to it. The derived classes choose the table, the field and the
 * texts, and the barcode one also locks its table for users without the right. Showing and closing
 * the dialog are written to the activity log.
 */
#include "items/dlg_StockBarcode.h"

#include "items/ItemEntry.h"
#include "items/dm_Stock.h"
#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "shell/Clock.h"
#include "shell/Settings.h"
#include "shell/frm_Dravlin.h"
#include "shell/frm_FileMain.h"
#include "shell/uni_Common.h"

#include <QHeaderView>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TdlgStockCodes::TdlgStockCodes(TdmStock &dm, const QString &caption, const QString &tableName, const QString &field,
                               const QString &title, bool stamp, QWidget *parent)
    : ui::ModalDialog(parent), m_dm(dm)
{
    setWindowTitle(caption);
    m_table = new db::Table(dm.CoStockDB, tableName, this);
    m_table->setObjectName(stamp ? "tblBarcode" : "tblAlu");
    // The link field leads the index and the code follows, so one item's rows lie together in code
    // order.
    m_table->setIndexFieldNames("M_PLULINKID;" + field);
    m_table->setMasterSource(dm.tblStock, "M_PLULINKID", "M_PLULINKID");
    // A code that is already stored gets its own message here and the post is aborted; other
    // errors keep the usual handling.
    m_table->onPostError = [](db::Dataset &, const db::DbError &e) {
        if (e.code() == db::KeyViolationCode) {
            ui::showError(BarcodeFoundMessage);
            return db::ErrorAction::Abort;
        }
        return db::ErrorAction::Fail;   // shown with the database's own message
    };
    if (stamp) {
        // The key is read from the stock table when the event fires, so the item current at that
        // moment is stamped.
        const auto touch = [&dm](db::Dataset &) {
            StampItemDate(dm.CoStockDB, dm.tblStock->fieldByName("M_PLULINKID").asString(), Now().date());
        };
        m_table->afterPost = touch;
        m_table->beforeDelete = touch;
    }

    auto *v = new QVBoxLayout(this);
    navigator = new TDBNavigator(stamp ? "wwDBNavigator1" : "wwDBNavigator2", this);
    navigator->setDataSource(m_table);
    for (TDBNavigator::Button b : {TDBNavigator::SaveBookmark, TDBNavigator::RestoreBookmark})
        navigator->button(b)->hide();
    v->addWidget(navigator, 0, Qt::AlignLeft);
    grid = ui::makeDataGrid(this, stamp ? "wwDBGrid1" : "wwDBGrid2", *m_table,
                            {ui::column(field, title, 28)}, true);
    grid->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(grid, 1);
    m_table->open();
    unsavedRecords().watch(*m_table, ui::OnClose::Ask);
    resize(qMax(ui::gridFullWidth(grid) + 24, navigator->sizeHint().width() + 24), fontMetrics().height() * 20);
}

TdlgStockCodes::~TdlgStockCodes()
{
    // The grid, the navigator and the table are all children of the dialog, destroyed after this
    // body. The two views let go of the table first, so neither can reach it once it is gone.
    grid->setModel(nullptr);
    navigator->setDataSource(nullptr);
}

void TdlgStockCodes::FormShow()
{
    m_logged = true;
    TryWriteActivityLog("#2  ", frmSystem ? frmSystem->UserCode : QString(), windowTitle(), "Activate", AppPath,
                        QString());
}

void TdlgStockCodes::FormClose(bool &)
{
    // A dialog that was never shown has no "Activate" entry, so it gets no "Close" entry either.
    if (m_logged)
        TryWriteActivityLog("#2  ", frmSystem ? frmSystem->UserCode : QString(), windowTitle(), "Close", AppPath,
                            QString());
}

TdlgStockBarcode::TdlgStockBarcode(TdmStock &dm, QWidget *parent)
    : TdlgStockCodes(dm, "Stock | Multiple Barcode ", "MAS_STOCK_BARCODE", "M_BARCODE", "Barcode", true, parent)
{
    setObjectName("dlgStockBarcode");
    const bool change = UserHasAccess("CHGMAS");
    if (!change) {
        // Refusing in the table itself also stops edits that do not come from the navigator.
        // Replacing beforeDelete drops the stamp set by the base class, so a refused delete leaves
        // the item's date alone.
        const auto refuse = [](db::Dataset &) { throw db::DatasetError("Cannot modify a read-only dataset"); };
        table().beforeInsert = table().beforeEdit = table().beforeDelete = refuse;
    }
    navigator->setReadOnly(!change);
}

TdlgStockAlu::TdlgStockAlu(TdmStock &dm, QWidget *parent)
    : TdlgStockCodes(dm, "Stock->Multiple ALU", "MAS_STOCK_ALU", "M_ALU", "ALU", false, parent)
{
    setObjectName("dlgStockAlu");
}
