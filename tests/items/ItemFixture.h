/*
 * Prepares the program's globals, database handles and clock before each item test, and owns the
 * one item window a test may open. Tests insert their rows through addItem, then call open(),
 * which keeps the window in frm until the next open() or TearDown.
 */
#pragma once
// The item window's tests: the program fixture with a default store, a
// Setup.ini written per test and items put straight into the tables.
#include "../masters/MastersFixture.h"

#include "items/frm_Stock.h"
#include "platform/db/Sql.h"

#include <memory>

class ItemTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        app = env.db("POSAPP");
        stk = env.db("POSSTK");
        his = env.db("POSHIS");
        DEFAULT_STORE = "S001";
        ATTRIBUTE_SIZE = "F";
        BIR_ENABLE = "F";
        // A fixed moment keeps results that depend on the clock the same on every run.
        SetClockForTests([] { return QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15)); });
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down; left to the member's destructor,
        // it would outlive that step.
        frm.reset();
        MastersTest::TearDown();
    }
    // Setup.ini of the program folder: the [GENERAL] lines given, then other sections.
    void setup(const QString &general, const QString &more = QString())
    {
        env.writeFile("Setup.ini", "[GENERAL]\r\n" + general + "\r\n" + more);
    }
    void addItem(const QString &code, const QString &type = "NM", int row = 0, int col = 0,
                 const QString &link = QString())
    {
        // Without a link the item is its own link, so code 1001 gets the key 1001-1001.
        const QString linkCode = link.isEmpty() ? code : link;
        db::exec(app,
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_TYPE, M_BARCODE, M_ALU, "
                 "M_RECVUNIT, M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, "
                 "M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_CS_ROW, M_CS_COL, "
                 "M_STATUS) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 1, 1, 1, 1, 1, 0, 0, 0, ?, 0, 0, 1, 0, ?, ?, ?)",
                 {code, linkCode, code + "-" + linkCode, "Item " + code, type, code, code,
                  QDateTime(QDate(2080, 1, 1), QTime(0, 0)), row, col, "00000000000000000000"});
    }
    TfrmStock &open()
    {
        frm = std::make_unique<TfrmStock>();
        frm->show();
        return *frm;
    }

    db::Database app, stk, his;
    std::unique_ptr<TfrmStock> frm;
};
