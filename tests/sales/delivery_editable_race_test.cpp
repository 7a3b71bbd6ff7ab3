// A delivery readied for packing by another user while this user changes
// it, on real databases over connections of their own: every write of the
// document tests the packing state inside its own transaction, also when
// the packing came between the command's checks (its question, its on-hand
// warning) and its write.
#include "DeliveryFixture.h"

#include "documents/SerialEntry.h"
#include "documents/uni_StockW.h"
#include "sales/DeliveryPacking.h"
#include "sales/DeliveryTaxTools.h"
#include "sales/SalesDocTools.h"

#include "tests/support/Races.h"

#include <thread>

using namespace sales;
using documents::DocumentPosting;
using documents::PostingResult;

using testsupport::guarded;

class DeliveryEditableRaceTest : public DeliveryFixture {
protected:
    using Station = testsupport::Workstation<TdmDelivery>;
    static PackingCall call()
    {
        PackingCall c;
        c.currentItem = "P1";
        c.confirm = false;
        return c;
    }
    // Ready To Pack by another user, on a thread and connections of its own.
    void readiedByOtherUser(const QString &id)
    {
        std::thread other(guarded("ready to pack", [&] {
            Station packer(env, "Packer");
            EXPECT_EQ(ReadyToPack(*packer.dm, id, call()), PackingResult::Done);
        }));
        other.join();
    }
    // What a write could change of the document: header figures, the lines'
    // money, tax, memo, currency and commit marks, and their serials.
    QString snapshot(const QString &id)
    {
        QStringList parts;
        for (const db::Row &r : db::rows(stk(), "SELECT S_REMARK, S_TOTALDISC, S_NETTOTAL, S_TOTAL, S_QTY, S_STATUS"
                                                " FROM STK_MLEDGER WHERE S_ID = ?",
                                         {id}))
            for (const QVariant &v : r)
                parts << v.toString();
        for (const db::Row &r : db::rows(stk(), "SELECT S_SEQNO, S_QTY, S_PRICE, S_TOTAL, S_GST_CODE_O, S_GST_TAX_O,"
                                                " S_MEMO, S_LOCALCOST, S_SUPPLIER, S_FOC FROM STK_SLEDGER"
                                                " WHERE S_ID = ? ORDER BY S_SEQNO",
                                         {id}))
            for (const QVariant &v : r)
                parts << v.toString();
        parts << db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER_SN WHERE S_ID = ?", {id}).toString();
        return parts.join("|");
    }
    // The header's totals are its lines'.
    void expectTotalsOfLines(const QString &id, const std::string &where)
    {
        EXPECT_DOUBLE_EQ(header(id, "S_QTY").toDouble(),
                         db::scalar(stk(), "SELECT COALESCE(SUM(S_QTY), 0) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble())
            << where;
    }
};

// Each write of a delivery that another user readied for packing after the
// write's window showed it: refused with "Access Denied !", nothing stored.
// In the rounds run at the same moment the write lands wholly before the
// packing or is refused wholly.
TEST_F(DeliveryEditableRaceTest, EveryWriteOfADeliveryReadiedMeanwhileIsRefused)
{
    setBalance("P1-00", 100);
    setBalance("P2-00", 100);
    addItem("SN", "NM", 1, "T");
    addPrice("SN", "P1", 30);
    setBalance("SN-00", 100);
    addSerial("SN-00", "A1", "F");
    struct Write {
        const char *name;
        // on the writer's workstation, before the packing (a header edit begun,
        // serials typed)
        std::function<void(Station &, const QString &id)> prepare;
        std::function<bool(Station &, const QString &id)> write;
    };
    const std::vector<Write> writes{
        {"header save",
         [](Station &s, const QString &id) {
             s.dm->SelectFolder(documents::Folder::Hold);
             ASSERT_TRUE(s.dm->tblMLedger().locate("S_ID", id));
             s.dm->tblMLedger().edit();
             s.dm->tblMLedger()["S_REMARK"].setValue("EDITED");
         },
         [](Station &s, const QString &) {
             try {
                 s.dm->tblMLedger().post();
                 return true;
             } catch (const db::Abort &) {
                 s.dm->tblMLedger().cancel();
                 return false;
             }
         }},
        {"sub-total discount", {},
         [](Station &s, const QString &id) { return s.dm->ChangeHeaderFigure(id, "S_TOTALDISC", 5); }},
        {"F.O.C.", {}, [](Station &s, const QString &id) { return FreeOfCharge(*s.dm, id, 1); }},
        {"output tax", {}, [](Station &s, const QString &id) { return ChooseOutputTaxCode(*s.dm, id, 1, "SR"); }},
        {"line memo", {}, [](Station &s, const QString &id) { return WriteLineMemo(*s.dm, id, 1, "NOTE"); }},
        {"currency", {}, [](Station &s, const QString &id) { return RecalculateCurrency(*s.dm, id, "H"); }},
        {"delete line", {}, [](Station &s, const QString &id) { return s.dm->DeleteLine(id, "H", 1); }},
        // marked its lines and reserved their quantities for the packing
        // program's document once tested only for "held"
        {"send commit", {},
         [](Station &s, const QString &id) { return SendCommit(*s.dm, id, call()) == PackingResult::Done; }},
        // the buffer is a local table of the thread that fills it
        {"serials", {},
         [this](Station &s, const QString &id) {
             documents::SerialEntry entry(s.app, s.stk, documents::SerialRule::DeliverySupply(), env.path("sn.db"));
             entry.Load({id, 3, "SN-00", "NM", 1});
             entry.SetSerial(0, "A1");
             return entry.Save(*s.dm, "H");
         }},
    };
    constexpr int Rounds = 4;
    for (const Write &w : writes) {
        for (int round = 0; round < Rounds; ++round) {
            const std::string where = std::string(w.name) + " round " + std::to_string(round);
            const QString id = delivery({{"P1", 2}, {"P2", 1}, {"SN", 1}});
            db::exec(stk(), "UPDATE STK_MLEDGER SET S_LOCAL = 2, S_FOREIGN = 1, S_CURRENCY = 'USD' WHERE S_ID = ?",
                     {id});
            modules.clear();
            testsupport::ThreadSafeDialogs dialogs;
            Station writer(env, "Writer");
            if (w.prepare)
                w.prepare(writer, id);
            const QString before = snapshot(id);
            bool written = true;
            if (round == 0) {
                readiedByOtherUser(id);
                written = w.write(writer, id);
                EXPECT_FALSE(written) << where;
                EXPECT_EQ(dialogs.all(), QStringList{AccessDeniedText}) << where;
            } else {
                Station packer(env, "Packer");
                PackingResult packed{};
                testsupport::together(guarded(w.name, [&] { written = w.write(writer, id); }),
                                      guarded("ready", [&] { packed = ReadyToPack(*packer.dm, id, call()); }));
                EXPECT_EQ(packed, PackingResult::Done) << where << dialogs.all().join(" | ").toStdString();
                if (!written)
                    EXPECT_EQ(dialogs.all(), QStringList{AccessDeniedText}) << where;
            }
            EXPECT_EQ(header(id, "S_SETTLE").toString(), "R") << where;
            if (!written)
                EXPECT_EQ(snapshot(id), before) << where << ": a refused write stores nothing";
            expectTotalsOfLines(id, where);
        }
    }
}

// The packing comes while a question or a warning of the command is on
// screen, after its checks: the line, the changed quantity and the posting
// are refused in their own transaction.
TEST_F(DeliveryEditableRaceTest, AfterItsQuestionOrWarningACommandFindsTheDeliveryReadied)
{
    // P2 has nothing on hand and P1 less than 700: the warning shows
    PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = "T";
    setBalance("P1-00", 100);
    struct Command {
        const char *name;
        QString at;   // the text on screen when the packing comes
        std::function<bool(TdmDelivery &, const QString &id)> run;
    };
    const std::vector<Command> commands{
        {"add a line", QtyNotEnoughText,
         [](TdmDelivery &dm, const QString &id) { return dm.AddItem(id, "H", "P2") > 0; }},
        {"change a quantity", QtyNotEnoughText,
         [](TdmDelivery &dm, const QString &id) { return dm.ChangeLine(id, "H", 1, LineField::Qty, 700); }},
        {"post", documents::ConfirmUpdateText,
         [this](TdmDelivery &dm, const QString &id) {
             documents::PostingSettings s = posting();
             s.confirm = true;
             return DocumentPosting(dm, s).Update(id, "H") == PostingResult::Done;
         }},
    };
    constexpr int Rounds = 4;
    for (const Command &c : commands) {
        for (int round = 0; round < Rounds; ++round) {
            const std::string where = std::string(c.name) + " round " + std::to_string(round);
            setBalance("P1-00", 100);
            const QString id = delivery({{"P1", 2}});
            modules.clear();
            testsupport::SteppingDialogs dialogs;
            Station writer(env, "Writer");
            const QString before = snapshot(id);
            bool done = true;
            if (round % 2 == 0) {
                dialogs.at = c.at;
                dialogs.step = [&] { readiedByOtherUser(id); };
                done = c.run(*writer.dm, id);
                EXPECT_FALSE(done) << where;
                EXPECT_EQ(dialogs.all().value(0), c.at) << where;
                EXPECT_EQ(dialogs.all().value(1), AccessDeniedText) << where;
            } else {
                Station packer(env, "Packer");
                PackingResult packed{};
                testsupport::together(guarded(c.name, [&] { done = c.run(*writer.dm, id); }),
                                      guarded("ready", [&] { packed = ReadyToPack(*packer.dm, id, call()); }));
                // a posting that came first leaves nothing to ready
                EXPECT_TRUE(packed == PackingResult::Done || (done && packed != PackingResult::Failed))
                    << where << dialogs.all().join(" | ").toStdString();
            }
            if (!done) {
                EXPECT_EQ(snapshot(id), before) << where << ": nothing of the refused command stays";
                EXPECT_EQ(header(id, "S_STATUS").toString(), "H") << where;
                EXPECT_DOUBLE_EQ(movement("P1-00", "S_BALANCE"), 100) << where << ": no stock moved";
            }
            expectTotalsOfLines(id, where);
            db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'T' WHERE S_ID = ? AND S_STATUS = 'H'", {id});
        }
    }
}
