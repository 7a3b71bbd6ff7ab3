#pragma once
// Posting held stock takes in one run: every held document of a store, or
// of several stores chosen in a dialog. Each goes through the ordinary
// posting as a batch (no question, no test for lines, a busy store written
// to the day's mass posting log instead of a message box, no PDF copy).
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/db/Connection.h"

class TdmStockTake;

namespace stocktake {

extern const QString BatchQuestionText;        // "Are you sure want to Batch Update [Hold]?"
extern const QString ByStoreQuestionText;      // "Are you sure want to Batch Update [Hold] by selected Store?"
extern const QString NoStoreTickedText;        // "No record Specified !\r\nPlease select at least one store."
extern const QString BatchDoneText;            // "Document updated done!"

// The mass posting log: <program folder>/Log/MassStockTake_Log/yyyymmdd.txt,
// one line per entry, "yyyy-mm-dd hh:mm:ss AM " + text. Throws
// std::runtime_error("Cannot create " + folder) when the folder cannot be made.
void Write_Log(const QString &text, const QDateTime &now = QDateTime::currentDateTime());
QString MassLogFile(const QDate &day);

// Whose documents a user's lists show: a user with item links sees only the
// documents made under their code (S_USER) or, with documents viewed by user
// group, under their group (S_APPROVE_NAME_1); any other user sees all
// (empty field).
struct DocumentOwner {
    QString field, value;
};
DocumentOwner ListedOwner(int userLinkType, const QString &viewByGroup, const QString &user, const QString &group);

// The stores with held stock takes (of the owner, when one is given), in
// store-code order.
QStringList ListStore(db::Database stk, const DocumentOwner &owner = {});

// What the progress window shows of the document being posted.
struct BatchDocument {
    QString store, refNo, remark, count;   // count: i + " / " + n
};

// Posts the held stock takes of the module's store: n = the held documents
// at the start; each pass posts the current one (the first held by number),
// so a document that stays held (busy store, rolled back) is taken again.
// No question is asked; a busy store goes to the mass posting log, every
// other refusal or roll-back shows its message box. A refusal before the
// transaction other than a busy store ends the run, and so does
// `checkSerials` (the serial check of the document about to be posted)
// answering false. Only the owner's documents are taken (what the user's
// Hold list shows), never another user's. Returns the number posted.
int BatchUpdateHold(TdmStockTake &dm, const std::function<void(const BatchDocument &)> &showDocument = {},
                    const std::function<bool(const QString &id)> &checkSerials = {},
                    const DocumentOwner &owner = {});

} // namespace stocktake
