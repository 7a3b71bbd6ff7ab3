/*
 * Exchanges stock takes between stores as files and turns a received one into a held document. One
 * group of functions reads the settings, builds and parses file names and dates, and composes the
 * ftp and unpacking commands as plain lines, which WriteScriptFile puts on disk.
 * ImportExchangeRecords takes a parsed name with its records and, in a single transaction, creates
 * the header, adds the lines, raises the store's reference number through UpdateReference and
 * commits. Its outcome tells apart a duplicate, a refused file, a database failure and a commit
 * whose result is not known.
 */
#include "StoreExchange.h"
#include "platform/db/LostCommit.h"
#include "platform/numbers/Dates.h"
#include "platform/numbers/Numbers.h"

#include "StockTakeKind.h"

#include "documents/DocumentWriter.h"
#include "documents/LedgerRules.h"
#include "documents/LineLookups.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/db/TextWidth.h"
#include "platform/files/Workbook.h"   // FileError
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <cmath>
#include <optional>

namespace stocktake {

// ---- settings -------------------------------------------------------------------

ExchangeSettings ReadExchangeSettings(const QString &appPath)
{
    const ini::IniFile setup(os::findFile(os::joinPath(appPath, "Setup.ini")));
    const ini::IniFile pda(os::findFile(os::joinPath(appPath, "PdaPalm.ini")));
    ExchangeSettings s;
    s.server = setup.readString("GENERAL", "FTPSEND_SERVER", QString()).trimmed();
    s.user = setup.readString("GENERAL", "FTPSEND_USER", QString()).trimmed();
    // Left untrimmed, unlike its neighbours, because blanks at either end can belong to a
    // password.
    s.password = setup.readString("GENERAL", "FTPSEND_PWD", QString());
    s.folder = setup.readString("GENERAL", "FTPSEND_FOLDER", QString()).trimmed();
    // Passive mode needs exactly "T"; a missing key reads as "F".
    s.passive = setup.readString("GENERAL", "FTPSEND_PASSIVE", "F").trimmed() == "T";
    QString tpl = os::nativePath(pda.readString("GENERAL", "TEMPLATE_FILE_PATH", QString()).trimmed());
    // Trailing slashes go so that a file name can be joined on cleanly. The length test keeps a
    // lone "/" from becoming an empty path.
    while (tpl.size() > 1 && tpl.endsWith('/'))
        tpl.chop(1);
    s.templateFolder = tpl;
    return s;
}

// ---- names ----------------------------------------------------------------------

QString ExchangeFileName(const QString &sid, const QString &letter)
{
    return sid + ".#D" + letter;
}

QString ArchiveName(const QString &store, const QDateTime &when)
{
    // The stamp has ten digits and stops at the minute: store HQ on 5 March 2025 at 14:07 gives
    // HQ-T-2503051407-HQ.#cg. Two archives made within one minute would share a name, which
    // FreeArchiveName resolves.
    return store + "-T-" + when.toString("yyMMddHHmm") + "-" + store + ".#cg";
}

QString FreeArchiveName(const QString &store, const QDateTime &when, const QStringList &taken)
{
    QDateTime t = when;
    QString name = ArchiveName(store, t);
    // Each clash moves the stamp on by a minute: with 1407 and 1408 taken, the name gets 1409, so
    // it can lie ahead of the real time. Case is ignored because Windows treats names differing in
    // case alone as the same file.
    while (taken.contains(name, Qt::CaseInsensitive)) {
        t = t.addSecs(60);
        name = ArchiveName(store, t);
    }
    return name;
}

std::optional<ExchangeName> ParseExchangeFileName(const QString &fileName, const QString &letter)
{
    // store codes are the master's codes: letters, digits and "_", at most six
    static const QRegularExpression form(
        QStringLiteral("^([A-Za-z0-9_]{1,6})-([A-Z])-([0-9]{10})-([A-Za-z0-9_]{1,6})\\.#[Dd]([A-Za-z])$"));
    // A01-T-0000000123-HQ.#DT splits into A01, T, 0000000123 and HQ. The letter inside the name
    // must match exactly, while the one in the extension may be in lower case, so .#dt is accepted
    // too. The caller has to pass the letter as a capital.
    const QRegularExpressionMatch m = form.match(fileName);
    if (!m.hasMatch() || m.captured(2) != letter || m.captured(5).toUpper() != letter)
        return std::nullopt;
    return ExchangeName{m.captured(1), m.captured(2), m.captured(3), m.captured(4)};
}

std::optional<QDate> ParseExchangeDate(const QString &text)
{
    // The \2 asks for the same separator twice: 5/3/25 and 5.3.25 fit, 5/3-25 does not. Years have
    // two or four digits, not three.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2})([/.-])(\\d{1,2})\\2(\\d{2}|\\d{4})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // a two-digit year is of this century, as the exchange files write it
    const QString yearText = m.captured(4).size() == 2 ? "20" + m.captured(4) : m.captured(4);
    // Whatever the separator was, the parser is given slashes: 5.3.25 is passed on as 5/3/2025.
    // The pattern checks the form alone, so a day such as 31/2 is caught by the validity test that
    // follows.
    const QDate date = dates::parse(m.captured(1) + "/" + m.captured(3) + "/" + yearText);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString ExchangeDateText(const QDate &date)
{
    return date.toString("dd/MM/yyyy");
}

double ExchangeQuantity(double quantity, int fieldDecimals, int quantityDecimals)
{
    // A field without decimals takes whole numbers: 2.5 becomes 2 and 3.5 becomes 4, where the
    // rounding further down takes halves away from zero.
    if (fieldDecimals <= 0)
        return std::nearbyint(quantity);   // the default mode: halves to the even number
    // The coarser of the two precisions wins, so a field of 2 decimals and quantities of 3 give 2.
    // The lower bound turns a negative quantity setting into whole numbers.
    const int digits = std::max(0, std::min(fieldDecimals, quantityDecimals));
    const double scale = std::pow(10.0, digits);
    // nudged like the program's rounding, so 2.675 stored as 2.67499.. counts as 2.675
    const double scaled = quantity * scale;
    // The nudge follows the sign, so negative quantities mirror positive ones. At two digits 2.675
    // scales to about 267.5, is lifted just over the half, rounds to 268 and returns 2.68; -2.675
    // returns -2.68.
    return std::round(scaled + (scaled >= 0 ? 1e-6 : -1e-6)) / scale;
}

// ---- script files and logs --------------------------------------------------------

QStringList SendScriptLines(const ExchangeSettings &s, const QString &appPath, const QString &letter)
{
    const QString folder = appPath + "\\Data\\PdaPalm\\FTP_SEND";
    // The order is what the ftp client expects: user and password answer its login questions
    // before the first command. "binary" keeps the files' bytes unchanged, and "prompt" switches
    // off the question per file so that mput runs unattended. The folder is made before it is
    // entered; if it already exists, mkdir reports an error and the script carries on.
    return {s.user, s.password, "lcd " + folder, "binary", "prompt", "mkdir FTP_SEND", "cd FTP_SEND",
            "mput " + folder + "\\" + "*.#D" + letter, "bye"};
}

QStringList SendBatchLines(const ExchangeSettings &s)
{
    // The script is named without a path, so the batch has to run in the folder where Ftp_SEND.txt
    // was written.
    return {"ftp -s:Ftp_SEND.txt " + s.server, "exit"};
}

QStringList ReceiveScriptLines(const ExchangeSettings &s, const QString &appPath)
{
    // Archives land in the WinRAR folder, where ReceiveBatchLines looks for them. mdelete has to
    // follow mget, as the other order would empty the server's folder before the files were
    // fetched; "prompt" must precede both, since each would otherwise ask file by file.
    return {s.user, s.password, "lcd " + appPath + "\\Data\\PdaPalm\\FTP_RECV\\WinRAR", "binary", "prompt",
            "mkdir FTP_SEND", "cd FTP_SEND", "mget *.#cg", "mdelete *.#cg", "bye"};
}

QStringList ReceiveBatchLines(const ExchangeSettings &s, const QString &appPath)
{
    // The receiving script has to be saved under this same Ftp_SEND.txt name. The change of folder
    // comes before the unpacking because pkunzip writes into the current folder, which puts the
    // contents in FTP_RECV beside the WinRAR folder.
    return {"ftp -s:Ftp_SEND.txt " + s.server, "cd " + appPath + "\\Data\\PdaPalm\\FTP_RECV",
            "pkunzip " + appPath + "\\Data\\PdaPalm\\FTP_RECV\\WinRAR\\" + "*.#cg", "exit"};
}

void WriteScriptFile(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    // Written in the system's own code page with Windows line ends, as the command-line tools read
    // them; UTF-8 would spoil paths with accented letters on many systems.
    for (const QString &line : lines)
        bytes += line.toLocal8Bit() + "\r\n";
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
    // leaves an earlier script whole instead of cut short.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw files::FileError("Cannot write " + QDir::toNativeSeparators(path) + ": " + file.errorString());
}

QString LogLine(const QString &text, const QTime &now)
{
    return now.toString("hh:mm:ss AP") + " >  " + text;
}

QString DayLogPath(const QString &appPath, const QString &kind, const QDate &day)
{
    return os::joinPath(appPath, "Data/LOG/" + kind + "/Log" + day.toString("yyMMdd") + ".txt");
}

void AppendDayLog(const QString &path, const QString &text)
{
    // The result is not looked at: if the folder could not be made, opening the file below fails
    // and reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    // The text goes out exactly as given, so line ends are the caller's task. Flushing is part of
    // the test because written bytes may still sit in Qt's buffer, and a full disk can show first
    // at that point.
    if (!file.open(QIODevice::Append) || file.write(bytes) != bytes.size() || !file.flush())
        throw files::FileError("Cannot write " + QDir::toNativeSeparators(path) + ": " + file.errorString());
}

bool MoveReplacing(const QString &file, const QString &folder)
{
    const QString target = os::joinPath(folder, QFileInfo(file).fileName());
    // QFile::rename does not overwrite, so a file of the same name has to go first. From here on
    // the old target is gone, even if the move then fails.
    if (QFile::exists(target) && !QFile::remove(target))
        return false;
    if (QFile::rename(file, target))
        return true;
    if (!QFile::copy(file, target))
        return false;
    // The copy has already arrived, so the answer is true even if the source cannot be deleted;
    // true means that the file is in the folder, not that it has left its old place.
    QFile::remove(file);
    return true;
}

// ---- import ---------------------------------------------------------------------------

namespace {

// A record that cannot be read: the whole file is refused.
struct RefusedRecord {
    QString text;
};

struct FoundItem {
    QString plucode, linkcode, plulinkid, barcode;
    double unitCost = 0;
};

void refuseLonger(db::Database database, int record, const QString &field, const QString &value, const QString &table,
                  const QString &column, const QString &what)
{
    // A width of zero or less switches the test off. In the message a value over 60 characters is
    // cut and ends in "...", so one broken record cannot flood the log.
    const int width = db::textWidth(database, table, column);
    if (width > 0 && value.size() > width)
        throw RefusedRecord{"record " + QString::number(record) + " " + field + " \"" +
                            (value.size() > 60 ? value.left(60) + "..." : value) + "\" is longer than " + what + " (" +
                            QString::number(width) + " characters)"};
}

std::optional<FoundItem> findItem(db::Database app, const ExchangeRecord &r)
{
    std::vector<db::Row> rows;
    // A key, when given, decides alone: if it is unknown, the code is not tried instead. By code,
    // the row with the lowest M_PLULINKID is taken, so importing against the same master picks the
    // same item again.
    if (!r.plulinkid.trimmed().isEmpty())
        rows = db::rows(app, "SELECT M_PLUCODE, M_LINKCODE, M_PLULINKID, M_BARCODE, M_UNITCOST FROM MAS_STOCK"
                             " WHERE M_PLULINKID = ?", {r.plulinkid.trimmed()});
    else
        rows = db::rows(app, "SELECT FIRST 1 M_PLUCODE, M_LINKCODE, M_PLULINKID, M_BARCODE, M_UNITCOST FROM MAS_STOCK"
                             " WHERE M_PLUCODE = ? ORDER BY M_PLULINKID", {r.code.trimmed()});
    if (rows.empty())
        return std::nullopt;
    const db::Row &row = rows.front();
    return FoundItem{row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString(), row[4].toDouble()};
}

// The kind an exchange file becomes: the stock take.
const documents::DocumentKind &ExchangeKind()
{
    // The registered description is preferred, so imports follow what the framework uses. Without
    // a registration, one is built on first use and kept, which lets the import run on its own.
    if (const documents::RegisteredKind *registered = documents::FindKind(QStringLiteral("T")))
        return registered->kind;
    static const documents::DocumentKind kind = StockTakeKind();
    return kind;
}

} // namespace

// Brings the issuing store's last number up to the received one, inside the caller's transaction.
// With 120 stored, 0000000123 replaces it; with 130 stored, nothing is written, so a file arriving
// late does not set the number back.
void UpdateReference(db::Database stk, const ExchangeName &name)
{
    // Another receiver's import holds the row until its commit, and then its
    // number is the one to compare with; two first imports of a store both
    // find no row, and the later insert meets the earlier one's and reads it.
    std::vector<db::Row> rows;
    const auto read = [&] {
        rows = db::rows(stk, "SELECT S_REFNO FROM STK_REFERENCE WHERE S_STORE_FROM = ? AND S_DOCUMENT = ? WITH LOCK",
                        {name.issuingStore, name.letter});
    };
    for (int attempt = 0;; ++attempt) {
        if (!documents::RunPastWriteCollisions(read))
            read();   // still held past the lock wait: its error rolls the file back
        if (!rows.empty())
            break;
        try {
            db::exec(stk, "INSERT INTO STK_REFERENCE (S_STORE_FROM, S_DOCUMENT, S_REFNO) VALUES (?, ?, ?)",
                     {name.issuingStore, name.letter, name.number});
            return;
        } catch (const db::KeyViolation &) {
            // One more round is enough in the usual case, since the row that caused the clash can
            // then be read and locked. A second clash is passed on to the caller, which prevents
            // an endless loop.
            if (attempt > 0)
                throw;
        }
    }
    // a number that is no number counts as below any received one
    bool ok = false;
    const qlonglong current = numbers::readWhole(rows.front()[0].toString(), &ok, 0, qint64(numbers::LargestNumber));
    // The received number needs no test of its own when the name came from ParseExchangeFileName,
    // which lets through ten digits and nothing else.
    if (!ok || current < numbers::readWhole(name.number, nullptr, 0, qint64(numbers::LargestNumber)))
        db::exec(stk, "UPDATE STK_REFERENCE SET S_REFNO = ? WHERE S_STORE_FROM = ? AND S_DOCUMENT = ?",
                 {name.number, name.issuingStore, name.letter});
}

ImportOutcome ImportExchangeRecords(const ImportContext &ctx, const QString &fileName, const ExchangeName &name,
                                    const std::vector<ExchangeRecord> &records)
{
    // Spares the steps below a test for a missing log function. Progress lines pass true as the
    // second argument; the database failure texts further down call ctx.log directly with false.
    const auto log = [&](const QString &text) { if (ctx.log) ctx.log(text, true); };
    const QString sid = name.issuingStore + "-" + name.letter + "-" + name.number + "-" + ctx.defaultStore;
    log("ReadFile+  > " + fileName + " > " + sid);
    // begun inside the guard: a server lost before the import began is told
    // as its roll-back, like any other failure
    std::optional<db::Transaction> transaction;
    try {
        db::Transaction &tx = transaction.emplace(ctx.stk);
        // The id is built from the file's name and the default store, so bringing in the same file
        // again finds the earlier document and ends here without a change.
        if (db::exists(ctx.stk, "SELECT S_ID FROM STK_MLEDGER WHERE S_ID = ?", {sid})) {
            log("S_ID Found > " + sid);
            tx.rollback();
            return ImportOutcome::Exists;
        }
        log("START+ > " + sid);
        const QDate today = ctx.now.date();
        // The header starts with today as a stand-by date and a quantity of zero; SetHeader
        // replaces S_DATE and S_QTY once the records have been read.
        const QDateTime midnight(today, QTime(0, 0));
        documents::CreateDocument(
            ctx.stk, ExchangeKind(),
            {{"S_ID", sid},
             {"S_STORE_KEY", ctx.defaultStore},
             {"S_STORE_FROM", name.issuingStore},
             {"S_DOCUMENT", name.letter},
             {"S_REFNO", name.number},
             {"S_REFNO_CALL", QStringLiteral("0000000000")},
             {"S_DATE", midnight},
             {"S_SHIPDATE", midnight},
             {"S_VALIDDATE", midnight},
             {"S_UPDATE", ctx.now},
             {"S_DATETIME", ctx.now},
             {"S_STATUS", QStringLiteral("H")},
             {"S_USER", ctx.userCode},
             {"S_SALESPERSON", ctx.userCode},
             {"S_PRINTLABEL", QStringLiteral("F")},
             {"S_QTY", 0.0}},
            [&](documents::DocumentWriter &w) {
                // The sum covers the matched records, while remark and date are overwritten by
                // each match, so the last matched record decides both.
                double total = 0;
                QString remark;
                std::optional<QDate> lastDate;
                int index = 0;
                for (const ExchangeRecord &r : records) {
                    ++index;
                    log("DETAIL+ > " + r.code);
                    // The record's filename field carries the count date. One unreadable date
                    // refuses the whole file, because the exception leaves the loop and undoes the
                    // lines already added.
                    const std::optional<QDate> date = ParseExchangeDate(r.filename);
                    if (!date)
                        throw RefusedRecord{"record " + QString::number(index) + " FILENAME \"" + r.filename +
                                            "\" is no date"};
                    bool shelfOk = false;
                    // The shelf becomes the line's S_SEQNO. The limits handed to readWhole are
                    // those of int, so the cast cannot cut a number that was accepted.
                    const int shelf = int(numbers::readWhole(r.shelf, &shelfOk, INT_MIN, INT_MAX));
                    if (!shelfOk)
                        throw RefusedRecord{"record " + QString::number(index) + " SHELF \"" + r.shelf +
                                            "\" is no number"};
                    // a text longer than the column it is looked up in or
                    // written to is refused by name, not left to the engine's
                    // bare truncation
                    refuseLonger(ctx.app, index, "CODE", r.code.trimmed(), "MAS_STOCK", "M_PLUCODE", "an item code");
                    refuseLonger(ctx.app, index, "PLULINKID", r.plulinkid.trimmed(), "MAS_STOCK", "M_PLULINKID",
                                 "an item key");
                    // Tested for each record, matched or not, although one remark is kept in the
                    // end; an overlong text on an unmatched record therefore refuses the file as
                    // well.
                    refuseLonger(ctx.stk, index, "DESCRIP", r.descrip, "STK_MLEDGER", "S_REMARK", "a remark");
                    const std::optional<FoundItem> item = findItem(ctx.app, r);
                    if (!item) {
                        // An unknown item is milder than an unreadable record: it is logged and
                        // left out, and the rest of the file is still imported.
                        log("DETAIL+ > " + r.code + " not found");
                    } else {
                        // The rounded quantity is both stored and summed, so the header's total
                        // agrees with its lines. The cost total is worked out from the quantity as
                        // received and rounded once, at the end.
                        const double qty = documents::QtyRounded(r.quantity);
                        w.InsertLine({{"S_STORE", name.issuingStore},
                                      {"S_DOCUMENT", name.letter},
                                      {"S_DATE", QDateTime(*date, QTime(0, 0))},
                                      {"S_EXPIRED", midnight},
                                      {"S_QTY", qty},
                                      {"S_PLUCODE", item->plucode},
                                      {"S_LINKCODE", item->linkcode},
                                      {"S_PLULINKID", item->plulinkid},
                                      {"S_BARCODE", item->barcode},
                                      {"S_COST", item->unitCost},
                                      {"S_COSTTOTAL", documents::CostRounded(item->unitCost * r.quantity)},
                                      {"S_SEQNO", shelf},
                                      {"S_SEQNO_CALL", 0}});
                        total += qty;
                        remark = r.descrip;
                        lastDate = date;
                    }
                    // Called once per record, found or not, so a progress display reaches the
                    // number of records.
                    if (ctx.step)
                        ctx.step();
                }
                // a file whose records matched no item keeps today's date
                w.SetHeader({{"S_REMARK", remark},
                             {"S_QTY", documents::QtyRounded(total)},
                             {"S_DATE", QDateTime(lastDate.value_or(today), QTime(0, 0))}});
            });
        // Done before the commit so that the document and the store's number are kept or undone
        // together.
        UpdateReference(ctx.stk, name);
        try {
            // a cut commit is told by the new stock take, which nobody else
            // writes in the moments after
            tx.commit(db::CommitProof(ctx.stk, "STK_MLEDGER", "S_ID = ?", {sid})
                          .orRows(ctx.stk, "STK_SLEDGER", "S_ID = ?", {sid}));
        } catch (const db::CommitOutcomeUnknown &cut) {
            // told as the databases tell it once they answer
            const db::RunOutcome told = db::failedRun(cut);
            // The connection broke during the commit, but the new rows were found afterwards, so
            // this is an ordinary success and no failure is logged.
            if (told.outcome == db::CommitOutcome::Committed)
                return ImportOutcome::Imported;
            if (ctx.log)
                ctx.log(told.message + "\r" + "<" + told.logWord + ">", false);
            // NotKnown is kept apart from RolledBack because the document may exist after all;
            // importing the file again settles it, as the id test at the start would find it.
            return told.outcome == db::CommitOutcome::NotKnown ? ImportOutcome::NotKnown
                                                               : ImportOutcome::RolledBack;
        }
        return ImportOutcome::Imported;
    } catch (const RefusedRecord &refused) {
        // A refusal at the fifth record also takes back the header and the four lines before it,
        // so a corrected file can be imported under the same id.
        if (transaction)
            transaction->rollback();
        log("Refused > " + fileName + " > " + refused.text);
        return ImportOutcome::Refused;
    } catch (const db::DbError &e) {
        // Empty when beginning the transaction was itself what failed; there is then nothing to
        // roll back, but the outcome is reported in the same way.
        if (transaction)
            transaction->rollback();
        if (ctx.log)
            ctx.log(e.text() + "\r" + "<RollBack>", false);
        return ImportOutcome::RolledBack;
    }
}

} // namespace stocktake
