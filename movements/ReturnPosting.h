#pragma once
// The return outwards' credit-note numbers and its posting, as the hooks of
// its kind on the shared posting engine. The supplier return note and the
// erase of either document number their credit notes through the same
// routine, so the two kinds share one monthly sequence.
#include "MovementHooks.h"
#include "ReturnRules.h"

#include <QDate>
#include <map>
#include <memory>

class TdmStkMain;

namespace movements {

// ---- credit-note numbers ---------------------------------------------------------------

// The counter key of a month: YYMM ("2405" for May 2024).
QString CreditNoteMonth(const QDate &date);
// format + YYMM + "/" + the counter at least four digits: CN-2405/0001.
QString CreditNoteNumber(const QString &format, const QDate &date, qint64 counter);
// Gives the month's next counter value once and for all: read, increase and
// save are one step in a short transaction of their own (committed before
// it returns, so it stays whatever happens to the caller's work). The count
// is kept per month in STK_CN_MONTH and mirrored into the month's
// STK_REFERENCE row (key YYMM, letter "C") unless a store is coded like the
// month, whose credit-note row that key names.
qint64 NextCreditNoteCounter(db::Database sys, db::Database stk, const QString &month);

// Whether AUTO_CN_SUPPLIER numbers the supplier: the code occurs within the
// setting, or the whole setting occurs within "ALL".
bool AutoCreditNoteSupplier(const QString &setting, const QString &supplier);

struct CreditNoteCall {
    bool fromUpdate = false;     // the posting or the erase asks (the "&Update" button as sender)
    bool batchRun = false;       // no boxes; the posting's conditions
    bool needsPosted = true;     // from the menu: only a posted document (the return; not the note)
    bool replaceDocDate = false; // REPLACE_DOC_DATE_WITH_POST_DATE "T"
    QString format = QStringLiteral("CN-");
};
// Numbers the document's credit note (header and lines of the kind's own
// tables) when it has none; returns the number given, empty when none was
// (also when another workstation numbered the document since its header
// was read: that number stays).
// Database errors of the two statements are shown (unless batchRun) with the
// statement and the numbering goes on: the number stays consumed.
QString AssignCreditNote(TdmStkMain &doc, const QString &id, const CreditNoteCall &call);
// The same on the kind's tables for a header already read.
QString AssignCreditNote(db::Database sys, db::Database stk, const documents::DocumentKind &kind,
                         const documents::LedgerHeader &header, const CreditNoteCall &call);

// ---- posting -----------------------------------------------------------------------------

// The return's hooks: its line save, header sums, checks, credit-note number
// before the transaction, the movement of each line and the lines' columns.
class ReturnHooks : public MovementHooks {
public:
    explicit ReturnHooks(MovementDescription description) : MovementHooks(std::move(description)) {}

    ReturnSettings returnSettings;

    QString lineRules(const documents::LedgerHeader &header, documents::LineInput &line) override;
    QStringList lineRuleColumns() const override;
    void updateTotals(const QString &id, db::Database stk) override;
    // The supplier before the lines.
    bool checkHeaderBeforeLines(const documents::PostingContext &context) override;
    void beforeTransaction(documents::PostingContext &context, bool erase) override;
    void beginPosting(documents::PostingContext &context) override;
    void postLine(documents::PostingContext &context, const documents::LedgerLine &line) override;
    std::vector<std::pair<QString, QVariant>> postedLinesValues(const documents::PostingContext &context) override;

private:
    struct LineExtra {
        double costTotal = 0;
        double dueQty = 0;
    };
    struct ItemFacts {
        QString type;
        bool costEffect = false;
        bool serial = false;
        int csRow = 0, csCol = 0;
    };
    std::map<int, LineExtra> m_lines;
    std::map<QString, ItemFacts> m_items;
    bool m_uncut = false;
};

// Registers the return's kind with its hooks and gives them; the window
// sets their settings when it opens.
std::shared_ptr<ReturnHooks> RegisterReturnHooks();
std::shared_ptr<ReturnHooks> ReturnHooksOf();

} // namespace movements
