#pragma once
// The rules of the discount master: the defaults of a new discount, its
// store rows (who saved them and when), and the "ALL" row every saved
// discount gets when it has none.
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QStringList>
#include <functional>
#include <memory>

// The store code that stands for every store.
inline const QString AllStores = QStringLiteral("ALL");

inline const QStringList DiscountTypeCodes{"P", "A"};
inline const QStringList DiscountTypeWords{"Percentage", "Amount"};
inline const QStringList DiscountStatusCodes{"D", "S", "V", "C", "P"};
inline const QStringList DiscountStatusWords{"Discount", "Store Voucher", "Vendor Voucher", "Senior Citizen",
                                             "Person Disability"};

class TdmDiscount {
public:
    // app: the window's connection (the store rows); stores: the connection
    // the store list is read on; discounts: the window's discount table,
    // which the store rows follow.
    TdmDiscount(db::Database app, db::Database stores, db::Table &discounts);
    ~TdmDiscount();
    TdmDiscount(const TdmDiscount &) = delete;
    TdmDiscount &operator=(const TdmDiscount &) = delete;

    void Open();
    db::Table &tblDiscStore() { return *m_discStore; }   // detail of the discount by M_DISCCODE
    db::Query &qryStore() { return *m_stores; }          // M_CODE, M_DESC of every store by code

    // Runs after each saved store row (the window stamps the file).
    std::function<void()> onStoreRowSaved;

    // A new discount: rate 0, a percentage, an ordinary discount.
    static void NewDiscount(db::Dataset &discount);
    // A saved discount without store rows gets the row "ALL" (with the user
    // and its creation time); true when it was added, false when there
    // was one (or another user's save added it at the same moment).
    bool AddAllStoresWhenNone();

private:
    std::unique_ptr<db::Query> m_stores;
    std::unique_ptr<db::Table> m_discStore;
};
