#pragma once
// The stock transfer's own tools: the clone of all lines of one transfer
// into another, the free-of-charge mark, the workbook import, the handheld
// export and the marketplace push. Each tool checks its preconditions with
// the window's state passed in (what is being edited, the destination box's
// text) and works on the open transfer's data module, so that the window
// only forwards its commands.
//
// The handheld export dialog and the marketplace dialog belong to other
// subsystems: they register themselves (the handheld dialogs with the
// document framework, the marketplace here); while nobody has, the command
// says that it is not available.
#include "shell/FeatureRegistry.h"
#include "TransferEntry.h"

#include "documents/DocumentKind.h"
#include "documents/DocumentPosting.h"
#include "documents/ExcelDoc.h"
#include "documents/dm_StkMain.h"

#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <vector>

class QWidget;

namespace movements {

extern const QString CloneCopyDoneText;       // "Clone Data - Copy Done."
extern const QString ClonePasteQuestion;      // "Are you sure want to Clone Data - [Paste] ?"
extern const QString NoInventoryDataText;     // "Stock Inventory : No Data Found !"
inline const QString &ToolNotAvailableText = ::NotAvailableText;

// The line columns a clone carries, in record order.
constexpr int CloneWidth = 25;
const std::array<const char *, CloneWidth> &CloneColumns();

// One copied line: every value as it was read (numbers at full precision,
// texts whole), so a pasted line is the copied line.
using CloneRecord = std::array<QVariant, CloneWidth>;

// The clone buffer the transfer window owns (lost when it closes).
struct CloneBuffer {
    std::vector<CloneRecord> records;
};

// What the window shows that the tools check.
struct ToolState {
    documents::EditState edit;   // header or line being edited
    QString destination;         // the destination box's text
};

// Clone copy: the document's lines into the buffer (any folder); shows
// "Clone Data - Copy Done.". False when a check refused.
bool CloneCopy(TdmStkMain &document, const QString &id, const ToolState &state, CloneBuffer &buffer);

// Clone paste: the buffer's records appended to a held document after its
// last line, with the target's header fields and all copied values, in one
// transaction; the header sums once at the end. Only a held document takes
// lines ("Edit Denied !\r\nOnly Hold document can edit."): a posted one
// would gain lines whose stock never moved. Returns the lines pasted, -1
// when refused or answered No.
int ClonePaste(TdmStkMain &document, const QString &id, const ToolState &state, const CloneBuffer &buffer);

// "FOC Stock": the line carries no average cost to the destination. Only
// for a held document and a line with an item; true when it changed the line.
bool FocStock(TdmStkMain &document, const QString &id, int seqNo);

// "Excel In": lines from the workbook rows (field 1 the item code, field 2
// the quantity) appended to a held document without the line rules; prices
// from the item's first single-unit price row, average cost from the store's
// snapshot. A quantity that is no number stops the import with its message
// and keeps the lines before it. Returns the lines added, -1 when refused.
int ImportWorkbookLines(TdmStkMain &document, const TransferEntry &entry, const QString &id, const ToolState &state,
                        const std::vector<documents::ImportRow> &rows);

// ---- handheld export ------------------------------------------------------------------

// storeFrom + "#" + destination + "#" + refNo + ".#TO"
QString HandheldFileName(const QString &storeFrom, const QString &destination, const QString &refNo);
// "Export Details To ...": the document's lines to a handheld file in the
// mode "EXPORT", through the handheld dialogs registered with the document
// framework; true when they exported.
bool ExportToHandheld(TdmStkMain &document, const QString &id, const ToolState &state, const QString &storeFromText,
                      const QString &refNoText, QWidget *parent = nullptr);

// ---- marketplace push -----------------------------------------------------------------

// The marketplace dialog of the destination store: (store, S_ID, sign). It
// loads the store's credentials itself; they never pass through here.
using MarketplacePush = std::function<void(const QString &store, const QString &id, int sign)>;
void RegisterMarketplacePush(MarketplacePush push);   // an empty function unregisters

// Only from the "Updated" folder, with a from store and lines; true when
// the dialog was called.
bool PushToMarketplace(TdmStkMain &document, documents::Folder folder, const QString &id);

} // namespace movements
