#pragma once
// The soak's raw clerk (DRAVLIN_SOAK_RAW=1): the same documents as the
// program's clerk, written by plain statements of its own on the same
// databases, in the same steps and transactions, with only the rows a
// document's stock needs. It tells what the engine writes for the work
// alone, so that the program's page writes a document can be set against it.
//
// What it writes, step by step (stk: the stock database, app: the
// application database, sys: the system database):
//
// - new document, one stk transaction: the numbering row of the store and
//   letter (STK_REFERENCE) raised by one in SQL (made at its first number),
//   and the header row (STK_MLEDGER, status "H") with the columns a new
//   document of the kind gets, the destination or supplier included.
// - lines, one stk transaction: each line's store average cost read from its
//   balance row (STK_MOVEMENT) and its item's texts from the item master
//   (app, a read), the lines inserted (STK_SLEDGER, the program's rows a
//   block), and the header's totals written once, by a write that also finds
//   the header still held.
// - posting: the store mark of each store the document moves (MAS_STORE's
//   document flag in sys), taken by a conditional update in a transaction of
//   its own, stores in code order, waited for as the program waits; then one
//   transaction over the databases the kind writes:
//   adjustment (stk): the header's status, user, time and date; one increment
//     a line of the balance row's quantity, adjustment counter and its cost
//     twin at the row's average, year twins, write time; the lines' status
//     and date;
//   transfer (stk): the header as above; a line's increments of the source's
//     transfer-out counters and the destination's transfer-in counters (cost
//     the line's cost total); the lines' status and date;
//   receiving (stk, and app with two-phase commit only when an item has no
//     row of the supplier yet): the header as above; a line's increments of
//     the balance, the receive counters and their cost and year twins, with
//     the last purchase date and cost; the supplier's last-receipt row of the
//     item (STK_STOCK_SUPP); the item's supplier row (app) where none is; the
//     lines' status, date, invoice and account and their tax code columns;
//   and the marks let go, each in a transaction of its own.
// - sales update: the store's sales flag (MAS_STORE, sys) taken in its own
//   transaction, tried three times as the window's run and its reruns try
//   it; one stk snapshot transaction: the store's unposted till lines
//   summed by item, the balance rows decreased with the sales counters, cost,
//   discount and amount twins and the last sale date raised, the lines and
//   the receipts marked posted, and the store's date row given the latest
//   close date (and its rerun flag cleared) in one write; the flag let go.
//
// Left out as only the program's: the holder rows beside the store marks,
// locked re-reads of the header and the balance rows, the re-reads for
// display, the header's status guard in a write of its own, the sales
// run's preparing and locking writes of the date row, the history database
// and the application database in transactions that write nothing there,
// activity and statement logs.
//
// Two of them can be put back, to measure what each costs:
// DRAVLIN_SOAK_RAW_HOLDERS=1 writes the holder row (MAS_STORE_LOCK) in each
// mark's transactions as the program does, and DRAVLIN_SOAK_RAW_ALL_DATABASES=1
// runs a receiving's transaction over the stock, application and history
// databases (two-phase commit) whatever it writes, as the program does.
#include "documents/DocumentKind.h"
#include "documents/DocumentPosting.h"
#include "platform/db/BatchStatement.h"
#include "platform/db/Errors.h"
#include "platform/db/SharedRows.h"
#include "platform/db/Sql.h"
#include "platform/db/WriteConflicts.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace soakraw {

// A document the raw clerk made, as it keeps it until its posting.
struct Document {
    QString id, letter, store, storeTo, refNo;
    QDate date;
    std::vector<documents::LineInput> lines;
};

class RawClerk {
public:
    RawClerk(db::Database sys, db::Database app, db::Database stk, QString user, int storeWaitMs)
        : m_sys(sys), m_app(app), m_stk(stk), m_user(std::move(user)), m_storeWaitMs(storeWaitMs),
          m_holders(qEnvironmentVariableIntValue("DRAVLIN_SOAK_RAW_HOLDERS") == 1)
    {
        if (qEnvironmentVariableIntValue("DRAVLIN_SOAK_RAW_ALL_DATABASES") == 1)
            m_his = db::connect("CoRawHis" + m_user, "POSHIS");
    }

    // A new held document of `letter` in `store`; empty when its number
    // could not be drawn. `storeTo`: a transfer's destination.
    QString newDocument(const QString &letter, const QString &store, const QString &storeTo = QString())
    {
        Document d{QString(), letter, store, storeTo, QString(), QDate::currentDate(), {}};
        QStringList columns{"S_ID",     "S_STORE_FROM",     "S_DOCUMENT", "S_REFNO", "S_STORE_KEY",
                            "S_SUB_DOCUMENT", "S_DATE", "S_STATUS",   "S_USER",  "S_APPROVE_NAME_1",
                            "S_UPDATE", "S_QTY",            "S_COSTTOTAL", "S_TOTAL"};
        QVariantList values{QString(), store, letter, QString(), QStringLiteral("S01"),
                            letter == "A" ? QStringLiteral("AQ") : QString(), QDateTime(d.date, QTime(0, 0)),
                            QStringLiteral("H"), m_user, QStringLiteral("G1"), QDateTime::currentDateTime(), 0.0, 0.0, 0.0};
        const auto add = [&](const char *column, const QVariant &value) {
            columns << QString::fromLatin1(column);
            values << value;
        };
        if (letter == "O") {
            add("S_STORE_TO", storeTo);
            add("S_COSTNETTTL", 0.0);
            add("S_NETTOTAL", 0.0);
        } else if (letter == "R") {
            add("S_SUPPLIER", QStringLiteral("SUP1"));
            add("S_TRANSIT", QStringLiteral("F"));
            add("S_REFNO_CALL", QStringLiteral("0000000000"));
            add("S_PRINTLABEL", QStringLiteral("T"));
            add("S_SALESPERSON", m_user);
            add("S_NETTOTAL", 0.0);
            add("S_COSTDISC", 0.0);
            add("S_COSTTTLDISC", 0.0);
            add("S_COSTNETTTL", 0.0);
        }
        const QString insert = "INSERT INTO STK_MLEDGER (" + columns.join(", ") + ") VALUES (" +
                               QStringList(columns.size(), QStringLiteral("?")).join(", ") + ")";
        // a clerk drawing the same store's number at once is waited for, then
        // drawn after (its change ended the wait as a conflict)
        for (int attempt = 1; attempt <= 20; ++attempt) {
            try {
                db::Transaction tx(m_stk);
                const QVariantList key{store, letter};
                if (db::exec(m_stk,
                             "UPDATE STK_REFERENCE SET S_REFNO = LPAD(CAST(CAST(S_REFNO AS BIGINT) + 1 AS VARCHAR(10)),"
                             " 10, '0') WHERE S_STORE_FROM = ? AND S_DOCUMENT = ?",
                             key) == 0)
                    db::exec(m_stk, "INSERT INTO STK_REFERENCE (S_STORE_FROM, S_DOCUMENT, S_REFNO) VALUES (?, ?, ?)",
                             key + QVariantList{QStringLiteral("0000000001")});
                d.refNo = db::scalar(m_stk, "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = ? AND S_DOCUMENT = ?",
                                     key)
                              .toString();
                d.id = store + "-" + letter + "-" + d.refNo + "-S01";
                values[0] = d.id;
                values[3] = d.refNo;
                db::exec(m_stk, insert, values);
                tx.commit();
                m_documents[d.id] = d;
                return d.id;
            } catch (const db::KeyViolation &) {
                // another clerk made the first numbering row: drawn again
            } catch (const db::LockTimeout &e) {
                if (!db::isUpdateConflict(e) && !db::isDeadlock(e))
                    throw;
            }
        }
        return QString();
    }

    // The lines of document `id`, in one transaction.
    void addLines(const QString &id, const std::vector<documents::LineInput> &lines)
    {
        Document &d = m_documents.at(id);
        QStringList keys;
        for (const documents::LineInput &l : lines)
            if (!keys.contains(l.plulinkid))
                keys << l.plulinkid;
        QStringList columns{"S_ID",     "S_SEQNO",  "S_DOCUMENT", "S_REFNO",     "S_STORE",   "S_DATE",
                            "S_STATUS", "S_PLUCODE", "S_LINKCODE", "S_PLULINKID", "S_BARCODE", "S_QTY",
                            "S_COST",   "S_COSTTOTAL", "S_AVGCOST", "S_PRICE",   "S_TOTAL",   "S_REASON",
                            "S_DESC",   "S_COLOR",  "S_SIZE",     "S_BRAND",     "S_CATEGORY", "S_DEPARTMENT",
                            "S_GROUP"};
        // the kind's own columns of a line, as its line rules fill them
        if (d.letter == "O")
            columns << "S_STORE_TO" << "S_GST_AMT_O" << "S_GST_TAX_O" << "S_GST_PRICE" << "S_GST_AMT_I"
                    << "S_GST_TAX_I" << "S_GST_COST";
        else if (d.letter == "R")
            columns << "S_SUPPLIER" << "S_LABELQTY" << "S_GST_AMT_I" << "S_GST_TAX_I" << "S_GST_COST";
        const QString insert = "INSERT INTO STK_SLEDGER (" + columns.join(", ") + ") VALUES (" +
                               QStringList(columns.size(), QStringLiteral("?")).join(", ") + ")";
        db::Transaction tx(m_stk);
        QHash<QString, double> average;
        for (const db::Row &r : keyed(m_stk, "SELECT S_PLULINKID, S_AVGCOST FROM STK_MOVEMENT WHERE S_STORE = ? AND",
                                      "S_PLULINKID", {d.store}, keys))
            average.insert(r.at(0).toString(), r.at(1).toDouble());
        QHash<QString, db::Row> texts;
        for (const db::Row &r : keyed(m_app,
                                      "SELECT M_PLULINKID, M_DESC, M_COLOR, M_SIZE, M_BRAND, M_CATEGORY, M_DEPARTMENT,"
                                      " M_GROUP FROM MAS_STOCK WHERE",
                                      "M_PLULINKID", {}, keys))
            texts.insert(r.at(0).toString(), r.mid(1));
        db::BatchStatement batch(m_stk, insert, columnTypes("STK_SLEDGER", columns), db::RowsPerBlockFor(m_stk));
        int seqNo = int(d.lines.size());
        double qty = 0, costTotal = 0;
        const QDateTime day(d.date, QTime(0, 0));
        for (const documents::LineInput &l : lines) {
            const double total = std::round(l.qty * l.cost * 10000.0) / 10000.0;
            QVariantList row{id,     ++seqNo,     d.letter,   d.refNo, d.store, day, QStringLiteral("H"),
                             l.plucode, l.linkcode, l.plulinkid, l.barcode, l.qty, l.cost, total,
                             average.value(l.plulinkid), l.price, l.qty * l.price, l.reason};
            row << texts.value(l.plulinkid, db::Row(7));
            if (d.letter == "O")
                row << d.storeTo << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
            else if (d.letter == "R")
                row << QStringLiteral("SUP1") << l.qty << total << 0.0 << total;
            batch.add(row);
            qty += l.qty;
            costTotal += total;
            d.lines.push_back(l);
        }
        batch.flush();
        QString sets = QStringLiteral("S_QTY = ?, S_COSTTOTAL = ?, S_TOTAL = 0");
        QVariantList values{qty, costTotal};
        if (d.letter == "O") {
            sets += QStringLiteral(", S_COSTNETTTL = ?, S_NETTOTAL = 0");
            values << costTotal;
        }
        values << id;
        if (db::exec(m_stk, "UPDATE STK_MLEDGER SET " + sets + " WHERE S_ID = ? AND S_STATUS = 'H'", values) != 1)
            throw std::runtime_error("the raw clerk's held document is gone");
        tx.commit();
    }

    // Posts document `id`. Refused (nothing written) when a store stayed busy;
    // RolledBack when the transaction failed (`said` tells why).
    documents::PostingResult post(const QString &id, QString *said)
    {
        const Document &d = m_documents.at(id);
        QStringList stores{d.store};
        if (!d.storeTo.isEmpty())
            stores << d.storeTo;
        stores.removeDuplicates();
        stores.sort();
        QStringList held;
        const auto release = [&] {
            for (const QString &store : held)
                letGo(store, "M_DOCUMENT_UPDATE", QString());
        };
        for (const QString &store : stores) {
            if (!take(store, "M_DOCUMENT_UPDATE", d.letter, m_storeWaitMs)) {
                release();
                *said = documents::StoreLockedText;
                return documents::PostingResult::Refused;
            }
            held << store;
        }
        // items without a row of the supplier: the application database
        // joins the transaction only for them
        QStringList newSupplierRows;
        if (d.letter == "R") {
            QStringList keys;
            for (const documents::LineInput &l : d.lines)
                keys << l.plulinkid;
            keys.removeDuplicates();
            QSet<QString> known;
            for (const db::Row &r : keyed(m_app, "SELECT M_PLULINKID FROM MAS_STOCK_SUPP WHERE M_SUPPLIER = ? AND",
                                          "M_PLULINKID", {QStringLiteral("SUP1")}, keys))
                known.insert(r.at(0).toString());
            for (const QString &k : keys)
                if (!known.contains(k))
                    newSupplierRows << k;
        }
        documents::PostingResult result = documents::PostingResult::RolledBack;
        for (int attempt = 1; attempt <= 5; ++attempt) {
            try {
                std::vector<db::Database> databases{m_stk};
                if (d.letter == "R" && m_his.isValid())
                    databases = {m_stk, m_app, m_his};
                else if (!newSupplierRows.isEmpty())
                    databases.push_back(m_app);
                db::Transaction tx(databases);
                write(d, newSupplierRows);
                tx.commit();
                result = documents::PostingResult::Done;
                break;
            } catch (const db::LockTimeout &e) {
                *said = e.text();
                if (attempt == 5)
                    break;
                QThread::msleep(QRandomGenerator::global()->bounded(20, 60) * attempt);
            } catch (const std::exception &e) {
                *said = QString::fromUtf8(e.what());
                break;
            }
        }
        release();
        if (result == documents::PostingResult::Done)
            m_documents.erase(id);
        return result;
    }

    struct SalesOutcome {
        int busy = 0;          // tries that found the store busy
        bool posted = false;
        int receipts = 0;
        QString failure;       // a transaction that failed
    };

    // The store's till receipts of `close`'s day posted, as a sales update run
    // over that store and day posts them.
    SalesOutcome salesUpdate(const QString &store, const QDateTime &close)
    {
        SalesOutcome out;
        const QDateTime from = close.date().startOfDay(), after = close.date().addDays(1).startOfDay();
        for (int tries = 0; tries < 3 && !out.posted; ++tries) {
            if (!take(store, "M_SALES_UPDATE", QStringLiteral("T"), 0)) {
                ++out.busy;
                continue;
            }
            try {
                db::Transaction tx(m_stk, db::Isolation::Snapshot);
                const QVariantList range{store, from, after};
                const QString lines = QStringLiteral(
                    "SDTL_STORE = ? AND SDTL_CLOSEDATE >= ? AND SDTL_CLOSEDATE < ?"
                    " AND SDTL_STATUS IN ('NS', 'RD', 'HB', 'LO', 'LR') AND SDTL_UPDATE <> 'T'");
                const std::vector<db::Row> groups =
                    db::rows(m_stk,
                             "SELECT SDTL_PLULINKID, SUM(SDTL_QTY), SUM(SDTL_QTY * SDTL_UNITCOST), SUM(SDTL_DISCAMT),"
                             " SUM(SDTL_NETPRICE), MAX(SDTL_CLOSEDATE) FROM POS_SALESDTL WHERE " +
                                 lines + " GROUP BY SDTL_PLULINKID",
                             range);
                db::BatchStatement sale(
                    m_stk,
                    "UPDATE STK_MOVEMENT SET S_SALE = S_SALE + ?, S_YSALE = S_YSALE + ?, S_DSALE = S_DSALE + ?,"
                    " S_SALE_COST = S_SALE_COST + ?, S_YSALE_COST = S_YSALE_COST + ?, S_DSALE_COST = S_DSALE_COST + ?,"
                    " S_SALE_DISC = S_SALE_DISC + ?, S_YSALE_DISC = S_YSALE_DISC + ?, S_SALE_AMT = S_SALE_AMT + ?,"
                    " S_YSALE_AMT = S_YSALE_AMT + ?, S_BALANCE = S_BALANCE - ?, S_UPDATE = ?,"
                    " S_LSDATE = CASE WHEN S_LSDATE IS NULL OR S_LSDATE < ? THEN ? ELSE S_LSDATE END"
                    " WHERE S_STORE = ? AND S_PLULINKID = ?",
                    columnTypes("STK_MOVEMENT", {"S_SALE", "S_YSALE", "S_DSALE", "S_SALE_COST", "S_YSALE_COST",
                                                 "S_DSALE_COST", "S_SALE_DISC", "S_YSALE_DISC", "S_SALE_AMT",
                                                 "S_YSALE_AMT", "S_BALANCE", "S_UPDATE", "S_LSDATE", "S_LSDATE",
                                                 "S_STORE", "S_PLULINKID"}),
                    db::RowsPerBlockFor(m_stk));
                const QDateTime now = QDateTime::currentDateTime();
                QDateTime latest;
                for (const db::Row &g : groups) {
                    const double q = g.at(1).toDouble(), cost = g.at(2).toDouble(), disc = g.at(3).toDouble(),
                                 net = g.at(4).toDouble();
                    const QDateTime day = g.at(5).toDateTime().date().startOfDay();
                    sale.add({q, q, q, cost, cost, cost, disc, disc, net, net, q, now, day, day, store, g.at(0)});
                    if (!latest.isValid() || latest < g.at(5).toDateTime())
                        latest = g.at(5).toDateTime();
                }
                sale.flush();
                db::exec(m_stk, "UPDATE POS_SALESDTL SET SDTL_UPDATE = 'T' WHERE " + lines, range);
                out.receipts = db::exec(m_stk,
                                        "UPDATE POS_SALES SET SALES_UPDATE = 'T' WHERE SALES_STORE = ?"
                                        " AND SALES_CLOSEDATE >= ? AND SALES_CLOSEDATE < ?"
                                        " AND SALES_STATUS IN ('NS', 'RD', 'HB', 'LO', 'LR') AND SALES_UPDATE <> 'T'",
                                        range);
                if (latest.isValid())
                    db::exec(m_stk,
                             "MERGE INTO STK_DATE_UPDATE D USING (SELECT CAST(? AS VARCHAR(6)) AS S_STORE,"
                             " CAST(? AS TIMESTAMP) AS S_UPDATE FROM RDB$DATABASE) N ON D.S_STORE = N.S_STORE"
                             " WHEN MATCHED THEN UPDATE SET S_SALES_UPDATE = 'F', S_UPDATE = CASE WHEN D.S_UPDATE"
                             " IS NULL OR D.S_UPDATE < N.S_UPDATE THEN N.S_UPDATE ELSE D.S_UPDATE END"
                             " WHEN NOT MATCHED THEN INSERT (S_STORE, S_UPDATE, S_SALES_UPDATE)"
                             " VALUES (N.S_STORE, N.S_UPDATE, 'F')",
                             {store, latest});
                tx.commit();
                out.posted = true;
            } catch (const std::exception &e) {
                out.failure = QString::fromUtf8(e.what());
                out.receipts = 0;
            }
            letGo(store, "M_SALES_UPDATE", QStringLiteral("F"));
            if (!out.failure.isEmpty())
                break;
        }
        return out;
    }

private:
    // How each bound value of a block of rows is declared: as its column is.
    static QStringList columnTypes(const QString &table, const QStringList &columns)
    {
        QStringList out;
        for (const QString &c : columns)
            out << "TYPE OF COLUMN " + table + "." + c;
        return out;
    }

    // Rows of `select` ("... WHERE ... AND" or "... WHERE") for `keys` of
    // `keyColumn`, 64 keys a statement as the program reads from a server.
    // (One statement of up to 512 keys made each document cost about 27
    // more page writes of the application database with eight clerks, and
    // none with one: measured, not explained.)
    static std::vector<db::Row> keyed(db::Database c, const QString &select, const QString &keyColumn,
                                      const QVariantList &leading, const QStringList &keys)
    {
        constexpr int slice = 64;
        std::vector<db::Row> all;
        for (qsizetype at = 0; at < keys.size(); at += slice) {
            const db::InList in = db::inList(keys.mid(at, slice));
            std::vector<db::Row> rows =
                db::rows(c, select + " " + keyColumn + " IN (" + in.marks + ")", leading + in.values);
            all.insert(all.end(), rows.begin(), rows.end());
        }
        return all;
    }

    // The posting's writes, inside its transaction.
    void write(const Document &d, const QStringList &newSupplierRows)
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime day(d.date, QTime(0, 0));
        if (db::exec(m_stk,
                     "UPDATE STK_MLEDGER SET S_STATUS = 'P', S_USER_POST = ?, S_UPDATE = ?, S_DATE = ?"
                     " WHERE S_ID = ? AND S_STATUS = 'H'",
                     {m_user, now, day, d.id}) != 1)
            throw std::runtime_error("the raw clerk's document was not held");
        const auto types = [](const QStringList &columns) { return columnTypes("STK_MOVEMENT", columns); };
        const int block = db::RowsPerBlockFor(m_stk);
        if (d.letter == "A") {
            db::BatchStatement adjust(
                m_stk,
                "UPDATE STK_MOVEMENT SET S_BALANCE = S_BALANCE + ?, S_ADJUST = S_ADJUST + ?,"
                " S_ADJUST_COST = S_ADJUST_COST + ? * S_AVGCOST, S_YADJUST = S_YADJUST + ?,"
                " S_YADJUST_COST = S_YADJUST_COST + ? * S_AVGCOST, S_UPDATE = ? WHERE S_STORE = ? AND S_PLULINKID = ?",
                types({"S_BALANCE", "S_ADJUST", "S_AVGCOST", "S_YADJUST", "S_AVGCOST", "S_UPDATE", "S_STORE",
                       "S_PLULINKID"}),
                block);
            for (const documents::LineInput &l : d.lines)
                adjust.add({l.qty, l.qty, l.qty, l.qty, l.qty, now, d.store, l.plulinkid});
            adjust.flush();
        } else if (d.letter == "O") {
            const auto side = [&](const char *q, const char *c, const char *yq, const char *yc) {
                return std::make_unique<db::BatchStatement>(
                    m_stk,
                    QStringLiteral("UPDATE STK_MOVEMENT SET S_BALANCE = S_BALANCE + ?, %1 = %1 + ?, %2 = %2 + ?,"
                                   " %3 = %3 + ?, %4 = %4 + ?, S_UPDATE = ? WHERE S_STORE = ? AND S_PLULINKID = ?")
                        .arg(q, c, yq, yc),
                    types({"S_BALANCE", q, c, yq, yc, "S_UPDATE", "S_STORE", "S_PLULINKID"}), block);
            };
            const auto out = side("S_TRFOUT", "S_TRFOUT_COST", "S_YTRFOUT", "S_YTRFOUT_COST");
            const auto in = side("S_TRFIN", "S_TRFIN_COST", "S_YTRFIN", "S_YTRFIN_COST");
            for (const documents::LineInput &l : d.lines) {
                const double c = std::round(l.qty * l.cost * 10000.0) / 10000.0;
                out->add({-l.qty, l.qty, c, l.qty, c, now, d.store, l.plulinkid});
                in->add({l.qty, l.qty, c, l.qty, c, now, d.storeTo, l.plulinkid});
            }
            out->flush();
            in->flush();
        } else {
            db::BatchStatement receive(
                m_stk,
                "UPDATE STK_MOVEMENT SET S_BALANCE = S_BALANCE + ?, S_RECEIVE = S_RECEIVE + ?,"
                " S_YRECEIVE = S_YRECEIVE + ?, S_RECEIVE_COST = S_RECEIVE_COST + ?,"
                " S_YRECEIVE_COST = S_YRECEIVE_COST + ?, S_LPDATE = ?, S_LPCOST = ?, S_UPDATE = ?"
                " WHERE S_STORE = ? AND S_PLULINKID = ?",
                types({"S_BALANCE", "S_RECEIVE", "S_YRECEIVE", "S_RECEIVE_COST", "S_YRECEIVE_COST", "S_LPDATE",
                       "S_LPCOST", "S_UPDATE", "S_STORE", "S_PLULINKID"}),
                block);
            for (const documents::LineInput &l : d.lines) {
                const double c = std::round(l.qty * l.cost * 10000.0) / 10000.0;
                receive.add({l.qty, l.qty, l.qty, c, c, day, l.cost, now, d.store, l.plulinkid});
            }
            receive.flush();
            // the supplier's last receipt of each item: another store's
            // receiving may make or change the row at the same moment
            const QString lastReceipt = QStringLiteral(
                "UPDATE OR INSERT INTO STK_STOCK_SUPP (S_PLULINKID, S_SUPPLIER, S_PLUCODE, S_LINKCODE, S_LPDATE,"
                " S_LPCOST, S_STORE, S_QTY, S_REFNO, S_UPDATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                " MATCHING (S_PLULINKID, S_SUPPLIER)");
            for (const documents::LineInput &l : d.lines) {
                const QVariantList values{l.plulinkid, QStringLiteral("SUP1"), l.plucode, l.linkcode, day, l.cost,
                                          d.store, l.qty, d.refNo, now};
                db::againOverCommittedChange(5, [&] {
                    if (!db::insertUnlessPresent(m_stk, lastReceipt, values))
                        db::exec(m_stk, lastReceipt, values);
                });
            }
            const QDateTime never(QDate(2050, 1, 1), QTime(0, 0)), always(QDate(1980, 1, 1), QTime(0, 0));
            for (const documents::LineInput &l : d.lines)
                if (newSupplierRows.contains(l.plulinkid))
                    db::insertUnlessPresent(
                        m_app,
                        "INSERT INTO MAS_STOCK_SUPP (M_PLULINKID, M_PLUCODE, M_LINKCODE, M_SUPPLIER, M_CS_ROW, M_CS_COL,"
                        " M_ORDERCOST, M_ORDERCOST2, M_COSTDATE2, M_SPCORDERCOST, M_DATEFROM, M_DATETO, M_COUNTRY,"
                        " M_CURRENCY) VALUES (?, ?, ?, 'SUP1', 0, 0, ?, 0, ?, 0, ?, ?, '', '')",
                        {l.plulinkid, l.plucode, l.linkcode, l.cost, never, always, always});
        }
        if (d.letter == "R")
            db::exec(m_stk,
                     "UPDATE STK_SLEDGER SET S_EXPIRED = ?, S_STATUS = 'P', S_INVOICENO = '', S_ACCTCODE = '',"
                     " S_GST_CODE_I = '', S_GST_TRANS_I = '', S_GST_TYPE_I = '' WHERE S_ID = ?",
                     {day, d.id});
        else
            db::exec(m_stk, "UPDATE STK_SLEDGER SET S_EXPIRED = ?, S_STATUS = 'P' WHERE S_ID = ?", {day, d.id});
    }

    // Takes the store's flag `column` (a document's letter, or the sales
    // flag "T") by a conditional write in a transaction of its own, while
    // neither flag is set; a busy store is looked at again, more sparsely,
    // for up to `waitMs`.
    bool take(const QString &store, const char *column, const QString &value, int waitMs)
    {
        const QString sql = QStringLiteral("UPDATE MAS_STORE SET %1 = ? WHERE M_CODE = ?"
                                           " AND COALESCE(M_SALES_UPDATE, 'F') <> 'T'"
                                           " AND CHAR_LENGTH(COALESCE(M_DOCUMENT_UPDATE, '')) = 0")
                                .arg(QLatin1String(column));
        QElapsedTimer waited;
        waited.start();
        for (int look = 1;; ++look) {
            try {
                db::Transaction tx(m_sys);
                const int rows = db::exec(m_sys, sql, {value, store});
                if (rows == 1 && m_holders)
                    db::exec(m_sys,
                             "UPDATE OR INSERT INTO MAS_STORE_LOCK (M_CODE, M_ATTACHMENT, M_TAKEN)"
                             " VALUES (?, CURRENT_CONNECTION, CURRENT_TIMESTAMP) MATCHING (M_CODE)",
                             {store});
                tx.commit();
                if (rows == 1)
                    return true;
            } catch (const db::LockTimeout &) {
                // another clerk wrote the flag at the same moment: busy
            }
            const qint64 left = waitMs - waited.elapsed();
            if (left <= 0)
                return false;
            const int pause = QRandomGenerator::global()->bounded(20, 60) * std::min(look, 5);
            QThread::msleep(ulong(std::min<qint64>(pause, left)));
        }
    }

    void letGo(const QString &store, const char *column, const QString &value)
    {
        for (int attempt = 1;; ++attempt) {
            try {
                db::Transaction tx(m_sys);
                db::exec(m_sys, QStringLiteral("UPDATE MAS_STORE SET %1 = ? WHERE M_CODE = ?").arg(QLatin1String(column)),
                         {value, store});
                if (m_holders)
                    db::exec(m_sys, "UPDATE MAS_STORE_LOCK SET M_ATTACHMENT = NULL WHERE M_CODE = ?", {store});
                tx.commit();
                return;
            } catch (const db::LockTimeout &) {
                if (attempt == 3)
                    throw;
            }
        }
    }

    db::Database m_sys, m_app, m_stk;
    db::Database m_his;   // only with DRAVLIN_SOAK_RAW_ALL_DATABASES=1
    QString m_user;
    int m_storeWaitMs;
    bool m_holders;
    std::map<QString, Document> m_documents;
};

} // namespace soakraw
