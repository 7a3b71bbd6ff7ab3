/*
 * Closes a month or a year for a set of stores: it moves the stock snapshots on, purges old rows
 * from the stock and history databases, copies month-end rows into yearly archive files first when
 * archiving is on, and records the period as closed. Settings, entered period and purge date are
 * worked out by small functions beforehand and reach the work in a ClosingPass. RunClosingPass
 * checks it and calls runPassOnce, which locks and inserts the period rows, lets Pass do the
 * steps, writes the memo and commits both databases together. Archive files have transactions of
 * their own, so what they received survives a pass that fails.
 */
#include "period/PeriodClose.h"

#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/db/WriteConflicts.h"
#include "platform/ini/IniFile.h"
#include "platform/numbers/Dates.h"
#include "platform/numbers/Numbers.h"
#include "platform/os/Paths.h"
#include "shell/DbUpgrade.h"

#include <QDir>
#include <QRegularExpression>
#include <climits>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUuid>
#include <map>

namespace period {

using stock::ClosingKind;

namespace {

const QString General = QStringLiteral("GENERAL");
const QString Crlf = QStringLiteral("\r\n");
// Our own text: the pass met other workstations' closings of its stores on
// every try.
const QString CollidedText =
    QStringLiteral("Another workstation is closing the same store at this moment.\r\n"
                   "Nothing was closed: run the closing again when it has finished.");

// One bound value per store, in list order. The result goes with a BoundList of the same size, so
// both must come from the same store list.
QVariantList values(const QStringList &stores)
{
    QVariantList v;
    for (const QString &s : stores)
        v << s;
    return v;
}

QString shown(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// ---- dates -----------------------------------------------------------------------------

QDate MonthClosingDate(const QDate &entered)
{
    // Steps to the first of the next month and back one day, so month lengths and leap years need
    // no table: 15/02/2024 gives 01/02, then 01/03, then 29/02/2024.
    return QDate(entered.year(), entered.month(), 1).addMonths(1).addDays(-1);
}

QDate YearClosingDate(int year)
{
    return QDate(year + 1, 1, 1).addDays(-1);
}

// The closing month counts as one of the months kept, hence the minus one. Closing 31/12/2024 with
// 18 months goes back 17 months to 01/07/2023, so rows up to 30/06/2023 may go. With 1 month, only
// the closing month stays and the result is 30/11/2024.
QDate PurgeUntilDate(const QDate &closing, int monthsToKeep)
{
    const QDate firstKept = QDate(closing.year(), closing.month(), 1).addMonths(-(monthsToKeep - 1));
    return firstKept.addDays(-1);
}

std::optional<int> WholeNumber(const QString &text)
{
    bool ok = false;
    // The limits of int are handed over because the 64-bit result is narrowed to int on return.
    const qint64 n = numbers::readWhole(text, &ok, INT_MIN, INT_MAX);
    if (!ok)
        return std::nullopt;
    return int(n);
}

// Has three outcomes for the caller to tell apart: an empty box sets neither closing nor refusal,
// a text that cannot be read or a period still ahead sets refusal, and a usable period sets
// closing to its last day.
ClosingPeriod ReadClosingPeriod(stock::ClosingKind kind, const QString &text, const QDate &today)
{
    const bool month = kind == ClosingKind::Month;
    const QString field = month ? QStringLiteral("Now Closing Month") : QStringLiteral("Now Closing Year");
    ClosingPeriod p;
    // the entry's mask leaves its "/" in an empty box: no digit, no period
    if (QString(text).remove(QLatin1Char('/')).remove(QLatin1Char('_')).trimmed().isEmpty())
        return p;
    QDate closing;
    if (month) {
        const QDate first = dates::monthYear(text);
        if (first.isValid())
            closing = MonthClosingDate(first);
    } else if (const std::optional<int> y = dates::year(text)) {
        closing = YearClosingDate(*y);
    }
    // Still invalid when neither branch above could read the text, so one refusal serves both
    // kinds.
    if (!closing.isValid()) {
        p.refusal = dates::refusal(text, field, month ? QStringLiteral("month (mm/yyyy)") : QStringLiteral("year (yyyy)"));
        return p;
    }
    // a period that has not begun cannot be closed: its closing would stop
    // every later closing of the store for good
    const QDate current = month ? MonthClosingDate(today) : YearClosingDate(today.year());
    // Both dates are the last day of their period, so this compares whole periods. The running
    // period itself is accepted before it ends: on 10/03/2024 the entry 03/2024 gives 31/03
    // against 31/03 and passes, while 04/2024 gives 30/04 and is refused.
    if (closing > current) {
        p.refusal = "The closing period " + closing.toString(month ? "MM/yyyy" : "yyyy") +
                    " is beyond the current period " + current.toString(month ? "MM/yyyy" : "yyyy") +
                    ".\r\nPlease type in a period that has begun.";
        return p;
    }
    p.closing = closing;
    return p;
}

// ---- settings --------------------------------------------------------------------------

ClosingSettings ReadClosingSettings(const QString &setupIni, ClosingKind kind)
{
    ClosingSettings s;
    const ini::IniFile setup(setupIni);
    const bool month = kind == ClosingKind::Month;
    // Both kinds count in months; the year closing merely has its own key. A missing key counts as
    // 18.
    const QString keepKey = month ? QStringLiteral("MONTH_TO_REMAIN") : QStringLiteral("MONTH_TO_REMAIN_Y");
    const QString keep = setup.readString(General, keepKey, QStringLiteral("18"));
    // A bad value sets refusal and leaves monthsToKeep at its default, so the caller must look at
    // refusal before using the settings. The lower limit matters: with 0, PurgeUntilDate would
    // return the last day of the closing month and the period being closed would be purged as
    // well.
    const std::optional<int> k = WholeNumber(keep);
    if (!k || *k < 1 || *k > 999)
        s.refusal = "The months to keep (" + keepKey + " in Setup.ini) are \"" + keep +
                    "\".\r\nThey must be a whole number from 1 to 999: please correct the stock setup.";
    else
        s.monthsToKeep = *k;
    // Exactly "T" switches this on; any other text, a small "t" included, counts as off.
    s.storeByStore = setup.readString(General, month ? QStringLiteral("MONTH_BY_STORE_Y")
                                                     : QStringLiteral("YEAR_BY_STORE_Y"),
                                      QStringLiteral("N")) == QLatin1String("T");
    if (month) {
        const QString list = setup.readString(General, QStringLiteral("CHECK_NOT_ALLOW_CLOSING_MONTH"),
                                              QStringLiteral("2"));
        const std::optional<int> l = WholeNumber(list);
        if (!l || *l < 0 || *l > 2) {
            // The first refusal is kept, so a wrong number of months is reported before a wrong
            // outstanding list.
            if (s.refusal.isEmpty())
                s.refusal = "The outstanding list (CHECK_NOT_ALLOW_CLOSING_MONTH in Setup.ini) is \"" + list +
                            "\".\r\nIt must be 0 (summary), 1 (detail) or 2 (none): please correct the stock setup.";
        } else {
            s.outstandingList = *l;
        }
        s.continueRefused = setup.readString(General, QStringLiteral("NOT_ALLOW_CLOSING_MONTH"),
                                             QStringLiteral("0")) == QLatin1String("1");
    }
    return s;
}

std::function<bool(const QString &key)> SetupSwitches(const QString &setupIni)
{
    // The path is captured by value, so the returned function may outlive the argument. It builds
    // a new IniFile for each key asked, not one set of switches held from the start.
    return [setupIni](const QString &key) { return ini::IniFile(setupIni).readBool(General, key, false); };
}

// ---- purges ------------------------------------------------------------------------------

const std::vector<PurgeStep> &PurgeSteps()
{
    // Each entry gives status text, month switch, year switch, table, date column, store column
    // and whether the table is in the history database. The names are joined into the SQL text
    // unbound, so they must stay constants. Five sales tables share one switch and are purged
    // together or not at all. The order counts too: Pass::run takes the last entry separately,
    // after the serial numbers, so a new step belongs before it.
    static const std::vector<PurgeStep> steps = {
        {"... Purge MIRT Closing Information (POS_CLOSEINFO) ...", "FRONT_POS_CLOSING_INFORMATION",
         "FRONT_POS_CLOSING_INFORMATION_Y", "POS_CLOSEINFO", "CI_CLOSEDATE", "CI_STORE", false},
        {"... Purge MIRT Payment Data (POS_PAYMENT) ...", "FRONT_POS_SALES_TRANSACTION",
         "FRONT_POS_SALES_TRANSACTION_Y", "POS_PAYMENT", "PYMT_CLOSEDATE", "PYMT_STORE", false},
        {"... Purge MIRT Payment Summary Data (POS_PAYSUMM) ...", "FRONT_POS_SALES_TRANSACTION",
         "FRONT_POS_SALES_TRANSACTION_Y", "POS_PAYSUMM", "PYSUMM_CLOSEDATE", "PYSUMM_STORE", false},
        {"... Purge MIRT Sales Data (POS_SALES) ...", "FRONT_POS_SALES_TRANSACTION", "FRONT_POS_SALES_TRANSACTION_Y",
         "POS_SALES", "SALES_CLOSEDATE", "SALES_STORE", false},
        {"... Purge MIRT Sales Detail Data (POS_SALESDTL) ...", "FRONT_POS_SALES_TRANSACTION",
         "FRONT_POS_SALES_TRANSACTION_Y", "POS_SALESDTL", "SDTL_CLOSEDATE", "SDTL_STORE", false},
        {"... Purge MIRT Transaction Void Data (POS_TRANSVOID) ...", "FRONT_POS_SALES_TRANSACTION",
         "FRONT_POS_SALES_TRANSACTION_Y", "POS_TRANSVOID", "TV_CLOSEDATE", "TV_STORE", false},
        {"... Purge MIRT Audit Trail (CTRAUDIT) ...", "FRONT_POS_SALES_TRANSACTION_AUDIT_ROLL",
         "FRONT_POS_SALES_TRANSACTION_AUDIT_ROLL_Y", "CTRAUDIT", "AUD_CLOSEDATE", "AUD_STORE", true},
        {"... Purge MIRT Activities Log (POS_ACTIVITIES) ...", "FRONT_POS_ACTIVITIES_LOG", "FRONT_POS_ACTIVITIES_LOG_Y",
         "POS_ACTIVITIES", "OR_DATE", "OR_STORE", true},
        {"... Purge Office Master Ledger (STK_MLEDGER) ...", "OFFICE_MASTER_LEDGER", "OFFICE_MASTER_LEDGER_Y",
         "STK_MLEDGER", "S_DATE", "S_STORE_FROM", false},
        {"... Purge Office Detail Ledger (STK_SLEDGER) ...", "OFFICE_LEDGER_DETAILS", "OFFICE_LEDGER_DETAILS_Y",
         "STK_SLEDGER", "S_DATE", "S_STORE", false},
        {"... Purge MIRT Customer Log (SAL_CUSTOMER_LOG) ...", "FRONT_POS_CUSTOMER_LOG", "FRONT_POS_CUSTOMER_LOG_Y",
         "SAL_CUSTOMER_LOG", "CB_CLOSEDATE", "CB_STORE", false},
    };
    return steps;
}

// Builds the list of what a closing will purge, with the same switch keys as PurgeSteps. A key
// changed in one place must be changed in the other, or the ticks shown no longer match what
// Pass::purge does.
std::vector<PurgeOption> CheckPurge(ClosingKind kind, const std::function<bool(const QString &)> &switchOn)
{
    struct Row {
        const char *caption;
        const char *key;   // nullptr: always ticked
    };
    static const Row month[] = {
        {"Purge Month To Date Stock Movement", nullptr},
        {"Purge Stock Take Prepared Data (If Found)", nullptr},
        {"Purge MIRT Closing Information", "FRONT_POS_CLOSING_INFORMATION"},
        {"Purge MIRT Sales Transaction", "FRONT_POS_SALES_TRANSACTION"},
        {"Purge MIRT Sales Transaction Audit Roll", "FRONT_POS_SALES_TRANSACTION_AUDIT_ROLL"},
        {"Purge MIRT Activities Log", "FRONT_POS_ACTIVITIES_LOG"},
        {"Purge Office Master Ledger", "OFFICE_MASTER_LEDGER"},
        {"Purge Office Ledger Details", "OFFICE_LEDGER_DETAILS"},
        {"Purge MIRT Customer Sales Log", "FRONT_POS_CUSTOMER_LOG"},
    };
    // There is no stock take line here because Pass::run clears the prepared stock take data at
    // month end alone.
    static const Row year[] = {
        {"Purge Year To Date Stock Movement", nullptr},
        {"Purge POS Closing Information", "FRONT_POS_CLOSING_INFORMATION_Y"},
        {"Purge POS Sales Transaction", "FRONT_POS_SALES_TRANSACTION_Y"},
        {"Purge POS Sales Transaction Audit Roll", "FRONT_POS_SALES_TRANSACTION_AUDIT_ROLL_Y"},
        {"Purge POS Activities Log", "FRONT_POS_ACTIVITIES_LOG_Y"},
        {"Purge Stock Master Ledger", "OFFICE_MASTER_LEDGER_Y"},
        {"Purge Stock Ledger Details", "OFFICE_LEDGER_DETAILS_Y"},
        {"Purge POS Customer Sales Log", "FRONT_POS_CUSTOMER_LOG_Y"},
    };
    std::vector<PurgeOption> options;
    auto add = [&](const Row &r) {
        // The test for a null key comes first, so switchOn is never asked about a row without one.
        // For the other rows switchOn must hold a function; an empty one would throw here, whereas
        // Pass::purge takes an empty one as all switches off.
        options.push_back({QString::fromLatin1(r.caption), !r.key || switchOn(QString::fromLatin1(r.key))});
    };
    if (kind == ClosingKind::Month)
        for (const Row &r : month)
            add(r);
    else
        for (const Row &r : year)
            add(r);
    return options;
}

// ---- archive -------------------------------------------------------------------------------

namespace {
const QString ZeroStk = QStringLiteral("ZeroStk.fdb");
const QString ZeroHis = QStringLiteral("ZeroHis.fdb");
} // namespace

// An empty text means the pass may go on. RunClosingPass asks before it opens a transaction, so a
// missing folder setting or template stops the closing before the databases are touched.
QString ArchiveRefusal(const ArchiveSetup &setup)
{
    if (!setup.on)
        return {};
    if (setup.root.trimmed().isEmpty())
        return QStringLiteral("Archiving before purging is on, but no archive folder (POS_PURGE_PATH) is set.\r\n"
                              "Nothing was closed: set the folder or switch archiving off.");
    if (setup.templates.trimmed().isEmpty())
        return QStringLiteral("Archiving before purging is on, but no template folder (POSZERO_PATH) is set.\r\n"
                              "Nothing was closed: set the folder of ZeroStk.fdb and ZeroHis.fdb.");
    // Both templates are required whichever tables are switched on, because Archive::attach makes
    // both files of a year as soon as one is needed.
    for (const QString &name : {ZeroStk, ZeroHis}) {
        const QString file = os::findFile(os::joinPath(os::nativePath(setup.templates), name));
        if (!QFileInfo(file).isFile())
            return "The archive template " + os::joinPath(os::nativePath(setup.templates), name) +
                   " is missing.\r\nNothing was closed.";
    }
    return {};
}

QString ArchiveFile(const ArchiveSetup &setup, int year, bool history)
{
    // The year 2024 gives the root folder, then 2024, then PosStk.fdb or PosHis.fdb.
    // Archive::attach names the folder without padding; the two agree because Pass::archive passes
    // on no year before 1980.
    return os::joinPath(os::joinPath(os::nativePath(setup.root), QString::number(year).rightJustified(4, '0')),
                        history ? QStringLiteral("PosHis.fdb") : QStringLiteral("PosStk.fdb"));
}

namespace {

// The yearly archive files a pass writes into: made from the templates when
// missing, brought to the current schema once per pass, one attachment each.
class Archive {
public:
    // The live connect text is parsed for its host and port, so that the archive files are opened
    // through the same server as the live database.
    Archive(const ArchiveSetup &setup, const QString &liveConnectText) : m_setup(setup)
    {
        m_host = db::parseConnectText(liveConnectText);
    }
    // Closes what attach opened. The object belongs to a Pass, so the attachments end with each
    // attempt, and a repeated attempt attaches and upgrades afresh.
    ~Archive()
    {
        for (const auto &[file, name] : m_names)
            db::disconnect(name);
    }
    // A copy would hold the same connection names and disconnect them a second time.
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    // The archive of the year for the database, attached; both files of the
    // year are made when missing. Throws ClosingError.
    db::Database attach(int year, bool history)
    {
        const QString folder = os::joinPath(os::nativePath(m_setup.root), QString::number(year));
        if (!QDir().mkpath(folder))
            throw ClosingError("Cannot create " + folder);
        // An existing file is left as it is, since it may hold rows from earlier closings; only a
        // missing one is made from its template.
        for (bool his : {false, true}) {
            const QString file = ArchiveFile(m_setup, year, his);
            if (QFileInfo::exists(file))
                continue;
            const QString zero = os::findFile(os::joinPath(os::nativePath(m_setup.templates), his ? ZeroHis : ZeroStk));
            // Qt's copy does not overwrite an existing file. The test that follows looks for the
            // file itself and not at the result of the copy.
            QFile::copy(zero, file);
            if (!QFileInfo::exists(file))
                throw ClosingError("Cannot create " + file);
            // A copy of a read-only template must itself be writable.
            QFile(file).setPermissions(QFile(file).permissions() | QFileDevice::WriteOwner);
        }
        const QString file = ArchiveFile(m_setup, year, history);
        // Pass::archive calls attach for each date, so most calls of a long purge end here with
        // the connection already open.
        auto found = m_names.find(file);
        if (found != m_names.end())
            return db::connection(found->second);
        // With a host the text is host, optional port, then the path, as in srv/3051:path, or
        // srv:path when the port is 0. Without a host it is the plain path.
        const QString text = m_host.host.isEmpty()
                                 ? file
                                 : m_host.host + (m_host.port ? "/" + QString::number(m_host.port) : QString()) + ':' +
                                       file;
        // Must come before the connection below is opened: the upgrader works through a connection
        // of its own and lets go of it first, and the columns read afterwards are then those of
        // the upgraded file.
        upgrade(text, history);
        // The unique part keeps connections to different files, and those of a later attempt, from
        // sharing a name.
        const QString name = QStringLiteral("CoMonthPurgeStkHis") + QUuid::createUuid().toString(QUuid::Id128);
        db::Database archive = db::connectDirect(name, text);
        // Recorded after the connection has been made, so the destructor has no name to close for
        // a file that failed to open.
        m_names.emplace(file, name);
        return archive;
    }

private:
    // An old year's file may lack what later versions added; the upgrade
    // lists bring it up before rows are copied in. Its errors surface later
    // as a missing column.
    void upgrade(const QString &connectText, bool history)
    {
        // Without a schema folder the file is used as it stands, and a column it lacks is reported
        // by Pass::archive.
        if (m_setup.schemaDir.isEmpty())
            return;
        const QString folder = history ? QStringLiteral("history") : QStringLiteral("stock");
        UpgradeTarget target;
        target.panel = QStringLiteral("Archive");
        target.location = connectText;
        target.schemaFolder = folder;
        target.items = ReadUpgradeItems(m_setup.schemaDir, folder);
        DbUpgrader upgrader([](const QString &) {});
        upgrader.upgrade(target);
        upgrader.disconnect();
    }

    ArchiveSetup m_setup;
    db::ConnectText m_host;
    std::map<QString, QString> m_names;   // file -> connection name
};

// Reads Firebird's system tables, where names are blank-padded, hence the TRIM. An unknown table
// gives an empty list, which Pass::archive then reports as a missing column. The table name must
// be in capitals, as the catalogue holds it.
QStringList columnsOf(db::Database connection, const QString &table)
{
    QStringList columns;
    for (const db::Row &r : db::rows(connection,
                                     "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ?"
                                     " ORDER BY RDB$FIELD_POSITION",
                                     {table}))
        columns << r.value(0).toString();
    return columns;
}

// The key's columns in key order, or an empty list when the table has no primary key.
QStringList primaryKeyOf(db::Database connection, const QString &table)
{
    QStringList columns;
    for (const db::Row &r : db::rows(connection,
                                     "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C"
                                     " JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME"
                                     " WHERE C.RDB$RELATION_NAME = ? AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"
                                     " ORDER BY S.RDB$FIELD_POSITION",
                                     {table}))
        columns << r.value(0).toString();
    return columns;
}

// One closing pass: the steps in order, each reporting its status first.
class Pass {
public:
    // Keeps references to all three arguments, so they must outlive the object. The placeholder
    // list and the store values are both made from p.stores, so their counts agree in each
    // statement.
    Pass(const ClosingConnections &c, const ClosingPass &p, const ClosingObserver &o)
        : m_c(c), m_p(p), m_o(o), m_in(stock::BoundList(p.stores.size())), m_stores(values(p.stores))
    {
    }

    void status(const QString &text)
    {
        if (m_o.step)
            m_o.step(text);
    }

    // The first three steps depend on their order: last period's snapshot is cleared to make room,
    // this period's is copied into it, and only then is the current one rolled over. Rolling over
    // earlier would lose the figures the copy needs.
    void run()
    {
        const bool month = m_p.kind == ClosingKind::Month;
        status(month ? QStringLiteral("... Purge Last Month Stock Movement ...")
                     : QStringLiteral("... Purge Last Year Stock Movement ..."));
        stock::ClearSnapshot(m_c.stk, m_p.kind, m_p.stores);
        status(month ? QStringLiteral("... Transfer This Month Stock Movement To Last Month ...")
                     : QStringLiteral("... Transfer This Year Stock Movement To Last Year ..."));
        stock::CopySnapshot(m_c.stk, m_p.kind, m_p.stores);
        status(month ? QStringLiteral("... Purge This Month Stock Movement ...")
                     : QStringLiteral("... Purge This Year Stock Movement ..."));
        stock::RollOver(m_c.stk, m_p.kind, m_p.stores);
        if (month) {
            status(QStringLiteral("... Purge Stock Take Prepared Data (If Found) ..."));
            // Prepared stock take data goes without asking any switch, which is why CheckPurge
            // lists it as always ticked.
            db::exec(m_c.his, "DELETE FROM MAS_STOCK_TAKE WHERE M_CODE IN " + m_in, m_stores);
        }
        const std::vector<PurgeStep> &steps = PurgeSteps();
        // Stops one short of the end. The last step, the customer log, is run after the serial
        // numbers have been settled; at year end it simply follows the others.
        for (size_t i = 0; i + 1 < steps.size(); ++i)
            purge(steps[i]);
        if (month) {
            status(QStringLiteral("... Update Serial Number (STK_MOVEMENT_SN) ..."));
            stock::SettleCountedSerials(m_c.stk, m_p.stores, m_p.closing, m_p.today);
        }
        purge(steps.back());
    }

private:
    // Deletes one table's old rows for the stores of the pass, and at month end with archiving on
    // copies them out first. If the copy throws, the delete is not reached and the whole pass
    // ends.
    void purge(const PurgeStep &step)
    {
        const bool month = m_p.kind == ClosingKind::Month;
        if (!m_p.switchOn || !m_p.switchOn(month ? step.monthSwitch : step.yearSwitch))
            return;
        status(step.status);
        const db::Database live = step.history ? m_c.his : m_c.stk;
        // A year closing does not archive, even with the setting on: its rows are deleted
        // directly, those dated before 1980 included.
        const bool archiving = month && m_p.archive.on;
        QString sql = "DELETE FROM " + step.table + " WHERE " + step.dateColumn + " <= ? AND " + step.storeColumn +
                      " IN " + m_in;
        // The values follow the order of the question marks: the date, then the stores, and the
        // 1980 limit last when it is added below.
        QVariantList v = QVariantList{m_p.purgeUntil.startOfDay()} + m_stores;
        if (archiving) {
            archive(step, live);
            // Rows the archive never takes (before 1980) stay live.
            sql += " AND " + step.dateColumn + " >= ?";
            v << QDate(1980, 1, 1).startOfDay();
        }
        db::exec(live, sql, v);
    }

    // Copies the rows that purge is about to delete, one date at a time, each into the file of its
    // year. Its date and store conditions must match those of the delete, or rows would be deleted
    // that were never copied.
    void archive(const PurgeStep &step, db::Database live)
    {
        // Made on first need and then shared by the later steps, so each year's file is upgraded
        // and attached once in a pass.
        if (!m_archive)
            m_archive = std::make_unique<Archive>(m_p.archive, m_c.stk.databaseName());
        const std::vector<db::Row> dates =
            db::rows(live,
                     "SELECT DISTINCT " + step.dateColumn + " FROM " + step.table + " WHERE " + step.dateColumn +
                         " <= ? AND " + step.storeColumn + " IN " + m_in + " ORDER BY 1",
                     QVariantList{m_p.purgeUntil.startOfDay()} + m_stores);
        // Columns are named in both the select and the insert, so the archive may order them
        // differently or have more of them.
        const QStringList columns = columnsOf(live, step.table);
        const QString list = columns.join(QStringLiteral(", "));
        const QString select = "SELECT " + list + " FROM " + step.table + " WHERE " + step.dateColumn + " = ? AND " +
                               step.storeColumn + " IN " + m_in;
        QStringList kept;
        int done = 0;
        if (m_o.progress)
            m_o.progress(0, int(dates.size()));
        for (const db::Row &d : dates) {
            const QDateTime date = d.value(0).toDateTime();
            // Counted before the 1980 test, so that skipped dates still move the progress on and
            // the last copied date can reach the total.
            ++done;
            // The counterpart of the 1980 condition purge adds to its delete: rows skipped here
            // are the ones it leaves, and both limits must change together. The dates are
            // collected for the observer's note.
            if (date.date().year() < 1980) {
                kept << shown(date.date());
                continue;
            }
            const int year = date.date().year();
            const QString file = ArchiveFile(m_p.archive, year, step.history);
            try {
                db::Database archive = m_archive->attach(year, step.history);
                const QStringList archived = columnsOf(archive, step.table);
                // Checked in one direction: every live column must exist in the archive, since its
                // values would otherwise be lost with the delete.
                for (const QString &c : columns)
                    if (!archived.contains(c))
                        throw ClosingError("the archive has no column " + step.table + "." + c);
                const QStringList key = primaryKeyOf(archive, step.table);
                // Updates a row whose key is already there and inserts it otherwise. Rows left by
                // an earlier attempt that failed after copying are thus overwritten instead of
                // clashing when the closing is run again.
                QString upsert = "UPDATE OR INSERT INTO " + step.table + " (" + list + ") VALUES " +
                                 stock::BoundList(columns.size());
                if (!key.isEmpty())
                    upsert += " MATCHING (" + key.join(QStringLiteral(", ")) + ")";
                const std::vector<db::Row> rows = db::rows(live, select, QVariantList{date} + m_stores);
                // A transaction on the archive alone, for one date. Once committed it stays,
                // whatever becomes of the live transaction; a failure loses at most the date in
                // hand.
                db::Transaction t(archive);
                for (const db::Row &r : rows)
                    db::exec(archive, upsert, r);
                t.commit();
            } catch (const std::exception &e) {
                // What is caught here leaves as a ClosingError, with table, date and file named.
                // RunClosingPass does not catch that type, so trouble in the archive ends the
                // closing and is not taken for a collision worth another try.
                throw ClosingError("The rows of " + step.table + " of " + shown(date.date()) +
                                   " could not be copied into the archive " + file + ":\r\n" +
                                   QString::fromUtf8(e.what()) + "\r\nNothing of the closing was kept; rows already "
                                   "copied stay in the archive.");
            }
            if (m_o.progress)
                m_o.progress(done, int(dates.size()));
        }
        if (!kept.isEmpty() && m_o.note)
            m_o.note("Kept in " + step.table + " (dated before 1980, never archived): " +
                     kept.join(QStringLiteral(", ")));
    }

    const ClosingConnections &m_c;
    const ClosingPass &m_p;
    const ClosingObserver &m_o;
    QString m_in;
    QVariantList m_stores;
    std::unique_ptr<Archive> m_archive;
};

} // namespace

QString UpdatePeriodStatus(ClosingKind kind)
{
    return kind == ClosingKind::Month ? QStringLiteral("... Update Month End Processing Period ...")
                                      : QStringLiteral("... Update Year End Processing Period ...");
}

QString CompletedStatus(ClosingKind kind)
{
    return kind == ClosingKind::Month ? QStringLiteral("... Month End Processing Completed ...")
                                      : QStringLiteral("... Year End Processing Completed ...");
}

// Shared by both ways of finding a closed period: the comparison with the last closing and the
// duplicate period row.
QString ClosedPeriodText(const QString &store, const QDate &lastClosing)
{
    return "You have selected a period which has been closed !\r\n\r\nStore : " + store + "\r\nLast Closing : "
           + shown(lastClosing);
}

namespace {

// Another workstation's closing of a store committed while this pass waited
// for the store's last period row: the pass's snapshot no longer sees the
// store as it stands, so the pass is run again from the start.
struct ClosedMeanwhile {};

// The stores' last closings as they stand in the pass's transaction, each
// store's latest period row held until the pass ends: the window's list was
// read when it opened, and another workstation may have closed a later
// period since (its pass then conflicts here instead of both running).
void refuseClosedPeriods(db::Database stk, const ClosingPass &pass, const QString &letter)
{
    for (const QString &store : pass.stores) {
        const QVariant last = db::scalar(stk, "SELECT MAX(S_DATE) FROM STK_PERIOD_CLOSE WHERE S_PERIOD = ? AND S_STORE = ?",
                                         {letter, store});
        // A store never closed has no row to lock. Two first closings of it are told apart later,
        // by the duplicate keys they run into.
        if (last.isNull())
            continue;
        try {
            db::rows(stk,
                     "SELECT S_DATE FROM STK_PERIOD_CLOSE WHERE S_PERIOD = ? AND S_STORE = ? AND S_DATE = ? WITH LOCK",
                     {letter, store, last});
        } catch (const db::DbError &e) {
            if (db::isUpdateConflict(e))
                throw ClosedMeanwhile{};
            throw;
        }
        // Compared after the lock is held, so the date cannot change before this pass ends. With
        // 31/03/2024 as the last closing, February and March are refused and April goes through; a
        // gap is not refused, so May would go through too.
        const QDate lastDate = last.toDateTime().date();
        if (pass.closing <= lastDate)
            throw ClosingError(ClosedPeriodText(store, lastDate));
    }
}

} // namespace

namespace {

// One attempt from start to commit. Any exception on the way leaves before the commit, so the
// period rows, snapshots and purges of both databases stand or fall together.
void runPassOnce(const ClosingConnections &connections, const ClosingPass &pass, const std::function<QString()> &memo,
                 const ClosingObserver &observer)
{
    // Covers both live databases. With snapshot isolation the archive copy and the delete after it
    // see the same rows, so a row another workstation adds in between is neither copied nor
    // deleted.
    db::Transaction transaction(std::vector<db::Database>{connections.stk, connections.his}, db::Isolation::Snapshot);
    const QString letter = pass.kind == ClosingKind::Month ? QStringLiteral("M") : QStringLiteral("Y");
    refuseClosedPeriods(connections.stk, pass, letter);
    // The period rows are the pass's first writes: another workstation
    // closing the same period of a store waits on its row from here on, and
    // is refused when this pass commits (or this one when it came first).
    for (const QString &store : pass.stores) {
        // A duplicate here means the period is already closed, so it becomes a ClosingError with
        // that text. A KeyViolation from the later steps is left alone and makes RunClosingPass
        // try again.
        try {
            db::exec(connections.stk,
                     "INSERT INTO STK_PERIOD_CLOSE (S_DATE, S_STORE, S_PERIOD, S_MEMO) VALUES (?, ?, ?, '')",
                     {pass.closing.startOfDay(), store, letter});
        } catch (const db::KeyViolation &) {
            throw ClosingError(ClosedPeriodText(store, pass.closing));
        }
    }
    Pass run(connections, pass, observer);
    run.run();
    if (pass.together)
        run.status(UpdatePeriodStatus(pass.kind));
    // Asked for after the steps have run, so the text can tell what they reported, and stored
    // alike for each store in rows inserted with an empty memo. It is called once per attempt that
    // gets this far.
    const QString text = memo ? memo() : QString();
    for (const QString &store : pass.stores)
        db::exec(connections.stk,
                 "UPDATE STK_PERIOD_CLOSE SET S_MEMO = ? WHERE S_DATE = ? AND S_STORE = ? AND S_PERIOD = ?",
                 {text, pass.closing.startOfDay(), store, letter});
    // The last point at which the observer can stop the closing by throwing.
    if (observer.beforeCommit)
        observer.beforeCommit();
    transaction.commit();
}

} // namespace

// Entry point of a closing. Because an attempt may be repeated, the observer can receive the same
// status and progress calls more than once and memo can be called again; neither should count on a
// single run.
void RunClosingPass(const ClosingConnections &connections, const ClosingPass &pass,
                    const std::function<QString()> &memo, const ClosingObserver &observer)
{
    // The statements of the pass need at least one store for their IN lists.
    if (pass.stores.isEmpty())
        throw ClosingError(QStringLiteral("No Store Specified !\r\nPlease select at least one store."));
    // Asked for month closings alone, since year closings do not archive.
    if (pass.kind == ClosingKind::Month) {
        const QString refusal = ArchiveRefusal(pass.archive);
        if (!refusal.isEmpty())
            throw ClosingError(refusal);
    }
    // Two closings of a store at the same moment: the second waits for the
    // first and then meets what it committed, as a duplicate key of the
    // snapshot rows when the store was never closed before (both make them),
    // or as a conflict on the store's last period row when it was. It is
    // then run again from the start in a transaction that sees the other's
    // closing: refused with the closed-period text when that closed this
    // period or a later one, run as after it otherwise. Any other collision
    // (a posting's change of a balance row, a lock wait that ran out) ends
    // the pass as it is.
    constexpr int Attempts = 3;
    // Ends by return or by an exception, never by the loop itself. The first two collisions start
    // again with a new transaction and a new Pass; the third gives CollidedText.
    for (int attempt = 1;; ++attempt) {
        try {
            runPassOnce(connections, pass, memo, observer);
            return;
        } catch (const db::KeyViolation &) {
            if (attempt == Attempts)
                throw ClosingError(CollidedText);
        } catch (const ClosedMeanwhile &) {
            if (attempt == Attempts)
                throw ClosingError(CollidedText);
        }
    }
}

// ---- the stores' last closings and the outstanding lists -----------------------------------

std::vector<std::pair<QString, QString>> ClosingStores(db::Database sys)
{
    // Stores marked 'T' in M_DEFAULT, as code and description, with the blanks around the code
    // removed.
    std::vector<std::pair<QString, QString>> stores;
    for (const db::Row &r : db::rows(sys, "SELECT M_CODE, M_DESC FROM MAS_STORE WHERE M_DEFAULT = 'T' ORDER BY M_CODE"))
        stores.emplace_back(r.value(0).toString().trimmed(), r.value(1).toString());
    return stores;
}

std::vector<PeriodRow> PeriodRows(db::Database stk, ClosingKind kind)
{
    std::vector<PeriodRow> list;
    for (const db::Row &r : db::rows(stk,
                                     "SELECT S_DATE, S_STORE, S_MEMO FROM STK_PERIOD_CLOSE WHERE S_PERIOD = ?"
                                     " ORDER BY S_DATE, S_STORE",
                                     {kind == ClosingKind::Month ? "M" : "Y"}))
        list.push_back({r.value(0).toDateTime().date(), r.value(1).toString(), r.value(2).toString()});
    return list;
}

// A store that was never closed for this kind has no entry, and the query sets no order, so look
// stores up by code.
std::vector<std::pair<QString, QDate>> LastClosings(db::Database stk, ClosingKind kind)
{
    std::vector<std::pair<QString, QDate>> last;
    for (const db::Row &r : db::rows(stk,
                                     "SELECT S_STORE, MAX(S_DATE) FROM STK_PERIOD_CLOSE WHERE S_PERIOD = ?"
                                     " GROUP BY S_STORE",
                                     {kind == ClosingKind::Month ? "M" : "Y"}))
        last.emplace_back(r.value(0).toString().trimmed(), r.value(1).toDateTime().date());
    return last;
}

std::vector<OutstandingRow> HeldDocuments(db::Database stk, const QStringList &stores, const QDate &closing,
                                          bool detail)
{
    std::vector<OutstandingRow> list;
    // No stores means an empty list, without a query. This differs from the summary below, which
    // returns one row even when its count is 0.
    if (stores.isEmpty())
        return list;
    // One condition serves the summary and the detail, so the detail counts add up to the summary.
    // Both count ledger rows: documents with 2 and 3 held rows give a summary of 5, not 2.
    const QString where = " FROM STK_MLEDGER WHERE S_DOCUMENT <> '' AND S_STATUS = 'H' AND S_DATE <= ?"
                          " AND S_STORE_FROM IN " +
                          stock::BoundList(stores.size());
    const QVariantList v = QVariantList{closing.startOfDay()} + values(stores);
    if (!detail) {
        list.push_back({"ALL", "ALL", db::scalar(stk, "SELECT COUNT(S_DOCUMENT)" + where, v).toInt()});
        return list;
    }
    for (const db::Row &r :
         db::rows(stk, "SELECT S_STORE_FROM, S_DOCUMENT, COUNT(*)" + where + " GROUP BY 1, 2 ORDER BY 1, 2", v))
        list.push_back({r.value(0).toString(), r.value(1).toString(), r.value(2).toInt()});
    return list;
}

// Works like HeldDocuments on the sales table, but its detail is grouped by store and closing
// date, so the second column carries a date as text where the other carries a document number.
std::vector<OutstandingRow> UnpostedReceipts(db::Database stk, const QStringList &stores, const QDate &closing,
                                             bool detail)
{
    std::vector<OutstandingRow> list;
    if (stores.isEmpty())
        return list;
    const QString where = " FROM POS_SALES WHERE SALES_CLOSEDATE <= ? AND (SALES_STATUS = 'NS' OR SALES_STATUS = 'RD')"
                          " AND SALES_UPDATE <> 'T' AND SALES_UPDATE <> 't' AND SALES_STORE IN " +
                          stock::BoundList(stores.size());
    const QVariantList v = QVariantList{closing.startOfDay()} + values(stores);
    if (!detail) {
        list.push_back({"ALL", "ALL", db::scalar(stk, "SELECT COUNT(SALES_CLOSEDATE)" + where, v).toInt()});
        return list;
    }
    // Sorted by the database on the date itself; sorting the dd/MM/yyyy texts afterwards would put
    // 01/02/2024 before 31/01/2024.
    for (const db::Row &r :
         db::rows(stk, "SELECT SALES_STORE, SALES_CLOSEDATE, COUNT(*)" + where + " GROUP BY 1, 2 ORDER BY 1, 2", v))
        list.push_back({r.value(0).toString(), shown(r.value(1).toDateTime().date()), r.value(2).toInt()});
    return list;
}

} // namespace period
