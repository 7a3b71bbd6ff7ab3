#pragma once
// The promotions' data: numbering, new headers, lines, free items, quantity
// rows, validation, activation, deactivation and the carry-over of a saved
// header into its rows and the items it stamped.
//
// A promotion reaches the tills only through the item data: activation
// stamps its type, code and description into each line's item and into the
// item's price rows at the promotion's level and moves the item's change
// stamp. So a line names exactly the item picked (filled by key, never by a
// barcode that may be empty), and a line leaves only together with its
// stamps (its deactivation and its delete are one unit).
//
// Every press is one transaction. Validation and activation stop at the
// first error and roll back whole, so a second press does the whole
// promotion again. Adding and clearing go on after a failed row: that row
// alone is rolled back to its savepoint and its error reported.
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <stdexcept>
#include <vector>

namespace promotions {

// ---- kinds ------------------------------------------------------------------------------------

struct Kind {
    QString type;       // "BX"
    QChar letter;       // 'B': first character of the code
    QString title;      // page title
    QString line;       // description line on the page
    int page = 0;       // 1, 2, 4, 5: the number in the page's component names
};

const std::array<Kind, 4> &Kinds();
// The kind of a type ("BX" ...); throws std::invalid_argument for another text.
const Kind &KindOf(const QString &type);

// ---- texts ------------------------------------------------------------------------------------

inline const QString RecordNotFoundMessage = QStringLiteral("Record not found !");
inline const QString RecordDuplicatedMessage = QStringLiteral("Record duplicated !");
inline const QString FieldMissingMessage = QStringLiteral("Field missing !");
inline const QString PromotionDeleteDeniedMessage = QStringLiteral("Delete Denied !\n\rUser not allow delete record.");
inline const QString OneDiscountMessage = QStringLiteral("1 discount allow only !");
inline const QString RecordSavedMessage = QStringLiteral("Record Save !");
// A kind whose five-digit numbers are all issued: a sixth digit would be cut
// back to a code in use, and every later insert of the kind would fail.
inline const QString CodesUsedUpMessage =
    QStringLiteral("No promotion code left !\r\nEvery number of this kind (up to 99999) has been issued.");

inline const QString PassRemark = QStringLiteral("Pass");
inline const QString ActivatedRemark = QStringLiteral("(activated)");

class CodesUsedUp : public std::runtime_error {
public:
    CodesUsedUp() : std::runtime_error(CodesUsedUpMessage.toStdString()) {}
};

// ---- numbering and new headers ----------------------------------------------------------------

// The next code of a kind from its "OFFR" counter row in STK_REFERENCE, as
// shown when a header starts (TakeCode takes it when the header is saved):
// letter + the stored number + 1 padded to five digits; "B00001" when the
// kind has no row. Throws CodesUsedUp once 99999 has been issued.
QString NextCode(db::Database stk, const Kind &kind);
// Takes the next code of a kind inside the caller's transaction over the
// stock and application databases, the one that inserts the header: the
// counter row is read WITH LOCK, moved on, and held until that transaction
// ends, so two users starting a promotion of one kind at once each get their
// own code. Throws CodesUsedUp, and another user's write met on the counter
// row (LockTimeout: the caller runs its transaction again). An error of the
// counter's own write comes back as its text, with the code: the header is
// saved all the same.
struct TakenCode {
    QString code;
    QString counterError;
};
TakenCode TakeCode(db::Database stk, db::Database app, const Kind &kind);
// The level of new headers: M_DEFAULTPRICE of the default store, "1.NORM"
// when that store is missing.
QString DefaultLevel(db::Database sys, const QString &defaultStore);

// Times of the day sit on the zero date (30/12/1899).
QDateTime TimeOfDay(const QTime &time);

struct Header {
    QString type, level, code, desc, odesc;
    QString dateActive;
    QDateTime dateFrom, dateTo;
    QString timeActive;
    QDateTime timeFrom, timeTo;
    QString dateActive2;
    QDateTime dateFrom2, dateTo2;
    QString timeActive2;
    QDateTime timeFrom2, timeTo2;
    QString allStore, status;
};

// The values of a new header: today, all day, every store, status "C".
Header NewHeader(const Kind &kind, const QString &code, const QString &level, const QDate &today);
// Reads a stored header; throws db::DbError when it is missing.
Header ReadHeader(db::Database app, const QString &type, const QString &code);

// ---- lines, free items and quantity rows ------------------------------------------------------

// An item the picker returned: its barcode (empty for an item without one)
// and its key.
struct PickedItem {
    QString barcode;
    QString pluLinkId;
};

// What a press that goes on after a failed row reports: one text per failed row.
struct RowErrors {
    QStringList texts;
    int written = 0;
};

// "Add Item": one line per picked item not yet in the promotion (compared by
// barcode, by key when the barcode is empty), filled from the header and by
// the item's key from the item master and its price row at the level.
RowErrors AddLines(db::Database app, const Header &header, const std::vector<PickedItem> &picked,
                   const QDateTime &now);
// "Get Item": the same for the free items of a BX promotion; no price.
RowErrors AddFreeItems(db::Database app, const Header &header, const std::vector<PickedItem> &picked,
                       const QDateTime &now);

// One line of a promotion, as the window's current row names it.
struct LineRef {
    QString type, code, pluLinkId, barcode;
    QVariant seq;
};
// "Delete": the line's deactivation and its delete, one transaction; throws
// db::DbError and leaves line and stamps when either fails.
void DeleteLine(db::Database app, const LineRef &line);
// "Clear All": every line of the promotion, each deactivated and deleted as
// one unit (a savepoint); a line whose unit fails stays and its error (with
// the failing statement) is reported.
RowErrors ClearLines(db::Database app, const QString &type, const QString &code);
// Free items: no item stamps.
void DeleteFreeItem(db::Database app, const LineRef &item);
void ClearFreeItems(db::Database app, const QString &code);

// "Add" of the quantity rows: false (nothing written) when a QD promotion
// has its one row already.
bool AddQtyRow(db::Database app, const Header &header, const QDateTime &now);
void ClearQtyRows(db::Database app, const QString &code);

// ---- validation, activation, carry-over -------------------------------------------------------

// Marks every line not yet activated "Pass" or with the promotion holding
// its item. One transaction.
void Validate(db::Database app, const QString &type, const QString &code, const QDateTime &now);
// Stamps the items and price rows at the header's level of every line not
// yet activated and marks it "(activated)". One transaction. Returns the
// number of lines activated.
int Activate(db::Database app, const QString &type, const QString &code, const QDateTime &now);
// The statements of one line's deactivation in the current transaction:
// clears the stamps that still name this promotion and moves the item's
// change stamp when any was cleared. Returns the rows cleared.
int Deactivate(db::Database app, const QString &type, const QString &code, const QString &pluLinkId);
// The saved header's description, level, windows (and status) into its
// lines, free items, quantity rows and stamped items: the terms of `changed`
// (the header's columns its save changed), as the header holds them in the
// transaction (the caller's, else one of its own).
void CarryOver(db::Database app, const QString &type, const QString &code, const QStringList &changed);

// A saved price row of an item: its price into one line of the same item
// and level (registered with the item master's price-row hook).
void PriceRowSaved(db::Database app, const QString &pluLinkId, const QString &level, double price);

} // namespace promotions
