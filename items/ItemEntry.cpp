/*
 * Checks and converts what is typed for an item before it is saved. The guards read the current
 * row or the database and answer yes or no, most of the refusals being shown here. The automatic
 * code takes two steps: the highest saved code of a prefix is looked up, then a counter row shared
 * by the workstations is moved past it, so that two of them do not draw the same number. The
 * remaining helpers build list statements, copy tax settings into the item row, and write or read
 * the fixed-position status texts.
 */
#include "items/ItemEntry.h"
#include "platform/numbers/Numbers.h"

#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/db/Statements.h"
#include "platform/db/WriteConflicts.h"
#include "platform/ui/Dialogs.h"
#include "shell/UserLinkFilter.h"
#include "shell/uni_Common.h"

#include <QDir>
#include <QFileInfo>

namespace {

void errorCancel(const QString &text)
{
    ui::Dialogs::instance().message(text, ui::MsgType::Error, ui::Cancel);
}

// A typed prefix goes into a LIKE pattern as literal text.
QString likeLiteral(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        // The backslash is escaped as well, because NextItemCode names it as the ESCAPE character.
        // A prefix "A_1" becomes "A\_1", so its underscore matches an underscore and not just
        // anything.
        if (c == '\\' || c == '%' || c == '_')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

// ---- type change ----------------------------------------------------------------------

bool TypeChangeAllowed(TdmStock &dm)
{
    // With no current row there is nothing to protect. Type NF passes without a look at the stock,
    // CS is judged by its place in the grid and by its children, and the other types by their
    // balance.
    db::Dataset &item = *dm.tblStock;
    if (item.isEmpty())
        return true;
    const QString type = item.fieldByName("M_TYPE").asString();
    const QString code = item.fieldByName("M_PLUCODE").asString();
    if (type == "NF")
        return true;
    if (type == "CS") {
        // Row and column -1 mark the parent of an attribute-and-size family; ItemRules::prepareRow
        // writes that pair for a CS item without a remark.
        const bool parent =
            item.fieldByName("M_CS_ROW").asInteger() == -1 && item.fieldByName("M_CS_COL").asInteger() == -1;
        if (!parent) {
            ui::showError("Change Denied !\r\nAttribute and Size child item cannot change to other type after created.");
            return false;
        }
        // the rule asks for more than one row: a single remark holder does not block
        const QVariant rows =
            db::scalar(dm.CoStockDB, "SELECT COUNT(*) FROM MAS_STOCK WHERE M_REMARK = ?", {code});
        if (rows.toLongLong() > 1) {
            ui::showError("Change Denied !\r\nCannot change to other type after Attribute and Size Child Items created.");
            return false;
        }
        return true;
    }
    const double balance =
        db::scalar(dm.CoStockStkDB, "SELECT SUM(S_BALANCE) FROM STK_MOVEMENT WHERE S_PLUCODE = ?", {code}).toDouble();
    if (balance != 0) {
        errorCancel("Not Zero Balance Quantity !\r\nOnly zero balance quantity allow to do Type change.");
        return false;
    }
    return true;
}

bool TypeAllowsSerials(const QString &typeWords)
{
    // The whole text is compared after upper-casing: "Normal Item" is accepted, but an extra blank
    // inside or around the words gives false.
    const QString t = typeWords.toUpper();
    return t == "NORMAL ITEM" || t == "ATTRIBUTE & SIZE" || t == "COUNTABLE PACKAGE" || t == "UN-COUNTABLE PACKAGE";
}

// ---- codes ----------------------------------------------------------------------------

QString CompleteTypedCode(const ItemSwitches &s, const QString &kind, const QString &text)
{
    return CompleteEanCode(text.trimmed(), kind, s.PLU_CODE_EAN_8, s.PLU_CODE_EAN_13, s.BARCODE_EAN_8,
                           s.BARCODE_EAN_13, s.ALU_EAN_8, s.ALU_EAN_13);
}

// ---- automatic code ---------------------------------------------------------------------

QString AutoCodePattern(const ItemSwitches &s, const QString &prefix)
{
    const int digits = s.AUTO_PLUCODE_CODE;
    // An underscore in LIKE stands for exactly one character, so the pattern finds codes of one
    // length, and a negative digit count adds none.
    QString pattern = likeLiteral(prefix) + QString(qMax(0, digits), '_');
    const int length = int(prefix.size()) + digits;
    // The length counts the prefix as typed, not its escaped form. With prefix "20", five digits
    // and PLU_CODE_EAN_8 on, 2 + 5 = 7, so the pattern is "20" and six underscores and matches
    // codes of eight characters.
    if ((length == 7 && s.PLU_CODE_EAN_8 == "T") || (length == 12 && s.PLU_CODE_EAN_13 == "T"))
        pattern += '_';
    return pattern;
}

namespace {

// One increment of the counter row of a prefix and width, which starts from
// (and never falls behind) `atLeast`, the highest code of the prefix saved
// so far: what it gives no other draw has given, whichever workstation drew.
// A caller's transaction on the connection holds the draw; else it commits
// at once, so a code drawn and never saved is passed over.
qulonglong drawItemNumber(db::Database app, const QString &prefix, int digits, qulonglong atLeast)
{
    // MAXVALUE takes the larger of the counter and the saved code before adding one. A counter at
    // 41 with saved code 57 gives 58; a counter at 60 with the same code gives 61.
    static const QString Increment = QStringLiteral(
        "UPDATE MAS_STOCK_AUTOCODE SET M_LAST = MAXVALUE(M_LAST, ?) + 1 WHERE M_PREFIX = ? AND M_DIGITS = ?");
    static const QString FirstRow =
        QStringLiteral("INSERT INTO MAS_STOCK_AUTOCODE (M_PREFIX, M_DIGITS, M_LAST) VALUES (?, ?, ?)");
    static const QString Drawn =
        QStringLiteral("SELECT M_LAST FROM MAS_STOCK_AUTOCODE WHERE M_PREFIX = ? AND M_DIGITS = ?");
    const auto draw = [&] {
        // No row updated means that this prefix and width have no counter yet, so the first row is
        // made with the number already drawn: with nothing saved it starts at 1. The select then
        // reads back what this transaction wrote.
        if (db::exec(app, Increment, {qlonglong(atLeast), prefix, digits}) == 0)
            db::exec(app, FirstRow, {prefix, digits, qlonglong(atLeast + 1)});
        return db::scalar(app, Drawn, {prefix, digits}).toULongLong();
    };
    // Inside a caller's transaction there is a single try. A conflict goes out to the caller,
    // since the work done before it belongs to a transaction that this function may not restart.
    if (db::detail::inTransaction(app))
        return draw();
    // The limit keeps a steady conflict from looping without end; the last error is then passed
    // on. A lock timeout that is no update conflict is passed on at once.
    constexpr int Attempts = 50;
    for (int attempt = 1;; ++attempt) {
        try {
            // Each attempt opens its own transaction, so a repeated draw starts anew after the one
            // that failed.
            db::Transaction tx(app);
            const qulonglong drawn = draw();
            tx.commit();
            return drawn;
        } catch (const db::KeyViolation &) {
            // another workstation made the prefix's first row: draw after it
            if (attempt >= Attempts)
                throw;
        } catch (const db::LockTimeout &e) {
            // another workstation's draw committed while this one waited
            if (!db::isUpdateConflict(e) || attempt >= Attempts)
                throw;
        }
    }
}

} // namespace

std::optional<QString> NextItemCode(db::Database app, const ItemSwitches &s, const QString &prefix)
{
    if (prefix.size() != s.AUTO_PLUCODE_PREFIX) {
        ui::showError(InvalidPrefixMessage.arg(s.AUTO_PLUCODE_PREFIX));
        return std::nullopt;
    }
    const int digits = qMax(0, s.AUTO_PLUCODE_CODE);
    // The matching codes have the same length and their running part is padded with zeros, so for
    // digits the order as text is also the order as numbers and the first row holds the highest.
    const QVariant highest = db::scalar(app,
                                        "SELECT FIRST 1 DISTINCT M_PLUCODE FROM MAS_STOCK WHERE M_PLUCODE LIKE ? "
                                        "ESCAPE '\\' ORDER BY M_PLUCODE DESC",
                                        {AutoCodePattern(s, prefix)});
    qulonglong saved = 0;
    if (!highest.isNull()) {
        const QString last = highest.toString();
        // Taking just the running digits leaves a check digit out: with prefix "20" and five
        // digits, "20000418" gives "00041".
        const QString running = last.mid(prefix.size(), digits);
        // An empty running part counts as not a number. The limit of 128 shuts out the digits of
        // other scripts, which isDigit alone would accept.
        bool number = !running.isEmpty();
        for (const QChar c : running)
            number = number && c.isDigit() && c.unicode() < 128;
        if (!number) {
            ui::showError("Not A Nemeric Value !\r\nLast Plu Code : " + last);
            return std::nullopt;
        }
        // This is tested before the draw, so a range whose highest saved code is all nines does
        // not move the counter.
        if (running == QString(running.size(), '9')) {
            ui::showError("Sku Code Full !\r\nLast Plu Code : " + last);
            return std::nullopt;
        }
        saved = qulonglong(numbers::readWhole(running, nullptr, 0, qint64(numbers::LargestNumber)));
    }
    // The number is padded to the width: 42 with prefix "20" and five digits gives "2000042". No
    // check digit is added here.
    const auto code = [&](qulonglong n) { return prefix + QString::number(n).rightJustified(digits, '0'); };
    const qulonglong next = drawItemNumber(app, prefix, digits, saved);
    // The counter can be ahead of the saved codes, because draws that were not saved count too, so
    // the width is tested again: with five digits, 100000 has six and is refused.
    if (digits > 0 && QString::number(next).size() > digits) {
        ui::showError("Sku Code Full !\r\nLast Plu Code : " + code(next - 1));
        return std::nullopt;
    }
    return code(next);
}

// ---- linkage lists --------------------------------------------------------------------

QString LinkageListSql(int kind, bool descriptionFirst)
{
    // The blank first entry lets the kind serve as the index; RebuildLinkageList orders its lists
    // the same way, and the two must stay in step.
    static const char *const tables[] = {"", "Mas_Brand", "Mas_Category", "Mas_Group", "Mas_Department",
                                         "Mas_Measurement"};
    if (kind < 1 || kind > 5)
        return QString();
    const QString order = descriptionFirst ? "Order By M_Desc" : (kind == 5 ? "Order By M_Code" : "Order By M_CODE");
    // The order clause is appended directly to UserLinkSQL, so that text has to end where an ORDER
    // BY can follow.
    if (kind == UserLinkType && kind != 5 && !UserLinkSQL.isEmpty())
        return UserLinkSQL + order;
    return QString("Select M_Code, M_Desc, M_ODesc From %1\r\n").arg(tables[kind]) + order;
}

void RebuildLinkageList(TdmStock &dm, int kind, bool descriptionFirst)
{
    // The position in this list is the kind, as in the table names of LinkageListSql. The range is
    // tested before the list is indexed, and the query is closed before its statement is replaced.
    db::Query *lists[] = {nullptr, dm.tblBrand, dm.tblCategory, dm.tblGroup, dm.tblDepartment, dm.tblMeasurement};
    if (kind < 1 || kind > 5)
        return;
    db::Query &list = *lists[kind];
    list.close();
    list.setSql(LinkageListSql(kind, descriptionFirst));
    list.open();
}

CaptionLookup CaptionLookupOf(const QString &caption)
{
    // The caption must match exactly, capitals included: "Stock SHELF" is found, "Stock Shelf"
    // gives an empty table and field.
    static const struct {
        const char *caption, *table, *field;
    } list[] = {{"Brand", "MAS_BRAND", "M_BRAND"},           {"Category", "MAS_CATEGORY", "M_CATEGORY"},
                {"Group", "MAS_GROUP", "M_GROUP"},           {"Department", "MAS_DEPARTMENT", "M_DEPARTMENT"},
                {"UOM", "MAS_MEASUREMENT", "M_STOCKPACK"},   {"Stock SHELF", "MAS_SHELF", "M_SHELF"}};
    for (const auto &l : list)
        if (caption == l.caption)
            return {l.table, l.field};
    return {};
}

// ---- tax codes --------------------------------------------------------------------------

namespace {

// Copies the transaction and group of an active tax symbol into the output or input fields of the
// item. The output side goes on to find the group's code outside tax system '1' and ticks the
// matching tax box.
void fillTax(TdmStock &dm, db::Dataset &item, const QString &symbol, const QString &transaction, bool output)
{
    const char *transField = output ? "M_GST_TRANS_OUTPUT" : "M_GST_TRANS_INPUT";
    const char *typeField = output ? "M_GST_TYPE_OUTPUT" : "M_GST_TYPE_INPUT";
    const std::vector<db::Row> found =
        db::rows(dm.CoStockDB,
                 "SELECT M_TAX_TRANSACTION, M_TAX_GROUP FROM MAS_TAX WHERE M_TAX_SYSTEM = '1' "
                 "AND M_TAX_TRANSACTION = ? AND M_ACTIVE = 'T' AND M_TAX_SYMBOL = ?",
                 {transaction, symbol});
    // An unknown or inactive symbol clears the two fields and returns before the tax boxes, which
    // keep their ticks.
    if (found.empty()) {
        item.fieldByName(transField).clear();
        item.fieldByName(typeField).clear();
        return;
    }
    const QString group = found.front().at(1).toString();
    item.fieldByName(transField).setValue(found.front().at(0).toString());
    item.fieldByName(typeField).setValue(group);
    if (!output)
        return;
    const QVariant code = db::scalar(
        dm.CoStockDB, "SELECT FIRST 1 M_CODE FROM MAS_TAX WHERE M_TAX_SYSTEM <> '1' AND M_TAX_GROUP = ? ORDER BY M_CODE",
        {group});
    // A group without such a code leaves the four boxes as they were.
    if (code.isNull())
        return;
    // A code "tax2 " is read as "TAX2", which sets M_TAX2 to T and the other three to F. A code
    // that is none of TAX1 to TAX4 sets all four to F.
    const QString box = code.toString().trimmed().toUpper();
    for (int i = 1; i <= 4; ++i)
        item.fieldByName(QString("M_TAX%1").arg(i)).setValue(box == QString("TAX%1").arg(i) ? "T" : "F");
}

} // namespace

void FillOutputTax(TdmStock &dm, db::Dataset &item, const QString &symbol)
{
    fillTax(dm, item, symbol, "O", true);
}

void FillInputTax(TdmStock &dm, db::Dataset &item, const QString &symbol)
{
    fillTax(dm, item, symbol, "I", false);
}

// ---- pictures ---------------------------------------------------------------------------

QString PictureSizeRefusal(qint64 size, qint64 limit)
{
    // A file of exactly the limit is accepted.
    if (size <= limit)
        return QString();
    return "File Over Size !\r\nPlease reduce the file size.\r\n\r\nGraphic File Size : " +
           db::formatFloat("###,###,##0", double(size)) + " bytes" + "\r\n" +
           "Maximum File Size : " + db::formatFloat("###,###,##0", double(limit)) + " bytes";
}

bool IsPlainPictureName(const QString &name)
{
    const QString n = name.trimmed();
    // The two dots are refused anywhere in the name, so "a..b.jpg" fails too, and the colon rules
    // out a drive letter.
    if (n.isEmpty() || n == "." || n.contains("..") || n.contains('/') || n.contains('\\') || n.contains(':'))
        return false;
    return !QDir::isAbsolutePath(n);
}

QString PictureFile(const QString &folder, const QString &name)
{
    if (!IsPlainPictureName(name))
        return QString();
    // The check trimmed its own copy, so the name is trimmed again before it is joined to the
    // folder.
    return QDir(QDir::fromNativeSeparators(folder)).filePath(name.trimmed());
}

// ---- open price and scale settings ----------------------------------------------------

QString OpenPriceStatus(bool openPrice, bool negative)
{
    // Open price on and negative off gives "10" followed by eighteen zeros.
    return PadR(QString(openPrice ? "1" : "0") + (negative ? "1" : "0"), 20, '0');
}

QString ScaleStatus(int salesMode, int shelfLifeDays, int dateFlag)
{
    // Sales mode 1, shelf life 30 and date flag 3 give "10303" and fifteen zeros. ParseScaleStatus
    // reads by position, so mode and flag must be one digit each; the shelf life is held within 0
    // to 999 to fill exactly three.
    return PadR(QString::number(salesMode) + QString("%1").arg(qBound(0, shelfLifeDays, 999), 3, 10, QChar('0')) +
                    QString::number(dateFlag),
                20, '0');
}

ScaleSettings ParseScaleStatus(const QString &status)
{
    // Reads the places ScaleStatus writes: one character for the mode, three for the shelf life,
    // one for the date flag. The padding behind them is ignored.
    ScaleSettings s;
    s.salesMode = int(numbers::readWhole(status.mid(0, 1), nullptr, 0, 9));
    s.shelfLife = int(numbers::readWhole(status.mid(1, 3), nullptr, 0, 999));
    s.dateFlag = int(numbers::readWhole(status.mid(4, 1), nullptr, 0, 9));
    return s;
}

bool ScaleSettingsShown(const QString &type, const QString &pluWithPrice, const QString &pluWithWeight)
{
    // The type must be written in capitals, while the two switches may be in either case; one of
    // them is enough.
    return (type == "PP" || type == "PW") &&
           (pluWithPrice.toUpper() == "T" || pluWithWeight.toUpper() == "T");
}

// ---- extra barcodes -----------------------------------------------------------------------

void StampItemDate(db::Database app, const QString &plulinkid, const QDate &today)
{
    // The statement goes straight to the table, past the item dataset and its handlers, so none of
    // the save rules run. Stamps made on the same day write the same value.
    db::exec(app, "UPDATE MAS_STOCK SET M_UPDATE = ? WHERE M_PLULINKID = ?",
             {QDateTime(today, QTime(0, 0)), plulinkid});
}
