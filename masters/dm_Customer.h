#pragma once
// The data of the customer window beside the customers: their card numbers,
// their debt (kept by the tills in the stock database and joined in memory),
// the lists of the choosers, the filtered rows of the customer listing, and
// the rules of a customer record.
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

inline const QString PriceLevelNotFound = QStringLiteral("Price Level Not Found !");
inline const QString CustomerNotFound = QStringLiteral("Access Denied !\r\nCustomer Not Found.");
inline const QString CustomerStatusZeros = QStringLiteral("00000000000000000000");

// The message refusing a picture larger than the limit, sizes in bytes.
QString PictureTooLargeMessage(qint64 size, qint64 limit);

// The ranges the customer filter chose.
struct CustomerFilter {
    QString codeFrom, codeTo, classFrom, classTo, groupFrom, groupTo, levelFrom, levelTo;
    int birthMonth = 0;   // 1 to 12 when "Month of Birth" is ticked, else 0
};

class TdmCustomer {
public:
    // app: the window's connection to the application database; stk: to the
    // stock database (balances); customers: the window's table, which the
    // card numbers follow.
    TdmCustomer(db::Database app, db::Database stk, db::Table &customers);
    ~TdmCustomer();
    TdmCustomer(const TdmCustomer &) = delete;
    TdmCustomer &operator=(const TdmCustomer &) = delete;

    db::Table &tblCustomerCard() { return *m_cards; }     // detail of the customer by M_CODE
    db::Query &qryCustomerR() { return *m_search; }       // the trimming search's rows
    db::Query &qryCustomer1() { return *m_filtered; }     // the rows the listing prints

    // Adds the shown values (debt, last transaction, remaining credit) to the
    // customer table; call while it is closed.
    void DefineShownValues();
    // Opens the card numbers (the balances are read before the customers open).
    void Open();
    // Reads the balances again (they are joined in memory by customer code).
    void ReloadBalances();

    // The lists of the choosers, read afresh: code first.
    std::vector<db::Row> Classes();
    std::vector<db::Row> Groups();
    std::vector<db::Row> PriceLevels();
    std::vector<db::Row> SalesPersons();   // description, other description, code
    std::vector<db::Row> Terms();
    std::vector<db::Row> Currencies();     // code, description, foreign, local

    // ---- rules ----
    // A new customer: male, born 1 January 1980, customer since today and
    // valid a year (365 days), monthly debt limit 0, no discount, not prepaid,
    // no date check, no price level or tax codes.
    static void NewCustomer(db::Dataset &customer, const QDate &today);
    // What refuses the save (empty when it may be saved); else the update
    // time, the status, and the derived tax fields are set.
    QString SaveCustomer(db::Dataset &customer);
    // Leaving the description: the other and short descriptions take it while empty.
    static void DescriptionLeft(db::Dataset &customer);
    // "=Shipping": the name, address, post code, telephone, mobile and
    // contact copied to the shipping fields.
    static void CopyToShipping(db::Dataset &customer);
    // The card number row about to be saved: its customer and times.
    void SaveCard(db::Dataset &card, const QDateTime &now);

    // The listing's selection: the statement and its bound values.
    static QString FilterSql(const CustomerFilter &filter);
    static QVariantMap FilterValues(const CustomerFilter &filter);
    // Opens qryCustomer1 on the customers the filter chose.
    void ApplyFilter(const CustomerFilter &filter);

private:
    void CalcFields(db::Dataset &customer);
    void CardBeforeInsert();

    db::Database m_app, m_stk;
    db::Table &m_customers;
    std::unique_ptr<db::Table> m_cards;
    std::unique_ptr<db::Query> m_search, m_filtered;
    struct Balance {
        QVariant debt;
        QVariant lastTransaction;
    };
    QHash<QString, Balance> m_balances;
};
