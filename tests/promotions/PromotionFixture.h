/*
 * Seeds promotion data under a fixed store and date, and reads back what promotion code left in
 * the tables. Stores, items, price rows and headers go in by plain SQL, page() builds and opens a
 * promotion page over the same three databases, and the reading helpers flatten stored rows into
 * short texts that one assertion can compare. The link id formed by key() ties an item to its
 * price rows, and the writers and readers share it. Rows that a page must find while opening have
 * to be inserted before page() is called.
 */
#pragma once
// The promotions' tests: the program fixture with a logged-in clerk, items
// and price rows put straight into the tables, and one kind's tables with
// their handlers on the access data module's shared connections.
#include "../masters/MastersFixture.h"

#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "promotions/PromotionData.h"
#include "promotions/PromotionPage.h"

#include <memory>

class PromotionTest : public MastersTest {
protected:
    void SetUp() override
    {
        // The base goes first, because the databases are taken from the environment it prepares.
        MastersTest::SetUp();
        sys = env.db("POSSYS");
        app = env.db("POSAPP");
        stk = env.db("POSSTK");
        DEFAULT_STORE = "S001";
        // A fixed clock keeps results that depend on the current date or time the same on every
        // run.
        SetClockForTests([] { return QDateTime(QDate(2024, 5, 6), QTime(9, 30, 15)); });
    }
    void TearDown() override
    {
        // Pages work on the fixture's databases, so they are destroyed before the base takes its
        // environment down; left to the member destructors, they would outlive that step.
        pages.clear();
        MastersTest::TearDown();
    }

    void addStore(const QString &code, const QString &level)
    {
        db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES (?, ?, ?)",
                 {code, "Store " + code, level});
    }
    // An item keyed code + "-" + code, with the barcode given (may be empty).
    void addItem(const QString &code, const QString &barcode, double unitCost = 4)
    {
        // The promotion stamps and M_UPDATE are not written here, so they start at the column
        // defaults. The expiry in 2080 lies far beyond the fixed clock's 2024.
        db::exec(app,
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_ODESC, M_COLOR, M_SIZE, M_TYPE,"
                 " M_BARCODE, M_RECVUNIT, M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST,"
                 " M_ORDERCOST, M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT)"
                 " VALUES (?, ?, ?, ?, ?, 'RED', 'XL', 'NM', ?, 1, 1, 1, 1, 1, 1, ?, 0, 0, ?, 0, 0, 1, 0)",
                 {code, code, key(code), "Item " + code, "Other " + code, barcode, unitCost,
                  QDateTime(QDate(2080, 1, 1), QTime(0, 0))});
    }
    // Adds only the price row, not the item. Rows of one level can differ by qty: RETAIL at 1 and
    // at 6 gives two entries in priceStamps, the one for 1 first.
    void addPrice(const QString &code, const QString &level, double price, double qty = 1)
    {
        db::exec(app,
                 "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, M_PRICE,"
                 " M_DATEACTIVE, M_TIMEACTIVE, M_DATEACTIVE2, M_TIMEACTIVE2) VALUES (?, ?, ?, ?, ?, 1, ?, 'T', 'T', 'T', 'T')",
                 {code, code, key(code), level, qty, price});
    }
    // For example, "P1" gives "P1-P1".
    static QString key(const QString &code) { return code + "-" + code; }
    static promotions::PickedItem picked(const QString &code, const QString &barcode)
    {
        // Nothing is looked up, so a test can pick a barcode or an item that is not stored.
        return {barcode, key(code)};
    }

    // A stored header of a kind with a description (no window involved).
    promotions::Header header(const QString &type, const QString &code, const QString &desc,
                              const QString &level = "RETAIL")
    {
        // The defaults come from NewHeader, and the description is set before the insert so that
        // the returned header matches the stored row. No lines are added to MAS_PROMOTION_GROUP.
        promotions::Header h = promotions::NewHeader(promotions::KindOf(type), code, level, QDate(2024, 5, 6));
        h.desc = desc;
        db::exec(app,
                 "INSERT INTO MAS_PROMOTION (M_PROMTYPE, M_LEVEL, M_CODE, M_DESC, M_ODESC, M_DATEACTIVE, M_DATEFROM,"
                 " M_DATETO, M_TIMEACTIVE, M_TIMEFROM, M_TIMETO, M_DATEACTIVE2, M_DATEFROM2, M_DATETO2, M_TIMEACTIVE2,"
                 " M_TIMEFROM2, M_TIMETO2, M_ALL_STORE, M_STATUS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                 " ?, ?, ?, ?)",
                 {h.type, h.level, h.code, h.desc, h.odesc, h.dateActive, h.dateFrom, h.dateTo, h.timeActive,
                  h.timeFrom, h.timeTo, h.dateActive2, h.dateFrom2, h.dateTo2, h.timeActive2, h.timeFrom2, h.timeTo2,
                  h.allStore, h.status});
        return h;
    }

    // One kind's tables on the shared connections, opened.
    promotions::PromotionPage &page(const QString &type, bool canChange = true)
    {
        const promotions::Kind &kind = promotions::KindOf(type);
        // The default level is worked out now, so a store row added later does not change the
        // level this page was given.
        pages.push_back(std::make_unique<promotions::PromotionPage>(
            kind, promotions::PromotionPage::Connections{sys, app, stk}, canChange,
            promotions::DefaultLevel(sys, DEFAULT_STORE)));
        pages.back()->open();
        // The reference stays valid when more pages are added, since the vector moves only the
        // pointers; it ends with TearDown.
        return *pages.back();
    }

    // The codes of the stored headers, in order.
    QStringList codes()
    {
        QStringList out;
        // Headers of every kind are read, so a code used by two kinds appears twice.
        for (const db::Row &r : db::rows(app, "SELECT M_CODE FROM MAS_PROMOTION ORDER BY M_CODE"))
            out << r.at(0).toString();
        return out;
    }
    // Lines of a promotion, one text per line: "barcode|pluLinkId|remark".
    QStringList lines(const QString &type, const QString &code)
    {
        // An empty or null remark leaves the text ending in a bar, as in "B1|P1-P1|".
        QStringList out;
        for (const db::Row &r : db::rows(app,
                                         "SELECT M_BARCODE, M_PLULINKID, M_REMARK FROM MAS_PROMOTION_GROUP"
                                         " WHERE M_PROMTYPE = ? AND M_CODE = ? ORDER BY M_SEQ",
                                         {type, code}))
            out << r.at(0).toString() + "|" + r.at(1).toString() + "|" + r.at(2).toString();
        return out;
    }
    // The item's stamp "type|code|desc".
    QString itemStamp(const QString &code)
    {
        // The item must already be stored, because the first row is read directly. An unstamped
        // item, with null or empty columns, gives "||".
        const db::Row r = db::rows(app, "SELECT M_PROMTYPE, M_PROMCODE, M_PROMDESC FROM MAS_STOCK WHERE M_PLULINKID = ?",
                                   {key(code)})
                              .at(0);
        return r.at(0).toString() + "|" + r.at(1).toString() + "|" + r.at(2).toString();
    }
    // The stamps of the item's price rows, "level:type|code|desc", by level.
    QStringList priceStamps(const QString &code)
    {
        QStringList out;
        for (const db::Row &r :
             db::rows(app,
                      "SELECT M_LEVEL, M_PROMTYPE, M_PROMCODE, M_PROMDESC FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ?"
                      " ORDER BY M_LEVEL, M_QTY",
                      {key(code)}))
            out << r.at(0).toString() + ":" + r.at(1).toString() + "|" + r.at(2).toString() + "|" +
                       r.at(3).toString();
        return out;
    }
    // The raw value is returned, so a test can compare it before and after an action or check it
    // for null.
    QVariant itemUpdate(const QString &code)
    {
        return db::scalar(app, "SELECT M_UPDATE FROM MAS_STOCK WHERE M_PLULINKID = ?", {key(code)});
    }

    db::Database sys, app, stk;
    std::vector<std::unique_ptr<promotions::PromotionPage>> pages;
};
