/*
 * Gives each purchase test its own databases and a data module working on them. A test usually
 * makes an order with orderWith, runs it through the module or a posting, then reads the stored
 * result back with header, lines and commitIn. These read the tables directly, so they show what
 * was saved and not what the module's datasets hold. SetUp also changes process-wide settings and
 * the kind registry, which is why TearDown has work to do beyond freeing the module.
 */
#pragma once
// Fresh databases with a store S01, items P1 .. P5 (order cost 3, unit cost
// 2.5), a supplier SUP1 without currency, the purchase order registered, the
// stock log on, and its data module over the test's connections.
#include "purchasing/dm_Purchase.h"
#include "tests/purchasing/TypedFigures.h"

#include "documents/DocumentPosting.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"
#include "tests/support/StockLogLines.h"
#include "tests/support/TestEnv.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>

class PurchaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppPath = env.appPath();
        DEFAULT_STORE = "S01";
        LogSettings logs;
        logs.STOCKE_LOG = true;
        SetLogSettings(logs);
        purchasing::RegisterPurchaseKind();
        // The empty M_DOCUMENT_UPDATE means no posting holds the store; with another holder's mark
        // there, cancelling and settling are refused. 'P1' here is a price level, not the item P1.
        db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                        " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
        for (int i = 1; i <= 5; ++i)
            addItem("P" + QString::number(i), 3.0);
        addSupplier("SUP1", "");
        dm = std::make_unique<TdmPurchase>(sys(), app(), stk());
        // Settings are changed on a copy and handed back; this one keeps the discount log inside
        // the test's own folder.
        purchasing::PurchaseSettings s = dm->Settings();
        s.discountLogFile = env.path("PODisc.txt");
        dm->SetSettings(s);
    }
    void TearDown() override
    {
        // The module goes before the kind it works with is unregistered.
        dm.reset();
        documents::UnregisterKind("P");
        SetLogSettings(LogSettings());
    }

    db::Database sys() { return env.db("POSSYS"); }
    db::Database app() { return env.db("POSAPP"); }
    db::Database stk() { return env.db("POSSTK"); }

    // The link id is the code plus "-1", which commitIn relies on to find the item's balance row.
    void addItem(const QString &plucode, double orderCost, const QString &active = "T")
    {
        db::exec(app(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL)"
                 " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2.5, ?, 0, ?, 0, 0, 0, 0, 'NM', ?, 0, 0)",
                 {plucode, plucode + "-1", "Item " + plucode, plucode, orderCost,
                  QDateTime(QDate(2030, 1, 1), QTime(0, 0)), active});
    }
    void addSupplier(const QString &code, const QString &currency, double discount = 0)
    {
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_CURRENCY, M_DISCOUNT, M_INACTIVE, M_TERMS)"
                        " VALUES (?, ?, ?, ?, 'F', '30D')",
                 {code, "Supplier " + code, currency, discount});
    }
    documents::PostingSettings posting(const QString &stockPost = "Y") const
    {
        documents::PostingSettings s;
        s.stockPost = stockPost;
        s.confirm = false;
        return s;
    }
    // A held order of SUP1 with one line per item of these quantities (P1, P2, ...).
    QString orderWith(const std::vector<double> &quantities, const QString &supplier = "SUP1")
    {
        const QString id = dm->NewDocument();
        // Written straight into the stored header, before any line is added.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = ? WHERE S_ID = ?", {supplier, id});
        for (size_t i = 0; i < quantities.size(); ++i) {
            // Quantities map to items by position: {5, 7} orders 5 of P1 and 7 of P2. SetUp makes
            // five items, so longer lists need more added first.
            const int seq = dm->AddItem(id, "H", "P" + QString::number(i + 1));
            // EXPECT and not ASSERT, since gtest's ASSERT macros can't be used in a function that
            // returns a value.
            EXPECT_GT(seq, 0);
            // A new line already has quantity 1; other figures are typed as in the grid, so that
            // the line rules and header totals follow.
            if (quantities[i] != 1) {
                EXPECT_TRUE(TypeIntoLine(*dm, id, seq, "S_QTY", quantities[i]));
            }
        }
        return id;
    }
    // Changes only the fields the callback touches; the others keep their present values.
    void set(std::function<void(purchasing::PurchaseSettings &)> change)
    {
        purchasing::PurchaseSettings s = dm->Settings();
        change(s);
        dm->SetSettings(s);
    }
    QVariant header(const QString &id, const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_MLEDGER WHERE S_ID = ?", {id});
    }
    QVariantList lines(const QString &id, const QString &column)
    {
        QVariantList values;
        // Ordered by line number, so the values stand in the order the lines were added. The
        // column name becomes part of the statement, while the id is bound.
        for (const db::Row &r : db::rows(stk(), "SELECT " + column + " FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id}))
            values << r.at(0);
        return values;
    }
    double commitIn(const QString &item)
    {
        return db::scalar(stk(), "SELECT S_COMMIT_IN FROM STK_MOVEMENT WHERE S_STORE = 'S01' AND S_PLULINKID = ?",
                          {item + "-1"})
            .toDouble();
    }
    QStringList logActions() const { return testsupport::StockLogActions(env.appPath()); }

    // Declared before dm, so it is destroyed after it and the databases outlast the module.
    testsupport::TestEnv env;
    std::unique_ptr<TdmPurchase> dm;
};
