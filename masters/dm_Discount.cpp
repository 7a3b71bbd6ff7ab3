/*
 * Keeps the store rows of the current discount, linked to the window's table by discount code, and
 * the store list that supplies their descriptions. Open opens the list before the rows that look
 * things up in it. Each post of a store row stamps the user and time, then calls onStoreRowSaved
 * if it is set.
 */
#include "masters/dm_Discount.h"

#include "security/UserRights.h"
#include "shell/Clock.h"

TdmDiscount::TdmDiscount(db::Database app, db::Database stores, db::Table &discounts)
{
    m_stores = std::make_unique<db::Query>(stores, "Select M_Code, M_Desc From Mas_Store\nOrder by M_Code");
    m_stores->setObjectName("qryStore");

    m_discStore = std::make_unique<db::Table>(app, "MAS_DISCOUNT_STORE");
    m_discStore->setObjectName("tblDiscStore");
    m_discStore->setIndexFieldNames("M_DISCCODE;M_STORE");
    m_discStore->setMasterSource(&discounts, "M_CODE", "M_DISCCODE");
    m_discStore->defineField("M_STORE").setDisplayLabel("Store");
    m_discStore->addLookupField("StoreDesc", QMetaType::QString, m_stores.get(), "M_STORE", "M_CODE", "M_DESC")
        .setDisplayLabel("Description");
    // who saved a store row last, and when
    m_discStore->beforePost = [](db::Dataset &ds) {
        ds.fieldByName("M_USER").setValue(LoggedInUserCode());
        ds.fieldByName("M_CHANGE").setValue(Now());
    };
    m_discStore->afterPost = [this](db::Dataset &) {
        if (onStoreRowSaved)
            onStoreRowSaved();
    };
}

TdmDiscount::~TdmDiscount()
{
    // The rows go first because their lookup field points at the store query.
    m_discStore.reset();
    m_stores.reset();
}

void TdmDiscount::Open()
{
    m_stores->open();
    m_discStore->open();
}

void TdmDiscount::NewDiscount(db::Dataset &discount)
{
    discount.fieldByName("M_DISCOUNT").setValue(0.0);
    discount.fieldByName("M_DISCOUNT_TYPE").setValue("P");
    discount.fieldByName("M_STATUS").setValue("D");
}

// The table shows only the rows of the current discount, so the window's table must stand on the
// saved discount when this is called.
bool TdmDiscount::AddAllStoresWhenNone()
{
    if (!m_discStore->isEmpty())
        return false;
    m_discStore->append();
    m_discStore->fieldByName("M_STORE").setValue(AllStores);
    m_discStore->fieldByName("M_USER").setValue(LoggedInUserCode());
    m_discStore->fieldByName("M_CREATE").setValue(Now());
    try {
        // This post passes through the same events as a typed row, so onStoreRowSaved runs for the
        // added row too.
        m_discStore->post();
    } catch (const db::KeyViolation &) {
        // another user's save of the same discount added the row at the same
        // moment: the discount has its all-stores row, as this rule wants
        m_discStore->cancel();
        // The refresh brings in the row the other user added, once the rejected one is dropped.
        m_discStore->refresh();
        return false;
    }
    return true;
}
