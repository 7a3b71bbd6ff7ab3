// The item enquiry's contains-search and "Go To", the container info's
// filters, and the choice of the item grid's columns.
#include "ItemFixture.h"

#include "items/ItemCommands.h"
#include "items/ItemToolWindows.h"
#include "items/dlg_StockEnq.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ini/IniFile.h"
#include "shell/Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Drives the item enquiry, the container info and the column choice through their own widgets,
// with rows written straight into the test databases beforehand. The enquiry and the container
// info are built on an open item window's data module, so a "Go To" in the enquiry can be checked
// by looking at the item window's current row. The column choice needs no item window: it works on
// the setup file alone, and the item grid picks its keys up from there.
class ItemEnquiryTest : public ItemTest {
protected:
    // Walks the dataset to its end, so order is checked along with content. It leaves the cursor
    // there, and a caller that needs the first row as the current one has to call first() again.
    QStringList codes(db::Dataset &d, const QString &field = "M_PLUCODE")
    {
        QStringList c;
        for (d.first(); !d.eof(); d.next())
            c << d.fieldByName(field).asTrimmed();
        return c;
    }
};

TEST_F(ItemEnquiryTest, SearchIsAContainsMatchOnTheChosenColumnInCodeOrder)
{
    // Added out of code order, so that the expected A1, B2, C3 proves sorting and not just the
    // order of insertion.
    addItem("C3");
    addItem("A1");
    addItem("B2");
    // "red" stands as a word of its own here, at the start of "reduced" in A1 and at the end of
    // the text in B2, so one search has to find all three.
    db::exec(app, "UPDATE MAS_STOCK SET M_DESC = 'Big red apple' WHERE M_PLUCODE = 'C3'");
    db::exec(app, "UPDATE MAS_STOCK SET M_DESC = 'Now reduced 50% off' WHERE M_PLUCODE = 'A1'");
    db::exec(app, "UPDATE MAS_STOCK SET M_DESC = 'O''Neil red', M_DEFAULT_SUPPLIER = 'SUP1' WHERE M_PLUCODE = 'B2'");
    db::exec(app, "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, "
                  "M_OFQTY) VALUES ('B2', 'B2', 'B2-B2', '1', 9.5, 1, 1)");
    TfrmStock &f = open();
    TdlgStockEnq w(f.dm(), &f);
    w.show();
    EXPECT_EQ(w.tblStock().recordCount(), 3);

    struct Case {
        int column;
        QString text;
        QStringList found;
    };
    // The first number is the index in ComboBox1: 0 is the code, 1 the description, 14 the
    // supplier. In "re_uced" the underscore stands for the "d" of "reduced".
    const Case cases[] = {{1, "red", {"A1", "B2", "C3"}},      // a word in the middle, any case of place
                          {1, "  ", {"A1", "B2", "C3"}},       // empty: every item by code
                          {1, "O'Neil", {"B2"}},               // quotes bound, not breaking the statement
                          {1, "50%", {"A1"}},                  // "%" stays a pattern character
                          {1, "re_uced", {"A1"}},              // so does "_"
                          {0, "2", {"B2"}},
                          {14, "SUP", {"B2"}}};                // the supplier choice matches the default supplier
    // One window runs through all cases, so a search must replace the rows found before and not
    // narrow them: "50%" finds A1 right after "O'Neil" had left only B2.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        w.ComboBox1->setCurrentIndex(c.column);
        w.Edit1->clear();
        // Key clicks add to the text already in the box, hence the clear before them.
        QTest::keyClicks(w.Edit1, c.text);
        QTest::keyClick(w.Edit1, Qt::Key_Return);
        EXPECT_EQ(codes(w.tblStock()), c.found);
    }
    // the price grid follows the found item
    w.tblStock().first();
    // The last case left B2 as the only row, and B2 is the only item given a price.
    EXPECT_EQ(codes(w.tblStockPrice(), "M_PRICE"), QStringList{"9.5"});

    // Go To without a result keeps the window open and the item window where it was
    const QString before = f.dm().tblStock->fieldByName("M_PLUCODE").asTrimmed();
    // The supplier choice of the last case is still selected. No supplier contains "zz", so "Go
    // To" has no row to go to.
    w.Edit1->setText("zz");
    w.btnSearch->click();
    w.btnGoTo->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(f.dm().tblStock->fieldByName("M_PLUCODE").asTrimmed(), before);
    // with one it moves the item window and closes
    w.ComboBox1->setCurrentIndex(1);
    // Back on the description, where only C3 contains "apple".
    w.Edit1->setText("apple");
    w.btnSearch->click();
    ASSERT_EQ(codes(w.tblStock()), QStringList{"C3"});
    w.btnGoTo->click();
    EXPECT_EQ(env.dialogs().texts(), QStringList());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(f.dm().tblStock->fieldByName("M_PLUCODE").asTrimmed(), "C3");
}

// A search text longer than the searched column can hold is refused at
// once, the message naming the box and the column; the rows found before
// stay. A text the column holds exactly is searched as any other.
TEST_F(ItemEnquiryTest, ASearchTextLongerThanItsColumnIsRefusedNamingTheBox)
{
    addItem("A1");
    addItem("B2");
    TfrmStock &f = open();
    TdlgStockEnq w(f.dm(), &f);
    w.show();
    w.ComboBox1->setCurrentIndex(0);   // "Sku Code"
    // Finds A1 alone. This is the result that has to survive the refusals below.
    w.Edit1->setText("A");
    w.btnSearch->click();
    ASSERT_EQ(codes(w.tblStock()), QStringList{"A1"});
    // The limit is taken from the field, so the test follows the column's width if it changes. A
    // size of 0 would make the last search an empty one, which lists every item.
    const int size = w.tblStock().fieldByName("M_PLUCODE").size();
    ASSERT_GT(size, 0);
    // size + 1 is the shortest text that must be refused; for a column of 15 characters that would
    // be 16.
    for (const int length : {5000, size + 1}) {
        SCOPED_TRACE(length);
        env.dialogs().clear();
        w.Edit1->setText(QString(length, QLatin1Char('A')));
        QTest::keyClick(w.Edit1, Qt::Key_Return);
        ASSERT_EQ(env.dialogs().texts().size(), 1) << env.dialogs().texts().join(" | ").toStdString();
        EXPECT_TRUE(env.dialogs().last().contains("\"Search : \"")) << env.dialogs().last().toStdString();
        EXPECT_TRUE(env.dialogs().last().contains("Sku Code")) << env.dialogs().last().toStdString();
        // The refusal has to come before the old result is given up, or the grid would be left
        // closed or empty.
        EXPECT_TRUE(w.tblStock().active());
        EXPECT_EQ(codes(w.tblStock()), QStringList{"A1"});
    }
    env.dialogs().clear();
    // No code consists of that many B's, so the empty result shows that the search really ran: a
    // refusal would have kept A1.
    w.Edit1->setText(QString(size, QLatin1Char('B')));
    w.btnSearch->click();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_TRUE(codes(w.tblStock()).isEmpty());
}

TEST_F(ItemEnquiryTest, ContainerInfoFiltersByContainerTextAndStatus)
{
    addItem("A1");
    // The id is stored as S_REFNO too, so the results below can be read as line ids.
    const auto line = [this](const QString &id, const QString &doc, const QString &store, const QString &status,
                             const QVariant &container) {
        db::exec(stk,
                 "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_STORE, S_STATUS, S_PLUCODE, S_PLULINKID, "
                 "S_REFNO, S_CONTAINERDESC) VALUES (?, 1, ?, ?, ?, 'A1', 'A1-A1', ?, ?)",
                 {id, doc, store, status, id, container});
    };
    // R1 passes every filter. R2 fails on the status, R3 on the missing container text, R4 on the
    // store and T5 on the document type.
    line("R1", "R", "S001", "H", "BOX 1");
    line("R2", "R", "S001", "P", "BOX 2");
    line("R3", "R", "S001", "H", QVariant());
    line("R4", "R", "S002", "H", "BOX 4");   // another store
    line("T5", "T", "S001", "H", "BOX 5");   // not a receiving line
    TfrmStock &f = open();
    TdlgStkContainerDESC w(f.dm(), &f);
    // As first shown, the window asks for held lines with a container text, which leaves R1.
    w.ShowItem("A1", "INV-1", false);
    EXPECT_EQ(codes(w.tblSReceiving(), "S_REFNO"), QStringList{"R1"});
    EXPECT_EQ(w.tblSReceiving().fieldByName("StatusDESC").asString(), "Hold");

    // With both choices opened up R2 and R3 come in, but R4 and T5 stay out: store and document
    // type are not up to the user.
    w.cbStatus->setCurrentText("All");
    w.cbContainer->setChecked(false);
    w.btnFilter->click();
    EXPECT_EQ(codes(w.tblSReceiving(), "S_REFNO"), (QStringList{"R1", "R2", "R3"}));

    // The container box is still unticked from the step before, so the status alone picks R2.
    w.cbStatus->setCurrentText("Updated");
    w.btnFilter->click();
    EXPECT_EQ(codes(w.tblSReceiving(), "S_REFNO"), QStringList{"R2"});
    EXPECT_EQ(w.tblSReceiving().fieldByName("StatusDESC").asString(), "Updated");
}

TEST_F(ItemEnquiryTest, ColumnChoiceReadsDefaultsWritesAllKeysAndTheItemGridFollows)
{
    TdlgPivotTable_Stock w;
    ASSERT_EQ(w.CheckListBox1->count(), 18);
    QStringList ticked;
    for (int i = 0; i < w.CheckListBox1->count(); ++i)
        if (w.CheckListBox1->item(i)->checkState() == Qt::Checked)
            ticked << w.CheckListBox1->item(i)->text();
    // Nothing has been saved yet, so these eight ticks are the built-in defaults.
    EXPECT_EQ(ticked, (QStringList{"PLU Code", "Description", "Other Description", "Attribute", "Size", "Type",
                                   "Barcode", "ALU Code"}));

    // One default is taken away and one other column added, so a change is tested in both
    // directions.
    w.CheckListBox1->item(1)->setCheckState(Qt::Unchecked);    // Description
    w.CheckListBox1->item(9)->setCheckState(Qt::Checked);      // Brand
    w.btnOK->click();
    const ini::IniFile setup(SetupIni());
    // Unchanged columns are written as well, 18 keys for 18 entries.
    EXPECT_EQ(setup.keys("STOCK_MODULE_VISIBLE").size(), 18);
    // The fallback passed to each read is the opposite of the expected value, so a key that was
    // never written fails the check.
    EXPECT_FALSE(setup.readBool("STOCK_MODULE_VISIBLE", "Description1", true));
    EXPECT_TRUE(setup.readBool("STOCK_MODULE_VISIBLE", "Brand1", false));
    EXPECT_FALSE(setup.readBool("STOCK_MODULE_VISIBLE", "Price1", true));

    // Cancel writes nothing
    TdlgPivotTable_Stock again;
    // A new window starts from the saved keys, no longer from the defaults.
    EXPECT_EQ(again.CheckListBox1->item(1)->checkState(), Qt::Unchecked);
    again.CheckListBox1->item(1)->setCheckState(Qt::Checked);
    again.btnCancel->click();
    EXPECT_FALSE(ini::IniFile(SetupIni()).readBool("STOCK_MODULE_VISIBLE", "Description1", true));
}

TEST_F(ItemEnquiryTest, PopUpEntryOpensTheColumnChoiceAndTheGridIsReadAgain)
{
    RegisterItemToolWindows();
    addItem("A1");
    TfrmStock &f = open();
    int runs = 0;
    // Registered after the real windows, so it takes the place of the column choice under that
    // name. It does what the choice's OK leads to: it writes a key and has the form read the
    // columns again.
    RegisterItemTool(PivotTableName, [&runs](TfrmStock &form) {
        ++runs;
        ini::IniFile(SetupIni()).writeBool("STOCK_MODULE_VISIBLE", "Description1", false);
        form.ApplyBrowseColumns();
    });
    // Looked up below the grid, because the entry belongs to the grid's own pop-up menu.
    QAction *pivot = f.wwDBGrid1->findChild<QAction *>("PivotTable1");
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->text(), "PivotTable");
    pivot->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(f.dm().tblStock->fieldByName("M_DESC").visible());
}

} // namespace
