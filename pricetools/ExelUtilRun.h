#pragma once
// The runs of the spreadsheet update kinds against the databases, without a
// window: each run is one transaction over the application and history
// databases (items, price rows and memos stored together or not at all).
//
// Where a kind goes on after a refused line (the generic kind), the line's
// one statement is undone by the engine's own statement savepoint and the
// run goes on; where a kind stops (every other kind, and any error that is
// not a refused statement), the whole run is rolled back and its count is 0,
// so a corrected file can simply be run again.
#include "pricetools/ExelUtilRules.h"
#include "platform/db/Connection.h"
#include "platform/db/LostCommit.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <vector>

namespace exelutil {

struct RunContext {
    db::Database app, his;
    Roundings rounding;
    WorkingPrice working;   // cost kinds: the item window's "Incl. VAT/GST" and tax box
    QString user;           // the memo lines' user
    std::function<QDateTime()> now;
};

struct RunResult {
    enum class End {
        Counted,   // message: the count + " record updated !"
        Done,      // the barcode kind: "Done!"
        Refused,   // the barcode kind's check refused the file: message in an error box
    };
    End end = End::Counted;
    bool rolledBack = false;
    db::CommitOutcome outcome = db::CommitOutcome::Committed;   // of the run's commit
    int count = 0;
    QString message;        // the closing message
    QString lastItemCode;   // cost kinds: the last item located (the item window moves to it)
    QStringList fields;     // generic kind: the field names of the last heading
};

// Each text for the result list, in order, as the run reaches it (the
// statement before it runs, then an error message after it).
using ShowLine = std::function<void(const QString &)>;

// Runs the kind over the lines; `ticked` says which lines the user ticked
// (the generic kind reads every line).
RunResult Run(Kind kind, const std::vector<sheetfiles::InputLine> &lines, const std::vector<bool> &ticked,
              const RunContext &context, const ShowLine &show = {});

// The first item key of a code, "ERROR" when no item has it.
QString FindLinkId(db::Database app, const QString &code);

} // namespace exelutil
