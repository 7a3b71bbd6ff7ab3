/*
 * Adds the receiving note's rules to the header and line tables inherited from TdmStkMain. The
 * constructor hangs refusals, recalculation of typed figures and calculated columns on their
 * events; each handler also calls the one it replaces, unless it refuses first, so the order of
 * attachment matters. Work addressed by note id, such as AddItem, SaveHeader or Erase, makes its
 * own read-only and status or transit tests. The hooks object of kind R is shared with the posting
 * side: the constructor lends it this module's settings and stock database, and the destructor
 * puts the previous database back.
 */
#include "dm_Receiving.h"

#include "documents/DocumentWriter.h"
#include "documents/LedgerRules.h"
#include "documents/uni_StockW.h"
#include "purchasing/InputTax.h"
#include "purchasing/PurchaseHooks.h"
#include "purchasing/dm_Purchase.h"
#include "platform/db/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"

#include <QDateTime>
#include <stdexcept>

using namespace receiving;

TdmReceiving::TdmReceiving(db::Database sys, db::Database app, db::Database stk)
    : TdmStkMain("R", sys, app, stk)
{
    // The cast shares ownership of the registered hooks, so m_hooks stays valid until the
    // destructor has used it. Hooks of another type give null, and construction stops before
    // anything has been changed.
    m_hooks = std::dynamic_pointer_cast<ReceivingHooks>(documents::FindKind("R")->hooks);
    if (!m_hooks)
        throw std::logic_error("the kind R is not the receiving note");
    m_hooks->settings = ReceivingSettings::FromProgram();
    m_hooks->bulkUpdate = false;
    // The hooks' database is remembered before it is overwritten, so that the destructor can
    // restore it.
    m_previousStk = m_hooks->stk;
    m_hooks->stk = stk;
    // Display and edit picture are set alike, so a figure does not change its look when its cell
    // is opened for editing.
    const auto format = [](db::Dataset &ds, const QStringList &fields, const QString &picture) {
        for (const QString &name : fields) {
            db::Field &f = ds.defineField(name);
            f.setDisplayFormat(picture);
            f.setEditFormat(picture);
        }
    };
    format(tblSLedger(), {"S_QTY", "S_FOC"}, QTY_PICTURE);
    format(tblSLedger(), {"S_COST", "S_COSTDISC", "S_COSTTOTAL", "S_SENTQTY", "S_AVGCOST", "S_LOCALCOST",
                          "S_LOCALCOSTTOTAL", "S_GST_COST", "S_GST_TAX_I"},
           COS_PICTURE);
    format(tblSLedger(), {"S_PRICE", "S_TOTAL", "S_GST_AMT_I"}, AMT_PICTURE);
    format(tblSLedger(), {"S_GST_PCN_I"}, RAT_PICTURE);
    format(tblMLedger(), {"S_QTY"}, QTY_PICTURE);
    format(tblMLedger(), {"S_COSTDISC", "S_COSTTOTAL", "S_COSTTTLDISC", "S_COSTNETTTL", "S_LOCALCOSTTOTAL"},
           COS_PICTURE);
    format(tblMLedger(), {"S_NETTOTAL", "S_TOTAL"}, AMT_PICTURE);
    // Builds sixteen column names from 2 sides, 4 groups and 2 figures, such as S_GST_AMT_S_O and
    // S_GST_TAX_O_I. The side is the last letter and the group the one before it, the reverse of
    // how the loops nest.
    QStringList taxSums;
    for (const char *side : {"O", "I"})
        for (const char *group : {"S", "Z", "E", "O"})
            for (const char *what : {"AMT", "TAX"})
                taxSums << QString("S_GST_%1_%2_%3").arg(what, group, side);
    format(tblMLedger(), taxSums, AMT_PICTURE);
    // addPurchaseDateField wraps the header's onCalcFields as addCalculatedFields leaves it, so
    // one event fills both sets of columns.
    addCalculatedFields();
    addPurchaseDateField();
    chainDatasetRules();
    // the line fields exist once the lines have been opened; their rules are
    // attached once
    db::Table &lines = tblSLedger();
    // The flag sits behind a shared pointer so that copies of the handler share one state across
    // openings. Without it each reopening would wrap the field handlers again, and one typed
    // figure would be worked out several times.
    lines.afterOpen = [this, previous = lines.afterOpen, wired = std::make_shared<bool>(false)](db::Dataset &ds) {
        if (previous)
            previous(ds);
        if (!*wired) {
            *wired = true;
            wireLineFields();
        }
    };
}

// A figure typed into the line grid is kept rounded as the note keeps it
// (quantities to the quantity decimals, the rest to the cost decimals) and
// moves the others; the row's save then applies the note's line rules
// (range, input tax, currency), its editable test and the header totals.
// An item code typed takes the item's defaults.
void TdmReceiving::wireLineFields()
{
    db::Table &l = tblSLedger();
    // Takes a copy of the row's figures in the order LineFigures holds them. Recalculate changes
    // this copy, and the row changes only where chain writes back.
    const auto figures = [](db::Dataset &ds) {
        return LineFigures{ds["S_QTY"].asFloat(),      ds["S_FOC"].asFloat(),      ds["S_COST"].asFloat(),
                           ds["S_COSTDISC"].asFloat(), ds["S_DUEQTY"].asFloat(),   ds["S_SENTQTY"].asFloat(),
                           ds["S_COSTTOTAL"].asFloat(), ds["S_PRICE"].asFloat(),   ds["S_TOTAL"].asFloat()};
    };
    // One flag is shared by the handlers of all six fields. Writing a result back fires that
    // field's own onChange, which would start a second calculation from a half-updated row; while
    // the flag is set such nested calls return at once.
    auto busy = std::make_shared<bool>(false);
    const auto chain = [this, figures, busy](db::Field &f, Typed typed) {
        // the save writing the figures back moves nothing: a typed total
        // would be worked again from the rounded cost
        if (*busy || m_savingLine)
            return;
        *busy = true;
        // Clears the flag on every way out, including an exception from a field write. Left set,
        // it would silence recalculation for the rest of the module's life.
        struct Done {
            bool &busy;
            ~Done() { busy = false; }
        } done{*busy};
        db::Dataset &ds = f.dataset();
        // A cleared field stays null instead of being rounded, and a value that is already rounded
        // is not written again.
        if (!f.isNull()) {
            const double rounded = RoundTyped(typed, f.asFloat(), Settings().rounding);
            if (rounded != f.asFloat())
                f.setValue(rounded);
        }
        // Read after the rounding, so the other figures follow the value the row keeps and not the
        // one that was typed.
        LineFigures v = figures(ds);
        Recalculate(v, typed, Settings().showSellingPrice(), Settings().rounding);
        // Only these four go back into the row. S_QTY, S_FOC, S_COSTDISC and S_PRICE stay as they
        // are, whatever Recalculate did to its copy.
        ds["S_SENTQTY"].setValue(v.otherCost);
        ds["S_COSTTOTAL"].setValue(v.costTotal);
        ds["S_COST"].setValue(v.cost);
        ds["S_TOTAL"].setValue(v.total);
    };
    // Pairs each column with the kind of entry it stands for, which tells RoundTyped and
    // Recalculate which figure the user fixed. S_PRICE and S_TOTAL get no handler here.
    for (const auto &[name, typed] : {std::pair{"S_QTY", Typed::Qty}, {"S_COST", Typed::Cost},
                                      {"S_COSTDISC", Typed::CostDisc}, {"S_SENTQTY", Typed::OtherCost},
                                      {"S_COSTTOTAL", Typed::CostTotal}, {"S_FOC", Typed::Foc}}) {
        db::Field *field = l.findField(name);
        if (!field)
            continue;
        // The kind is captured through a new name because a structured binding cannot be captured
        // portably by its own name. An earlier handler runs first, so the calculation sees what it
        // left in the row.
        field->onChange = [chain, t = typed, previous = field->onChange](db::Field &f) {
            if (previous)
                previous(f);
            chain(f, t);
        };
    }
    // On a line with S_INVOICENO_CALL filled a typed quantity is refused with a message, before an
    // earlier validator is asked. m_savingLine exempts the line's save, which writes the quantity
    // back without the user having typed anything.
    if (db::Field *qty = l.findField("S_QTY"))
        qty->onValidate = [this, previous = qty->onValidate](db::Field &f) {
            // a typed quantity; the save writing it back is none
            if (!m_savingLine && !f.dataset()["S_INVOICENO_CALL"].asTrimmed().isEmpty()) {
                ui::showError(PurchaseLockedText);
                throw db::Abort{};
            }
            if (previous)
                previous(f);
        };
    // Typing a code replaces the whole item: keys, barcode, quantity, cost and price come from
    // ItemLine, as they do for a line added by AddItem.
    if (db::Field *code = l.findField("S_PLUCODE"))
        code->onValidate = [this, previous = code->onValidate](db::Field &f) {
            if (previous)
                previous(f);
            db::Dataset &ds = f.dataset();
            // Only an existing line is tested, since it may already hold a serial item.
            // MayChangeItem looks the line up as stored, so the new code in the field does not
            // affect the answer.
            if (ds.state() == db::Dataset::State::Edit && !MayChangeItem(CurrentId, ds["S_SEQNO"].asInteger()))
                throw db::Abort{};
            // Row and column 0 with pickedFromList false mean a bare typed code. If that code
            // stands for a matrix, ItemLine hands it to onMatrixEntry and returns nothing, and the
            // edit of this line is aborted. Any message has been shown by then, so the Abort adds
            // none.
            const std::optional<documents::LineInput> line = ItemLine(CurrentId, f.asTrimmed(), 0, 0, false);
            if (!line)
                throw db::Abort{};
            ds["S_LINKCODE"].setValue(line->linkcode);
            ds["S_PLULINKID"].setValue(line->plulinkid);
            ds["S_BARCODE"].setValue(line->barcode);
            // Unlike the save's write-back, these assignments are made with m_savingLine unset, so
            // the change handlers wired above react to them as to typed figures.
            ds["S_QTY"].setValue(line->qty);
            ds["S_COST"].setValue(line->cost);
            ds["S_PRICE"].setValue(line->price);
            // Columns that the opened line table does not carry are skipped, so ItemLine may
            // return more values than the grid knows.
            for (const auto &[column, value] : line->values)
                if (db::Field *target = ds.findField(column))
                    target->setValue(value);
        };
}

// M_SN is read once per item and kept in m_serialItems, which ResetLineLookups does not clear. An
// item not found in MAS_STOCK gives an empty text and counts as one without serials. MayChangeItem
// does not use this cache but reads the column afresh, because a refusal depends on it.
bool TdmReceiving::IsSerialItem(const QString &plulinkid)
{
    auto it = m_serialItems.find(plulinkid);
    if (it == m_serialItems.end())
        it = m_serialItems
                 .emplace(plulinkid, db::scalar(app(), "SELECT M_SN FROM MAS_STOCK WHERE M_PLULINKID = ?", {plulinkid})
                                             .toString()
                                             .trimmed() == "T")
                 .first;
    return it->second;
}

namespace {
void shownAs(db::Field &field, const QString &picture)
{
    field.setDisplayFormat(picture);
    field.setEditFormat(picture);
}
} // namespace

// The grids' calculated columns, from the row's own figures.
void TdmReceiving::addCalculatedFields()
{
    db::Table &l = tblSLedger();
    for (const auto &[name, picture] : {std::pair{"S_ActualCost", COS_PICTURE}, {"MarkUp", RAT_PICTURE},
                                        {"MarkDown", RAT_PICTURE}, {"Percentage", RAT_PICTURE},
                                        {"Profitable", AMT_PICTURE}, {"ItemDisc", RAT_PICTURE},
                                        {"S_CostCalc", COS_PICTURE}})
        shownAs(l.addCalculatedField(name, QMetaType::Double), picture);
    l.addCalculatedField("SN", QMetaType::QString, 1);
    l.addCalculatedField("StockPack", QMetaType::QString, 10);
    l.addCalculatedField("Alu", QMetaType::QString, 30);
    l.addCalculatedField("OtherDesc", QMetaType::QString, 60);
    shownAs(l.addCalculatedField("Balance", QMetaType::Double), QTY_PICTURE);
    shownAs(l.addCalculatedField("BalanceWH", QMetaType::Double), QTY_PICTURE);
    // the look-ups are read again once the lines are read again
    QObject::connect(&l, &db::Dataset::rowsReset, [this] { ResetLineLookups(); });
    QObject::connect(&l, &db::Dataset::rowsAppended, [this] { ResetLineLookups(); });
    // Works per row, so the item data comes through IsSerialItem and LineLookup, which remember
    // their answers; a direct query here would run again for every line shown.
    l.onCalcFields = [this, previous = l.onCalcFields](db::Dataset &ds) {
        if (previous)
            previous(ds);
        const LineFigures f{ds["S_QTY"].asFloat(),      ds["S_FOC"].asFloat(),      ds["S_COST"].asFloat(),
                            ds["S_COSTDISC"].asFloat(), ds["S_DUEQTY"].asFloat(),   ds["S_SENTQTY"].asFloat(),
                            ds["S_COSTTOTAL"].asFloat(), ds["S_PRICE"].asFloat(),   ds["S_TOTAL"].asFloat()};
        const LineColumns c = CalculateLine(f, Settings().showOtherCost, Settings().digits, Settings().rounding);
        // An absent figure is stored as null, so the cell stays blank and cannot be mistaken for a
        // calculated zero. S_ActualCost and Percentage are the two columns that can be absent this
        // way.
        ds["S_ActualCost"].setValue(c.actualCost ? QVariant(*c.actualCost) : QVariant());
        ds["MarkUp"].setValue(c.markUp);
        ds["MarkDown"].setValue(c.markDown);
        ds["Percentage"].setValue(c.percentage ? QVariant(*c.percentage) : QVariant());
        ds["Profitable"].setValue(c.profitable);
        ds["ItemDisc"].setValue(c.itemDisc);
        ds["S_CostCalc"].setValue(c.costCalc);
        const QString item = ds["S_PLULINKID"].asTrimmed();
        // A line without an item gets "F" and is not looked up.
        ds["SN"].setValue(!item.isEmpty() && IsSerialItem(item) ? QStringLiteral("T") : QStringLiteral("F"));
        const purchasing::LineItemLookup *look = LineLookup(ds["S_ID"].asTrimmed(), item);
        ds["StockPack"].setValue(look ? look->stockPack.trimmed() : QString());
        ds["Alu"].setValue(look ? look->alu.trimmed() : QString());
        ds["OtherDesc"].setValue(look ? look->otherDesc.trimmed() : QString());
        // Both balances stay blank unless the look-up found a balance row and ShowsBalances allows
        // them. With a balance of 12 and a transitOut of 5, Balance shows 12 and BalanceWH 7. The
        // test of look comes first, so a null pointer is not followed.
        const bool balance = look && look->hasBalanceRow && ShowsBalances();
        ds["Balance"].setValue(balance ? QVariant(look->balance) : QVariant());
        ds["BalanceWH"].setValue(balance ? QVariant(look->balance - look->transitOut) : QVariant());
    };

    db::Table &h = tblMLedger();
    for (const char *name : {"S_GST_AMT_I", "S_GST_AMT_O", "S_GST_TAX_I", "S_GST_TAX_O", "Profit"})
        shownAs(h.addCalculatedField(name, QMetaType::Double), AMT_PICTURE);
    shownAs(h.addCalculatedField("Percentage", QMetaType::Double), RAT_PICTURE);
    h.addCalculatedField("S_TRANSITDESC", QMetaType::QString, 12);
    h.onCalcFields = [this, previous = h.onCalcFields](db::Dataset &ds) {
        if (previous)
            previous(ds);
        HeaderFigures f;
        f.netTotal = ds["S_NETTOTAL"].asFloat();
        f.costNetTotal = ds["S_COSTNETTTL"].asFloat();
        f.costTtlDisc = ds["S_COSTTTLDISC"].asFloat();
        const char *groups[] = {"S", "Z", "E", "O"};
        for (int g = 0; g < 4; ++g) {
            const QString k = QString::fromLatin1(groups[g]);
            f.gstAmtI[g] = ds["S_GST_AMT_" + k + "_I"].asFloat();
            f.gstAmtO[g] = ds["S_GST_AMT_" + k + "_O"].asFloat();
            f.gstTaxI[g] = ds["S_GST_TAX_" + k + "_I"].asFloat();
            f.gstTaxO[g] = ds["S_GST_TAX_" + k + "_O"].asFloat();
        }
        const HeaderColumns c = CalculateHeader(f, Settings().digits);
        ds["S_GST_AMT_I"].setValue(c.gstAmtI);
        ds["S_GST_AMT_O"].setValue(c.gstAmtO);
        ds["S_GST_TAX_I"].setValue(c.gstTaxI);
        ds["S_GST_TAX_O"].setValue(c.gstTaxO);
        ds["Profit"].setValue(c.profit);
        ds["Percentage"].setValue(c.percentage);
        ds["S_TRANSITDESC"].setValue(ds["S_TRANSIT"].asTrimmed() == "T" ? TransitText : QString());
    };
}

// The note list's "P.O.Date": the date of the store's purchase order the
// note receives; empty for a note without one.
void TdmReceiving::addPurchaseDateField()
{
    db::Table &h = tblMLedger();
    h.addCalculatedField("PurchaseDate", QMetaType::QDate);
    h.onCalcFields = [this, previous = h.onCalcFields](db::Dataset &ds) {
        if (previous)
            previous(ds);
        const QString order = ds["S_REFNO_CALL"].asTrimmed();
        if (order.isEmpty())
            return;
        // Runs for each header row worked out that has an order number. The note's own
        // S_STORE_FROM is part of the condition, so an order with the same number in another store
        // is not taken.
        const QVariant date = db::scalar(stk(),
                                         "SELECT FIRST 1 S_DATE FROM STK_MLEDGER WHERE S_DOCUMENT = 'P'"
                                         " AND S_REFNO = ? AND S_STORE_FROM = ?",
                                         {order, ds["S_STORE_FROM"].asString()});
        ds["PurchaseDate"].setValue(date.isNull() ? QVariant() : QVariant(date.toDate()));
    };
}

// Answers from a cache that holds one note's items at a time: the first request for a note reads
// them together, and asking for another note replaces them. The pointer leads into that cache, so
// use it at once and do not keep it across a change of note or ResetLineLookups. Null means a
// blank id or item, or an item the look-up does not know.
const purchasing::LineItemLookup *TdmReceiving::LineLookup(const QString &id, const QString &plulinkid)
{
    if (id.isEmpty() || plulinkid.isEmpty())
        return nullptr;
    if (id != m_lookupsOf) {
        m_lookups = purchasing::ReadLineItemLookups(stk(), app(), Store, id);
        m_lookupsOf = id;
        m_lookupsMissed.clear();
    }
    auto it = m_lookups.find(plulinkid);
    // An item is entered in m_lookupsMissed the first time it is not found, and only then is the
    // note read again. Without that record a line with an unknown item would repeat the query each
    // time its columns are calculated.
    if (it == m_lookups.end()) {
        // an item keyed after the note's items were read: read once more
        if (!m_lookupsMissed.insert(plulinkid).second)
            return nullptr;
        const std::map<QString, purchasing::LineItemLookup> again = purchasing::ReadLineItemLookups(stk(), app(), Store, id);
        const auto found = again.find(plulinkid);
        if (found == again.end())
            return nullptr;
        // Only the entry asked for is taken from the second reading; those already held keep their
        // values until the next reset.
        it = m_lookups.insert(*found).first;
    }
    return &it->second;
}

// Opened on first use and then kept by the module, so the supplier table is not read for work that
// does not ask for it. tblUser follows the same pattern.
db::Table &TdmReceiving::tblSupplier()
{
    if (!m_suppliers) {
        m_suppliers = std::make_unique<db::Table>(app(), "MAS_SUPPLIER");
        m_suppliers->setIndexFieldNames("M_CODE");
        m_suppliers->open();
    }
    return *m_suppliers;
}

db::Query &TdmReceiving::tblUser()
{
    if (!m_users) {
        m_users = std::make_unique<db::Query>(app(), "SELECT M_CODE, M_DESC FROM MAS_USER ORDER BY M_CODE");
        m_users->open();
    }
    return *m_users;
}

// The user's own code and group come from the session; the VIEW_DOCUMENT_BY_USERGROUP setting is
// passed on so that UserClause can build the condition.
QString TdmReceiving::HeaderUserClause() const
{
    return TdmPurchase::UserClause(UserLinkType, Settings().is("VIEW_DOCUMENT_BY_USERGROUP"),
                                   CurrentSession().UserCode(), CurrentSession().Group());
}

// Clearing m_lookupsOf is what forces the next reading: LineLookup turns away an empty id before
// it compares, so an empty m_lookupsOf matches no note.
void TdmReceiving::ResetLineLookups()
{
    m_lookupsOf.clear();
    m_lookups.clear();
    m_lookupsMissed.clear();
}

// The previous database is put back only while the hooks still use this module's connection. If
// another module has installed its own since, that one stays. Connections are compared by name.
TdmReceiving::~TdmReceiving()
{
    if (m_hooks->stk.connectionName() == stk().connectionName())
        m_hooks->stk = m_previousStk;
    m_hooks->bulkUpdate = false;
}

// The note's refusals come before the ledger's own rules on the datasets
// (each chained to the handler already there).
void TdmReceiving::chainDatasetRules()
{
    // Shows the text and then throws, so neither the dataset operation nor the earlier handler
    // goes on after a refusal.
    const auto refuse = [](const QString &text) {
        ui::showError(text);
        throw db::Abort{};
    };
    db::Table &h = tblMLedger();
    // The loop runs over pointers to the three events. Each handler is copied into previous before
    // it is replaced; reading the event later would make the new handler call itself.
    for (auto *event : {&h.beforeInsert, &h.beforeEdit, &h.beforeDelete}) {
        auto previous = *event;
        *event = [this, previous, refuse](db::Dataset &ds) {
            if (Settings().readOnly)
                refuse(ReadOnlyText);
            if (previous)
                previous(ds);
        };
    }
    auto previousPost = h.beforePost;
    // An empty invoice number is not tested, and the test applies only with
    // notAllowSupplierInvoice set. DuplicateInvoice leaves out the note's own S_ID, so saving a
    // note again does not collide with itself.
    h.beforePost = [this, previousPost, refuse](db::Dataset &ds) {
        const QString invoice = ds["S_INVOICENO"].asTrimmed();
        if (!invoice.isEmpty() && Settings().notAllowSupplierInvoice &&
            !DuplicateInvoice(ds["S_ID"].asString(), invoice).isEmpty())
            refuse(DuplicateInvoiceText);
        if (previousPost)
            previousPost(ds);
    };
    // A changed supplier reaches the lines inside the header's own save, in
    // its transaction after its editable test: the save and the lines'
    // supplier are kept together or not at all. They follow under the key
    // the lines still have; a new key reaches them after the header's row.
    if (auto *ledger = dynamic_cast<documents::LedgerTable *>(&h))
        ledger->aroundWrite = [this, previous = ledger->aroundWrite](documents::LedgerTable::Write kind,
                                                                     const std::function<void()> &write) {
            // Replaces the plain write in the call to the earlier wrapper, so whatever that
            // wrapper does around the save also surrounds the update of the lines.
            const auto followed = [&] {
                db::Table &header = tblMLedger();
                if (kind == documents::LedgerTable::Write::Update && SupplierChanged) {
                    // Id and status are taken as they were read, since they must match what is
                    // stored, while the supplier is the new value. Suppose the supplier goes from
                    // "A01" to "B02" and the id changes in the same save: the lines under the old
                    // id receive "B02".
                    const QString storedId = header["S_ID"].oldValue().toString();
                    const QString shown = header["S_STATUS"].oldValue().toString().trimmed();
                    const QVariant supplier = header["S_SUPPLIER"].value();
                    // A false result means the document was not written. The Abort comes before
                    // write(), so the header is not saved with a supplier its lines lack.
                    if (!documents::WriteDocument(*this, storedId, shown, [&](documents::DocumentWriter &w) {
                            w.SetLines({{"S_SUPPLIER", supplier}});
                        }))
                        throw db::Abort{};
                }
                write();
            };
            if (previous)
                previous(kind, followed);
            else
                followed();
        };
    auto previousAfterPost = h.afterPost;
    // The flag is cleared last because both the write and this refresh depend on it. The lines are
    // read again only if they are open and the supplier may have changed, which spares the grid a
    // reload after other saves.
    h.afterPost = [this, previousAfterPost](db::Dataset &ds) {
        if (previousAfterPost)
            previousAfterPost(ds);
        if (SupplierChanged && tblSLedger().active())
            tblSLedger().refresh();
        SupplierChanged = false;
    };
    auto previousChange = h.onDataChange;
    // field is null when the event does not concern a single field. The flag records that one of
    // the two fields was touched, not that its value differs in the end, so typing the old
    // supplier back leaves it set.
    h.onDataChange = [this, previousChange](db::Dataset &ds, db::Field *field) {
        if (field && (field->name() == "S_SUPPLIER" || field->name() == "S_TRANSIT"))
            SupplierChanged = true;
        if (previousChange)
            previousChange(ds, field);
    };

    db::Table &l = tblSLedger();
    auto previousLinePost = l.beforePost;
    l.beforePost = [this, previousLinePost](db::Dataset &ds) {
        // Set while the earlier beforePost handler runs, because figures it writes into the row
        // would otherwise set off the handlers from wireLineFields. Done clears it even when the
        // save is refused by an exception.
        m_savingLine = true;
        struct Done {
            bool &saving;
            ~Done() { saving = false; }
        } done{m_savingLine};
        if (previousLinePost)
            previousLinePost(ds);
    };
    for (auto *event : {&l.beforeInsert, &l.beforeEdit, &l.beforeDelete}) {
        auto previous = *event;
        *event = [this, previous, refuse](db::Dataset &ds) {
            if (Settings().readOnly)
                refuse(ReadOnlyText);
            // Reads the stored flag on each attempt, so a note sent into transit by another user
            // is refused even if this window has not been refreshed.
            if (InTransit(CurrentId))
                throw db::Abort{};   // a note in transit refuses without a word
            if (previous)
                previous(ds);
        };
    }
}

// Holds the hooks' bulkUpdate on for the life of the object. The value found is restored at the
// end, so an inner BulkUpdate does not switch the flag off for an outer one still running. The
// object must not outlive the module, which it refers to.
TdmReceiving::BulkUpdate::BulkUpdate(TdmReceiving &module) : m_module(module), m_previous(module.m_hooks->bulkUpdate)
{
    m_module.m_hooks->bulkUpdate = true;
}

TdmReceiving::BulkUpdate::~BulkUpdate()
{
    m_module.m_hooks->bulkUpdate = m_previous;
}

// Asks the database and not the header dataset. An empty id, an unknown note or any flag other
// than "T" gives false.
bool TdmReceiving::InTransit(const QString &id) const
{
    return !id.isEmpty() &&
           db::scalar(stk(), "SELECT S_TRANSIT FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString().trimmed() == "T";
}

// The tests run in a fixed order: read-only with a message, transit without one, then the stored
// status against the one the window shows. A mismatch means the note was changed elsewhere, so the
// datasets are read again to let the user see its present state.
bool TdmReceiving::MayChangeLines(const QString &id, const QString &shownStatus)
{
    if (Settings().readOnly) {
        ui::showError(ReadOnlyText);
        return false;
    }
    if (InTransit(id))
        return false;
    if (!documents::CheckLedgerStatus(id, shownStatus, stk())) {
        ui::showError(documents::DocumentChangedText);
        RefreshDatasets();
        return false;
    }
    return true;
}

// Returns 0 when nothing was added because a test failed or ItemLine gave no line; otherwise the
// result is that of AddLine. The shown status is passed on again, since ItemLine may have held the
// user at a message since the first test.
int TdmReceiving::AddItem(const QString &id, const QString &shownStatus, const QString &plucode, int csRow, int csCol,
                          bool pickedFromList)
{
    if (!MayChangeLines(id, shownStatus))
        return 0;
    const std::optional<documents::LineInput> line = ItemLine(id, plucode, csRow, csCol, pickedFromList);
    if (!line)
        return 0;
    return AddLine(id, shownStatus, *line);
}

// Prepares a new line of quantity 1 with cost, tax and price but stores nothing; AddItem hands it
// to AddLine, while a typed code copies it into the row being edited. An empty result means the
// code was refused with a message or handed to the matrix entry.
std::optional<documents::LineInput> TdmReceiving::ItemLine(const QString &id, const QString &plucode, int csRow,
                                                           int csCol, bool pickedFromList)
{
    const ReceivingSettings &s = Settings();
    const Rounding &r = s.rounding;
    const QString code = plucode.trimmed();
    // A bare code may name a parent of type "CS" whose cells are separate items. With a non-blank
    // M_CS it is passed to onMatrixEntry and no line is built. pickedFromList lets the cell at row
    // 0, column 0 through, which would otherwise look the same as a bare code.
    if (!pickedFromList && csRow == 0 && csCol == 0) {
        const std::vector<db::Row> parent =
            db::rows(app(), "SELECT M_TYPE, M_CS FROM MAS_STOCK WHERE M_PLUCODE = ? AND M_TYPE = 'CS'", {code});
        if (!parent.empty() && !parent.front().at(1).toString().trimmed().isEmpty()) {
            if (onMatrixEntry)
                onMatrixEntry(code);
            return std::nullopt;
        }
    }
    // The columns are used by position below: 3 is M_ACTIVE, 4 to 6 the three costs, 7 M_EXPIRE
    // and 8 to 10 the input tax values. A column added in the middle shifts them all.
    const std::vector<db::Row> items =
        db::rows(app(),
                 "SELECT M_LINKCODE, M_PLULINKID, M_BARCODE, M_ACTIVE, M_UNITCOST, M_LOCALCOST, M_ORDERCOST, M_EXPIRE,"
                 " M_GST_CODE_INPUT, M_GST_TRANS_INPUT, M_GST_TYPE_INPUT FROM MAS_STOCK"
                 " WHERE M_PLUCODE = ? AND M_CS_ROW = ? AND M_CS_COL = ?",
                 {code, csRow, csCol});
    if (items.empty()) {
        ui::showError(purchasing::SkuNotFoundText);
        return std::nullopt;
    }
    const db::Row &item = items.front();
    // Only a stored "F" counts as inactive; a null or another value lets the item pass.
    if (s.notAllowKeyInactiveItem && item.at(3).toString() == "F") {
        ui::showError(purchasing::InactiveItemText);
        return std::nullopt;
    }
    const documents::LedgerHeader header = Header(id);
    const QString plulinkid = item.at(1).toString();
    documents::LineInput line;
    line.plucode = code;
    line.linkcode = item.at(0).toString();
    line.plulinkid = plulinkid;
    line.barcode = item.at(2).toString();
    line.qty = 1;
    // The supplier link is read only when supplierCostSwitch is on. Otherwise EntryCost receives
    // an empty link and no query is made.
    const std::optional<purchasing::SupplierLink> link =
        s.supplierCostSwitch() ? purchasing::ReadSupplierLink(app(), header.supplier, plulinkid) : std::nullopt;
    line.cost = EntryCost(s.supplierCostSwitch(), s.storeLocalCost,
                          {item.at(4).toDouble(), item.at(5).toDouble(), item.at(6).toDouble()}, link, header.date, r);
    // The quantity is 1, so this equals the rounded unit cost; it is written as a product so that
    // it stays right if the starting quantity changes.
    const double costTotal = r.cost(line.cost * line.qty);
    // S_EXPIRED comes from the item when showExpired is on and from the day of the note otherwise.
    // The remaining figures start at zero, so a new line carries no discount, other cost or due
    // quantity into the calculations.
    line.values = {{"S_EXPIRED", s.showExpired ? item.at(7) : QVariant(documents::DayOf(header.date))},
                   {"S_COSTDISC", 0.0},
                   {"S_COSTTOTAL", costTotal},
                   {"S_SEQNO_CALL", 0},
                   {"S_FOC", 0.0},
                   {"S_DUEQTY", 0.0},
                   {"S_SENTQTY", 0.0}};
    for (auto &tax : purchasing::NewLineInputTax(stk(), app(), id, s.showGstAll(), header.supplier,
                                                 {item.at(8), item.at(9), item.at(10)}))
        line.values.push_back(std::move(tax));
    // Takes the price row with the lowest M_QTY at the chosen level: of rows for quantities 1 and
    // 10, the one for 1 wins. Without a row the price is 0. S_TOTAL is added only in this branch,
    // so with selling prices hidden it is not among the values.
    if (s.showSellingPrice()) {
        const std::vector<db::Row> prices =
            db::rows(app(),
                     "SELECT FIRST 1 M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ? AND M_LEVEL = ?"
                     " ORDER BY M_QTY, M_OFQTY",
                     {plulinkid, s.priceLevel});
        line.price = r.price(prices.empty() ? 0.0 : prices.front().at(0).toDouble());
        line.values.emplace_back("S_TOTAL", r.price(line.qty * line.price));
    }
    return line;
}

// The current note is checked against the status its window shows. A note that is not open has no
// shown status and is expected to be at "H"; a save of it is refused if it stands at another one.
QString TdmReceiving::ShownStatusOf(const QString &id) const
{
    return id == CurrentId ? ShownStatus() : QStringLiteral("H");
}

// Reads the line as stored, so changes not yet saved in the grid do not count. The selected
// columns follow the order of LineFigures, which is filled by position. A line that does not exist
// gives default figures and no error.
LineFigures TdmReceiving::Figures(const QString &id, int seqNo) const
{
    const std::vector<db::Row> rows =
        db::rows(stk(),
                 "SELECT S_QTY, S_FOC, S_COST, S_COSTDISC, S_DUEQTY, S_SENTQTY, S_COSTTOTAL, S_PRICE, S_TOTAL"
                 " FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?",
                 {id, seqNo});
    LineFigures f;
    if (rows.empty())
        return f;
    const db::Row &r = rows.front();
    f = {r.at(0).toDouble(), r.at(1).toDouble(), r.at(2).toDouble(), r.at(3).toDouble(), r.at(4).toDouble(),
         r.at(5).toDouble(), r.at(6).toDouble(), r.at(7).toDouble(), r.at(8).toDouble()};
    return f;
}

// Uses the same calculation and settings as the grid's onCalcFields, so both show the same values
// for a saved line.
LineColumns TdmReceiving::Columns(const QString &id, int seqNo) const
{
    return CalculateLine(Figures(id, seqNo), Settings().showOtherCost, Settings().digits, Settings().rounding);
}

// Despite its name, sn holds the item key of the stored line. A line not stored yet may take
// another item; one whose stored item has M_SN "T" is refused with a message.
bool TdmReceiving::MayChangeItem(const QString &id, int seqNo)
{
    const QVariant sn = db::scalar(stk(), "SELECT S_PLULINKID FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?", {id, seqNo});
    if (sn.isNull())
        return true;
    if (db::scalar(app(), "SELECT M_SN FROM MAS_STOCK WHERE M_PLULINKID = ?", {sn}).toString().trimmed() == "T") {
        ui::showError(SerialChangeText);
        return false;
    }
    return true;
}

// Returns the id of another receiving note with this invoice number, or an empty text. The
// condition names neither supplier nor store, so the same number used by two suppliers counts as a
// duplicate.
QString TdmReceiving::DuplicateInvoice(const QString &id, const QString &invoiceNo) const
{
    return db::scalar(stk(),
                      "SELECT FIRST 1 S_ID FROM STK_MLEDGER WHERE S_DOCUMENT = 'R' AND S_INVOICENO = ? AND S_ID <> ?",
                      {invoiceNo, id})
        .toString();
}

// Writes header columns by note id without going through the dataset's edit, so the read-only and
// duplicate-invoice rules of its events are tested again here. False means that nothing was saved.
bool TdmReceiving::SaveHeader(const QString &id, const std::vector<std::pair<QString, QVariant>> &values)
{
    if (Settings().readOnly) {
        ui::showError(ReadOnlyText);
        return false;
    }
    documents::ColumnValues header{{"S_UPDATE", QDateTime::currentDateTime()}};
    for (const auto &[column, value] : values) {
        if (column == "S_INVOICENO") {
            const QString invoice = value.toString().trimmed();
            if (!invoice.isEmpty() && Settings().notAllowSupplierInvoice && !DuplicateInvoice(id, invoice).isEmpty()) {
                ui::showError(DuplicateInvoiceText);
                return false;
            }
        }
        header.push_back({column, value});
    }
    // Saved only while the note still has the status its window shows,
    // tested in the save's own transaction: a note another user posted or
    // erased since it was shown keeps what they left. The supplier is
    // compared with the row as held here, so the lines follow the supplier
    // this save replaces.
    const bool saved = documents::WriteDocument(*this, id, ShownStatusOf(id), [&](documents::DocumentWriter &w) {
        // The flag is only raised here, not lowered, so a change noted earlier by the header's
        // onDataChange also carries the supplier to the lines.
        for (const auto &[column, value] : values)
            if ((column == "S_SUPPLIER" || column == "S_TRANSIT") && w.Header(column).value(0) != value)
                SupplierChanged = true;
        w.SetHeader(header);
        // Placed after SetHeader so that the subquery finds the supplier just written. Reading it
        // from the header also covers a change of S_TRANSIT alone, where the values contain no
        // supplier.
        if (SupplierChanged)
            w.SetLines({documents::Expr("S_SUPPLIER", "(SELECT H.S_SUPPLIER FROM STK_MLEDGER H"
                                                      " WHERE H.S_ID = STK_SLEDGER.S_ID)")});
    });
    // Cleared after a refused save as well, so a failed attempt does not make the next save
    // rewrite the lines.
    SupplierChanged = false;
    return saved;
}

// Sets the supplier together with the columns that depend on it, so the note does not keep terms
// or currency of the supplier it had before. Inside an edit the values only go into the header's
// row; otherwise they are saved through SaveHeader with its status test.
bool TdmReceiving::SupplierChosen(const QString &id, const QString &supplier, bool inserting)
{
    const std::vector<db::Row> rows =
        db::rows(app(), "SELECT M_GST_NO, M_TERMS, M_CURRENCY FROM MAS_SUPPLIER WHERE M_CODE = ?", {supplier});
    std::vector<std::pair<QString, QVariant>> values{{"S_SUPPLIER", supplier}};
    // Stands in for an unknown supplier with three null cells, so the reads below stay in range
    // and the dependent columns are emptied instead of keeping old values.
    const db::Row none(3);
    const db::Row &s = rows.empty() ? none : rows.front();
    values.emplace_back("S_GST_NO", s.at(0).isNull() ? QVariant(QString()) : s.at(0));
    values.emplace_back("S_TERMS", s.at(1).isNull() ? QVariant(QString()) : s.at(1));
    values.emplace_back("S_CURRENCY", s.at(2));
    // Exchange rates are set only for a note that is not being inserted. If the currency has no
    // row in MAS_EXCHANGE, S_LOCAL and S_FOREIGN keep what they hold.
    if (!inserting) {
        const std::vector<db::Row> rates = db::rows(app(), "SELECT M_LOCAL, M_FOREIGN FROM MAS_EXCHANGE WHERE M_CODE = ?",
                                                    {s.at(2).toString().trimmed()});
        if (!rates.empty()) {
            values.emplace_back("S_LOCAL", rates.front().at(0));
            values.emplace_back("S_FOREIGN", rates.front().at(1));
        }
    }
    // The window's choice goes into the header it is writing, which its save
    // writes with the rest while the note is still held (a cancel drops it);
    // a note not being written is saved at once.
    db::Table &h = tblMLedger();
    // A header being inserted is taken whatever its S_ID; one being edited must be the note asked
    // for, or the values would land in another note.
    if (h.inEditMode() && (h.state() == db::Dataset::State::Insert || h["S_ID"].asString() == id)) {
        // Equal values are not assigned, so choosing the same supplier again does not raise
        // SupplierChanged and rewrite the lines.
        for (const auto &[column, value] : values)
            if (h[column].value() != value)
                h[column].setValue(value);
        return true;
    }
    return SaveHeader(id, values);
}

// PurchaseOrderCondition returns its SQL together with the values for the placeholders, so the two
// must be passed on unchanged and in step. The day comes from the caller and not from the clock,
// which keeps the list and the later pick on the same date.
std::vector<db::Row> TdmReceiving::PurchaseOrders(const QDate &today) const
{
    PurchaseListOptions o;
    o.store = Store;
    o.onceOnly = Settings().is("RETRIEVE_BY_RECEIVING_ONCE_ONLY");
    o.noRecallInvalid = NO_RECALL_INVALIDATE_DOCUMENT == "T";
    o.userLink = UserLinkType != 0;
    o.userCode = CurrentSession().UserCode();
    o.today = today;
    const Condition c = PurchaseOrderCondition(o);
    return db::rows(stk(),
                    "SELECT S_REFNO, S_STORE_KEY, S_DATE, S_VALIDDATE, S_SUPPLIER, S_SALESPERSON, S_COSTNETTTL, S_REMARK"
                    " FROM STK_MLEDGER WHERE " + c.sql + " ORDER BY S_REFNO",
                    c.values);
}

// The order is looked for in a fresh list, because it may have stopped qualifying since the user
// saw it. False means that it is no longer offered, could not be read or the header was not saved.
bool TdmReceiving::PickPurchaseOrder(const QString &id, const QString &orderRefNo, const QDate &today)
{
    bool offered = false;
    for (const db::Row &r : PurchaseOrders(today))
        if (r.at(0).toString() == orderRefNo)
            offered = true;
    if (!offered)
        return false;
    const std::vector<db::Row> order =
        db::rows(stk(),
                 "SELECT S_SUPPLIER, S_REMARK, S_MEMO, S_TERMS, S_COSTTTLDISC FROM STK_MLEDGER"
                 " WHERE S_DOCUMENT = 'P' AND S_REFNO = ? AND S_STORE_FROM = ?",
                 {orderRefNo, Store});
    if (order.empty())
        return false;
    const db::Row &o = order.front();
    const Rounding &r = Settings().rounding;
    // The net total combines the note's own line total with the order's discount: 500.00 on the
    // note less 20.00 from the order gives 480.00. The line total is read from the stored header,
    // so header changes not yet saved are not included.
    const double costTotal = db::scalar(stk(), "SELECT S_COSTTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble();
    const QVariant gstNo = db::scalar(app(), "SELECT M_GST_NO FROM MAS_SUPPLIER WHERE M_CODE = ?", {o.at(0)});
    // Going through SaveHeader applies the status test and carries the order's supplier to lines
    // the note already has.
    return SaveHeader(id, {{"S_REFNO_CALL", orderRefNo},
                           {"S_SUPPLIER", o.at(0)},
                           {"S_GST_NO", gstNo.isNull() ? QVariant(QString()) : gstNo},
                           {"S_REMARK", o.at(1)},
                           {"S_MEMO", o.at(2)},
                           {"S_TERMS", o.at(3)},
                           {"S_COSTTTLDISC", r.cost(o.at(4).toDouble())},
                           {"S_COSTNETTTL", r.cost(costTotal - o.at(4).toDouble())}});
}

// Grouping returns each invoice number once however many lines carry it. In SQL the comparison
// with '' is not true for null, so lines with a null number drop out together with the blank ones.
QStringList TdmReceiving::PurchaseInvoices(const QString &id) const
{
    QStringList invoices;
    for (const db::Row &r : db::rows(stk(),
                                     "SELECT S_ID, S_INVOICENO_CALL FROM STK_SLEDGER WHERE S_DOCUMENT = 'R'"
                                     " AND S_STORE = ? AND S_ID = ? AND S_INVOICENO_CALL <> ''"
                                     " GROUP BY S_ID, S_INVOICENO_CALL",
                                     {Store, id}))
        invoices << r.at(1).toString();
    return invoices;
}

// The parameter settings belongs to the posting, while Settings() is the receiving configuration
// that holds the read-only flag; the two are easily confused here.
documents::PostingResult TdmReceiving::Back(const QString &id, const documents::PostingSettings &settings,
                                            documents::EditState state)
{
    if (Settings().readOnly) {
        ui::showError(ReadOnlyText);
        return documents::PostingResult::Refused;
    }
    return documents::DocumentPosting(*this, settings).Back(id, state);
}

// Both refusals come before the posting object is created, so nothing has been touched. Read-only
// is announced with a message, whereas a note in transit is refused silently and only the result
// tells the caller.
documents::PostingResult TdmReceiving::Erase(const QString &id, const documents::PostingSettings &settings,
                                             documents::EditState state)
{
    if (Settings().readOnly) {
        ui::showError(ReadOnlyText);
        return documents::PostingResult::Refused;
    }
    if (InTransit(id))
        return documents::PostingResult::Refused;   // until the transit is reversed
    return documents::DocumentPosting(*this, settings).Erase(id, QString(), state);
}

// Gives 0 when TAX1 has no row, since an empty value converts to 0.
int TdmReceiving::TaxCalculation() const
{
    return db::scalar(app(), "SELECT M_CALCULATION FROM MAS_TAX WHERE M_CODE = ?", {QStringLiteral("TAX1")}).toInt();
}

// An unknown code gives empty texts, which a caller cannot tell from a supplier whose columns are
// blank. The code is trimmed first, so padded values can be passed.
TdmReceiving::SupplierInfo TdmReceiving::Supplier(const QString &code) const
{
    SupplierInfo info;
    const std::vector<db::Row> rows =
        db::rows(app(), "SELECT M_DESC, M_GST_NO, M_TERMS, M_CURRENCY FROM MAS_SUPPLIER WHERE M_CODE = ?", {code.trimmed()});
    if (!rows.empty())
        info = {rows.front().at(0).toString(), rows.front().at(1).toString(), rows.front().at(2).toString(),
                rows.front().at(3).toString()};
    return info;
}

// Counts the stored lines, so a line still being typed into the grid is not included.
int TdmReceiving::LineCount(const QString &id) const
{
    return db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
}

// Asks for the connection by name on each call and keeps no handle in the module; tmp does the
// same for its own database.
db::Database TdmReceiving::his()
{
    return db::connect("CoReceivingHisDB", "POSHIS");
}

db::Database TdmReceiving::tmp()
{
    return db::connect("CoReceivingTmpDB", "POSTMP");
}
