#pragma once
// The purchase order window over fresh databases: a store S01, a supplier
// SUP1, items P1 .. P3 (order cost 3), the user U1 of group G1 with the
// window's right, and helpers that open the window and make orders.
#include "purchasing/PurchaseLineTools.h"
#include "purchasing/frm_Purchase.h"

#include "documents/DocumentPosting.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"
#include "platform/ui/DBNavigator.h"
#include "tests/documents/DocumentWindowFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QListWidget>
#include <QTableView>

// The place of a field's column in the window's line grid; -1 when none.
inline int columnOf(const TfrmPurchase &form, const QString &field)
{
    const auto &columns = form.lineColumns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].field == field)
            return int(i);
    return -1;
}

class PurchaseWindowTest : public DocumentWindowTest {
protected:
    PurchaseWindowTest() : DocumentWindowTest("P") {}
    void RegisterKindAndWindows() override
    {
        purchasing::RegisterPurchaseKind();
        RegisterPurchaseWindows();
    }
    void ResetGlobals() override
    {
        UserLinkType = 0;
        UserLinkFilter.clear();
        UserLinkCodes.clear();
    }

    db::Database app() { return env.db("POSAPP"); }
    db::Database stk() { return env.db("POSSTK"); }

    void addSupplier() { db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'S', 'F')"); }
    void addItem(const QString &plucode, const QString &type = "NM", int row = 0, int col = 0)
    {
        db::exec(app(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_ACTIVE, M_CS_ROW, M_CS_COL,"
                 " M_ALU, M_STOCKPACK)"
                 " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 2.5, 3, 0, ?, 0, 0, 0, 0, ?, 'T', ?, ?, ?, 'PCS')",
                 {plucode, plucode + "-" + QString::number(row) + QString::number(col), "Item " + plucode, plucode,
                  QDateTime(QDate(2030, 1, 1), QTime(0, 0)), type, row, col, "ALU-" + plucode});
    }
    // Opens the window (with the rights given) on its Hold folder.
    TfrmPurchase *open(const QStringList &rights = {"PURCHA"})
    {
        QStringList fresh;
        for (const QString &code : rights)
            if (!m_granted.contains(code))
                fresh << code;
        if (!fresh.isEmpty())
            grant(fresh);
        m_granted << fresh;
        auto *form = dynamic_cast<TfrmPurchase *>(window->RunCommand("biPurchaseOrderClick"));
        if (form) {
            form->lvStockMainOL->setCurrentRow(1);
            form->lvStockMainOLSelectItem(1);
        }
        return form;
    }
    // A held order of SUP1 with a line per item code; the window stands on it.
    QString order(TfrmPurchase &form, const QStringList &items)
    {
        TdmPurchase &dm = form.dmPurchase();
        const QString id = dm.NewDocument();
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {id});
        for (const QString &item : items)
            EXPECT_GT(dm.AddItem(id, "H", item), 0) << item.toStdString();
        dm.RefreshDatasets();
        dm.tblMLedger().locate("S_ID", id);
        dm.CurrentId = id;
        return id;
    }
    void setStatus(const QString &id, const QString &status)
    {
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = ? WHERE S_ID = ?", {status, id});
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_STATUS = ? WHERE S_ID = ?", {status, id});
    }
    int lineCount(const QString &id)
    {
        return db::scalar(stk(), "SELECT COUNT(*) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toInt();
    }
    void setup(const QString &key, const QString &value)
    {
        ini::IniFile(env.path("Setup.ini")).writeString("GENERAL", key, value);
    }

private:
    QStringList m_granted;
};
