/*
 * Copies the stored lines of one open document into a program-wide list and appends them to
 * another document under the target kind's rules. Copying replaces the list only after every line
 * has been read, so a failed read leaves the old content. Pasting walks the list, leaves out
 * entries that fail a check, builds the field values of the rest and passes them to AddLines in
 * one call. PasteStockLines does not ask PasteRefusal itself, so the caller has to do that first.
 */
#include "LineClipboard.h"

#include "OpenDocuments.h"
#include "dm_StkMain.h"

#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"

namespace documents {

const QString CopyNotAvailableText = QStringLiteral("Copy Record Not Available !");

LineClipboard &Clipboard()
{
    static LineClipboard clipboard;
    return clipboard;
}

namespace {

// The kind keeps ownership of the rule set. Null means no open document or a kind without paste
// rules, and the callers treat both alike.
const PasteRuleSet *rulesOf(TdmStkMain *dm)
{
    return dm ? dm->kind().pasteRules.get() : nullptr;
}

QString itemText(const ItemRecord &item)
{
    return item.plucode + " : " + item.desc + " : " + item.color + " : " + item.size;
}

// The package's parts as (part code, part key, part quantity).
struct Part {
    QString plucode, plulinkid;
    double qty = 0;
};
// An item without parts gives an empty list, and the parts test in stockAccepts then passes. The
// ORDER BY keeps the shortage warnings in a fixed order.
std::vector<Part> partsOf(db::Database app, const QString &plulinkid)
{
    std::vector<Part> parts;
    for (const db::Row &r : db::rows(app,
                                     "SELECT M_HMPLUCODE, M_HMPLULINKID, M_QTY FROM MAS_STOCK_HM"
                                     " WHERE M_PLULINKID = ? ORDER BY M_HMPLUCODE, M_HMPLULINKID",
                                     {plulinkid}))
        parts.push_back({r.at(0).toString(), r.at(1).toString(), r.at(2).toDouble()});
    return parts;
}

// The stock-on-hand test of a kind; false when the line is refused.
bool stockAccepts(const PasteRuleSet &rules, const PasteContext &c, const QString &notAccept)
{
    const double q = c.entry.qty;
    const QString subDocument = c.header.ledger.subDocument;
    bool partsTest = false, ownTest = false;
    double sign = -1;   // balance + sign x quantity >= 0
    switch (rules.stockCheck) {
    case StockCheck::None:
        return true;
    case StockCheck::Outgoing:
        if (!rules.stockCheckSkippedFor.isEmpty() && subDocument == rules.stockCheckSkippedFor)
            return true;
        // A package is tested through its parts and not by a balance of its own; an SI item gets
        // neither test.
        partsTest = c.item.type == "HM";
        ownTest = !partsTest && c.item.type != "SI";
        break;
    case StockCheck::Incoming:
        // Only a negative incoming quantity takes stock away, so zero and above pass at once. With
        // a balance of 2 and a quantity of -3 the test is 2 + 1 x -3 = -1, which is short.
        if ((!rules.stockCheckSkippedFor.isEmpty() && subDocument == rules.stockCheckSkippedFor) || q >= 0)
            return true;
        sign = 1;
        partsTest = c.item.type == "HM";
        ownTest = !partsTest && c.item.type != "SI";
        break;
    case StockCheck::Production:
        if (q == 0)
            return true;
        // Producing uses up the parts, while a negative quantity takes back the product itself.
        // For 5 pieces with 2 of a part in each, the part needs a balance of 10; for -3 the
        // product needs a balance of 3.
        partsTest = q > 0;
        ownTest = q < 0;
        sign = q > 0 ? -1 : 1;
        break;
    }
    const QString shortText = "Quantity On Hand Not Enough !\r\n" + itemText(c.item);
    if (partsTest) {
        for (const Part &part : partsOf(c.app, c.item.plulinkid)) {
            // A part with no balance in the store counts as short, even when the quantity needed
            // is 0.
            const std::optional<double> balance = StoreBalance(c.stk, c.store, part.plulinkid);
            if (balance && *balance + sign * part.qty * q >= 0)
                continue;
            ui::showWarning(shortText + "\r\nPackage Item Plu Code : " + part.plucode);
            // With "T" the first short part refuses the line. Otherwise the messages only warn:
            // the loop goes on, each short part gets its own, and the line is accepted.
            if (notAccept == "T")
                return false;
        }
        return true;
    }
    if (ownTest) {
        const std::optional<double> balance = StoreBalance(c.stk, c.store, c.item.plulinkid);
        if (!balance || *balance + sign * q < 0) {
            ui::showWarning(shortText);
            return notAccept != "T";
        }
    }
    return true;
}

PasteHeader pasteHeader(TdmStkMain &dm)
{
    return ReadPasteHeader(dm.stk(), dm.Header(dm.CurrentId));
}

} // namespace

bool CopyStockLines(const QString &letter)
{
    TdmStkMain *dm = OpenDocumentOf(letter);
    const PasteRuleSet *rules = rulesOf(dm);
    if (!rules || dm->CurrentId.isEmpty())
        return false;
    const std::vector<db::Row> lines =
        db::rows(dm->stk(), "SELECT S_PLUCODE, S_LINKCODE, S_PLULINKID, S_QTY, S_COST FROM STK_SLEDGER"
                            " WHERE S_ID = ? ORDER BY S_ID, S_SEQNO",
                 {dm->CurrentId});
    if (lines.empty()) {
        ui::showError(CopyNotAvailableText);
        return false;
    }
    std::vector<ClipEntry> entries;
    entries.reserve(lines.size());
    for (const db::Row &r : lines) {
        const QString plulinkid = r.at(2).toString();
        const QString description =
            db::scalar(dm->app(), "SELECT M_DESC FROM MAS_STOCK WHERE M_PLULINKID = ?", {plulinkid}).toString();
        // The values are positional and must follow the field order of ClipEntry, which is not the
        // order of the query's columns. Without keepsCost the cost is stored as 0.
        entries.push_back({r.at(0).toString(), description, r.at(1).toString(), plulinkid,
                           QtyRounded(r.at(3).toDouble()), rules->keepsCost ? CostRounded(r.at(4).toDouble()) : 0.0});
    }
    Clipboard().replace(std::move(entries));
    return true;
}

QString PasteRefusal(const QString &letter)
{
    TdmStkMain *dm = OpenDocumentOf(letter);
    const PasteRuleSet *rules = rulesOf(dm);
    // Empty text here does not mean that a paste will write anything: without a document or rule
    // set PasteStockLines stops by itself and returns 0.
    if (!rules || dm->CurrentId.isEmpty())
        return QString();
    const LedgerHeader header = dm->Header(dm->CurrentId);
    // The hold status comes before the party, so a document that is not on hold gets that message
    // even when its party is blank too.
    if (header.status != "H")
        return OnlyHoldText;
    switch (rules->party) {
    case PasteParty::Customer:
        if (header.customer.trimmed().isEmpty())
            return QStringLiteral("Customer Code Empty !\r\nPlease key in the customer code.");
        break;
    case PasteParty::Supplier:
        if (header.supplier.trimmed().isEmpty())
            return QStringLiteral("Supplier Code Empty !\r\nPlease key in the supplier code.");
        break;
    case PasteParty::DestinationStore:
        if (header.storeTo.trimmed().isEmpty())
            return QStringLiteral("Store Code Empty !\r\nPlease key in the store code.");
        break;
    case PasteParty::None:
        break;
    }
    return QString();
}

int PasteStockLines(const QString &letter)
{
    return PasteStockLines(letter, PasteSettings::FromSetupIni());
}

int PasteStockLines(const QString &letter, const PasteSettings &settings)
{
    TdmStkMain *dm = OpenDocumentOf(letter);
    const PasteRuleSet *rules = rulesOf(dm);
    if (!rules || dm->CurrentId.isEmpty())
        return 0;
    // This is a reference to the shared clipboard, not a copy, so nothing may replace or clear the
    // clipboard while the loop runs.
    const std::vector<ClipEntry> &entries = Clipboard().entries();
    const PasteHeader header = pasteHeader(*dm);
    const QString notAccept = NOT_ACCEPT_THE_ITEM;
    std::vector<LineInput> accepted;
    accepted.reserve(entries.size());
    // Progress counts from 0, so three entries run from 0 to 2.
    const int maximum = int(entries.size()) - 1;
    dm->ShowProgress(0, maximum);
    for (int i = 0; i < int(entries.size()); ++i) {
        dm->ShowProgress(i, maximum);
        const ClipEntry &entry = entries[size_t(i)];
        const std::optional<ItemRecord> item = FindItem(dm->app(), entry.plulinkid, rules->onlyItemType);
        if (!item) {
            ui::showError("Sku Code Not Found !\r\nSku Code : " + entry.plucode + "\r\n" + "Description : " +
                          entry.description);
            continue;
        }
        // Only "F" marks an item as inactive; a blank or other value passes.
        if (rules->checksActiveItem && NOT_ALLOW_KEY_INACTIVE_ITEM == "T" && item->active == "F") {
            ui::showError("Inactive Item !\r\nOnly active item allow to enter.\r\n" + itemText(*item));
            continue;
        }
        if (rules->checksPreparedItem) {
            const QString flag = db::scalar(dm->stk(),
                                            "SELECT S_STKTAKE_FLAG FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                                            {dm->Store, entry.plulinkid})
                                     .toString();
            // Only Y and K let the item through; a blank flag is refused like any other value.
            if (flag != "Y" && flag != "K") {
                ui::showError("Not A Prepared Item !\r\nSku Code : " + entry.plucode + "\r\n" + "Description : " +
                              entry.description);
                continue;
            }
        }
        const PasteContext context{dm->sys(), dm->app(), dm->stk(), dm->Store, header, settings, entry, *item};
        // Unless the setting is "T", neither the test nor its warnings run. stockAccepts may show
        // a warning and still return true.
        if (PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH == "T" && !stockAccepts(*rules, context, notAccept))
            continue;
        LineValues values;
        values.set("S_PLUCODE", entry.plucode);
        values.set("S_LINKCODE", entry.linkcode);
        values.set("S_PLULINKID", entry.plulinkid);
        values.set("S_QTY", entry.qty);
        // The rules run after the four basic fields are set, so they can read or overwrite them.
        if (rules->fieldRules)
            rules->fieldRules(context, values);
        LineInput line;
        line.plucode = entry.plucode;
        line.linkcode = entry.linkcode;
        line.plulinkid = entry.plulinkid;
        // The quantity is read back from the values and not from the entry, so a change made by
        // the field rules reaches the line's own qty as well.
        line.qty = values.number("S_QTY");
        line.values = values.all();
        accepted.push_back(std::move(line));
    }
    int written = 0;
    // The lines stand or fall together: when AddLines returns false, 0 is reported. It is not
    // called when no entry was accepted.
    if (!accepted.empty() && dm->AddLines(dm->CurrentId, "H", accepted))
        written = int(accepted.size());
    dm->HideProgress();
    return written;
}

} // namespace documents
