#pragma once

// The items the keyboard tests type into document lines: plain items
// costing 2.5 (order cost 3) that keep their description, with 100 in
// store S01 prepared for a count, and the colour-size parent SHIRT with
// the children Red/S (SHIRT-1) and Red/M (SHIRT-2).

#include "documents/frm_StkMain.h"
#include "platform/db/Sql.h"
#include "platform/ui/DBNavigator.h"
#include "shell/FeatureCommands.h"
#include "shell/frm_Dravlin.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QListWidget>
#include <QTest>
#include <QTime>
#include <functional>

namespace testsupport {

inline void AddKeyItem(db::Database app, db::Database stk, const QString &code, const QString &type, int row,
                       int col, const QString &plulinkid, const QString &barcode, const QString &linkcode = "1")
{
    db::exec(app,
             "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
             " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
             " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE,"
             " M_ACTIVE, M_CS_ROW, M_CS_COL, M_ALU, M_STOCKPACK, M_EDITDESC)"
             " VALUES (?, ?, ?, ?, ?, 1, 1, 0, 0, 0, 0, 2.5, 3, 0, ?, 0, 0, 0, 0, ?, 'T', ?, ?, ?,"
             " 'PCS', 'F')",
             {code, linkcode, plulinkid, "Item " + code, barcode, QDateTime(QDate(2030, 1, 1), QTime(0, 0)), type,
              row, col, "ALU-" + code});
    db::exec(stk, "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                  " S_STKTAKE_FLAG, S_AVGCOST) VALUES ('S01', ?, ?, ?, 100, 'Y', 2.5)",
             {code, linkcode, plulinkid});
}

inline void AddShirt(db::Database app, db::Database stk)
{
    AddKeyItem(app, stk, "SHIRT", "CS", -1, -1, "SHIRT-0", "SHIRT", "0");
    db::exec(app, "UPDATE MAS_STOCK SET M_CS = 'CS1' WHERE M_PLUCODE = 'SHIRT'");
    db::exec(app, "INSERT INTO MAS_STOCK_CS (M_CS, M_PLUCODE, M_ROW, M_COLUMN, M_LINKCODE, M_PLULINKID)"
                  " VALUES ('CS1', 'SHIRT', 'Red', ?, '0', 'SHIRT-0')",
             {"S\r\nM"});
    for (int c = 1; c <= 2; ++c) {
        AddKeyItem(app, stk, "SHIRT", "CS", 1, c, QString("SHIRT-%1").arg(c), QString("8880%1").arg(c),
                   QString::number(c));
        db::exec(app, "UPDATE MAS_STOCK SET M_CS = 'CS1', M_COLOR = 'Red', M_SIZE = ? WHERE M_PLULINKID = ?",
                 {c == 1 ? "S" : "M", QString("SHIRT-%1").arg(c)});
    }
}

// Waits, letting events run, until done() holds (about three seconds at
// most); whether it holds then.
inline bool WaitFor(const std::function<bool()> &done)
{
    for (int i = 0; i < 300 && !done(); ++i)
        QTest::qWait(10);
    return done();
}

// A new held document in the window, made by the header navigator's Insert
// and Save, of the supplier given, the customer C1 and the destination store
// S02 where its header asks them; its id, or empty when the window refused
// it.
inline QString NewHeldDocument(TfrmStkMain &form, const QString &supplier = "SUP1")
{
    TdmStkMain &dm = form.dm();
    form.wwDBNavigator1->BtnClick(TDBNavigator::Insert);
    db::Table &h = dm.tblMLedger();
    if (!h.inEditMode())
        return {};
    for (const auto &[field, value] :
         {std::pair{QString("S_SUPPLIER"), supplier}, {"S_CUSTOMER", "C1"}, {"S_STORE_TO", "S02"}})
        if (db::Field *f = h.findField(field); f && f->asTrimmed().isEmpty())
            f->setValue(value);
    form.wwDBNavigator1->BtnClick(TDBNavigator::Post);
    if (h.inEditMode())
        return {};
    return dm.CurrentId;
}

// The window of the main window's command, on the Hold folder, on a new
// held document as NewHeldDocument makes it, its lines ready for the keys;
// null when refused.
inline TfrmStkMain *OpenOnNewDocument(TfrmSystem &window, const FeatureCommand &c, QString &id,
                                      const QString &supplier = "SUP1")
{
    auto *form = qobject_cast<TfrmStkMain *>(window.RunCommand(c.handler));
    if (!form)
        return nullptr;
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return nullptr;
    form->lvStockMainOL->setCurrentRow(1);
    form->lvStockMainOLSelectItem(1);
    id = NewHeldDocument(*form, supplier);
    if (id.isEmpty())
        return nullptr;
    form->ApplyLineGridEditability();
    // the window puts the focus on the lines once the header is saved
    QTest::qWait(50);
    return form;
}

} // namespace testsupport
