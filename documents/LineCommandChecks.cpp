/*
 * Decides whether a command on the current document line may run, and helps windows set up such
 * commands, look up items and add a chosen one. Some checks return the refusal's text, where empty
 * means go on; others show the message themselves and return false. Editing a memo passes through
 * the whole chain: saved header and line, the Hold folder selected, then the editor, then the
 * write.
 */
#include "LineCommandChecks.h"

#include "DocumentKind.h"
#include "DocumentPosting.h"
#include "frm_StkMain.h"

#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/LookCboDlg2.h"
#include "shell/LookDlg.h"
#include "shell/FeatureRegistry.h"
#include "shell/Settings.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QListWidget>

namespace documents {

const QString LedgerNotSavedText = QStringLiteral("Ledger Not Save Yet !");
const QString LineNotSavedText = QStringLiteral("Access Denied !\n\rStock record not save yet.");
const QString ClearAllQuestionText = QStringLiteral("Are you sure want to Clear All ?");

QString InvalidHoldStatusText(const QString &caption)
{
    return "Invalid Hold Status !(" + caption + ")";
}

QString SelectedFolderCaption(const TfrmStkMain &form)
{
    const QListWidgetItem *item = form.lvStockMainOL->currentItem();
    return form.lvStockMainOL->currentRow() < 0 || !item ? QString() : item->text();
}

QString CurrentLineRefusal(TdmStkMain &dm)
{
    // The order sets which message appears: a missing reference first, then a missing item, then
    // unsaved edits. Within each test, active() and isEmpty() come before the field is read.
    db::Table &header = dm.tblMLedger();
    if (!header.active() || header.isEmpty() || header["S_REFNO"].asTrimmed().isEmpty())
        return NoReferenceText;
    db::Table &lines = dm.tblSLedger();
    if (!lines.active() || lines.isEmpty() || lines["S_PLUCODE"].asTrimmed().isEmpty())
        return NoItemText;
    if (header.inEditMode())
        return LedgerNotSavedText;
    if (lines.inEditMode())
        return LineNotSavedText;
    return QString();
}

// Looks only at unsaved edits, so unlike CurrentLineRefusal it passes a document without a
// reference or lines.
bool EditsSaved(TdmStkMain &dm)
{
    if (dm.tblMLedger().inEditMode()) {
        ui::showError(SaveDocumentFirstText);
        return false;
    }
    if (dm.tblSLedger().inEditMode()) {
        ui::showError(SaveItemFirstText);
        return false;
    }
    return true;
}

void EditLineMemo(TfrmStkMain &form, const std::function<bool(QString &memo)> &editor,
                  const std::function<void(const QString &memo)> &write)
{
    if (!LineMemoMayOpen(form))
        return;
    // The editor changes this copy in place. It is written only when the editor returns true, so a
    // cancelled edit leaves the line alone.
    QString memo = form.dm().tblSLedger()["S_MEMO"].asString();
    if (editor(memo))
        write(memo);
}

void PickListItem(TLookupDialog &list, db::Table &items, QWidget *parent,
                  const std::function<void(const QString &plucode, int csRow, int csCol)> &chosen)
{
    ui::RunGuarded([&] {
        // items has to be the table the list moves through, because the choice is read from its
        // current row after Execute.
        if (!items.active())
            items.open();
        if (!list.Execute(parent))
            return;
        // the list stands on the chosen item
        chosen(items["M_PLUCODE"].asTrimmed(), int(items["M_CS_ROW"].asInteger()),
               int(items["M_CS_COL"].asInteger()));
    });
}

QAction *AddNamedAction(QMenu *menu, const QString &name, const QString &caption, const QString &shortcut)
{
    QAction *action = menu->addAction(caption);
    // ShowLineCommand finds an action by this object name, so the two names must match exactly.
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    return action;
}

QAction *ShowLineCommand(QWidget &form, const char *name, QObject *receiver, const std::function<void()> &handler)
{
    QAction *action = form.findChild<QAction *>(name);
    if (action) {
        action->setVisible(true);
        // Each call adds another connection, so a second call with the same name would run a
        // handler twice per click. Qt drops the connection when the receiver is destroyed.
        QObject::connect(action, &QAction::triggered, receiver, handler);
    }
    return action;
}

TLookupComboDg *MakeLookupBox(QWidget *parent, const QString &name, db::Table &table, const QString &field,
                              const QStringList &columns, int width)
{
    auto *box = ui::make<TLookupComboDg>(parent, name);
    box->Caption = "Lookup";
    // The box keeps the table's address, so the table must outlive it.
    box->LookupTable = &table;
    box->LookupField = field;
    box->setSelected(columns);
    box->setFixedWidth(width);
    return box;
}

bool LineMemoMayOpen(TfrmStkMain &form)
{
    if (const QString refusal = CurrentLineRefusal(form.dm()); !refusal.isEmpty()) {
        ui::showError(refusal);
        return false;
    }
    const QString caption = SelectedFolderCaption(form);
    // With no folder selected the memo stays closed without a message.
    if (caption.isEmpty())
        return false;
    if (caption != "Hold") {
        ui::showError(InvalidHoldStatusText(caption));
        return false;
    }
    return true;
}

} // namespace documents

namespace documents {

HandheldFiles *HandheldFilesForImport()
{
    const QString target = ini::IniFile(os::findFile(os::joinPath(AppPath, "PdaPalm.ini")))
                               .readString("GENERAL", "DEFAULT_TARGET", QString());
    // The match is exact, so a missing key, which reads as empty text, is refused as well.
    if (target != "POS") {
        ui::showError(target + " Data " + "Not Found !");
        return nullptr;
    }
    // Both null results have already shown their message, so the caller only needs to stop.
    HandheldFiles *files = RegisteredHandheldFiles();
    if (!files)
        ui::showInfo(NotAvailableText);
    return files;
}

int AddChosenItem(db::Database app, const QString &id, const QString &plucode, int csRow, int csCol,
                  const std::function<bool(const QString &id, const QString &parentCode)> &openMatrix,
                  const std::function<int()> &addItem, const std::function<void(int line)> &written)
{
    const std::vector<db::Row> item =
        db::rows(app, "SELECT M_TYPE FROM MAS_STOCK WHERE M_PLUCODE = ? AND M_CS_ROW = ? AND M_CS_COL = ?",
                 {plucode.trimmed(), csRow, csCol});
    // Row and column -1 stand for the CS item as a whole, which opens the matrix; a CS item with
    // row 2 and column 3 is added like any other, and so is a code that is not found.
    if (!item.empty() && item.front().at(0).toString().trimmed() == "CS" && csRow == -1 && csCol == -1) {
        // written gets 0 as there is no single line to name, and the function returns 0 even when
        // the matrix was accepted.
        if (openMatrix(id, plucode.trimmed()))
            written(0);
        return 0;
    }
    const int added = addItem();
    if (added > 0)
        written(added);
    return added;
}

} // namespace documents
