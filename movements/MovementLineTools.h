#pragma once
// The tools the movement windows offer on the lines of the open document:
// serial-number entry and the serial check of a posting, the line memo,
// copy and paste through the line clipboard, Clear All, the import of a
// handheld file, the line search, printing and direct printing to PDF.
// They act on the document base window and the movement data module, so a
// kind's window gets them with one call and tests run them without it.
#include "shell/FeatureRegistry.h"
#include "MovementRules.h"
#include "MovementKinds.h"

#include "documents/DocumentKind.h"
#include "documents/frm_StkMain.h"
#include "documents/LineCommandChecks.h"
#include "documents/LineItemBox.h"
#include "documents/PasteRules.h"
#include "documents/PrintRefusal.h"
#include "documents/SerialRule.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class TdmMovement;
class TfrmStkMain;
class TLookupDialog;

namespace movements {

// Texts of the tools (and the ledger's own of documents/DocumentPosting.h).
extern const QString NoSerialTrackingText;     // "No Serial Number Tracking !"
extern const QString AverageCostSerialText;    // "Invalid Sub Document Found : Avg. Cost"
using documents::LineNotSavedText;             // "Access Denied !\n\rStock record not save yet."
using documents::ClearAllQuestionText;         // "Are you sure want to Clear All ?"
inline const QString &PrintDeniedText = documents::PrintRefusalText;
using ::NotAvailableText;                        // "Not available yet"
// "Plu Code : " + code + CR LF + "Serial Number Error !"
QString SerialErrorText(const QString &plucode);
using documents::InvalidHoldStatusText;        // "Invalid Hold Status !(" + caption + ")"

// Which tools a kind's window offers, and how they differ.
struct LineToolSet {
    bool serialMenu = true;            // the Tools menu shows "Serial Number Entry"
    bool serialEntry = false;          // and it opens the line's serials
    bool serialCheck = false;          // the posting checks the lines' serials
    QString serialCheckSubDocument;    // non-empty: only documents of this sub-document are checked
    QString serialRefusedSubDocument;  // serial entry refused for this sub-document
    bool negativeLinesOut = false;     // a negative line's serials leave stock
    bool serialCheckSilentInBatch = false;   // no message while a batch run posts
    documents::SerialRule serialIn;    // the rule of serials entering stock (and of the kind)
    documents::SerialRule serialOut;   // of serials leaving it, for a kind with both directions
    QString memoCaption;               // empty: no line memo
    QString memoShortcut;
    bool clipboard = false;            // lines travel through the line clipboard (else guards only)
    documents::PasteParty pasteParty = documents::PasteParty::None;
    bool handheldImport = false;
    bool handheldFileMustExist = false;
    bool lineSearch = false;           // the line navigator's search button
    bool lineSearchShown = true;       // the button is there but hidden
    enum class ItemKeys { None, EscOnly, EscAndSerialLock };
    ItemKeys itemKeys = ItemKeys::None;   // the line's item code box
    bool enterAsTab = false;
    QString itemBaseCondition;         // the items a line may take, before the user's links
    bool partyLock = false;            // the party box locks once lines exist
    bool serialFont = false;           // serial-tracked lines in a blue font
};
// The tools of a kind (letters A C E N O).
const LineToolSet &LineToolsOf(const QString &letter);

// The item-table filter of the user's links for a kind: "(" + links + ") and "
// + the kind's base condition; empty when the user has no links.
QString UserLinkItemFilter(const QString &letter);
// The condition the item drop-down's list query gets on a new line
// ("\r\nand M_Brand In ('B01')"); empty when the user has no links.
using documents::UserLinkListCondition;

// The colours of a line-grid cell that is not highlighted; an invalid
// colour leaves the grid's own.
struct CellColours {
    QColor background;
    QColor font;
};
CellColours LineCellColours(const QString &letter, const QString &field, bool serialTracked);

// The height a header panel toggles to: one of 300 pixels or more loses
// the step, a lower one gains it.
using ::ToggledHeaderHeight;

// The line whose serials a loader opens or checks.
struct SerialLoad {
    QString docId;
    QString itemType;
    int qty = 0;           // positive whole units
    QString itemKey;
    int seqNo = 0;
    QString stockIn;       // "N": the serials leave stock
};

class MovementLineTools : public QObject {
    Q_OBJECT
public:
    MovementLineTools(TfrmStkMain &form, TdmMovement &dm, const MovementDescription &description);

    const LineToolSet &tools() const { return m_tools; }

    // Commands added to the window (nullptr where the kind has none).
    QAction *PLUMemoEntry1 = nullptr;
    QAction *DirectPrintToPDF1 = nullptr;
    QAction *RetrieveFromPDAPalm1 = nullptr;
    TLookupDialog *LookupSLedger = nullptr;

    // ---- handlers ----
    void SerialNumberEntry99Click();
    // The posting's serial check, before its confirmation: true when every
    // serial-tracked line has its serials. The Update button as sender
    // checks silently; any other sender opens each line's serials for entry.
    bool CheckLineSerials(QObject *sender);
    void PLUMemoEntry1Click();
    void Copy1Click();
    void Paste1Click();
    void ClearAllRecord1Click();
    void RetrieveFromPDAPalm1Click();
    void wwDBNavigator33ButtonClick();
    void bbtnPrintClick();
    void DirectPrintToPDF1Click();
    // False after its message when the header or a line is still being edited.
    bool CheckDocumentSaved();
    // Restricts the items a line may take to the user's links (once, at creation).
    void ApplyUserLinkFilter();
    // A key typed into the line's item code box: Esc cancels the line's
    // edit; any other key but Enter becomes the null character on a
    // serial-tracked line, whose item may not be typed over.
    void LookupComboDg1KeyPress(QChar &key);
    // The party box (partyBox) locks once the document has lines and the
    // installation forbids changing the party; focusNext moves the focus to
    // the party box, or to next while it is locked.
    void LockPartyCombo(QWidget *partyBox, QWidget *next, bool focusNext);
    // The "Grid Size" button: the panel toggles by the designed height.
    void cxButtonGridSizeClick(QWidget *panel, int designedGroupHeight);

    // While a batch run posts returns: the serial check shows no message.
    bool BatchRun = false;
    // The handheld file chosen in the file list.
    QString PdaFolder, PdaFile;
    // SHOW_GST_ALL "T" when the window was created.
    bool ShowGstAll = false;

    // What the tools open; tests replace them.
    // Loads the line into the serial dialog: shows it for entry, or with the
    // Update button as sender checks silently. Gives whether the line had
    // all its serials.
    std::function<bool(QObject *sender, const SerialLoad &line)> serialLoader;
    // Edits the memo text; true on OK.
    std::function<bool(QString &memo)> memoEditor;
    // Whether the user's group holds an access code.
    std::function<bool(const QString &code)> hasAccess;

private:
    void install();
    QString readSerialNumberSetting() const;
    bool headerHasRefNo() const;
    QString folderCaption() const;   // empty when no folder is selected
    void print(bool directPdfOnly);

    TfrmStkMain &m_form;
    TdmMovement &m_dm;
    QString m_letter;
    const LineToolSet &m_tools;
};

// Adds the tools of the kind to its window; the window owns them.
void InstallMovementLineTools(TfrmStkMain &form, TdmMovement &dm, const MovementDescription &kind);
// The tools installed on a window; nullptr when none.
MovementLineTools *LineToolsOfWindow(TfrmStkMain &form);
// The serial check a kind's posting runs before its confirmation (sender:
// the Update button when a user posts); true on a window without the tools.
bool CheckLineSerials(TfrmStkMain &form, QObject *sender);

} // namespace movements
