/*
 * Gives an open movement window its line commands: serial entry and check, memo, copy and paste,
 * clear all, handheld import, line search and printing. makeToolSets says for each letter which of
 * them apply, and MovementLineTools, a child object of the window, connects the actions
 * accordingly when InstallMovementLineTools creates it. Commands that change lines test the state
 * of the document first, then work through the data module. The serial dialog, the memo editor and
 * the access test are function members that the constructor fills with defaults, so they can be
 * replaced. The serial check reads the current document's lines and uses the same serial loader as
 * the menu entry.
 */
#include "MovementLineTools.h"
#include "shell/CommandRights.h"

#include "dm_Movements.h"

#include "documents/DocumentPosting.h"
#include "documents/LineCommandChecks.h"
#include "documents/LineClipboard.h"
#include "documents/dlg_SNEntry.h"
#include "documents/frm_StkMain.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "shell/LookDlg.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"
#include "shell/dlg_SmallWindows.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPalette>
#include <QTableView>
#include <QToolButton>
#include <cmath>
#include <map>

namespace movements {

const QString NoSerialTrackingText = QStringLiteral("No Serial Number Tracking !");
const QString AverageCostSerialText = QStringLiteral("Invalid Sub Document Found : Avg. Cost");

QString SerialErrorText(const QString &plucode)
{
    return "Plu Code : " + plucode + "\r\n" + "Serial Number Error !";
}


namespace {

// The references a, c, e, n and o are held while further sets are added. That works because
// inserting into a std::map leaves references to its elements valid; a growing vector would break
// them.
std::map<QString, LineToolSet> makeToolSets()
{
    using documents::PasteParty;
    using documents::SerialRule;
    std::map<QString, LineToolSet> sets;

    LineToolSet &a = sets["A"];
    a.serialEntry = a.serialCheck = true;
    // A quantity adjustment has its serials checked, while an average-cost one refuses the serial
    // entry. The sign of a line decides its direction, which is why the adjustment alone has
    // different rules for in and out.
    a.serialCheckSubDocument = "AQ";
    a.serialRefusedSubDocument = "AC";
    a.negativeLinesOut = true;
    a.serialIn = SerialRule::AdjustmentIn();
    a.serialOut = SerialRule::AdjustmentOut();
    a.memoCaption = "PLU Memo Entry";
    a.clipboard = true;
    a.lineSearch = true;
    a.lineSearchShown = false;
    a.itemKeys = LineToolSet::ItemKeys::EscAndSerialLock;
    a.serialFont = true;

    LineToolSet &c = sets["C"];
    c.serialMenu = false;
    c.clipboard = true;
    c.lineSearch = true;
    c.itemKeys = LineToolSet::ItemKeys::EscOnly;
    c.itemBaseCondition = "(M_Type='CP')";   // countable packages only

    LineToolSet &e = sets["E"];
    e.serialEntry = e.serialCheck = true;
    e.serialCheckSilentInBatch = true;
    e.serialIn = e.serialOut = SerialRule::ReturnOutwards();
    e.memoCaption = "PLU Memo Entry";
    e.memoShortcut = "Ctrl+M";
    e.clipboard = true;
    e.pasteParty = PasteParty::Supplier;
    e.handheldImport = e.handheldFileMustExist = true;
    e.lineSearch = true;
    e.itemKeys = LineToolSet::ItemKeys::EscAndSerialLock;
    e.partyLock = e.serialFont = true;

    // The note keeps its lines in tables of its own, which have no serial
    // entry: its posting has no serials to check.
    LineToolSet &n = sets["N"];
    n.memoCaption = "Item Memo Entry";
    n.memoShortcut = "Ctrl+M";
    n.pasteParty = PasteParty::Supplier;
    n.handheldImport = n.handheldFileMustExist = true;
    n.partyLock = n.serialFont = true;

    LineToolSet &o = sets["O"];
    o.serialEntry = o.serialCheck = true;
    o.serialIn = o.serialOut = SerialRule::TransferOut();
    o.memoCaption = "PLU Memo Entry";
    o.memoShortcut = "Ctrl+M";
    o.clipboard = true;
    o.pasteParty = PasteParty::DestinationStore;
    // handheldFileMustExist is not set here, so a transfer hands the chosen name to Validate
    // without the existence test that the return and the note go through.
    o.handheldImport = true;
    o.lineSearch = true;
    o.itemKeys = LineToolSet::ItemKeys::EscAndSerialLock;
    o.partyLock = o.serialFont = true;
    for (LineToolSet *set : {&a, &e, &o})
        set->enterAsTab = true;
    c.enterAsTab = true;
    // attribute-size parents (row and column -1) are never offered
    for (LineToolSet *set : {&a, &e, &n, &o})
        set->itemBaseCondition = "(M_CS_Row >= 0) and (M_CS_Col >= 0)";
    return sets;
}

// Serial tracking is on only for a SERIAL_NUMBER of exactly "T", as stored.
bool serialTracking(const QString &stored)
{
    return stored == "T";
}

// Answers whether the item is serial-tracked and, on request, gives its type. An item not found
// counts as untracked and leaves itemType untouched, so the caller has to start it with a sensible
// value; for an item that is found the type is filled in even when the answer is false.
bool serialItem(db::Database app, const QString &plulinkid, QString *itemType = nullptr)
{
    const std::vector<db::Row> found = db::rows(app, "SELECT M_SN, M_TYPE FROM MAS_STOCK WHERE M_PLULINKID = ?", {plulinkid});
    if (found.empty())
        return false;
    if (itemType)
        *itemType = found.front().at(1).toString().trimmed();
    return found.front().at(0).toString().trimmed() == "T";
}

// The menu becomes the action's parent and so deletes it, but the action is not yet shown there:
// the caller still has to add or insert it at the place it wants.
QAction *newAction(QMenu *menu, const QString &name, const QString &caption, const QString &shortcut)
{
    auto *action = new QAction(caption, menu);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    return action;
}

// Opens the serial dialog for one line. The dialog lives on the stack although it has a parent, so
// it is gone when Load returns its result.
bool defaultSerialLoader(TfrmStkMain &form, TdmStkMain &dm, QObject *sender, const SerialLoad &line)
{
    TdlgSNEntry dialog(dm, line.stockIn, &form);
    return dialog.Load(sender, line.docId, line.itemType, line.qty, line.itemKey, line.seqNo);
}

} // namespace

// An unknown letter gets a default LineToolSet, so callers never need to test for null. The table
// is built at the first call and both objects are static, which keeps the returned reference
// valid.
const LineToolSet &LineToolsOf(const QString &letter)
{
    static const std::map<QString, LineToolSet> sets = makeToolSets();
    static const LineToolSet none;
    const auto it = sets.find(letter);
    return it == sets.end() ? none : it->second;
}

// An empty result means that no filter is to be set, which is the case without a user link of type
// 1 to 4. The brackets around the user's filter matter: with "X or Y" for production the result is
// "(X or Y) and (M_Type='CP')", and without them the "and" would bind to Y alone.
QString UserLinkItemFilter(const QString &letter)
{
    const QString base = LineToolsOf(letter).itemBaseCondition;
    if (UserLinkType < 1 || UserLinkType > 4 || UserLinkFilter.isEmpty() || base.isEmpty())
        return QString();
    return "(" + UserLinkFilter + ") and " + base;
}

// The first matching test decides the background, apart from the adjustment's two balance fields,
// which are set last. Fields that match nothing keep the default colours of CellColours. The blue
// font depends on the item and on the kind's serialFont, so production lines never get it.
CellColours LineCellColours(const QString &letter, const QString &field, bool serialTracked)
{
    static const QStringList light = {"Description", "Color", "Size", "StockPack"};
    static const QStringList blueish = {"S_BARCODE", "Alu", "OtherDesc"};
    const QColor yellow(Qt::yellow);
    CellColours colours;
    if (light.contains(field) || (letter == "A" && field == "S_AVGCOST"))
        colours.background = QPalette().color(QPalette::Light);
    else if (blueish.contains(field) || (letter == "A" && field == "S_COSTTOTAL"))
        colours.background = QColor(210, 241, 255);
    else if ((letter == "E" || letter == "N") && (field == "Percentage" || field == "ItemDprc"))
        colours.background = QColor(206, 224, 205);
    else if (letter == "O" && (field == "S_COST" || field == "S_COSTTOTAL"))
        colours.background = QColor(250, 209, 207);
    else if (letter == "O" && (field == "S_PRICE" || field == "S_TOTAL"))
        colours.background = yellow;
    if (serialTracked && LineToolsOf(letter).serialFont)
        colours.font = QColor(Qt::blue);
    if (letter == "A" && (field == "S_SENTQTY" || field == "S_NEW_BALANCE"))
        colours.background = yellow;
    return colours;
}

// The window is the parent and deletes this object. The data module is held by reference and has
// to live as long as commands can be triggered. The object name is what LineToolsOfWindow searches
// for, and m_tools is looked up from m_letter, which must therefore be initialised first. The
// loaders are set before install connects the commands that call them.
MovementLineTools::MovementLineTools(TfrmStkMain &form, TdmMovement &dm, const MovementDescription &description)
    : QObject(&form), m_form(form), m_dm(dm), m_letter(description.kind.letter), m_tools(LineToolsOf(m_letter))
{
    setObjectName("MovementLineTools");
    ShowGstAll = ini::IniFile(SetupIni()).readString("GENERAL", "SHOW_GST_ALL", QString()).trimmed().toUpper() == "T";
    serialLoader = [this](QObject *sender, const SerialLoad &line) {
        return defaultSerialLoader(m_form, m_dm, sender, line);
    };
    memoEditor = [this](QString &memo) {
        TdlgMemo dialog(&m_form);
        return dialog.Execute(nullptr, memo);
    };
    hasAccess = [](const QString &code) { return CurrentSession().HasAccess(code); };
    install();
    ApplyUserLinkFilter();
}

void MovementLineTools::install()
{
    TfrmStkMain &f = m_form;
    // The base window's own Copy, Paste and Clear All give way to the kind's,
    // each keeping the right its command declared.
    for (QAction *action : {f.Copy1, f.Copy2, f.Paste1, f.Paste2})
        QObject::disconnect(action, &QAction::triggered, &f, nullptr);
    // All four actions have just been disconnected from the window. With a clipboard each of them
    // is wired again; without one Copy2 and Paste2 stay unconnected here, and Copy1 and Paste1
    // lead to handlers that stop before the clipboard is touched.
    if (m_tools.clipboard) {
        for (QAction *copy : {f.Copy1, f.Copy2})
            rights::Rewire(copy, &f, this, [this] { Copy1Click(); });
        for (QAction *paste : {f.Paste1, f.Paste2})
            rights::Rewire(paste, &f, this, [this] { Paste1Click(); });
    } else {
        // the grid's pop-up alone runs the guards
        rights::Rewire(f.Copy1, &f, this, [this] { Copy1Click(); });
        rights::Rewire(f.Paste1, &f, this, [this] { Paste1Click(); });
    }
    rights::Rewire(f.ClearAllRecord1, &f, this, [this] { ClearAllRecord1Click(); });

    if (m_tools.serialEntry)
        connect(f.SerialNumberEntry1, &QAction::triggered, this, [this] { SerialNumberEntry99Click(); });
    if (!m_tools.serialMenu)
        f.Tools1->removeAction(f.SerialNumberEntry1);

    if (!m_tools.memoCaption.isEmpty()) {
        PLUMemoEntry1 = newAction(f.Tools1, "PLUMemoEntry1", m_tools.memoCaption, m_tools.memoShortcut);
        f.Tools1->addAction(PLUMemoEntry1);
        connect(PLUMemoEntry1, &QAction::triggered, this, [this] { PLUMemoEntry1Click(); });
    }

    if (m_tools.handheldImport) {
        // The action belongs to the window and is searched by name, so a window without it simply
        // goes without the import command.
        RetrieveFromPDAPalm1 = f.findChild<QAction *>("ImportDetailsFrom1");
        if (RetrieveFromPDAPalm1) {
            RetrieveFromPDAPalm1->setVisible(true);
            connect(RetrieveFromPDAPalm1, &QAction::triggered, this, [this] { RetrieveFromPDAPalm1Click(); });
        }
    }

    if (m_tools.lineSearch) {
        LookupSLedger = new TLookupDialog(this);
        LookupSLedger->setObjectName("LookupSLedger");
        LookupSLedger->Caption = "Trimming Search Record";
        LookupSLedger->DefaultMatch = "P";
        // The lookup works on the live line table and not on a copy, so choosing a row there moves
        // the current line of the grid.
        LookupSLedger->LookupTable = &m_dm.tblSLedger();
        // Each entry holds field, width and heading, separated by tabs.
        LookupSLedger->setSelected({"S_SEQNO\t5\tNo.", "S_PLUCODE\t15\t\"Plu Code\"", "S_DESC\t30\tDescription",
                                    "S_QTY\t10\tQuantity"});
        QToolButton *search = f.wwDBNavigator33->addCustomButton("wwDBNavigator33Button", "Trimming Search Record");
        search->setVisible(m_tools.lineSearchShown);
        connect(search, &QToolButton::clicked, this, [this] { wwDBNavigator33ButtonClick(); });
    }

    connect(f.bbtnPrint, &QToolButton::clicked, this, [this] { bbtnPrintClick(); });
    DirectPrintToPDF1 = newAction(f.Navigator1, "DirectPrintToPDF1", "DirectPrint To PDF", "Shift+P");
    QAction *close = f.findChild<QAction *>("Close1");
    // Inserts the action ahead of Close1. If the window has no such action, close is null and Qt
    // appends the new one at the end of the menu.
    f.Navigator1->insertAction(close, DirectPrintToPDF1);
    connect(DirectPrintToPDF1, &QAction::triggered, this, [this] { DirectPrintToPDF1Click(); });
}

QString MovementLineTools::readSerialNumberSetting() const
{
    // read at each use, as stored: only "T" switches tracking on
    return ini::IniFile(SetupIni()).readString("GENERAL", "SERIAL_NUMBER", "F");
}

// The order of the tests matters: the field is read only after the table is known to be open and
// to have a row. A reference number made of blanks counts as none.
bool MovementLineTools::headerHasRefNo() const
{
    db::Table &header = m_dm.tblMLedger();
    return header.active() && !header.isEmpty() && !header["S_REFNO"].isNull() &&
           !header["S_REFNO"].asTrimmed().isEmpty();
}

QString MovementLineTools::folderCaption() const
{
    return documents::SelectedFolderCaption(m_form);
}

bool MovementLineTools::CheckDocumentSaved()
{
    return documents::EditsSaved(m_dm);
}

// With nothing to apply, the item table is left exactly as it is. A filter set by an earlier call
// therefore stays in force; this method does not clear one.
void MovementLineTools::ApplyUserLinkFilter()
{
    const QString filter = UserLinkItemFilter(m_letter);
    if (filter.isEmpty())
        return;
    db::Table &items = m_dm.tblStock();
    items.setFilter(filter);
    items.setFiltered(true);
}

// The key is passed by reference, and setting it to QChar(0) swallows it. Esc (27) drops a pending
// edit of the line but is itself passed on.
void MovementLineTools::LookupComboDg1KeyPress(QChar &key)
{
    if (m_tools.itemKeys == LineToolSet::ItemKeys::None)
        return;
    db::Table &lines = m_dm.tblSLedger();
    if (key == QChar(27)) {
        if (lines.inEditMode())
            lines.cancel();
        return;
    }
    // Enter (13) gets through even on a serial-tracked line, and with no line yet there is no item
    // to protect. These tests come first, so the item master is queried only when its answer
    // counts.
    if (key == QChar(13) || m_tools.itemKeys != LineToolSet::ItemKeys::EscAndSerialLock || !lines.active() ||
        lines.isEmpty())
        return;
    // Any other key on a line with a serial-tracked item is swallowed, so the item cannot be typed
    // over.
    if (serialItem(m_dm.app(), lines["S_PLULINKID"].asTrimmed()))
        key = QChar(0);
}

// Once the document has a line and the setting is "T", the supplier or destination store can no
// longer be changed. The box is enabled or disabled before the focus is moved, since a disabled
// widget cannot take it; when it is locked, the focus goes to next if there is one.
void MovementLineTools::LockPartyCombo(QWidget *partyBox, QWidget *next, bool focusNext)
{
    if (!m_tools.partyLock || !partyBox)
        return;
    db::Table &lines = m_dm.tblSLedger();
    const bool locked = lines.active() && !lines.isEmpty() && NOT_ALLOW_CHANGE_CUSTOMER_SUPPLIER == "T";
    partyBox->setEnabled(!locked);
    if (!focusNext)
        return;
    if (!locked)
        partyBox->setFocus();
    else if (next)
        next->setFocus();
}

void MovementLineTools::cxButtonGridSizeClick(QWidget *panel, int designedGroupHeight)
{
    if (panel)
        panel->setFixedHeight(
            ToggledHeaderHeight(panel->height(), HeaderToggleStep(designedGroupHeight, designedGroupHeight)));
}

// ---- serial numbers ------------------------------------------------------------------

void MovementLineTools::SerialNumberEntry99Click()
{
    // The tests run from the general to the particular, and the first that fails gives the
    // message: tracking switched on, a reference number, a header on "H" with a selected folder, a
    // serial-tracked current line, a permitted sub-document.
    if (!m_tools.serialEntry)
        return;
    ui::RunGuarded([&] {
        if (!serialTracking(readSerialNumberSetting())) {
            ui::showError(NoSerialTrackingText);
            return;
        }
        if (!headerHasRefNo()) {
            ui::showError(documents::NoReferenceText);
            return;
        }
        db::Table &header = m_dm.tblMLedger();
        if (header["S_STATUS"].asTrimmed() != "H" || folderCaption().isEmpty()) {
            ui::showError(documents::OnlyHoldText);
            return;
        }
        db::Table &lines = m_dm.tblSLedger();
        QString itemType;
        if (!lines.active() || lines.isEmpty() || !serialItem(m_dm.app(), lines["S_PLULINKID"].asTrimmed(), &itemType)) {
            ui::showError(NoSerialTrackingText);
            return;
        }
        // A pending edit is posted before the sequence number and quantity are read, so the dialog
        // gets the values as stored. The post happens even if the sub-document test that follows
        // refuses the entry.
        if (lines.inEditMode())
            lines.post();
        if (!m_tools.serialRefusedSubDocument.isEmpty() &&
            header["S_SUB_DOCUMENT"].asTrimmed() == m_tools.serialRefusedSubDocument) {
            ui::showError(AverageCostSerialText);
            return;
        }
        SerialLoad load;
        load.docId = header["S_ID"].asString();
        load.seqNo = int(lines["S_SEQNO"].asInteger());
        load.itemKey = lines["S_PLULINKID"].asTrimmed();
        load.itemType = itemType;
        // Serials are counted in whole units, so the quantity is rounded, halves away from zero:
        // 2.5 becomes 3 and -2.5 becomes -3.
        load.qty = int(std::lround(lines["S_QTY"].asFloat()));
        load.stockIn = "Y";
        // For an adjustment the sign turns into a direction: a line of -3 asks for 3 serials going
        // out. The loader thus gets a positive count and "N".
        if (m_tools.negativeLinesOut && load.qty < 0) {
            load.stockIn = "N";
            load.qty = -load.qty;
        }
        serialLoader(m_form.SerialNumberEntry1, load);
    });
}

// Returns true when there is nothing to check: a kind without the check, tracking switched off, or
// a sub-document other than the one named. Otherwise each serial-tracked line of the current
// document goes through serialLoader, and the first that fails ends the run.
bool MovementLineTools::CheckLineSerials(QObject *posting)
{
    if (!m_tools.serialCheck || !serialTracking(readSerialNumberSetting()))
        return true;
    const QString id = m_dm.CurrentId;
    const documents::LedgerHeader header = m_dm.Header(id);
    if (!m_tools.serialCheckSubDocument.isEmpty() && header.subDocument.trimmed() != m_tools.serialCheckSubDocument)
        return true;
    // A return inside the lambda only leaves the lambda, so the outcome is carried out in this
    // flag.
    bool passed = true;
    const bool ran = ui::RunGuarded([&] {
        for (const documents::LedgerLine &line : m_dm.Lines(id)) {
            QString itemType;
            if (serialItem(m_dm.app(), line.plulinkid, &itemType)) {
                // The values are matched by position, so the order of the fields in SerialLoad
                // must not change without this line. The "Y" holds for lines of zero or more and
                // is turned round below for negative ones.
                SerialLoad load{id, itemType, int(std::lround(line.qty)), line.plulinkid, line.seqNo, "Y"};
                if (m_tools.negativeLinesOut && load.qty < 0) {
                    load.stockIn = "N";
                    load.qty = -load.qty;
                }
                // The silence in a batch run concerns the message alone; the check still fails and
                // the caller still gets false.
                if (!serialLoader(posting, load)) {
                    if (!(m_tools.serialCheckSilentInBatch && BatchRun))
                        ui::showError(SerialErrorText(line.plucode));
                    passed = false;
                    return;
                }
            }
        }
    });
    // Both parts are needed: a run that RunGuarded reports as broken off counts as failed even if
    // no line had been refused before that.
    return ran && passed;
}

// ---- line memo ----------------------------------------------------------------------

void MovementLineTools::PLUMemoEntry1Click()
{
    ui::RunGuarded([&] {
        // EditLineMemo gets the editor to show and the step that stores the text, so the table is
        // put into edit mode inside that step and not while the editor is open.
        documents::EditLineMemo(m_form, memoEditor, [this](const QString &memo) {
            db::Table &lines = m_dm.tblSLedger();
            lines.edit();
            try {
                lines["S_MEMO"].setValue(memo);
                lines.post();
            } catch (...) {
                // If storing fails, the line is taken out of edit mode before the error goes on to
                // RunGuarded; otherwise the half-made edit would stay open and the next command
                // would meet it.
                if (lines.inEditMode())
                    lines.cancel();
                throw;
            }
        });
    });
}

// ---- line clipboard -----------------------------------------------------------------

void MovementLineTools::Copy1Click()
{
    // The sequence number of the current line is noted first, because copying may move the table's
    // position, and the last step returns to it. The grid does not repaint in between, and the
    // Paste actions are enabled or disabled to match the clipboard.
    db::Table &lines = m_dm.tblSLedger();
    if (!lines.active() || lines.isEmpty()) {
        ui::showError(documents::CopyNotAvailableText);
        return;
    }
    const QVariant seqNo = lines["S_SEQNO"].value();
    if (m_tools.clipboard) {
        m_form.wwDBGrid2->setUpdatesEnabled(false);
        ui::RunGuarded([&] { documents::CopyStockLines(m_letter); });
        m_form.wwDBGrid2->setUpdatesEnabled(true);
        const bool filled = documents::Clipboard().filled();
        m_form.Paste1->setEnabled(filled);
        m_form.Paste2->setEnabled(filled);
    }
    lines.locate("S_SEQNO", seqNo);
}

void MovementLineTools::Paste1Click()
{
    // Unsaved edits are dealt with first, because the header is then read through the data module
    // by its id and not from the fields on screen.
    if (!CheckDocumentSaved())
        return;
    ui::RunGuarded([&] {
        const documents::LedgerHeader header = m_dm.Header(m_dm.CurrentId);
        if (m_dm.CurrentId.isEmpty() || header.status.trimmed() != "H") {
            ui::showError(documents::OnlyHoldText);
            return;
        }
        if (m_tools.pasteParty == documents::PasteParty::Supplier && header.supplier.trimmed().isEmpty()) {
            ui::showError("Supplier Code Empty !\r\nPlease key in the supplier code.");
            return;
        }
        if (m_tools.pasteParty == documents::PasteParty::DestinationStore && header.storeTo.trimmed().isEmpty()) {
            ui::showError("Store Code Empty !\r\nPlease key in the store code.");
            return;
        }
        // Tested only here, after the guards, so a kind without a clipboard still reports a wrong
        // status or an empty supplier and then pastes nothing.
        if (!m_tools.clipboard)
            return;
        m_form.wwDBGrid2->setUpdatesEnabled(false);
        // The destructor switches repainting on again on every way out, also when PasteStockLines
        // throws. It runs after the refresh, so the grid is drawn once with the new lines.
        struct Restore {
            QWidget *grid;
            ~Restore() { grid->setUpdatesEnabled(true); }
        } restore{m_form.wwDBGrid2};
        documents::PasteStockLines(m_letter);
        m_dm.RefreshDatasets();
    });
}

// ---- clear all ----------------------------------------------------------------------

void MovementLineTools::ClearAllRecord1Click()
{
    db::Table &header = m_dm.tblMLedger();
    // Unlike paste, a document that is not on "H" is passed over without a message, and the
    // question is asked only when there is something that may be cleared.
    if (!header.active() || header.isEmpty() || header["S_STATUS"].asTrimmed() != "H")
        return;
    if (!ui::confirm(ClearAllQuestionText))
        return;
    try {
        // the lines and their serials go together, so a later line given a
        // freed number inherits none
        if (m_dm.ClearLines(header["S_ID"].asString(), "H"))
            m_dm.RefreshDatasets();
    } catch (const std::exception &error) {
        // Errors are caught here and not by RunGuarded, and are shown as an information message.
        // The datasets are refreshed only if ClearLines returned true.
        ui::Dialogs::instance().message(QString::fromUtf8(error.what()), ui::MsgType::Information, ui::Ok);
    }
}

// ---- handheld files -----------------------------------------------------------------

void MovementLineTools::RetrieveFromPDAPalm1Click()
{
    if (!m_tools.handheldImport)
        return;
    if (!CheckDocumentSaved())
        return;
    if (!headerHasRefNo()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    if (m_dm.tblMLedger()["S_STATUS"].asTrimmed() != "H") {
        ui::showError(documents::OnlyHoldText);
        return;
    }
    // Without a registered file handler the command ends quietly.
    documents::HandheldFiles *files = documents::HandheldFilesForImport();
    if (!files)
        return;
    ui::RunGuarded([&] {
        if (!files->ChooseFile(m_letter, m_dm.Store, &m_form, PdaFolder, PdaFile))
            return;
        // The return and the note stop here without a message if the chosen file is not there; a
        // transfer goes straight on to Validate.
        if (m_tools.handheldFileMustExist && !os::fileExists(os::joinPath(PdaFolder, PdaFile)))
            return;
        // ShowGstAll was read when this object was created, not at this call. The refresh
        // afterwards brings the imported lines into the grid.
        files->Validate(m_letter, PdaFolder, PdaFile, ShowGstAll, &m_form);
        m_dm.RefreshDatasets();
    });
}

// ---- line search --------------------------------------------------------------------

void MovementLineTools::wwDBNavigator33ButtonClick()
{
    // The lookup exists only for kinds with lineSearch, since install creates it together with its
    // button.
    if (!LookupSLedger)
        return;
    ui::RunGuarded([&] {
        if (m_dm.tblSLedger().active())
            LookupSLedger->Execute(&m_form);   // the chosen line becomes the current one
    });
}

// ---- printing -----------------------------------------------------------------------

void MovementLineTools::print(bool directPdfOnly)
{
    // the hook is looked up at each use: the print dialogs may register later
    const documents::RegisteredKind *registered = documents::FindKind(m_letter);
    // The registered kind's dialog goes first, and the data module's own kind is the fallback when
    // the letter is not registered or has no dialog. If both are empty the user is told that
    // printing is not available.
    const auto &hook = registered && registered->kind.printDialog ? registered->kind.printDialog
                                                                   : m_dm.kind().printDialog;
    if (!hook) {
        ui::showInfo(NotAvailableText);
        return;
    }
    documents::PrintRequest request;
    request.document = &m_dm;
    request.parent = &m_form;
    request.directPdfOnly = directPdfOnly;
    ui::RunGuarded([&] { hook(request); });
}

void MovementLineTools::bbtnPrintClick()
{
    // With no open document the status passed to PrintAllowed is empty; that function decides on
    // the status and the user's access together.
    db::Table &header = m_dm.tblMLedger();
    const QString status = header.active() && !header.isEmpty() ? header["S_STATUS"].asTrimmed() : QString();
    if (!documents::PrintAllowed(status, hasAccess))
        return;
    print(false);
}

void MovementLineTools::DirectPrintToPDF1Click()
{
    print(true);
}

// ---- installation -------------------------------------------------------------------

void InstallMovementLineTools(TfrmStkMain &form, TdmMovement &dm, const MovementDescription &kind)
{
    // Installing twice would connect each command twice, so an existing object is kept. The new
    // one needs no pointer here, as its constructor makes it a child of the window.
    if (!LineToolsOfWindow(form))
        new MovementLineTools(form, dm, kind);
}

MovementLineTools *LineToolsOfWindow(TfrmStkMain &form)
{
    // Only direct children are searched, which is enough because the constructor parents the
    // object to the window itself.
    return form.findChild<MovementLineTools *>("MovementLineTools", Qt::FindDirectChildrenOnly);
}

bool CheckLineSerials(TfrmStkMain &form, QObject *sender)
{
    // A window without line tools has no serials to check, so it passes.
    MovementLineTools *tools = LineToolsOfWindow(form);
    return !tools || tools->CheckLineSerials(sender);
}

} // namespace movements
