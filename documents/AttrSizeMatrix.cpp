/*
 * Turns the quantities typed into a grid of attributes by sizes, for one parent item, into
 * document lines. MatrixLayout::Of loads the captions and the child item at each position;
 * MatrixLines then walks the cells, looks up each child and builds a line from it. The document's
 * databases, store and header come from MatrixDocument::Read, and a MatrixRuleSet decides which
 * signs count, how stock is tested and which extra values a line gets. Grid positions count from
 * 1, as in the database, while cells and captions are indexed from 0.
 */
#include "AttrSizeMatrix.h"
#include "shell/NumberBounds.h"
#include "platform/numbers/Numbers.h"

#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"

#include <QLocale>
#include <QRegularExpression>

namespace documents {

namespace {

// Blank lines inside the memo are kept, since a caption's place in the list is its grid position:
// "S", "", "L" leaves L at 3.
QStringList listLines(const QString &memo)
{
    QStringList lines = memo.split(QRegularExpression("\\r\\n|\\n|\\r"));
    // the memo's closing line break makes no attribute or size
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

MatrixLayout MatrixLayout::Of(db::Database app, const QString &parentCode)
{
    MatrixLayout layout;
    layout.parent = parentCode.trimmed();
    const std::vector<db::Row> rows =
        db::rows(app, "SELECT M_ROW, M_COLUMN FROM MAS_STOCK_CS WHERE M_PLUCODE = ?", {layout.parent});
    if (rows.empty())
        return layout;
    layout.attributes = listLines(rows.front().at(0).toString());
    layout.sizes = listLines(rows.front().at(1).toString());
    // The key is (column, row), that is (size, attribute), and MatrixLines must look up in that
    // order. The parent's own row has negative positions, so the > 0 tests leave it out.
    for (const db::Row &r : db::rows(app,
                                     "SELECT M_CS_COL, M_CS_ROW, M_LINKCODE, M_PLULINKID, M_BARCODE, M_ACTIVE"
                                     " FROM MAS_STOCK WHERE M_PLUCODE = ? AND M_CS_ROW > 0 AND M_CS_COL > 0",
                                     {layout.parent})) {
        // Only F, in either case, makes a child inactive; a blank or null M_ACTIVE counts as
        // active.
        MatrixChild child{r.at(2).toString().trimmed(), r.at(3).toString().trimmed(), r.at(4).toString().trimmed(),
                          r.at(5).toString().trimmed().toUpper() != "F"};
        layout.children.insert(QPoint(r.at(0).toInt(), r.at(1).toInt()), child);
    }
    return layout;
}

bool IsMatrixParent(db::Database app, const QString &code)
{
    return db::exists(app,
                      "SELECT 1 FROM MAS_STOCK WHERE M_PLUCODE = ? AND M_TYPE = 'CS' AND M_CS_ROW < 0"
                      " AND M_CS_COL < 0 AND COALESCE(TRIM(M_CS), '') <> ''",
                      {code.trimmed()});
}

// "1,250" reads as 1250. Text that cannot be read gives 0, which MatrixLines skips under either
// sign rule.
double MatrixCellValue(const QString &text)
{
    QString cleaned = text;
    cleaned.remove(',');
    bool ok = false;
    const double value = numbers::read(cleaned, &ok, bounds::Quantity());
    return ok ? value : 0;
}

MatrixDocument MatrixDocument::Read(db::Database sys, db::Database app, db::Database stk, const QString &store,
                                    const LedgerHeader &header)
{
    return {sys, app, stk, store, ReadPasteHeader(stk, header)};
}

const MatrixRuleSet &PlainMatrixRules()
{
    static const MatrixRuleSet plain;
    return plain;
}

namespace {

// The kind's stock-on-hand test of a cell; false when the cell is refused.
bool stockAccepts(const MatrixRuleSet &rules, const MatrixDocument &d, const ItemRecord &child, double q,
                  bool costMode)
{
    if (PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH != "T")
        return true;
    double sign = -1;
    switch (rules.stockCheck) {
    case MatrixStockCheck::None:
        return true;
    case MatrixStockCheck::Outgoing:
        // Only the document's side is trimmed and upper-cased, so the rule's text must already be
        // in that form.
        if (!rules.stockCheckSkippedFor.isEmpty() &&
            d.header.ledger.subDocument.trimmed().toUpper() == rules.stockCheckSkippedFor)
            return true;
        break;
    case MatrixStockCheck::IncomingNegative:
        if (q >= 0 || costMode)
            return true;
        // A negative receipt takes stock out: with q = -3 and a balance of 2 the sum is -1, and
        // the warning follows.
        sign = 1;
        break;
    }
    // the stored balance of the store: earlier lines of the document are not deducted
    const std::optional<double> balance = StoreBalance(d.stk, d.store, child.plulinkid);
    // Taking out the whole balance passes, as 5 - 5 = 0. A store with no stored balance gets the
    // warning.
    if (balance && *balance + sign * q >= 0)
        return true;
    ui::showWarning("Quantity On Hand Not Enough !\r\n" + child.plucode + " : " + child.desc + " : " + child.color +
                    " : " + child.size);
    // The warning alone refuses nothing; the cell is dropped only when this setting is T.
    return NOT_ACCEPT_THE_ITEM != "T";
}

} // namespace

std::vector<LineInput> MatrixLines(const MatrixLayout &layout, const std::vector<std::vector<double>> &cells,
                                   const MatrixDocument &document, const MatrixRuleSet &rules,
                                   const PasteSettings &settings)
{
    const bool costMode = rules.costMode(document.header.ledger);
    std::vector<LineInput> lines;
    // The outer index is the size and the inner one the attribute, so lines come out size by size.
    for (int j = 1; j <= int(cells.size()); ++j) {
        for (int i = 1; i <= int(cells[size_t(j - 1)].size()); ++i) {
            const double q = cells[size_t(j - 1)][size_t(i - 1)];
            if (rules.anySign ? q == 0 : q <= 0)
                continue;
            const QString attribute = layout.attributes.value(i - 1), size = layout.sizes.value(j - 1);
            const auto child = layout.children.constFind(QPoint(j, i));
            // A position without a child gives no item, and the test below leaves the cell, so
            // child can be dereferenced from there on.
            const std::optional<ItemRecord> item =
                child == layout.children.cend() ? std::nullopt : FindItem(document.app, child->plulinkid);
            if (!item) {
                ui::showError("Sku Code Not Found !\r\nAttribute : " + attribute + "\r\nSize : " + size);
                continue;
            }
            if (NOT_ALLOW_KEY_INACTIVE_ITEM == "T" && item->active.trimmed().toUpper() == "F") {
                ui::showError("Inactive Item !\r\nOnly active item allow to enter.");
                continue;
            }
            if (!stockAccepts(rules, document, *item, q, costMode))
                continue;
            // Looks only at lines already stored for the document, not at those built in this
            // call.
            if (rules.duplicateWarning && PROMPT_ALERT_MESSAGE_DUPLICATED_O == "T" &&
                db::exists(document.stk, "SELECT 1 FROM STK_SLEDGER WHERE S_ID = ? AND S_PLULINKID = ?",
                           {document.header.ledger.id, item->plulinkid}))
                ui::showError("Dupliacte Sku Found !");   // the line is written all the same
            LineValues values;
            values.set("S_PLUCODE", layout.parent);
            values.set("S_LINKCODE", child->linkcode);
            values.set("S_PLULINKID", child->plulinkid);
            values.set("S_BARCODE", child->barcode);
            values.set("S_QTY", q);
            if (rules.values) {
                const MatrixContext context{document.sys, document.app, document.stk, document.store,
                                            document.header, settings, *item, q, costMode};
                // Runs after the standard values are set, so a rule can replace them.
                rules.values(context, values);
            }
            LineInput line;
            line.plucode = layout.parent;
            line.linkcode = child->linkcode;
            line.plulinkid = child->plulinkid;
            line.barcode = child->barcode;
            // Read back because the rule may have changed S_QTY. The codes above come from layout
            // and child, so a rule's change to them reaches only line.values.
            line.qty = values.number("S_QTY");
            line.values = values.all();
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

} // namespace documents
