/*
 * Builds the colour-size matrix of a parent item: a child item for each pairing of an attribute
 * (row) with a size (column). ReadParentFields takes a snapshot of the saved parent into m_parent,
 * and Create or AddLine then stores the layout and calls CreateChildItems, which writes the
 * missing children from that snapshot through writeChild. A child's codes are derived from the
 * parent's codes and the 1-based positions in the two lists, so those positions must not shift
 * once children exist. Layout and children commit in one transaction; messages and activity log
 * entries follow after the commit.
 */
#include "items/ColourSize.h"

#include "items/ItemRules.h"
#include "items/PriceLevelRules.h"
#include "items/PriceMath.h"
#include "items/dm_Stock.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/db/Statements.h"
#include "platform/db/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "shell/Clock.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QSet>
#include <cmath>
#include <optional>

namespace coloursize {

// The column comes before the row: row 2, column 5 gives "-005-002". Three digits are a minimum
// width, so 1000 is written with four. LocateChild finds children by this text, so a change of
// format would lose the existing ones.
QString ChildSuffix(int row, int col)
{
    const auto three = [](int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); };
    return "-" + three(col) + "-" + three(row);
}

// For parent codes P1, L, 88 and A at row 2, column 5, the link code is L-005-002, the key
// P1-L-005-002 and the ALU A-005-002. The barcode has the row first, unlike the others:
// 88-002-005, or 88002005 without dashes.
ChildCodes ChildCodesAt(const ParentCodes &parent, int row, int col, bool barcodeWithoutDashes)
{
    const auto three = [](int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); };
    ChildCodes c;
    c.pluCode = parent.pluCode;
    c.linkCode = parent.linkCode + ChildSuffix(row, col);
    c.pluLinkId = c.pluCode + "-" + c.linkCode;
    c.barcode = barcodeWithoutDashes ? parent.barcode + three(row) + three(col)
                                     : parent.barcode + "-" + three(row) + "-" + three(col);
    c.alu = parent.alu + ChildSuffix(row, col);
    return c;
}

// A missing setting reads as "F", which keeps the dashes. The file is read on each call, so
// CreateChildItems asks once per run to give all its children the same barcode form.
bool BarcodeWithoutDashes()
{
    const ini::IniFile setup(SetupIni());
    return setup.readString("GENERAL", "AS_WITH_NO_DESH", "F").trimmed().toUpper() == "T";
}

// Accepts both "\n" and "\r\n" endings. "A\r\n\r\nB\r\n" gives A, a blank line and B: blank lines
// inside the text are kept because a line's position is its row or column number.
QStringList MemoLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split('\n');
    for (QString &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // The piece after a final line break is not a line of its own; keeping it would add a nameless
    // row or column to the matrix.
    if (text.endsWith('\n'))
        lines.removeLast();
    return lines;
}

// Each line gets its ending, the last one too, so MemoLines reads back the same list. An empty
// list gives an empty text.
QString MemoText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + "\r\n";
    return text;
}

// Warns about each line it shortens, beginning with the last one. When nothing was too long the
// text comes back untouched, with its original line endings.
QString CutLongLines(const QString &text)
{
    QStringList lines = MemoLines(text);
    bool cut = false;
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        if (lines.at(i).size() <= NameLength)
            continue;
        const QString shortened = lines.at(i).left(NameLength);
        ui::Dialogs::instance().message(
            "The Attribute && Size Items Are Restricted To 10 Chars Per Item.\r\nExtra Chars Are Truncated.\r\n\r\n" +
                lines.at(i) + " To " + shortened,
            ui::MsgType::Warning, ui::Ok);
        lines[i] = shortened;
        cut = true;
    }
    return cut ? MemoText(lines) : text;
}

// Runs from the end so that a removal does not shift the lines still to be looked at. Removing a
// line renumbers those after it, so this suits lists whose children are not made yet.
QString DropBlankLines(const QString &text)
{
    QStringList lines = MemoLines(text);
    bool dropped = false;
    for (int i = int(lines.size()) - 1; i >= 0; --i)
        if (lines.at(i).trimmed().isEmpty()) {
            lines.removeAt(i);
            dropped = true;
        }
    return dropped ? MemoText(lines) : text;
}

ParentCodes ParentSnapshot::codes() const
{
    return {text("M_PLUCODE"), text("M_LINKCODE"), text("M_BARCODE"), text("M_ALU")};
}

// This list is both the SELECT list and the set of names under which ReadParentFields stores the
// values. A field that writeChild copies from the parent has to be listed here, or the child would
// not get the parent's value.
const QStringList &SnapshotItemFields()
{
    static const QStringList fields = {
        "M_PLUCODE",     "M_DESC",       "M_BARCODE",     "M_ODESC",       "M_UNITCOST",     "M_LINKCODE",
        "M_SHORTDESC",   "M_SHELF",      "M_ACTIVE",      "M_SN",          "M_TYPE",         "M_UPDATE",
        "M_REMARK",      "M_RECVPACK",   "M_SALEPACK",    "M_STOCKPACK",   "M_RECVUNIT",     "M_SALEUNIT",
        "M_ORDQTY",      "M_MINLEVEL",   "M_NORMLEVEL",   "M_MAXLEVEL",    "M_DISCOUNT",     "M_COMMISSION",
        "M_EXPIRE",      "M_TAX1",       "M_TAX2",        "M_TAX3",        "M_TAX4",         "M_CASH_REDEEM",
        "M_CONS_FLAG",   "M_CONS_RATE",  "M_PHOTO",       "M_CS",          "M_CS_ROW",       "M_CS_COL",
        "M_GROUP",       "M_DEPARTMENT", "M_CATEGORY",    "M_BRAND",       "M_ALU",          "M_COST_EFFECT",
        "M_POINT",       "M_PHOTO_NAME", "M_ORDERCOST",   "M_SALESPERSON", "M_BELOWCOST",    "M_QTY_PER_RCPT",
        "M_POINT_COLLECT", "M_NO_RECEIPT"};
    return fields;
}

const QStringList &SnapshotSupplierFields()
{
    static const QStringList fields = {"M_SUPPLIER", "M_ORDERCOST", "M_ORDERCOST2", "M_COSTDATE2",
                                       "M_SPCORDERCOST", "M_DATEFROM", "M_DATETO", "M_MEMO"};
    return fields;
}

const QStringList &SnapshotPriceFields()
{
    static const QStringList fields = {"M_LEVEL",     "M_QTY",        "M_OFQTY",    "M_PRICE",      "M_PROFIT",
                                       "M_MARKUP",    "M_MARKDOWN",   "M_DISCPERC", "M_MIX_MATCH",  "M_DISCAMT",
                                       "M_DISCPRICE", "M_DATEACTIVE", "M_DATEFROM", "M_DATETO",     "M_TIMEACTIVE",
                                       "M_TIMEFROM",  "M_TIMETO"};
    return fields;
}

} // namespace coloursize

using namespace coloursize;

namespace {

std::vector<QVariantMap> readRows(db::Database connection, const QStringList &fields, const QString &table,
                                  const QString &pluLinkId, const QString &order)
{
    std::vector<QVariantMap> result;
    // Values are matched to field names by position, so the SELECT must keep the order of the
    // list. Table, field and order names are joined into the text and must come from constants;
    // the key is bound.
    for (const db::Row &r : db::rows(connection,
                                     "SELECT " + fields.join(", ") + " FROM " + table +
                                         " WHERE M_PLULINKID = ? ORDER BY " + order,
                                     {pluLinkId})) {
        QVariantMap row;
        for (int i = 0; i < fields.size(); ++i)
            row.insert(fields.at(i), r.value(i));
        result.push_back(std::move(row));
    }
    return result;
}

// The item fields a new child takes from the parent, in the order they are set.
const QStringList &CopiedItemFields()
{
    static const QStringList fields = {
        "M_DESC",       "M_ODESC",       "M_UNITCOST",   "M_SHORTDESC",   "M_SHELF",       "M_ACTIVE",
        "M_SN",         "M_TYPE",        "M_RECVPACK",   "M_SALEPACK",    "M_STOCKPACK",   "M_RECVUNIT",
        "M_SALEUNIT",   "M_ORDQTY",      "M_MINLEVEL",   "M_NORMLEVEL",   "M_MAXLEVEL",    "M_DISCOUNT",
        "M_COMMISSION", "M_EXPIRE",      "M_TAX1",       "M_TAX2",        "M_TAX3",        "M_TAX4",
        "M_CONS_FLAG",  "M_CONS_RATE",   "M_PHOTO",      "M_GROUP",       "M_DEPARTMENT",  "M_CATEGORY",
        "M_BRAND",      "M_COST_EFFECT", "M_POINT",      "M_PHOTO_NAME",  "M_ORDERCOST",   "M_SALESPERSON",
        "M_QTY_PER_RCPT", "M_POINT_COLLECT", "M_NO_RECEIPT", "M_BELOWCOST"};
    return fields;
}

// Gives "?, ?, ?" for 3 and an empty text for 0. Callers pass the size of the column list, which
// must match the number of values.
QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << "?";
    return marks.join(", ");
}

QString userCode()
{
    return CurrentSession().UserCode();
}

// The price row a child is given for a parent row: level, price, quantities,
// discount percentage, mix and match, offer dates and times as the parent's;
// profit, mark-up, mark-down, discount amount and price figured from them
// against the child's cost, as typing them would.
pricemath::Row childPriceRow(const QVariantMap &parentRow, double unitCost, const pricemath::Rounding &rounding)
{
    using pricemath::Column;
    pricemath::Row row;
    // The arithmetic works on a copy, and the row takes the result only when the outcome is Done.
    // Otherwise the typed value stays and the derived figures keep their earlier state.
    const auto apply = [&](Column column) {
        pricemath::Row trial = row;
        const double cost = pricemath::TotalCost("U", unitCost, 0, trial.qty, CosRoundDigits);
        if (pricemath::Changed(column, trial, cost, {}, rounding, pricemath::Kind::Child) ==
            pricemath::Outcome::Done)
            row = trial;
    };
    // The order matters because each step starts from the figures the previous ones left, and the
    // total cost is taken at the quantity the row has at that moment.
    row.price = parentRow.value("M_PRICE").toDouble();
    apply(Column::Price);
    row.qty = parentRow.value("M_QTY").toDouble();
    apply(Column::Qty);
    row.ofQty = parentRow.value("M_OFQTY").toDouble();
    apply(Column::OfQty);
    row.discPerc = parentRow.value("M_DISCPERC").toDouble();
    apply(Column::DiscPerc);
    // the quantities are the parent's even when the arithmetic had no say on them
    row.qty = parentRow.value("M_QTY").toDouble();
    row.ofQty = parentRow.value("M_OFQTY").toDouble();
    return row;
}

// A child is saved with what every item save writes beside it (balance row,
// logs): the item, stock and history databases commit together.
std::vector<db::Database> ChildDatabases(const TdmStock &dm)
{
    return {dm.CoStockDB, dm.CoStockStkDB, dm.CoStockHisDB};
}

} // namespace

ColourSizeMatrix::ColourSizeMatrix(TdmStock &dm) : m_dm(dm) {}

// Children are opened before their price and supplier rows, and CloseChildren goes the other way
// round. Tables already open are left as they are.
void ColourSizeMatrix::OpenChildren()
{
    for (db::Table *t : {m_dm.tblStock3, m_dm.tblStockPrice3, m_dm.tblStockSupp3})
        if (!t->active())
            t->open();
}

void ColourSizeMatrix::CloseChildren()
{
    for (db::Table *t : {m_dm.tblStockSupp3, m_dm.tblStockPrice3, m_dm.tblStock3})
        t->close();
}

// Empty when the item table is closed or has no current row; callers take that as having no
// parent.
QString ColourSizeMatrix::currentItemKey() const
{
    db::Table &item = *m_dm.tblStock;
    if (!item.active() || item.row() < 0)
        return {};
    return item["M_PLULINKID"].asString();
}

// Reads from the database, not from the dataset, so a pending edit is posted first to be part of
// the snapshot. The old snapshot is cleared before the read: without a current item, or when its
// row is gone, the result is empty and callers can test isNull.
const ParentSnapshot &ColourSizeMatrix::ReadParentFields()
{
    if (m_dm.tblStock->inEditMode())
        m_dm.tblStock->post();
    m_parent = {};
    const QString key = currentItemKey();
    if (key.isEmpty())
        return m_parent;
    const QStringList &fields = SnapshotItemFields();
    const std::vector<db::Row> item =
        db::rows(m_dm.CoStockDB, "SELECT " + fields.join(", ") + " FROM MAS_STOCK WHERE M_PLULINKID = ?", {key});
    if (item.empty())
        return m_parent;
    for (int i = 0; i < fields.size(); ++i)
        m_parent.fields.insert(fields.at(i), item.front().value(i));
    // The key is not in the field list, so it is added by hand; Create and AddLine take it from
    // here for their updates.
    m_parent.fields.insert("M_PLULINKID", key);
    m_parent.supplierLinks = readRows(m_dm.CoStockDB, SnapshotSupplierFields(), "MAS_STOCK_SUPP", key, "M_SUPPLIER");
    m_parent.priceRows =
        readRows(m_dm.CoStockDB, SnapshotPriceFields(), "MAS_STOCK_PRICE", key, "M_LEVEL, M_QTY, M_OFQTY");
    return m_parent;
}

// Returns false, with nothing of the matrix written, when the user declines or a check fails. An
// error from the database inside the transaction reaches the caller before the commit.
bool ColourSizeMatrix::Create(const QString &masterCode, const QString &attributeText, const QString &sizeText)
{
    if (!ui::confirm(ConfirmCreateMessage))
        return false;
    db::Table &item = *m_dm.tblStock;
    if (item.row() < 0 || item["M_TYPE"].asTrimmed() != "CS") {
        ui::showError(NotAttributeSizeItemMessage);
        return false;
    }
    // A filled M_CS marks an item that already has a matrix. This looks at the dataset; the later
    // query looks at the stored row.
    if (!item["M_CS"].asTrimmed().isEmpty()) {
        ui::showError(AlreadyAssignedMessage);
        return false;
    }
    const QStringList attributes = MemoLines(attributeText), sizes = MemoLines(sizeText);
    if (attributes.isEmpty() || sizes.isEmpty()) {
        ui::showError(ListsBlankMessage);
        return false;
    }
    // a pending change of the item is saved through its own rules first
    ReadParentFields();
    if (m_parent.isNull())
        return false;
    // a matrix made meanwhile by another user is refused the same way
    const QString key = m_parent.text("M_PLULINKID");
    if (!db::scalar(m_dm.CoStockDB, "SELECT M_CS FROM MAS_STOCK WHERE M_PLULINKID = ?", {key})
             .toString()
             .trimmed()
             .isEmpty()) {
        ui::showError(AlreadyAssignedMessage);
        return false;
    }
    const std::vector<db::Row> master =
        db::rows(m_dm.CoStockDB, "SELECT M_DESC, M_ODESC FROM MAS_COLORSIZE WHERE M_CODE = ?", {masterCode});
    // An unknown master code is not an error: the layout row is stored with null descriptions.
    const QVariant desc = master.empty() ? QVariant() : master.front().value(0);
    const QVariant odesc = master.empty() ? QVariant() : master.front().value(1);

    const QDateTime now = Now();
    {
        db::Transaction transaction(ChildDatabases(m_dm));
        // Row and column -1 set the parent apart from its children, whose positions start at 1.
        db::exec(m_dm.CoStockDB,
                 "UPDATE MAS_STOCK SET M_CS = ?, M_CS_ROW = -1, M_CS_COL = -1, M_UPDATE = ? WHERE M_PLULINKID = ?",
                 {masterCode, now, key});
        db::exec(m_dm.CoStockDB,
                 "INSERT INTO MAS_STOCK_CS (M_CS, M_DESC, M_ODESC, M_PLUCODE, M_ROW, M_COLUMN, M_LINKCODE, "
                 "M_PLULINKID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                 {masterCode, desc, odesc, m_parent.text("M_PLUCODE"), MemoText(attributes), MemoText(sizes),
                  m_parent.text("M_LINKCODE"), key});
        // The snapshot was read while M_CS was still blank, and CreateChildItems takes the
        // children's code from the snapshot, so the new code has to be put in before the call.
        m_parent.fields.insert("M_CS", masterCode);
        CreateChildItems(attributes, sizes);
        transaction.commit();
    }
    // Shown after the commit, so that no dialog waits for the user while the transaction is open.
    ShowAfterSaveMessages();
    TryWriteActivityLog("#3  ", userCode(), caption + "->Create", "Post", AppPath,
                        m_parent.text("M_PLUCODE") + "   # " + masterCode);
    refreshAfterWrite(key);
    return true;
}

// Walks the whole matrix and writes the children whose link code is not there yet; returns how
// many were made. With 3 attributes and 2 sizes grown to 3 sizes, progress counts to 9, 6 are
// skipped and 3 are made. A child deleted earlier is made again, since its link code is missing.
int ColourSizeMatrix::CreateChildItems(const QStringList &attributes, const QStringList &sizes)
{
    if (m_parent.isNull())
        return 0;
    // Inside a caller's transaction the writes join it, and commit, messages and log are left to
    // the caller. Otherwise the run has its own transaction and does all three itself.
    std::optional<db::Transaction> own;
    if (!db::detail::inTransaction(m_dm.CoStockDB))
        own.emplace(ChildDatabases(m_dm));

    const ParentCodes parentCodes = m_parent.codes();
    const bool noDash = BarcodeWithoutDashes();
    QSet<QString> existing;
    // Children are recognised by M_REMARK holding the parent's M_PLUCODE, as writeChild stores it.
    // Both sides of the comparison are full link codes.
    for (const db::Row &r :
         db::rows(m_dm.CoStockDB, "SELECT M_LINKCODE FROM MAS_STOCK WHERE M_PLUCODE = ? AND M_REMARK = ?",
                  {parentCodes.pluCode, parentCodes.pluCode}))
        existing.insert(r.value(0).toString());

    const QString csCode = m_parent.text("M_CS");
    const QDateTime now = Now();
    const int total = int(sizes.size() * attributes.size());
    int k = 0, made = 0;
    QStringList logged;
    // Messages left from an earlier run that failed must not be shown with this one.
    m_afterSaveMessages.clear();
    try {
        for (int c = 1; c <= sizes.size(); ++c) {
            for (int r = 1; r <= attributes.size(); ++r) {
                ++k;
                if (progress)
                    progress(k, total);
                const ChildCodes codes = ChildCodesAt(parentCodes, r, c, noDash);
                if (existing.contains(codes.linkCode))
                    continue;
                writeChild(codes, r, c, attributes.at(r - 1).left(NameLength), sizes.at(c - 1).left(NameLength),
                           csCode, now);
                // This comes before the commit, so a later failure can still undo the child that
                // was reported.
                if (childCreated)
                    childCreated(r, c);
                logged << codes.pluCode + " " + attributes.at(r - 1) + " " + sizes.at(c - 1);
                ++made;
            }
        }
        if (own)
            own->commit();
    } catch (...) {
        // Progress is reset with 0, 0 on failure too, so the listener is not left in the middle of
        // a run; the error then goes on to the caller.
        if (progress)
            progress(0, 0);
        throw;
    }
    if (progress)
        progress(0, 0);
    // the log names what was kept: written once the children are stored
    if (own) {
        for (const QString &text : std::as_const(logged))
            TryWriteActivityLog("#3  ", userCode(), caption, "Post", AppPath, text);
        ShowAfterSaveMessages();
    }
    return made;
}

// Writes one child in full: item row, after-save records, supplier links and price rows. It opens
// no transaction, so it relies on the one CreateChildItems runs in; a failure in any part leaves
// it by exception.
void ColourSizeMatrix::writeChild(const ChildCodes &codes, int row, int col, const QString &attribute,
                                  const QString &size, const QString &csCode, const QDateTime &now)
{
    const ItemSwitches &s = m_dm.switches();
    QStringList columns = {"M_PLUCODE", "M_PLULINKID", "M_LINKCODE", "M_BARCODE", "M_ALU",      "M_REMARK",
                           "M_CS",      "M_CS_ROW",    "M_COLOR",    "M_CS_COL",  "M_SIZE",     "M_CASH_REDEEM",
                           "M_STATUS",  "M_CREATE",    "M_UPDATE",   "M_GST_CODE_INPUT", "M_GST_CODE_OUTPUT"};
    // The values stand in the same order as the columns above, and both lists grow together below.
    // M_CASH_REDEEM is rounded to a whole number, halves away from zero: 2.5 becomes 3, and a null
    // becomes 0.
    QVariantList values = {codes.pluCode, codes.pluLinkId, codes.linkCode, codes.barcode, codes.alu,
                           m_parent.text("M_PLUCODE"), csCode, row, attribute, col, size,
                           qint64(std::llround(m_parent.value("M_CASH_REDEEM").toDouble())), NewItemStatus, now, now,
                           s.DEFAULT_INPUT_TAX, s.DEFAULT_OUTPUT_TAX};
    for (const QString &field : CopiedItemFields()) {
        columns << field;
        values << m_parent.value(field);
    }
    // a new child's costs start from nothing, as a new item's do
    ItemRules &rules = m_dm.rules();
    const double unitCost = m_parent.value("M_UNITCOST").toDouble();
    const ItemRules::CostLog costLog = rules.CostLogOf(0, unitCost, 0, 0);
    for (const auto &[field, value] : costLog.fields) {
        columns << field;
        values << value;
    }
    db::exec(m_dm.CoStockDB,
             "INSERT INTO MAS_STOCK (" + columns.join(", ") + ") VALUES (" + placeholders(columns.size()) + ")",
             values);
    // Runs after the insert, with the log lines figured before it. The message it may return is
    // kept, not shown, because the transaction is still open.
    const QString message = rules.WriteAfterSave({codes.pluLinkId, codes.pluCode, codes.linkCode,
                                                  m_parent.text("M_TYPE"), m_parent.text("M_PLUCODE"), codes.barcode,
                                                  unitCost},
                                                 costLog.lines, true, now);
    if (!message.isEmpty())
        m_afterSaveMessages << message;

    // The keys and the position are the child's, the rest is the parent's link unchanged. A parent
    // without links simply adds no rows.
    for (const QVariantMap &link : m_parent.supplierLinks)
        db::exec(m_dm.CoStockDB,
                 "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_CS_ROW, M_CS_COL, M_SUPPLIER, "
                 "M_ORDERCOST, M_ORDERCOST2, M_COSTDATE2, M_SPCORDERCOST, M_DATEFROM, M_DATETO, M_MEMO) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {codes.pluCode, codes.linkCode, codes.pluLinkId, row, col, link.value("M_SUPPLIER"),
                  link.value("M_ORDERCOST"), link.value("M_ORDERCOST2"), link.value("M_COSTDATE2"),
                  link.value("M_SPCORDERCOST"), link.value("M_DATEFROM"), link.value("M_DATETO"),
                  link.value("M_MEMO")});

    if (m_parent.priceRows.empty())
        return;
    // Read once, so that all price rows of this child are rounded alike.
    const pricemath::Rounding rounding = pricemath::Rounding::FromSettings();
    const QDateTime y1980(QDate(1980, 1, 1), QTime(0, 0));
    PriceLevelRules &priceRules = m_dm.priceRules();
    for (const QVariantMap &p : m_parent.priceRows) {
        const pricemath::Row figures = childPriceRow(p, unitCost, rounding);
        // The rule is corrected against the offer quantity the child row ends up with, and the
        // corrected value is what gets stored, not the parent's text.
        const MixMatchCorrection mix =
            CorrectMixMatch(p.value("M_MIX_MATCH").toString(), figures.ofQty, pricemath::Kind::Child);
        QStringList priceColumns = {
            "M_PLUCODE",   "M_LINKCODE",   "M_PLULINKID",  "M_LEVEL",      "M_PRICE",      "M_QTY",
            "M_OFQTY",     "M_DISCPERC",   "M_MIX_MATCH",  "M_DATEACTIVE", "M_DATEFROM",   "M_DATETO",
            "M_TIMEACTIVE", "M_TIMEFROM",  "M_TIMETO",     "M_PROFIT",     "M_MARKUP",     "M_MARKDOWN",
            "M_DISCAMT",   "M_DISCPRICE",  "M_STATUS",     "M_DATEACTIVE2", "M_DATEFROM2", "M_DATETO2",
            "M_TIMEACTIVE2", "M_TIMEFROM2", "M_TIMETO2"};
        // The second set of offer fields starts switched off with "F" and with 1980-01-01 as both
        // dates, while its times repeat the parent's first set.
        QVariantList priceValues = {
            codes.pluCode, codes.linkCode, codes.pluLinkId, p.value("M_LEVEL"), figures.price, figures.qty,
            figures.ofQty, figures.discPerc, mix.rule, p.value("M_DATEACTIVE"), p.value("M_DATEFROM"),
            p.value("M_DATETO"), p.value("M_TIMEACTIVE"), p.value("M_TIMEFROM"), p.value("M_TIMETO"),
            figures.profit, figures.markUp, figures.markDown, figures.discAmt, figures.discPrice,
            PeriodicalOfferStatus(false), "F", y1980, y1980, "F", p.value("M_TIMEFROM"), p.value("M_TIMETO")};
        // a new row's prices start from nothing, as a row keyed in the window does
        const PriceLevelRules::PriceLog priceLog =
            priceRules.PriceLogOf(p.value("M_LEVEL").toString().trimmed(), figures.qty, figures.ofQty, 0,
                                  figures.price, 0, figures.discPrice);
        // The log's fields are added to the same INSERT, so the price row and its change details
        // are stored in one statement; the log itself is written after the row.
        for (const auto &[field, value] : priceLog.fields) {
            priceColumns << field;
            priceValues << value;
        }
        db::exec(m_dm.CoStockDB,
                 "INSERT INTO MAS_STOCK_PRICE (" + priceColumns.join(", ") + ") VALUES (" +
                     placeholders(priceColumns.size()) + ")",
                 priceValues);
        priceRules.WritePriceLog(codes.pluLinkId, priceLog);
    }
}

// Empties the list after showing it, so a second call shows nothing.
void ColourSizeMatrix::ShowAfterSaveMessages()
{
    for (const QString &message : std::as_const(m_afterSaveMessages))
        ui::showError(message);
    m_afterSaveMessages.clear();
}

void ColourSizeMatrix::refreshAfterWrite(const QString &parentKey)
{
    // one re-read of the item list for the whole run, back on the parent
    db::Table &item = *m_dm.tblStock;
    // The refresh may leave another row current, so the parent is located again before the tables
    // that depend on it are read. Tables that are not open stay closed.
    item.refresh();
    item.locate("M_PLULINKID", parentKey);
    for (db::Table *t : {m_dm.tblStockCS, m_dm.tblStock3, m_dm.tblStockSupp3, m_dm.tblStockPrice3})
        if (t->active())
            t->refresh();
}

// Needs a current item with a matrix code; the error is shown here, so AddLine just returns.
bool ColourSizeMatrix::CanAddLine() const
{
    db::Table &item = *m_dm.tblStock;
    if (item.row() < 0 || item["M_CS"].asTrimmed().isEmpty()) {
        ui::showError(ListsBlankMessage);
        return false;
    }
    return true;
}

// Adds one attribute or size at the end of its list and creates the children it calls for.
// Appending keeps the positions of the existing lines, and with them the codes of the existing
// children. The name is cut to NameLength, and a blank one is refused.
bool ColourSizeMatrix::AddLine(Axis axis, const QString &name)
{
    if (name.trimmed().isEmpty()) {
        ui::showError(axis == Axis::Attribute ? AttributeNotSetMessage : SizeNotSetMessage);
        return false;
    }
    if (!CanAddLine())
        return false;
    ReadParentFields();
    const QString key = m_parent.text("M_PLULINKID");
    const QString csCode = m_parent.text("M_CS");
    // The lists are read from the stored layout, not from the window, so the new line is added to
    // what was last saved.
    const std::vector<db::Row> layout = db::rows(
        m_dm.CoStockDB, "SELECT M_ROW, M_COLUMN FROM MAS_STOCK_CS WHERE M_CS = ? AND M_PLULINKID = ?", {csCode, key});
    if (layout.empty()) {
        ui::showError(ListsBlankMessage);
        return false;
    }
    QStringList attributes = MemoLines(layout.front().value(0).toString());
    QStringList sizes = MemoLines(layout.front().value(1).toString());
    (axis == Axis::Attribute ? attributes : sizes) << name.left(NameLength);
    {
        db::Transaction transaction(ChildDatabases(m_dm));
        db::exec(m_dm.CoStockDB,
                 "UPDATE MAS_STOCK_CS SET M_ROW = ?, M_COLUMN = ? WHERE M_CS = ? AND M_PLULINKID = ?",
                 {MemoText(attributes), MemoText(sizes), csCode, key});
        db::exec(m_dm.CoStockDB, "UPDATE MAS_STOCK SET M_UPDATE = ? WHERE M_PLULINKID = ?", {Now(), key});
        // The full lists are passed, not just the new line: positions count from the start, and
        // children already there are skipped.
        CreateChildItems(attributes, sizes);
        transaction.commit();
    }
    ShowAfterSaveMessages();
    TryWriteActivityLog("#3  ", userCode(), caption + "->Create", "Post", AppPath,
                        m_parent.text("M_PLUCODE") + "   # " + csCode);
    refreshAfterWrite(key);
    return true;
}

// Reads the stored layout of the current item on each call, independently of the snapshot. With
// several layout rows the first by M_CS is used; without an item or a layout the list is empty.
QStringList ColourSizeMatrix::Attributes() const
{
    const QString key = currentItemKey();
    return key.isEmpty() ? QStringList()
                         : MemoLines(db::scalar(m_dm.CoStockDB,
                                                "SELECT M_ROW FROM MAS_STOCK_CS WHERE M_PLULINKID = ? ORDER BY M_CS",
                                                {key})
                                         .toString());
}

QStringList ColourSizeMatrix::Sizes() const
{
    const QString key = currentItemKey();
    return key.isEmpty() ? QStringList()
                         : MemoLines(db::scalar(m_dm.CoStockDB,
                                                "SELECT M_COLUMN FROM MAS_STOCK_CS WHERE M_PLULINKID = ? ORDER BY M_CS",
                                                {key})
                                         .toString());
}

// Takes the column first, while ChildSuffix takes the row first. The snapshot's link code is
// preferred; the current item's is used when no parent has been read, so the snapshot must belong
// to the item on screen.
QString ColourSizeMatrix::ChildLinkCode(int col, int row) const
{
    const QString link = m_parent.isNull() ? (*m_dm.tblStock)["M_LINKCODE"].asString() : m_parent.text("M_LINKCODE");
    return link + ChildSuffix(row, col);
}

// Opens the children table if needed. On success the child is the current row, which
// WriteChildField relies on for its edit.
bool ColourSizeMatrix::LocateChild(int col, int row)
{
    db::Table &children = *m_dm.tblStock3;
    if (!children.active())
        children.open();
    return children.locate("M_LINKCODE", ChildLinkCode(col, row));
}

// Edits through the dataset, so handlers attached to it also apply to a value written from the
// matrix. Returns false when the child does not exist or the write was refused.
bool ColourSizeMatrix::WriteChildField(int col, int row, const QString &field, const QVariant &value)
{
    if (!LocateChild(col, row))
        return false;
    db::Table &child = *m_dm.tblStock3;
    try {
        child.edit();
        child[field].setValue(value);
        child.post();
        // An Abort is swallowed silently because the rule that threw it has already told the user;
        // a database error has not been shown yet, so its text is.
        return true;
    } catch (const db::Abort &) {
    } catch (const db::DbError &e) {
        ui::showError(e.text());
    }
    // A rule may have cancelled the edit itself, so the state is tested first. Otherwise the row
    // would stay in edit mode with the refused value.
    if (child.inEditMode())
        child.cancel();
    return false;
}
