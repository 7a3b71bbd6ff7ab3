/*
 * Ties the all-code entry screen to a receiving window, from menu entry to import. The action that
 * InstallAllCodeEntry adds runs a named window command, which RegisterAllCodeEntry binds to
 * ItemEntryScreenAllCode1Click. That handler checks the note, shows the screen and passes its file
 * on to the import.
 */
#include "AllCodeEntryCommand.h"

#include "ReceivingImportCommands.h"
#include "ReceivingImports.h"
#include "dlg_EnterPluDetails.h"
#include "frm_Receiving.h"

#include <QAction>
#include <QFile>
#include <QMenu>

namespace receiving {

void ItemEntryScreenAllCode1Click(TfrmReceiving &form, const std::function<int(TdlgEnterPluDetails &)> &show)
{
    TdmReceiving &dm = form.dmReceiving();
    const QString id = dm.CurrentId;
    if (!ImportChecksPass(dm, id, ImportMember::AllCodeFile, [&form] { return form.IsSaved(); }))
        return;
    const documents::LedgerHeader header = dm.Header(id);
    QString handOver;
    int result = 0;
    {
        // The screen lives in this block only and is destroyed before the import starts, so its
        // result and file path are copied out first.
        TdlgEnterPluDetails screen(dm.app(), &form);
        screen.PrepareEntry(id, header.storeFrom, dm.Settings().storeLocalCost ? LocalCostKind : UnitCostKind,
                            QString(), header.supplier);
        result = show ? show(screen) : screen.exec();
        handOver = screen.HandOverFile();
    }
    if (result != QDialog::Accepted || !QFile::exists(handOver))
        return;
    ImportHandOverFile(form, handOver);
}

void InstallAllCodeEntry(TfrmReceiving &form)
{
    if (form.findChild<QAction *>("ItemEntryScreenAllCode1"))
        return;
    auto *action = new QAction("Item Entry Screen - All Code", &form);
    action->setObjectName("ItemEntryScreenAllCode1");
    action->setShortcut(QKeySequence("Shift+F10"));
    // beside the supplier's item entry screen when the window has it
    const QList<QAction *> tools = form.Tools1->actions();
    // Stays null when the supplier's entry is missing or is the last one; insertAction then
    // appends, which in the second case still puts the new entry right after it.
    QAction *before = nullptr;
    for (qsizetype i = 0; i + 1 < tools.size(); ++i)
        if (tools[i]->objectName() == "SuppliersItemEntry1")
            before = tools[i + 1];
    form.Tools1->insertAction(before, action);
    static_cast<QWidget &>(form).addAction(action);
    QObject::connect(action, &QAction::triggered, &form, [&form] { form.RunCommand("ItemEntryScreenAllCode"); });
}

void RegisterAllCodeEntry()
{
    RegisterWindowCommand("ItemEntryScreenAllCode", [](TfrmReceiving &form) { ItemEntryScreenAllCode1Click(form); });
}

} // namespace receiving
