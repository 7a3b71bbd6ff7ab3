#pragma once
// The item listings' tests: the item fixture with the item data module, the
// shipped listing templates in the listing folder, small helpers that put
// items, price rows and masters straight into the tables, and a filter
// window whose listings are caught instead of shown modally.
#include "../items/ItemFixture.h"

#include "items/StockListing.h"
#include "items/dm_Stock.h"
#include "platform/os/Paths.h"
#include "pricetools/dlg_StockDoc.h"
#include "pricetools/dlg_StockFilter.h"

#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include "shell/LookCboDlg2.h"

// What a listing run handed to its dialog.
struct CaughtListing {
    QString className;
    QStringList rows;        // value of `field` of every main row, in order
    QString criteria;
    QString sortValue;
};

class ListingTest : public ItemTest {
protected:
    void SetUp() override
    {
        ItemTest::SetUp();
        REPORT_WITH_FILTER_CRITERIA = "T";
        QDir().mkpath(LISTING);
        for (const QString &f : QDir(DRAVLIN_REPORTS_DIR "/Listing").entryList({"Stock*.rtm"}, QDir::Files))
            QFile::copy(DRAVLIN_REPORTS_DIR "/Listing/" + f, LISTING + "/" + f);
    }
    // The item data module, made at first use: its look-up lists read the
    // masters the test wrote before.
    TdmStock &module()
    {
        if (!dm)
            dm = std::make_unique<TdmStock>(switches);
        return *dm;
    }
    void TearDown() override
    {
        TdlgStockFilter::setListingShow({});
        filter.reset();
        dm.reset();
        REPORT_WITH_FILTER_CRITERIA = "";
        ItemTest::TearDown();
    }

    // An item with its classifications (empty texts leave them null).
    void item(const QString &code, const QString &brand = {}, const QString &desc = {}, const QString &shelf = {},
              const QString &category = {}, const QString &group = {}, const QString &department = {})
    {
        addItem(code);
        const auto orNull = [](const QString &v) { return v.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v); };
        db::exec(app,
                 "UPDATE MAS_STOCK SET M_BRAND = ?, M_DESC = ?, M_SHELF = ?, M_CATEGORY = ?, M_GROUP = ?, "
                 "M_DEPARTMENT = ? WHERE M_PLUCODE = ?",
                 {orNull(brand), desc.isEmpty() ? "Item " + code : desc, orNull(shelf), orNull(category),
                  orNull(group), orNull(department), code});
    }
    void price(const QString &code, const QString &level, double qty, double amount, double markup = 10,
               const QDateTime &changed = QDateTime(QDate(2024, 5, 6), QTime(9, 0)))
    {
        db::exec(app,
                 "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_QTY, M_OFQTY, M_PRICE, "
                 "M_PROFIT, M_MARKUP, M_MARKDOWN, M_UPDATE_PRICE, M_USER) VALUES (?, ?, ?, ?, ?, 1, ?, 1, ?, 5, ?, 'ANN')",
                 {code, code, code + "-" + code, level, qty, amount, markup, changed});
    }
    void master(const QString &table, const QString &code, const QString &desc)
    {
        db::exec(app, "INSERT INTO " + table + " (M_CODE, M_DESC) VALUES (?, ?)", {code, desc});
    }

    TdlgStockFilter &openFilter()
    {
        filter = std::make_unique<TdlgStockFilter>(module());
        filter->show();
        TdlgStockFilter::setListingShow([this](TdlgStockListing &d) {
            CaughtListing c;
            c.className = d.def().className;
            c.criteria = d.listingData().criteria;
            c.sortValue = d.listingData().sortValue;
            if (db::Dataset *main = d.Dataset())
                for (main->first(); !main->eof(); main->next())
                    c.rows << main->fieldByName(rowField).asString().trimmed();
            caught << c;
            if (onListing)
                onListing(d);
        });
        return *filter;
    }
    // Chooses a listing as a user does: a click on its line.
    void choose(int entry)
    {
        QListWidget *list = filter->ListBox1;
        const QRect r = list->visualItemRect(list->item(entry));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    // a click on the box's indicator
    void tickFilter()
    {
        QTest::mouseClick(filter->cbFilter, Qt::LeftButton, {}, QPoint(8, filter->cbFilter->height() / 2));
    }
    // Replaces the text of a box by typing.
    void type(QLineEdit *edit, const QString &text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    CaughtListing run()
    {
        const int before = caught.size();
        QTest::mouseClick(filter->bbtnOK, Qt::LeftButton);
        return caught.size() > before ? caught.last() : CaughtListing{};
    }

    ItemSwitches switches;
    std::unique_ptr<TdmStock> dm;
    std::unique_ptr<TdlgStockFilter> filter;
    QList<CaughtListing> caught;
    QString rowField = "M_PLUCODE";
    std::function<void(TdlgStockListing &)> onListing;
};
