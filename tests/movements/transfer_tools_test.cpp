// The transfer's tools: clone copy and paste, free of charge, the workbook
// import, the handheld export and the marketplace push.
#include "TransferFixture.h"

#include "documents/frm_StkMain.h"
#include "movements/TransferTools.h"
#include "movements/TransferWindowTools.h"

#include <QAction>

using namespace movements;

namespace {
// Handheld dialogs that record what they were asked to export.
struct Handheld : documents::HandheldFiles {
    bool ChooseFile(const QString &, const QString &, QWidget *, QString &, QString &) override { return false; }
    void Validate(const QString &, const QString &, const QString &, bool, QWidget *) override {}
    // Records the request only when it is set to export, so a refused call leaves asked as it was.
    bool ExportLines(const QString &letter, const QString &mode, const QString &fileName, const QString &documentId,
                     QWidget *) override
    {
        if (exports)
            asked = {letter, mode, fileName, documentId};
        return exports;
    }
    // When false, stands for handheld dialogs that can import but not export.
    bool exports = true;
    QStringList asked;
};
} // namespace

class TransferToolsTest : public TransferTest {
protected:
    // Both registries outlive a single test, so they are emptied here; a recorder left behind
    // would make the next test find a tool it expects to be unavailable. The base class cleans up
    // last.
    void TearDown() override
    {
        documents::RegisterHandheldFiles(nullptr);
        RegisterMarketplacePush({});
        TransferTest::TearDown();
    }
    // Stands in for what the window shows when a tool is called. The tools take the destination
    // from here, so tests can leave it blank while the stored transfer still has one.
    static ToolState shown(const QString &destination = "S02")
    {
        ToolState s;
        s.destination = destination;
        return s;
    }
    // Gives one text per line in sequence order, with the values joined by blanks. An empty value
    // leaves its blank in place, which is why some expected texts end in one.
    QStringList lines(const QString &id, const QString &columns)
    {
        QStringList result;
        for (const db::Row &r : db::rows(stk(), "SELECT " + columns + " FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id})) {
            QStringList fields;
            for (const QVariant &v : r)
                fields << v.toString();
            result << fields.join(" ");
        }
        return result;
    }
};

TEST_F(TransferToolsTest, ACloneCarriesEveryCopiedValueExactly)
{
    // The figures have three and four decimals, so any rounding to cents on the way through the
    // buffer would show.
    const QString source = transferWith({{"P1", 2.126, 2.6245, 1.2345}, {"P2", 1, 4, 4}});
    // The comma in the barcode would break a copy that splits its values at commas, and the remark
    // is there to prove that it is not carried over.
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_BARCODE = 'B,1', S_COST = 1.2345, S_PRICE = 3.3333, S_TOTAL = 7.0866,"
                    " S_GST_CODE_O = 'SR', S_GST_PCN_O = 6, S_GST_TAX_O = 0.425, S_REASON = 'kept here'"
                    " WHERE S_ID = ? AND S_SEQNO = 1",
             {source});
    CloneBuffer buffer;
    ASSERT_TRUE(CloneCopy(*dm, source, shown(), buffer));
    EXPECT_EQ(env.dialogs().last(), CloneCopyDoneText);
    ASSERT_EQ(buffer.records.size(), 2u);

    // The target goes to a third store, so a destination copied from the source, S02, could not
    // pass for the right one.
    db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT) VALUES ('S03', 'S03', 'NM', 'T')");
    const QString target = transferWith({});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STORE_TO = 'S03' WHERE S_ID = ?", {target});
    env.dialogs().answer(ui::Yes);
    EXPECT_EQ(ClonePaste(*dm, target, shown("S03"), buffer), 2);
    EXPECT_EQ(env.dialogs().last(), ClonePasteQuestion);
    env.dialogs().answer(ui::Yes);
    // Pasting does not use the buffer up: the second paste adds the same two lines again, numbered
    // 3 and 4, and asks its question again.
    EXPECT_EQ(ClonePaste(*dm, target, shown("S03"), buffer), 2);
    const QString ref = column("STK_MLEDGER", "S_REFNO", target);
    // Destination and reference number come from the target, while quantities, costs and barcode
    // come from the source.
    EXPECT_EQ(lines(target, "S_SEQNO, S_SEQNO_CALL, S_QTY, S_LABELQTY, S_COST, S_AVGCOST, S_BARCODE, S_STORE_TO, S_REFNO, S_STATUS"),
              (QStringList{"1 0 2.126 2.126 1.2345 1.2345 B,1 S03 " + ref + " H", "2 0 1 1 4 4 P2 S03 " + ref + " H",
                           "3 0 2.126 2.126 1.2345 1.2345 B,1 S03 " + ref + " H", "4 0 1 1 4 4 P2 S03 " + ref + " H"}));
    // prices and taxes as copied, the remark left behind
    EXPECT_EQ(lines(target, "S_PRICE, S_TOTAL, S_GST_CODE_O, S_GST_TAX_O, S_REASON").first(), "3.3333 7.0866 SR 0.425 ");
    // Two pastes of 2.126 + 1 pieces add up to 6.252 in the header.
    EXPECT_DOUBLE_EQ(column("STK_MLEDGER", "S_QTY", target).toDouble(), 6.252) << "the sums once at the end";
}

TEST_F(TransferToolsTest, CloneRefusals)
{
    const QString source = transferWith({{"P1", 1, 2.5, 2.5}});
    CloneBuffer buffer;
    ASSERT_TRUE(CloneCopy(*dm, source, shown(), buffer));
    const QString posted = transferWith({{"P2", 1, 4, 4}});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {posted});
    const QString empty = transferWith({});
    ToolState editing = shown();
    editing.edit.lineEditing = true;
    // The comparison with 0 turns both a refusal and a paste of nothing into false; the texts then
    // tell them apart. A destination of one blank counts as empty.
    const struct {
        const char *what;
        std::function<bool()> run;   // true: the tool did its work
        QStringList texts;
    } cases[] = {
        {"paste into a posted transfer", [&] { return ClonePaste(*dm, posted, shown(), buffer) > 0; },
         {"Edit Denied !\r\nOnly Hold document can edit."}},
        {"paste without a destination", [&] { return ClonePaste(*dm, empty, shown(" "), buffer) > 0; },
         {"Store Code Empty !\r\nPlease key in the store code."}},
        {"paste with a line in edit", [&] { return ClonePaste(*dm, empty, editing, buffer) > 0; },
         {"Please Save The Item First"}},
        {"paste of an empty buffer asks nothing", [&] { return ClonePaste(*dm, empty, shown(), CloneBuffer()) > 0; }, {}},
        {"copy of a transfer without lines", [&] { CloneBuffer b; return CloneCopy(*dm, empty, shown(), b); },
         {"Item Not Found !"}},
    };
    for (const auto &c : cases) {
        // Cleared for each case so that the full list of messages can be compared, which also
        // catches a second, unwanted one.
        env.dialogs().clear();
        EXPECT_FALSE(c.run()) << c.what;
        EXPECT_EQ(env.dialogs().texts(), c.texts) << c.what;
    }
    env.dialogs().answer(ui::No);
    // A declined question gives -1. The transfer still has no lines, as the check below confirms.
    EXPECT_EQ(ClonePaste(*dm, empty, shown(), buffer), -1);
    EXPECT_EQ(lines(posted, "S_SEQNO"), QStringList{"1"});
    EXPECT_TRUE(lines(empty, "S_SEQNO").isEmpty());
}

TEST_F(TransferToolsTest, FreeOfChargeOnlyOnAHeldTransfer)
{
    const QString id = transferWith({{"P1", 1, 2.5, 2.5}, {"P2", 2, 8, 4}});
    EXPECT_TRUE(FocStock(*dm, id, 2));
    EXPECT_EQ(lines(id, "S_AVGCOST, S_COSTTOTAL"), (QStringList{"2.5 2.5", "0 8"}));
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
    EXPECT_FALSE(FocStock(*dm, id, 1));
    EXPECT_EQ(lines(id, "S_AVGCOST"), (QStringList{"2.5", "0"}));
}

TEST_F(TransferToolsTest, WorkbookLinesKeepWhatWasAddedBeforeABadQuantity)
{
    db::exec(app(), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, M_OFQTY)"
                    " VALUES ('P1', '1', 'P1-1', 'B', 9, 1, 1)");
    // The two price levels are written with B before A and with different prices, so the 8 on the
    // imported line shows that level A was used, not the first row found.
    db::exec(app(), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, M_OFQTY)"
                    " VALUES ('P1', '1', 'P1-1', 'A', 8, 1, 1)");
    stockRow("S01", "P1", 10, 2.75);
    const QString id = transferWith({{"P2", 1, 4, 4}});
    TransferEntry entry(sys(), app(), stk(), "S01", TransferSettings());
    auto rows = [](const QStringList &texts) {
        std::vector<documents::ImportRow> result;
        for (const QString &t : texts)
            result.push_back(documents::ImportRow::parse(t));
        return result;
    };
    // The heading and the unknown code add no line and do not stop the import, and a quantity of 0
    // is accepted. The text abc ends it, so the last row is never reached and the result is the 2
    // lines added before.
    EXPECT_EQ(ImportWorkbookLines(*dm, entry, id, shown(),
                                  rows({"1,Code,Quantity", "2,P1,3", "3,NOPE,1", "4,P2,0", "5,P1,abc", "6,P2,5"})),
              2);
    EXPECT_TRUE(env.dialogs().last().startsWith("'abc' is not a valid")) << env.dialogs().last().toStdString();
    EXPECT_EQ(lines(id, "S_SEQNO, S_PLUCODE, S_QTY, S_LABELQTY, S_AVGCOST, S_PRICE, S_TOTAL, S_STATUS, S_STORE_TO"),
              (QStringList{"1 P2 1 0 4 0 0 H S02", "2 P1 3 3 2.75 8 24 H S02", "3 P2 0 0 4 0 0 H S02"}));
    // The header's total covers the added lines even though the import broke off.
    EXPECT_DOUBLE_EQ(column("STK_MLEDGER", "S_NETTOTAL", id).toDouble(), 24);
    // only into a held transfer, and only with a destination
    env.dialogs().clear();
    // A refused import returns -1, so a caller can tell it from one that ran and added nothing.
    EXPECT_EQ(ImportWorkbookLines(*dm, entry, id, shown(""), rows({"2,P1,3"})), -1);
    EXPECT_EQ(env.dialogs().texts(), QStringList{StoreCodeEmptyText});
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
    EXPECT_EQ(ImportWorkbookLines(*dm, entry, id, shown(), rows({"2,P1,3"})), -1);
    EXPECT_EQ(lines(id, "S_SEQNO").size(), 3);
}

TEST_F(TransferToolsTest, HandheldExportAndMarketplacePushGoThroughTheirRegistries)
{
    const QString empty = transferWith({});
    const QString id = transferWith({{"P1", 1, 2.5, 2.5}});
    const QString ref = column("STK_MLEDGER", "S_REFNO", id);
    // The three refusals come in a fixed order: destination, then lines, then whether an export is
    // registered. This call would fail the last test too, yet reports the store code.
    EXPECT_FALSE(ExportToHandheld(*dm, id, shown(" "), "S01", ref));
    EXPECT_EQ(env.dialogs().last(), StoreCodeEmptyText) << "even with lines";
    EXPECT_FALSE(ExportToHandheld(*dm, empty, shown(), "S01", ref));
    EXPECT_EQ(env.dialogs().last(), NoInventoryDataText);
    EXPECT_FALSE(ExportToHandheld(*dm, id, shown(), "S01", ref));
    EXPECT_EQ(env.dialogs().last(), ToolNotAvailableText);
    // handheld dialogs that only import say the same
    auto files = std::make_shared<Handheld>();
    documents::RegisterHandheldFiles(files);
    // Dialogs are registered now but report that they exported nothing, which must look to the
    // user just like having none.
    files->exports = false;
    EXPECT_FALSE(ExportToHandheld(*dm, id, shown(), "S01", ref));
    EXPECT_EQ(env.dialogs().last(), ToolNotAvailableText);
    files->exports = true;
    env.dialogs().clear();
    EXPECT_TRUE(ExportToHandheld(*dm, id, shown(), "S01", ref));
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    // The file name is built from source, destination and reference number, parted by # signs, and
    // the document's id is passed along separately.
    EXPECT_EQ(files->asked, (QStringList{"O", "EXPORT", "S01#S02#" + ref + ".#TO", id}));

    env.dialogs().clear();
    // The transfer qualifies by folder and by lines, so the message can only be about the missing
    // registration.
    EXPECT_FALSE(PushToMarketplace(*dm, documents::Folder::Updated, id));
    EXPECT_EQ(env.dialogs().texts(), QStringList{ToolNotAvailableText});
    QStringList pushed;
    RegisterMarketplacePush([&](const QString &store, const QString &doc, int sign) {
        pushed << store << doc << QString::number(sign);
    });
    // With a push registered, the wrong folder or an empty transfer is turned down without a word.
    env.dialogs().clear();
    EXPECT_FALSE(PushToMarketplace(*dm, documents::Folder::Hold, id)) << "only from Updated";
    EXPECT_FALSE(PushToMarketplace(*dm, documents::Folder::Updated, empty)) << "only with lines";
    EXPECT_TRUE(env.dialogs().texts().isEmpty());
    EXPECT_TRUE(PushToMarketplace(*dm, documents::Folder::Updated, id));
    // The two refused calls left nothing in the list. The store handed on is the destination, S02,
    // not the store the transfer leaves from.
    EXPECT_EQ(pushed, (QStringList{"S02", id, "1"}));
}

TEST_F(TransferToolsTest, TheWindowsCommandsReachTheTools)
{
    const QString id = transferWith({{"P1", 1, 2.5, 2.5}, {"P2", 2, 8, 4}});
    TransferEntry entry(sys(), app(), stk(), "S01", TransferSettings());
    TfrmStkMain form(*dm);
    TransferWindowTools tools(form, entry);
    // The window tools ask this function for the destination, so the test needs no real entry
    // field.
    tools.destinationText = [] { return QStringLiteral("S02"); };
    // Stops the test here if an action was not created, since each of them is dereferenced further
    // down.
    ASSERT_TRUE(tools.FOCItem1 && tools.CloneCopy1 && tools.ClonePaste1 && tools.ExportToPDAPalmFormat1 &&
                tools.UpdatePriceQuantityParser1);
    EXPECT_EQ(tools.FOCItem1->text(), "FOC Stock");
    EXPECT_EQ(tools.FOCItem1->shortcut(), QKeySequence("F12"));
    EXPECT_EQ(tools.ExportToPDAPalmFormat1->shortcut(), QKeySequence("F8"));
    dm->SelectFolder(documents::Folder::Hold);
    ASSERT_TRUE(dm->tblMLedger().locate("S_ID", id));
    dm->CurrentId = id;
    ASSERT_TRUE(dm->tblSLedger().locate("S_SEQNO", 2));
    tools.FOCItem1->trigger();
    EXPECT_EQ(lines(id, "S_AVGCOST"), (QStringList{"2.5", "0"}));
    tools.CloneCopy1->trigger();
    EXPECT_EQ(tools.cloneBuffer().records.size(), 2u);
    // The answer has to be waiting before the paste is triggered, because the question comes up
    // inside the trigger call.
    env.dialogs().answer(ui::Yes);
    tools.ClonePaste1->trigger();
    EXPECT_EQ(lines(id, "S_SEQNO"), (QStringList{"1", "2", "3", "4"}));
    env.dialogs().clear();
    tools.UpdatePriceQuantityParser1->trigger();
    // No push is registered at this point, yet the message for an unavailable tool does not
    // appear: the folder is tested before the registration.
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << "from Hold: nothing";
}
