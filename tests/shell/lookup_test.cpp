// Lookups: the search window over a query (rewritten SQL, Enter twice,
// restoration and relocation) and over a table (server locate), the messages,
// the column layout, and the data-aware combo.
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "shell/LookCboDlg2.h"
#include "shell/LookDlg.h"
#include "shell/uni_LookupText.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <map>

using testsupport::TestEnv;

// GoogleTest finds a printer by argument-dependent lookup, and QString is declared in the global
// namespace. The overload therefore stays outside the anonymous namespace below; inside it,
// failure messages would no longer show the text in quotes.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Sends one key press per character, straight to the widget, so neither focus nor a shown window
// is needed. The text goes in at the cursor, after what is already there; callers clear the box
// first when they want a fresh text.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        // The key code is 0 because a line edit inserts the text the event carries, not the key.
        // That way quotes, "%" and backslashes need no key codes of their own.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
    }
}

// sendEvent() returns after the widget has handled the key, so the next line of a script can
// already look at the new statement, the rows or the closed window.
void pressKey(QWidget *w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(w, &press);
}

// Runs `script` inside the modal search window; the window is cancelled
// afterwards if the script left it open, so a failing check never hangs.
void drive(TLookupProperties &lookup, std::function<void(TfrmLookupDlg &)> script)
{
    // drive() returns before Execute() is called, so the script is captured by value. The locals a
    // test's script takes by reference must still live when Execute() runs. The zero timer puts
    // the script off until the window's own event loop turns, and with the window as its context
    // it cannot fire after the window is gone.
    lookup.OnInitDialog = [script](TfrmLookupDlg &w) {
        QTimer::singleShot(0, &w, [&w, script] {
            script(w);
            if (w.isVisible())
                w.reject();
        });
    };
}

// Gives each test a fresh environment and its own LKP_ITEM table, so a test may add rows or change
// the data without touching another. Members are destroyed in reverse order: db goes before env,
// whose files it uses, so keep env declared first.
class LookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = env.db("POSTMP");
        db::runScript(db, R"(
CREATE TABLE LKP_ITEM (
  M_CODE   VARCHAR(10) NOT NULL PRIMARY KEY,
  M_DESC   VARCHAR(50),
  M_ACTIVE CHAR(1),
  M_CODE_2 VARCHAR(10)
);
)");
        // Tests count on this data. "ab" is in Zebra's neighbours Tab Cola and Crab Apple and in
        // Abacus, but Abacus is the one inactive row; O'Neil Cap brings a quote. M_CODE_2 is not
        // filled and stays NULL. The six rows are counted in RejectedConditionKeepsTheRowsShown.
        const QList<QStringList> rows = {
            {"A01", "Zebra Crossing", "T"}, {"A02", "Tab Cola", "T"}, {"A03", "Crab Apple", "T"},
            {"B01", "Abacus", "F"},          {"B02", "O'Neil Cap", "T"}, {"B03", "Banana", "T"},
        };
        for (const QStringList &r : rows)
            db::execSql(db, "INSERT INTO LKP_ITEM (M_CODE, M_DESC, M_ACTIVE) VALUES (?, ?, ?)", {r[0], r[1], r[2]});
    }

    QString currentCode(db::Dataset &ds) { return ds.fieldByName("M_CODE").asTrimmed(); }

    TestEnv env;
    db::Database db;
};

} // namespace

TEST(LookupText, QueryRewritingKeepsTheShapesTheFormsRelyOn)
{
    // the typed text is bound, never part of the statement
    const LookupCondition partial = LookupFilter("M_DESC", "o'n", "P");
    EXPECT_EQ(partial.sql, "UPPER(M_DESC) CONTAINING :LOOKUP_SEARCH");
    EXPECT_EQ(partial.value, "O'N");
    // The method letter is taken in either case, here a small "b". An unknown letter such as "X"
    // below falls back to the partial search.
    EXPECT_EQ(LookupFilter("M_DESC", "ab", "b").sql, "UPPER(M_DESC) STARTING WITH :LOOKUP_SEARCH");
    EXPECT_EQ(LookupFilter("M_DESC", "ab", "E").sql, "UPPER(M_DESC) = :LOOKUP_SEARCH");
    EXPECT_EQ(LookupFilter("M_DESC", "ab", "X").sql, partial.sql);

    EXPECT_EQ(LookupQueryText("Select * From LKP_ITEM", partial.sql, "M_DESC"),
              "Select * From LKP_ITEM Where UPPER(M_DESC) CONTAINING :LOOKUP_SEARCH Order by M_DESC");
    // A condition of blanks counts as none, so no Where is written and just the order is added.
    EXPECT_EQ(LookupQueryText("Select * From LKP_ITEM", "  ", "M_CODE"), "Select * From LKP_ITEM Order by M_CODE");
    // With a Where of its own, in any case, the statement is split there: the search condition
    // goes in front and the form's condition follows after "and". The doubled spaces come from
    // this joining and are part of the comparison. With an empty condition, as in the next check,
    // the Where is still rewritten, without the "and".
    EXPECT_EQ(LookupQueryText("Select * From LKP_ITEM where M_ACTIVE = 'T'", partial.sql, "M_DESC"),
              "Select * From LKP_ITEM   Where UPPER(M_DESC) CONTAINING :LOOKUP_SEARCH and  M_ACTIVE = 'T'  Order by M_DESC");
    EXPECT_EQ(LookupQueryText("Select * From LKP_ITEM Where M_ACTIVE = 'T'", "", "M_CODE"),
              "Select * From LKP_ITEM   Where  M_ACTIVE = 'T'  Order by M_CODE");
}

TEST(LookupText, SelectedLinesAreNormalisedAsCommaText)
{
    TLookupDialog lookup;
    // Three ways to write a line. Tabs stay as they are. "#9" is a tab written as a character
    // code, so "M_DESC#930#9" reads as M_DESC, tab, 30, tab. Commas and unquoted blanks both
    // separate, so Price Each without quotes falls into two parts, while the quoted "Item
    // Description" stays one.
    lookup.setSelected({"M_CODE\t10\tCode", "M_DESC#930#9\"Item Description\"\tF", " M_PRICE , 12 , Price Each "});
    EXPECT_EQ(lookup.Selected(), QStringList({"M_CODE\t10\tCode", "M_DESC\t30\tItem Description\tF",
                                              "M_PRICE\t12\tPrice\tEach"}));
    const LookupColumn c = ParseSelectedLine(lookup.Selected().at(1));
    EXPECT_EQ(c.field, "M_DESC");
    EXPECT_EQ(c.width, 30);
    EXPECT_EQ(c.title, "Item Description");
    EXPECT_EQ(c.extra, "F");
    // A letter after a blank, hyphen, bracket or slash becomes a capital and the others small, so
    // OLD gives Old and new gives New.
    EXPECT_EQ(ProperCase("ITEM-CODE (OLD)/new"), "Item-Code (Old)/New");
}

TEST_F(LookupTest, DefaultColumnsTakeWidthAndTitleFromTheFields)
{
    db::Query q(db, "Select M_DESC, M_CODE_2, M_CODE From LKP_ITEM");
    q.open();
    // A hidden field gets no column: three fields are selected, two columns come back, in the
    // order of the Select.
    q.fieldByName("M_CODE").setVisible(false);
    const QList<LookupColumn> columns = DefaultLookupColumns(q);
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(columns[0].width, 40);   // display width 50
    EXPECT_EQ(columns[1].width, 12);   // display width 10
    // a field the program knows gets its caption; another its name, readable
    // and without the table's mark
    EXPECT_EQ(columns[0].title, "Description");
    EXPECT_EQ(columns[1].title, "Code 2");
    // A display label set on the field wins over the known caption "Description", and is made
    // readable in the same way as a field name.
    q.fieldByName("M_DESC").setDisplayLabel("ITEM_NAME");
    EXPECT_EQ(DefaultLookupColumns(q)[0].title, "Item Name");
}

TEST(LookupText, WindowSizeFollowsTheColumnsWithinTheScreen)
{
    // Columns of 100 and 50 give a width of 203, which is 53 beyond their sum. The second case is
    // cut to 16 less than the screen both ways: 800 gives 784 and 400 gives 384. Its height is
    // greater although 12 is unchanged and the screen smaller, so the height follows the column
    // widths too.
    EXPECT_EQ(LookupClientSize({100, 50}, 12, QSize(1920, 1080)), QSize(203, 122));
    EXPECT_EQ(LookupClientSize({900, 900}, 12, QSize(800, 400)), QSize(784, 384));
}

TEST_F(LookupTest, EnterTwiceFiltersOnTheServerThenChoosesAndTheQueryComesBackOnTheChosenRow)
{
    const QString own = "Select * From LKP_ITEM Where M_ACTIVE = 'T'";
    db::Query q(db, own);
    q.open();
    TLookupDialog lookup;
    lookup.LookupTable = &q;
    lookup.setSelected({"M_CODE\t10\tCode", "M_DESC\t30\t\"Item Description\""});
    // Written in small letters on purpose: the window finds the column whatever the case, and
    // SearchField() gives the field's own spelling.
    lookup.DefaultFieldSearch = "m_desc";
    QStringList sqlSeen;
    QStringList rowsSeen;
    int columnWidth = 0;
    drive(lookup, [&](TfrmLookupDlg &w) {
        EXPECT_EQ(w.SearchField(), "M_DESC");
        // Position 0 on screen holds logical column 1, so the header section was moved and the
        // model's order left alone. columnWidth(0) below still means M_CODE, whose width is 10
        // characters.
        EXPECT_EQ(w.grdLookup->horizontalHeader()->logicalIndex(0), 1);   // search column in front
        columnWidth = w.grdLookup->columnWidth(0);
        EXPECT_GE(columnWidth, LookupColumnPixels(w.grdLookup, 10));   // at least; its values may ask more
        typeText(w.edtSearchChr, "ab");
        pressKey(w.edtSearchChr, Qt::Key_Return);
        sqlSeen << q.sql();
        // Reading the rows moves the query's cursor to the end. The q.first() after the loop is
        // needed because the second Enter chooses the row the cursor stands on, which has to be
        // A03.
        for (q.first(); !q.eof(); q.next())
            rowsSeen << currentCode(q);
        q.first();
        EXPECT_TRUE(w.isVisible());
        pressKey(w.edtSearchChr, Qt::Key_Return);   // same text again: choose
    });
    ASSERT_TRUE(lookup.Execute());
    EXPECT_EQ(sqlSeen, QStringList(
        "Select * From LKP_ITEM   Where UPPER(M_DESC) CONTAINING :LOOKUP_SEARCH and  M_ACTIVE = 'T'  Order by M_DESC"));
    EXPECT_EQ(rowsSeen, QStringList({"A03", "A02"}));   // Abacus is inactive
    QVariant code, desc;
    // The values are read after Execute() has put the form's own statement back, so the dialog has
    // kept those of the chosen row. Field names are matched in any case.
    EXPECT_TRUE(lookup.GetFieldValue("m_code", code));
    EXPECT_TRUE(lookup.GetFieldValue("M_DESC", desc));
    EXPECT_EQ(code.toString(), "A03");
    EXPECT_EQ(desc.toString(), "Crab Apple");
    EXPECT_EQ(q.sql(), own);
    EXPECT_TRUE(q.active());
    EXPECT_EQ(currentCode(q), "A03");
    // Rows count from 0. The own query gives A01, A02, A03, B02, B03, so A03 is row 2, while in
    // the filtered and sorted rows it was row 0. The row is thus found again by its content, not
    // by its old position.
    EXPECT_EQ(q.row(), 2);
}

TEST_F(LookupTest, QuotesAndMatchMethodsReachTheServerSafely)
{
    db::Query q(db, "Select * From LKP_ITEM");
    q.open();
    TLookupDialog lookup;
    lookup.LookupTable = &q;
    lookup.DefaultMatch = "e";
    lookup.DefaultFieldSearch = "NO_SUCH_FIELD";
    QStringList found;
    drive(lookup, [&](TfrmLookupDlg &w) {
        EXPECT_TRUE(w.rbExact->isChecked());
        EXPECT_EQ(w.SearchField(), "M_CODE");   // no column of that name: the first
        w.cboSearchBy->setCurrentIndex(1);
        // Choosing another search column sorts at once, without an Enter. Nothing has been typed
        // yet, so the statement gets an Order by and no Where.
        w.cboSearchByChange();
        EXPECT_EQ(q.sql(), "Select * From LKP_ITEM Order by M_DESC");
        w.rbPartial->click();
        typeText(w.edtSearchChr, "o'n");
        pressKey(w.edtSearchChr, Qt::Key_Return);
        for (q.first(); !q.eof(); q.next())
            found << currentCode(q);
        w.edtSearchChr->clear();
        w.rbBegin->click();
        typeText(w.edtSearchChr, "cr");
        // Enter on the number pad works like Return.
        pressKey(w.edtSearchChr, Qt::Key_Enter);
        found << q.sql();
        // Ctrl+Return chooses the current row. Crab Apple, A03, is the one description that starts
        // with CR.
        pressKey(w.edtSearchChr, Qt::Key_Return, Qt::ControlModifier);
    });
    ASSERT_TRUE(lookup.Execute());
    EXPECT_EQ(found, QStringList({"B02", "Select * From LKP_ITEM Where UPPER(M_DESC) STARTING WITH :LOOKUP_SEARCH "
                                         "Order by M_DESC"}));
    QVariant code;
    lookup.GetFieldValue("M_CODE", code);
    EXPECT_EQ(code.toString(), "A03");
    EXPECT_EQ(q.sql(), "Select * From LKP_ITEM");
    EXPECT_EQ(currentCode(q), "A03");
}

// "%", "_", a backslash and quotes typed are the characters, not wildcards
// nor SQL, in every match method: the text is bound, never written into the
// statement. A text longer than the column is refused naming the box, and
// the rows shown stay.
TEST_F(LookupTest, PercentAndUnderscoreAreSearchedAsTypedAndALongTextIsRefused)
{
    // The first pair is written out so the compiler can deduce the element type of the list. The
    // rows come in twos, one match and one decoy: as a wildcard "50%" would also find 5000 Off,
    // "A_B" would find AXBXx, and Say Hi lacks the quotes of C05.
    for (const auto &[code, desc] : {std::pair{"C01", "50% Off"}, {"C02", "5000 Off"}, {"C03", "A_B\\x"},
                                     {"C04", "AXBXx"}, {"C05", "Say \"Hi\" 'There'"}, {"C06", "Say Hi"}})
        db::execSql(db, "INSERT INTO LKP_ITEM (M_CODE, M_DESC, M_ACTIVE) VALUES (?, ?, 'T')", {code, desc});
    db::Query q(db, "Select * From LKP_ITEM");
    q.open();
    TLookupDialog lookup;
    lookup.LookupTable = &q;
    lookup.DefaultFieldSearch = "M_DESC";
    struct Search {
        const char *typed;
        char match;   // P partial, B begin, E exact
        QStringList codes;
    };
    // Neighbouring entries differ in text or method, so each Enter filters instead of choosing and
    // closing the window. "0 o" finds 5000 Off but not 50% Off, where "%" stands before the blank.
    // The last two would return rows if the text were read as SQL or as a wildcard; as plain
    // characters they match nothing.
    const std::vector<Search> searches{
        {"50%", 'P', {"C01"}},          {"50%", 'B', {"C01"}},       {"_", 'P', {"C03"}},
        {"a_b", 'B', {"C03"}},          {"b\\", 'P', {"C03"}},       {"a_b\\X", 'E', {"C03"}},
        {"0 o", 'P', {"C02"}},          {"\"hi\" 'the", 'P', {"C05"}}, {"say \"", 'B', {"C05"}},
        {"o'neil cap", 'E', {"B02"}},   {"' or ''='", 'P', {}},      {"%", 'B', {}}};
    QStringList seen, shownAfterRefusal;
    std::map<char, QStringList> statements;
    int rowsBefore = -1;
    drive(lookup, [&](TfrmLookupDlg &w) {
        for (const Search &search : searches) {
            (search.match == 'B' ? w.rbBegin : search.match == 'E' ? w.rbExact : w.rbPartial)->click();
            w.edtSearchChr->clear();
            typeText(w.edtSearchChr, search.typed);
            pressKey(w.edtSearchChr, Qt::Key_Return);
            QStringList codes;
            for (q.first(); !q.eof(); q.next())
                codes << currentCode(q);
            codes.sort();
            seen << QString(search.typed) + " " + search.match + ": " + codes.join(',');
            EXPECT_EQ(codes, search.codes) << search.typed << " " << search.match;
            statements[search.match] << q.sql();
            // The typed text reaches the server as the parameter's value, in capitals to match the
            // UPPER() around the column.
            EXPECT_EQ(q.paramByName(LookupSearchParam).value().toString(), QString(search.typed).toUpper());
        }
        // whatever was typed, a match method runs one statement text
        for (auto &[match, texts] : statements) {
            texts.removeDuplicates();
            EXPECT_EQ(texts.size(), 1) << match << ": " << texts.join(" | ").toStdString();
        }
        rowsBefore = q.recordCount();
        const QString sql = q.sql();
        w.edtSearchChr->clear();
        // M_DESC holds 50 characters, so 51 is the first length refused. The check comes before
        // the query is touched: statement and rows are as the last search left them, and the
        // message names the column by its caption.
        typeText(w.edtSearchChr, QString(51, 'x'));
        pressKey(w.edtSearchChr, Qt::Key_Return);
        EXPECT_EQ(q.sql(), sql);
        EXPECT_EQ(q.recordCount(), rowsBefore);
        EXPECT_TRUE(w.isVisible());
    });
    EXPECT_FALSE(lookup.Execute());
    EXPECT_EQ(env.dialogs().texts(),
              QStringList{"The text in \"Search Characters\" is too long: Description holds at most 50 characters."});
}

TEST_F(LookupTest, ChangingTheTextOrMethodFiltersAgainInsteadOfChoosing)
{
    db::Query q(db, "Select * From LKP_ITEM");
    q.open();
    TLookupDialog lookup;
    lookup.LookupTable = &q;
    lookup.DefaultFieldSearch = "M_DESC";
    drive(lookup, [&](TfrmLookupDlg &w) {
        typeText(w.edtSearchChr, "an");
        pressKey(w.edtSearchChr, Qt::Key_Return);
        w.rbBegin->click();   // a change: the next Enter searches
        pressKey(w.edtSearchChr, Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.FilterText(), "UPPER(M_DESC) STARTING WITH :LOOKUP_SEARCH");
        EXPECT_EQ(w.FilterValue(), "AN");
        w.edtSearchChr->clear();
        // An empty text drops the condition and keeps the order. A second Enter on the empty text
        // does not choose either, so the window is still open.
        pressKey(w.edtSearchChr, Qt::Key_Return);   // empty text: every row again
        pressKey(w.edtSearchChr, Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(q.sql(), "Select * From LKP_ITEM Order by M_DESC");
        typeText(w.edtSearchChr, "zz");
        pressKey(w.edtSearchChr, Qt::Key_Return);
        EXPECT_TRUE(q.isEmpty());
        w.btnOKClick();   // nothing to choose: closes as Cancel
    });
    // A cancelled lookup has no chosen row: GetFieldValue() returns false and leaves the caller's
    // variable alone, which the value "kept" shows.
    QVariant untouched("kept");
    EXPECT_FALSE(lookup.Execute());
    EXPECT_FALSE(lookup.GetFieldValue("M_CODE", untouched));
    EXPECT_EQ(untouched.toString(), "kept");
    EXPECT_EQ(q.sql(), "Select * From LKP_ITEM");
}

TEST_F(LookupTest, RejectedConditionKeepsTheRowsShown)
{
    db::Query q(db, "Select M_CODE, M_DESC, 1 AS M_NUMBER From LKP_ITEM");
    q.open();
    TLookupDialog lookup;
    lookup.LookupTable = &q;
    lookup.setSelected({"M_CODE\t10\tCode", "M_NUMBER\t5\tNumber"});
    drive(lookup, [&](TfrmLookupDlg &w) {
        w.cboSearchBy->setCurrentIndex(1);
        w.cboSearchByChange();
        const QString ordered = q.sql();
        EXPECT_EQ(ordered, "Select M_CODE, M_DESC, 1 AS M_NUMBER From LKP_ITEM Order by M_NUMBER");
        // an alias cannot stand in a WHERE clause: the engine refuses the condition
        typeText(w.edtSearchChr, "1");
        // The refused statement has already replaced the old one, so the window has to put the
        // ordered statement back and open it again. All six rows are there, the window stays open,
        // and no message appears.
        pressKey(w.edtSearchChr, Qt::Key_Return);
        EXPECT_TRUE(q.active());
        EXPECT_EQ(q.sql(), ordered);
        EXPECT_EQ(q.recordCount(), 6);
        EXPECT_TRUE(w.isVisible());
    });
    EXPECT_FALSE(lookup.Execute());
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
}

TEST_F(LookupTest, TableLookupLocatesByTheStartIgnoringCase)
{
    // A table has no statement to rewrite, so Enter moves the cursor to the first match instead of
    // filtering, and the other rows stay in view.
    db::Table t(db, "LKP_ITEM");
    t.open();
    TLookupDialog lookup;
    lookup.LookupTable = &t;
    lookup.setSelected({"M_CODE\t10\tCode", "M_DESC\t30\t\"Item Description\""});
    lookup.DefaultFieldSearch = "M_DESC";
    lookup.DefaultFocus = false;
    QString afterFound, afterMissing;
    drive(lookup, [&](TfrmLookupDlg &w) {
        EXPECT_FALSE(w.cxCheckBoxFocus->isChecked());
        typeText(w.edtSearchChr, "tab c");
        pressKey(w.edtSearchChr, Qt::Key_Return);
        afterFound = currentCode(t);
        w.edtSearchChr->clear();
        // Cola is inside Tab Cola, but a locate compares from the start. The miss leaves the
        // cursor on A02 and names the column by its title from setSelected().
        typeText(w.edtSearchChr, "Cola");   // not the start of any description
        pressKey(w.edtSearchChr, Qt::Key_Return);
        afterMissing = currentCode(t);
        pressKey(w.grdLookup, Qt::Key_Return);   // Enter in the grid is OK
    });
    ASSERT_TRUE(lookup.Execute());
    EXPECT_EQ(afterFound, "A02");
    EXPECT_EQ(afterMissing, "A02");
    EXPECT_EQ(env.dialogs().texts(), QStringList("Item Description Cola Not Found !"));
    EXPECT_EQ(currentCode(t), "A02");
}

TEST_F(LookupTest, MessagesOfMissingAndEmptyLookups)
{
    TLookupDialog lookup;
    EXPECT_FALSE(lookup.Execute());
    // Not opened here: Execute() opens it to look for rows and, finding none, reports that without
    // creating the window. Unlike the combo in the next test, the dialog leaves the query open.
    db::Query empty(db, "Select * From LKP_ITEM Where M_CODE = 'NONE'");
    lookup.LookupTable = &empty;
    bool windowShown = false;
    lookup.OnInitDialog = [&](TfrmLookupDlg &w) {
        windowShown = true;
        // Should the window appear after all, this closes it, so the test fails on windowShown
        // instead of waiting in a modal loop.
        QTimer::singleShot(0, &w, [&w] { w.reject(); });
    };
    EXPECT_FALSE(lookup.Execute());
    EXPECT_FALSE(windowShown);
    EXPECT_TRUE(empty.active());

    TLookupComboDg combo;
    combo.LookupTable = &empty;   // no lookup field
    EXPECT_FALSE(combo.DropDown());
    db::Table items(db, "LKP_ITEM");
    items.open();
    combo.setDataSource(&items, "M_CODE_2");
    typeText(combo.edit(), "X1");   // typed text does not reach the field
    // Without a lookup field UpdateRecord() reports the same error as DropDown() and does not
    // start an edit; the table stays in Browse.
    combo.UpdateRecord();
    EXPECT_EQ(items.state(), db::Dataset::State::Browse);
    // An assertion, since the checks below index the list. The order is that of the calls: no
    // table, no rows, then DropDown() and UpdateRecord() without a lookup field.
    ASSERT_EQ(env.dialogs().shown().size(), 4);
    EXPECT_EQ(env.dialogs().shown()[0].text, "No lookup table specified !");
    EXPECT_EQ(env.dialogs().shown()[0].type, ui::MsgType::Error);
    EXPECT_EQ(env.dialogs().shown()[1].text, "No Record Found !");
    EXPECT_EQ(env.dialogs().shown()[1].type, ui::MsgType::Information);
    EXPECT_EQ(env.dialogs().shown()[2].text, "No lookup table/lookup field specified !");
    EXPECT_EQ(env.dialogs().shown()[3].text, "No lookup table/lookup field specified !");
    EXPECT_EQ(env.dialogs().shown()[3].type, ui::MsgType::Error);
}

TEST_F(LookupTest, ComboWritesTheChosenCodeIntoItsField)
{
    db::runScript(db, "CREATE TABLE LKP_DOC (D_NO INTEGER NOT NULL PRIMARY KEY, D_ITEM VARCHAR(10));");
    db::execSql(db, "INSERT INTO LKP_DOC VALUES (1, NULL)");
    db::Table doc(db, "LKP_DOC");
    doc.open();
    db::Query items(db, "Select M_CODE, M_DESC From LKP_ITEM");
    TLookupComboDg combo;
    combo.setDataSource(&doc, "D_ITEM");
    combo.LookupTable = &items;
    combo.LookupField = "M_CODE";
    combo.DefaultFieldSearch = "M_DESC";
    int dropDowns = 0;
    db::Dataset *fillTable = nullptr;
    bool closedModified = false;
    combo.OnDropDown = [&](TLookupComboDg &) { ++dropDowns; };
    // The dataset handed over is the one the code is written to, doc, and not the lookup query.
    combo.OnCloseUp = [&](TLookupComboDg &, db::Dataset *table, bool modified) {
        fillTable = table;
        closedModified = modified;
    };
    drive(combo, [&](TfrmLookupDlg &w) {
        typeText(w.edtSearchChr, "banana");
        pressKey(w.edtSearchChr, Qt::Key_Return);
        pressKey(w.edtSearchChr, Qt::Key_Return);
    });
    ASSERT_TRUE(combo.DropDown());
    EXPECT_EQ(dropDowns, 1);
    EXPECT_EQ(fillTable, &doc);
    EXPECT_TRUE(closedModified);
    EXPECT_EQ(combo.text(), "B03");
    // The combo starts the edit and sets the field but does not post; saving the record is left to
    // the form, here the test.
    EXPECT_EQ(doc.state(), db::Dataset::State::Edit);
    doc.post();
    EXPECT_EQ(doc.fieldByName("D_ITEM").asString(), "B03");
    EXPECT_FALSE(items.active());   // closed before, closed again

    // the linked field's value shows; read-only hides the button and refuses the drop-down
    EXPECT_EQ(combo.text(), "B03");
    combo.setReadOnly(true);
    // isHidden() and not !isVisible(): the combo was not shown in this test, so its button would
    // count as not visible even without read-only. The count below stays at 1 because the refusal
    // comes before OnDropDown.
    EXPECT_TRUE(combo.button()->isHidden());
    EXPECT_FALSE(combo.DropDown());
    EXPECT_EQ(dropDowns, 1);
}
