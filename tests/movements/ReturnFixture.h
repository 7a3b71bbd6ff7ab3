/*
 * ReturnTest prepares stock returns and reads what posting did to them. A test usually sets a
 * balance with setRow, creates a held document with returnOf, posts it with the settings from
 * posting, and compares header, line and movement values. The registered hooks are shared with the
 * posting code, so a test changes the return settings through the hooks member.
 */
#pragma once
// The stock return on fresh databases: three suppliers (S01 with a tax
// number), the input taxes and rounding of the returns, and the return's
// hooks with their settings reset.
#include "MovementFixture.h"

#include "documents/DocumentPosting.h"
#include "movements/ReturnPosting.h"
#include "movements/ReturnRules.h"

class ReturnTest : public TaxedMovementTest {
protected:
    void SetUp() override
    {
        TaxedMovementTest::SetUp();
        // Asked for after the base SetUp, which registers the movement kinds. If there are none,
        // the assertion ends SetUp and the test body is not run.
        hooks = movements::ReturnHooksOf();
        ASSERT_TRUE(hooks);
        // Replaces the settings as a whole, so values set by an earlier test cannot remain.
        hooks->returnSettings = movements::ReturnSettings();
        hooks->returnSettings.cardStore = "S01";
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_GST_NO) VALUES ('S01', 'Supplier one', 'G-1')");
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_GST_NO) VALUES ('S0', 'Supplier zero', '')");
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_GST_NO) VALUES ('S99', 'Supplier nine', '')");
    }
    // A held return of the supplier with the lines given.
    QString returnOf(TdmMovement &dm, const QString &supplier, const std::vector<documents::LineInput> &lines = {})
    {
        const QString id = dm.NewDocument();
        // Writes the supplier straight into the header, with the same tax number as in the
        // supplier table: "G-1" for S01 and empty for others.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = ?, S_GST_NO = ? WHERE S_ID = ?",
                 {supplier, supplier == "S01" ? "G-1" : "", id});
        // A return without lines is allowed. The check is an EXPECT because an ASSERT cannot be
        // used in a function that returns a value.
        if (!lines.empty()) {
            EXPECT_TRUE(dm.AddLines(id, "H", lines));
        }
        return id;
    }
    double lineValue(const QString &column, const QString &id, int seqNo)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?", {id, seqNo})
            .toDouble();
    }
    double header(const QString &column, const QString &id)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble();
    }
    // Fields come in the order of the SELECT, starting with balance and average cost at 0 and 1.
    // An item without a row gives an empty Row, so check before indexing.
    db::Row movement(const QString &plucode, const QString &store = "S01")
    {
        const std::vector<db::Row> rows = db::rows(
            stk(), "SELECT S_BALANCE, S_AVGCOST, S_RETURN, S_RETURN_COST, S_YRETURN, S_YRETURN_COST FROM STK_MOVEMENT"
                   " WHERE S_STORE = ? AND S_PLULINKID = ?",
            {store, plucode + "-1"});
        return rows.empty() ? db::Row() : rows.front();
    }
    void setRow(const QString &plucode, double balance, double average)
    {
        // The order matters: setBalance creates the row and sets its average to 3.5, and the
        // update then puts in the wanted average. The update names no store, so it changes the
        // item's rows in all stores.
        setBalance(plucode, balance);
        db::exec(stk(), "UPDATE STK_MOVEMENT SET S_AVGCOST = ? WHERE S_PLULINKID = ?", {average, plucode + "-1"});
    }
    documents::PostingSettings posting(const QString &stockPost = "Y") const
    {
        documents::PostingSettings s;
        s.stockPost = stockPost;
        // Posts without asking for confirmation, as no user is there to answer.
        s.confirm = false;
        return s;
    }
    std::shared_ptr<movements::ReturnHooks> hooks;
};

