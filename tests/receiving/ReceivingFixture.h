/*
 * Gives each test its own databases, filled with the few master rows receiving needs, and a data
 * module working on them. SetUp inserts the rows and then creates the module, whose settings are
 * changed through set(). Tests build notes through the module and its line typing, but read
 * results back with plain SQL, so they see what was stored. Global settings touched on the way are
 * put back in TearDown.
 */
#pragma once
// Fresh databases with a store S01, items P1 .. P5 (unit cost 2.5, local
// cost 1.75, order cost 3), a supplier SUP1, the receiving note registered,
// the stock log on, and its data module over the test's connections.
#include "receiving/dm_Receiving.h"
#include "LineTyping.h"

#include "documents/DocumentPosting.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"
#include "tests/support/StockLogLines.h"
#include "tests/support/TestEnv.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

class ReceivingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppPath = env.appPath();
        DEFAULT_STORE = "S01";
        LogSettings logs;
        logs.STOCKE_LOG = true;
        SetLogSettings(logs);
        // Undone by UnregisterKind("R") in TearDown, so the registration does not outlast the
        // test.
        receiving::RegisterReceivingKind();
        db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                        " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
        for (int i = 1; i <= 5; ++i)
            addItem("P" + QString::number(i));
        addSupplier("SUP1");
        // Has to come before the set() call below, which reads and writes the settings through
        // this module.
        dm = std::make_unique<TdmReceiving>(sys(), app(), stk());
        set([](receiving::ReceivingSettings &s) {
            s.rounding.costDigits = s.rounding.amountDigits = -2;
            s.rounding.qtyDigits = -3;
            s.rounding.enabled = s.rounding.priceEnabled = true;
            s.digits = {-2, -2, -2};
        });
    }
    void TearDown() override
    {
        // The module goes first, while the document kind is still registered and the databases it
        // works on are still open.
        dm.reset();
        documents::UnregisterKind("R");
        SetLogSettings(LogSettings());
        // SetUp does not touch this switch; it is put back here for tests that turn it on.
        NO_RECALL_INVALIDATE_DOCUMENT = "F";
    }

    db::Database sys() { return env.db("POSSYS"); }
    db::Database app() { return env.db("POSAPP"); }
    db::Database stk() { return env.db("POSSTK"); }

    // The link code is fixed at "1", so "P1" gets the link id "P1-1", which stock rows and order
    // lines refer to. The barcode equals the item code, and serial goes into M_SN.
    void addItem(const QString &plucode, const QString &serial = "F")
    {
        db::exec(app(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_LOCALCOST, M_ORDERCOST, M_COMMISSION,"
                 " M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW,"
                 " M_CS_COL, M_SN)"
                 " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2.5, 1.75, 3, 0, ?, 0, 0, 0, 0, 'NM', 'T', 0, 0, ?)",
                 {plucode, plucode + "-1", "Item " + plucode, plucode, QDateTime(QDate(2030, 1, 1), QTime(0, 0)),
                  serial});
    }
    // gstNo is a prefix, not the whole number: the default with "SUP1" stores "GST-SUP1", and an
    // empty prefix still stores "SUP1".
    void addSupplier(const QString &code, const QString &gstNo = "GST-" , const QString &currency = "")
    {
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_CURRENCY, M_INACTIVE, M_TERMS, M_GST_NO)"
                        " VALUES (?, ?, ?, 'F', '30D', ?)",
                 {code, "Supplier " + code, currency, gstNo + code});
    }
    // Changes a copy and hands it back whole, so successive calls add up and fields the callback
    // leaves alone keep their values.
    void set(const std::function<void(receiving::ReceivingSettings &)> &change)
    {
        receiving::ReceivingSettings s = dm->Settings();
        change(s);
        dm->SetSettings(s);
    }
    documents::PostingSettings posting() const
    {
        documents::PostingSettings s;
        s.stockPost = "Y";
        s.confirm = false;
        return s;
    }
    // A held note of SUP1 with one line per item of these quantities.
    QString noteWith(const std::vector<double> &quantities, const QString &supplier = "SUP1")
    {
        const QString id = dm->NewDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = ? WHERE S_ID = ?", {supplier, id});
        for (size_t i = 0; i < quantities.size(); ++i) {
            // Items follow position: {2, 1, 5} gives P1 with 2, P2 with 1 and P3 with 5. More than
            // five quantities need further items added first.
            const int seq = dm->AddItem(id, "H", "P" + QString::number(i + 1));
            EXPECT_GT(seq, 0);
            // A quantity of 1 is left as AddItem made it; others are typed, so the note's own
            // figure chain and save rules run.
            if (quantities[i] != 1) {
                EXPECT_TRUE(TypeIntoLine(*dm, id, seq, receiving::Typed::Qty, quantities[i]));
            }
        }
        return id;
    }
    QVariant header(const QString &id, const QString &column)
    {
        // The column text goes into the query as it stands, so an SQL expression works as well as
        // a name.
        return db::scalar(stk(), "SELECT " + column + " FROM STK_MLEDGER WHERE S_ID = ?", {id});
    }
    QVariant line(const QString &id, int seqNo, const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?", {id, seqNo});
    }
    // Values come in line number order, so index 0 is the note's lowest-numbered line; a note
    // without lines gives an empty list.
    QVariantList lines(const QString &id, const QString &column)
    {
        QVariantList values;
        for (const db::Row &r :
             db::rows(stk(), "SELECT " + column + " FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id}))
            values << r.at(0);
        return values;
    }
    QStringList logActions() const { return testsupport::StockLogActions(env.appPath()); }

    // Declared before dm so that it is destroyed after it: the module works on connections that
    // belong to this environment.
    testsupport::TestEnv env;
    std::unique_ptr<TdmReceiving> dm;
};
