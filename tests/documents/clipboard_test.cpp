// The line clipboard: what a copy keeps, the checks a paste makes, and the
// fields each kind's rule set writes into a pasted line.
#include "DocumentFixture.h"

#include "documents/LineClipboard.h"
#include "documents/LineLookups.h"
#include "documents/OpenDocuments.h"
#include "documents/PasteRules.h"

using namespace documents;

namespace {

// A kind of the letter whose pasted lines follow the rule set.
void registerKind(const QString &letter, std::shared_ptr<const PasteRuleSet> rules,
                  std::shared_ptr<DocumentHooks> hooks = std::make_shared<DocumentHooks>())
{
    // The rest of the kind comes from the test kind; only letter, caption and paste rules vary. A
    // null rule set gives a kind without a clipboard, as "N" below. The default hooks are created
    // afresh on each call, so kinds registered without hooks do not share state through them.
    DocumentKind kind = testkind::Kind();
    kind.letter = letter;
    kind.caption = "Kind " + letter;
    kind.pasteRules = std::move(rules);
    RegisterKind(kind, std::move(hooks));
}

// Puts back the program settings a test changes.
struct SettingsGuard {
    SettingsGuard()
    {
        // The order of this list is the contract with the destructor, which restores by index. A
        // setting added here needs its own index there, and inserting one in the middle shifts
        // those after it.
        saved = {PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH, NOT_ACCEPT_THE_ITEM, NOT_ALLOW_KEY_INACTIVE_ITEM, AMT_PICTURE,
                 QTY_PICTURE, COS_PICTURE};
        rounding = GENERAL_ROUNDING_CALCULATION;
    }
    ~SettingsGuard()
    {
        PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = saved[0];
        NOT_ACCEPT_THE_ITEM = saved[1];
        NOT_ALLOW_KEY_INACTIVE_ITEM = saved[2];
        AMT_PICTURE = saved[3];
        QTY_PICTURE = saved[4];
        COS_PICTURE = saved[5];
        GENERAL_ROUNDING_CALCULATION = rounding;
        // The digits are derived from the pictures, so they are derived again only after all three
        // pictures are back. Otherwise the next test would round by the digits of this one.
        DerivePictureDigits();
    }
    QStringList saved;
    bool rounding = false;
};

// A stored value against an expected one; an invalid expected value means NULL.
::testing::AssertionResult Stored(const QVariant &actual, const QVariant &expected)
{
    if (!expected.isValid() ? actual.isNull() : (!actual.isNull() && actual.toString() == expected.toString()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "stored " << (actual.isNull() ? "NULL" : actual.toString().toStdString())
                                         << ", expected "
                                         << (expected.isValid() ? expected.toString().toStdString() : "NULL");
}

} // namespace

// Each test works with real documents on the fixture's databases and with the one clipboard shared
// by the whole program. That clipboard is therefore emptied before and after every test, or lines
// copied in one test would be pasted in the next.
class ClipboardTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        dm.reset();
        // Kind "A" gets the hooks object of the base fixture, while the kinds registered below
        // each get their own default hooks.
        registerKind("A", AdjustmentPasteRules(), hooks);
        const std::vector<std::pair<QString, std::shared_ptr<const PasteRuleSet>>> kinds{
            {"Q", QuotationPasteRules()},   {"S", SalesOrderPasteRules()}, {"D", DeliveryPasteRules()},
            {"P", PurchasePasteRules()},    {"R", ReceivingPasteRules()},  {"C", ProductionPasteRules()},
            {"E", ReturnPasteRules()},      {"O", TransferOutPasteRules()}, {"T", StockTakePasteRules()}};
        for (const auto &[letter, rules] : kinds)
            registerKind(letter, rules);
        registerKind("N", nullptr);
        Clipboard().clear();
    }
    void TearDown() override
    {
        // The documents are destroyed while their kinds are still registered and before the base
        // class takes its part down. Keep this first when adding to the teardown.
        docs.clear();
        for (const char *letter : {"Q", "S", "D", "R", "C", "E", "O", "T", "N"})
            UnregisterKind(letter);
        Clipboard().clear();
        DocumentTest::TearDown();
    }
    // Opens a held document of the letter with these header values.
    QString open(const QString &letter, const std::vector<std::pair<QString, QVariant>> &header = {})
    {
        // The header values are written straight into STK_MLEDGER after the document exists, so no
        // rule of the kind checks or completes them. Column names are joined into the statement
        // and only the values are bound, so pass literal column names.
        auto doc = std::make_unique<TdmStkMain>(letter, sys(), app(), stk());
        doc->CurrentId = doc->NewDocument();
        for (const auto &[column, value] : header)
            db::exec(stk(), "UPDATE STK_MLEDGER SET " + column + " = ? WHERE S_ID = ?", {value, doc->CurrentId});
        // The id is taken before the move, since doc is null afterwards. The vector keeps the
        // document open until a test clears docs.
        const QString id = doc->CurrentId;
        docs.push_back(std::move(doc));
        return id;
    }
    // The letter must have an open document, because the result is dereferenced unchecked. Several
    // tests open a second document of a letter beside the first and expect the paste to land in
    // the newer one.
    TdmStkMain &doc(const QString &letter) { return *OpenDocumentOf(letter); }
    // A source document of the letter holding these lines, copied.
    void copyFrom(const QString &letter, const std::vector<LineInput> &lines)
    {
        // A failed ASSERT in this helper leaves only the helper: the calling test carries on, with
        // whatever the clipboard then holds. Pass no lines to try the copy of an empty document.
        const QString id = open(letter);
        if (!lines.empty()) {
            ASSERT_TRUE(doc(letter).AddLines(id, "H", lines));
        }
        ASSERT_TRUE(CopyStockLines(letter));
    }
    QVariant line(const QString &id, int seqNo, const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?", {id, seqNo});
    }
    int lineCount(const QString &id)
    {
        return db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
    }
    void setBalance(const QString &item, double balance, double avgCost = 0, const QString &flag = QString())
    {
        // The old row is deleted first, so a test can call this repeatedly and still have one
        // balance for the item. Only store S01 is touched, and the key follows the item-plus-"-1"
        // pattern used for all test items with link code 1.
        db::exec(stk(), "DELETE FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND S_PLULINKID = ?", {item + "-1"});
        db::exec(stk(),
                 "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE, S_AVGCOST,"
                 " S_STKTAKE_FLAG) VALUES ('S01', ?, '1', ?, ?, ?, ?)",
                 {item, item + "-1", balance, avgCost, flag});
    }
    void setItem(const QString &item, const QString &assignments, const QVariantList &values = {})
    {
        // The item is bound last because its placeholder stands in the WHERE clause, behind those
        // of the assignments. Values must come in the order of the question marks in the
        // assignments.
        db::exec(app(), "UPDATE MAS_STOCK SET " + assignments + " WHERE M_PLUCODE = ?", values + QVariantList{item});
    }
    void addPrice(const QString &item, const QString &level, double price, double discPrice = 0,
                  const QVariant &from = QVariant(), const QVariant &to = QVariant(), const QString &active = "F")
    {
        // The offer switch defaults to "F", so a plain call gives a normal price only. An offer
        // needs a discount price, both dates and "T".
        db::exec(app(),
                 "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_DISCPRICE,"
                 " M_DATEFROM, M_DATETO, M_DATEACTIVE, M_QTY, M_OFQTY) VALUES (?, '1', ?, ?, ?, ?, ?, ?, ?, 1, 1)",
                 {item, item + "-1", level, price, discPrice, from, to, active});
    }
    void addTax(const QString &code, const QString &transaction, double rate, const QString &active = "T")
    {
        db::exec(app(),
                 "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_RATE, M_ACTIVE)"
                 " VALUES (?, '1', ?, ?, ?, ?)",
                 {code, code, transaction, rate, active});
    }
    static QDateTime at(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

    // Being a member, the guard saves the settings before SetUp runs and restores them after
    // TearDown, also when an ASSERT ends the test early. Tests may therefore change the settings
    // freely.
    SettingsGuard guard;
    PasteSettings settings;
    std::vector<std::unique_ptr<TdmStkMain>> docs;
};

TEST_F(ClipboardTest, CopyKeepsKeysRoundedQuantitiesAndCostsOnlyFromAnAdjustment)
{
    QTY_PICTURE = "0.0";
    COS_PICTURE = "0.00";
    DerivePictureDigits();
    GENERAL_ROUNDING_CALCULATION = true;
    // Every line is keyed with cost 1.25, but only the adjustment hands it on. The other kinds
    // must put 0 on the clipboard, so that a later paste cannot take a sales or receiving cost for
    // an adjustment cost.
    struct Case {
        QString letter;
        double cost;
    } cases[] = {{"A", 1.25}, {"S", 0.0}, {"R", 0.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.letter.toStdString());
        docs.clear();
        // lines keyed while the setup kept two decimals; copied under one
        QTY_PICTURE = "0.00";
        DerivePictureDigits();
        const QString id = open(c.letter);
        ASSERT_TRUE(doc(c.letter).AddLines(id, "H", {testkind::Line("P2", 3.04, 1.25), testkind::Line("P1", 2, 1.25)}));
        // The picture changes only now, after saving. Had 3.04 been keyed under one decimal, the
        // 3.0 expected below could have come from the saving and would prove nothing about the
        // copy.
        QTY_PICTURE = "0.0";
        DerivePictureDigits();
        ASSERT_TRUE(CopyStockLines(c.letter));
        const auto &e = Clipboard().entries();
        ASSERT_EQ(Clipboard().count(), 2);
        EXPECT_TRUE(Clipboard().filled());
        // P2 was keyed before P1, so this also shows that the entries follow the order of the
        // lines and not that of the item codes.
        EXPECT_EQ(e[0].plucode, "P2");
        EXPECT_EQ(e[0].description, "Item P2");
        EXPECT_EQ(e[0].linkcode, "1");
        EXPECT_EQ(e[0].plulinkid, "P2-1");
        EXPECT_DOUBLE_EQ(e[0].qty, 3.0);   // rounded at copy time
        EXPECT_DOUBLE_EQ(e[1].qty, 2.0);
        EXPECT_DOUBLE_EQ(e[0].cost, c.cost);
    }
}

TEST_F(ClipboardTest, EmptyDocumentsAndKindsWithoutAClipboardLeaveItAsItWas)
{
    copyFrom("S", {testkind::Line("P1", 1)});
    open("Q");
    EXPECT_FALSE(CopyStockLines("Q"));
    EXPECT_EQ(env.dialogs().last(), "Copy Record Not Available !");
    EXPECT_EQ(Clipboard().count(), 1);

    // the supplier return note has no clipboard: nothing copied or pasted
    const QString n = open("N");
    ASSERT_TRUE(doc("N").AddLines(n, "H", {testkind::Line("P2", 1)}));
    EXPECT_FALSE(CopyStockLines("N"));
    EXPECT_EQ(Clipboard().entries().front().plucode, "P1");
    // The clipboard still holds P1 here, so the 0 comes from the kind having no paste rules and
    // not from an empty clipboard.
    EXPECT_EQ(PasteStockLines("N", settings), 0);
    EXPECT_EQ(lineCount(n), 1);

    // a first line without an item key counts as an empty clipboard
    Clipboard().replace({ClipEntry{"X", "", "", "", 1, 0}, ClipEntry{"P1", "Item P1", "1", "P1-1", 1, 0}});
    // Only the first entry decides: the complete P1 entry behind it does not make the clipboard
    // count as filled.
    EXPECT_FALSE(Clipboard().filled());
}

TEST_F(ClipboardTest, PasteRefusesWhatAKeyedLineWouldBe)
{
    SettingsGuard keep;
    NOT_ALLOW_KEY_INACTIVE_ITEM = "T";
    testkind::AddItem(app(), "P3", 1);
    copyFrom("S", {testkind::Line("P1", 1), testkind::Line("P2", 2), testkind::Line("P3", 3)});
    // P1 is deleted after the copy, so the clipboard holds a key whose item is gone. The
    // description in the refusal below can then no longer come from MAS_STOCK; it is the one kept
    // by the copy.
    db::exec(app(), "DELETE FROM MAS_STOCK WHERE M_PLUCODE = 'P1'");
    setItem("P2", "M_ACTIVE = 'F', M_COLOR = 'RED', M_SIZE = 'XL'");
    env.dialogs().clear();

    const QString s = open("S", {{"S_CUSTOMER", "C1"}});
    EXPECT_EQ(PasteStockLines("S", settings), 1);
    EXPECT_EQ(env.dialogs().texts(),
              QStringList({"Sku Code Not Found !\r\nSku Code : P1\r\nDescription : Item P1",
                           "Inactive Item !\r\nOnly active item allow to enter.\r\nP2 : Item P2 : RED : XL"}));
    EXPECT_EQ(line(s, 1, "S_PLUCODE").toString(), "P3");

    // production finds only countable packages
    setItem("P3", "M_TYPE = 'CP'");
    env.dialogs().clear();
    const QString c = open("C");
    EXPECT_EQ(PasteStockLines("C", settings), 1);
    EXPECT_EQ(env.dialogs().texts(), QStringList({"Sku Code Not Found !\r\nSku Code : P1\r\nDescription : Item P1",
                                                  "Sku Code Not Found !\r\nSku Code : P2\r\nDescription : Item P2"}));
    EXPECT_EQ(line(c, 1, "S_PLUCODE").toString(), "P3");

    // the stock take checks the count flag instead of the active flag
    testkind::AddItem(app(), "P1", 1);
    setBalance("P1", 0, 0, "N");
    setBalance("P2", 0, 0, "K");
    setBalance("P3", 0, 0, "Y");
    env.dialogs().clear();
    const QString t = open("T");
    // Flag "N" refuses, while "K" and "Y" both pass. P2 is still inactive from above and
    // NOT_ALLOW_KEY_INACTIVE_ITEM is still "T", so its line proves that the active flag is not
    // looked at here.
    EXPECT_EQ(PasteStockLines("T", settings), 2);
    EXPECT_EQ(env.dialogs().texts(), QStringList({"Not A Prepared Item !\r\nSku Code : P1\r\nDescription : Item P1"}));
    EXPECT_EQ(line(t, 1, "S_PLUCODE").toString(), "P2");
    EXPECT_EQ(line(t, 2, "S_QTY").toDouble(), 3);
}

TEST_F(ClipboardTest, StockOnHandCheckOfEachKind)
{
    SettingsGuard keep;
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = "T";
    const QString shortText = "Quantity On Hand Not Enough !\r\nP1 : Item P1 :  : ";
    // The balance is that of store S01 and q is the copied quantity. A line is short when the
    // balance after it would fall below zero: 4 - 5 = -1 warns, 5 - 5 = 0 does not. The notAccept
    // value then decides whether a short line is dropped or only warned about.
    struct Case {
        QString letter, subDocument;
        double balance, q;
        QString notAccept;
        int pasted;
        bool warned;
    } cases[] = {
        {"D", "", 4, 5, "T", 0, true},     // balance - q < 0
        {"D", "", 5, 5, "T", 1, false},
        {"D", "", 5, 6, "F", 1, true},     // warned, still pasted
        {"D", "DR", 0, 5, "T", 1, false},  // a delivery return is not checked
        {"D", "", 0, -3, "T", 1, false},   // a negative quantity passes when balance - q >= 0
        {"O", "", 1, 2, "T", 0, true},
        {"E", "", 1, 2, "T", 0, true},
        {"A", "AQ", 0, 7, "T", 1, false},  // an adjustment checks only q < 0
        {"A", "AQ", 2, -3, "T", 0, true},  // balance + q < 0
        {"A", "AQ", 3, -3, "T", 1, false},
        {"A", "AC", 0, -3, "T", 1, false}, // never by average cost
        {"C", "", 0, -1, "T", 0, true},    // C by the sign of q: balance + q
        {"C", "", 1, -1, "T", 1, false},
        {"C", "", 0, 5, "T", 1, false},    // q > 0 checks only a package's parts
    };
    // Production finds only items of this type, so without it the "C" cases would end in "Sku Code
    // Not Found" before reaching the quantity check.
    setItem("P1", "M_TYPE = 'CP'");
    for (const Case &c : cases) {
        SCOPED_TRACE((c.letter + " " + c.subDocument + " " + QString::number(c.q)).toStdString());
        docs.clear();
        NOT_ACCEPT_THE_ITEM = c.notAccept;
        setBalance("P1", c.balance);
        Clipboard().replace({ClipEntry{"P1", "Item P1", "1", "P1-1", c.q, 0}});
        env.dialogs().clear();
        const QString id = open(c.letter, {{"S_SUB_DOCUMENT", c.subDocument}, {"S_CUSTOMER", "C1"}});
        EXPECT_EQ(PasteStockLines(c.letter, settings), c.pasted);
        EXPECT_EQ(lineCount(id), c.pasted);
        EXPECT_EQ(env.dialogs().texts(), c.warned ? QStringList{shortText} : QStringList{});
        if (c.warned) {
            EXPECT_EQ(env.dialogs().shown().front().type, ui::MsgType::Warning);
        }
    }
    // an item without a balance row at the store is short
    docs.clear();
    // The row is removed altogether instead of set to 0. The expected 0 also rests on
    // NOT_ACCEPT_THE_ITEM, still "T" from the last case above; with "F" the line would be warned
    // about and pasted.
    db::exec(stk(), "DELETE FROM STK_MOVEMENT");
    Clipboard().replace({ClipEntry{"P1", "Item P1", "1", "P1-1", 1, 0}});
    open("O");
    EXPECT_EQ(PasteStockLines("O", settings), 0);
}

TEST_F(ClipboardTest, APackageWarnsOncePerShortPartOrStopsAtTheFirst)
{
    SettingsGuard keep;
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = "T";
    testkind::AddItem(app(), "PK", 10);
    // This type makes the check go through the parts listed in MAS_STOCK_HM, each with its
    // quantity per package multiplied by the quantity of the line.
    setItem("PK", "M_TYPE = 'HM'");
    for (const char *part : {"X1", "X2", "X3"}) {
        testkind::AddItem(app(), part, 1);
        db::exec(app(),
                 "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                 " M_HMPLULINKID, M_QTY) VALUES ('PK', '1', 'PK-1', ?, '1', ?, 2)",
                 {part, QString(part) + "-1"});
        setBalance(part, 1);   // 1 - 2 x 1 < 0
    }
    Clipboard().replace({ClipEntry{"PK", "Item PK", "1", "PK-1", 1, 0}});
    for (const QString notAccept : {"F", "T"}) {
        NOT_ACCEPT_THE_ITEM = notAccept;
        env.dialogs().clear();
        const QString id = open("O", {{"S_STORE_TO", "S02"}});
        PasteStockLines("O", settings);
        const QStringList texts = env.dialogs().texts();
        // With "F" the check runs through all parts: three messages, then the line is pasted. With
        // "T" the first short part already settles the refusal, so X2 and X3 are not reported.
        // There is no message for the package's own balance in either run.
        EXPECT_EQ(texts.size(), notAccept == "F" ? 3 : 1);
        EXPECT_EQ(texts.front(), "Quantity On Hand Not Enough !\r\nPK : Item PK :  : \r\nPackage Item Plu Code : X1");
        EXPECT_EQ(lineCount(id), notAccept == "F" ? 1 : 0);
        docs.clear();
    }
}

TEST_F(ClipboardTest, SalesKindsDifferAsTheirTablesSay)
{
    settings.SHOW_GST_ALL = "T";
    db::exec(app(), "INSERT INTO MAS_CUSTOMER (M_CODE, M_PRICELEVEL) VALUES ('C1', 'L2')");
    // The price is found through the customer's level: C1 has L2, and the row of that level gives
    // 12.5. Two pieces make 25, and 7 % of that is the tax of 1.75 expected below.
    addPrice("P1", "L2", 12.5);
    addTax("S07", "O", 7);
    setItem("P1", "M_GST_CODE_OUTPUT = 'S07', M_GST_CODE_INPUT = 'P07'");
    copyFrom("A", {testkind::Line("P1", 2)});
    // An invalid QVariant stands for NULL, so the table separates fields a kind leaves alone from
    // fields it sets to 0. The quotation, for example, leaves S_SEQNO_CALL NULL where the sales
    // order writes 0.
    struct Case {
        QString letter;
        QVariant sent, due, seqCall, codeIn, taxOut;
    } cases[] = {
        {"Q", 0.0, 2.0, QVariant(), "P07", 1.75},
        {"S", 0.0, 2.0, 0, "P07", 1.75},
        {"D", QVariant(), QVariant(), 0, QVariant(), 0.0},   // no tax without the customer's tax number
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.letter.toStdString());
        const QString id = open(c.letter, {{"S_CUSTOMER", "C1"}});
        ASSERT_EQ(PasteStockLines(c.letter, settings), 1);
        EXPECT_EQ(line(id, 1, "S_PRICE").toDouble(), 12.5);
        EXPECT_EQ(line(id, 1, "S_TOTAL").toDouble(), 25);
        EXPECT_EQ(line(id, 1, "S_COST").toDouble(), 2.5);        // the item's unit cost
        EXPECT_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 5);
        EXPECT_TRUE(Stored(line(id, 1, "S_SENTQTY"), c.sent));
        EXPECT_TRUE(Stored(line(id, 1, "S_DUEQTY"), c.due));
        EXPECT_TRUE(Stored(line(id, 1, "S_SEQNO_CALL"), c.seqCall));
        EXPECT_TRUE(Stored(line(id, 1, "S_GST_CODE_I"), c.codeIn));
        EXPECT_EQ(line(id, 1, "S_GST_TAX_O").toDouble(), c.taxOut.toDouble());
        // The header total is the sum before tax: it stays 25 for the quotation and the sales
        // order too, although their lines carry 1.75 of tax.
        EXPECT_EQ(db::scalar(stk(), "SELECT S_TOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 25);
    }
    // with the tax number the delivery carries the tax, computed on its final total
    const QString d = open("D", {{"S_CUSTOMER", "C1"}, {"S_GST_NO", "GST-1"}});
    PasteStockLines("D", settings);
    EXPECT_EQ(line(d, 1, "S_GST_TAX_O").toDouble(), 1.75);
    EXPECT_EQ(line(d, 1, "S_GST_PRICE").toDouble(), 26.75);
    // the average-cost setting takes the store's average cost
    setBalance("P1", 0, 3.25);
    settings.SET_AS_AVG_COST_SALES_ORDER = true;
    const QString s = open("S", {{"S_CUSTOMER", "C1"}});
    PasteStockLines("S", settings);
    EXPECT_EQ(line(s, 1, "S_COST").toDouble(), 3.25);
}

TEST_F(ClipboardTest, DeliveryReturnNegatesAndOffersCountTheirLastDay)
{
    AMT_PICTURE = "0.00";
    DerivePictureDigits();
    settings.CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_DELIVERY = "T";
    settings.DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_DELIVERY = "T";
    db::exec(app(), "INSERT INTO MAS_CUSTOMER (M_CODE, M_PRICELEVEL) VALUES ('C1', 'L1')");
    addPrice("P1", "L1", 12.5, 9.9, at(2026, 3, 1), at(2026, 3, 31), "T");
    addPrice("P2", "L1", 4, 3, at(2026, 3, 1), at(2026, 3, 31), "F");

    // The same item with 5 and with -5 shows that a delivery return forces the sign instead of
    // flipping it: both lines must end at -5. P2 has an offer for the same dates that is switched
    // off.
    Clipboard().replace({ClipEntry{"P1", "Item P1", "1", "P1-1", 5, 0}, ClipEntry{"P1", "Item P1", "1", "P1-1", -5, 0},
                         ClipEntry{"P2", "Item P2", "1", "P2-1", 1, 0}});
    const QString dr = open("D", {{"S_CUSTOMER", "C1"}, {"S_SUB_DOCUMENT", "DR"}, {"S_DATE", at(2026, 3, 31)}});
    ASSERT_EQ(PasteStockLines("D", settings), 3);
    EXPECT_EQ(line(dr, 1, "S_QTY").toDouble(), -5);
    EXPECT_EQ(line(dr, 2, "S_QTY").toDouble(), -5);
    EXPECT_EQ(line(dr, 1, "S_PRICE").toDouble(), 9.9);            // last day of the offer
    EXPECT_EQ(line(dr, 1, "S_REASON").toString(), "01/03/2026 - 31/03/2026 (Default 12.50)");
    EXPECT_EQ(line(dr, 3, "S_PRICE").toDouble(), 4);              // offer switched off
    EXPECT_EQ(line(dr, 3, "S_REASON").toString(), "");

    docs.clear();
    // Without the sub-document "DR" the quantity keeps its sign, so the same clipboard now gives 5
    // on the first line.
    const QString after = open("D", {{"S_CUSTOMER", "C1"}, {"S_DATE", at(2026, 4, 1)}});
    PasteStockLines("D", settings);
    EXPECT_EQ(line(after, 1, "S_QTY").toDouble(), 5);
    EXPECT_EQ(line(after, 1, "S_PRICE").toDouble(), 12.5);        // the day after
    EXPECT_EQ(line(after, 1, "S_REASON").toString(), "");

    // the normal price in the remark follows the amount picture, separators
    // and all, cut to the 40 characters of the remark column
    AMT_PICTURE = "#,##0.00";
    const PriceRow big{1234.5, 999, at(2026, 3, 1), at(2026, 3, 31), "T"};
    // The two dates with their dash and the blank take 24 characters and "(Default " takes 9,
    // which leaves 7 for the price. Of "1,234.50)" the last two characters are lost. The earlier
    // remark with 12.50 has 39 characters and fits whole.
    EXPECT_EQ(OfferRemark(big).toStdString(), "01/03/2026 - 31/03/2026 (Default 1,234.5");
}

// The remark of an offer whose normal price reaches the thousands in an
// amount picture with separators is longer than the line's remark column
// (40 characters): the pasted line is still saved, with the remark cut to
// the column as the handheld posting cuts it, not refused by the database.
TEST_F(ClipboardTest, OfferRemarkOfAThousandsPriceStillSavesTheLine)
{
    AMT_PICTURE = "#,##0.00";
    DerivePictureDigits();
    settings.CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_DELIVERY = "T";
    settings.DEFAULT_ITEM_REMARK_WITH_OFFER_PRICE_DELIVERY = "T";
    db::exec(app(), "INSERT INTO MAS_CUSTOMER (M_CODE, M_PRICELEVEL) VALUES ('C1', 'L1')");
    addPrice("P1", "L1", 12345.5, 9999, at(2026, 3, 1), at(2026, 3, 31), "T");
    Clipboard().replace({ClipEntry{"P1", "Item P1", "1", "P1-1", 2, 0}});
    const QString d = open("D", {{"S_CUSTOMER", "C1"}, {"S_DATE", at(2026, 3, 15)}});
    int pasted = 0;
    // If the paste throws, pasted stays 0 and the ASSERT below ends the test before it reads a
    // line that was never written.
    EXPECT_NO_THROW(pasted = PasteStockLines("D", settings));
    ASSERT_EQ(pasted, 1);
    EXPECT_EQ(line(d, 1, "S_PRICE").toDouble(), 9999);
    EXPECT_EQ(line(d, 1, "S_REASON").toString(), QString("01/03/2026 - 31/03/2026 (Default 12,345.50)").left(40));
}

TEST_F(ClipboardTest, PurchaseCostPrecedenceCurrencyAndZeroRates)
{
    setItem("P1", "M_ORDERCOST = 7");
    db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_INACTIVE) VALUES ('SUP', 'F')");
    db::exec(app(), "INSERT INTO MAS_EXCHANGE (M_CODE, M_FOREIGN, M_LOCAL) VALUES ('USD', 1, 4)");
    db::exec(app(), "INSERT INTO MAS_EXCHANGE (M_CODE, M_FOREIGN, M_LOCAL) VALUES ('ZZZ', 0, 4)");
    // The caller must supply seven values in column order: special cost from, to and amount,
    // second cost date and amount, discount from and to. The order cost of 8 and the discount of
    // 10 are fixed. The old row goes first, so one supplier item exists at a time.
    auto supplierItem = [&](const QString &currency, double amt, const QVariantList &more = {}) {
        db::exec(app(), "DELETE FROM MAS_STOCK_SUPP");
        db::exec(app(),
                 "INSERT INTO MAS_STOCK_SUPP (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_SUPPLIER, M_CURRENCY,"
                 " M_CURRENCY_AMT, M_ORDERCOST, M_DATEFROM, M_DATETO, M_SPCORDERCOST, M_COSTDATE2, M_ORDERCOST2,"
                 " M_DISCOUNT_DATEFROM, M_DISCOUNT_DATETO, M_DISCOUNT)"
                 " VALUES ('P1', '1', 'P1-1', 'SUP', ?, ?, 8, ?, ?, ?, ?, ?, ?, ?, 10)",
                 QVariantList{currency, amt} + more);
    };
    // EXPECT is used because an ASSERT cannot stand in a function that returns a value.
    auto paste = [&](const QDateTime &date, const PasteSettings &s) {
        const QString id = open("P", {{"S_SUPPLIER", "SUP"}, {"S_DATE", date}});
        EXPECT_EQ(PasteStockLines("P", s), 1);
        return id;
    };
    Clipboard().replace({ClipEntry{"P1", "Item P1", "1", "P1-1", 3, 0}});
    const QVariantList periods{at(2026, 1, 1), at(2026, 1, 31), 5.0, at(2026, 2, 10), 6.0, at(2026, 1, 1),
                               at(2026, 12, 31)};

    // the currency example: 10 at 1:4, quantity 3, 10 %
    supplierItem("USD", 10, {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), at(2026, 1, 1), at(2026, 12, 31)});
    QString id = paste(at(2026, 6, 1), settings);
    // Worked through: 3 x 10 = 30, less 10 % = 3, gives 27 in the foreign currency. At 4 local for
    // 1 foreign this becomes 40, 12 and 108. The supplier's currency amount goes before the item's
    // order cost of 7.
    const std::vector<std::pair<QString, double>> expected{{"S_LOCALCOST", 10}, {"S_LOCALCOSTDISC", 3},
                                                           {"S_LOCALCOSTTOTAL", 27}, {"S_COST", 40},
                                                           {"S_COSTDISC", 12}, {"S_COSTTOTAL", 108}};
    for (const auto &[column, value] : expected)
        EXPECT_EQ(line(id, 1, column).toDouble(), value) << column.toStdString();
    EXPECT_EQ(line(id, 1, "S_CURRENCY").toString(), "USD");
    EXPECT_EQ(line(id, 1, "S_SENTQTY").toDouble(), 0);
    EXPECT_EQ(line(id, 1, "S_DUEQTY").toDouble(), 3);

    // without a currency: the general order cost wins when the setting is absent ("T"),
    // the supplier-item discount still applies; else special cost, then second cost
    supplierItem("", 0, periods);
    // The discount is 10 % of the line: 3 x 7 = 21 gives 2.1 and 3 x 5 = 15 gives 1.5. It has its
    // own period, apart from those of the costs.
    struct Case {
        QDateTime date;
        QString general;
        double cost, disc;
    } cases[] = {
        {at(2026, 1, 31), "T", 7, 2.1},   // inside the special period, general order cost wins
        {at(2026, 1, 31), "F", 5, 1.5},   // special cost, last day inclusive
        {at(2026, 2, 1), "F", 8, 0.0},    // day after: before the second cost's date, order cost
        {at(2026, 2, 10), "F", 6, 0.0},   // second cost from its date
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString().toStdString() + " " + c.general.toStdString());
        PasteSettings s = settings;
        s.PURCHASE_ALWAYS_USE_GENERAL_ORDER_COST = c.general;
        // The discount period is shortened from the end of the year to 31 January, which is why
        // the two February cases expect a discount of 0.
        db::exec(app(), "UPDATE MAS_STOCK_SUPP SET M_DISCOUNT_DATETO = ?", {at(2026, 1, 31)});
        id = paste(c.date, s);
        EXPECT_EQ(line(id, 1, "S_COST").toDouble(), c.cost);
        // Values such as 2.1 have no exact binary form, so the discount and the total are compared
        // with a tolerance.
        EXPECT_NEAR(line(id, 1, "S_COSTDISC").toDouble(), c.disc, 1e-9);
        EXPECT_NEAR(line(id, 1, "S_LOCALCOSTTOTAL").toDouble(), 3 * c.cost - c.disc, 1e-9);
    }

    // a currency whose rate has a zero foreign side never divides: the cost stays unconverted
    supplierItem("ZZZ", 10, {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    id = paste(at(2026, 6, 1), settings);
    EXPECT_EQ(line(id, 1, "S_COST").toDouble(), 10);
    // The total is the plain 3 x 10: the discount dates are NULL in this row, and the 10 % does
    // not apply without a period.
    EXPECT_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 30);
    // the supplier's own currency with a document rate of 0 local: unconverted order cost
    db::exec(app(), "DELETE FROM MAS_STOCK_SUPP");
    db::exec(app(), "UPDATE MAS_SUPPLIER SET M_CURRENCY = 'USD'");
    // With no supplier item left, the cost is the item's order cost of 7 and the currency is the
    // supplier's. The header carries 0 as its local rate, yet the line converts by the exchange
    // table: 7 x 4 = 28.
    id = open("P", {{"S_SUPPLIER", "SUP"}, {"S_DATE", at(2026, 6, 1)}, {"S_FOREIGN", 1.0}, {"S_LOCAL", 0.0}});
    EXPECT_EQ(PasteStockLines("P", settings), 1);
    EXPECT_EQ(line(id, 1, "S_LOCALCOST").toDouble(), 7);
    EXPECT_EQ(line(id, 1, "S_COST").toDouble(), 28);   // USD 1:4 on the line
}

TEST_F(ClipboardTest, ReceivingReturnAndTransferCosts)
{
    setItem("P1", "M_LOCALCOST = 1.75");
    Clipboard().replace({ClipEntry{"P1", "Item P1", "1", "P1-1", 2, 0}});
    for (const QString local : {"F", "T"}) {
        SCOPED_TRACE(local.toStdString());
        db::exec(sys(), "UPDATE MAS_STORE SET M_LOCALCOST = ?", {local});
        // The store's flag chooses between two costs of the item: "T" takes its local cost of
        // 1.75, "F" its unit cost of 2.5. Receiving and return must agree in this.
        const double cost = local == "T" ? 1.75 : 2.5;
        for (const char *letter : {"R", "E"}) {
            const QString id = open(letter, {{"S_SUPPLIER", "SUP"}});
            ASSERT_EQ(PasteStockLines(letter, settings), 1);
            EXPECT_EQ(line(id, 1, "S_COST").toDouble(), cost) << letter;
            EXPECT_EQ(line(id, 1, "S_COSTTOTAL").toDouble(), 2 * cost) << letter;
        }
        docs.clear();
    }
    // the transfer: unit cost; the price needs the setting "Y", the offer its own setting
    testkind::AddStore(sys(), "S02");
    // The price level comes from the store the goods go to, so S02 needs a default level that has
    // a price row for the item.
    db::exec(sys(), "UPDATE MAS_STORE SET M_DEFAULTPRICE = 'L3' WHERE M_CODE = 'S02'");
    addPrice("P1", "L3", 12.5, 10, at(2026, 3, 1), at(2026, 3, 31), "T");
    struct Case {
        QString show, offer;
        double price, total;
    } cases[] = {{"T", "T", 0, 0}, {"Y", "F", 12.5, 25}, {"Y", "T", 10, 20}};
    for (const Case &c : cases) {
        PasteSettings s = settings;
        s.SHOW_SELLING_PRICE_TRANSFER = c.show;
        s.CALCULATE_NET_SELLING_PRICE_WITH_OFFER_PRICE_TRANSFER = c.offer;
        const QString id = open("O", {{"S_STORE_TO", "S02"}, {"S_DATE", at(2026, 3, 15)}});
        ASSERT_EQ(PasteStockLines("O", s), 1);
        // The loop above left the local cost flag of the existing stores at "T", and the transfer
        // still takes the unit cost of 2.5.
        EXPECT_EQ(line(id, 1, "S_COST").toDouble(), 2.5);
        EXPECT_EQ(line(id, 1, "S_PRICE").toDouble(), c.price) << c.show.toStdString() << c.offer.toStdString();
        EXPECT_EQ(line(id, 1, "S_TOTAL").toDouble(), c.total);
        docs.clear();
    }
}

TEST_F(ClipboardTest, AdjustmentQuantityOrAverageCost)
{
    setBalance("P1", 5, 3.456);
    struct Case {
        QString from, subDocument;
        double qty, avg, cost;
    } cases[] = {{"S", "AQ", 4, 0, 0}, {"S", "AC", 0, 3.456, 0}, {"A", "AC", 0, 3.456, 1.25}, {"A", "AQ", 4, 0, 0}};
    // "AQ" keeps the copied quantity and writes no costs. "AC" writes quantity 0 and the store's
    // average cost, and takes S_COST from the clipboard: 1.25 when copied from an adjustment, 0
    // from a sales order.
    for (const Case &c : cases) {
        SCOPED_TRACE((c.from + " " + c.subDocument).toStdString());
        docs.clear();
        copyFrom(c.from, {testkind::Line("P1", 4, 1.25)});
        // The source is closed before the target opens, so the paste cannot go into it when both
        // are adjustments. The clipboard keeps its own data and outlives the document.
        docs.clear();
        const QString id = open("A", {{"S_SUB_DOCUMENT", c.subDocument}});
        ASSERT_EQ(PasteStockLines("A", settings), 1);
        EXPECT_EQ(line(id, 1, "S_QTY").toDouble(), c.qty);
        EXPECT_EQ(line(id, 1, "S_AVGCOST").toDouble(), c.avg);
        EXPECT_EQ(line(id, 1, "S_COST").toDouble(), c.cost);
    }
}

TEST_F(ClipboardTest, PastedLinesAreOneBatchWithTotalsOnceAndTheSameLinesTwice)
{
    copyFrom("A", {testkind::Line("P1", 2, 1), testkind::Line("P2", 3, 1)});
    const QString id = docs.back()->CurrentId;
    EXPECT_EQ(PasteStockLines("A", settings), 2);   // into the very document copied
    EXPECT_EQ(lineCount(id), 4);
    EXPECT_EQ(line(id, 3, "S_PLUCODE").toString(), "P1");
    // The copied lines hold 2 + 3 = 5 and the pasted ones the same, so the header must show 10.
    // Adding the pasted quantities twice would give 15.
    EXPECT_EQ(db::scalar(stk(), "SELECT S_QTY FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble(), 10);

    // a line the kind refuses on saving leaves the whole batch unwritten
    Clipboard().replace({ClipEntry{"P1", "Item P1", "1", "P1-1", 1, 0}, ClipEntry{"P2", "Item P2", "1", "P2-1", 0, 0}});
    // This differs from the item checks, which skip only the refused entry. Here the zero quantity
    // of P2 is found on saving, so the valid P1 line is not written either and the result is 0.
    EXPECT_EQ(PasteStockLines("A", settings), 0);
    EXPECT_EQ(lineCount(id), 4);
    EXPECT_EQ(env.dialogs().last(), "0 is not a valid for field 'Quantity'. The allowed range is not 0.");
}

TEST_F(ClipboardTest, PasteNeedsAHeldDocumentAndTheKindsParty)
{
    struct Case {
        QString letter, text;
    } cases[] = {{"Q", "Customer Code Empty !\r\nPlease key in the customer code."},
                 {"P", "Supplier Code Empty !\r\nPlease key in the supplier code."},
                 {"O", "Store Code Empty !\r\nPlease key in the store code."},
                 {"A", ""}};
    for (const Case &c : cases) {
        open(c.letter);
        // An empty text means that pasting is allowed; the adjustment has no party to ask for. The
        // party is asked for here and not by PasteStockLines, which in the stock check above works
        // on a transfer without a store code.
        EXPECT_EQ(PasteRefusal(c.letter), c.text) << c.letter.toStdString();
    }
    // The status is changed in the table while the document stays open, so the refusal has to
    // follow the stored status. The adjustment was allowed a moment before, which leaves the
    // status as the only reason.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {doc("A").CurrentId});
    EXPECT_EQ(PasteRefusal("A"), "Edit Denied !\r\nOnly Hold document can edit.");
}
