#pragma once
// The data of the supplier window beside the suppliers: the payment terms,
// the sales persons of the current supplier with their running numbers, the
// lists its choosers offer, and the rules of a supplier record (the values a
// new one starts with, what every save derives).
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"

#include <functional>
#include <memory>
#include <vector>

inline const QString SaveSupplierFirst = QStringLiteral("Please Save Your Supplier First !");

class TdmSupplier {
public:
    // app: the window's connection to the application database; sys: to the
    // system database (the store list); suppliers: the window's table, which
    // the sales persons follow.
    TdmSupplier(db::Database app, db::Database sys, db::Table &suppliers);
    ~TdmSupplier();
    TdmSupplier(const TdmSupplier &) = delete;
    TdmSupplier &operator=(const TdmSupplier &) = delete;

    db::Table &tblTerms() { return *m_terms; }                 // MAS_TERMS by code
    db::Table &tblSupplierSP() { return *m_salesPersons; }     // detail by M_SUPPLIER

    // Opens the terms and sales persons and reads the last sales-person number.
    void Open();
    // The terms follow the suppliers: without the right to change masters
    // they refuse every change. (The sales persons stay writable.)
    void SetTermsReadOnly(bool readOnly) { m_termsReadOnly = readOnly; }
    bool termsReadOnly() const { return m_termsReadOnly; }
    // Called after a term was saved or deleted, with "Post" or "Delete" and its code.
    std::function<void(const QString &action, const QString &code)> onTermChanged;
    int lastSalesPersonId() const { return m_lastId; }

    // The lists of the choosers, read afresh: code first, then descriptions.
    std::vector<db::Row> Terms();
    std::vector<db::Row> Currencies();
    std::vector<db::Row> SupplierGroups();
    std::vector<db::Row> Stores();

    // ---- rules ----
    // A new supplier: no term days, creditor, lead time or order frequency,
    // GST number "0", no tax codes or registration number, no P.O. discount,
    // discount dates 1 January 2017.
    static void NewSupplier(db::Dataset &supplier);
    // Every save: the update time (to the second), the creditor account, and
    // the transaction and group of the chosen input and output tax codes.
    void SaveSupplier(db::Dataset &supplier);

private:
    void TermsRefuseWhenReadOnly() const;
    void SalesPersonBeforeInsert();
    void SalesPersonNewRecord();

    db::Database m_app, m_sys;
    db::Table &m_suppliers;
    std::unique_ptr<db::Table> m_terms, m_salesPersons;
    int m_lastId = 0;
    bool m_termsReadOnly = false;
    QString m_deletingTerm;
};
