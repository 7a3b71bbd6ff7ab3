/*
 * Shows monthly store expenses with computed profit figures and loads them from comma-separated
 * text. Filter opens the store query and narrows the expense table to one year, and CalcFields
 * then works out the totals of each row with the factors last given to SetFactors. The grid cannot
 * add or delete rows: Import writes them by direct SQL, past the table's events, and refreshes the
 * table afterwards. Settings live on the application connection, everything else on the system
 * one.
 */
#include "masters/dm_StoreExpenses.h"
#include "platform/numbers/Dates.h"
#include "platform/numbers/Numbers.h"

#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Clock.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/uni_Common.h"

namespace {

// Pads the number to two digits, so 1 gives "M_EXPENSES_01".
QString expenseField(int n)
{
    return QString("M_EXPENSES_%1").arg(n, 2, 10, QChar('0'));
}

} // namespace

QString MonthName(int month)
{
    static const char *const Names[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // A number outside 1 to 12 is shown as it is, so 13 gives "13" and the name table is not read
    // past its end.
    return month >= 1 && month <= 12 ? QString(Names[month - 1]) : QString::number(month);
}

// The total is the plain sum; the factors weigh only the profit. With net sales 1000, a single
// expense of 100 with factor 2 and sales factor 1, the total is 100, the profit 1000 - 200 = 800
// and the profit on sales 80.
ExpenseFigures ComputeExpenses(const std::array<double, 9> &expenses, double netSales,
                               const std::array<double, 9> &factors, double salesFactor)
{
    ExpenseFigures f;
    double weighted = 0;
    for (size_t i = 0; i < expenses.size(); ++i) {
        f.total += expenses[i];
        weighted += expenses[i] * factors[i];
    }
    f.netProfit = netSales * salesFactor - weighted;
    // Divides by the unweighted net sales, and the test avoids a division by zero.
    f.netProfitSales = netSales != 0 ? f.netProfit / netSales * 100 : 0;
    return f;
}

double FactorOf(const QString &text)
{
    bool ok = false;
    const double value = numbers::read(text, &ok, numbers::Allowed{-1, 0, numbers::LargestQuantity});
    return ok ? value : 1;
}

TdmStoreExpenses::TdmStoreExpenses()
{
    const db::Database sys = SharedSystemConnection();
    m_stores = std::make_unique<db::Query>(sys);
    m_stores->setObjectName("tblStore");
    m_storeList = std::make_unique<db::Query>(
        sys, "SELECT M_CODE, M_DESC, M_ODESC, M_SHORTDESC FROM MAS_STORE ORDER BY M_CODE");
    m_regions = std::make_unique<db::Query>(sys, "SELECT M_CODE, M_DESC, M_ODESC FROM MAS_REGION ORDER BY M_CODE");
    m_types = std::make_unique<db::Query>(sys, "SELECT M_CODE, M_DESC, M_ODESC FROM MAS_STORETYPE ORDER BY M_CODE");

    m_expenses = std::make_unique<db::Table>(sys, "MAS_STORE_EXPENSES");
    m_expenses->setObjectName("tblStoreExpenses");
    m_expenses->setIndexFieldNames("M_STORE;M_YEAR;M_MONTH");
    // Only the shown text changes; the field keeps its number, so the index still sorts by month
    // and not by name.
    m_expenses->defineField("M_MONTH").onGetText = [](const db::Field &f, bool) {
        return f.isNull() ? QString() : MonthName(int(f.asInteger()));
    };
    for (const char *key : {"M_STORE", "M_MONTH", "M_YEAR"})
        m_expenses->defineField(key).setReadOnly(true);
    for (int n = 1; n <= 9; ++n)
        m_expenses->defineField(expenseField(n)).setDisplayFormat("#,###,##0.##");
    m_expenses->defineField("M_NETSALES_01").setDisplayFormat("#,###,##0.##");
    m_expenses->defineField("M_CHANGE").setDisplayFormat("dd/mm/yyyy hh:nn");
    // These three are not stored: CalcFields fills them, and Import refuses them as columns.
    m_expenses->addCalculatedField("M_EXPENSES_SUM", QMetaType::Double).setDisplayFormat("#,###,##0.##");
    m_expenses->addCalculatedField("M_NET_PROFIT", QMetaType::Double).setDisplayFormat("#0.00");
    m_expenses->addCalculatedField("M_NET_PROFIT_SALES", QMetaType::Double).setDisplayFormat("#0.00 %");
    m_expenses->onCalcFields = [this](db::Dataset &ds) { CalcFields(ds); };
    // rows come from the import only, and stay
    auto refuse = [](db::Dataset &) {
        ui::showError(ExpenseAccessDenied);
        throw db::Abort{};
    };
    // Inserts and deletes are refused, but there is no such handler for edits, so the fields that
    // are not read-only can still be changed.
    m_expenses->beforeInsert = refuse;
    m_expenses->beforeDelete = refuse;

    // The store query and the expense table stay closed here; Filter gives them their SQL and year
    // and opens them.
    m_storeList->open();
    m_regions->open();
    m_types->open();
}

TdmStoreExpenses::~TdmStoreExpenses() = default;

void TdmStoreExpenses::CalcFields(db::Dataset &ds)
{
    std::array<double, 9> amounts{};
    for (int n = 1; n <= 9; ++n)
        amounts[size_t(n - 1)] = ds.fieldByName(expenseField(n)).asFloat();
    const ExpenseFigures f =
        ComputeExpenses(amounts, ds.fieldByName("M_NETSALES_01").asFloat(), m_factors, m_salesFactor);
    ds.fieldByName("M_EXPENSES_SUM").setValue(f.total);
    ds.fieldByName("M_NET_PROFIT").setValue(f.netProfit);
    ds.fieldByName("M_NET_PROFIT_SALES").setValue(f.netProfitSales);
}

void TdmStoreExpenses::SetFactors(const std::array<double, 9> &factors, double salesFactor)
{
    m_factors = factors;
    m_salesFactor = salesFactor;
    // The refresh makes the computed fields follow the new factors. It is left out during an edit
    // so that the row being typed is not disturbed; the factors are kept all the same.
    if (m_expenses->active() && !m_expenses->inEditMode())
        m_expenses->refresh();
}

QString TdmStoreExpenses::Setting(const QString &key) const
{
    return db::scalar(SharedApplicationConnection(),
                      "SELECT M_KEYVALUE FROM MAS_SETTINGS WHERE M_SECTION = ? AND M_KEYNAME = ?",
                      {StoreExpensesSection, key})
        .toString();
}

// The caller passes the same `read` on each save, as it is the base for spotting changes made
// elsewhere. It is updated only after the commit, so a throw leaves it as it was.
void TdmStoreExpenses::SaveSettings(const QList<QPair<QString, QString>> &values, QHash<QString, QString> &read)
{
    const db::Database app = SharedApplicationConnection();
    db::Transaction transaction(app);
    QHash<QString, QString> written;
    for (const auto &[key, value] : values) {
        const QString seen = read.value(key);
        if (value == seen)
            continue;   // a key the user left is not written
        // The lock holds the stored row until the transaction ends, so nobody can change it
        // between this check and the write.
        const std::vector<db::Row> stored =
            db::rows(app, "SELECT M_KEYVALUE FROM MAS_SETTINGS WHERE M_SECTION = ? AND M_KEYNAME = ? WITH LOCK",
                     {StoreExpensesSection, key});
        const QString now = stored.empty() ? QString() : stored.front().at(0).toString();
        // Read "A" and typed "C": a stored "A" or "C" passes, a stored "B" throws and no key is
        // written. A missing row counts as an empty value.
        if (now != seen && now != value)
            throw db::RecordChanged();
        db::exec(app, "UPDATE OR INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES (?, ?, ?)",
                 {StoreExpensesSection, key, value});
        written.insert(key, value);
    }
    transaction.commit();
    read.insert(written);
}

void TdmStoreExpenses::Filter(const StoreFilter &f)
{
    // Only stores whose stock is updated (M_DEFAULT "T") are listed.
    QStringList sql{"SELECT * FROM MAS_STORE WHERE M_DEFAULT<>'0'"};
    QList<QPair<QString, QString>> values;
    // The condition on '0' supplies the WHERE, so each chosen part can simply add an AND. The
    // values are collected apart and bound by name once the SQL is set, never joined into its
    // text.
    if (f.byStore) {
        sql << "AND M_CODE>=:STORE_FROM AND M_CODE<=:STORE_TO";
        values << qMakePair(QString("STORE_FROM"), f.storeFrom) << qMakePair(QString("STORE_TO"), f.storeTo);
    }
    if (f.byRegion) {
        sql << "AND M_REGION=:REGION";
        values << qMakePair(QString("REGION"), f.region);
    }
    if (f.byType) {
        sql << "AND M_TYPE=:STORE_TYPE";
        values << qMakePair(QString("STORE_TYPE"), f.type);
    }
    sql << "AND M_DEFAULT='T'" << "ORDER BY M_CODE";
    m_stores->close();
    m_stores->setSql(sql.join('\n'));
    for (const auto &[name, value] : values)
        m_stores->paramByName(name).setValue(value);
    m_stores->open();

    bool ok = false;
    // The year is checked after the stores are open, so a bad one leaves the new store list
    // showing and the expense filter unchanged. Only the checked number goes into the filter text.
    const int year = int(numbers::readWhole(f.year, &ok, dates::FirstYear, dates::LastYear));
    if (!ok)
        throw db::DbError("'" + f.year + "' is not a valid integer value", 0, 0);
    m_expenses->setFilter("M_YEAR=" + QString::number(year));
    m_expenses->setFiltered(true);
    if (!m_expenses->active())
        m_expenses->open();
}

int TdmStoreExpenses::Import(const QStringList &lines, const std::function<void(const QString &)> &log,
                             const std::function<void()> &step)
{
    if (lines.isEmpty())
        return 0;
    // The columns: the first line's names, each a column of the table, with
    // the store, month and year that identify a row; M_CHANGE is the import's.
    QStringList columns;
    // At most the first 20 names of the heading line are read.
    for (int i = 0; i < 20; ++i) {
        const QString name = GetField(lines[0], ",", i).trimmed().toUpper();
        if (!name.isEmpty())
            columns << name;
    }
    // The names become part of the SQL text and cannot be bound, so each must match a stored field
    // of the table. A name given twice is refused too, and nothing has been written yet.
    for (const QString &c : columns) {
        const db::Field *f = m_expenses->findField(c);
        if (!f || !f->isData() || c == "M_CHANGE" || columns.count(c) > 1) {
            log("Column " + c + " is not a column of MAS_STORE_EXPENSES that can be imported. > ErrorEnd");
            return 0;
        }
    }
    // These three say which row a line belongs to; without them it could not replace the stored
    // one.
    for (const char *key : {"M_STORE", "M_MONTH", "M_YEAR"}) {
        if (!columns.contains(key)) {
            log(QString("Column ") + key + " is missing. > ErrorEnd");
            return 0;
        }
    }
    const int n = int(columns.size());
    QStringList placeholders;
    // Runs one past the columns for M_CHANGE: three columns give four question marks.
    for (int i = 0; i <= n; ++i)
        placeholders << "?";
    const QString sql = "UPDATE OR INSERT INTO MAS_STORE_EXPENSES (" + columns.join(',') + ",M_CHANGE) VALUES ("
                        + placeholders.join(", ") + ")";
    const db::Database sys = SharedSystemConnection();
    int written = 0;
    for (int l = 1; l < lines.size(); ++l) {
        if (lines[l].trimmed().isEmpty())
            continue;
        QStringList shown;
        QVariantList values;
        QString bad;
        for (int i = 0; i < n; ++i) {
            const QString text = GetField(lines[l], ",", i).trimmed();
            shown << db::quoted(text);
            const db::Field &f = *m_expenses->findField(columns[i]);
            // An empty cell is written as null, so it also clears the value of a row that already
            // exists.
            if (text.isEmpty()) {
                values << QVariant();
                continue;
            }
            bool ok = true;
            if (f.type() == QMetaType::Int || f.type() == QMetaType::LongLong)
                values << numbers::readWhole(text, &ok, qint64(f.allowedNumber().minimum), qint64(f.allowedNumber().maximum));
            else if (f.isNumeric())
                values << numbers::read(text, &ok, f.allowedNumber());
            else
                values << text;
            // Only the first bad cell of a line is reported, but the loop goes on so that the
            // logged statement shows every value.
            if (!ok && bad.isEmpty())
                bad = "'" + numbers::quotedPart(text) + "' is not a valid number for " + columns[i];
        }
        values << Now();
        log("UPDATE OR INSERT INTO MAS_STORE_EXPENSES (" + columns.join(',') + ",M_CHANGE) VALUES ("
            + shown.join(',') + ",'Now')");
        try {
            // A bad number is thrown as a database error to share the catch below: the line is
            // logged as failed, not counted, and the next one is tried.
            if (!bad.isEmpty())
                throw db::DbError(bad, 0, 0);
            db::exec(sys, sql, values);
            ++written;
        } catch (const db::DbError &e) {
            log(e.text());
            log(" > ErrorEnd");
        }
        // Runs after failed lines too, but not after blank ones, which were skipped above.
        if (step)
            step();
    }
    if (m_expenses->active())
        m_expenses->refresh();
    return written;
}
