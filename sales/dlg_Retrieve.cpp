/*
 * Copies the selected quantities of a posted source document into the open target document as new
 * lines, and runs the dialog in which they are selected. The selection is stored in the source
 * lines' S_SELQTY: the grid and the buttons write it through DocumentRetrieval, and Retrieve reads
 * it again from the database instead of taking it from the window. A RetrievalKind holds what
 * differs between quotations and sales orders, so both share one class and one dialog. The
 * constructor of DocumentRetrieval has to find the source before any other step makes sense, which
 * is why callers test valid() first. Retrieve and Cancel both end by clearing the selections.
 */
#include "dlg_Retrieve.h"
#include "platform/ui/NumberCells.h"
#include "shell/NumberBounds.h"
#include "platform/numbers/Numbers.h"

#include "documents/DocumentPosting.h"
#include "documents/DocumentWriter.h"
#include "documents/OpenDocuments.h"
#include "documents/RetrievalDialogParts.h"
#include "documents/SourceSelection.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/db/Statements.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"
#include "shell/FeatureRegistry.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <map>

namespace sales {

// Documents of letter Q are copied into those of letter S, which are in turn the source of the
// kind below. The object is static, so references and pointers to it hold for the whole run.
const RetrievalKind &QuotationRetrieval()
{
    static const RetrievalKind k{"TdlgQuotation", "Retrieve Quotation", "Q", "S", "M_QUOTATION",
                                 /*barcodeColumn*/ true, /*linesOfStore*/ true, /*roundQty*/ true,
                                 /*dueQty*/ true, /*sentQtyPackingN*/ false, /*taxNeedsNumber*/ false,
                                 /*onHandCheck*/ false};
    return k;
}

// Copies letter S into letter D. The on-hand check does double duty here: it turns on
// StockAccepted and also makes Retrieve set the S_QTY validation aside.
const RetrievalKind &SalesOrderRetrieval()
{
    static const RetrievalKind k{"TdlgSalesOrder", "Retrieve Sales Order", "S", "D",
                                 "M_ORDER", /*barcodeColumn*/ false, /*linesOfStore*/ false, /*roundQty*/ false,
                                 /*dueQty*/ false, /*sentQtyPackingN*/ true, /*taxNeedsNumber*/ true,
                                 /*onHandCheck*/ true};
    return k;
}

namespace {

// Amounts share one number of digits but have two rounding methods, one for prices and totals and
// one for discounts. Costs and quantities use the general method with digits of their own.
double amtPrice(double v) { return RoundValue(AmtRoundDigits, PRICE_ROUNDING_METHOD, PRICE_ROUNDING_CALCULATION, v); }
double amtGeneral(double v) { return RoundValue(AmtRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double costGeneral(double v) { return RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
double qtyGeneral(double v) { return RoundValue(QtyRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, v); }
// Keys read from different tables all pass through here, so padding in a column does not make
// equal codes miss each other in the maps.
QString text(const QVariant &v) { return v.toString().trimmed(); }

// Rows of a statement over a list of keys, a chunk of keys at a time (the
// statement ends in "IN (" and is closed here).
template <typename Each>
void forKeys(db::Database db, const QString &sqlUpToIn, QVariantList leading, const QStringList &keys, Each each)
{
    // Bounds the placeholders of one statement: 450 keys run as three statements of 200, 200 and
    // 50. An empty key list runs none, so an empty "IN ()" is not sent.
    constexpr int chunk = 200;
    for (int from = 0; from < keys.size(); from += chunk) {
        const QStringList part = keys.mid(from, chunk);
        // The leading values are bound ahead of the keys because their placeholders stand earlier
        // in the statement.
        QVariantList values = leading;
        for (const QString &k : part)
            values << k;
        for (const db::Row &r : db::rows(db, sqlUpToIn + QStringList(part.size(), "?").join(", ") + ")", values))
            each(r);
    }
}

// What a copied line needs from the item master; unitCost is the fallback when no average cost
// applies.
struct ItemRow {
    QString plucode, desc, color, size, pack, active, type;
    double unitCost = 0;
    TaxSource tax;
};

// Keyed by the trimmed link id. An id missing from the master gets no entry, so callers have to
// test the result of find.
std::map<QString, ItemRow> readItems(db::Database app, const std::vector<SourceLine> &lines)
{
    QStringList ids;
    for (const SourceLine &l : lines)
        ids << l.plulinkid;
    // An item standing on several lines is asked for once.
    ids.removeDuplicates();
    std::map<QString, ItemRow> items;
    forKeys(app,
            "SELECT M_PLULINKID, M_PLUCODE, M_DESC, M_COLOR, M_SIZE, M_STOCKPACK, M_ACTIVE, M_TYPE, M_UNITCOST,"
            " M_GST_CODE_OUTPUT, M_GST_TRANS_OUTPUT, M_GST_TYPE_OUTPUT, M_GST_CODE_INPUT FROM MAS_STOCK"
            " WHERE M_PLULINKID IN (",
            {}, ids, [&](const db::Row &r) {
                // Filled by position: columns 1 to 8 go to plucode through unitCost, so the SELECT
                // list and the order of the fields in ItemRow must change together.
                ItemRow i{text(r.at(1)), text(r.at(2)), text(r.at(3)), text(r.at(4)), text(r.at(5)),
                          text(r.at(6)), text(r.at(7)), r.at(8).toDouble(), {}};
                i.tax.codeO = text(r.at(9));
                i.tax.transO = text(r.at(10));
                i.tax.typeO = text(r.at(11));
                i.tax.codeI = text(r.at(12));
                items.emplace(text(r.at(0)), i);
            });
    return items;
}

// The line events of the target that would recompute the copied values are
// set aside while the lines are written and put back however it ends.
class DetachedLineEvents {
public:
    // The S_PLUCODE validation is set aside in both cases, the one of S_QTY when qtyValidation
    // asks for it. A field the dataset lacks is not recorded, so the destructor does not look for
    // it either.
    DetachedLineEvents(db::Dataset &lines, bool qtyValidation) : m_lines(lines)
    {
        QStringList validated{"S_PLUCODE"};
        if (qtyValidation)
            validated << "S_QTY";
        for (const QString &name : validated)
            if (db::Field *f = lines.findField(name)) {
                m_validates.emplace_back(name, f->onValidate);
                f->onValidate = nullptr;
            }
        for (const char *name : {"S_QTY", "S_PRICE", "S_DISCOUNT", "S_TOTAL"})
            if (db::Field *f = lines.findField(name)) {
                m_changes.emplace_back(name, f->onChange);
                f->onChange = nullptr;
            }
    }
    // Also runs while an exception unwinds, so a failed retrieval leaves the target's lines with
    // their handlers back in place.
    ~DetachedLineEvents()
    {
        for (const auto &[name, handler] : m_validates)
            m_lines[name].onValidate = handler;
        for (const auto &[name, handler] : m_changes)
            m_lines[name].onChange = handler;
    }
    // A copy would put the handlers back a second time, at the end of its own life, possibly while
    // the lines are still being written.
    DetachedLineEvents(const DetachedLineEvents &) = delete;
    DetachedLineEvents &operator=(const DetachedLineEvents &) = delete;

private:
    // Held by reference: the dataset must outlive this object.
    db::Dataset &m_lines;
    std::vector<std::pair<QString, std::function<void(db::Field &)>>> m_validates, m_changes;
};

} // namespace

// Finds the source through the reference and store in the target's own header, and accepts it with
// status 'P' alone. On failure it shows the message and returns before the source members are set.
DocumentRetrieval::DocumentRetrieval(const RetrievalKind &kind, TdmSalesDocument &target)
    : m_kind(kind), m_target(target), m_targetId(target.CurrentId)
{
    const auto header = db::rows(target.stk(), "SELECT S_REFNO_CALL, S_STORE_FROM FROM STK_MLEDGER WHERE S_ID = ?",
                                 {m_targetId});
    // An empty id is refused even if the statement above returned a row for it.
    if (m_targetId.isEmpty() || header.empty()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    const QString refNo = text(header.front().at(0));
    const QString store = text(header.front().at(1));
    const auto source = db::rows(target.stk(),
                                 "SELECT S_ID, S_REFNO FROM STK_MLEDGER WHERE S_DOCUMENT = ? AND S_STATUS = 'P'"
                                 " AND S_REFNO = ? AND S_STORE_FROM = ?",
                                 {kind.sourceLetter, refNo, store});
    // A blank reference is refused on its own account, so a posted document that has no number
    // either is not taken for the source.
    if (refNo.isEmpty() || source.empty()) {
        ui::showError(documents::NoReferenceText);
        return;
    }
    // The id is kept exactly as read, without trimming, since the later statements look the source
    // up by it. If several documents match, the first row is taken.
    m_sourceId = source.front().at(0).toString();
    m_sourceRefNo = text(source.front().at(1));
    m_sourceStore = store;
    // the column name is the kind's, never input
    m_prefix = text(db::scalar(target.sys(), "SELECT " + kind.prefixField + " FROM MAS_STORE WHERE M_CODE = ?",
                               {store}));
}

// Reads the source lines afresh on each call, in S_SEQNO order. The selected value read here is
// what Select later expects to find still stored. Description, attribute, size and pack come from
// the item master and stay blank for an item no longer there.
std::vector<SourceLine> DocumentRetrieval::Lines() const
{
    // The at() numbers below follow this column order.
    QString sql = "SELECT S_SEQNO, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BARCODE, S_MEMO, S_QTY, S_DUEQTY, S_SENTQTY,"
                  " S_SELQTY, S_PRICE, S_DISCOUNT FROM STK_SLEDGER WHERE S_ID = ?";
    QVariantList values{m_sourceId};
    // The condition and its two values are added together, so placeholders and values stay in
    // step.
    if (m_kind.linesOfStore) {
        sql += " AND S_DOCUMENT = ? AND S_STORE = ?";
        values << m_kind.sourceLetter << m_sourceStore;
    }
    std::vector<SourceLine> lines;
    for (const db::Row &r : db::rows(m_target.stk(), sql + " ORDER BY S_SEQNO", values)) {
        SourceLine l;
        l.seqNo = r.at(0).toInt();
        l.plucode = text(r.at(1));
        l.linkcode = text(r.at(2));
        l.plulinkid = text(r.at(3));
        l.barcode = text(r.at(4));
        // The memo is left untrimmed, so its leading and trailing blanks reach the target line
        // too.
        l.memo = r.at(5).toString();
        l.qty = r.at(6).toDouble();
        l.due = r.at(7).toDouble();
        l.sent = r.at(8).toDouble();
        l.selected = r.at(9).toDouble();
        l.price = r.at(10).toDouble();
        l.discount = r.at(11).toDouble();
        lines.push_back(l);
    }
    // One lookup for all lines together, instead of one for each line.
    const auto items = readItems(m_target.app(), lines);
    for (SourceLine &l : lines)
        if (const auto it = items.find(l.plulinkid); it != items.end()) {
            l.description = it->second.desc;
            l.attribute = it->second.color;
            l.size = it->second.size;
            l.pack = it->second.pack;
        }
    return lines;
}

// The shown line must be as Lines last returned it, because its selected value is the old value
// the write is tested against. False means nothing was changed: the number was out of range or the
// stored selection had moved on.
bool DocumentRetrieval::Select(const SourceLine &shown, double typed)
{
    // Written as a negation so that a NaN, for which both comparisons are false, is refused as
    // well.
    if (!(typed >= 0 && typed <= MaxSelQty))
        return false;
    // written over the selection the dialog showed, never over another
    // user's typed since
    if (documents::WriteSelection(m_target.stk(), m_sourceId, shown.seqNo, shown.selected, qtyGeneral(typed)) !=
        documents::SelectionWrite::Written)
        return false;
    // Reached after a successful write, so a refused selection leaves the source header unstamped.
    m_target.StampSourceHeader(m_sourceId);
    return true;
}

void DocumentRetrieval::DueAll()
{
    // The selection is the one column a posted source keeps writable: each
    // line with a due quantity takes it as read under the lock, in one
    // transaction, so a delivery posted meanwhile against the order leaves
    // its new due quantities selected, never the old ones.
    const documents::DocumentKind &source = documents::FindKind(m_kind.sourceLetter)->kind;
    db::Database stk = m_target.stk();
    // Kept as one block of work because it runs either inside the caller's transaction or inside
    // one opened here.
    const auto select = [&] {
        // Lines with nothing due are passed over and keep the selection they had.
        for (const db::Row &l : documents::LockedLines(stk, source, m_sourceId, QStringLiteral("S_SEQNO, S_DUEQTY")))
            if (l.at(1).toDouble() > 0)
                documents::WriteAfterPosting(stk, source, m_sourceId, l.at(0).toInt(), {{"S_SELQTY", l.at(1)}});
    };
    // With a transaction already open the work joins it, and the commit stays with whoever opened
    // it.
    if (db::detail::inTransaction(stk)) {
        select();
        return;
    }
    db::Transaction tx(stk);
    select();
    tx.commit();
}

// Works on the whole source, whether or not a line was copied. The condition keeps lines without a
// selection from being written at all.
void DocumentRetrieval::ClearSelections()
{
    documents::WriteAfterPosting(m_target.stk(), documents::FindKind(m_kind.sourceLetter)->kind, m_sourceId,
                                 documents::EveryLine, {{"S_SELQTY", 0}}, QStringLiteral("S_SELQTY <> 0"));
}

// Tells whether a line may be copied. Warning and refusing are two settings: with
// NOT_ACCEPT_THE_ITEM off, a shortage is reported and the line still goes through. Kinds without
// the check, returns and items of type "SI" pass untested.
bool DocumentRetrieval::StockAccepted(const SalesHeader &header, const QString &plulinkid, const QString &type,
                                      double selQty)
{
    if (!m_kind.onHandCheck || PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH != "T" || header.isReturn() || type == "SI")
        return true;
    const bool refuses = NOT_ACCEPT_THE_ITEM == "T";
    const QString store = m_target.Store;
    // An "HM" item is judged by its components, not by a balance of its own. With 2 of a component
    // in each and 5 selected, 10 are needed: a balance of 10 leaves 0 and passes, 9 leaves -1 and
    // is short. A component without a movement row counts as short.
    if (type == "HM") {
        // every short component is reported; a refusal stops at the first
        for (const db::Row &c : db::rows(m_target.app(),
                                         "SELECT M_HMPLUCODE, M_HMPLULINKID, M_QTY FROM MAS_STOCK_HM"
                                         " WHERE M_PLULINKID = ?",
                                         {plulinkid})) {
            const auto row = db::rows(m_target.stk(),
                                      "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                                      {store, text(c.at(1))});
            if (!row.empty() && row.front().at(0).toDouble() - c.at(2).toDouble() * selQty >= 0)
                continue;
            ui::showWarning(PackagePluNotEnoughText + text(c.at(0)));
            if (refuses)
                return false;
        }
        // Also reached after warnings when refusal is off, and for an item that has no components
        // listed.
        return true;
    }
    // the plain balance of the store: commitments are not subtracted here
    std::optional<double> balance;
    // The rows of all stores are read and the store is matched here on trimmed codes. Without a
    // matching row balance stays empty, which is treated as a shortage below.
    for (const db::Row &r : db::rows(m_target.stk(),
                                     "Select S_Store, S_PluLinkID, S_Commit_In, S_Commit_Out, S_Balance From Stk_Movement\r\n"
                                     "Where S_PluLinkID = ?\r\nOrder By S_Store",
                                     {plulinkid}))
        if (text(r.at(0)) == store.trimmed()) {
            balance = r.at(4).toDouble();
            break;
        }
    // Using up the stock exactly is accepted: a balance of 5 with 5 selected leaves 0.
    if (balance && *balance - selQty >= 0)
        return true;
    ui::showWarning(QtyNotEnoughText);
    return !refuses;
}

namespace {
// The new target line of one source line, as the target's save leaves it.
documents::LineInput targetLine(const RetrievalKind &kind, const TdmSalesDocument &target, const SalesHeader &header,
                                const SourceLine &source, const ItemRow &item,
                                const std::map<QString, double> &avgCosts, const TaxCodes &taxes)
{
    // Works out quantity, cost and total first, then tax, then currency, because each later step
    // builds on the figures before it.
    const SalesDifferences &d = target.differences();
    const SalesSettings &settings = target.Settings();
    SalesLine line;
    line.plucode = source.plucode;
    line.linkcode = source.linkcode;
    line.plulinkid = source.plulinkid;
    line.barcode = source.barcode;
    line.qty = kind.roundQty ? qtyGeneral(source.selected) : source.selected;
    // The average cost needs both the setting and a movement row for the item; failing either, the
    // master's unit cost is used.
    const auto avg = avgCosts.find(source.plulinkid);
    line.cost = costGeneral(settings.setAsAvgCost && avg != avgCosts.end() ? avg->second : item.unitCost);
    // Built from the quantity and cost already rounded above, while the sales total below starts
    // from the unrounded figures.
    line.costTotal = costGeneral(line.qty * line.cost);
    line.price = amtPrice(source.price);
    // The discount is taken over whole: 3 selected at 10.00 with a discount of 2.00 give a total
    // of 28.00.
    line.discount = amtGeneral(source.discount);
    // from the source's own figures, not the rounded ones
    line.total = amtPrice(source.selected * source.price - source.discount);
    if (kind.sentQtyPackingN && header.settle == "N")
        line.sentQty = costGeneral(line.qty);
    // The new line starts with its full selected quantity still due.
    if (kind.dueQty)
        line.dueQty = qtyGeneral(source.selected);
    // Some kinds also want a tax number on the header. When this test fails, the item's tax codes
    // are not copied to the line.
    if (settings.showGst && (!kind.taxNeedsNumber || header.hasTaxNumber())) {
        line.gstCodeO = item.tax.codeO;
        line.gstTransO = item.tax.transO;
        line.gstTypeO = item.tax.typeO;
        line.gstCodeI = item.tax.codeI;
        // A code missing from the tax table leaves amount, rate and tax at their initial values,
        // while the codes themselves are kept.
        if (const auto o = taxes.output.find(line.gstCodeO); o != taxes.output.end()) {
            line.gstAmtO = line.total;
            line.gstPcnO = o->second.rate;
            // The rate is a percentage: a total of 200.00 at a rate of 6 gives a tax of 12.00, and
            // 212.00 as the price with tax.
            line.gstTaxO = costGeneral(line.total * o->second.rate / 100);
        }
        line.gstPrice = costGeneral(line.gstTaxO + line.total);
    }
    // Ties the new line to the source line it came from.
    line.seqNoCall = source.seqNo;
    // what the target's line save fills
    TaxOnSave(d, settings.showGst, header, taxes, line);
    if (d.isDelivery && settings.currencyVisible)
        CurrencyOnSave(header, line);
    // Taken after the tax and currency steps so that their results are included. The memo is added
    // separately because it was not put into the SalesLine.
    auto values = line.values(d);
    values.emplace_back("S_MEMO", source.memo);
    return {line.plucode, line.linkcode, line.plulinkid, line.barcode, line.qty, line.cost, line.price, QString(),
            std::move(values)};
}
} // namespace

// Returns the number of lines written. It is 0 when nothing is selected, when each selected line
// is skipped, or when the target refuses the change; refused lines do not stop the others.
int DocumentRetrieval::Retrieve()
{
    if (!valid())
        return 0;
    int written = 0;
    // Called once the try block has been left, so the transaction is already over: the selections
    // are cleared even when the copied lines were not kept.
    const auto finish = [this] {
        TryWriteStockLog("#3  ", m_target.UserCode(), m_kind.caption, "Retrieve", AppPath, m_sourceId);
        ClearSelections();
    };
    try {
        // Declared before the transaction and therefore destroyed after it: the handlers come back
        // once the transaction has ended.
        DetachedLineEvents detached(m_target.tblSLedger(), m_kind.onHandCheck);
        // Read once, so that LineGuard and AddLines are both given the same expected status.
        const QString expected = m_target.ShownStatus();
        // The status test, the lines and the totals in one transaction: a
        // refusal leaves none of this pass, so a second OK copies nothing twice.
        db::Transaction tx(m_target.stk());
        if (m_target.LineGuard(m_targetId, expected)) {
            const SalesHeader header = SalesHeader::Read(m_target.stk(), m_targetId);
            // Read again here, so selections stored since the grid was filled are the ones copied.
            const std::vector<SourceLine> lines = Lines();
            const auto items = readItems(m_target.app(), lines);
            std::map<QString, double> avgCosts;
            // Averages are those of the store in the target's header, read for selected items only
            // and only when the setting asks for them.
            if (m_target.Settings().setAsAvgCost) {
                QStringList ids;
                for (const SourceLine &l : lines)
                    if (l.selected > 0)
                        ids << l.plulinkid;
                ids.removeDuplicates();
                forKeys(m_target.stk(), "SELECT S_PLULINKID, S_AVGCOST FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID IN (",
                        {header.storeFrom}, ids,
                        [&](const db::Row &r) { avgCosts[text(r.at(0))] = r.at(1).toDouble(); });
            }
            const TaxCodes taxes = TaxCodes::Read(m_target.app());
            std::vector<documents::LineInput> inputs;
            const int n = int(lines.size());
            for (int i = 0; i < n; ++i) {
                const SourceLine &l = lines[size_t(i)];
                // Counts each source line, selected or not, so that the progress reaches n even
                // when few lines are copied.
                if (onProgress)
                    onProgress(i + 1, n);
                if (!(l.selected > 0))
                    continue;
                const auto item = items.find(l.plulinkid);
                if (item == items.end())
                    continue;   // an item no longer in the master is skipped without a word
                // The message names no row and appears once for each such line; the loop then goes
                // on with the next one.
                if (NOT_ALLOW_KEY_INACTIVE_ITEM == "T" && item->second.active == "F") {
                    ui::showError(InactiveItemText);
                    continue;
                }
                // Tested after the inactive check, so an item already turned away does not raise a
                // stock warning too.
                if (!StockAccepted(header, l.plulinkid, item->second.type, l.selected))
                    continue;
                inputs.push_back(targetLine(m_kind, m_target, header, l, item->second, avgCosts, taxes));
            }
            // All lines go in with one call and are committed only if it succeeds; otherwise
            // written stays 0.
            if (!inputs.empty() && m_target.AddLines(m_targetId, expected, inputs)) {
                tx.commit();
                written = int(inputs.size());
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    // Taken from the stored lines, not from a count: a highest number of 7 gives 8, and a document
    // without lines gives 1. It also runs when nothing was written.
    m_target.state().NextSeqNo =
        db::scalar(m_target.stk(), "SELECT COALESCE(MAX(S_SEQNO), 0) + 1 FROM STK_SLEDGER WHERE S_ID = ?", {m_targetId})
            .toInt();
    finish();
    return written;
}

} // namespace sales

// ---- the dialog ----------------------------------------------------------------------------

using namespace sales;

namespace {

// The Sel Qty editor takes numbers from 0 to MaxSelQty only.
class SelQtyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // An editor that is not a line edit is returned unchanged, without range or alignment.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            // A negative QtyRoundDigits is the number of decimals: -2 allows two, while 0 or more
            // allows whole numbers only. The validator belongs to the editor and goes with it.
            auto *validator = new QDoubleValidator(0, MaxSelQty, qMax(0, -QtyRoundDigits), line);
            // Keeps out exponents such as 1e3; the C locale below makes the point the decimal sign
            // whatever the system uses.
            validator->setNotation(QDoubleValidator::StandardNotation);
            validator->setLocale(QLocale::c());
            line->setValidator(validator);
            line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        return editor;
    }
};

} // namespace

// Builds the whole window even when no target document is open. m_retrieval is then empty, and the
// registered maker discards the dialog.
TdlgRetrieve::TdlgRetrieve(const RetrievalKind &kind, QWidget *parent) : ui::ModalDialog(parent), m_kind(kind)
{
    // Drops the leading T: "TdlgQuotation" becomes "dlgQuotation".
    setObjectName(kind.dialogClass.mid(1));
    setWindowTitle(kind.caption);
    // A document of another type also ends as null here and is reported like a missing one.
    auto *document = dynamic_cast<TdmSalesDocument *>(documents::OpenDocumentOf(kind.targetLetter));
    if (document)
        m_retrieval = std::make_unique<DocumentRetrieval>(kind, *document);
    else
        ui::showError(documents::NoReferenceText);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    Label1 = ui::makeLabel(this, "Label1", "Ref. No.");
    top->addWidget(Label1);
    std::tie(DBEdit1, DBEdit2) = documents::AddReferenceEdits(*this, *top, "DBEdit1", "DBEdit2");
    top->addStretch();
    layout->addLayout(top);

    wwDBGrid1 = new QTableWidget(this);
    wwDBGrid1->setObjectName("wwDBGrid1");
    // Titles, widths and the cells built in Reload go by the same positions, and Sel Qty must stay
    // at the index SelColumn returns. Barcode is appended last so that it does not shift the
    // others.
    QStringList titles = {"Sku Code", "Description", "Attribute", "Size",    "  Quantity",
                          "Pack",     "  Due Qty",   "Sent Qty",  "    Sel Qty"};
    QList<int> widths = {14, 30, 10, 7, 10, 6, 10, 10, 10};
    if (kind.barcodeColumn) {
        titles << "Barcode";
        widths << 16;   // the stretched last column: room for the longest codes
    }
    const int gridWidth =
        documents::SetUpSelectionGrid(*wwDBGrid1, titles, widths, fontMetrics().averageCharWidth());
    // The view does not take ownership of a delegate, so the grid is made its parent to have it
    // freed.
    wwDBGrid1->setItemDelegateForColumn(SelColumn(), new SelQtyDelegate(wwDBGrid1));
    ui::markNumberColumn(wwDBGrid1, SelColumn(), QStringLiteral("Sel Qty"), bounds::Count());
    documents::OnSelectionTyped(*wwDBGrid1, SelColumn(), m_filling, [this](int row) { SelectionTyped(row); });
    layout->addWidget(wwDBGrid1, 1);

    // The handlers are given in the order due all, OK, cancel, which is not the order of the
    // button numbers.
    const documents::RetrievalButtons buttons = documents::AddRetrievalButtons(
        *this, *layout, {[this] { BitBtn3Click(); }, [this] { BitBtn1Click(); }, [this] { BitBtn2Click(); }});
    ProgressBar1 = buttons.progress;
    BitBtn3 = buttons.dueAll;
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;
    if (m_retrieval) {
        m_retrieval->onProgress = documents::ProgressOn(*ProgressBar1);
        DBEdit1->setText(m_retrieval->Prefix());
        DBEdit2->setText(m_retrieval->SourceRefNo());
    }
    // every column in sight, the scroll bar beside them
    resize(gridWidth + 60, 460);
    // Reload uses m_retrieval without testing it, hence the check.
    if (valid())
        Reload();
}

// Counted from 0, so this is the ninth title.
int TdlgRetrieve::SelColumn() const
{
    return 8;
}

// Renews m_lines and the grid together: row r of the grid is m_lines[r], which SelectionTyped
// relies on.
void TdlgRetrieve::Reload()
{
    m_lines = m_retrieval->Lines();
    // Marks the cell changes below as the program's own, so that they are not handled as typed
    // selections.
    m_filling = true;
    wwDBGrid1->setRowCount(int(m_lines.size()));
    for (int r = 0; r < int(m_lines.size()); ++r) {
        const SourceLine &l = m_lines[size_t(r)];
        QStringList cells = {l.plucode,
                             l.description,
                             l.attribute,
                             l.size,
                             db::formatFloat(QTY_PICTURE, l.qty),
                             l.pack,
                             db::formatFloat(QTY_PICTURE, l.due),
                             db::formatFloat(QTY_PICTURE, l.sent),
                             db::formatFloat(QTY_PICTURE, l.selected)};
        if (m_kind.barcodeColumn)
            cells << l.barcode;
        documents::SetSelectionRow(*wwDBGrid1, r, cells, SelColumn());
    }
    m_filling = false;
}

// Without a retrieval the log entry is still written, with an empty user.
void TdlgRetrieve::FormShow()
{
    wwDBGrid1->setFocus();
    if (!m_lines.empty())
        wwDBGrid1->setCurrentCell(0, SelColumn());
    const QString user = m_retrieval ? m_retrieval->target().UserCode() : QString();
    TryWriteStockLog("#2  ", user, m_kind.caption, "Activate", AppPath, QString());
}

void TdlgRetrieve::FormClose(bool &)
{
    const QString user = m_retrieval ? m_retrieval->target().UserCode() : QString();
    TryWriteStockLog("#2  ", user, m_kind.caption, "Close", AppPath, QString());
}

void TdlgRetrieve::SelectionTyped(int row)
{
    if (row < 0 || row >= int(m_lines.size()))
        return;
    // a selection is never negative nor beyond a line's quantity; a refused
    // one names its row and leaves the line as it was
    std::optional<double> typed;
    // A refused entry leaves typed empty, so nothing is written and the reload below brings the
    // stored value back.
    try {
        typed = ui::typedCell(wwDBGrid1, row, SelColumn());
    } catch (const numbers::Refused &refused) {
        ui::showError(refused.text());
    }
    // The result is not looked at: the reload shows what is stored now, whether or not this write
    // took place, and gives the next attempt the current old value.
    if (typed)
        m_retrieval->Select(m_lines[size_t(row)], *typed);
    Reload();
    wwDBGrid1->setCurrentCell(row, SelColumn());
}

// Shows or hides the progress and locks the grid meanwhile, so no selection can be typed during
// the work. Callers must also switch it off when an exception passes.
void TdlgRetrieve::busy(bool on)
{
    if (on) {
        ProgressBar1->setValue(0);
        // At least 1, because a progress bar whose range is 0 to 0 shows an endless busy
        // indicator.
        ProgressBar1->setMaximum(qMax(1, int(m_lines.size())));
    }
    ProgressBar1->setVisible(on);
    wwDBGrid1->setEnabled(!on);
}

// The selections are written by the database step alone; the grid shows them after the reload. A
// failure unlocks the grid and is passed on, and the dialog stays open.
void TdlgRetrieve::BitBtn3Click()
{
    if (!valid())
        return;
    busy(true);
    try {
        m_retrieval->DueAll();
    } catch (...) {
        busy(false);
        throw;
    }
    busy(false);
    Reload();
}

// Selections are stored with the source and would outlast the window, so they are cleared before
// it closes. If clearing fails, the dialog stays open with the grid reloaded.
void TdlgRetrieve::BitBtn2Click()
{
    if (valid()) {
        busy(true);
        try {
            m_retrieval->ClearSelections();
        } catch (...) {
            busy(false);
            Reload();
            throw;
        }
        busy(false);
        Reload();
    }
    reject();
}

// Closes the dialog on every path: rejected without a valid retrieval or after an exception,
// accepted otherwise. Accepted does not mean that lines were copied; m_copied holds the count and
// may be 0.
void TdlgRetrieve::BitBtn1Click()
{
    if (!valid()) {
        reject();
        return;
    }
    busy(true);
    try {
        // the retrieval clears the selections itself on every path
        m_copied = m_retrieval->Retrieve();
    } catch (...) {
        busy(false);
        // The target is refreshed on failure as well, before the exception goes on.
        m_retrieval->target().RefreshDatasets();
        Reload();
        reject();
        throw;
    }
    busy(false);
    m_retrieval->target().RefreshDatasets();
    Reload();
    accept();
}

namespace sales {

void RegisterRetrievalDialogs()
{
    // The maker keeps just the pointer to the kind, which stays good because both kinds are static
    // objects.
    for (const RetrievalKind *kind : {&QuotationRetrieval(), &SalesOrderRetrieval()})
        RegisterFeature(kind->dialogClass, [kind]() -> QWidget * {
            TdlgRetrieve *dialog = nullptr;
            // If the constructor throws, the assignment does not happen and dialog stays null.
            ui::RunGuarded([&] { dialog = new TdlgRetrieve(*kind); });
            // The constructor has already shown its message, so the unusable dialog is dropped
            // here and the caller gets null instead of a window.
            if (dialog && !dialog->valid()) {
                delete dialog;
                return nullptr;
            }
            return dialog;
        });
}

} // namespace sales
