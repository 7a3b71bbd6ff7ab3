/*
 * Carries out the tools of a sales document: taking over a customer's details, adding a looked-up
 * item, importing a workbook, setting or recalculating tax, making a line free and clearing lines,
 * with some display and search helpers. Most tools test the document first, then change it through
 * documents::WriteDocument or a method of the data module, and refresh the datasets after a
 * successful write. Tools that compute amounts read the line again inside the write, so the
 * figures come from the stored line and not from the screen. The document kind's letter selects
 * the few points where the kinds behave differently.
 */
#include "SalesDocTools.h"
#include "shell/NumberBounds.h"
#include "platform/numbers/Numbers.h"

#include "dm_Sales.h"

#include "documents/DocumentWriter.h"
#include "documents/LineCommandChecks.h"
#include "documents/SupplierItem.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/os/Paths.h"
#include "platform/os/Process.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QLocale>
#include <algorithm>
#include <map>

namespace sales {

const QString RefNoMissingText = QStringLiteral("Not Found !\r\nReference No. not exist.");
const QString ItemNotFoundText = QStringLiteral("Item Not Found !");
const QString NetBalanceQuestionText =
    QStringLiteral("Net Balance Amount Below Zero !\n\r\n\rAre You Sure Want To Continue ?");
const QString TaxRecalculatedText = QStringLiteral("VAT/GST Re-Calculate [DONE].");
const QString ToolAccessDeniedText = QStringLiteral("Access Denied !");
const QString WalkInProgramName = QStringLiteral("DravlinWalkInCustomer");

QString WalkInMissingText(const QString &path)
{
    return "File Not Found !\n\r\n\r" + path;
}

namespace {

// Quantities and costs share the general rounding settings and differ only in their digits, while
// selling amounts follow the price rounding settings. Tax amounts below go through costGeneral and
// not amtPrice, so exchanging the helpers would change stored figures.
double qtyGeneral(double v) { return RoundValue(QtyRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double costGeneral(double v) { return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double amtPrice(double v) { return RoundValue(AmtRoundDigits, PRICE_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION, v); }
QString text(const QVariant &v) { return v.toString().trimmed(); }

// The document's header row the tools test, read from the database.
struct HeaderState {
    bool found = false;
    QString refNo, status, settle, customer;
    double netTotal = 0, deposit = 0;
};
// Reads the stored header and not the dataset on screen, so edits not yet saved do not count.
// Without a row, found stays false and the texts stay empty; a NULL text column reads as empty and
// a NULL amount as 0.
HeaderState ReadHeaderState(TdmSalesDocument &dm, const QString &id)
{
    HeaderState h;
    const auto rows = db::rows(dm.stk(),
                               "SELECT S_REFNO, S_STATUS, S_SETTLE, S_CUSTOMER, S_NETTOTAL, S_DEPOSIT FROM STK_MLEDGER"
                               " WHERE S_ID = ?",
                               {id});
    if (rows.empty())
        return h;
    const db::Row &r = rows.front();
    h.found = true;
    h.refNo = text(r.at(0));
    h.status = text(r.at(1));
    h.settle = text(r.at(2));
    h.customer = text(r.at(3));
    h.netTotal = r.at(4).toDouble();
    h.deposit = r.at(5).toDouble();
    return h;
}

// The refusals every tool starts with: the reference number, then the customer.
bool DocumentRefused(const HeaderState &h, bool needCustomer)
{
    // Shows the message itself, so a caller only has to stop when this returns true. A missing
    // header row and an empty reference number get the same message.
    if (!h.found || h.refNo.isEmpty()) {
        ui::showError(RefNoMissingText);
        return true;
    }
    if (needCustomer && h.customer.isEmpty()) {
        ui::showError(CustomerEmptyText);
        return true;
    }
    return false;
}

} // namespace

// The references point to static objects and stay valid for the whole run. Any letter other than
// "S" and "D" gets the "Q" set, so a new kind needs its own entry here if it is to differ.
const ToolDifferences &ToolDifferencesOf(const QString &letter)
{
    static const ToolDifferences q{"Q", true, true, false, true, true, false};
    static const ToolDifferences s{"S", false, false, true, false, false, true};
    static const ToolDifferences d{"D", false, false, false, false, false, true};
    if (letter == "D")
        return d;
    return letter == "S" ? s : q;
}

// ---- the customer ------------------------------------------------------------------------

bool TakeOverCustomer(db::Dataset &header, db::Database app, const QString &code, int userLinkType)
{
    // The fields can only be set while the header is being edited. The values go into the edited
    // record and are not posted here, so cancelling the edit drops them.
    if (!header.active() || !header.inEditMode())
        return false;
    // The pairs map a customer column to a header field, and their position is also the column's
    // index in the SELECT. The sales person must stay last, because the count below leaves it out
    // by stopping one short.
    static const char *const fields[][2] = {{"M_SHIPDESC", "S_SHIPDESC"}, {"M_SHIP1", "S_SHIP1"},
                                            {"M_SHIP2", "S_SHIP2"},       {"M_SHIP3", "S_SHIP3"},
                                            {"M_SHIPPOST", "S_SHIPPOST"}, {"M_SHIPTEL", "S_SHIPTEL"},
                                            {"M_SHIPFAX", "S_SHIPFAX"},   {"M_SHIPPTC", "S_SHIPPTC"},
                                            {"M_TERMS", "S_TERMS"},       {"M_GST_NO", "S_GST_NO"},
                                            {"M_SALESPERSON", "S_SALESPERSON"}};
    QStringList columns;
    for (const auto &f : fields)
        columns << f[0];
    const auto rows = db::rows(app, "SELECT " + columns.join(", ") + " FROM MAS_CUSTOMER WHERE M_CODE = CAST(? AS VARCHAR(100))",
                               {code.trimmed()});
    const int count = userLinkType == 0 ? 11 : 10;   // the sales person only for a user without item links
    for (int i = 0; i < count; ++i) {
        // An unknown customer code blanks the fields, so no details of the customer chosen before
        // remain; NULL columns are written as empty text too.
        const QVariant v = rows.empty() ? QVariant(QString()) : rows.front().at(i);
        header.fieldByName(fields[i][1]).setValue(v.isNull() ? QVariant(QString()) : v);
    }
    return true;
}

// ---- the item lookup ---------------------------------------------------------------------

int ItemChosen(TdmSalesDocument &dm, const QString &id, const QString &plucode, int csRow, int csCol,
               const std::function<bool(const QString &id, const QString &parentCode)> &openMatrix)
{
    const QString code = plucode.trimmed();
    // Remembered before the inactive test, so a refused item also becomes the last code of this
    // document kind.
    TdmSalesDocument::State(dm.kind().letter).LastPluCode = code;
    const QString active = text(db::scalar(
        dm.app(), "SELECT M_ACTIVE FROM MAS_STOCK WHERE M_PLUCODE = ? AND M_CS_ROW = ? AND M_CS_COL = ?",
        {code, csRow, csCol}));
    // Only an explicit "F" refuses the item. A variant that is not found or has no mark reads as
    // empty and goes on to be added.
    if (NOT_ALLOW_KEY_INACTIVE_ITEM == "T" && active == "F") {
        ui::showError(InactiveItemText);
        return 0;
    }
    return documents::AddChosenItem(
        dm.app(), id, code, csRow, csCol, openMatrix,
        [&] {
            // Set inside the callback, just before the item is added, so it stays unchanged when
            // AddChosenItem does not call back.
            dm.LookupPicked = "Y";
            return dm.AddItem(id, dm.ShownStatus(), code, std::pair(csRow, csCol));
        },
        [](int) {});
}

// ---- the workbook import -------------------------------------------------------------------

QString BadQuantityText(const QString &row)
{
    return "Invalid quantity !\r\n" + row;
}

// Turns the workbook rows into finished lines without writing anything. It first loads the items
// named into a map, then walks the rows in their order, so two rows with the same code give two
// lines. One unreadable quantity gives up the whole result, with the row's text in badRow.
std::optional<std::vector<documents::LineInput>>
WorkbookLines(TdmSalesDocument &dm, const QString &id, const std::vector<documents::ImportRow> &rows,
              const std::function<void(int percent)> &progress, QString *badRow)
{
    const ToolDifferences &t = ToolDifferencesOf(dm.kind().letter);
    const SalesHeader header = SalesHeader::Read(dm.stk(), id);
    const TaxCodes taxes = TaxCodes::Read(dm.app());
    const bool showGst = dm.Settings().showGst;
    // one read of the items named and of their prices on the customer's level
    QStringList codes;
    for (const documents::ImportRow &r : rows)
        codes << r.field(1).trimmed();
    // Each code is queried once however often the workbook names it; the lines are still built
    // from the rows, not from this list.
    codes.removeDuplicates();
    struct Item {
        QString plucode, linkcode, plulinkid, barcode;
        double unitCost = 0;
        QVariant price;
        TaxSource tax;
    };
    std::map<QString, Item> items;
    const QString level =
        text(db::scalar(dm.app(), "SELECT M_PRICELEVEL FROM MAS_CUSTOMER WHERE M_CODE = CAST(? AS VARCHAR(100))",
                        {header.customer}));
    // Keeps the number of bound values in one statement bounded. With 450 codes the loop runs
    // three times, for 200, 200 and 50 codes, as mid() stops at the end of the list.
    constexpr int chunk = 200;
    for (int from = 0; from < codes.size(); from += chunk) {
        const QStringList part = codes.mid(from, chunk);
        QStringList marks;
        // The price level comes first because its placeholder stands in the price subquery, ahead
        // of those in the IN list. Changing the order would bind a code as the level.
        QVariantList values{level};
        for (const QString &c : part) {
            marks << "?";
            values << c;
        }
        // the first row of a code (a colour-size parent's own row first)
        for (const db::Row &r : db::rows(
                 dm.app(),
                 "SELECT S.M_PLUCODE, S.M_LINKCODE, S.M_PLULINKID, S.M_BARCODE, S.M_UNITCOST,"
                 " (SELECT FIRST 1 P.M_PRICE FROM MAS_STOCK_PRICE P WHERE P.M_PLULINKID = S.M_PLULINKID"
                 "  AND P.M_LEVEL = CAST(? AS VARCHAR(100)) AND P.M_QTY = 1),"
                 " S.M_GST_CODE_OUTPUT, S.M_GST_TRANS_OUTPUT, S.M_GST_TYPE_OUTPUT, S.M_GST_CODE_INPUT,"
                 " S.M_GST_TRANS_INPUT, S.M_GST_TYPE_INPUT FROM MAS_STOCK S WHERE S.M_PLUCODE IN (" +
                     marks.join(", ") + ") ORDER BY S.M_PLUCODE, COALESCE(S.M_CS_ROW, 0), COALESCE(S.M_CS_COL, 0)",
                 values)) {
            const QString code = text(r.at(0));
            // Rows come sorted by row and column within a code, so keeping the first one makes the
            // parent's own row win over its variants.
            if (items.count(code))
                continue;
            Item it{code, text(r.at(1)), text(r.at(2)), text(r.at(3)), r.at(4).toDouble(), r.at(5),
                    {text(r.at(6)), text(r.at(7)), text(r.at(8)), text(r.at(9)), text(r.at(10)), text(r.at(11))}};
            items.emplace(code, it);
        }
    }
    std::vector<documents::LineInput> lines;
    const int n = int(rows.size());
    for (int i = 0; i < n; ++i) {
        const documents::ImportRow &row = rows[size_t(i)];
        // Widened before multiplying, so a large row count cannot overflow an int. With 3 rows the
        // calls give 33, 66 and 100.
        if (progress)
            progress(int(qint64(i + 1) * 100 / n));
        // The item is looked up before the quantity is read, so a bad quantity beside an unknown
        // code does not stop the import.
        const auto found = items.find(row.field(1).trimmed());
        if (found == items.end())
            continue;   // a code the item master does not have is skipped
        bool ok = false;
        const double qty = numbers::read(row.field(2), &ok, bounds::Quantity());
        if (!ok) {
            if (badRow)
                *badRow = row.text();
            return std::nullopt;
        }
        const Item &it = found->second;
        SalesLine line;
        line.plucode = it.plucode;
        line.linkcode = it.linkcode;
        line.plulinkid = it.plulinkid;
        if (t.importBarcode)
            line.barcode = it.barcode;
        line.qty = qtyGeneral(qty);
        line.cost = costGeneral(it.unitCost);
        // The totals use the quantity and cost already rounded, so they agree with the figures
        // stored on the same line.
        line.costTotal = costGeneral(line.qty * line.cost);
        // The price is the customer's level price for a quantity of 1; without such a price row
        // the line comes in at 0.
        line.price = it.price.isNull() ? 0 : it.price.toDouble();
        line.total = amtPrice(line.qty * line.price);
        line.dueQty = line.qty;
        if (showGst) {
            line.gstCodeO = it.tax.codeO;
            line.gstTransO = it.tax.transO;
            line.gstTypeO = it.tax.typeO;
            line.gstCodeI = it.tax.codeI;
            line.gstTransI = it.tax.transI;
            line.gstTypeI = it.tax.typeI;
            // Only a code in the output tax table fills the taxable amount, rate and tax. A total
            // of 50 at a rate of 8 gives a tax of 4 and a price with tax of 54.
            if (const auto o = taxes.output.find(line.gstCodeO); o != taxes.output.end()) {
                line.gstAmtO = line.total;
                line.gstPcnO = o->second.rate;
                line.gstTaxO = costGeneral(line.total * o->second.rate / 100);
            }
            line.gstPrice = costGeneral(line.total + line.gstTaxO);
        }
        // the line's save rules
        TaxOnSave(dm.differences(), showGst, header, taxes, line);
        auto values = line.values(dm.differences());
        // The pair is taken out of the list and not just left empty, so S_BARCODE is not among the
        // values handed to AddLines.
        if (!t.importBarcode)
            values.erase(std::remove_if(values.begin(), values.end(),
                                        [](const auto &v) { return v.first == "S_BARCODE"; }),
                         values.end());
        lines.push_back({line.plucode, line.linkcode, line.plulinkid, line.barcode, line.qty, line.cost, line.price,
                         QString(), std::move(values)});
    }
    return lines;
}

// Returns the number of lines added, 0 when there was nothing to add and -1 when the import
// failed. All lines are ready before AddLines is called, so a bad quantity leaves the document as
// it was. The count can be lower than the number of rows, because unknown codes are skipped.
int ImportWorkbook(TdmSalesDocument &dm, const QString &id, const std::vector<documents::ImportRow> &rows,
                   const std::function<void(int percent)> &progress)
{
    if (rows.empty())
        return 0;
    QString bad;
    const auto lines = WorkbookLines(dm, id, rows, progress, &bad);
    if (!lines) {
        ui::showError(BadQuantityText(bad));
        return -1;
    }
    if (lines->empty())
        return 0;
    if (!dm.AddLines(id, dm.ShownStatus(), *lines))
        return -1;
    dm.RefreshDatasets();
    return int(lines->size());
}

// ---- tax ---------------------------------------------------------------------------------

void ApplyOutputTaxCode(SalesLine &line, const QString &code, const TaxCodes &taxes)
{
    // The code is stored as given but looked up trimmed. An unknown or empty code is not refused:
    // it clears the group and transaction, sets rate and tax to 0 and leaves the price with tax
    // equal to the total. With a total of 200 and a rate of 6, a known code gives a tax of 12 and
    // a price of 212.
    line.gstCodeO = code;
    const auto found = taxes.output.find(code.trimmed());
    line.gstAmtO = line.total;
    if (found != taxes.output.end()) {
        line.gstTransO = "O";
        line.gstTypeO = found->second.group;
        line.gstPcnO = found->second.rate;
        line.gstTaxO = costGeneral(line.total * found->second.rate / 100);
        line.gstPrice = costGeneral(line.total + line.gstTaxO);
    } else {
        line.gstTransO.clear();
        line.gstTypeO.clear();
        line.gstPcnO = 0;
        line.gstTaxO = 0;
        line.gstPrice = line.total;
    }
}

// Changes the output tax code of one line and then the document's totals. The result is true only
// when the write succeeded and the line was there.
bool ChooseOutputTaxCode(TdmSalesDocument &dm, const QString &id, int seqNo, const QString &code)
{
    const TaxCodes taxes = TaxCodes::Read(dm.app());
    bool found = false;
    // the line's total as it is inside the write, not as it was read before
    const bool written = documents::WriteDocument(dm, id, dm.ShownStatus(), [&](documents::DocumentWriter &w) {
        SalesLine line = SalesLine::Read(dm.stk(), id, seqNo, true);
        // A sequence number of 0 means the line no longer exists. Leaving the callback does not by
        // itself make the write fail, which is why found is kept and tested separately.
        if (line.seqNo == 0)
            return;
        found = true;
        ApplyOutputTaxCode(line, code, taxes);
        dm.WriteLineValues(w, seqNo,
                           {{"S_GST_CODE_O", line.gstCodeO},
                            {"S_GST_TRANS_O", line.gstTransO},
                            {"S_GST_TYPE_O", line.gstTypeO},
                            {"S_GST_AMT_O", line.gstAmtO},
                            {"S_GST_PCN_O", line.gstPcnO},
                            {"S_GST_TAX_O", line.gstTaxO},
                            {"S_GST_PRICE", line.gstPrice}});
        dm.UpdateTotals(w);
    });
    if (written)
        dm.RefreshDatasets();
    return written && found;
}

// Recomputes the tax of every line by the save rules. The refusals and the balance question come
// before the write, so no dialog is waiting while lines are locked. False means refused, declined
// or not written.
bool RecalculateTax(TdmSalesDocument &dm, const QString &id)
{
    db::Table &lines = dm.tblSLedger();
    const HeaderState h = ReadHeaderState(dm, id);
    if (DocumentRefused(h, true))
        return false;
    if (!lines.active() || lines.isEmpty() || lines["S_PLUCODE"].asTrimmed().isEmpty()) {
        ui::showError(ItemNotFoundText);
        return false;
    }
    // the tool's own refusal of every sales kind, before the question; a
    // delivery readied after it is refused by its write
    if (h.status == "H" && (h.settle == "R" || h.settle == "L")) {
        // An edit of the header still open is cancelled before the message, so its unsaved values
        // are dropped with the refusal.
        if (dm.tblMLedger().inEditMode())
            dm.tblMLedger().cancel();
        ui::showError(ToolAccessDeniedText);
        return false;
    }
    if (ToolDifferencesOf(dm.kind().letter).balanceQuestion) {
        HeaderFigures f;
        f.netTotal = h.netTotal;
        f.deposit = h.deposit;
        if (NetBalance(f) < 0 &&
            ui::Dialogs::instance().message(NetBalanceQuestionText, ui::MsgType::Information, ui::Ok | ui::Cancel) !=
                ui::Ok)
            return false;
    }
    const TaxCodes taxes = TaxCodes::Read(dm.app());
    // The status passed on is the one read for the tests above, not the one on screen, so the
    // write and the tests go by the same value.
    const bool written = documents::WriteDocument(dm, id, h.status, [&](documents::DocumentWriter &w) {
        // the header ("Incl VAT/GST") and the lines as they are inside the
        // write: the header is held by the test, each line read locked
        const SalesHeader header = SalesHeader::Read(dm.stk(), id);
        // The numbers are collected first, which gives the progress its total and ends this query
        // before the lines are read locked and updated one at a time.
        std::vector<int> seqNos;
        for (const db::Row &r : db::rows(dm.stk(), "SELECT S_SEQNO FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id}))
            seqNos.push_back(r.at(0).toInt());
        int done = 0;
        for (int seqNo : seqNos) {
            SalesLine line = SalesLine::Read(dm.stk(), id, seqNo, true);
            // A line gone since the numbers were read is passed over and does not advance the
            // progress.
            if (line.seqNo == 0)
                continue;
            TaxOnSave(dm.differences(), dm.Settings().showGst, header, taxes, line);
            dm.WriteLineValues(w, seqNo,
                               {{"S_GST_AMT_O", line.gstAmtO},
                                {"S_GST_TAX_O", line.gstTaxO},
                                {"S_GST_PRICE", line.gstPrice}});
            dm.ShowProgress(++done, int(seqNos.size()));
        }
        // Runs after the loop and inside the same write, so the totals are made from the new tax
        // values and are saved together with them.
        dm.UpdateTotals(w);
    });
    // Stands before the test of the result, so the progress display goes away after a refused
    // write too.
    dm.HideProgress();
    if (!written)
        return false;
    dm.RefreshDatasets();
    ui::showInfo(TaxRecalculatedText);
    return true;
}

// ---- line tools --------------------------------------------------------------------------

bool FreeOfCharge(TdmSalesDocument &dm, const QString &id, int seqNo)
{
    // Set inside the callback and returned together with the write's result, so a line that has
    // vanished gives false even if the write itself succeeds.
    bool found = false;
    // the line and the header's tax setting as they are inside the write
    const bool written = documents::WriteDocument(dm, id, dm.ShownStatus(), [&](documents::DocumentWriter &w) {
        SalesLine line = SalesLine::Read(dm.stk(), id, seqNo, true);
        if (line.seqNo == 0)
            return;
        found = true;
        const SalesHeader header = SalesHeader::Read(dm.stk(), id);
        // The discount is cleared with the price, as it would otherwise push the total below zero:
        // at price 0 a discount of 5 would leave -5. The total must be set before the save rules,
        // which work from it.
        line.price = 0;
        line.discount = 0;
        line.total = amtPrice(line.price * line.qty - line.discount);
        // saved by the line rules: its tax, and in a delivery its local
        // values, follow the price
        dm.saveRules(header, line);
        // Only the values listed reach the table. A field that the save rules start to change has
        // to be added here as well.
        dm.WriteLineValues(w, seqNo,
                           {{"S_PRICE", line.price},
                            {"S_DISCOUNT", line.discount},
                            {"S_TOTAL", line.total},
                            {"S_GST_AMT_O", line.gstAmtO},
                            {"S_GST_TAX_O", line.gstTaxO},
                            {"S_GST_PRICE", line.gstPrice},
                            {"S_CURRENCY", line.currency},
                            {"S_FOREIGN", line.foreign},
                            {"S_LOCAL", line.local},
                            {"S_LOCALCOST", line.localCost},
                            {"S_LOCALCOSTDISC", line.localCostDisc},
                            {"S_LOCALCOSTTOTAL", line.localCostTotal}});
        dm.UpdateTotals(w);
    });
    if (written)
        dm.RefreshDatasets();
    return written && found;
}

bool DiscountMayOpen(TdmSalesDocument &dm)
{
    // Works on the data module's current document. The customer may still be empty here, unlike
    // for the tax recalculation, but the stored status must be "H".
    const HeaderState h = ReadHeaderState(dm, dm.CurrentId);
    if (DocumentRefused(h, false))
        return false;
    if (h.status != "H") {
        ui::showError(documents::OnlyHoldText);
        return false;
    }
    return true;
}

// Returns false without a message when the document is missing or not in status "H", and asks only
// after that test. The status read before the question is the one handed to ClearSalesLines. A
// database error is shown here and becomes false, so it does not reach the caller.
bool ClearAllLines(TdmSalesDocument &dm, const QString &id)
{
    const HeaderState h = ReadHeaderState(dm, id);
    if (!h.found || h.status != "H")
        return false;
    if (!ui::confirm(documents::ClearAllQuestionText))
        return false;
    try {
        return dm.ClearSalesLines(id, h.status);
    } catch (const db::DbError &e) {
        ui::showError(QString::fromUtf8(e.what()));
        return false;
    }
}

// Writes the memo alone and leaves the totals as they are, since a memo changes no amount. A
// database error is shown and returned as false.
bool WriteLineMemo(TdmSalesDocument &dm, const QString &id, int seqNo, const QString &memo)
{
    try {
        const bool written = documents::WriteDocument(dm, id, dm.ShownStatus(), [&](documents::DocumentWriter &w) { dm.WriteLineValues(w, seqNo, {{"S_MEMO", memo}}); });
        if (written)
            dm.RefreshDatasets();
        return written;
    } catch (const db::DbError &e) {
        ui::showError(QString::fromUtf8(e.what()));
        return false;
    }
}

// ---- the walk-in customer program --------------------------------------------------------

QString WalkInProgramPath(const QString &folder)
{
    // An empty folder means the application's own folder.
    return os::joinPath(folder.isEmpty() ? AppPath : folder, WalkInProgramName);
}

// The file is looked for first, so a missing program is reported with the full path that was
// tried.
bool StartWalkInCustomer(const QString &folder)
{
    const QString path = WalkInProgramPath(folder);
    if (!os::fileExists(path)) {
        ui::showError(WalkInMissingText(path));
        return false;
    }
    return os::startDetached(path, "-#C");
}

// ---- display aids ------------------------------------------------------------------------

CellColours LineCellColours(const QString &letter, const QString &field)
{
    // the grid's Windows colour values (BGR)
    enum Group { None, FirstGroup, CodesGroup, DiscountGroup, CostGroup, ProfitGroup };
    // The keys are in capitals because the field name is converted before the search; a key with
    // small letters would never match. Stored columns and the grid's other fields share the one
    // table.
    static const std::map<QString, Group> groups = {
        {"S_DESC", FirstGroup},       {"S_COLOR", FirstGroup},       {"S_SIZE", FirstGroup},
        {"DESCRIPTION", FirstGroup},  {"COLOR", FirstGroup},         {"SIZE", FirstGroup},
        {"S_DUEQTY", FirstGroup},     {"S_SENTQTY", FirstGroup},     {"STOCKPACK", FirstGroup},
        {"S_BARCODE", CodesGroup},    {"ALU", CodesGroup},           {"OTHERDESC", CodesGroup},
        {"PERCENTAGE", DiscountGroup}, {"ITEMDISC", DiscountGroup},  {"S_COST", CostGroup},
        {"S_COSTTOTAL", CostGroup},   {"PROFIT", ProfitGroup}};
    CellColours c;
    const auto found = groups.find(field.toUpper());
    // A field outside the table counts as None and keeps the default colours of CellColours.
    switch (found == groups.end() ? None : found->second) {
    case FirstGroup:
        c.background = ui::fromBgr(0xE3E3E3);   // cl3DLight
        if (ToolDifferencesOf(letter).greyFont)
            c.font = ui::fromBgr(5592405);
        break;
    case CodesGroup:
        c.background = ui::fromBgr(16773586);
        break;
    case DiscountGroup:
        c.background = ui::fromBgr(13492430);
        break;
    case CostGroup:
        // In BGR order the red byte is the lowest, so 0x00FFFF is full red and green without blue,
        // which is yellow.
        c.background = ui::fromBgr(0x00FFFF);   // clYellow
        break;
    case ProfitGroup:
        c.background = ui::fromBgr(16502782);
        break;
    case None:
        break;
    }
    return c;
}

// Builds the part of the item search that limits it to the user's linked codes. Type 2 with two
// codes gives "and M_Category In (:LINK0, :LINK1)" on a new line, so it has to follow an existing
// condition. A type outside 1 to 4, or a list without codes, gives an empty string and adds no
// limit.
QString UserLinkSearchClause(int userLinkType, const QString &codes, QVariantList *values)
{
    // The link type is the index. The empty first entry keeps type 1 on M_Brand, and the range
    // test below must match the table's length.
    static const char *const fields[] = {"", "M_Brand", "M_Category", "M_Group", "M_Department"};
    if (userLinkType < 1 || userLinkType > 4)
        return QString();
    const QStringList list = documents::ItemLinks::ParseCodes(codes);
    if (list.isEmpty())
        return QString();
    QStringList marks;
    for (int i = 0; i < list.size(); ++i) {
        // The codes go in as named parameters, numbered in the same order as they are appended to
        // values, and do not become part of the SQL text. A caller that passes no list has to bind
        // them itself.
        marks << QStringLiteral(":LINK%1").arg(i);
        if (values)
            *values << list.at(i);
    }
    return "\r\nand " + QString::fromLatin1(fields[userLinkType]) + " In (" + marks.join(", ") + ")";
}

} // namespace sales
