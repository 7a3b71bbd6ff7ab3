/*
 * Gives each sales test its own seeded databases, a recording window and helpers that add master
 * data, create held documents and read single columns back. SetUp points the program's global
 * settings at this environment and registers the sales kinds, after which module() can build a
 * module and document() can open a document in it. The fixture owns the modules, and each one
 * points at the shared form. TearDown therefore drops the modules before it ends the session and
 * unregisters the kinds.
 */
#pragma once
// Fresh databases with the store S01 (and S02), a few items, a customer on
// price level P1, output and input tax codes, the sales kinds registered and
// the stock log on.
#include "sales/dm_Sales.h"

#include "documents/uni_StockW.h"

#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"
#include "shell/uni_Common.h"
#include "tests/support/TestEnv.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>

// The window side a module requires, recording what it was told.
struct FakeSalesForm : sales::SalesForm {
    // What the module sees as the selected folder; a test can assign another one, or empty it to
    // play a window without a selection.
    std::optional<documents::Folder> folder = documents::Folder::Hold;
    QStringList states;
    QStringList matrices;
    // Counts the calls of SetLineGridEditable, so a test can tell whether the module asked for the
    // check.
    int gridChecks = 0;
    std::optional<documents::Folder> SelectedFolder() const override { return folder; }
    void SetHeaderEnabled(bool) override {}
    void ShowState(const QString &state) override { states << state; }
    void ShowItemCount(int) override {}
    void SetReferenceEditable(bool) override {}
    void SetCustomerLock(bool) override {}
    void SetLineGridEditable() override { ++gridChecks; }
    void OpenMatrix(const QString &parent) override { matrices << parent; }
};

class SalesTest : public ::testing::Test {
protected:
    // Order matters in places: the kinds are registered before a test can create a module, and the
    // rounding globals are saved before they are overwritten.
    void SetUp() override
    {
        AppPath = env.appPath();
        DEFAULT_STORE = "S01";
        sales::RegisterSalesKinds();
        addStore("S01");
        addStore("S02");
        // "P1" is both an item code and a price level here. In the addPrice calls below the first
        // argument is the item and the second the level, so item P1 costs 2.5 and sells at 10 on
        // level P1.
        addItem("P1", "NM", 2.5);
        addItem("P2", "NM", 4.0);
        addCustomer("C1", "P1");
        // Symbol, transaction and group match the output tax columns that addItem writes; the TX
        // row does the same for the input columns.
        addTax("SR", "O", "S", 6);
        addTax("TX", "I", "S", 6);
        addPrice("P1", "P1", 10);
        addPrice("P2", "P1", 20);
        PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH.clear();
        NOT_ACCEPT_THE_ITEM.clear();
        NOT_ALLOW_KEY_INACTIVE_ITEM.clear();
        VALID_DAYS = "0";
        CUST_SHIP_DAYS = "0";
        UserLinkType = 0;
        // two decimals, rounding on
        saved = {GENERAL_ROUNDING_CALCULATION, PRICE_ROUNDING_CALCULATION, QtyRoundDigits, AmtRoundDigits,
                 CosRoundDigits, RatRoundDigits};
        // Has to come after the tuple above is filled, otherwise TearDown would put back the
        // test's values instead of the earlier ones.
        GENERAL_ROUNDING_CALCULATION = PRICE_ROUNDING_CALCULATION = true;
        GENERAL_ROUNDING_METHOD = PRICE_ROUNDING_METHOD = 0;
        QtyRoundDigits = AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
    }
    void TearDown() override
    {
        // Destroys the modules while the form, the databases and the registered kinds they were
        // built with still exist.
        modules.clear();
        EndSession();
        // Takes back the registration made in SetUp, so the next test registers the kinds afresh.
        for (const QString &letter : sales::SalesLetters())
            documents::UnregisterKind(letter);
        PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH.clear();
        NOT_ACCEPT_THE_ITEM.clear();
        NOT_ALLOW_KEY_INACTIVE_ITEM.clear();
        // Assigns by position: the variables must stand in the same order as in the braces that
        // fill the tuple in SetUp.
        std::tie(GENERAL_ROUNDING_CALCULATION, PRICE_ROUNDING_CALCULATION, QtyRoundDigits, AmtRoundDigits,
                 CosRoundDigits, RatRoundDigits) = saved;
    }

    // Stores live in POSSYS, items, customers, prices and taxes in POSAPP, and documents, stock
    // movement and serials in POSSTK.
    db::Database sys() { return env.db("POSSYS"); }
    db::Database app() { return env.db("POSAPP"); }
    db::Database stk() { return env.db("POSSTK"); }

    // A module of the letter with the fake window and the given settings.
    sales::TdmSalesDocument &module(const QString &letter, const sales::SalesSettings &settings = {})
    {
        // Any letter other than "Q" and "S" gives a delivery module.
        std::unique_ptr<sales::TdmSalesDocument> m;
        if (letter == "Q")
            m = std::make_unique<sales::TdmQuotation>(sys(), app(), stk());
        else if (letter == "S")
            m = std::make_unique<sales::TdmSalesOrder>(sys(), app(), stk());
        else
            m = std::make_unique<sales::TdmDelivery>(sys(), app(), stk());
        m->SetSettings(settings);
        m->Form = &form;
        // The vector holds pointers, so a reference returned earlier stays valid when more modules
        // are added.
        modules.push_back(std::move(m));
        return *modules.back();
    }
    // A held document of the customer C1.
    QString document(sales::TdmSalesDocument &m, const QString &customer = "C1")
    {
        const QString id = m.NewSalesDocument();
        EXPECT_FALSE(id.isEmpty());
        // Writes only the customer code; the other header columns stay as NewSalesDocument left
        // them.
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_CUSTOMER = ? WHERE S_ID = ?", {customer, id});
        // Makes the new document the module's current one; later calls on the module can then work
        // on it.
        m.CurrentId = id;
        return id;
    }

    void addStore(const QString &store)
    {
        db::exec(sys(), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                        " M_DOCUMENT_UPDATE) VALUES (?, ?, 'P1', 'T', 'F', '')",
                 {store, "Store " + store});
    }
    void addItem(const QString &plucode, const QString &type, double unitCost, const QString &serial = "F",
                 int row = 0, int col = 0, const QString &cs = QString(), const QString &active = "T")
    {
        // Row 0 and column 0 of P1 give "P1-00", row 1 and column 2 give "P1-12". Keep both to one
        // digit: row 1 with column 12 and row 11 with column 2 would both end in "-112".
        const QString id = plucode + "-" + QString::number(row) + QString::number(col);
        // The link id also serves as barcode, and unitCost fills both the unit and the order cost.
        db::exec(app(),
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT, M_SALEUNIT,"
                 " M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE,"
                 " M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN, M_CS_ROW, M_CS_COL, M_CS,"
                 " M_ACTIVE, M_GST_CODE_OUTPUT, M_GST_TRANS_OUTPUT, M_GST_TYPE_OUTPUT, M_GST_CODE_INPUT, M_GST_TRANS_INPUT,"
                 " M_GST_TYPE_INPUT) VALUES (?, ?, ?, ?, ?, 1, 1, 0, 0, 0, 0, ?, ?, 0, ?, 0, 0, 0, 0, ?, ?, ?, ?, ?, ?,"
                 " 'SR', 'O', 'S', 'TX', 'I', 'S')",
                 {plucode, QString::number(row) + QString::number(col), id, "Item " + plucode, id, unitCost, unitCost,
                  QDateTime(QDate(2030, 1, 1), QTime(0, 0)), type, serial, row, col, cs, active});
    }
    void addCustomer(const QString &code, const QString &level)
    {
        db::exec(app(), "INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_PRICELEVEL, M_SHIPDESC, M_SHIP1, M_TERMS,"
                        " M_SALESPERSON) VALUES (?, ?, ?, 'Ship to', 'Line 1', '30 days', 'SP1')",
                 {code, "Customer " + code, level});
    }
    // The code joins symbol and transaction, as in "SRO" for SR and O, so one symbol can have a
    // row for each transaction.
    void addTax(const QString &symbol, const QString &transaction, const QString &group, double rate)
    {
        db::exec(app(), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION, M_TAX_GROUP,"
                        " M_RATE, M_ACTIVE) VALUES (?, '1', ?, ?, ?, ?, 'T')",
                 {symbol + transaction, symbol, transaction, group, rate});
    }
    // Prices only the variant "00" of an item. An invalid date is stored as null, and the offer
    // price comes with its active flag at "F" unless the test passes another.
    void addPrice(const QString &plucode, const QString &level, double price, double offer = 0,
                  QDate from = QDate(), QDate to = QDate(), const QString &active = "F")
    {
        db::exec(app(), "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_LEVEL, M_PRICE, M_PLULINKID, M_QTY,"
                        " M_OFQTY, M_DISCPRICE, M_DATEFROM, M_DATETO, M_DATEACTIVE) VALUES (?, '00', ?, ?, ?, 1, 1, ?, ?, ?, ?)",
                 {plucode, level, price, plucode + "-00", offer,
                  from.isValid() ? QVariant(QDateTime(from, QTime(0, 0))) : QVariant(),
                  to.isValid() ? QVariant(QDateTime(to, QTime(0, 0))) : QVariant(), active});
    }
    // Replaces the row of this store and item if there is one, so a second call without commitOut
    // sets the commitment back to 0. The item code is the part before the first dash: "P1-00"
    // gives "P1". The average cost of 3.5 differs from the seeded unit costs, which lets a test
    // tell the two apart.
    void setBalance(const QString &plulinkid, double balance, double commitOut = 0, const QString &store = "S01")
    {
        db::exec(stk(), "UPDATE OR INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_BALANCE,"
                        " S_COMMIT_OUT, S_AVGCOST) VALUES (?, ?, '00', ?, ?, ?, 3.5) MATCHING (S_STORE, S_PLULINKID)",
                 {store, plulinkid.section('-', 0, 0), plulinkid, balance, commitOut});
    }
    // The column is put into the SQL as text, so pass a plain column name or an expression over
    // STK_MLEDGER.
    QVariant header(const QString &id, const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_MLEDGER WHERE S_ID = ?", {id});
    }
    QVariant line(const QString &id, int seqNo, const QString &column)
    {
        return db::scalar(stk(), "SELECT " + column + " FROM STK_SLEDGER WHERE S_ID = ? AND S_SEQNO = ?", {id, seqNo});
    }
    // Reads the quantity that setBalance seeds through its commitOut argument; a null counts as 0.
    double commitOut(const QString &plulinkid, const QString &store = "S01")
    {
        return db::scalar(stk(), "SELECT S_COMMIT_OUT FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                          {store, plulinkid})
            .toDouble();
    }

    // Declared before the form and the modules: members are destroyed in reverse order, so the
    // environment outlives both.
    testsupport::TestEnv env;
    FakeSalesForm form;
    std::vector<std::unique_ptr<sales::TdmSalesDocument>> modules;
    // Types and order follow the list in SetUp: two rounding switches, then the digits for Qty,
    // Amt, Cos and Rat.
    std::tuple<bool, bool, int, int, int, int> saved;
};
