#pragma once
// The supplier return note's hooks on the shared posting engine. The note
// moves no stock: its posting gives it the locked or posted status, numbers
// its credit note through the return outwards' routine, stamps its lines and
// then, still inside the posting's transaction, copies the note into the
// ledger tables, where listings and histories find it. A failed copy rolls
// the whole posting back; a note locked first and posted later replaces its
// copy. Hold back, erase and delete keep the copy in step in their own
// transaction.
#include "MovementHooks.h"
#include "ReturnRules.h"

#include <memory>

namespace movements {

// Copies the note (header and lines) into the ledger tables, column by
// column name, replacing an earlier copy of the same note. Runs inside the
// caller's transaction; an error is thrown to the caller.
void CopyToLedger(db::Database stk, const QString &id);

// The columns a table of the stock database has, in table order.
QStringList TableColumns(db::Database stk, const QString &table);

class SupplierReturnHooks : public MovementHooks {
public:
    explicit SupplierReturnHooks(MovementDescription description) : MovementHooks(std::move(description)) {}

    // The window's settings for the posting (credit-note numbers, the
    // symbol for a supplier without tax number); the window keeps them here.
    ReturnSettings returnSettings;

    QString lineRules(const documents::LedgerHeader &header, documents::LineInput &line) override;
    QStringList lineRuleColumns() const override;
    void updateTotals(const QString &id, db::Database stk) override;
    // The supplier before the lines: a note with neither is told of its supplier.
    bool checkHeaderBeforeLines(const documents::PostingContext &context) override;
    void beforeTransaction(documents::PostingContext &context, bool erase) override;
    std::vector<std::pair<QString, QVariant>> postedLinesValues(const documents::PostingContext &context) override;
    void afterPostingLines(documents::PostingContext &context, bool posts) override;
    void afterBack(documents::PostingContext &context) override;
    void afterErase(documents::PostingContext &context) override;
    void beforeDeleteDocument(db::Database stk, const QString &id) override;
};

// Registers the note's kind with its hooks and gives them.
std::shared_ptr<SupplierReturnHooks> RegisterSupplierReturnHooks();
std::shared_ptr<SupplierReturnHooks> SupplierReturnHooksOf();

} // namespace movements
