/*
 * SupplierReturnTest prepares supplier return notes, whose header is in AP_SRF and not in
 * STK_MLEDGER. A test creates a held note with noteOf, posts it with the settings from posting,
 * and uses count and value to look at the tables afterwards. The hooks member is shared with the
 * posting code and has its settings renewed for each test.
 */
#pragma once
// Supplier return notes on fresh databases: two-decimal rounding, suppliers
// with and without a tax number, input tax codes, and the note's hooks with
// their settings reset.
#include "MovementFixture.h"

#include "documents/DocumentPosting.h"
#include "movements/SupplierReturnPosting.h"

#include <QRegularExpression>

class SupplierReturnTest : public TaxedMovementTest {
protected:
    void SetUp() override
    {
        TaxedMovementTest::SetUp();
        // Needs the kinds registered by the base SetUp; a null result ends SetUp and skips the
        // test body.
        hooks = movements::SupplierReturnHooksOf();
        ASSERT_TRUE(hooks);
        hooks->returnSettings = movements::ReturnSettings();
        // Codes of different lengths, with and without a tax number, all trading in USD.
        for (const auto &[code, gst] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"S01", "G-1"}, {"S0", ""}, {"S00001", ""}, {"S00007", "G-7"}, {"S00002", "G-2"}})
            db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_GST_NO, M_CURRENCY) VALUES (?, ?, ?, 'USD')",
                     {code, QString("Supplier ") + code, gst});
        // The rate the suppliers' currency refers to: 4.5 local for 1 foreign, so 10 USD stand for
        // 45 local.
        db::exec(app(), "INSERT INTO MAS_EXCHANGE (M_CODE, M_LOCAL, M_FOREIGN) VALUES ('USD', 4.5, 1)");
    }
    // A held note of the supplier (its tax number copied) with the lines given.
    QString noteOf(TdmMovement &dm, const QString &supplier, const std::vector<documents::LineInput> &lines = {})
    {
        const QString id = dm.NewDocument();
        // Read from the supplier table, so the note always agrees with it. An unknown supplier
        // gives an empty tax number and no error.
        const QString gst = db::scalar(app(), "SELECT M_GST_NO FROM MAS_SUPPLIER WHERE M_CODE = ?", {supplier}).toString();
        db::exec(stk(), "UPDATE AP_SRF SET S_SUPPLIER = ?, S_GST_NO = ? WHERE S_ID = ?", {supplier, gst, id});
        // With no lines the note stays an empty held document; AddLines is not called at all.
        if (!lines.empty()) {
            EXPECT_TRUE(dm.AddLines(id, "H", lines));
        }
        return id;
    }
    static documents::PostingSettings posting(const QString &stockPost = "Y")
    {
        documents::PostingSettings s;
        s.stockPost = stockPost;
        s.confirm = false;
        return s;
    }
    // Counts the rows of one document in any table with an S_ID column; 0 shows that posting wrote
    // nothing there.
    int count(const QString &table, const QString &id)
    {
        return db::scalar(stk(), "SELECT COUNT(*) FROM " + table + " WHERE S_ID = ?", {id}).toInt();
    }
    double value(const QString &table, const QString &column, const QString &id)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM " + table + " WHERE S_ID = ?", {id}).toDouble();
    }
    std::shared_ptr<movements::SupplierReturnHooks> hooks;
};
