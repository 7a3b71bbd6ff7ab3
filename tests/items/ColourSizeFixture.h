/*
 * Extends the item fixture with helpers that insert attribute-and-size stock as plain SQL rows.
 * addChildren writes the parent first and then one child for each attribute and size pair. Prices
 * come after that, because addPrice finds a child's codes through its key. Throughout, r is the
 * attribute and c the size, both counted from 1.
 */
#pragma once
// Attribute-and-size parents and children put straight into the tables, and
// price levels and price rows, for the windows that show or pick children.
#include "ItemFixture.h"

class MatrixItemsTest : public ItemTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the pictures assigned here are the ones in force when
        // DerivePictureDigits is called.
        ItemTest::SetUp();
        AMT_PICTURE = "#,##0.00";
        QTY_PICTURE = "#,##0.000";
        COS_PICTURE = "0.00";
        DerivePictureDigits();
    }
    void addLevel(const QString &code)
    {
        db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC) VALUES (?, ?)", {code, "Level " + code});
    }
    // A parent with its layout row (attributes x sizes); no children yet.
    void addParent(const QString &code, const QStringList &attributes, const QStringList &sizes)
    {
        // Row and column -1 set the parent apart from its children, whose positions start at 1.
        addItem(code, "CS", -1, -1);
        db::exec(app, "UPDATE MAS_STOCK SET M_CS = 'CS01' WHERE M_PLUCODE = ?", {code});
        db::exec(app,
                 "INSERT INTO MAS_STOCK_CS (M_CS, M_DESC, M_PLUCODE, M_ROW, M_COLUMN, M_LINKCODE, M_PLULINKID) "
                 "VALUES ('CS01', 'Shirts', ?, ?, ?, ?, ?)",
                 {code, attributes.join("\r\n"), sizes.join("\r\n"), code, code + "-" + code});
    }
    // The child at attribute r, size c, with the codes a parent gives it.
    QString addChild(const QString &parent, int r, int c, const QStringList &attributes, const QStringList &sizes)
    {
        // Size comes before attribute in the link code, the reverse of the parameter order: parent
        // 2001 with r = 2 and c = 1 gives link 2001-001-002 and key 2001-2001-001-002.
        const QString link = parent + QString("-%1-%2").arg(c, 3, 10, QChar('0')).arg(r, 3, 10, QChar('0'));
        const QString key = parent + "-" + link;
        db::exec(app,
                 "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_TYPE, M_BARCODE, M_ALU, "
                 "M_RECVUNIT, M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST, "
                 "M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_CS_ROW, "
                 "M_CS_COL, M_STATUS, M_CS, M_REMARK, M_COLOR, M_SIZE, M_ACTIVE, M_DISCOUNT) VALUES (?, ?, ?, ?, "
                 "'CS', ?, ?, 1, 1, 1, 1, 1, 1, 2.5, 2.5, 0, ?, 0, 0, 1, 0, ?, ?, ?, 'CS01', ?, ?, ?, 'T', 'T')",
                 {parent, link, key, "Item " + parent, link, link, QDateTime(QDate(2080, 1, 1), QTime(0, 0)), r, c,
                  "00000000000000000000", parent, attributes.value(r - 1), sizes.value(c - 1)});
        return key;
    }
    void addChildren(const QString &parent, const QStringList &attributes, const QStringList &sizes)
    {
        addParent(parent, attributes, sizes);
        for (int c = 1; c <= sizes.size(); ++c)
            for (int r = 1; r <= attributes.size(); ++r)
                addChild(parent, r, c, attributes, sizes);
    }
    // The key must already be in MAS_STOCK, since the first row found supplies both codes. The
    // default qty of 1 makes a single-unit price.
    void addPrice(const QString &key, const QString &level, double price, double qty = 1)
    {
        const auto codes = db::rows(app, "SELECT M_PLUCODE, M_LINKCODE FROM MAS_STOCK WHERE M_PLULINKID = ?", {key});
        db::exec(app,
                 "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, M_OFQTY) "
                 "VALUES (?, ?, ?, ?, ?, ?, 1)",
                 {codes.front().value(0), codes.front().value(1), key, level, price, qty});
    }
    int count(const QString &sql, const QVariantList &values = {})
    {
        return db::scalar(app, sql, values).toInt();
    }
};
