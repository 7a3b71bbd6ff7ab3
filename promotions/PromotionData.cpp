/*
 * Keeps the promotions' data in the database: draws codes, reads headers, and adds, checks,
 * activates and clears their lines, free items and quantity rows. A header comes first, since
 * adding lines, free items or quantity rows locks and re-reads it and copies its terms into the
 * new rows. Activate then stamps the promotion onto the item and price rows, and Deactivate takes
 * that stamp off again when a line goes. The loops that add or clear rows share one transaction
 * with a savepoint per row, so a bad row is reported while the good ones are kept. CarryOver
 * brings later header changes to the copies.
 */
#include "promotions/PromotionData.h"
#include "platform/numbers/Numbers.h"

#include "platform/db/Errors.h"
#include "platform/db/SharedRows.h"
#include "platform/db/Sql.h"
#include "platform/db/Statements.h"
#include "shell/uni_Common.h"

#include <QCoreApplication>
#include <optional>

namespace promotions {

namespace {

// With the kind's letter as S_DOCUMENT, this store code finds the kind's counter row in
// STK_REFERENCE.
const QString CounterStore = QStringLiteral("OFFR");
const QString DefaultLevelWhenNoStore = QStringLiteral("1.NORM");
// The largest number that fits the five digits of a code, as in "B99999".
constexpr int LastNumber = 99999;

// An empty text goes to the database as no value, as a field left empty
// does: a required column then refuses it.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// A database error gives its own text; for other exceptions what() is read as UTF-8.
QString errorText(const std::exception &e)
{
    if (const auto *dbError = dynamic_cast<const db::DbError *>(&e))
        return dbError->text();
    return QString::fromUtf8(e.what());
}

// One row of a loop that goes on after a failed row: the row's writes stand
// or fall together, without ending the transaction of the press.
class RowSavepoint {
public:
    // Each row sets the same savepoint name anew, so a transaction must be open and two of these
    // objects must not be nested.
    explicit RowSavepoint(db::Database app) : m_app(app) { db::exec(m_app, "SAVEPOINT PROMOTION_ROW"); }
    void release()
    {
        // The flag is set only after the release went through; if the release throws, the
        // destructor still undoes the row.
        db::exec(m_app, "RELEASE SAVEPOINT PROMOTION_ROW");
        m_done = true;
    }
    ~RowSavepoint()
    {
        if (!m_done) {
            // A destructor that lets an exception out ends the program, so a failed rollback has
            // to be swallowed here.
            try {
                db::exec(m_app, "ROLLBACK TO SAVEPOINT PROMOTION_ROW");
            } catch (...) {
                // the transaction itself is gone: the press rolls back whole
            }
        }
    }

private:
    db::Database m_app;
    bool m_done = false;
};

// The 32 values are bound by position, so a change of columns must be made in AddLines too. A line
// starts with quantity 1 and a NULL remark, which counts as not yet activated.
const QString LineInsertSql = QStringLiteral(
    "INSERT INTO MAS_PROMOTION_GROUP (M_PROMTYPE, M_LEVEL, M_CODE, M_DESC, M_ODESC, M_DATEACTIVE, M_DATEFROM,"
    " M_DATETO, M_TIMEACTIVE, M_TIMEFROM, M_TIMETO, M_DATEACTIVE2, M_DATEFROM2, M_DATETO2, M_TIMEACTIVE2,"
    " M_TIMEFROM2, M_TIMETO2, M_PLUCODE, M_LINKCODE, M_PLULINKID, M_BARCODE, M_PLUDESC, M_PLUDESC2, M_PLUCOLOR,"
    " M_PLUSIZE, M_QTY, M_MIX_MATCH, M_PRICE, M_PROMDISCAMT, M_PROMDISCAMT2, M_DISCPRICE, M_DISCPCT,"
    " M_DISCPRICE2, M_DISCPCT2, M_REMARK, M_SEQ, M_COST, M_BELOWCOST, M_UPDATE)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, 0, 0, 0, 0,"
    " NULL, ?, ?, 'T', ?)");

// The order differs from LineInsertSql: the sequence number comes third and the barcode stands
// before the link code. The quantity is the literal 1.
const QString FreeItemInsertSql = QStringLiteral(
    "INSERT INTO MAS_PROMOTION_ITEM (M_PROMTYPE, M_CODE, M_SEQ, M_DESC, M_ODESC, M_PLUCODE, M_BARCODE, M_LINKCODE,"
    " M_PLULINKID, M_LEVEL, M_QTY, M_PRICE, M_UPDATE, M_PLUCOLOR, M_PLUSIZE, M_PLUDESC, M_PLUDESC2)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?)");

// readItem takes these columns by position, so the two must change together.
const QString ItemSql = QStringLiteral(
    "SELECT M_PLUCODE, M_DESC, M_ODESC, M_COLOR, M_SIZE, M_LINKCODE, M_PLULINKID, M_BARCODE, M_UNITCOST"
    " FROM MAS_STOCK WHERE M_PLULINKID = ?");

struct ItemData {
    bool found = false;
    QString plucode, desc, odesc, color, size, linkcode, pluLinkId, barcode;
    // Kept as a QVariant so that a NULL cost stays NULL in the line instead of turning into 0.
    QVariant unitCost;
};

// An unknown key is no error: `found` stays false, and the adding methods then write NULL into the
// item's columns.
ItemData readItem(db::Database app, const QString &pluLinkId)
{
    ItemData item;
    const std::vector<db::Row> found = db::rows(app, ItemSql, {pluLinkId});
    if (found.empty())
        return item;
    const db::Row &r = found.front();
    item.found = true;
    item.plucode = r.at(0).toString();
    item.desc = r.at(1).toString();
    item.odesc = r.at(2).toString();
    item.color = r.at(3).toString();
    item.size = r.at(4).toString();
    item.linkcode = r.at(5).toString();
    item.pluLinkId = r.at(6).toString();
    item.barcode = r.at(7).toString();
    item.unitCost = r.at(8);
    return item;
}

// The once-per-promotion test: by barcode, or by key for an item without one.
bool alreadyIn(db::Database app, const QString &table, const QString &type, const QString &code,
               const PickedItem &picked)
{
    // With a barcode the key is not compared, so one item can stand in a promotion several times
    // under different barcodes, once for each.
    if (!picked.barcode.isEmpty())
        return db::exists(app, "SELECT M_PLUCODE FROM " + table + " WHERE M_PROMTYPE = ? AND M_CODE = ? AND M_BARCODE = ?",
                          {type, code, picked.barcode});
    return db::exists(app,
                      "SELECT M_PLUCODE FROM " + table + " WHERE M_PROMTYPE = ? AND M_CODE = ? AND M_PLULINKID = ?"
                      " AND (M_BARCODE IS NULL OR M_BARCODE = '')",
                      {type, code, picked.pluLinkId});
}

// Held by every press that adds lines to the promotion, until it commits:
// two users adding at once take turns, so the second sees the first's lines
// in its once-per-promotion test and numbers after them. False (with the
// reason in `errors`) when the other user keeps it past the wait.
bool holdPromotion(db::Database app, const QString &type, const QString &code, RowErrors &errors)
{
    // A missing header locks no row and still gives true; the ReadHeader that follows reports it.
    // A database error of any sort ends up in `errors`, not just a lock that was waited for too
    // long.
    try {
        db::rows(app, "SELECT M_CODE FROM MAS_PROMOTION WHERE M_PROMTYPE = ? AND M_CODE = ? WITH LOCK", {type, code});
        return true;
    } catch (const db::DbError &e) {
        errors.texts << e.text();
        return false;
    }
}

// (read after holdPromotion, in the same transaction)
int lastSeq(db::Database app, const QString &table, const QString &type, const QString &code)
{
    // MAX over no lines is NULL, which toInt turns into 0, so the first line gets number 1.
    return db::scalar(app, "SELECT MAX(M_SEQ) FROM " + table + " WHERE M_PROMTYPE = ? AND M_CODE = ?", {type, code})
        .toInt();
}

// Identifies one line (lines carry no key of their own).
// (an empty key or barcode and none at all are alike, as the grid shows them)
const QString LineWhere = QStringLiteral(
    " WHERE M_PROMTYPE = ? AND M_CODE = ? AND M_SEQ IS NOT DISTINCT FROM ?"
    " AND COALESCE(M_PLULINKID, '') = ? AND COALESCE(M_BARCODE, '') = ?");

// The values follow the order of the placeholders in LineWhere. A missing sequence number is bound
// as NULL, which IS NOT DISTINCT FROM matches. The "%1" detour makes a null string an empty one,
// because a comparison of COALESCE(...) with NULL would match no line.
QVariantList lineKey(const LineRef &line)
{
    return {line.type, line.code, line.seq.isNull() ? QVariant() : QVariant(line.seq.toInt()),
            QVariant(QStringLiteral("%1").arg(line.pluLinkId)), QVariant(QStringLiteral("%1").arg(line.barcode))};
}

std::vector<LineRef> linesOf(db::Database app, const QString &type, const QString &code, bool notActivated)
{
    QString sql = "SELECT M_PROMTYPE, M_CODE, M_PLULINKID, M_BARCODE, M_SEQ, M_DESC FROM MAS_PROMOTION_GROUP"
                  " WHERE M_PROMTYPE = ? AND M_CODE = ?";
    // IS DISTINCT FROM also keeps lines whose remark is NULL, as new lines have it; a plain <>
    // would drop them.
    if (notActivated)
        sql += " AND M_REMARK IS DISTINCT FROM '(activated)'";
    sql += " ORDER BY M_SEQ";
    std::vector<LineRef> lines;
    for (const db::Row &r : db::rows(app, sql, {type, code})) {
        LineRef line{r.at(0).toString(), r.at(1).toString(), r.at(2).toString(),
                     r.at(3).isNull() ? QString() : r.at(3).toString(), r.at(4)};
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// ---- kinds ------------------------------------------------------------------------------------

const std::array<Kind, 4> &Kinds()
{
    // The letter opens the codes and names the counter row, so it must differ between kinds. The
    // array is static because KindOf hands out references into it.
    static const std::array<Kind, 4> kinds = {{
        {"BX", 'B', "Buy X Get Y Free",
         "a purchase of two or more articles that are the same price, you can get the y free", 1},
        {"MB", 'M', "Multibuy Offers",
         "a purchase of two or more articles at a special discount compared to the price when bought separately", 2},
        {"QP", 'Q', "Quantity Value", "a special price in which more than one of an item is purchased at the same time",
         4},
        {"QD", 'D', "Quantity Discount",
         "a special discount in which more than one of an item is purchased at the same time (1 discount allow only)",
         5},
    }};
    return kinds;
}

// The type must match exactly, in upper case; an unknown one throws rather than falling back to
// some kind.
const Kind &KindOf(const QString &type)
{
    for (const Kind &kind : Kinds())
        if (kind.type == type)
            return kind;
    throw std::invalid_argument("unknown promotion type " + type.toStdString());
}

// ---- numbering and new headers ----------------------------------------------------------------

QString NextCode(db::Database stk, const Kind &kind)
{
    // Read without a lock and with nothing written, so two callers can be given the same code;
    // TakeCode is what reserves one. A stored "00041" gives "B00042" for the letter B, and no
    // counter row gives "B00001".
    const QVariant stored = db::scalar(stk, "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = ? AND S_DOCUMENT = ?",
                                       {CounterStore, QString(kind.letter)});
    int number = 1;
    if (!stored.isNull()) {
        const int last = int(numbers::readWhole(stored.toString(), nullptr, 0, INT_MAX));
        // A stored 99998 still yields 99999; after that the kind has no code left.
        if (last >= LastNumber)
            throw CodesUsedUp();
        number = last + 1;
    }
    return QString(kind.letter) + PadL(QString::number(number), 5, '0');
}

// Steps the counter past codes that already have a header, then stores the number it settled on.
// With the counter at "00041" and B00042 already saved, it returns B00043 and the counter becomes
// "00043". The counter lives in `stk` and the headers in `app`.
TakenCode TakeCode(db::Database stk, db::Database app, const Kind &kind)
{
    // The kind's counter row is held (WITH LOCK) until the caller's
    // transaction, which inserts the header too, ends: a second user starting
    // a promotion of this kind waits here and then reads the number this one
    // took. Without a row yet, the row is made with the number; a second user
    // making it at the same moment waits for the first and then reads it.
    const QString letter(kind.letter);
    const QString lockedRead =
        QStringLiteral("SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = ? AND S_DOCUMENT = ? WITH LOCK");
    const auto lastOf = [](const std::vector<db::Row> &row) {
        // No row counts as 0, so the first code of a kind ends in 00001.
        return row.empty() ? 0 : int(numbers::readWhole(row.front().at(0).toString(), nullptr, 0, INT_MAX));
    };
    std::vector<db::Row> row = db::rows(stk, lockedRead, {CounterStore, letter});
    // a number a header already holds (saved while the counter could not be
    // written) is passed over, so a refused counter never blocks the kind
    int number = lastOf(row);
    do {
        // Tested before every step, so the search also ends when the remaining numbers are all
        // held by headers.
        if (number >= LastNumber)
            throw CodesUsedUp();
        ++number;
    } while (db::exists(app, "SELECT 1 FROM MAS_PROMOTION WHERE M_PROMTYPE = ? AND M_CODE = ?",
                        {kind.type, letter + PadL(QString::number(number), 5, '0')}));
    TakenCode taken{letter + PadL(QString::number(number), 5, '0'), QString()};
    // The counter stores the digits without the letter: "B00043" becomes "00043".
    const QString counter = taken.code.mid(1);
    // the counter statement's own error is the caller's to show; the header
    // is saved all the same. Another user's write met here goes to the caller.
    try {
        if (!row.empty()) {
            db::exec(stk, "UPDATE STK_REFERENCE SET S_REFNO = ? WHERE S_STORE_FROM = ? AND S_DOCUMENT = ?",
                     {counter, CounterStore, letter});
        } else if (!db::insertUnlessPresent(
                       stk, "INSERT INTO STK_REFERENCE (S_STORE_FROM, S_DOCUMENT, S_REFNO) VALUES (?, ?, ?)",
                       {CounterStore, letter, counter})) {
            // another user made the row meanwhile and has committed: the
            // number is drawn again after theirs
            return TakeCode(stk, app, kind);
        }
    } catch (const db::LockTimeout &) {
        // Caught ahead of the general handler, so a lock timeout does not end up in counterError
        // with a code handed out.
        throw;
    } catch (const db::DbError &e) {
        // The code is still returned; an empty counterError means that the counter was written.
        taken.counterError = e.text();
    }
    return taken;
}

// A store that is missing and a store whose level is NULL both give the fallback; an empty level
// is returned as it stands.
QString DefaultLevel(db::Database sys, const QString &defaultStore)
{
    const QVariant level = db::scalar(sys, "SELECT M_DEFAULTPRICE FROM MAS_STORE WHERE M_CODE = ?", {defaultStore});
    return level.isNull() ? DefaultLevelWhenNoStore : level.toString();
}

// Every time term carries this same day, so that two of them compare by the clock alone.
QDateTime TimeOfDay(const QTime &time)
{
    return QDateTime(QDate(1899, 12, 30), time);
}

// Builds the header in memory and writes nothing. The first date and time terms are switched on
// for the whole of `today`; the second set holds the same values but is switched off. The
// description stays empty.
Header NewHeader(const Kind &kind, const QString &code, const QString &level, const QDate &today)
{
    Header h;
    h.type = kind.type;
    h.level = level;
    h.code = code;
    // For example "BX_B00042". Lines and free items copy this text, and CarryOver finds them by
    // it, so it must not change once lines exist.
    h.odesc = kind.type + "_" + code;
    const QDateTime day(today, QTime(0, 0));
    h.dateActive = "T";
    h.dateFrom = h.dateTo = day;
    h.timeActive = "T";
    h.timeFrom = TimeOfDay(QTime(0, 0));
    h.timeTo = TimeOfDay(QTime(23, 59, 59));
    h.dateActive2 = "F";
    h.dateFrom2 = h.dateTo2 = day;
    h.timeActive2 = "F";
    h.timeFrom2 = h.timeFrom;
    h.timeTo2 = h.timeTo;
    h.allStore = "T";
    h.status = "C";
    return h;
}

// Fields are taken by position from the SELECT, so both must change together. A header that is
// gone throws; the adding methods call this outside their row loops, so the error ends the whole
// press.
Header ReadHeader(db::Database app, const QString &type, const QString &code)
{
    const std::vector<db::Row> found = db::rows(
        app,
        "SELECT M_PROMTYPE, M_LEVEL, M_CODE, M_DESC, M_ODESC, M_DATEACTIVE, M_DATEFROM, M_DATETO, M_TIMEACTIVE,"
        " M_TIMEFROM, M_TIMETO, M_DATEACTIVE2, M_DATEFROM2, M_DATETO2, M_TIMEACTIVE2, M_TIMEFROM2, M_TIMETO2,"
        " M_ALL_STORE, M_STATUS FROM MAS_PROMOTION WHERE M_PROMTYPE = ? AND M_CODE = ?",
        {type, code});
    if (found.empty())
        throw db::DbError(RecordNotFoundMessage, 0, 0);
    const db::Row &r = found.front();
    Header h;
    h.type = r.at(0).toString();
    h.level = r.at(1).toString();
    h.code = r.at(2).toString();
    h.desc = r.at(3).toString();
    h.odesc = r.at(4).toString();
    h.dateActive = r.at(5).toString();
    h.dateFrom = r.at(6).toDateTime();
    h.dateTo = r.at(7).toDateTime();
    h.timeActive = r.at(8).toString();
    h.timeFrom = r.at(9).toDateTime();
    h.timeTo = r.at(10).toDateTime();
    h.dateActive2 = r.at(11).toString();
    h.dateFrom2 = r.at(12).toDateTime();
    h.dateTo2 = r.at(13).toDateTime();
    h.timeActive2 = r.at(14).toString();
    h.timeFrom2 = r.at(15).toDateTime();
    h.timeTo2 = r.at(16).toDateTime();
    h.allStore = r.at(17).toString();
    h.status = r.at(18).toString();
    return h;
}

// ---- lines, free items and quantity rows ------------------------------------------------------

RowErrors AddLines(db::Database app, const Header &shown, const std::vector<PickedItem> &picked,
                   const QDateTime &now)
{
    RowErrors result;
    if (picked.empty())
        return result;
    // The two quantity kinds take their lines' rule from the header's status.
    const bool qtyKind = shown.type == "QP" || shown.type == "QD";
    const bool bx = shown.type == "BX";
    // The order matters: transaction, lock, header, last number. Reading the header or the number
    // before the lock could miss what another user has just committed.
    db::Transaction press(app);
    if (!holdPromotion(app, shown.type, shown.code, result))
        return result;
    // the lines take the header's terms as it holds them, not as a window shows them
    const Header header = ReadHeader(app, shown.type, shown.code);
    int seq = lastSeq(app, "MAS_PROMOTION_GROUP", header.type, header.code);
    for (const PickedItem &item : picked) {
        // Stands outside the try, so the handler notes the error first and the destructor then
        // undoes the row. If the savepoint itself cannot be set, the error leaves the loop and
        // nothing is committed.
        RowSavepoint row(app);
        try {
            // A repeated item is skipped without an error text and without being counted. An item
            // picked twice in one press is caught too, since the first insert is visible within
            // the transaction.
            if (alreadyIn(app, "MAS_PROMOTION_GROUP", header.type, header.code, item))
                continue;
            // Counted up before the insert, so a failed row leaves a gap: after 3, with the second
            // of three items failing, the lines get 4 and 6.
            ++seq;
            const ItemData data = readItem(app, item.pluLinkId);
            // Stays NULL, and is written so, when the item has no key or no price at the header's
            // level.
            QVariant price;
            if (!data.pluLinkId.trimmed().isEmpty()) {
                const std::vector<db::Row> prices = db::rows(
                    app, "SELECT M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ? AND M_LEVEL = ? ROWS 1",
                    {data.pluLinkId.trimmed(), header.level});
                if (!prices.empty())
                    price = prices.front().at(0);
            }
            // Outside BX both promotion amounts start at the normal price: a price of 12.50 is
            // written as 12.50 three times. BX lines, and items without a price, start at 0.
            QVariant discAmt = 0.0;
            if (!bx && !data.pluLinkId.trimmed().isEmpty())
                discAmt = price.isNull() ? 0.0 : price.toDouble();
            const QString mixMatch = qtyKind ? header.status : QStringLiteral("N");
            // An unknown item and an empty text both become NULL. The barcode does not go through
            // here, so a known item's empty barcode is written as an empty text; alreadyIn and
            // LineWhere treat the two alike.
            const auto itemText = [&data](const QString &value) { return data.found ? textOrNull(value) : QVariant(); };
            db::exec(app, LineInsertSql,
                     {header.type, header.level, header.code, textOrNull(header.desc), textOrNull(header.odesc),
                      header.dateActive, header.dateFrom, header.dateTo, header.timeActive, header.timeFrom,
                      header.timeTo, header.dateActive2, header.dateFrom2, header.dateTo2, header.timeActive2,
                      header.timeFrom2, header.timeTo2, itemText(data.plucode), itemText(data.linkcode),
                      itemText(data.pluLinkId), data.found ? QVariant(data.barcode) : QVariant(),
                      itemText(data.desc), itemText(data.odesc), itemText(data.color), itemText(data.size),
                      textOrNull(mixMatch), price, discAmt, discAmt, seq,
                      data.found ? data.unitCost : QVariant(), now});
            row.release();
            ++result.written;
        } catch (const std::exception &e) {
            result.texts << errorText(e);
        }
    }
    // Commits the rows that went through even when others failed; `texts` tells which errors were
    // met.
    press.commit();
    return result;
}

// Works like AddLines on the free item table, with its own once-only test and numbering, so an
// item may be both a line and a free item. Just the code of `shown` is used; the kind is fixed to
// BX.
RowErrors AddFreeItems(db::Database app, const Header &shown, const std::vector<PickedItem> &picked,
                       const QDateTime &now)
{
    RowErrors result;
    if (picked.empty())
        return result;
    db::Transaction press(app);
    if (!holdPromotion(app, "BX", shown.code, result))
        return result;
    const Header header = ReadHeader(app, "BX", shown.code);
    int seq = lastSeq(app, "MAS_PROMOTION_ITEM", "BX", header.code);
    for (const PickedItem &item : picked) {
        RowSavepoint row(app);
        try {
            if (alreadyIn(app, "MAS_PROMOTION_ITEM", "BX", header.code, item))
                continue;
            ++seq;
            const ItemData data = readItem(app, item.pluLinkId);
            const auto itemText = [&data](const QString &value) { return data.found ? textOrNull(value) : QVariant(); };
            // A known item is written with price 0; an unknown one gets a NULL price.
            db::exec(app, FreeItemInsertSql,
                     {header.type, header.code, seq, textOrNull(header.desc), textOrNull(header.odesc),
                      itemText(data.plucode), data.found ? QVariant(data.barcode) : QVariant(),
                      itemText(data.linkcode), itemText(data.pluLinkId), header.level,
                      data.found ? QVariant(0.0) : QVariant(), now, itemText(data.color), itemText(data.size),
                      itemText(data.desc), itemText(data.odesc)});
            row.release();
            ++result.written;
        } catch (const std::exception &e) {
            result.texts << errorText(e);
        }
    }
    press.commit();
    return result;
}

namespace {

// The type and code in the condition leave alone an item that another promotion has stamped since.
const QString ClearItemStampSql = QStringLiteral(
    "UPDATE MAS_STOCK SET M_PROMTYPE = '', M_PROMCODE = '', M_PROMDESC = ''"
    " WHERE M_PLULINKID = ? AND M_PROMTYPE = ? AND M_PROMCODE = ?");
// Has no condition on the level, so the stamp goes from the item's price rows at every level that
// carry this promotion. The four active flags are switched off with it.
const QString ClearPriceStampSql = QStringLiteral(
    "UPDATE MAS_STOCK_PRICE SET M_PROMTYPE = '', M_PROMCODE = '', M_PROMDESC = '',"
    " M_DATEACTIVE = 'F', M_TIMEACTIVE = 'F', M_DATEACTIVE2 = 'F', M_TIMEACTIVE2 = 'F'"
    " WHERE M_PLULINKID = ? AND M_PROMTYPE = ? AND M_PROMCODE = ?");
const QString MoveItemStampSql = QStringLiteral("UPDATE MAS_STOCK SET M_UPDATE = 'Now' WHERE M_PLULINKID = ?");
// Needs LineWhere defined above it, as these constants are built in order of definition. ROWS 1
// takes one line when several are identical.
const QString DeleteLineSql = "DELETE FROM MAS_PROMOTION_GROUP" + LineWhere + " ROWS 1";

// Runs a statement, naming it in `running` first (for the error of a row).
int run(db::Database app, const QString &sql, const QVariantList &values, QString *running)
{
    // Set before the execution, so that after a throw it still names the statement that failed.
    if (running)
        *running = sql;
    return db::exec(app, sql, values);
}

int deactivate(db::Database app, const QString &type, const QString &code, const QString &pluLinkId,
               QString *running)
{
    const int items = run(app, ClearItemStampSql, {pluLinkId, type, code}, running);
    const int prices = run(app, ClearPriceStampSql, {pluLinkId, type, code}, running);
    // The tills take only items whose change stamp moved: without it they
    // would keep applying a promotion whose line is gone.
    if (items + prices > 0)
        run(app, MoveItemStampSql, {pluLinkId}, running);
    return items + prices;
}

} // namespace

// Gives the number of item and price rows cleared, 0 when the item does not carry this promotion.
// It opens no transaction, so a caller that needs the updates to stand together must hold one.
int Deactivate(db::Database app, const QString &type, const QString &code, const QString &pluLinkId)
{
    return deactivate(app, type, code, pluLinkId, nullptr);
}

void DeleteLine(db::Database app, const LineRef &line)
{
    // One transaction, so the item cannot lose its stamp while the line stays, nor the other way
    // round.
    db::Transaction unit(app);
    Deactivate(app, line.type, line.code, line.pluLinkId);
    db::exec(app, DeleteLineSql, lineKey(line));
    unit.commit();
}

RowErrors ClearLines(db::Database app, const QString &type, const QString &code)
{
    RowErrors result;
    db::Transaction press(app);
    // The list is read in full before the first delete, activated lines included. Two identical
    // lines appear in it twice, and each pass deletes one.
    for (const LineRef &line : linesOf(app, type, code, false)) {
        RowSavepoint row(app);
        QString statement;
        try {
            deactivate(app, line.type, line.code, line.pluLinkId, &statement);
            run(app, DeleteLineSql, lineKey(line), &statement);
            row.release();
            ++result.written;
        } catch (const std::exception &e) {
            // The error text and the failing statement are joined by a carriage return in one
            // entry.
            result.texts << errorText(e) + "\r" + statement;
        }
    }
    press.commit();
    return result;
}

// There is no stamp to take off here, since Activate stamps only the items of promotion lines.
void DeleteFreeItem(db::Database app, const LineRef &item)
{
    db::exec(app,
             "DELETE FROM MAS_PROMOTION_ITEM" + LineWhere + " ROWS 1",
             lineKey(item));
}

void ClearFreeItems(db::Database app, const QString &code)
{
    db::exec(app, "DELETE FROM MAS_PROMOTION_ITEM WHERE M_PROMTYPE = 'BX' AND M_CODE = ?", {code});
}

bool AddQtyRow(db::Database app, const Header &shown, const QDateTime &now)
{
    db::Transaction press(app);
    // The lock comes before the count, so two users cannot both find a QD promotion without a row
    // and both add one. Unlike holdPromotion, a lock error here is thrown to the caller.
    db::rows(app, "SELECT M_CODE FROM MAS_PROMOTION WHERE M_PROMTYPE = ? AND M_CODE = ? WITH LOCK",
             {shown.type, shown.code});
    const Header header = ReadHeader(app, shown.type, shown.code);
    // A QD promotion that already has its one row gets no second: false is returned and nothing is
    // written.
    if (header.type == "QD" &&
        db::scalar(app, "SELECT COUNT(*) FROM MAS_PROMOTION_QTY_PRICE WHERE M_CODE = ?", {header.code}).toInt() == 1)
        return false;
    db::exec(app,
             "INSERT INTO MAS_PROMOTION_QTY_PRICE (M_CODE, M_LEVEL, M_QTY, M_PRICE, M_PRICE2, M_UPDATE)"
             " VALUES (?, ?, -1, 0, 0, ?)",
             {header.code, header.level, now});
    press.commit();
    return true;
}

void ClearQtyRows(db::Database app, const QString &code)
{
    // The rows are found by code without a type; the codes of QP and QD differ in their first
    // letter.
    db::exec(app, "DELETE FROM MAS_PROMOTION_QTY_PRICE WHERE M_CODE = ?", {code});
}

// ---- validation, activation, carry-over -------------------------------------------------------

void Validate(db::Database app, const QString &type, const QString &code, const QDateTime &now)
{
    db::Transaction press(app);
    // Activated lines are left out, so their remark is not overwritten.
    for (const LineRef &line : linesOf(app, type, code, true)) {
        QString mark = PassRemark;
        const std::vector<db::Row> item =
            db::rows(app, "SELECT M_PROMTYPE, M_PROMCODE FROM MAS_STOCK WHERE M_PLULINKID = ?", {line.pluLinkId});
        // An item already stamped by a promotion gets that promotion's name as its mark, such as
        // "MB_M00007". Activate looks only for '(activated)', so this mark informs and does not
        // hold a line back.
        if (!item.empty() && !item.front().at(1).toString().trimmed().isEmpty())
            mark = item.front().at(0).toString() + "_" + item.front().at(1).toString();
        // The mark and the time are bound first, then the five key values, as the placeholders
        // stand.
        db::exec(app, "UPDATE MAS_PROMOTION_GROUP SET M_REMARK = ?, M_UPDATE = ?" + LineWhere,
                 QVariantList{mark, now} + lineKey(line));
    }
    press.commit();
}

int Activate(db::Database app, const QString &type, const QString &code, const QDateTime &now)
{
    db::Transaction press(app);
    // Price rows are stamped only at the header's level; the item row has no level and is stamped
    // as a whole.
    const QString level =
        db::scalar(app, "SELECT M_LEVEL FROM MAS_PROMOTION WHERE M_PROMTYPE = ? AND M_CODE = ?", {type, code})
            .toString();
    // The lines to stamp, held until the press commits; only these lines are
    // marked: a line another user adds meanwhile keeps its remark, so the
    // next press stamps its item.
    const std::vector<db::Row> lines = db::rows(app,
                                                "SELECT M_PLULINKID, M_DESC, M_SEQ, M_BARCODE FROM MAS_PROMOTION_GROUP"
                                                " WHERE M_PROMTYPE = ? AND M_CODE = ?"
                                                " AND M_REMARK IS DISTINCT FROM '(activated)' ORDER BY M_SEQ WITH LOCK",
                                                {type, code});
    for (const db::Row &line : lines) {
        const QVariant key = line.at(0);
        const QVariant desc = line.at(1);
        // An earlier stamp is not tested for but replaced: an item carries one promotion, the last
        // one activated. Moving M_UPDATE is what lets the tills pick the item up.
        db::exec(app,
                 "UPDATE MAS_STOCK SET M_UPDATE = 'Now', M_PROMTYPE = ?, M_PROMCODE = ?, M_PROMDESC = ?"
                 " WHERE M_PLULINKID = ?",
                 {type, code, desc, key});
        db::exec(app,
                 "UPDATE MAS_STOCK_PRICE SET M_PROMTYPE = ?, M_PROMCODE = ?, M_PROMDESC = ?"
                 " WHERE M_PLULINKID = ? AND M_LEVEL = ?",
                 {type, code, desc, key, level});
        const LineRef ref{type, code, key.toString(), line.at(3).isNull() ? QString() : line.at(3).toString(),
                          line.at(2)};
        db::exec(app, "UPDATE MAS_PROMOTION_GROUP SET M_REMARK = '(activated)', M_UPDATE = ?" + LineWhere,
                 QVariantList{now} + lineKey(ref));
    }
    press.commit();
    // Counts the lines marked, not the item or price rows stamped.
    return int(lines.size());
}

// `changed` holds header column names, such as "M_LEVEL"; names not handled here are ignored. The
// new values come from the database, so the header must be saved before this call.
void CarryOver(db::Database app, const QString &type, const QString &code, const QStringList &changed)
{
    // a new header is saved in the transaction that takes its code: its
    // carry-over goes with it
    std::optional<db::Transaction> save;
    // A transaction is opened only when none is running; otherwise committing stays with the
    // caller.
    if (!db::detail::inTransaction(app))
        save.emplace(app);
    // the terms as the header holds them now, in this transaction; only those
    // the save changed go to the lines (the others may be another user's since)
    const Header h = ReadHeader(app, type, code);
    const bool qtyKind = h.type == "QP" || h.type == "QD";
    const std::pair<const char *, QVariant> terms[] = {
        {"M_LEVEL", h.level},          {"M_DESC", h.desc},           {"M_STATUS", h.status},
        {"M_DATEACTIVE", h.dateActive}, {"M_DATEFROM", h.dateFrom},   {"M_DATETO", h.dateTo},
        {"M_TIMEACTIVE", h.timeActive}, {"M_TIMEFROM", h.timeFrom},   {"M_TIMETO", h.timeTo}};
    QStringList sets;
    QVariantList values;
    for (const auto &[column, value] : terms) {
        if (!changed.contains(QLatin1String(column)))
            continue;
        // Lines have no status of their own here: for QP and QD it goes into M_MIX_MATCH, for the
        // other kinds it is skipped.
        if (QLatin1String(column) == QLatin1String("M_STATUS")) {
            if (!qtyKind)
                continue;
            sets << QStringLiteral("M_MIX_MATCH = ?");   // a quantity kind's lines take its status as their rule
        } else {
            sets << QLatin1String(column) + QStringLiteral(" = ?");
        }
        values << value;
    }
    // With no matching change the SET list would be empty and the statement invalid. The key is
    // appended last because its placeholder follows those of the SET list.
    if (!sets.isEmpty())
        db::exec(app, "UPDATE MAS_PROMOTION_GROUP SET " + sets.join(", ") + " WHERE M_ODESC = ?", values << h.odesc);
    const bool level = changed.contains("M_LEVEL"), desc = changed.contains("M_DESC");
    // Free items exist for BX and take over just the level and the description.
    if (h.type == "BX" && (level || desc)) {
        QStringList itemSets;
        QVariantList itemValues;
        if (level) {
            itemSets << "M_LEVEL = ?";
            itemValues << h.level;
        }
        if (desc) {
            itemSets << "M_DESC = ?";
            itemValues << h.desc;
        }
        db::exec(app, "UPDATE MAS_PROMOTION_ITEM SET " + itemSets.join(", ") + " WHERE M_ODESC = ?",
                 itemValues << h.odesc);
    }
    if (qtyKind && level)
        db::exec(app, "UPDATE MAS_PROMOTION_QTY_PRICE SET M_LEVEL = ? WHERE M_CODE = ?", {h.level, h.code});
    // The stamps hold a copy of the description, so items already activated have to follow the new
    // text.
    if (desc) {
        db::exec(app, "UPDATE MAS_STOCK SET M_PROMDESC = ? WHERE M_PROMTYPE = ? AND M_PROMCODE = ?",
                 {h.desc, h.type, h.code});
        db::exec(app, "UPDATE MAS_STOCK_PRICE SET M_PROMDESC = ? WHERE M_PROMTYPE = ? AND M_PROMCODE = ?",
                 {h.desc, h.type, h.code});
    }
    // Commits only the transaction opened above.
    if (save)
        save->commit();
}

// Brings a saved price into the copy that AddLines made in a line. The line is found by level and
// item key, whatever its promotion, and at most one is updated per call; finding none is no error.
void PriceRowSaved(db::Database app, const QString &pluLinkId, const QString &level, double price)
{
    db::exec(app, "UPDATE MAS_PROMOTION_GROUP SET M_PRICE = ? WHERE M_LEVEL = ? AND M_PLULINKID = ? ROWS 1",
             {price, level, pluLinkId});
}

} // namespace promotions
