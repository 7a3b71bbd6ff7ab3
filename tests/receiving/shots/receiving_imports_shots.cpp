// Pictures of the un-retrieved purchase invoices (its order list with ticks
// and the lines of an order) and of the container check after VALIDATE,
// at 1366 x 768, for a person to look at. Not part of the test suite; the
// pictures go to /tmp/shots/33.
#include "tests/receiving/ReceivingFixture.h"

#include "receiving/dlg_ExcelContainerDESC.h"
#include "receiving/dlg_PurchaseUnretrv.h"
#include "tests/support/WindowPictures.h"
#include "platform/ui/DBNavigator.h"

#include <QToolButton>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>

using namespace receiving;

namespace {
const QString Folder = "/tmp/shots/33";
}

// Puts four purchase invoices with five lines each, and one empty receiving note, on top of the
// items that ReceivingTest sets up.
class ReceivingImportShots : public ReceivingTest {
protected:
    void SetUp() override
    {
        // Has to come first: the loop below renames items P1 to P5, which must exist by then.
        ReceivingTest::SetUp();
        QDir().mkpath(Folder);
        const char *names[] = {"Rice 5kg", "Cooking Oil 2L", "Sugar 1kg", "Flour 1kg", "Soy Sauce 500ml"};
        for (int i = 0; i < 5; ++i)
            db::exec(app(), "UPDATE MAS_STOCK SET M_DESC = ? WHERE M_PLUCODE = ?", {names[i], "P" + QString::number(i + 1)});
        // Dates are counted from today, so the invoices are still valid whenever the pictures are
        // taken.
        const QDate today = QDate::currentDate();
        for (int o = 0; o < 4; ++o) {
            // Ten digits filled with zeros: the first order is 0000000120 and its key
            // S01-P-0000000120-S01.
            const QString ref = QString("%1").arg(120 + o, 10, 10, QChar('0'));
            const QString id = "S01-P-" + ref + "-S01";
            // The second order is marked K and the others N, so both marks are in the list. The
            // cost totals go up by 12.5 from 150.
            db::exec(stk(),
                     "INSERT INTO STK_MLEDGER (S_ID, S_REFNO, S_DOCUMENT, S_STORE_FROM, S_STORE_KEY, S_STATUS, S_SETTLE,"
                     " S_DATE, S_SHIPDATE, S_VALIDDATE, S_SUPPLIER, S_INVOICENO, S_QTY, S_COSTTOTAL, S_REMARK, S_USER)"
                     " VALUES (?, ?, 'P', 'S01', 'S01', 'P', ?, ?, ?, ?, 'SUP1', ?, 60, ?, 'Sea freight', 'U1')",
                     {id, ref, o == 1 ? "K" : "N", QDateTime(today.addDays(-3 - o), QTime(0, 0)),
                      QDateTime(today.addDays(4), QTime(0, 0)), QDateTime(today.addDays(20), QTime(0, 0)),
                      "HK-INV-" + QString::number(5500 + o), 150.0 + o * 12.5});
            for (int l = 0; l < 5; ++l)
                db::exec(stk(),
                         "INSERT INTO STK_SLEDGER (S_ID, S_SEQNO, S_DOCUMENT, S_REFNO, S_STORE, S_STATUS, S_PLUCODE,"
                         " S_LINKCODE, S_PLULINKID, S_DESC, S_QTY, S_DUEQTY, S_SENTQTY, S_SELQTY, S_COST, S_COSTTOTAL,"
                         " S_INVOICENO, S_CONTAINERDESC, S_STOCKNO, S_QTY_PER_BOX, S_CBM_PER_CARTON, S_CARTONTOTAL,"
                         " S_CBMTOTAL) VALUES (?, ?, 'P', ?, 'S01', 'P', ?, '1', ?, ?, 12, ?, ?, ?, 2.5, 30, ?, ?, ?,"
                         " 6, 0.12, 2, 0.24)",
                         {id, l + 1, ref, "P" + QString::number(l + 1), "P" + QString::number(l + 1) + "-1", names[l],
                          12 - l, l, l % 2 ? 12 - l : 0, "HK-INV-" + QString::number(5500 + o),
                          l % 2 ? "MSKU 204518-7" : "", "STK-" + QString::number(300 + l)});
        }
        // Made without items, as the dialogs in both tests need a note to work for.
        note = noteWith({});
    }
    QString note;
};

TEST_F(ReceivingImportShots, UnretrievedInvoices)
{
    TdlgPurchaseUnretrv d(*dm, note);
    d.PrepareStore("S01");
    d.cxButton3Click(true);
    d.wwTablePO().first();
    d.tvSelectedCellDblClick();
    d.wwDBEdtContainerDESC->setText("MSKU 204518-7");
    // The list stands on the first of several orders, so there has to be a next one to go to.
    EXPECT_TRUE(d.Navigator->button(TDBNavigator::Next)->isEnabled());
    EXPECT_TRUE(d.Navigator->button(TDBNavigator::Refresh)->isEnabled());
    testsupport::saveDialogPicture(&d, Folder + "/unretrieved-orders.png");
    // The second page holds the lines of the order, the first one the orders.
    d.cxPageControl1->setCurrentIndex(1);
    testsupport::saveDialogPicture(&d, Folder + "/unretrieved-lines.png");
}

TEST_F(ReceivingImportShots, ContainerCheck)
{
    std::vector<documents::ImportRow> rows{documents::ImportRow::parse("1,SKUCODE,SELQTY,PURCH.INVC,CONTAINER,")};
    // Set against the due quantities above, 12 less one for each line down: P1 asks 10 of 12, P2
    // exactly 11, P3 12 where 10 are due, P5 9 where 8 are due. P6 is on no order, and the last
    // invoice number does not exist.
    const char *sample[] = {"P1,10,HK-INV-5500", "P2,11,HK-INV-5500", "P3,12,HK-INV-5500", "P4,3,HK-INV-5501",
                            "P5,9,HK-INV-5501", "P6,1,HK-INV-5502", "P1,2,HK-INV-9999"};
    // The heading is row 1, so the data rows are numbered from 2.
    int n = 2;
    for (const char *s : sample)
        rows.push_back(documents::ImportRow::parse(QString::number(n++) + "," + s + ",MSKU 204518-7,"));
    TdlgExcelContainerDESC d(*dm, note, nullptr, QDir::tempPath() + "/shots-work", "U1");
    d.PrepareLines(rows);
    // The VALIDATE step: the picture is to show the rows after they were checked.
    d.BitBtn1Click();
    testsupport::saveDialogPicture(&d, Folder + "/container-check.png");
}
