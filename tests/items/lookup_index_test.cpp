// The item look-ups a clerk makes on every line and in the item window read
// the item table by index whatever the catalogue's size: the plan of the very
// statement the search window runs names the case-insensitive index of the
// searched column and never walks MAS_STOCK whole.
#include "ItemCatalogue.h"
#include "ItemFixture.h"

#include "documents/LineItemBox.h"
#include "items/ItemSearch.h"
#include "items/dm_Stock.h"
#include "platform/db/Plan.h"
#include "platform/db/Query.h"
#include "shell/LookDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <functional>

namespace {

// Runs one search in an open search window as the clerk does: the column
// chosen, the match method clicked, the text typed and Enter.
void search(TfrmLookupDlg &w, const QString &field, char match, const QString &text)
{
    w.cboSearchBy->setCurrentIndex(w.cboSearchBy->findData(field));
    w.cboSearchByChange();
    (match == 'B' ? w.rbBegin : w.rbExact)->click();
    w.edtSearchChr->setText(text);
    w.edtSearchChrKeyDown(Qt::Key_Return, Qt::NoModifier);
}

} // namespace

TEST_F(ItemTest, TheItemListsSearchCodesAndDescriptionsByIndex)
{
    testsupport::FillItemCatalogue(app, stk, 3000, DEFAULT_STORE);
    db::exec(app, "UPDATE MAS_STOCK SET M_ACTIVE = 'T'");
    ItemSwitches switches;
    TdmStock dm(switches);
    ItemSearch itemWindow(dm, "P");
    db::Query lineList(app, documents::ItemListSql(QString(), "F", QString()));
    db::Query parentsList(app, documents::ItemListSql(QString(), "T", QString()));
    struct List {
        const char *name;
        std::function<db::Query &()> query;
    } lists[] = {{"line item list", [&]() -> db::Query & { return lineList; }},
                 {"line item list with parents", [&]() -> db::Query & { return parentsList; }},
                 {"item window's trimming search", [&]() -> db::Query & { return itemWindow.qryStock(); }}};
    struct Search {
        const char *field;
        char match;
        const char *typed;
        const char *index;
        int rows;
        const char *first;
    } searches[] = {{"M_PLUCODE", 'B', "i0012", "IDX_STOCK_UPPER_PLUCODE", 100, "I001200"},
                    {"M_PLUCODE", 'E', "i002999", "IDX_STOCK_UPPER_PLUCODE", 1, "I002999"},
                    {"M_DESC", 'B', "catalogue item number 274", "IDX_STOCK_UPPER_DESC", 11, "I000274"},
                    {"M_DESC", 'E', "CATALOGUE item number 17", "IDX_STOCK_UPPER_DESC", 1, "I000017"}};
    // a new database's statistics, then an established one's
    for (const bool counted : {false, true}) {
        if (counted)
            for (const char *index : {"IDX_STOCK_UPPER_PLUCODE", "IDX_STOCK_UPPER_DESC", "IDX_STOCK_PLUCODE"})
                db::exec(app, QString("SET STATISTICS INDEX ") + index);
        for (const List &list : lists) {
            db::Query &q = list.query();
            const QString kept = q.sql();
            q.open();
            TLookupDialog lookup;
            lookup.LookupTable = &q;
            TfrmLookupDlg window(lookup, DefaultLookupColumns(q));
            window.show();
            for (const Search &s : searches) {
                SCOPED_TRACE(std::string(list.name) + ", " + s.field + " " + s.match + " " + s.typed
                             + (counted ? ", statistics counted" : ""));
                search(window, s.field, s.match, s.typed);
                const QString plan = db::statementPlan(app, q.sql());
                EXPECT_TRUE(plan.contains(QString("INDEX (%1)").arg(s.index))) << plan.toStdString();
                EXPECT_FALSE(plan.contains("MAS_STOCK NATURAL")) << plan.toStdString();
                EXPECT_EQ(q.recordCount(), s.rows);
                q.first();
                EXPECT_EQ(q.fieldByName("M_PLUCODE").asString(), s.first);
            }
            window.hide();
            q.close();
            q.setSql(kept);
        }
    }
}
