#pragma once
// The seams between the receiving posting and the parts of the program that
// run inside it or start it: the item and supplier costs of a received line,
// the reversal of a pending goods-in-transit entry, and the posting command
// itself for callers other than the Update button (the batch command).
// Each is registered once at start-up by the part that provides it.
#include "documents/DocumentKind.h"

#include <QDate>
#include <QString>
#include <functional>

class TfrmReceiving;

namespace receiving {

// A line of a receiving note as the posting reads it.
struct ReceivedLine {
    QString id;          // S_ID of the note
    QString store;
    double seqNo = 0;
    QDate date;          // the line's document date
    QString refNo;       // the note's S_REFNO
    QString supplier;    // the note's S_SUPPLIER
    QString plucode;
    QString linkcode;
    QString plulinkid;
    QString itemType;    // M_TYPE of the item ("SI", "HM", ...)
    QString costEffect;  // M_COST_EFFECT of a package
    double qty = 0;      // S_QTY
    double foc = 0;      // S_FOC
    double cost = 0;     // S_COST
    double costTotal = 0;   // S_COSTTOTAL, after discounts
    double costDisc = 0;    // S_COSTDISC
    double w1Cost = 0;      // S_AVGCOST: the W1 cost column
    QDate expired;          // S_EXPIRED as typed on the line
};

// A component of a package line.
struct PackageComponent {
    QString plulinkid;   // M_HMPLULINKID
    QString plucode;     // M_HMPLUCODE
    QString linkcode;    // M_HMLINKCODE
    double unitsPerPackage = 0;   // M_QTY
};

struct PostingSteps {
    // The item master's costs, expiry and order cost, the supplier rows and
    // the default supplier of a received line (every line, any item type).
    std::function<void(documents::PostingContext &, const ReceivedLine &)> itemAndSupplierCosts;
    // The item master's costs of one component of a package line, after the
    // component's balance row is written.
    std::function<void(documents::PostingContext &, const ReceivedLine &, const PackageComponent &)>
        componentItemCosts;
    // Whether the two steps above read the balance rows: then the posting
    // writes each line's rows before its steps run (one statement a row);
    // steps that read none let it write the rows several a statement.
    bool costStepsReadBalances = true;
    // Takes a note in transit back out of transit (its lines' transit
    // quantities, S_TRANSIT "F", the log row), on the connection given,
    // inside the caller's transaction, while the note still has the status
    // the posting starts from.
    std::function<void(db::Database stk, const QString &id, const QString &status, const QString &user,
                       bool keepTypedExpiry)>
        reverseTransit;
};

// The registered steps; members not registered are empty.
PostingSteps &RegisteredPostingSteps();

// Who starts a posting (the engine's rule: the Update button asks for
// confirmation, the batch command does not, any other caller stops after
// the checks).
using PostSender = documents::PostSender;

// Posts the window's current note; true when it was posted or locked.
using PostCommand = std::function<bool(TfrmReceiving &, PostSender)>;
void RegisterPostCommand(PostCommand command);
// The registered command; empty while none is registered.
const PostCommand &RegisteredPostCommand();

} // namespace receiving
