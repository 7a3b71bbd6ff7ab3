// Pictures of the master windows at 1366 x 768, with sample rows, for a
// person to look at: run the program with the folder to write them to.
// Not part of the test suite (it checks nothing).
#include "../MastersFixture.h"

#include "masters/dlg_AcctCode.h"
#include "masters/dlg_StoreDepartment.h"
#include "masters/dlg_StoreDetailSet.h"
#include "masters/frm_Customer.h"
#include "masters/frm_Discount.h"
#include "masters/frm_Payment.h"
#include "masters/frm_PaymentVoucher.h"
#include "masters/frm_Store.h"
#include "masters/frm_TillMasters.h"
#include "masters/frm_Linkage.h"
#include "masters/frm_Measurement.h"
#include "masters/frm_SupplierN.h"
#include "masters/frm_Taxable.h"

#include "tests/support/WindowPictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPainter>
#include <QTabWidget>
#include <QTableView>

namespace {

// Each fixture's SetUp assigns this again before a test body runs, so pictures land in the folder
// named there: 13 for Shots and 12 for Shots12.
QString g_folder = "/tmp/shots/13";

// The name is the whole file name without its extension, so it has to be unique among the pictures
// of one folder.
void shoot(QWidget *w, const QString &name)
{
    testsupport::saveWindowPicture(w, g_folder + "/" + name + ".png");
}

// Dialogs go through a helper of their own, with the same folder and naming as the windows.
void shootDialog(QWidget *w, const QString &name)
{
    testsupport::saveDialogPicture(w, g_folder + "/" + name + ".png");
}

// Base for the picture tests. Each test fills the tables by SQL, builds the windows on that data
// and saves them, so the rows have to be in place before a window is constructed.
class Shots : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // Amounts get a thousands separator and two decimals, quantities three decimals, so wide
        // numbers can be judged in the pictures.
        AMT_PICTURE = "#,##0.00";
        QTY_PICTURE = "0.000";
        // Granted before any window is built; without CHGMAS some master windows come up read
        // only, with controls greyed in the picture.
        grant({"CHGMAS", "DELMAS"});
        app = env.db("POSAPP");
        g_folder = "/tmp/shots/13";
        // mkpath also makes missing parent folders and is content when the folder exists already.
        QDir().mkpath(g_folder);
    }
    // Runs on POSAPP only. Rows for POSSTK or POSSYS need db::exec with that database's handle.
    void sql(const QString &statement, const QVariantList &values = {}) { db::exec(app, statement, values); }
    db::Database app;
};

} // namespace

TEST_F(Shots, Tax)
{
    // One stock item is put on file before the tax window opens.
    sql("INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_BARCODE, M_RECVUNIT, M_SALEUNIT, M_ORDQTY, "
        "M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, M_COMMISSION, M_EXPIRE, M_POINT, "
        "M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT) VALUES ('A1', 'A1', 'A1-A1', 'A1', 1, 1, 0, 0, 0, 0, 0, 0, "
        "0, '2080-01-01', 0, 0, 1, 0)");
    TfrmTaxable frm;
    frm.ComboBoxTax->setCurrentIndex(0);
    // The answer is queued before the handler runs, since the picture program has nobody to press
    // a button.
    env.dialogs().answer(ui::Ok);
    // The handler is called directly, after the index is set, so the window is taken as it looks
    // once a choice has been made.
    frm.ComboBoxTaxChange();
    shootDialog(&frm, "TaxableSetup");
    // The second dialog has the first as its parent, so the first must still be alive while it is
    // pictured.
    TdlgTaxSystemSetup gst(&frm);
    shootDialog(&gst, "GstSetup");
}

TEST_F(Shots, Supplier)
{
    // The lookup rows come first: the suppliers below refer to 30D, MYR and LOCAL by code, and COD
    // is there as a second entry in the terms list.
    sql("INSERT INTO MAS_TERMS (M_CODE, M_DESC, M_DAY) VALUES ('30D', 'Thirty days', 30)");
    sql("INSERT INTO MAS_TERMS (M_CODE, M_DESC, M_DAY) VALUES ('COD', 'Cash on delivery', 0)");
    sql("INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC) VALUES ('MYR', 'Ringgit')");
    sql("INSERT INTO MAS_SUPPLIER_GROUP (M_CODE, M_DESC) VALUES ('LOCAL', 'Local suppliers')");
    // Twelve rows to fill the grid. The code is padded to three digits, SUP001 to SUP012, and the
    // remainder by 4 marks numbers 4, 8 and 12 as inactive, so both states appear.
    for (int i = 1; i <= 12; ++i)
        sql("INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_TEL, M_PTC, M_EMAIL, M_WEB, M_REMARK, M_GST_NO, M_REG_NO, "
            "M_DISCOUNT, M_DATEFROM, M_DATETO, M_SUPPLIER_GROUP, M_INACTIVE, M_TERMS, M_DAY, M_CURRENCY, M_ADDR1, "
            "M_ADDR2, M_POSTCODE, M_FORECAST, M_UPDATE) VALUES (?, ?, '03-7722 1188', 'Tan Ah Kow', "
            "'sales@freshfarms.my', 'www.freshfarms.my', 'Weekly delivery', '001234567890', '123456-X', 2.5, "
            "'2024-01-01', '2024-12-31', 'LOCAL', ?, '30D', 30, 'MYR', '12 Jalan Perusahaan', 'Taman Industri', "
            "'47100', 15000, '2024-03-01 10:15:00')",
            {QString("SUP%1").arg(i, 3, 10, QChar('0')), QString("Fresh Farms Supplies %1 Sdn Bhd").arg(i),
             i % 4 == 0 ? "T" : "F"});
    // Hung on SUP001, the lowest supplier code, so that the sales person has a supplier to appear
    // under.
    sql("INSERT INTO MAS_SUPPLIER_SP (M_ID, M_SUPPLIER, M_SALES_PERSON, M_CONTACT, M_SUPERVISOR, M_STORE) "
        "VALUES (1, 'SUP001', 'Lim Mei Ling', '012-3456789', 'Wong Kah Wai', 'KL01')");
    // Written before the window is built, so the setting is already in the file when the window
    // comes up.
    env.writeFile("Setup.ini", "[FRM_SUPPLIER]\r\nSALES_PERSON=T\r\n");
    TfrmSupplierN frm;
    // The page turned to last is the one in the picture, so each shoot follows its own page
    // change.
    frm.PageControl1->setCurrentWidget(frm.TabSheet1);
    shoot(&frm, "SupplierBrowse");
    frm.PageControl1->setCurrentWidget(frm.TabSheet2);
    shoot(&frm, "SupplierRecord");
    // This dialog takes the supplier window itself by reference, so that window has to outlive it.
    TdlgTermsMain terms(frm);
    shootDialog(&terms, "SupplierTerms");
    // Works on whichever table it is named, here the supplier groups, and needs the database
    // handle rather than a window.
    TdlgStoreDetailSet groups("MAS_SUPPLIER_GROUP", app);
    shootDialog(&groups, "StoreDetailSettings");
}

TEST_F(Shots, Classifications)
{
    // Has to be in the file before the group window is built further down. The user ANN and the
    // link to NIKE give that window a purchaser to show.
    env.writeFile("Setup.ini", "[GENERAL]\r\nGROUP_PURCHASER_ENABLE=T\r\n");
    sql("INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES ('ANN', 'Ann Lee', 'BUYER', 'X')");
    // Code and description are packed into one string. section('|', n, n) takes the part at
    // position n, counted from 0, so "NIKE|Nike" gives NIKE and then Nike.
    const char *brands[] = {"ADIDAS|Adidas", "NIKE|Nike", "PUMA|Puma", "UNIQLO|Uniqlo"};
    // Four codes in four tables make sixteen rows. A table name cannot be bound to a question
    // mark, so it is put into the text by arg, while the values are bound.
    for (const char *b : brands)
        for (const char *table : {"MAS_BRAND", "MAS_CATEGORY", "MAS_GROUP", "MAS_DEPARTMENT"})
            sql(QString("INSERT INTO %1 (M_CODE, M_DESC, M_ODESC, M_FORECAST) VALUES (?, ?, ?, 1250.5)").arg(table),
                {QString(b).section('|', 0, 0), QString(b).section('|', 1, 1), QString(b).section('|', 1, 1)});
    // Joins the group NIKE to the user ANN; both rows were stored above.
    sql("INSERT INTO MAS_GROUP_PURCHASER (M_GROUP, M_CODE) VALUES ('NIKE', 'ANN')");
    {
        // Each window has a block of its own, so it is destroyed before the next one is built.
        TfrmBrand frm;
        shoot(&frm, "Brand");
    }
    {
        TfrmGroup frm;
        frm.show();
        // NIKE is the one group with a purchaser. The record is made current before the picture so
        // that the purchaser belongs to the group shown.
        frm.tblMaster().locate("M_CODE", "NIKE");
        shoot(&frm, "Group");
    }
    {
        TfrmDepartment frm;
        shoot(&frm, "Department");
    }
    {
        TfrmCategory frm;
        shoot(&frm, "Category");
    }
    // One field holds the whole list, one entry to a line: three colours for the rows and four
    // sizes for the columns. The \n is a real line break by the time it reaches the database.
    sql("INSERT INTO MAS_COLORSIZE (M_CODE, M_DESC, M_ODESC, M_ROW, M_COLUMN) VALUES ('SHIRT', 'Shirts', 'Baju', "
        "'Red\nBlue\nGreen', 'S\nM\nL\nXL')");
    TfrmColorSize frm;
    shoot(&frm, "AttributeSize");
}

TEST_F(Shots, Measurement)
{
    // Five units, with the description doing for both the first and the second description field.
    for (const char *m : {"BOX|Box of twelve", "CTN|Carton", "KG|Kilogram", "PCS|Pieces", "UNIT|Unit"})
        sql("INSERT INTO MAS_MEASUREMENT (M_CODE, M_DESC, M_ODESC) VALUES (?, ?, ?)",
            {QString(m).section('|', 0, 0), QString(m).section('|', 1, 1), QString(m).section('|', 1, 1)});
    // Both links belong to BOX, the first code in order, and point to units stored above: 12 PCS,
    // and half a CTN to show a quantity with decimals.
    sql("INSERT INTO MAS_MEASUREMENT_LINK (M_CODE, M_QTY, M_QTYCODE) VALUES ('BOX', 12, 'PCS')");
    sql("INSERT INTO MAS_MEASUREMENT_LINK (M_CODE, M_QTY, M_QTYCODE) VALUES ('BOX', 0.5, 'CTN')");
    TfrmMeasurement frm;
    shoot(&frm, "Measurement");
}

TEST_F(Shots, Customer)
{
    // Price level, class, type and currency have to match the codes NORM, GOLD, RETAIL and MYR
    // that the customer rows carry.
    sql("INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC) VALUES ('NORM', 'Normal price')");
    sql("INSERT INTO MAS_CLASS (M_CODE, M_DESC) VALUES ('GOLD', 'Gold member')");
    sql("INSERT INTO MAS_TYPE (M_CODE, M_DESC) VALUES ('RETAIL', 'Retail customers')");
    sql("INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_FOREIGN, M_LOCAL) VALUES ('MYR', 'Ringgit', 1, 1)");
    // Fifteen customers, CUST0001 to CUST0015. Only code and name change from row to row; the
    // other values are fixed in the statement, so a new column needs no further bound value.
    for (int i = 1; i <= 15; ++i)
        sql("INSERT INTO MAS_CUSTOMER (M_CODE, M_DESC, M_ODESC, M_SHORTDESC, M_GST_NO, M_TEL, M_PTC, M_EMAIL, "
            "M_WEB, M_REMARK, M_IC, M_LIMIT, M_CLASS, M_TYPE, M_PRICELEVEL, M_SEX, M_BIRTHDAY, M_SINCE, M_EXPIRE, "
            "M_ADDR1, M_ADDR2, M_POSTCODE, M_PREPAID, M_LIMITTYPE, M_LIMITDAY, M_CHECKDATE, M_REGION, M_DISCOUNT) "
            "VALUES (?, ?, ?, 'Aminah', '', '012-998 7766', 'Aminah', 'aminah@mail.my', '', 'Prefers SMS', "
            "'800101-14-5566', 5000, 'GOLD', 'RETAIL', 'NORM', 'F', '1980-01-01', '2020-05-01', '2025-05-01', "
            "'8 Jalan Bunga', 'Taman Melati', '53100', 'F', 'D', 'M', 'F', 'MYR', 5)",
            {QString("CUST%1").arg(i, 4, 10, QChar('0')), QString("Siti Aminah %1").arg(i), "Siti Aminah"});
    // The sub card and the balance below both belong to CUST0001, so the first customer has
    // something on every page that is pictured.
    sql("INSERT INTO MAS_CUSTOMER_SUB (M_CODE, M_SUBCODE, M_CREATE_DATE, M_UPDATE_DATE) VALUES ('CUST0001', "
        "'6001234500017', '2024-01-05 09:30:00', '2024-03-01 16:45:10')");
    // Balances are kept in POSSTK and not with the customers in POSAPP, so sql() cannot be used
    // here.
    db::exec(env.db("POSSTK"), "INSERT INTO SAL_CUSTOMER_BAL (CB_CODE, CB_DEBTAMT, CB_LASTTRANSDATE) "
                               "VALUES ('CUST0001', 1250.4, '2024-02-29')");
    TfrmCustomer frm;
    frm.PageControl1->setCurrentWidget(frm.TabSheet1);
    shoot(&frm, "CustomerBrowse");
    frm.PageControl1->setCurrentWidget(frm.TabSheet2);
    shoot(&frm, "CustomerRecord");
    // Turns the inner pages while the outer ones stay on TabSheet2, so the sub cards are pictured
    // inside the record page.
    frm.PageControl2->setCurrentWidget(frm.tsSubCard);
    shoot(&frm, "CustomerSubCard");
    // Takes the customer window by reference, which is why that window is not closed in a block of
    // its own.
    TdlgCustomerFilter filter(frm);
    shootDialog(&filter, "CustomerFilter");
    {
        TfrmCustomerClass cls;
        shoot(&cls, "CustomerClass");
    }
    TfrmCustomerGroup grp;
    shoot(&grp, "CustomerGroup");
}

// ---- stores, till masters, payments, discounts and vouchers ------------------------------

class Shots12 : public Shots {
protected:
    // The base goes first because it sets its own folder; run the other way round, these pictures
    // would land among those of Shots.
    void SetUp() override
    {
        Shots::SetUp();
        grant({"STOREG"});
        g_folder = "/tmp/shots/12";
        QDir().mkpath(g_folder);
        // The store tables live in POSSYS, so this handle stands beside app, which sql() uses.
        sys = env.db("POSSYS");
    }
    db::Database sys;
};

TEST_F(Shots12, Store)
{
    // Switched on before the store window is built and put back to F at the end, because the
    // global outlives this test.
    BIR_ENABLE = "T";
    sql("INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC) VALUES ('NORM', 'Normal price')");
    sql("INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC) VALUES ('WHOLE', 'Wholesale')");
    // Region, store types and departments go to POSSYS along with the stores, while price levels
    // and counters go to POSAPP. A row sent to the wrong handle would miss its table.
    db::exec(sys, "INSERT INTO MAS_REGION (M_CODE, M_DESC) VALUES ('CENTRL', 'Central region')");
    db::exec(sys, "INSERT INTO MAS_STORETYPE (M_CODE, M_DESC) VALUES ('MALL', 'Shopping mall outlets')");
    db::exec(sys, "INSERT INTO MAS_STORETYPE (M_CODE, M_DESC) VALUES ('STREET', 'Street shops')");
    for (const char *d : {"FRESH|Fresh food", "DRY|Dry goods", "HOME|Household"})
        db::exec(sys, "INSERT INTO MAS_STORE_DEPARTMENT (M_CODE, M_DESC) VALUES (?, ?)",
                 {QString(d).section('|', 0, 0), QString(d).section('|', 1, 1)});
    // Nine stores, KL01 to KL09, with the number padded to two digits. The question marks take the
    // code and three forms of the name; the rest is the same for each store.
    for (int i = 1; i <= 9; ++i)
        db::exec(sys,
                 "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_ODESC, M_SHORTDESC, M_GST_NO, M_PTC, M_TEL, M_FAX, "
                 "M_EMAIL, M_ADDR1, M_ADDR2, M_ADDR3, M_POSTCODE, M_REGION, M_TYPE, M_DEFAULTPRICE, M_INVOICEPRICE, "
                 "M_COMPREG, M_TIN, M_DEFAULT, M_LOCALCOST, M_CLOSED, M_LEADTIME, M_PRIORITY, M_FORECAST_AMT, "
                 "M_QUOTATION, M_ORDER, M_DELIVERY, M_PURCHASE, M_RECEIVE, M_ADJUST, M_RETURN, M_TRFIN, M_TRFOUT, "
                 "M_STKTAKE, M_PRODUCE, M_APIEMAIL, M_APIKEY, M_CONNECT) VALUES (?, ?, ?, ?, '001234567890', "
                 "'Tan Ah Kow', '03-7722 1188', '03-7722 1189', 'kl@kedaimaju.my', 'Lot 12, Jalan Bukit Bintang', "
                 "'Pavilion Mall', 'Kuala Lumpur', '55100', 'CENTRL', 'MALL', 'NORM', 'WHOLE', '123456-X', "
                 "'00000000000000000000', 'T', 'F', 'F', 3, 1, 125000, '1Q', '1S', '1D', '1P', '1R', '1A', '1E', "
                 "'1I', '1O', '1T', '1C', 'shop@kedaimaju.my', 'k-2f9a61', 'T')",
                 {QString("KL%1").arg(i, 2, 10, QChar('0')), QString("Kedai Maju Bukit Bintang %1").arg(i),
                  QString("Kedai Maju BB %1").arg(i), QString("KM BB %1").arg(i)});
    // Each entry pairs a department with a store type for KL01: FRESH with MALL and DRY with
    // STREET. HOME is left without a pair.
    for (const char *g : {"FRESH|MALL", "DRY|STREET"})
        db::exec(sys, "INSERT INTO MAS_STORE_ORDERGROUP (M_STORE, M_STORE_DEPARTMENT, M_STORE_GROUP) "
                      "VALUES ('KL01', ?, ?)",
                 {QString(g).section('|', 0, 0), QString(g).section('|', 1, 1)});
    // Three counters, POS1 to POS3, all in KL01, the lowest store code.
    for (int i = 1; i <= 3; ++i)
        sql("INSERT INTO MAS_WORKSTATION (M_STORE, M_CODE, M_DESC, M_WSTYPE, M_CONNECT, M_MIN, M_PTUNO, M_SERIAL, "
            "M_PTUISSUED, M_PTUVALID, M_FOOTMSG) VALUES ('KL01', ?, ?, 'C', 'F', '00000000000000000000', "
            "'PTU-2024-0001', 'SN-8812-3345', '2024-01-15', '2029-01-14', 'THANK YOU, PLEASE COME AGAIN')",
            {QString("POS%1").arg(i), QString("Counter %1").arg(i)});
    TfrmStore frm;
    frm.PageControl1->setCurrentWidget(frm.TabSheet1);
    shoot(&frm, "StoreBrowse");
    frm.PageControl1->setCurrentWidget(frm.TabSheet2);
    shoot(&frm, "StoreRecord");
    // The two calls stand round one picture: the first changes the window for it, and the second
    // comes before the page is turned, so the later pictures do not depend on the first.
    frm.btnDocumentClick();
    shoot(&frm, "StoreDocumentPreset");
    frm.btnDocumentClick();
    frm.PageControl1->setCurrentWidget(frm.TabSheet3);
    shoot(&frm, "StorePosCounter");
    frm.PageControl1->setCurrentWidget(frm.TabSheet4);
    shoot(&frm, "StoreApiSettings");
    // Shares the store window's data object and has the window as its parent, so it shows the
    // departments that window works with.
    TdlgStoreDepartment dept(frm.data(), &frm);
    shootDialog(&dept, "StoreDepartment");
    BIR_ENABLE = "F";
}

TEST_F(Shots12, TillMasters)
{
    // Only the time of day matters. 1899-12-30 is day zero of Delphi's date type, the usual date
    // for a value that is a time alone. The morning shift ends at 15:30, the minute the evening
    // one starts.
    sql("INSERT INTO MAS_SHIFT (M_CODE, M_DESC, M_ODESC, M_STARTTIME, M_ENDTIME) VALUES ('AM', 'Morning shift', "
        "'Syif pagi', '1899-12-30 08:00', '1899-12-30 15:30')");
    sql("INSERT INTO MAS_SHIFT (M_CODE, M_DESC, M_ODESC, M_STARTTIME, M_ENDTIME) VALUES ('PM', 'Evening shift', "
        "'Syif petang', '1899-12-30 15:30', '1899-12-30 23:00')");
    // Three parts: code, description and premium. The last is turned into a number, so
    // "SILVER|Silver members|1.25" stores 1.25.
    for (const char *p : {"GOLD|Gold members|2.5", "SILVER|Silver members|1.25", "STAFF|Staff purchase|10"})
        sql("INSERT INTO MAS_PREMIUM (M_CODE, M_DESC, M_ODESC, M_PREMIUM) VALUES (?, ?, ?, ?)",
            {QString(p).section('|', 0, 0), QString(p).section('|', 1, 1), QString(p).section('|', 1, 1),
             QString(p).section('|', 2, 2).toDouble()});
    // These rows have no code, so part 0 fills both descriptions and part 1 is the value: "50
    // SEN|0.5" is stored with a rate of 0.5.
    for (const char *m : {"RM 100|100", "RM 50|50", "RM 10|10", "RM 1|1", "50 SEN|0.5", "10 SEN|0.1"})
        sql("INSERT INTO MAS_MONEYNOTE (M_DESC, M_ODESC, M_RATE) VALUES (?, ?, ?)",
            {QString(m).section('|', 0, 0), QString(m).section('|', 0, 0), QString(m).section('|', 1, 1).toDouble()});
    // The two price levels differ in cost type and in the automatic flag, so the picture shows
    // both settings.
    sql("INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_ODESC, M_COSTTYPE, M_AUTO_ADD) VALUES ('NORM', "
        "'Normal price', 'Harga biasa', 'U', 'T')");
    sql("INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_ODESC, M_COSTTYPE, M_AUTO_ADD) VALUES ('WHOLE', "
        "'Wholesale', 'Borong', 'W', 'F')");
    // The parts follow the column order here, local amount before foreign: JPY is 3.1 local for
    // 100 foreign. The customer pictures name the two columns the other way round, so mind the
    // order when copying a statement.
    for (const char *x : {"USD|US Dollar|4.4725|1|US$", "SGD|Singapore Dollar|3.3150|1|S$", "JPY|Japanese Yen|3.1|100|Y"})
        sql("INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_ODESC, M_LOCAL, M_FOREIGN, M_SYMBOL) VALUES (?, ?, ?, ?, ?, ?)",
            {QString(x).section('|', 0, 0), QString(x).section('|', 1, 1), QString(x).section('|', 1, 1),
             QString(x).section('|', 2, 2).toDouble(), QString(x).section('|', 3, 3).toDouble(),
             QString(x).section('|', 4, 4)});
    {
        // Shifts have a browse and a record page, each pictured in turn; the three windows after
        // this one are taken as they open.
        TfrmShift frm;
        frm.PageControl1->setCurrentWidget(frm.TabSheet1);
        shoot(&frm, "ShiftBrowse");
        frm.PageControl1->setCurrentWidget(frm.TabSheet2);
        shoot(&frm, "ShiftRecord");
    }
    {
        TfrmPremium frm;
        shoot(&frm, "Premium");
    }
    {
        TfrmMoneyNote frm;
        shoot(&frm, "MoneyNote");
    }
    {
        TfrmPriceLevel frm;
        shoot(&frm, "PriceLevel");
    }
    TfrmForex frm;
    shoot(&frm, "ForeignRate");
}

TEST_F(Shots12, PaymentDiscountVoucher)
{
    // The parts are code, description, payment group and default flag. CASH alone carries T, which
    // is the state the Set as Default button leaves behind.
    const char *payments[] = {"CASH|Cash|CS|T", "VISA|Visa card|CR|F", "MASTER|Mastercard|CR|F",
                              "CHEQUE|Cheque|CQ|F", "GV|Gift voucher|VC|F", "EWAL|Touch n Go eWallet|EW|F"};
    // Counted up inside the value list, so the numbers follow the order of the array: CASH is 1
    // and EWAL is 6.
    int seq = 0;
    for (const char *p : payments)
        sql("INSERT INTO MAS_PAYMENT (M_CODE, M_DESC, M_ODESC, M_PAYTYPE, M_DEFAULT, M_SEQNO, M_HIGHLIMIT, "
            "M_LOWLIMIT, M_DRAWER, M_POINT, M_REMARK1, M_REMNOTE1, M_REMARK2, M_REMARK3, M_GLCODE, M_ROUND, "
            "M_ROUND_METHOD, M_ROUND_AMT, M_DEFAULT_VALUE) VALUES (?, ?, ?, ?, ?, ?, 9999.99, -9999.99, 'T', 'F', "
            "'T', 'Approval code', 'F', 'F', '4000-100', 'T', 'N', 0.05, 0)",
            {QString(p).section('|', 0, 0), QString(p).section('|', 1, 1), QString(p).section('|', 1, 1),
             QString(p).section('|', 2, 2), QString(p).section('|', 3, 3), ++seq});
    {
        TfrmPayment frm;
        // The browse page shows the six payments in the grid, the record page one of them in full.
        frm.PageControl1->setCurrentWidget(frm.TabSheet1);
        shoot(&frm, "PaymentBrowse");
        frm.PageControl1->setCurrentWidget(frm.TabSheet2);
        shoot(&frm, "PaymentRecord");
    }
    // The discount rows below refer to KL01 and PG01, so both stores are stored first, in POSSYS.
    db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES ('KL01', 'Kedai Maju Bukit "
                  "Bintang', 'NORM')");
    db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES ('PG01', 'Kedai Maju Penang', "
                  "'NORM')");
    // The parts are code, description, value, discount type and status. Each entry has a different
    // status, and V50 alone has the type A, so the picture shows the variety in one grid.
    const char *discounts[] = {"SEN|Senior citizen|20|P|C", "OKU|Disabled person|20|P|P",
                               "STAFF|Staff discount|10|P|D", "V50|Store voucher RM50|50|A|S"};
    for (const char *d : discounts)
        sql("INSERT INTO MAS_DISCOUNT (M_CODE, M_DESC, M_ODESC, M_DISCOUNT, M_DISCOUNT_TYPE, M_STATUS) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {QString(d).section('|', 0, 0), QString(d).section('|', 1, 1), QString(d).section('|', 1, 1),
             QString(d).section('|', 2, 2).toDouble(), QString(d).section('|', 3, 3), QString(d).section('|', 4, 4)});
    // Only OKU gets stores. ALL is written as a store code beside the two real ones, though there
    // is no store row for it.
    for (const char *s : {"ALL", "KL01", "PG01"})
        sql("INSERT INTO MAS_DISCOUNT_STORE (M_DISCCODE, M_STORE, M_USER, M_CHANGE) VALUES ('OKU', ?, 'ANN', "
            "'2024-03-01 10:00')",
            {QString(s)});
    {
        TfrmDiscount frm;
        frm.PageControl1->setCurrentWidget(frm.TabSheet1);
        shoot(&frm, "Discount");
        // The record is chosen before the page is turned, since the store page of any other
        // discount would be empty.
        frm.tblMaster().locate("M_CODE", "OKU");
        frm.PageControl1->setCurrentWidget(frm.TabSheetStore);
        shoot(&frm, "DiscountStore");
    }
    // Codes are padded to ten digits, 0000000001 to 0000000008, the same form the voucher window
    // gives out itself.
    for (int i = 1; i <= 8; ++i)
        sql("INSERT INTO MAS_PAYMENT_VOUCHER (M_CODE, M_TYPE, M_BATCH, M_DESC1, M_DESC2, M_DESC3, M_DATEFROM, "
            "M_DATETO, M_DATECHANGE, M_USER) VALUES (?, 'GV', '024', 'Gift voucher RM 50', 'Valid at all "
            "outlets', 'Not exchangeable for cash', '2024-01-01', '2024-12-31', '2024-01-02', 'ANN')",
            {QString("%1").arg(i, 10, 10, QChar('0'))});
    {
        TfrmPaymentVoucher frm;
        frm.PageControl1->setCurrentWidget(frm.TabSheet1);
        shoot(&frm, "PaymentVoucherBrowse");
        frm.PageControl1->setCurrentWidget(frm.TabSheet2);
        shoot(&frm, "PaymentVoucherRecord");
    }
    // Stored just before the dialog that lists them. 4000-100 is also the ledger code on the
    // payment rows above.
    for (const char *a : {"4000-100|Cash in hand", "4000-200|Bank - Maybank current account", "5100-000|Sales"})
        sql("INSERT INTO MAS_ACCT (M_CODE, M_DESC) VALUES (?, ?)",
            {QString(a).section('|', 0, 0), QString(a).section('|', 1, 1)});
    // Built on the database handle with no parent, so it depends on none of the windows above,
    // which are closed by now.
    TdlgAcctCode acct(app, nullptr);
    shootDialog(&acct, "AccountCode");
}
