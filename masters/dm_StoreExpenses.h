#pragma once
// The rules of the store expenses: which stores a filter lists, the chosen
// year's expense rows under them, the computed total, net profit and net
// profit on sales with the factors the user types, the names and factors kept
// in the settings table, and the import of monthly rows from comma-separated
// text.
//
// The import takes only columns of MAS_STORE_EXPENSES (its store, month and
// year among them, so that a row replaces the stored row of the same store
// and month) and binds every value; a line that fails is marked and the
// others are still written.
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QHash>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

inline const QString StoreExpensesSection = QStringLiteral("STORE_EXPENSES");
inline const QString ExpenseStoreNotFound = QStringLiteral("Store [ SEARCH ] Not Found.");
inline const QString ExpenseAccessDenied = QStringLiteral("Access Denied");

struct StoreFilter {
    bool byStore = false;
    QString storeFrom, storeTo;
    bool byRegion = false;
    QString region;
    bool byType = false;
    QString type;
    QString year;   // as typed
};

// The month as the grid shows it: 1 -> "JAN" ... 12 -> "DEC".
QString MonthName(int month);

// Net profit = net sales x sales factor - the sum of each expense x its factor;
// net profit on sales in per cent, 0 when there are no sales.
struct ExpenseFigures {
    double total = 0;
    double netProfit = 0;
    double netProfitSales = 0;
};
ExpenseFigures ComputeExpenses(const std::array<double, 9> &expenses, double netSales,
                               const std::array<double, 9> &factors, double salesFactor);
// A factor as typed: empty or not a number counts as 1 (the amount unweighted).
double FactorOf(const QString &text);

class TdmStoreExpenses {
public:
    TdmStoreExpenses();
    ~TdmStoreExpenses();

    db::Query &qryStore() { return *m_stores; }                 // the filtered stores
    db::Table &tblStoreExpenses() { return *m_expenses; }       // the chosen year's rows
    db::Query &tblStoreR() { return *m_storeList; }             // M_CODE, M_DESC, M_ODESC, M_SHORTDESC
    db::Query &tblRegionR() { return *m_regions; }
    db::Query &tblTypeR() { return *m_types; }

    // The settings section's value of a key; empty when missing.
    QString Setting(const QString &key) const;
    // Writes the keys whose typed value differs from `read` (the values as
    // the window read them), in one transaction, each on condition it still
    // holds what was read (or already the typed value); `read` then holds
    // what was written. Refused as a whole (db::RecordChanged) when another
    // workstation changed one of those keys meanwhile; throws db::DbError
    // and then writes nothing.
    void SaveSettings(const QList<QPair<QString, QString>> &values, QHash<QString, QString> &read);

    // Lists the stores and the year's rows; throws DbError (a year that is no
    // number too) with what could be opened left open.
    void Filter(const StoreFilter &filter);

    // The factors of the computed fields (the typed ones, saved or not).
    void SetFactors(const std::array<double, 9> &factors, double salesFactor);

    // Imports the memo's lines; every statement and failure goes to log.
    // `step` runs after each line (the window keeps painting). Returns the
    // number of lines written.
    int Import(const QStringList &lines, const std::function<void(const QString &)> &log,
               const std::function<void()> &step = {});

private:
    void CalcFields(db::Dataset &ds);

    std::unique_ptr<db::Query> m_stores, m_storeList, m_regions, m_types;
    std::unique_ptr<db::Table> m_expenses;
    std::array<double, 9> m_factors{1, 1, 1, 1, 1, 1, 1, 1, 1};
    double m_salesFactor = 1;
};
