// The child of bench/kill_loop.sh: the largest one-transaction write the
// program makes on a large document, run on the program's own engine
// configuration, and the full read that follows each kill.
//
//   kill_writer prepare DIR LINES   the databases under DIR and a held
//                                   transfer of LINES lines over as many items
//   kill_writer write DIR           re-prices every line and writes its taxes
//                                   and the header sums, one transaction a
//                                   round, round after round until killed
//                                   (prints "round N" as each one commits)
//   kill_writer read DIR            reads every row and column of the tables
//                                   the write touches, and checks that each
//                                   round was kept whole or not at all:
//                                   exit 0 when so, 1 with the reason when not
//
// The engine is the embedded one from DIR/firebird, set up as the program
// sets up its own (SuperClassic, a lock folder of its own), so that gfix run
// beside it sees the same files.
#include "documents/DocumentWriter.h"
#include "documents/dm_StkMain.h"
#include "movements/MovementKinds.h"
#include "movements/TransferEntry.h"
#include "movements/dm_Movements.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

const char *const Aliases[] = {"POSSYS", "POSAPP", "POSSTK"};

QString fileOf(const QString &dir, const char *alias)
{
    return dir + "/" + alias + ".FDB";
}

bool prepareEngine(const QString &dir, QString *error)
{
    QDir().mkpath(dir + "/firebird");
    QDir().mkpath(dir + "/lock");
    return db::prepareEmbeddedEngine(dir + "/firebird", dir + "/lock", error);
}

struct Connections {
    db::Database sys, app, stk;
};

Connections open(const QString &dir)
{
    return {db::connectDirect("KwSys", fileOf(dir, "POSSYS")), db::connectDirect("KwApp", fileOf(dir, "POSAPP")),
            db::connectDirect("KwStk", fileOf(dir, "POSSTK"))};
}

int prepare(const QString &dir, int lines)
{
    QDir().mkpath(dir);
    QString id;
    {
        testsupport::TestEnv env;   // fresh databases from the schema
        AppPath = env.appPath();
        DEFAULT_STORE = "S01";
        movements::RegisterMovementKinds();
        const db::Database sys = env.db("POSSYS"), app = env.db("POSAPP"), stk = env.db("POSSTK");
        for (const char *store : {"S01", "S02"})
            db::exec(sys, "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                          " M_DOCUMENT_UPDATE, M_GST_NO) VALUES (?, ?, 'P1', 'T', 'F', '', 'GST')",
                     {store, store});
        {
            db::Transaction tx(app);
            for (int i = 0; i < lines; ++i) {
                const QString code = QStringLiteral("K%1").arg(i, 6, 10, QChar('0'));
                db::exec(app,
                         "INSERT INTO MAS_STOCK (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_DESC, M_BARCODE, M_RECVUNIT,"
                         " M_SALEUNIT, M_ORDQTY, M_MINLEVEL, M_NORMLEVEL, M_MAXLEVEL, M_UNITCOST, M_ORDERCOST,"
                         " M_COMMISSION, M_EXPIRE, M_POINT, M_POINT_COLLECT, M_NO_RECEIPT, M_QTY_PER_RCPT, M_TYPE, M_SN)"
                         " VALUES (?, '1', ?, ?, ?, 1, 1, 0, 0, 0, 0, 1.5, 1.5, 0, ?, 0, 0, 0, 0, 'NM', 'F')",
                         {code, code + "-1", "Item " + code, code, QDateTime(QDate(2030, 1, 1), QTime(0, 0))});
            }
            tx.commit();
        }
        TdmTransferOut dm(sys, app, stk);
        dm.Store = "S01";
        id = dm.NewDocument();
        db::exec(stk, "UPDATE STK_MLEDGER SET S_STORE_TO = 'S02' WHERE S_ID = ?", {id});
        std::vector<documents::LineInput> input;
        for (int i = 0; i < lines; ++i) {
            const QString code = QStringLiteral("K%1").arg(i, 6, 10, QChar('0'));
            input.push_back({code, "1", code + "-1", code, double(1 + i % 7), 1.5, 2, QString(), {}});
        }
        if (!dm.AddLines(id, "H", input)) {
            std::fprintf(stderr, "the lines could not be added\n");
            return 1;
        }
        db::exec(stk, "UPDATE STK_SLEDGER SET S_GST_PCN_O = 6, S_GST_PCN_I = 6 WHERE S_ID = ?", {id});
        for (const char *alias : Aliases) {
            const QString from = env.dbFile(alias);
            db::disconnect(env.db(alias).connectionName());
            QFile::remove(fileOf(dir, alias));
            if (!QFile::copy(from, fileOf(dir, alias))) {
                std::fprintf(stderr, "cannot copy %s\n", qPrintable(from));
                return 1;
            }
        }
    }
    QFile idFile(dir + "/document");
    if (!idFile.open(QIODevice::WriteOnly) || idFile.write(id.toUtf8()) < 0)
        return 1;
    std::printf("prepared %s with %d lines\n", qPrintable(id), lines);
    return 0;
}

QString documentId(const QString &dir)
{
    QFile f(dir + "/document");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

// Round n prices every line at 2 + n % 97 / 100 (so each round's price
// differs from the last one's); the line's total, taxes and the header sums
// follow in the same transaction.
double priceOf(qint64 round)
{
    return 2 + double(round % 97) / 100;
}

int write(const QString &dir)
{
    const Connections c = open(dir);
    AppPath = dir;
    DEFAULT_STORE = "S01";
    movements::RegisterMovementKinds();
    ui::ScriptedDialogs dialogs;
    TdmTransferOut dm(c.sys, c.app, c.stk);
    dm.Store = "S01";
    const QString id = documentId(dir);
    dm.CurrentId = id;
    // on from the round the last run committed
    const double last = db::scalar(c.stk, "SELECT MAX(S_PRICE) FROM STK_SLEDGER WHERE S_ID = ?", {id}).toDouble();
    qint64 round = last >= 2 ? qint64(std::llround((last - 2) * 100)) + 1 : 0;
    for (;; ++round) {
        const double price = priceOf(round);
        const bool done = documents::WriteDocument(dm, id, "H", [&](documents::DocumentWriter &w) {
            for (const db::Row &r : w.Lines("S_SEQNO, S_QTY"))
                w.SetLine(r.at(0).toInt(), {{"S_PRICE", price}, {"S_TOTAL", r.at(1).toDouble() * price}});
            movements::WriteLineTaxes(w);
            dm.UpdateTotals(w);
        });
        if (!done) {
            std::fprintf(stderr, "round %lld refused: %s\n", round, qPrintable(dialogs.last()));
            return 1;
        }
        std::printf("round %lld\n", round);
        std::fflush(stdout);
    }
}

int read(const QString &dir)
{
    const Connections c = open(dir);
    const QString id = documentId(dir);
    qint64 cells = 0;
    // every row and column of the touched tables, as a user's listing reads them
    for (const char *table : {"STK_SLEDGER", "STK_MLEDGER", "MAS_STOCK"}) {
        const db::Database on = QString(table).startsWith("MAS_") ? c.app : c.stk;
        for (const db::Row &r : db::rows(on, QStringLiteral("SELECT * FROM %1").arg(table)))
            cells += qint64(r.size());
    }
    // one round is one transaction: every line carries the same price, its
    // total and its taxes computed on that total, and the header the sums
    const std::vector<db::Row> lines =
        db::rows(c.stk, "SELECT S_SEQNO, S_QTY, S_PRICE, S_TOTAL, S_GST_AMT_O, S_GST_TAX_O FROM STK_SLEDGER"
                        " WHERE S_ID = ? ORDER BY S_SEQNO",
                 {id});
    if (lines.empty()) {
        std::printf("no lines\n");
        return 1;
    }
    const double price = lines.front().at(2).toDouble();
    double total = 0, tax = 0;
    for (const db::Row &r : lines) {
        const double lineTotal = r.at(3).toDouble();
        if (std::abs(r.at(2).toDouble() - price) > 1e-9 || std::abs(lineTotal - r.at(1).toDouble() * price) > 0.005 ||
            std::abs(r.at(4).toDouble() - lineTotal) > 0.005 ||
            std::abs(r.at(5).toDouble() - std::round(lineTotal * 6) / 100) > 0.011) {
            std::printf("line %d is not of one round: price %g (first line %g), total %g, taxed amount %g, tax %g\n",
                        r.at(0).toInt(), r.at(2).toDouble(), price, lineTotal, r.at(4).toDouble(),
                        r.at(5).toDouble());
            return 1;
        }
        total += lineTotal;
        tax += r.at(5).toDouble();
    }
    const double header =
        db::scalar(c.stk, "SELECT S_NETTOTAL FROM STK_MLEDGER WHERE S_ID = ?", {id}).toDouble();
    if (std::abs(header - (total + tax)) > 0.011) {
        std::printf("the header's total %g is not the lines' %g\n", header, total + tax);
        return 1;
    }
    std::printf("read %lld cells; %zu lines at %g\n", cells, lines.size(), price);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: kill_writer prepare DIR LINES | write DIR | read DIR\n");
        return 2;
    }
    const QString dir = QDir(args[2]).absolutePath();
    int result = 2;
    try {
        if (args[1] == "prepare") {
            // the databases are made by the test environment's engine, then
            // copied under DIR for the program's engine configuration
            result = prepare(dir, args.value(3).toInt() > 0 ? args.value(3).toInt() : 5000);
        } else {
            QString error;
            if (!prepareEngine(dir, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 2;
            }
            result = args[1] == "write" ? write(dir) : args[1] == "read" ? read(dir) : 2;
        }
    } catch (const std::exception &e) {
        std::printf("failed: %s\n", e.what());
        result = 1;
    }
    for (const QString &name : db::connectionNames())
        db::disconnect(name);
    return result;
}
