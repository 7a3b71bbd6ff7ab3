#pragma once
// The stock transfer's hooks on the document framework: its header sums,
// its re-pricing at the destination store, and its posting. A posting takes
// each line off the from store and adds it to the destination store in the
// same transaction (no goods in transit), moves the serials from the one
// store to the other and explodes packages into their components on both
// sides. Every balance and serial write goes through the stock ledger.
#include "MovementHooks.h"
#include "TransferEntry.h"

#include "documents/StoreMarks.h"

namespace movements {

class TransferHooks : public MovementHooks, public documents::OtherStoresPosted {
public:
    explicit TransferHooks(MovementDescription description) : MovementHooks(std::move(description)) {}

    // The switches of the transfer (read when the window opens).
    TransferSettings transfer = TransferSettings::FromProgram();
    // The open transfer's entry rules; the re-pricing needs them (none:
    // the lines are not re-priced).
    TransferEntry *entry = nullptr;

    QStringList storesPostedWith(const documents::LedgerHeader &header) const override;
    // The destination before the lines.
    bool checkHeaderBeforeLines(const documents::PostingContext &context) override;
    void beginPosting(documents::PostingContext &context) override;
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override;
    // Runs the balance moves the lines held back (before the commit).
    void afterPostingLines(documents::PostingContext &context, bool posts) override;
    void updateTotals(const QString &id, db::Database stk) override;
    bool repricesLines() const override { return entry != nullptr; }
    std::vector<std::pair<QString, QVariant>> repriceLine(const documents::LedgerHeader &header,
                                                          const documents::LedgerLine &line,
                                                          db::Database app) override;
};

extern const QString StoreCodeEmptyText;   // "Store Code Empty !\r\nPlease key in the store code."

// Registers the transfer's kind with its hooks.
void RegisterTransferHooks();
// The registered transfer hooks; nullptr before RegisterTransferHooks.
std::shared_ptr<TransferHooks> RegisteredTransferHooks();

} // namespace movements
