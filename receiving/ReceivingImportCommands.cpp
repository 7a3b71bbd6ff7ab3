/*
 * Carries the receiving window's bulk commands from the click to the refreshed window. A handler
 * first puts the note through its checks, then takes its rows from the workbook reader, a comma
 * file, the handheld files or the purchase dialog. Workbook rows travel through the shared
 * documents::ImportRows(), which is cleared before each reading and copied after it. Imports run
 * under a RunGuard with a progress window, and the datasets and header view are refreshed
 * afterwards. Menu actions only run commands by name, so RegisterReceivingImports has to bind the
 * names before an entry can work.
 */
#include "ReceivingImportCommands.h"
#include "documents/WindowCommands.h"

#include "ReceivingImports.h"
#include "AllCodeEntryCommand.h"
#include "dlg_ExcelContainerDESC.h"
#include "dlg_PurchaseUnretrv.h"
#include "frm_Receiving.h"

#include "documents/DocumentPosting.h"
#include "documents/LineCommandChecks.h"
#include "documents/dlg_ExcelDoc.h"
#include "platform/db/Sql.h"
#include "platform/files/Workbook.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/RunGuard.h"
#include "shell/Settings.h"
#include "shell/dlg_SmallWindows.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProgressBar>
#include <QThread>

namespace receiving {

// In milliseconds. It is cast to unsigned before the sleep, so it must not be negative.
int ContainerTransitPauseMs = 100;

namespace {

void refreshWindow(TfrmReceiving &form)
{
    form.dmReceiving().RefreshDatasets();
    form.RefreshHeaderView();
}

void showProgress(TdlgProgressBar &window, int percent)
{
    // The window appears with the first progress report, so an import that ends before its first
    // row never shows it.
    if (!window.isVisible())
        window.show();
    window.Gauge1->setValue(percent);
    // The import is a plain call on this thread; without pumping events the gauge would not
    // repaint until the end.
    ui::pumpUnderRun(&window);
}

// The rows written with the "Progress" window showing how far they are.
ImportOutcome importWithProgress(TfrmReceiving &form, ImportMember member,
                                 const std::vector<documents::ImportRow> &rows)
{
    TdmReceiving &dm = form.dmReceiving();
    // Declared before the progress window so that it outlives it: locals are destroyed in reverse
    // order.
    ui::RunGuard run(&form);
    TdlgProgressBar window(&form);
    const ImportOutcome outcome =
        ImportLines(dm, dm.CurrentId, member, rows, [&window](int percent) { showProgress(window, percent); });
    window.hide();
    // Runs whatever the outcome, so the window shows the stored note after a stopped import too.
    refreshWindow(form);
    return outcome;
}

bool checksPass(TfrmReceiving &form, ImportMember member)
{
    // IsSaved is passed as a callback so that it runs at its place in the member's list of checks,
    // after the read-only test.
    TdmReceiving &dm = form.dmReceiving();
    return ImportChecksPass(dm, dm.CurrentId, member, [&form] { return form.IsSaved(); });
}

// The workbook reader's rows (empty after its Cancel).
std::vector<documents::ImportRow> readWorkbook(TfrmReceiving &form)
{
    documents::ImportRows().clear();
    TdlgExcelDoc reader(form.dmReceiving().app(), &form);
    reader.exec();
    return documents::ImportRows();
}

} // namespace

void ExcelInClick(TfrmReceiving &form)
{
    if (!checksPass(form, ImportMember::ExcelIn))
        return;
    const std::vector<documents::ImportRow> rows = readWorkbook(form);
    if (rows.empty())
        return;
    // The outcome can be ignored here, because a stopped import has already shown its reason.
    importWithProgress(form, ImportMember::ExcelIn, rows);
}

void ContainerInClick(TfrmReceiving &form)
{
    if (!checksPass(form, ImportMember::ContainerIn))
        return;
    const std::vector<documents::ImportRow> rows = readWorkbook(form);
    if (rows.empty())
        return;
    ContainerInRows(form, rows);
}

void ContainerInRows(TfrmReceiving &form, const std::vector<documents::ImportRow> &rows,
                     const std::function<int(TdlgExcelContainerDESC &)> &showCheck)
{
    TdmReceiving &dm = form.dmReceiving();
    // Put back into the shared list because what that list holds after the check dialog is what
    // gets imported.
    documents::ImportRows() = rows;
    try {
        TdlgExcelContainerDESC check(dm, dm.CurrentId, &form);
        check.PrepareLines(rows);
        // only PROCEED imports: CANCEL, Escape and the close box leave the
        // rows unimported
        if ((showCheck ? showCheck(check) : check.exec()) != QDialog::Accepted)
            documents::ImportRows().clear();
    } catch (const std::exception &e) {
        // A failure while building or running the check empties the list as a cancel does, and
        // nothing is imported.
        documents::ImportRows().clear();
        ui::showError(QString::fromUtf8(e.what()));
        return;
    }
    const std::vector<documents::ImportRow> left = documents::ImportRows();
    if (left.empty())
        return;
    // Only a finished import goes on to transit, so a note whose rows were not written is not
    // sent.
    if (importWithProgress(form, ImportMember::ContainerIn, left).result != ImportOutcome::Done)
        return;
    // Blocks the window's own thread, so a long pause would freeze the window.
    QThread::msleep(static_cast<unsigned long>(ContainerTransitPauseMs));
    form.RunCommand("SendTransit");
}

// Makes its own checks instead of using a member's list; reading and writing the file is left to
// the handheld object, not to ImportLines.
void ImportDetailsFromClick(TfrmReceiving &form)
{
    TdmReceiving &dm = form.dmReceiving();
    if (dm.Settings().readOnly) {
        ui::showError(ReadOnlyText);
        return;
    }
    if (!form.IsSaved())
        return;
    const QString id = dm.CurrentId;
    if (id.isEmpty())
        return;
    const documents::LedgerHeader header = dm.Header(id);
    if (header.refNo.trimmed().isEmpty()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    if (header.status != "H") {
        ui::showError(documents::OnlyHoldText);
        return;
    }
    // With no handheld object the command ends without a message.
    documents::HandheldFiles *files = documents::HandheldFilesForImport();
    if (!files)
        return;
    QString folder, file;
    if (!files->ChooseFile("R", dm.Store, &form, folder, file))
        return;
    if (!os::fileExists(os::joinPath(folder, file)))
        return;
    files->Validate("R", folder, file, dm.Settings().showGstAll(), &form);
    refreshWindow(form);
}

void DetailsCurrTotalClick(TfrmReceiving &form)
{
    if (!checksPass(form, ImportMember::DetailsCurrTotal))
        return;
    TdmReceiving &dm = form.dmReceiving();
    const QString folder = os::findFile(dm.Settings().value("POSTING_EXPORT_FOLDERNAME"));
    // The supplier code picks the files offered: supplier "S001" gives the pattern "*-S001.csv".
    const QString chosen =
        TdlgExcelDocFileList::Execute(folder, "*-" + dm.Header(dm.CurrentId).supplier.trimmed() + ".csv");
    if (chosen.isEmpty())
        return;
    // Taken after the file list has closed, so the guard covers the import alone.
    ui::RunGuard run(&form);
    TdlgProgressBar window(&form);
    // Only the bare file name of the choice is used and joined to the folder again, so a path in
    // it makes no difference.
    ImportDetailsFile(dm, dm.CurrentId, QDir(folder).filePath(QFileInfo(chosen).fileName()),
                      [&window](int percent) { showProgress(window, percent); });
    window.hide();
    refreshWindow(form);
}

void RetrievePurchaseInvoiceClick(TfrmReceiving &form)
{
    // the workbook import's checks, in its order
    if (!checksPass(form, ImportMember::ExcelIn))
        return;
    TdmReceiving &dm = form.dmReceiving();
    const QString id = dm.CurrentId;
    {
        // The block destroys the dialog before the invoice list is rewritten from the note's
        // lines.
        TdlgPurchaseUnretrv dialog(dm, id, &form);
        dialog.ShowStore(dm.Store);
    }
    RewriteInvoiceList(dm, id);
    refreshWindow(form);
}

// The member's checks are not made here, so the caller has to make them first.
bool ImportHandOverFile(TfrmReceiving &form, const QString &path)
{
    TdmReceiving &dm = form.dmReceiving();
    ui::RunGuard run(&form);
    TdlgProgressBar window(&form);
    const ImportOutcome outcome = ImportCommaFile(dm, dm.CurrentId, ImportMember::AllCodeFile, path,
                                                  [&window](int percent) { showProgress(window, percent); });
    window.hide();
    refreshWindow(form);
    return outcome.result == ImportOutcome::Done;
}

void POInvoicesListClick(TfrmReceiving &form)
{
    // walks the invoice list from its first to its last row; nothing shown or changed
    TdmReceiving &dm = form.dmReceiving();
    for (const QString &invoice : dm.PurchaseInvoices(dm.CurrentId))
        (void)invoice;
}

void InstallReceivingImports(TfrmReceiving &form)
{
    InstallAllCodeEntry(form);
    // This entry marks a window that already has them; without the return a second call would add
    // and connect the actions again.
    if (form.findChild<QAction *>("RetrievePurchaseInvoice1"))
        return;
    if (auto *handheld = form.findChild<QAction *>("ImportDetailsFrom1")) {
        handheld->setVisible(true);
        QObject::connect(handheld, &QAction::triggered, &form, [&form] { form.RunCommand("ImportDetails"); });
    }
    const auto add = [&form](QMenu *menu, const QString &name, const QString &caption, const QString &keys,
                             const QString &command) {
        auto *action = new QAction(caption, &form);
        action->setObjectName(name);
        if (!keys.isEmpty())
            action->setShortcut(QKeySequence(keys));
        menu->addAction(action);
        // Adding the action to the window as well lets its shortcut work while the menu is closed.
        static_cast<QWidget &>(form).addAction(action);
        // The command name is captured by value because the parameter ends with this call. The
        // form is the connection's context, so the connection ends with it.
        QObject::connect(action, &QAction::triggered, &form, [&form, command] { form.RunCommand(command); });
        return action;
    };
    add(form.Tools1, "DetailsCurrTotal1", "Details+Curr.Total", "Ctrl+Alt+T", "DetailsCurrTotal");
    add(form.Tools1, "RetrievePurchaseInvoice1", "Retrieve Purchase Invoice", "Shift+F4", "RetrievePurchaseInvoice");
    // the invoice list's own menu
    auto *popup = new QMenu(form.DBMemoPurchase);
    popup->setObjectName("ppmPurchaseInvoices");
    add(popup, "POInvoicesList1", "PO Invoices List", QString(), "POInvoicesList");
    // This policy makes the memo emit the signal connected below instead of opening its standard
    // menu.
    form.DBMemoPurchase->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the point in the memo's coordinates, while popup() needs screen
    // coordinates.
    QObject::connect(form.DBMemoPurchase, &QWidget::customContextMenuRequested, popup,
                     [popup, &form](const QPoint &at) { popup->popup(form.DBMemoPurchase->mapToGlobal(at)); });
}

void RegisterReceivingImports()
{
    RegisterWindowCommand("ExcelIn", ExcelInClick);
    RegisterWindowCommand("ContainerIn", ContainerInClick);
    RegisterWindowCommand("ImportDetails", ImportDetailsFromClick);
    RegisterWindowCommand("DetailsCurrTotal", DetailsCurrTotalClick);
    RegisterWindowCommand("RetrievePurchaseInvoice", RetrievePurchaseInvoiceClick);
    RegisterWindowCommand("POInvoicesList", POInvoicesListClick);
    // the all-code entry screen hands its rows to the import of its file
    RegisterAllCodeEntry();
    // every receiving window the main window opens gets the menu entries
    documents::RegisterWindowPart("TfrmReceiving", "Imports", [](QWidget &window) {
        // The part is handed a plain QWidget; a window of another type is left as it is.
        if (auto *form = dynamic_cast<TfrmReceiving *>(&window))
            InstallReceivingImports(*form);
    });
}

} // namespace receiving
