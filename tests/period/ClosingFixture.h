/*
 * Runs one closing pass against a stock and a history database and reads back what it left. A test
 * fills the tables with balanceRow, sale and audit, writes its switches with setup, then calls
 * close, which reads Setup.ini again on each call, so setup has to come first. Results are read
 * with row and count, or with archived when archiveOn was handed to close. All helpers share the
 * one TestEnv, which supplies the databases and file paths.
 */
#pragma once
// Stores, balance rows with every counter set, till and ledger history and a
// closing pass for the month-end and year-end tests.
#include "period/PeriodClose.h"
#include "platform/db/Sql.h"
#include "tests/support/TestEnv.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>

namespace closingtest {

using stock::ClosingKind;

// Midnight in local time, or the first valid moment of the day where a clock change skips
// midnight.
inline QDateTime at(int y, int m, int d) { return QDate(y, m, d).startOfDay(); }

class ClosingTest : public ::testing::Test {
protected:
    db::Database stk() { return env.db("POSSTK"); }
    db::Database his() { return env.db("POSHIS"); }
    // Stock comes first, history second. Both have the same type, so the compiler would not notice
    // a swap.
    period::ClosingConnections connections() { return {stk(), his()}; }

    // The double columns of the balance rows, in table order.
    QStringList amountColumns()
    {
        // Names come from the Firebird catalogue, so a double column added to the table is filled
        // without a change here. TRIM removes the blanks that pad system names.
        QStringList columns;
        for (const db::Row &r : db::rows(stk(), "SELECT TRIM(F.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS F"
                                                " JOIN RDB$FIELDS T ON T.RDB$FIELD_NAME = F.RDB$FIELD_SOURCE"
                                                " WHERE F.RDB$RELATION_NAME = 'STK_MOVEMENT' AND T.RDB$FIELD_TYPE = 27"
                                                " ORDER BY F.RDB$FIELD_POSITION"))
            columns << r.value(0).toString();
        return columns;
    }

    // A balance row whose every amount differs from the others (seed + its
    // position), flagged for a stock take and stamped long ago.
    void balanceRow(const QString &store, const QString &id, double seed)
    {
        const QStringList amounts = amountColumns();
        QStringList marks;
        // The values follow the column list of the INSERT: eight fixed ones here, then the
        // amounts. The stock take flag is a literal in the SQL and takes no value.
        QVariantList v{store, id.left(15), "1", id, at(2020, 1, 2), at(2020, 1, 3), at(2020, 1, 4),
                       at(2020, 1, 5)};
        for (int i = 0; i < amounts.size(); ++i) {
            marks << "?";
            // With seed 100 the first three amounts are 100, 100.5 and 101. Rows that must not
            // share an amount need seeds further apart than half the number of columns.
            v << seed + i * 0.5;
        }
        db::exec(stk(),
                 "INSERT INTO STK_MOVEMENT (S_STORE, S_PLUCODE, S_LINKCODE, S_PLULINKID, S_LPDATE, S_LSDATE, S_LCDATE,"
                 " S_UPDATE, S_STKTAKE_FLAG, " +
                     amounts.join(", ") + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'Y', " + marks.join(", ") + ")",
                 v);
    }

    // Maps column name to value, and is empty when the store has no such row. The table name is
    // also matched against the catalogue, so write it in upper case as stored there.
    QMap<QString, QVariant> row(const QString &table, const QString &store, const QString &id)
    {
        QMap<QString, QVariant> values;
        QStringList columns;
        for (const db::Row &r : db::rows(stk(), "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS"
                                                " WHERE RDB$RELATION_NAME = ? ORDER BY RDB$FIELD_POSITION",
                                         {table}))
            columns << r.value(0).toString();
        const std::vector<db::Row> rows = db::rows(
            stk(), "SELECT " + columns.join(", ") + " FROM " + table + " WHERE S_STORE = ? AND S_PLULINKID = ?",
            {store, id});
        if (rows.empty())
            return values;
        // The SELECT lists the columns in the order of this list, so position i is the same column
        // in both.
        for (int i = 0; i < columns.size(); ++i)
            values.insert(columns[i], rows.front().value(i));
        return values;
    }

    int count(db::Database d, const QString &sql, const QVariantList &v = {})
    {
        return db::scalar(d, sql, v).toInt();
    }

    void setup(const QString &text) { env.writeFile("Setup.ini", "[GENERAL]\r\n" + text); }

    // A pass with the switches of Setup.ini; the memo names the pass.
    void close(ClosingKind kind, const QStringList &stores, const QDate &closing, int keep = 18,
               const period::ArchiveSetup &archive = {}, const period::ClosingObserver &o = {})
    {
        period::ClosingPass p;
        p.kind = kind;
        p.stores = stores;
        p.closing = closing;
        p.purgeUntil = period::PurgeUntilDate(closing, keep);
        // A fixed date keeps the pass independent of the clock on the test machine.
        p.today = QDate(2026, 12, 15);
        p.switchOn = period::SetupSwitches(env.path("Setup.ini"));
        p.archive = archive;
        period::RunClosingPass(connections(), p, [] { return QStringLiteral("memo"); }, o);
    }

    void sale(const QString &store, int trans, const QDateTime &close, const QString &flag = "T")
    {
        db::exec(stk(), "INSERT INTO POS_SALES (SALES_STORE, SALES_CTRNO, SALES_TRANSNO, SALES_CLOSEDATE,"
                        " SALES_STATUS, SALES_UPDATE) VALUES (?, 'C1', ?, ?, 'NS', ?)",
                 {store, trans, close, flag});
    }
    void audit(const QString &store, int seq, const QDateTime &close)
    {
        // The close date is bound before the sequence number, the reverse of the parameter order.
        db::exec(his(), "INSERT INTO CTRAUDIT (AUD_STORE, AUD_CTRNO, AUD_CLOSEDATE, AUD_SEQNO, AUD_TEXT)"
                        " VALUES (?, 'C1', ?, ?, 'x')",
                 {store, close, seq});
    }

    // A template folder with ZeroStk.fdb and ZeroHis.fdb made from schema/.
    QString templates()
    {
        const QString folder = env.path("zero");
        QDir().mkpath(folder);
        // QFile::copy does not overwrite, so a second call in the same test keeps the copies
        // already there.
        QFile::copy(testsupport::TestEnv::templateFolder() + "/DRAVLIN_STK.FDB", folder + "/ZeroStk.fdb");
        QFile::copy(testsupport::TestEnv::templateFolder() + "/DRAVLIN_HIS.FDB", folder + "/ZeroHis.fdb");
        return folder;
    }
    period::ArchiveSetup archiveOn()
    {
        period::ArchiveSetup a;
        a.on = true;
        a.root = env.path("purge");
        a.templates = templates();
        // The schema folder is a macro that the build has to define.
        a.schemaDir = DRAVLIN_SCHEMA_DIR;
        return a;
    }
    // Rows of a table in a yearly archive file, counted by isql-fb on the
    // file (-1 when it cannot count them).
    int archived(const QString &file, const QString &table)
    {
        QProcess isql;
        isql.start("/usr/bin/isql-fb", {"-q", "-user", "SYSDBA", file});
        if (!isql.waitForStarted(10000))
            return -1;
        // SET LIST ON prints name and value on one line, so a count of three arrives as N, blanks
        // and 3. The loop below squeezes the blanks and takes the second part.
        isql.write(("SET LIST ON;\nSELECT COUNT(*) AS N FROM " + table + ";\nQUIT;\n").toUtf8());
        isql.closeWriteChannel();
        if (!isql.waitForFinished(60000))
            return -1;
        for (const QString &row : QString::fromUtf8(isql.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList parts = row.simplified().split(' ');
            if (parts.size() == 2 && parts[0] == "N")
                return parts[1].toInt();
        }
        // Only output without a count line fails the test here. A start or finish that times out
        // just returns -1, which the caller's own check has to catch.
        ADD_FAILURE() << "isql-fb: " << isql.readAllStandardError().toStdString();
        return -1;
    }

    // GoogleTest builds a new fixture object for every test, so no TestEnv is carried from one
    // test to the next.
    testsupport::TestEnv env;
};

} // namespace closingtest
