// The Stock Receive window's header on a 1366 x 768 screen: with the
// currency group, the input-tax group and the longer totals shown in any
// combination, the window is no wider than the screen, every header box lies
// on it at no less than its smallest readable size, and the lines keep room.
// And the purchase-order list's "Order By" chooser: users by code and name,
// narrowing the list, fixed for a user with item links.
#include "receiving/frm_Receiving.h"
#include "receiving/dlg_PurchaseOrderList.h"

#include "platform/db/Sql.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBControls.h"
#include "shell/LookCboDlg2.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"
#include "ReceivingWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace receiving;

class ReceivingHeaderLayoutTest : public ReceivingWindowFixture {
protected:
    void SetUp() override
    {
        ReceivingWindowFixture::SetUp();
        grant({"RECEIV", "HOLDDC", "POSTDC", "CANCDC", "INVCST"});
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES"
                                   " ('SUP1', 'Harbour Trading Company Limited', 'F')");
    }
};

namespace {
QString where(const QWidget *w)
{
    const QString name = w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
    return w->parentWidget() ? w->parentWidget()->objectName() + "/" + name : name;
}
// The width a one-line box has for its text.
int textRoom(const QLineEdit *box)
{
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box);
    // less the two pixels the edit keeps either side of its text
    return box->style()->subElementRect(QStyle::SE_LineEditContents, &opt, box).width() - 4;
}
} // namespace

TEST_F(ReceivingHeaderLayoutTest, EveryCombinationOfGroupsFitsTheScreen)
{
    const QRect screen(0, 0, 1366, 768);
    struct Case {
        const char *setup;
        bool currency, gst;
    } cases[] = {
        {"", false, false},
        {"SHOW_GST_ALL=T\r\n", false, true},
        {"SHOW_CURRENCY_DELIVERY=T\r\n", true, false},
        {"SHOW_CURRENCY_DELIVERY=T\r\nSHOW_GST_ALL=T\r\n", true, true},
        // the totals at their longest and the container boxes as well
        {"SHOW_CURRENCY_DELIVERY=T\r\nSHOW_GST_ALL=T\r\nSHOW_SELLING_PRICE=Y\r\nSHOW_PROFITABLE_AMOUNT_RECEIVE=T\r\n"
         "SHOW_INVOICE_PURCHASE=T\r\n",
         true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setup);
        env.writeFile("Setup.ini", QString("[GENERAL]\r\n") + c.setup);
        TfrmReceiving form;
        TdmReceiving &dm = form.dmReceiving();
        const QString id = dm.NewDocument();
        dm.SaveHeader(id, {{"S_SUPPLIER", "SUP1"}, {"S_REMARK", "Morning delivery"}});
        form.resize(screen.size());
        form.show();
        form.lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();

        EXPECT_EQ(form.GroupBox2->isVisible(), c.currency);
        EXPECT_EQ(form.PanelGST->isVisible(), c.gst);
        const bool containers = QString(c.setup).contains("SHOW_INVOICE_PURCHASE");
        // the store's prefixes, the status, the stores' names, the store's costing and the special instruction
        // are there with every setting (and so lie on the screen, checked below)
        for (const char *box : {"DBEdit2", "DBEdit16", "wwDBEdit5", "StoreKeyName", "StoreFromName",
                                "cbWarehouseCosting", "DBMemoSpecial", "edS_STORE_FROM"}) {
            const QWidget *w = form.Panel4->findChild<QWidget *>(box);
            EXPECT_TRUE(w && w->isVisible()) << box;
        }
        for (const char *box : {"edS_CONTAINER", "edS_CONTAINER_SEAL", "edProfit", "edS_NETTOTAL"}) {
            const QWidget *w = form.Panel4->findChild<QWidget *>(box);
            EXPECT_EQ(w && w->isVisible(), containers) << box;
        }
        EXPECT_LE(form.minimumSizeHint().width(), screen.width());
        EXPECT_EQ(form.size(), screen.size());
        int boxes = 0;
        for (QWidget *w : form.Panel4->findChildren<QWidget *>()) {
            // boxes, labels and buttons (not the parts Qt builds inside a date box)
            if (!w->isVisible() || w->objectName().startsWith("qt_") ||
                !(qobject_cast<QLineEdit *>(w) || qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) ||
                  qobject_cast<QPlainTextEdit *>(w)))
                continue;
            ++boxes;
            const QRect r(w->mapTo(&form, QPoint(0, 0)), w->size());
            EXPECT_TRUE(screen.contains(r)) << where(w).toStdString() << " at " << r.x() << "," << r.y() << " "
                                            << r.width() << "x" << r.height();
            // a label shows its whole text, a box its designed width
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << where(w).toStdString();
            EXPECT_GE(w->width(), w->minimumWidth()) << where(w).toStdString();
            // (a text box's own smallest hint is that of any scroll area: it is read by its lines instead)
            if (qobject_cast<QPlainTextEdit *>(w))
                EXPECT_GE(w->height(), 2 * w->fontMetrics().lineSpacing()) << where(w).toStdString();
            else
                EXPECT_GE(w->height(), w->minimumSizeHint().height()) << where(w).toStdString();
        }
        EXPECT_GT(boxes, 30);
        // the note's and the purchase order's ten-digit numbers show whole
        for (QLineEdit *number : {static_cast<QLineEdit *>(form.DBEdit3), static_cast<QLineEdit *>(form.DBEdit5)})
            EXPECT_GE(textRoom(number), number->fontMetrics().horizontalAdvance("0000000000")) << where(number).toStdString();
        // the supplier's name is read whole
        EXPECT_EQ(form.SupplierName->text(), "Harbour Trading Company Limited");
        // the lines keep at least ten rows of room
        EXPECT_GE(form.wwDBGrid2->height(), 10 * form.wwDBGrid2->verticalHeader()->defaultSectionSize())
            << form.wwDBGrid2->height();
        // "&Grid Size" still folds the header and gives it back
        const int height = form.Panel4->height();
        form.GridSizeClick();
        form.GridSizeClick();
        QApplication::processEvents();
        EXPECT_EQ(form.Panel4->height(), height);
    }
}

TEST_F(ReceivingHeaderLayoutTest, ThePurchaseOrderListsOwnOrderByChooser)
{
    const auto order = [&](const QString &refNo, const QString &by) {
        db::exec(env.db("POSSTK"),
                 "INSERT INTO STK_MLEDGER (S_ID, S_REFNO, S_DOCUMENT, S_STORE_FROM, S_STORE_KEY, S_STATUS, S_SETTLE,"
                 " S_VALIDDATE, S_SUPPLIER, S_DATE, S_SALESPERSON, S_COSTNETTTL) VALUES (?, ?, 'P', 'S01', 'S01', 'P',"
                 " 'N', ?, 'SUP1', ?, ?, 100)",
                 {"S01-P-" + refNo + "-S01", refNo, QDateTime(QDate(2026, 12, 31), QTime(0, 0)),
                  QDateTime(QDate(2026, 5, 1), QTime(0, 0)), by});
    };
    order("0000000011", "U1");
    order("0000000012", "U2");
    order("0000000013", "U1");
    for (const auto &[code, name] : {std::pair{"U1", "First Buyer"}, {"U2", "Second Buyer"}})
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES (?, ?, 'G1', 'x')",
                 {code, name});
    const QDate today(2026, 5, 12);

    struct Case {
        int link;
        QString typed;            // what the user puts into the chooser
        QStringList listed;       // the orders the list then offers
        QString name;             // shown beside the chooser
        bool fixed;               // read-only, button face, skipped by Tab
    } cases[] = {
        {0, "", {"0000000011", "0000000012", "0000000013"}, "", false},
        {0, "U2", {"0000000012"}, "Second Buyer", false},
        {0, "U1", {"0000000011", "0000000013"}, "First Buyer", false},
        {1, "", {"0000000011", "0000000013"}, "First Buyer", true},   // his own orders only, his code shown
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " link " + std::to_string(c.link));
        UserLinkType = c.link;
        TfrmReceiving form;
        TdmReceiving &dm = form.dmReceiving();
        const QString id = dm.NewDocument();
        dm.CurrentId = id;
        TdlgPurchaseOrderList list(dm, today, &form);
        TLookupComboDg *chooser = list.wwDBLookupCombo7;
        // the users by code and name, never their passwords; bound to no field of the note
        ASSERT_EQ(chooser->LookupTable, &dm.tblUser());
        EXPECT_EQ(dm.tblUser().fieldNames(), QStringList({"M_CODE", "M_DESC"}));
        EXPECT_EQ(chooser->LookupField, "M_CODE");
        EXPECT_EQ(chooser->DataSource(), nullptr);
        if (!c.typed.isEmpty()) {
            // typed and Enter: the list narrows and stays open for the choice
            list.show();
            list.activateWindow();
            chooser->edit()->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            QTest::keyClicks(chooser->edit(), c.typed);
            QTest::keyClick(chooser->edit(), Qt::Key_Return);
            EXPECT_TRUE(list.isVisible());
            EXPECT_NE(list.result(), QDialog::Accepted);
        }
        EXPECT_EQ(list.listedRefNos(), c.listed);
        EXPECT_EQ(list.LabelUserName->text(), c.name);
        EXPECT_EQ(list.chosenRefNo(), c.listed.front());
        EXPECT_EQ(db::scalar(env.db("POSSTK"), "SELECT S_SALESPERSON FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString().trimmed(),
                  "U1");

        for (TLookupComboDg *box : {chooser, form.wwDBLookupCombo10}) {
            SCOPED_TRACE(box->objectName().toStdString());
            EXPECT_EQ(box->ReadOnly(), c.fixed);
            EXPECT_EQ(box->edit()->focusPolicy() == Qt::NoFocus, c.fixed);
            EXPECT_EQ(box->button()->isVisibleTo(box), !c.fixed);
            const QPalette &p = box->edit()->palette();
            EXPECT_EQ(p.color(QPalette::Active, QPalette::Base) == p.color(QPalette::Active, QPalette::Button), c.fixed);
        }
        if (c.fixed) {
            EXPECT_EQ(chooser->text(), "U1");
        }
    }
    UserLinkType = 0;
}

// The header's display boxes read their own fields: the working store's
// prefixes and costing, the note's status, the names of the processing and
// receiving stores, the special instruction, and the transit date only while
// the note is in transit. None of them can be typed into or ticked.
TEST_F(ReceivingHeaderLayoutTest, DisplayBoxesShowTheStoreAndTheNote)
{
    db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                               " M_DOCUMENT_UPDATE) VALUES ('W02', 'North Warehouse', 'P1', 'F', 'F', '')");
    struct Case {
        const char *receive, *purchase, *localCost;
        bool inTransit;
    } cases[] = {{"RC", "PO", "T", false}, {"R2", "P2", "F", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.receive);
        db::exec(env.db("POSSYS"), "UPDATE MAS_STORE SET M_RECEIVE = ?, M_PURCHASE = ?, M_LOCALCOST = ? WHERE M_CODE = 'S01'",
                 {c.receive, c.purchase, c.localCost});
        env.writeFile("Setup.ini", "[GENERAL]\r\n");
        TfrmReceiving form;
        TdmReceiving &dm = form.dmReceiving();
        const QString id = dm.NewDocument();
        dm.SaveHeader(id, {{"S_SUPPLIER", "SUP1"}, {"S_MEMO", "Fragile: keep upright"}});
        db::exec(env.db("POSSTK"), "UPDATE STK_MLEDGER SET S_STORE_KEY = 'W02', S_TRANSIT = ?, S_TRANSITDATE = ? WHERE S_ID = ?",
                 {c.inTransit ? "T" : "F", QDateTime(QDate(2026, 5, 12), QTime(14, 30)), id});
        form.resize(1366, 768);
        form.show();
        form.lvStockMainOL->setCurrentRow(int(documents::Folder::Hold));
        QApplication::processEvents();
        ASSERT_EQ(dm.tblMLedger()["S_ID"].asString(), id);

        EXPECT_EQ(form.DBEdit2->dataSource(), &dm.tblStore());
        EXPECT_EQ(form.DBEdit2->dataField(), "M_RECEIVE");
        EXPECT_EQ(form.DBEdit2->text(), c.receive);
        EXPECT_EQ(form.wwDBEdit5->dataSource(), &dm.tblStore());
        EXPECT_EQ(form.wwDBEdit5->dataField(), "M_PURCHASE");
        EXPECT_EQ(form.wwDBEdit5->text(), c.purchase);
        EXPECT_EQ(form.DBEdit16->dataField(), "S_STATUS");
        EXPECT_EQ(form.DBEdit16->text(), "H");
        EXPECT_EQ(form.cbWarehouseCosting->dataSource(), &dm.tblStore());
        EXPECT_EQ(form.cbWarehouseCosting->dataField(), "M_LOCALCOST");
        EXPECT_EQ(form.cbWarehouseCosting->isChecked(), QString(c.localCost) == "T");
        EXPECT_EQ(form.StoreKeyName->text(), "North Warehouse");
        EXPECT_EQ(form.StoreFromName->text(), "Store S01");
        EXPECT_EQ(form.DBMemoSpecial->dataSource(), &dm.tblMLedger());
        EXPECT_EQ(form.DBMemoSpecial->toPlainText(), "Fragile: keep upright");
        EXPECT_EQ(form.wwDBEdit17->dataField(), "S_TRANSITDATE");
        EXPECT_EQ(form.wwDBEdit17->isVisible(), c.inTransit);
        if (c.inTransit) {
            EXPECT_TRUE(form.wwDBEdit17->text().startsWith("12/05/2026")) << form.wwDBEdit17->text().toStdString();
            // date and time read whole
            EXPECT_GE(textRoom(form.wwDBEdit17), form.wwDBEdit17->fontMetrics().horizontalAdvance(form.wwDBEdit17->text()));
        }

        // shown only: a click does not tick the store's costing and the boxes take no typing
        for (QLineEdit *box : std::initializer_list<QLineEdit *>{form.DBEdit2, form.DBEdit16, form.wwDBEdit5,
                                                                 form.wwDBEdit17, form.StoreKeyName, form.StoreFromName})
            EXPECT_TRUE(box->isReadOnly() && box->focusPolicy() == Qt::NoFocus) << box->objectName().toStdString();
        // the header's other shown-only boxes stay so once the note is shown (they took typing before)
        for (const char *name : {"edS_REFNO", "edS_STORE_KEY", "edS_STORE_FROM", "DBEdit5", "edS_USER", "edS_USER_POST",
                                 "edS_COSTTOTAL", "edS_COSTNETTTL"}) {
            const auto *box = form.Panel4->findChild<QLineEdit *>(name);
            EXPECT_TRUE(box && box->isReadOnly()) << name;
        }
        const bool ticked = form.cbWarehouseCosting->isChecked();
        QTest::mouseClick(form.cbWarehouseCosting, Qt::LeftButton);
        EXPECT_EQ(form.cbWarehouseCosting->isChecked(), ticked);
        EXPECT_FALSE(dm.tblStore().inEditMode());
        // the special instruction is edited in the header
        EXPECT_FALSE(form.DBMemoSpecial->isReadOnly());
    }
}
