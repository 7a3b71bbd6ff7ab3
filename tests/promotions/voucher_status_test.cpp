// A voucher's total raised in the window after its uses closed it: the
// balance and the status follow what is stored, also when the last use was
// counted by another workstation after the window read the voucher.
#include "../masters/MastersFixture.h"

#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataGrid.h"
#include "promotions/VoucherData.h"
#include "promotions/frm_Voucher.h"

#include <QTableView>

namespace {

class VoucherStatusTest : public MastersTest {
protected:
    db::Database stk;
    void SetUp() override
    {
        MastersTest::SetUp();
        stk = env.db("POSSTK");
        DEFAULT_STORE = "S01";
        SetClockForTests([] { return QDateTime(QDate(2024, 6, 5), QTime(10, 0)); });
    }
    void addVoucher(const QString &id, int total, int used, const QString &status)
    {
        db::exec(stk,
                 "INSERT INTO MAS_VOUCHER (M_ID, M_REFERENCE, M_AMOUNT, M_TOTAL_COUNT, M_USED_COUNT, M_BALANCE_COUNT,"
                 " M_CHECK_EXPIRY, M_DATE_EXPIRY, M_STATUS, M_LINKING) VALUES (?, 'XMAS', 12.5, ?, ?, ?, 'T', ?, ?, 'F')",
                 {id, total, used, total - used, QDateTime(QDate(2024, 12, 31), QTime(0, 0)), status});
    }
    bool typeCell(QTableView *grid, int row, const QString &field, const QString &text)
    {
        ui::DatasetModel *model = ui::gridModel(grid);
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->column(c).field == field)
                return model->setData(model->index(row, c), text, Qt::EditRole);
        return false;
    }
    QVariantList stored(const QString &id)
    {
        return db::rows(stk, "SELECT M_BALANCE_COUNT, M_STATUS FROM MAS_VOUCHER WHERE M_ID = ?", {id}).front();
    }
};

} // namespace

TEST_F(VoucherStatusTest, ARaisedTotalOpensAVoucherItsUsesClosed)
{
    addVoucher("A1", 2, 2, "C");   // closed by its second use
    addVoucher("B1", 3, 2, "T");   // its last use is counted after the window read it
    addVoucher("F1", 2, 2, "F");   // made non-active by hand: stays so
    TfrmVoucher frm;
    db::Table &t = frm.tblVouche();
    db::Database other = db::connectDirect("VoucherTill", env.dbFile("POSSTK"));
    db::exec(other,
             "UPDATE MAS_VOUCHER SET M_USED_COUNT = 3, M_BALANCE_COUNT = 0, M_STATUS = 'C' WHERE M_ID = 'B1'");
    db::disconnect("VoucherTill");
    const struct {
        const char *id;
        const char *total;
        int balance;
        const char *status, *shown;
    } cases[] = {{"A1", "4", 2, "T", "Active"}, {"B1", "5", 2, "T", "Active"}, {"F1", "4", 2, "F", "Non-Active"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(t.locate("M_ID", c.id));
        ASSERT_TRUE(typeCell(frm.dbgMaster, t.row(), "M_TOTAL_COUNT", c.total));
        frm.DBNavigator1->BtnClick(TDBNavigator::Post);
        EXPECT_EQ(stored(c.id), (QVariantList{c.balance, c.status}));
        EXPECT_EQ(t["M_ID"].asString(), c.id);
        EXPECT_EQ(t["M_BALANCE_COUNT"].asInteger(), c.balance);
        EXPECT_EQ(t["M_STATUS_TEXT"].asString(), c.shown);
    }
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
}
