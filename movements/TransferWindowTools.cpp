/*
 * Hooks the stock transfer's commands into a document window's menus and runs them. Every handler
 * reads the current folder and document from the window's data module and hands them to a tool
 * function. Those that depend on open edits or the destination also take a snapshot from state().
 * Cloning keeps its data in m_buffer between copy and paste, so the buffer lives as long as this
 * object. After a tool has changed lines, the datasets are read again so that the grid shows them.
 */
#include "TransferWindowTools.h"

#include "documents/dlg_ExcelDoc.h"
#include "documents/frm_StkMain.h"
#include "platform/db/Dataset.h"

#include <QAction>
#include <QMenu>

namespace movements {

namespace {
// A row being inserted counts as editing too, since it also holds values that are not yet posted.
bool editing(const db::Dataset &ds)
{
    return ds.state() == db::Dataset::State::Edit || ds.state() == db::Dataset::State::Insert;
}
} // namespace

TransferWindowTools::TransferWindowTools(TfrmStkMain &form, TransferEntry &entry)
    : QObject(&form), m_form(form), m_entry(entry)
{
    // Returns the action it was given, so a menu entry can be created, connected and stored in one
    // statement.
    auto connectTo = [this](QAction *action, void (TransferWindowTools::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    if (form.ppmCopyPaste) {
        form.ppmCopyPaste->addSeparator();
        CloneCopy1 = connectTo(form.ppmCopyPaste->addAction("Clone Data - Copy"), &TransferWindowTools::CloneCopy1Click);
        ClonePaste1 = connectTo(form.ppmCopyPaste->addAction("Clone Data - Paste"), &TransferWindowTools::ClonePaste1Click);
        CloneCopy1->setObjectName("CloneCopy1");
        ClonePaste1->setObjectName("ClonePaste1");
    }
    if (form.Tools1) {
        // The assignment is the test: if the menu has no such action, the member stays null and
        // the set-up is skipped.
        if ((FOCItem1 = form.Tools1->findChild<QAction *>("FOCItem1"))) {
            FOCItem1->setText("FOC Stock");
            FOCItem1->setVisible(true);
            connectTo(FOCItem1, &TransferWindowTools::FOCItem1Click);
        }
        if ((ExportToPDAPalmFormat1 = form.Tools1->findChild<QAction *>("ExportDetailsTo1"))) {
            ExportToPDAPalmFormat1->setVisible(true);
            connectTo(ExportToPDAPalmFormat1, &TransferWindowTools::ExportToPDAPalmFormat1Click);
        }
        QMenu *integration = form.Tools1->addMenu("integration_DOC");
        integration->setObjectName("integration_DOC");
        UpdatePriceQuantityParser1 = connectTo(integration->addAction("UpdatePriceQuantityParser"),
                                               &TransferWindowTools::UpdatePriceQuantityParser1Click);
        UpdatePriceQuantityParser1->setObjectName("UpdatePriceQuantityParser1");
    }
}

ToolState TransferWindowTools::state() const
{
    TdmStkMain &dm = m_form.dm();
    ToolState s;
    s.edit.headerEditing = editing(dm.tblMLedger());
    s.edit.lineEditing = editing(dm.tblSLedger());
    // destinationText is assigned after construction, so it is looked up at each call. The box can
    // hold a choice the stored header does not have yet.
    s.destination = destinationText ? destinationText() : dm.Header(dm.CurrentId).storeTo;
    return s;
}

void TransferWindowTools::refresh()
{
    m_form.dm().RefreshDatasets();
}

void TransferWindowTools::CloneCopy1Click()
{
    CloneCopy(m_form.dm(), m_form.dm().CurrentId, state(), m_buffer);
}

void TransferWindowTools::ClonePaste1Click()
{
    // Only a positive result means pasted lines, so zero or a negative result leaves the datasets
    // alone.
    if (ClonePaste(m_form.dm(), m_form.dm().CurrentId, state(), m_buffer) > 0)
        refresh();
}

void TransferWindowTools::FOCItem1Click()
{
    TdmStkMain &dm = m_form.dm();
    // a header or line being edited is saved first
    if (editing(dm.tblMLedger()))
        dm.tblMLedger().post();
    if (editing(dm.tblSLedger()))
        dm.tblSLedger().post();
    // Tested after the posts, because FocStock needs the sequence number of a line that really
    // exists.
    if (!dm.tblSLedger().active() || dm.tblSLedger().isEmpty())
        return;
    if (FocStock(dm, dm.CurrentId, int(dm.tblSLedger()["S_SEQNO"].asInteger())))
        dm.tblSLedger().refresh();
}

void TransferWindowTools::BitBtn1Click()
{
    TdmStkMain &dm = m_form.dm();
    // One snapshot serves both import calls, so the check and the import judge the same state.
    const ToolState s = state();
    // the checks come before the reader opens
    if (ImportWorkbookLines(dm, m_entry, dm.CurrentId, s, {}) < 0)
        return;
    // The reader leaves its rows in a shared list. Emptying it first means that a reader closed
    // without a result cannot bring back the rows of an earlier import.
    documents::ImportRows().clear();
    TdlgExcelDoc reader(dm.app(), &m_form);
    reader.exec();
    const std::vector<documents::ImportRow> rows = documents::ImportRows();
    if (rows.empty())
        return;
    ImportWorkbookLines(dm, m_entry, dm.CurrentId, s, rows);
    refresh();
}

void TransferWindowTools::ExportToPDAPalmFormat1Click()
{
    TdmStkMain &dm = m_form.dm();
    const documents::LedgerHeader header = dm.Header(dm.CurrentId);
    ExportToHandheld(dm, dm.CurrentId, state(), storeText ? storeText() : header.storeFrom,
                     refNoText ? refNoText() : header.refNo, &m_form);
}

void TransferWindowTools::UpdatePriceQuantityParser1Click()
{
    PushToMarketplace(m_form.dm(), m_form.dm().CurrentFolder(), m_form.dm().CurrentId);
}

} // namespace movements
