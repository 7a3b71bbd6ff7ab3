#pragma once
// The posting of a receiving note on the shared posting engine: the note's
// checks, and inside the one transaction over stock, application and
// history the goods entering stock line by line (balances, average cost
// with its log, package components, serials), the purchase order's
// commitment, due and sent quantities and settle flag, the remaining due
// quantities released for an order taken by one receipt only, and the
// item and supplier cost steps registered by their provider.
#include "ReceivingKind.h"
#include "ReceivingPostingSteps.h"

#include "documents/DocumentPosting.h"
#include "stock/ReceivingLedger.h"

#include <QString>
#include <functional>
#include <memory>

class TdmReceiving;
class TfrmReceiving;
namespace ui {
class RunGuard;
}

namespace receiving {

// "Purchase Order Cancelled !\r\n" + the order's number
QString CancelledOrderText(const QString &orderRefNo);
// "Sku Code : " + code + "\r\n" + "Serial Number Error !"
QString SerialNumberErrorText(const QString &plucode);
extern const QString SupplierCodeEmptyText;   // "Supplier Code Empty !\r\nPlease key in the supplier code."
extern const QString UpdateDueCaption;        // "Update Due Quantity"

// What the release of an order's remaining due quantities shows while it
// runs (the "Update Due Quantity" window).
class DueReleaseView {
public:
    virtual ~DueReleaseView() = default;
    virtual void start(const QString &orderId, int lines) = 0;
    // `done` lines of `lines` handled.
    virtual void step(int done, int lines) = 0;
    virtual void finish() = 0;
};

// Releases what is still due on the order's lines: each line's due
// quantity comes off the store's incoming commitment (never below 0, and
// only when the order's posting added the commitment), the line keeps 0
// due. `pause` runs after every line (one second, so the user sees each);
// the view may be null. Runs inside the caller's transaction. Returns the
// number of lines.
int ReleaseDueQuantities(db::Database stk, const QString &orderId, const stock::ReceiptRounding &r,
                         DueReleaseView *view, const std::function<void(int milliseconds)> &pause);

// The pause between the released lines. Without a window it only waits;
// under the run of the window that shows the lines it keeps the windows
// painted.
void WaitShowing(int milliseconds);
void WaitShowingUnder(ui::RunGuard &run, int milliseconds);

// How one posting runs beyond the installation's switches.
struct PostingOptions {
    std::function<void(int milliseconds)> pause = WaitShowing;
    // Makes the release window; empty: the release shows nothing.
    std::function<std::unique_ptr<DueReleaseView>()> dueReleaseView;
};

class ReceivingPostingHooks : public ReceivingHooks {
public:
    PostingOptions options;

    bool checkHeaderBeforeLines(const documents::PostingContext &context) override;
    bool checkBeforePosting(const documents::LedgerHeader &header, db::Database stk) override;
    bool checkItemsBeforePosting(const documents::LedgerHeader &header, db::Database app, db::Database stk) override;
    void openingUpdate(documents::PostingContext &context) override;
    void beforePostingLines(documents::PostingContext &context, bool posts) override;
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override;
    std::vector<std::pair<QString, QVariant>> postedLinesValues(const documents::PostingContext &context) override;
    void afterPostingLines(documents::PostingContext &context, bool posts) override;

private:
    // the number of a cancelled order the note is taken from; empty when none
    QString cancelledOrder(db::Database stk, const QString &id, const QString &store) const;
};

// The receiving note's hooks as registered; nullptr when the letter R has
// other hooks.
std::shared_ptr<ReceivingPostingHooks> RegisteredReceivingHooks();

// The engine's switches for a sender: the Update button asks and shows the
// date message, the batch does neither, any other sender stops after the
// checks.
documents::PostingSettings SettingsOfSender(PostSender sender, documents::PostingSettings settings);

// Posts (or locks) the module's current note: the read-only refusal, then
// the engine with the sender's rule and the module's history database.
documents::PostingResult PostReceiving(TdmReceiving &dm, PostSender sender, documents::PostingSettings settings,
                                       documents::EditState state);

// The window's posting: the note of the window, the release window shown,
// and afterwards the list of the folder re-read (a posted note leaves the
// Hold folder, the next one becomes current). True when posted or locked.
bool PostFromWindow(TfrmReceiving &form, PostSender sender);

} // namespace receiving
