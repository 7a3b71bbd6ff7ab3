// Pictures of the staff, store-detail, store-expense and re-order windows at
// 1366 x 768, with sample rows, for a person to look at: run the program and
// look in the folder (/tmp/shots/14 unless SHOTS_FOLDER says otherwise).
// Not part of the test suite (it checks nothing).
#include "../MastersFixture.h"

#include "masters/EmployeeCard.h"
#include "masters/dlg_ProductStoreReOrder.h"
#include "masters/dlg_StoreDetailSet.h"
#include "masters/frm_Employee.h"
#include "masters/frm_EmployeeFamily.h"
#include "masters/frm_EmployeeReport.h"
#include "masters/frm_StoreDetail.h"
#include "masters/frm_StoreExpenses.h"
#include "platform/os/UserSettings.h"
#include "shell/dlg_SaveLoadGrid.h"
#include "shell/dm_GridLayout.h"
#include "tests/support/WindowPictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

namespace {

// A variable that is set but empty counts as unset, so the default folder is used then too. The
// variable is read again at every call, so SetUp, which creates the folder, and the helpers below,
// which save into it, agree as long as the environment doesn't change during the run.
QString folder()
{
    const QString f = qEnvironmentVariable("SHOTS_FOLDER");
    return f.isEmpty() ? QStringLiteral("/tmp/shots/14") : f;
}

// The name is the bare file name, without folder or extension. It must be unique across the tests
// here, because they all save into one folder and two shots of one name would share a path.
void shoot(QWidget *w, const QString &name)
{
    testsupport::saveWindowPicture(w, folder() + "/" + name + ".png");
}

// Dialogs go through a helper of their own in the test support, with the same naming rule as
// shoot().
void shootDialog(QWidget *w, const QString &name)
{
    testsupport::saveDialogPicture(w, folder() + "/" + name + ".png");
}

// GoogleTest builds a fresh fixture for each test, so SetUp runs before every one and each starts
// with the same six stores, two regions and three store groups. Rows that a single test needs are
// inserted in that test, before the window that shows them is built.
class Shots : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // These pictures are globals and are set before a test builds its first window. With them
        // an amount of 12500 reads 12,500.00 and a quantity of 5 reads 5.000.
        AMT_PICTURE = "#,##0.00";
        QTY_PICTURE = "0.000";
        grant({"CHGMAS", "DELMAS", "STORRE", "SDEGRD", "SJOBEP", "SSETEP"});
        // mkpath creates missing parent folders as well and succeeds when the folder is already
        // there, so a second run writes into the same place.
        QDir().mkpath(folder());
        // User settings are kept under the test environment while the test runs. TearDown changes
        // the folder again before the base class cleans up.
        os::UserSettings::setFolder(env.path("config"));
        // The columns are code, name, region and store group. The regions and groups named here
        // must match the rows inserted into MAS_REGION and MAS_STORETYPE below.
        const char *stores[][4] = {{"KL01", "Kuala Lumpur Central", "N", "G1"}, {"KL02", "Bangsar Village", "N", "G1"},
                                   {"PG01", "Penang Gurney", "S", "G2"},        {"JB01", "Johor Bahru City", "S", "G2"},
                                   {"IP01", "Ipoh Parade", "N", "G3"},          {"MK01", "Melaka Mahkota", "S", "G3"}};
        for (const char *g : {"G1", "G2", "G3"})
            sys("INSERT INTO MAS_STORETYPE (M_CODE, M_DESC) VALUES (?, ?)", {g, QString("Store group ") + g});
        sys("INSERT INTO MAS_REGION (M_CODE, M_DESC) VALUES ('N', 'Northern')");
        sys("INSERT INTO MAS_REGION (M_CODE, M_DESC) VALUES ('S', 'Southern')");
        // The short description is the first 12 characters of the name: "Kuala Lumpur Central"
        // gives "Kuala Lumpur" and "Penang Gurney" gives "Penang Gurne".
        for (const auto &s : stores)
            sys("INSERT INTO MAS_STORE (M_CODE, M_DESC, M_SHORTDESC, M_REGION, M_TYPE, M_DEFAULT, M_DEFAULTPRICE) "
                "VALUES (?, ?, ?, ?, ?, 'T', 'NORM')",
                {s[0], s[1], QString(s[1]).left(12), s[2], s[3]});
    }
    void TearDown() override
    {
        os::UserSettings::setFolder(QString());
        MastersTest::TearDown();
    }
    // These three helpers differ only in the database they write to: sys() takes the stores, staff
    // and expenses, app() the items, settings and users, stk() the stock movements. The values are
    // bound to the question marks in order, so their number and order must follow the column list.
    void sys(const QString &statement, const QVariantList &values = {}) { db::exec(env.db("POSSYS"), statement, values); }
    void app(const QString &statement, const QVariantList &values = {}) { db::exec(env.db("POSAPP"), statement, values); }
    void stk(const QString &statement, const QVariantList &values = {}) { db::exec(env.db("POSSTK"), statement, values); }
};

TEST_F(Shots, Employees)
{
    // The first element spells out std::pair and so fixes the type of the whole list; the plain
    // braces after it are converted to that type. The tuple lists further down work the same way.
    for (const auto &c : {std::pair{"FT", "Full time"}, {"PT", "Part time"}, {"CT", "Contract"}})
        sys("INSERT INTO MAS_EMPLOYEE_CLASS (M_CODE, M_DESC, M_DESC2) VALUES (?, ?, ?)", {c.first, c.second, c.second});
    // SUPER is the one group with status T, so the browse picture shows both values of the flag.
    for (const auto &c : {std::pair{"CASHIER", "Cashiers"}, {"STORE", "Store keepers"}, {"SUPER", "Supervisors"}})
        sys("INSERT INTO MAS_EMPLOYEE_GROUP (M_CODE, M_DESC, M_DESC2, M_STATUS) VALUES (?, ?, ?, ?)",
            {c.first, c.second, c.second, QString(c.first) == "SUPER" ? "T" : "F"});
    const char *names[] = {"Ahmad Faizal", "Nurul Huda", "Tan Mei Ling", "Rajesh Kumar", "Lim Wei Jie",
                           "Siti Aminah", "Wong Kah Wai", "Muthu Samy", "Chong Li Na", "Farah Nadia"};
    // The index spreads the staff over the lookups: i % 3 makes employees 0, 3, 6 and 9 part time,
    // and i % 4 makes 0, 4 and 8 supervisors. Employee 7, Muthu Samy, is the one marked inactive
    // and resigned; the resign date is filled in on all ten rows, so the flags alone tell him
    // apart.
    for (int i = 0; i < 10; ++i) {
        // Card numbers step by 17, from 0071000 for the first employee to 0071153 for the tenth.
        // M_CARD_ID gets the number encoded by EncodeCardId, while M_STATUS gets it as it stands.
        const QString card = QString("00%1").arg(71000 + i * 17);
        sys("INSERT INTO MAS_EMPLOYEE (M_CODE, M_DESC, M_IC, M_EMPLOYEE_CLASS, M_EMPLOYEE_GROUP, M_CARD_ID, "
            "M_STATUS, M_ACTIVE, M_RESIGNED, M_DATE_RESIGN, M_DATE_HIRE, M_USER_UPDATE, M_DATE_UPDATE, "
            "M_DATE_INSERT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '2024-01-31', '2021-03-01', 'ANN', "
            "'2024-05-02 10:15:00', '2021-03-01 09:00:00')",
            {QString("E%1").arg(i + 1, 4, 10, QChar('0')), names[i], QString("85010%1-14-55%2").arg(i).arg(i * 3),
             i % 3 == 0 ? "PT" : "FT", i % 4 == 0 ? "SUPER" : "CASHIER", EncodeCardId(card), card,
             i == 7 ? "F" : "T", i == 7 ? "T" : "F"});
    }
    for (const auto &h : {std::tuple{"2024-01-01", "New Year", "Tahun Baru"},
                          {"2024-02-10", "Chinese New Year", "Tahun Baru Cina"},
                          {"2024-04-10", "Hari Raya Aidilfitri", "Hari Raya Aidilfitri"},
                          {"2024-05-01", "Labour Day", "Hari Pekerja"},
                          {"2024-08-31", "National Day", "Hari Kebangsaan"}})
        sys("INSERT INTO MAS_HOLIDAY (M_DATE, M_DESC, M_DESC2) VALUES (?, ?, ?)",
            {std::get<0>(h), std::get<1>(h), std::get<2>(h)});
    // Public holiday is the one reason flagged as a holiday. The description is used for both
    // language columns.
    for (const auto &r : {std::tuple{"AL", "Annual leave", "F"}, {"MC", "Medical leave", "F"},
                          {"PH", "Public holiday", "T"}, {"UL", "Unpaid leave", "F"}})
        sys("INSERT INTO MAS_LEAVE_REASON (M_CODE, M_DESC, M_DESC2, M_HOLIDAY) VALUES (?, ?, ?, ?)",
            {std::get<0>(r), std::get<1>(r), std::get<1>(r), std::get<2>(r)});
    {
        // Each window lives in its own block, so it is destroyed before the next one opens. The
        // employee window is pictured as it opens and again after Browse1Click.
        TfrmEmployee frm;
        shoot(&frm, "EmployeeRecord");
        frm.Browse1Click();
        shoot(&frm, "EmployeeBrowse");
    }
    {
        TfrmEmployeeClass frm;
        shoot(&frm, "EmployeeClass");
    }
    {
        TfrmEmployeeGroup frm;
        frm.Browse1Click();
        shoot(&frm, "EmployeeGroupBrowse");
    }
    {
        TfrmHolidaySetup frm;
        frm.Browse1Click();
        shoot(&frm, "HolidaySetup");
    }
    {
        TfrmLeaveReason frm;
        frm.Browse1Click();
        shoot(&frm, "LeaveReason");
    }

    // attendance of two employees over a week, at two stores
    for (int d = 0; d < 6; ++d) {
        // The days run from 13 to 18 May 2024, Monday to Saturday, and each gets one row per
        // employee.
        const QDate day = QDate(2024, 5, 13).addDays(d);
        for (const auto &[user, name, store] : {std::tuple{"E0001", "Ahmad Faizal", "KL01"},
                                                {"E0002", "Nurul Huda", "KL02"}}) {
            // Arrival moves five minutes later each day, from 08:00 to 08:25, and the six days
            // never reach the wrap at 30. Leaving cycles through 17:30, 18:30 and 19:30, so the
            // last day (d = 5) runs from 08:25 to 19:30.
            const QTime in(8, d * 5 % 30), out(17 + d % 3, 30);
            // The day is split into two spells by a break from 12:30 to 13:30. The leave reason
            // holds the description and not the code "AL", and stands on the last day; the remark
            // stands on the third, 15 May.
            sys("INSERT INTO TMS_LOG (A_USER, A_NAME, A_STORE, A_DATE, A_TIME1_IN, A_TIME1_OUT, A_TIME2_IN, "
                "A_TIME2_OUT, A_OT, A_LEAVE_REASON, A_REMARK) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
                {user, name, store, QDateTime(day, QTime(0, 0)), QDateTime(day, in), QDateTime(day, QTime(12, 30)),
                 QDateTime(day, QTime(13, 30)), QDateTime(day, out), d == 5 ? "Annual leave" : "",
                 d == 2 ? "Late bus" : ""});
        }
    }
    // The clock is fixed before the report window is built and stands two days after the last
    // attendance row, so the picture doesn't depend on the day the program is run.
    SetClockForTests([] { return QDateTime(QDate(2024, 5, 20), QTime(10, 0)); });
    TfrmEmployeeReport rpt;
    // The selection has to be set before the search is started, since the picture is taken of what
    // the search leaves in the window.
    rpt.cbAll->setChecked(true);
    rpt.cbStore->setChecked(false);
    rpt.btnSearchClick();
    shoot(&rpt, "EmployeeReport");
    rpt.PageControl1->setCurrentIndex(1);
    shoot(&rpt, "EmployeeReportSettings");
}

TEST_F(Shots, StoreDetail)
{
    sys("INSERT INTO SET_STORE_AREA (M_CODE, M_DESC) VALUES ('KLC', 'Klang Valley')");
    sys("INSERT INTO SET_TYPE (M_CODE, M_DESC) VALUES ('S', 'Shop lot')");
    sys("INSERT INTO SET_TYPE (M_CODE, M_DESC) VALUES ('M', 'Mall unit')");
    // The closing slash matters: the attachment row further down appends a file name straight to
    // this text. The folder is created, but no PDF is written into it.
    const QString attach = env.path("agreements") + "/";
    QDir().mkpath(attach);
    app("INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYDESC) VALUES ('STORE_DETAIL', 'AGREEMENT_ATTACH', ?)",
        {attach});
    // One setting holds the whole list of choices, a line for each. The first line, "2 counters",
    // is the text the store rows below carry in M_COUNTER.
    app("INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYDESC) VALUES ('STORE_DETAIL', 'CASHIER_COUNTER', ?)",
        {"2 counters\r\n4 counters\r\n6 counters"});
    // The columns are code, name, status, region, manager and monthly rental. Each shop has a
    // different status, and both regions occur twice, so that grouping by region gives two groups
    // of two rows.
    const char *shops[][6] = {
        {"KL01", "Kuala Lumpur Central", "Open", "N", "Encik Hassan", "12500.00"},
        {"KL05", "Mont Kiara Square", "Pending", "N", "Puan Rozita", "9800.00"},
        {"PG03", "Penang Queensbay", "<New>", "S", "Mr Lee Chong", "11250.50"},
        {"JB04", "Johor Paradigm", "Cancel", "S", "Mr Raj", "8700.00"},
    };
    int id = 0;
    for (const auto &s : shops) {
        ++id;
        // The record key is the running number padded with zeros to ten digits, so the first shop
        // gets 0000000001. The landlord row takes the same key, and the attachment row below
        // spells it out.
        const QString key = QString("%1").arg(id, 10, 10, QChar('0'));
        const double rental = QString(s[5]).toDouble();
        // Column and value stand side by side, which keeps this long insert readable. The yearly
        // rental is worked out from the monthly one: 12500.00 gives 150000, and 11250.50 gives
        // 135006.
        const QList<std::pair<QString, QVariant>> fields = {
            {"M_ID", key}, {"M_STORE", s[0]}, {"M_DESC", s[1]}, {"M_DESC2", s[1]},
            {"M_SHORTDESC", QString(s[1]).left(20)}, {"M_STATUS", s[2]}, {"M_REGION", s[3]}, {"M_AREA", "KLC"},
            {"M_MANAGER", s[4]}, {"M_BRANCH_MANAGER", "Cik Aisyah"}, {"M_COUNTER", "2 counters"}, {"M_MALL", "N"},
            {"M_CONDITION", "1"}, {"M_TYPE", "M"}, {"M_START_BUSINESS", "2023-03-01"}, {"M_DISPLAY_AREA", 1800},
            {"M_FLOOR_AREA", 2400}, {"M_STORE_CAPACITY", 120}, {"M_SALARY_GROUP", "B"},
            {"M_SALES_TARGET", 250000}, {"M_RENTAL", rental}, {"M_RENTAL_AREA", 2400},
            {"M_RENTAL_TOTAL", rental * 12}, {"M_DATE_START", "2023-03-01"}, {"M_DATE_END", "2026-02-28"},
            {"M_AGREEMENT_TERM", "3+3 years"}, {"M_BALANCE_TERM", 22}, {"M_TERM_START", "2023-03-01"},
            {"M_TERM_END", "2026-02-28"}, {"M_MONTH_TO_EX", 18}, {"M_DATE_TO_EX", "2025-08-31"}, {"M_MAX_CAP", 10},
            {"M_RENEWAL_DATE", "2025-09-30"}, {"M_CREATE", "2023-01-05 09:00:00"},
            {"M_CHANGE", "2024-07-30 16:20:00"}, {"M_USER", "ANN"}};
        QStringList names, marks;
        QVariantList values;
        // One pass fills the three lists, so the column names, the question marks and the bound
        // values stay in the same order and of the same length. To add a column, add a pair to the
        // list above.
        for (const auto &[name, value] : fields) {
            names << name;
            marks << "?";
            values << value;
        }
        sys("INSERT INTO MAS_STORE_DETAIL (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")", values);
        sys("INSERT INTO MAS_STORE_LANDLORD (M_ID, M_LINE, M_LANDLORD, M_ADDRESS1, M_ADDRESS2, M_ADDRESS3, M_ADDRESS4, "
            "M_REMARK, M_LANDLORD_PTC, M_LANDLORD_EMAIL, M_LANDLORD_FAX) VALUES (?, 1, ?, 'Lot G-12, Ground Floor', "
            "'Jalan Sultan Ismail', 'Kuala Lumpur', '50250', 'Deposit 3 months', 'Mr Ong', 'leasing@property.my', "
            "'03-2141 0000')",
            {key, QString("Sunrise Properties %1 Sdn Bhd").arg(id)});
    }
    // M_STORE holds the ten-digit record key here and not a store code, so this attachment belongs
    // to the first shop, KL01.
    sys("INSERT INTO MAS_STORE_ATTACH (M_STORE, M_SEQNO, M_ATTACHMENT) VALUES ('0000000001', 1, ?)",
        {attach + "KL01 tenancy agreement.pdf"});
    {
        // The pictures of this window build on one another: plain list, grouped, collapsed, then a
        // single record. Moving a step changes what the later pictures show.
        TfrmStoreDetail frm;
        shoot(&frm, "StoreDetailDashboard");
        // grouped by region, one group collapsed
        frm.GroupBy("M_REGION");
        shoot(&frm, "StoreDetailDashboardGrouped");
        frm.FullCollapseClick();
        shoot(&frm, "StoreDetailDashboardCollapsed");
        // The grouping is taken off and the table put on its first row before the record is
        // opened, so the record pages show a known row and not whatever the grouped list had left
        // current.
        frm.GroupBy(QString());
        frm.tblStoreDetail().first();
        frm.btnGoRecordClick();
        shoot(&frm, "StoreDetailGeneral");
        // The file name comes from the tab's caption with everything but plain letters removed, so
        // a space, an ampersand or a slash in a caption cannot end up in the path. Two captions
        // with the same letters would share one file.
        for (QWidget *page : {frm.TabCharacteristic, frm.TabRental, frm.TabLandlord, frm.TabAttach}) {
            frm.PageControl2->setCurrentWidget(page);
            shoot(&frm, "StoreDetail" + frm.PageControl2->tabText(frm.PageControl2->indexOf(page))
                                            .remove(QRegularExpression("[^A-Za-z]")));
        }
        // The dialog works on the window's own table and has the window as its parent. Being
        // declared later it is destroyed first, before the parent could try to delete a child that
        // lives on the stack.
        TdlgStoreDetailDoc doc(&frm.tblStoreDetail(), &frm);
        shootDialog(&doc, "StoreDetailListing");
    }
    {
        TdlgStoreDetailSet areas("SET_STORE_AREA");
        shootDialog(&areas, "StoreDetailSettings");
    }
    // layouts
    TdmGridLayout layouts(env.db("POSAPP"));
    GridLayoutTexts texts{"grid", "properties"};
    // Both layouts are saved under the same grid id as the dialogs below ask for; with another id
    // they would not belong to this grid. "Managers" has to exist by the time it is assigned to
    // BOB.
    layouts.Save(TfrmStoreDetail::GridId(), "Rental view", true, texts, "ANN");
    layouts.Save(TfrmStoreDetail::GridId(), "Managers", false, texts, "ANN");
    app("INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES ('ANN', 'Ann Lee', 'CLERK', 'X')");
    app("INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_PASSWORD) VALUES ('BOB', 'Bob Tan', 'CLERK', 'X')");
    layouts.Assign("BOB", TfrmStoreDetail::GridId(), "Managers", "ANN");
    {
        // The two dialogs differ in their last argument, which selects saving or loading.
        TdlgSaveLoadGrid save(TfrmStoreDetail::GridId(), "Rental view", env.path("g"), "", env.path("p"), "", "SAVE");
        shootDialog(&save, "SaveGridLayout");
        TdlgSaveLoadGrid load(TfrmStoreDetail::GridId(), "Rental view", env.path("g"), "", env.path("p"), "", "LOAD");
        shootDialog(&load, "LoadGridLayout");
    }
    TdlgGridManager manager(TfrmStoreDetail::GridId());
    shootDialog(&manager, "GridManager");
    // The manager is pictured on its opening tab first and then on the second, index 1.
    manager.PageControl1->setCurrentIndex(1);
    shootDialog(&manager, "GridManagerAssign");
}

TEST_F(Shots, StoreExpenses)
{
    // The first of July puts the clock just after the six months of expenses inserted below,
    // January to June 2024.
    SetClockForTests([] { return QDateTime(QDate(2024, 7, 1), QTime(9, 0)); });
    const char *names[] = {"Rental", "Salary", "Utilities", "Marketing", "Repairs", "Insurance", "Transport",
                           "Supplies", ""};
    // The keys are numbered with two digits, EDT_EXPENSES_01 to EDT_EXPENSES_09, each with an
    // EDT_NPF key of the same number. The ninth name is empty, and the expense rows below fill
    // columns 01 to 08 to match.
    for (int i = 0; i < 9; ++i) {
        app("INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES ('STORE_EXPENSES', ?, ?)",
            {QString("EDT_EXPENSES_%1").arg(i + 1, 2, 10, QChar('0')), names[i]});
        app("INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES ('STORE_EXPENSES', ?, '1')",
            {QString("EDT_NPF_%1").arg(i + 1, 2, 10, QChar('0'))});
    }
    app("INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES ('STORE_EXPENSES', 'EDT_NPF_SALES_01', "
        "'0.35')");
    // Four stores by six months give 24 rows. The expenses are the same in all of them; net sales
    // grow with the month, from 192350.25 in January to 229101.50 in June.
    for (const char *store : {"KL01", "KL02", "PG01", "JB01"})
        for (int m = 1; m <= 6; ++m)
            sys("INSERT INTO MAS_STORE_EXPENSES (M_STORE, M_MONTH, M_YEAR, M_EXPENSES_01, M_EXPENSES_02, "
                "M_EXPENSES_03, M_EXPENSES_04, M_EXPENSES_05, M_EXPENSES_06, M_EXPENSES_07, M_EXPENSES_08, "
                "M_NETSALES_01, M_CHANGE) VALUES (?, ?, 2024, 12500, 38400.5, 4210.75, 1800, 650, 420, 980, 310.2, "
                "?, '2024-07-01 08:00:00')",
                {store, m, 185000 + m * 7350.25});
    TfrmStoreExpenses frm;
    shoot(&frm, "StoreExpenses");
    // The settings page belongs to PageControl2 and the job page to PageControl1, so each picture
    // switches a different tab control.
    frm.PageControl2->setCurrentWidget(frm.TabSettings);
    shoot(&frm, "StoreExpensesSettings");
    frm.PageControl1->setCurrentWidget(frm.TabJob);
    shoot(&frm, "StoreExpensesJob");
}

TEST_F(Shots, ReOrder)
{
    SetClockForTests([] { return QDateTime(QDate(2024, 9, 2), QTime(14, 0)); });
    sys("INSERT INTO MAS_STORE_DEPARTMENT (M_CODE, M_DESC) VALUES ('D1', 'Fashion')");
    const char *items[][2] = {{"A100", "Ladies blouse, cotton"}, {"A101", "Ladies skirt, pleated"},
                              {"B200", "Mens shirt, long sleeve"}, {"B201", "Mens trousers, chino"},
                              {"C300", "Kids T-shirt, printed"}};
    for (const auto &it : items) {
        // Both parts of the link id are the item code, as in A100-A100, and the tables below refer
        // to the item by that id. The barcode takes the digits of the code: A100 gives 955500, 100
        // and 17, so 95550010017.
        const QString code = it[0];
        app("INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_ODESC, M_COLOR, M_SIZE, M_BARCODE, "
            "M_RECVUNIT, M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, "
            "M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT) VALUES (?, ?, ?, ?, ?, "
            "'RED', 'M', ?, 1, 1, 0, 0, 0, 0, 0, 0, 0, '2080-01-01', 0, 0, 1, 0)",
            {code, code, code + "-" + code, it[1], it[1], "955500" + code.mid(1) + "17"});
        int n = 0;
        // Levels rise with the store's place in the list, so no two stores show the same figures:
        // PG01, the third, orders 15 with norm 36, minimum 6 and maximum 120. The second set of
        // levels is the same for all stores.
        for (const char *store : {"KL01", "KL02", "PG01", "JB01"}) {
            ++n;
            app("INSERT INTO MAS_STOCK_REORD (M_PLULINKID, M_STORE, M_ORDQTY, M_NORMLEVL, M_MINLEVEL, M_MAXLEVEL, "
                "M_ORDQTY_2, M_NORMLEVL_2, M_MINLEVEL_2, M_MAXLEVEL_2, M_USER, M_DATE_UPDATE) VALUES (?, ?, ?, ?, ?, "
                "?, 4, 10, 2, 30, 'ANN', '2024-08-15 10:00:00')",
                {code + "-" + code, store, 5 * n, 12 * n, 2 * n, 40 * n});
            // The stock row repeats the levels of the re-order row for the same store and item.
            // The balance of 18 is above the norm level of 12 at KL01 but below 24, 36 and 48 at
            // the others, and above all the minimum levels.
            stk("INSERT INTO STK_MOVEMENT (S_STORE, S_PLULINKID, S_BALANCE, M_ORDQTY, M_NORMLEVL, M_MINLEVEL, "
                "M_MAXLEVEL) VALUES (?, ?, 18, ?, ?, ?, ?)",
                {store, code + "-" + code, 5 * n, 12 * n, 2 * n, 40 * n});
        }
    }
    TdlgProductStoreReOrder dlg;
    shootDialog(&dlg, "ProductStoreReOrder");
    dlg.ShowPage(1);
    shootDialog(&dlg, "ProductStoreReOrderActived");
    // The window goes back to its first page before the next dialogs are opened. Both of them work
    // on data() of this window, so it has to outlive them.
    dlg.ShowPage(0);
    {
        TdlgStoreReordPdox groups(dlg.data());
        shootDialog(&groups, "CreateAllStoreReOrder");
    }
    TdlgPluBulk_IMPORT bulk(dlg.data());
    shootDialog(&bulk, "BulkImport");
    // The import dialog is pictured before and after the sample is asked for, so the order of
    // these lines matters.
    bulk.btnSampleClick();
    shootDialog(&bulk, "BulkImportSample");
}

} // namespace
