// Serial-number entry: the buffer's rows for plain items and packages, the
// checks of each kind, the document test, automatic numbering with check
// digits, the verdict postings ask for, and the replacement of a line's
// saved serials.
#include "DocumentFixture.h"

#include "documents/SerialEntry.h"
#include "documents/dlg_SNEntry.h"
#include "platform/db/Errors.h"

#include <QPushButton>
#include <QTableView>

using documents::SerialEntry;
using documents::SerialLine;
using documents::SerialRule;

// Fixture with one package, PK, made of tracked and untracked components, and an empty document in
// doc. The tests add lines to it, put serials behind them either directly in the table or through
// a SerialEntry, and read the table back.
class SerialTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // These three settings are globals that outlive a test, so they start from known values
        // here and TearDown clears them again. Tests that need another value change it after this
        // point.
        SN_EAN_8 = "F";
        SN_EAN_13 = "F";
        ATTRIBUTE_SIZE = "T";
        testkind::AddItem(app(), "PK", 10);
        db::exec(app(), "UPDATE MAS_STOCK SET M_TYPE = 'HM' WHERE M_PLUCODE = 'PK'");
        // components: C1 (1 a package) and C2 (2) tracked, C3 not
        for (const auto &[component, qty, tracked] : {std::tuple{"C1", 1, "T"}, {"C2", 2, "T"}, {"C3", 1, "F"}}) {
            testkind::AddItem(app(), component, 1);
            // M_SN decides whether a component gets serial rows. With C3 at 'F', one package gives
            // 1 + 2 = 3 rows and not 4.
            db::exec(app(), "UPDATE MAS_STOCK SET M_SN = ?, M_COLOR = 'Black' WHERE M_PLUCODE = ?", {tracked, component});
            db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                            " M_HMPLULINKID, M_QTY) VALUES ('PK', '1', 'PK-1', ?, '1', ?, ?)",
                     {component, QString(component) + "-1", qty});
        }
        doc = dm->NewDocument();
    }
    void TearDown() override
    {
        SN_EAN_8.clear();
        SN_EAN_13.clear();
        ATTRIBUTE_SIZE.clear();
        DocumentTest::TearDown();
    }
    // A line of the document; its number.
    int line(const QString &plucode, double qty) { return dm->AddLine(doc, "H", testkind::Line(plucode, qty)); }
    // The rule is fixed when the entry is made, so a test that needs another rule makes another
    // entry. All entries of a test are given the same buffer path.
    std::unique_ptr<SerialEntry> entry(const SerialRule &rule = SerialRule::Receiving())
    {
        return std::make_unique<SerialEntry>(app(), stk(), rule, env.path("sn.db"));
    }
    // doc is read at the time of the call. A test that assigns another document to it therefore
    // addresses that document's lines from then on.
    SerialLine of(int seqNo, const QString &plucode, int qty, const QString &type = "NM")
    {
        return {doc, seqNo, plucode + "-1", type, qty};
    }
    // Writes straight to the table, past the checks of SerialEntry, so that a line can be given
    // too many or too few serials. component stays a null string for a plain item.
    void saveSerials(int seqNo, const QString &item, const QStringList &serials, const QString &component = QString())
    {
        for (const QString &sn : serials)
            db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_HMPLULINKID, S_SN) VALUES (?, ?, ?, ?, ?)",
                     {doc, seqNo, item, component, sn});
    }
    // Sorted by serial and not by row, so expected lists are alphabetical whatever order the
    // serials were typed in. The serials of all components of a package come out in one list.
    QStringList saved(int seqNo)
    {
        QStringList out;
        for (const db::Row &r : db::rows(stk(), "SELECT S_SN FROM STK_SLEDGER_SN WHERE S_ID = ? AND S_SEQNO = ? ORDER BY S_SN",
                                         {doc, seqNo}))
            out << r.at(0).toString();
        return out;
    }
    // "no/hmNo sn" of every row
    static QStringList rowsOf(const SerialEntry &e)
    {
        QStringList out;
        // A row without a serial would end in a blank; trimming it makes the third empty row read
        // "3/0".
        for (const documents::SerialRow &r : e.Rows())
            out << QString("%1/%2 %3").arg(r.no).arg(r.hmNo).arg(r.sn).trimmed();
        return out;
    }
    QString doc;
};

TEST_F(SerialTest, RowsForPlainItemsAndPackagesAndWhatTheSavedSerialsGive)
{
    // a plain line of 3 units without serials
    const int plain = line("P1", 3);
    auto e = entry();
    // Load answers whether the saved serials cover the units: false here with none for 3 units,
    // and true further down for 2 of 2 and for 5 of 3.
    EXPECT_FALSE(e->Load(of(plain, "P1", 3)));
    EXPECT_EQ(rowsOf(*e), QStringList({"1/0", "2/0", "3/0"}));
    EXPECT_FALSE(e->ExcessSaved);
    EXPECT_TRUE(e->AllFresh);

    // a package at line quantity 3: No. 1 with HM No. 1-3, No. 2 with HM No. 1-6
    const int package = line("PK", 3);
    // The same entry is used for one line after the other; each Load replaces the rows of the line
    // before.
    EXPECT_FALSE(e->Load(of(package, "PK", 3, "HM")));
    QStringList expected;
    // Units per package times line quantity: C1 gives 1 x 3 = 3 rows and C2 gives 2 x 3 = 6. C3
    // adds none because it is not tracked.
    for (int hm = 1; hm <= 3; ++hm)
        expected << QString("1/%1").arg(hm);
    for (int hm = 1; hm <= 6; ++hm)
        expected << QString("2/%1").arg(hm);
    EXPECT_EQ(rowsOf(*e), expected);
    EXPECT_EQ(e->Rows().front().hmPlu, "C1");
    EXPECT_EQ(e->Rows().back().hmPluId, "C2-1");
    EXPECT_EQ(e->Rows().back().hmColor, "Black");

    // saved serials: more than the units (excess), fewer (rows to fill), as many
    const struct {
        int qty;
        QStringList serials;
        // result is what Load returns and excess is the ExcessSaved flag. They are separate
        // because a line with too many serials does cover its units.
        bool result, excess;
        QStringList rows;
    } cases[] = {
        {3, {"E", "B", "D", "A", "C"}, true, true, {"1/0 A", "2/0 B", "3/0 C", "4/0 D", "5/0 E"}},
        {4, {"B", "A"}, false, false, {"1/0 A", "2/0 B", "3/0", "4/0"}},
        {2, {"B", "A"}, true, false, {"1/0 A", "2/0 B"}},
    };
    for (const auto &c : cases) {
        const int seq = line("P2", c.qty);
        // The serials go in unsorted on purpose: the expected rows show that Load numbers them in
        // serial order.
        saveSerials(seq, "P2-1", c.serials);
        EXPECT_EQ(e->Load(of(seq, "P2", c.qty)), c.result) << c.qty;
        EXPECT_EQ(e->ExcessSaved, c.excess) << c.qty;
        EXPECT_EQ(rowsOf(*e), c.rows) << c.qty;
        EXPECT_FALSE(e->AllFresh);
        EXPECT_EQ(e->Rows().front().changeToSn, "A");
    }

    // a package whose components hold more than they need: the excess layout
    saveSerials(package, "PK-1", {"X1", "X2", "X3", "X4"}, "C1-1");
    saveSerials(package, "PK-1", {"Y1", "Y2", "Y3", "Y4", "Y5", "Y6", "Y7"}, "C2-1");
    EXPECT_TRUE(e->Load(of(package, "PK", 3, "HM")));
    EXPECT_TRUE(e->ExcessSaved);
    // Every saved serial gets a row, 4 + 7 = 11, although three packages need only 3 + 6 = 9.
    EXPECT_EQ(e->Rows().size(), 11u);
}

TEST_F(SerialTest, EachKindsChecksAgainstTheStoresSerialStock)
{
    // the register: IN in stock here, OUT gone out of here, OFF written off
    // here, ELSE in stock at another store; NEW unknown
    testkind::AddStore(sys(), "S02");
    for (const auto &[sn, store, status] : {std::tuple{"IN", "S01", "F"}, {"OUT", "S01", "T"}, {"OFF", "S01", "L"},
                                            {"ELSE", "S02", "F"}})
        db::exec(stk(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS) VALUES ('P1-1', ?, ?, ?)",
                 {sn, store, status});
    // One line without saved serials serves every case, so the document test has nothing to find
    // and the result comes from the serial register alone.
    const int seq = line("P1", 1);
    const QString Found = documents::SerialFoundText, NotFound = documents::SerialNotFoundText,
                  Sold = documents::SerialSoldText, WriteOff = documents::SerialWriteOffText;
    // The same serial is judged differently by each rule. OUT is refused as found when receiving
    // and as sold on a return outwards, but passes on a delivery return. ELSE passes when
    // receiving, while an adjustment in refuses it although it lies in another store.
    const struct {
        const char *kind;
        SerialRule rule;
        const char *sn;
        QString text;   // empty: passes
    } cases[] = {
        {"R", SerialRule::Receiving(), "NEW", ""},
        {"R", SerialRule::Receiving(), "IN", Found},
        {"R", SerialRule::Receiving(), "OUT", Found},
        {"R", SerialRule::Receiving(), "ELSE", ""},
        {"E", SerialRule::ReturnOutwards(), "NEW", NotFound},
        {"E", SerialRule::ReturnOutwards(), "ELSE", NotFound},
        {"E", SerialRule::ReturnOutwards(), "OUT", Sold},
        {"E", SerialRule::ReturnOutwards(), "OFF", ""},
        {"O", SerialRule::TransferOut(), "OUT", Sold},
        {"O", SerialRule::TransferOut(), "IN", ""},
        {"D", SerialRule::DeliverySupply(), "NEW", NotFound},
        {"D", SerialRule::DeliverySupply(), "OFF", WriteOff},
        {"D", SerialRule::DeliverySupply(), "OUT", Sold},
        {"D", SerialRule::DeliverySupply(), "IN", ""},
        {"DR", SerialRule::DeliveryReturn(), "NEW", NotFound},
        {"DR", SerialRule::DeliveryReturn(), "OFF", WriteOff},
        {"DR", SerialRule::DeliveryReturn(), "IN", Found},
        {"DR", SerialRule::DeliveryReturn(), "OUT", ""},
        {"A out", SerialRule::AdjustmentOut(), "OFF", WriteOff},
        {"A out", SerialRule::AdjustmentOut(), "OUT", Sold},
        {"A in", SerialRule::AdjustmentIn(), "OUT", ""},
        {"A in", SerialRule::AdjustmentIn(), "IN", Found},
        {"A in", SerialRule::AdjustmentIn(), "ELSE", Found},
        {"A in", SerialRule::AdjustmentIn(), "NEW", ""},
        {"T", SerialRule::StockTake(), "IN", ""},
        {"T", SerialRule::StockTake(), "NEW", ""},
    };
    for (const auto &c : cases) {
        auto e = entry(c.rule);
        e->Load(of(seq, "P1", 1));
        e->SetSerial(0, c.sn);
        EXPECT_EQ(e->Check(), c.text.isEmpty()) << c.kind << " " << c.sn;
        EXPECT_EQ(e->Rows().front().status, c.text) << c.kind << " " << c.sn;
        // The flag has to agree with the text: "T" for a row that passes, "F" for one with a
        // message.
        EXPECT_EQ(e->Rows().front().flag, c.text.isEmpty() ? "T" : "F") << c.kind << " " << c.sn;
    }

    // a package component's serial coming back in is refused only by the
    // buffer and document tests, even when its item knows the serial
    db::exec(stk(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS) VALUES ('C1-1', 'K1', 'S02', 'F')");
    const int package = line("PK", 1);
    auto e = entry(SerialRule::AdjustmentIn());
    // One package gives three rows: K1 belongs to C1, K2 and K3 to C2. K1 is in stock at S02, a
    // situation in which the plain item above is refused under the same rule.
    e->Load(of(package, "PK", 1, "HM"));
    e->SetSerial(0, "K1");
    e->SetSerial(1, "K2");
    e->SetSerial(2, "K3");
    EXPECT_TRUE(e->Check());
}

TEST_F(SerialTest, TheBufferAndTheDocumentHoldASerialOnce)
{
    const int first = line("P1", 3);
    auto e = entry();
    e->Load(of(first, "P1", 3));
    e->SetSerial(0, "A");
    e->SetSerial(1, "A");
    // Save checks the rows itself before it writes, so no separate Check call is needed. Both
    // holders of a duplicate are marked, not just the second, and the empty third row fails as
    // well.
    EXPECT_FALSE(e->Save(*dm, "H")) << "OK refuses while a row fails";
    const QStringList statuses{e->Rows()[0].status, e->Rows()[1].status, e->Rows()[2].status};
    EXPECT_EQ(statuses, QStringList({documents::SerialDuplicatedText, documents::SerialDuplicatedText,
                                     documents::SerialBlankText}));
    // A refused Save must not store even the rows that were in order.
    EXPECT_TRUE(saved(first).isEmpty());

    e->SetSerial(1, "B");
    e->SetSerial(2, "C");
    ASSERT_TRUE(e->Save(*dm, "H"));
    EXPECT_EQ(saved(first), QStringList({"A", "B", "C"}));
    EXPECT_TRUE(logActions().contains("Post"));

    // loaded again: unchanged serials find only themselves
    auto again = entry();
    // All three serials are now in the document, so a check that did not leave out a row's own
    // stored serial would refuse the line.
    EXPECT_TRUE(again->Load(of(first, "P1", 3)));
    EXPECT_TRUE(again->Check());
    // swapping two loaded serials: each is now in the document elsewhere
    again->SetSerial(0, "B");
    again->SetSerial(1, "A");
    // The set is still A, B and C and has no duplicates, yet rows 0 and 1 each hold a serial
    // stored for the other row. Row 2 was not changed and passes.
    EXPECT_FALSE(again->Check());
    EXPECT_EQ(again->Rows()[0].status, documents::SerialInDocumentText);
    EXPECT_EQ(again->Rows()[1].status, documents::SerialInDocumentText);
    EXPECT_EQ(again->Rows()[2].status, "");

    // another line of the same document
    const int second = line("P1", 1);
    auto other = entry();
    other->Load(of(second, "P1", 1));
    // C was saved on the first line. The buffer of this line holds it only once, so the refusal
    // has to come from the document test.
    other->SetSerial(0, "C");
    EXPECT_FALSE(other->Check());
    EXPECT_EQ(other->Rows()[0].status, documents::SerialInDocumentText);
    // a stock take checks the buffer only
    auto count = entry(SerialRule::StockTake());
    count->Load(of(second, "P1", 1));
    count->SetSerial(0, "C");
    EXPECT_TRUE(count->Check());
}

TEST_F(SerialTest, PostingsGetASilentVerdict)
{
    // A verdict is stricter than the result of Load: it wants exactly as many serials as units.
    // Five serials for 3 units make Load return true but give a false verdict.
    const struct {
        const char *what;
        int qty;
        QStringList serials;
        bool verdict;
    } cases[] = {
        {"no serials", 3, {}, false},
        {"as many as units", 3, {"A", "B", "C"}, true},
        {"fewer than units", 4, {"A", "B"}, false},
        {"more than units", 3, {"A", "B", "C", "D", "E"}, false},
    };
    QStringList ids;
    for (const auto &c : cases) {
        // Each case gets a document of its own. In a shared one the repeated A and B would be
        // refused as already in the document, and the line would not be number 1, which the calls
        // further down rely on.
        doc = dm->NewDocument();
        ids << doc;
        const int seq = line("P1", c.qty);
        saveSerials(seq, "P1-1", c.serials);
        auto e = entry();
        EXPECT_EQ(e->Verdict(of(seq, "P1", c.qty)), c.verdict) << c.what;
    }
    // Postings ask for the verdict without a user to answer, so neither the good nor the bad lines
    // may have raised a message.
    EXPECT_TRUE(env.dialogs().shown().isEmpty());

    // the excess ticked away on OK: the line passes
    doc = ids.at(3);
    auto e = entry();
    e->Load(of(1, "P1", 3));
    ASSERT_TRUE(e->ExcessSaved);
    // The rows are in serial order, A to E, so indexes 3 and 4 are D and E. Ticking these two
    // leaves as many serials as units.
    e->SetDeleted(3, true);
    e->SetDeleted(4, true);
    ASSERT_TRUE(e->Save(*dm, "H"));
    EXPECT_EQ(saved(1), QStringList({"A", "B", "C"}));
    EXPECT_TRUE(entry()->Verdict(of(1, "P1", 3)));

    // a saved serial the store received meanwhile fails the check
    db::exec(stk(), "INSERT INTO STK_MOVEMENT_SN (S_PLULINKID, S_SN, S_STORE, S_STATUS) VALUES ('P1-1', 'B', 'S01', 'F')");
    // This line, with A, B and C for 3 units, had a true verdict above. Only the register has
    // changed since: B is now in stock at S01, which the receiving rule refuses.
    doc = ids.at(1);
    EXPECT_FALSE(entry()->Verdict(of(1, "P1", 3)));
}

TEST_F(SerialTest, AutoNumberingAndCheckDigits)
{
    // Replaces the "F" from SetUp and has to come before the numbering, which appends the check
    // digit only with this setting on.
    SN_EAN_8 = "T";
    const int seq = line("P1", 3);
    auto e = entry();
    e->Load(of(seq, "P1", 3));
    // A blank start leaves the rows empty, and a start that is not a number leaves them empty
    // after a message.
    e->AutoNumber("   ");
    EXPECT_EQ(e->Rows()[0].sn, "");
    e->AutoNumber("12x");
    EXPECT_EQ(env.dialogs().last(), "'12x' is not a valid integer value");
    EXPECT_EQ(e->Rows()[0].sn, "");
    // The seven digits count up and each number gets its own check digit. For 1234567 the digits
    // weighted 3, 1, 3 and so on add up to 60, giving 0; for 1234568 they add up to 63, giving 7.
    e->AutoNumber("1234567");
    EXPECT_EQ(rowsOf(*e), QStringList({"1/0 12345670", "2/0 12345687", "3/0 12345694"}));
    EXPECT_TRUE(e->CheckPassed) << "numbering checks the rows";

    // a wrong check digit is corrected after saying so
    env.dialogs().clear();
    // Eight digits count as complete, so the last one is compared with the digit worked out from
    // the first seven, here 0 and not 1.
    e->SetSerial(0, "12345671");
    EXPECT_EQ(e->Rows()[0].sn, "12345670");
    EXPECT_EQ(env.dialogs().last(), "Incorrect Check Digit !\r\nSystem will auto assign the correct Check Digit.\r\n"
                                    "12345671 --> 12345670");
    const struct {
        const char *typed, *ean8, *ean13, *stored;
    } digits[] = {
        {"4006381", "T", "F", "40063812"},
        {"400638133393", "T", "F", "400638133393"},   // EAN-13 off: as typed
        {"400638133393", "F", "T", "4006381333931"},
        {"A123456", "T", "T", "A123456"},              // not all digits
        {"123456", "T", "T", "123456"},                // no EAN length
    };
    // The last two arguments switch EAN-8 and EAN-13. A digit is added only to 7 or 12 digits, and
    // only if the switch for that length is on; other input comes back unchanged.
    for (const auto &d : digits)
        EXPECT_EQ(documents::CompleteSerial(d.typed, d.ean8, d.ean13), d.stored) << d.typed;

    // a package is not numbered automatically
    const int package = line("PK", 1);
    e->Load(of(package, "PK", 1, "HM"));
    // The start value is a valid number, so the rows stay empty because of the package and not
    // because of the input.
    e->AutoNumber("100");
    EXPECT_EQ(e->Rows()[0].sn, "");
}

TEST_F(SerialTest, ReplacingALinesSerialsKeepsTheOldSetWhenTheNewCannotBeWritten)
{
    const int package = line("PK", 1);
    auto e = entry();
    e->Load(of(package, "PK", 1, "HM"));
    ASSERT_EQ(e->Rows().size(), 3u);
    e->SetSerial(0, "A");
    e->SetSerial(1, "B");
    e->SetSerial(2, "C");
    ASSERT_TRUE(e->Save(*dm, "H"));
    // the same serial for two components passes the buffer (it is per
    // component) but the line cannot store it twice
    auto again = entry();
    // Row 0 belongs to C1, rows 1 and 2 to C2. The two X below therefore sit in different
    // components.
    again->Load(of(package, "PK", 1, "HM"));
    again->SetSerial(0, "X");
    again->SetSerial(1, "X");
    again->SetSerial(2, "Y");
    // An exception and not a false result: the check has passed and the database refuses the
    // second X. The first set is still there afterwards, so removing the old serials must be
    // undone together with the failed insert.
    EXPECT_THROW(again->Save(*dm, "H"), db::DbError);
    EXPECT_EQ(saved(package), QStringList({"A", "B", "C"}));
}

TEST_F(SerialTest, TheWindowShowsTheColumnsOfTheLineAndSavesOnOk)
{
    const int plain = line("P1", 2);
    const int package = line("PK", 1);
    const int excess = line("P2", 1);
    // One serial too many for every holder: P2 needs 1 and has 2, C1 needs 1 and has 2, C2 needs 2
    // and has 3. That brings up the Delete column in both layouts.
    saveSerials(excess, "P2-1", {"A", "B"});
    saveSerials(package, "PK-1", {"X1", "X2"}, "C1-1");
    saveSerials(package, "PK-1", {"Y1", "Y2", "Y3"}, "C2-1");
    const struct {
        int seq;
        const char *item, *type;
        QStringList columns;
        bool autoSn, serialEditable;
    } layouts[] = {
        {plain, "P1", "NM", {"No.", "S/Number", "Status"}, true, true},
        {excess, "P2", "NM", {"No.", "S/Number", "Delete ", "Status"}, false, false},
        {package, "PK", "HM", {"No.", "HM No.", "Plu Code", "Description", "Attr", "Size", "S/Number", "Delete ", "Status"},
         false, false},
    };
    for (const auto &l : layouts) {
        TdlgSNEntry dialog(*dm);
        // The comparison counts as 1 when true, so the plain line is opened with 2 units and the
        // others with 1, the same quantities as in the document.
        dialog.Prepare(doc, l.type, 1 + (l.seq == plain), QString(l.item) + "-1", l.seq);
        EXPECT_EQ(dialog.VisibleColumns(), l.columns) << l.item;
        // The dialog has not been shown, so isVisible would be false for every button. isVisibleTo
        // tells whether the button would appear together with the dialog.
        EXPECT_EQ(dialog.BitBtn4->isVisibleTo(&dialog), l.autoSn) << l.item;
        // Column numbers are those of the model and include the hidden columns, so the serial is
        // column 6 in every layout, even where the user sees it second.
        const QModelIndex sn = dialog.wwDBGrid1->model()->index(0, 6);
        EXPECT_EQ(bool(sn.flags() & Qt::ItemIsEditable), l.serialEditable) << l.item;
        EXPECT_TRUE(dialog.windowTitle().startsWith("Serial Number Entry | Adjustment | ")) << l.item;
    }
    ATTRIBUTE_SIZE = "F";
    TdlgSNEntry packageDialog(*dm);
    packageDialog.Prepare(doc, "HM", 1, "PK-1", package);
    EXPECT_FALSE(packageDialog.VisibleColumns().contains("Attr"));

    // typed serials, a title click sorts by its column, OK: stored and closed
    TdlgSNEntry dialog(*dm);
    dialog.Prepare(doc, "NM", 2, "P1-1", plain);
    dialog.show();
    QAbstractItemModel &model = *dialog.wwDBGrid1->model();
    model.setData(model.index(0, 6), "S2");
    model.setData(model.index(1, 6), "S1");
    // Sorting moves whole rows: S1 comes to the top and keeps its No. 2. Sorting by column 0 then
    // restores the order of entry.
    dialog.wwDBGrid1TitleButtonClick(6);
    EXPECT_EQ(model.index(0, 6).data().toString(), "S1");
    EXPECT_EQ(model.index(0, 0).data().toInt(), 2);
    dialog.wwDBGrid1TitleButtonClick(0);
    EXPECT_EQ(model.index(0, 6).data().toString(), "S2");
    dialog.BitBtn1Click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(saved(plain), QStringList({"S1", "S2"}));

    // Auto S/N asks where to start
    TdlgSNEntry numbered(*dm);
    numbered.Prepare(doc, "NM", 2, "P1-1", plain);
    // The answer has to be waiting before the click, because the handler asks its question while
    // it runs.
    env.dialogs().answerText(QString("500"));
    numbered.BitBtn4Click();
    // The line already had S1 and S2 saved; numbering replaces them in the buffer only, as this
    // dialog is never confirmed.
    EXPECT_EQ(numbered.entry().Rows()[0].sn, "500");
    EXPECT_EQ(numbered.entry().Rows()[1].sn, "501");

    // posting mode: asked by the Update button, nothing shown
    QPushButton update;
    update.setObjectName("bbtnPost1");
    TdlgSNEntry posting(*dm);
    // S1 and S2 are still what the table holds, two serials for 2 units, so the line may be
    // posted. The excess line below has two for 1 unit and is refused.
    EXPECT_TRUE(posting.Load(&update, doc, "NM", 2, "P1-1", plain));
    EXPECT_FALSE(posting.isVisible());
    EXPECT_FALSE(posting.Load(&update, doc, "NM", 1, "P2-1", excess));
}
