#pragma once
// What the tests over every window of the main window start from: every
// command's access code, and the stores and parties the windows ask for.
#include "documents/dm_StkMain.h"
#include "documents/frm_StkMain.h"
#include "platform/db/Sql.h"
#include "platform/ui/Guard.h"
#include "shell/FeatureCommands.h"
#include "shell/Settings.h"
#include "shell/frm_Dravlin.h"
#include "tests/support/TestEnv.h"

#include <QStringList>

// The access codes of every command of the main window, each once.
inline QStringList EveryCommandCode()
{
    QStringList codes;
    for (const FeatureCommand &c : FeatureCommands())
        if (c.code && *c.code && !codes.contains(c.code))
            codes << c.code;
    // the rights that hide an item, which its command asks too
    for (const HiddenItem &h : HiddenItems())
        if (!codes.contains(h.code))
            codes << h.code;
    return codes;
}

// The stores S01 and S02 (price level P1), the customer C1 and the supplier V1.
inline void AddStoresAndParties(testsupport::TestEnv &env)
{
    for (const char *store : {"S01", "S02"})
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT,"
                                   " M_SALES_UPDATE, M_DOCUMENT_UPDATE) VALUES (?, ?, 'P1', 'T', 'F', '')",
                 {store, QString("Store ") + store});
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL) VALUES ('C1', 'Customer', 'P1')");
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC) VALUES ('V1', 'Supplier')");
}

// The clerk U1 of group G1 signed in at the store S01, stock posted there.
inline void SignInClerkAtS01(TfrmSystem &window)
{
    DEFAULT_STORE = "S01";
    STOCK_POST = "Y";
    MAIN_STORE = "Y";
    window.UserCode = "U1";
    window.UserName = "Clerk";
    window.UserGroup = "G1";
}

// The item P1 (unit cost 2) with `balance` on hand in the store S01.
inline void AddItemP1(testsupport::TestEnv &env, double balance)
{
    db::exec(env.db("POSAPP"),
             "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
             " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
             " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_CS_ROW, M_CS_COL, M_ACTIVE)"
             " VALUES ('P1', '1', 'P1-1', 'Item P1', 'BP1', 1, 1, 0, 0, 0, 0, 2, 2, 0, ?, 0, 0, 0, 0, 'NM', 'F', 0, 0,"
             " 'T')",
             {QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
    db::exec(env.db("POSSTK"), "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE)"
                               " VALUES ('S01', 'P1', '1', 'P1-1', ?)",
             {balance});
}

// A document window gets a new document of its kind with one line of P1
// (AddItemP1), from the supplier V1, the customer C1 and to the store S02,
// shown as the current one.
inline void GiveDocumentWithP1(TfrmStkMain &form)
{
    TdmStkMain &dm = form.dm();
    ui::RunGuarded([&] {
        const QString id = dm.NewDocument();
        if (id.isEmpty())
            return;
        const QString status = dm.Header(id).status;
        documents::LineInput line;
        line.plucode = "P1";
        line.linkcode = "1";
        line.plulinkid = "P1-1";
        line.barcode = "BP1";
        line.qty = 1;
        line.cost = 2;
        line.price = 3;
        db::exec(dm.stk(), "UPDATE " + dm.kind().headerTable +
                               " SET S_SUPPLIER = 'V1', S_CUSTOMER = 'C1', S_STORE_TO = 'S02' WHERE S_ID = ?",
                 {id});
        dm.AddLine(id, status, line);
        dm.RefreshDatasets();
        dm.tblMLedger().locate("S_ID", id);
        dm.CurrentId = id;
        form.ApplyLineGridEditability();
    });
}
