/*
 * Carries stock takes between stores as DBF files packed into zip archives on an FTP server. On
 * the way out, document lines are read from the ledger, written into a copy of the DBF template,
 * and RunSend packs what waits in FTP_SEND/WinRAR into one archive and uploads it. On the way in,
 * RunReceive fetches archives into FTP_RECV/WinRAR and unpacks them into FTP_RECV, where
 * ReceivedFiles finds the files and ImportReceivedFile imports them one at a time. The folders are
 * the shared state: a file's place says which step comes next, so MakeExchangeFolders has to run
 * before either direction.
 */
#include "StoreExchangeRun.h"
#include "shell/NumberBounds.h"

#include "platform/db/Sql.h"
#include "platform/files/DbfTable.h"
#include "platform/files/FtpClient.h"
#include "platform/files/ZipArchive.h"
#include "platform/os/Paths.h"
#include "shell/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace stocktake {

namespace {

QString sub(const QString &folder, const QString &name)
{
    return os::joinPath(folder, name);
}

} // namespace

// Returns an empty string on success, otherwise a message naming the first folder that could not
// be made; later folders are then not tried. mkpath creates missing parents and succeeds for a
// folder that exists, so repeating the call does no harm. Both log folders are made whichever kind
// is asked for, while the template side gets only that kind, e.g. FTP_SEND, FTP_SEND/BKP and
// FTP_SEND/WinRAR.
QString MakeExchangeFolders(const QString &appPath, const QString &tpl, const QString &kind)
{
    const QStringList folders = {sub(appPath, "Data/LOG/FTP_SEND"), sub(appPath, "Data/LOG/FTP_RECV"),
                                 sub(tpl, kind), sub(tpl, kind + "/BKP"), sub(tpl, kind + "/WinRAR")};
    for (const QString &folder : folders)
        if (!QDir().mkpath(folder))
            return "Cannot create " + QDir::toNativeSeparators(folder);
    return QString();
}

// Reads the raw DBF header to learn how QUANTITY is declared and whether item keys fit. A file
// that cannot be opened or is shorter than 32 bytes gives the struct's defaults rather than an
// error.
TemplateFormat ReadTemplateFormat(const QString &dbfPath)
{
    TemplateFormat format;
    QFile file(dbfPath);
    if (!file.open(QIODevice::ReadOnly))
        return format;
    const QByteArray head = file.read(32);
    if (head.size() < 32)
        return format;
    // The header size is a little-endian 16-bit value; quint8 keeps bytes above 127 from turning
    // negative. Seven fields give 32 + 7 * 32 + 1 = 257, stored as bytes 1 and 1, so 225 bytes
    // remain to be read: seven descriptors and the terminator.
    const int headerSize = quint8(head[8]) | (quint8(head[9]) << 8);
    const QByteArray fields = file.read(qMax(0, headerSize - 32));
    // 32-byte field descriptors up to the 0x0D terminator: name (11 bytes),
    // type, four reserved, length, decimals
    for (int at = 0; at + 32 <= fields.size() && fields[at] != '\r'; at += 32) {
        // The name is cut at its first NUL, so padding bytes behind it cannot spoil the
        // comparison.
        const QByteArray name = fields.mid(at, 11).split('\0').front().trimmed().toUpper();
        const char type = char(QChar::toUpper(uint(quint8(fields[at + 11]))));
        const int length = quint8(fields[at + 16]);
        const int decimals = quint8(fields[at + 17]);
        // Decimals count only for the numeric types N and F. With another type the value is 0, and
        // quantities are then rounded to whole numbers.
        if (name == "QUANTITY")
            format.quantityDecimals = (type == 'N' || type == 'F') ? decimals : 0;
        else if (name == "PLULINKID")
            format.carriesItemKey = type == 'C' && length >= 56;
    }
    return format;
}

// The remark is optional: with a null pointer its query is skipped. Row values are taken by
// position, so the SELECT list and the reads from r[0] to r[5] must change together.
std::vector<ExchangeLine> ReadDocumentLines(db::Database stk, const QString &sid, QString *remark)
{
    if (remark)
        *remark = db::scalar(stk, "SELECT S_REMARK FROM STK_MLEDGER WHERE S_ID = ?", {sid}).toString();
    std::vector<ExchangeLine> lines;
    for (const db::Row &r : db::rows(stk, "SELECT S_PLUCODE, S_PLULINKID, S_STORE, S_QTY, S_SEQNO, S_DATE"
                                          " FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {sid}))
        lines.push_back({r[0].toString(), r[1].toString(), r[2].toString(), r[3].toDouble(), r[4].toInt(),
                         r[5].toDateTime().date()});
    return lines;
}

// Builds the file by copying the template and appending one record per line, in the order given,
// then returns its path. onLine may be empty; otherwise it is called before its line is written.
QString WriteExchangeFile(const QString &tpl, const QString &folder, const QString &sid, const QString &letter,
                          const QString &remark, const std::vector<ExchangeLine> &lines, int quantityDecimals,
                          const std::function<void(const ExchangeLine &)> &onLine)
{
    const QString templ = files::DbfTable::findTemplate(tpl);
    if (templ.isEmpty())
        throw files::DbfError("Cannot find " + QDir::toNativeSeparators(sub(tpl, "Template.dbf")));
    const TemplateFormat format = ReadTemplateFormat(templ);
    const QString path = sub(folder, ExchangeFileName(sid, letter));
    // QFile::copy does not overwrite, so a file left from an earlier run for the same document has
    // to go first.
    QFile::remove(path);
    if (!QFile::copy(templ, path))
        throw files::FileError("Cannot write " + QDir::toNativeSeparators(path));
    // The copy takes over the template's permissions; without the added write right a read-only
    // template would give a file that cannot be opened for writing.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    files::DbfTable table(path, files::DbfTable::Mode::ReadWrite);
    table.requireFields({"CODE", "QUANTITY", "UPDATED", "DESCRIP", "STORE", "SHELF", "FILENAME"});
    for (const ExchangeLine &l : lines) {
        if (onLine)
            onLine(l);
        const int r = table.appendRecord();
        table.writeString(r, "CODE", l.plucode);
        // Two limits meet here, and the smaller wins: a field with 2 decimals and 3 quantity
        // digits turns 1.236 into 1.24.
        table.writeNumber(r, "QUANTITY", ExchangeQuantity(l.quantity, format.quantityDecimals, quantityDecimals));
        table.writeString(r, "UPDATED", "V");
        table.writeString(r, "DESCRIP", remark);
        table.writeString(r, "STORE", l.store);
        // SHELF carries the line number and FILENAME the count date, e.g. 05/03/2024 for 5 March
        // 2024. The import refuses a whole file when either cannot be read back as such.
        table.writeString(r, "SHELF", QString::number(l.seqNo));
        table.writeString(r, "FILENAME", ExchangeDateText(l.date));
        if (format.carriesItemKey)
            table.writeString(r, "PLULINKID", l.plulinkid);
    }
    table.close();
    return path;
}

// Reads the records without judging them; dates and shelf numbers are still text here and are
// checked by ImportExchangeRecords.
std::vector<ExchangeRecord> ReadExchangeFile(const QString &path)
{
    files::DbfTable table(path, files::DbfTable::Mode::ReadOnly);
    table.requireFields({"CODE", "QUANTITY", "DESCRIP", "SHELF", "FILENAME"});
    // PLULINKID and STORE may be absent, and then read as empty strings. An empty PLULINKID makes
    // the import look the item up by CODE.
    const bool hasKey = table.hasField("PLULINKID");
    const bool hasStore = table.hasField("STORE");
    std::vector<ExchangeRecord> records;
    for (const int r : table.records()) {
        ExchangeRecord rec;
        rec.code = table.readString(r, "CODE");
        rec.quantity = table.readNumber(r, "QUANTITY", bounds::Quantity());
        rec.descrip = table.readString(r, "DESCRIP");
        rec.store = hasStore ? table.readString(r, "STORE") : QString();
        rec.shelf = table.readString(r, "SHELF");
        rec.filename = table.readString(r, "FILENAME");
        rec.plulinkid = hasKey ? table.readString(r, "PLULINKID") : QString();
        records.push_back(rec);
    }
    return records;
}

// ---- send ---------------------------------------------------------------------------

namespace {

files::FtpLogin loginOf(const ExchangeSettings &s, int timeoutSeconds)
{
    files::FtpLogin l;
    l.host = s.server;
    l.user = s.user;
    l.password = s.password;
    l.passive = s.passive;
    l.timeoutSeconds = timeoutSeconds;
    return l;
}

// MKD (an error ignored), CWD, and the listing, folder by folder.
bool openRemoteFolder(files::FtpClient &ftp, const QString &folder, QStringList *details)
{
    // Both slash kinds separate folders and empty parts are dropped, so "stock\in/" enters stock,
    // then in. An empty setting enters nothing and lists the folder the login starts in.
    for (const QString &part : QString(folder).replace('\\', '/').split('/', Qt::SkipEmptyParts))
        if (!ftp.enterFolder(part))
            return false;
    return ftp.refreshListing(details);
}

// A write error is only logged, so it cannot stop a transfer. Send and receive use the same two
// file names, so the files hold the lines of whichever ran last.
void writeScripts(const QString &appPath, const QStringList &script, const QStringList &batch, const LogFn &log)
{
    try {
        WriteScriptFile(sub(appPath, "Ftp_SEND.txt"), script);
        WriteScriptFile(sub(appPath, "Ftp_Run.bat"), batch);
    } catch (const files::FileError &e) {
        log(e.message());
    }
}

} // namespace

// Exchange files leave WinRAR for BKP only after the upload is confirmed, so a failed send can be
// repeated with nothing lost. delivered is set on that last path alone; the earlier returns carry
// the reason in error.
SendResult RunSend(const SendJob &job, const LogFn &log)
{
    SendResult result;
    const QString tpl = job.settings.templateFolder;
    const QString sendFolder = sub(tpl, "FTP_SEND");
    const QString winrar = sub(sendFolder, "WinRAR");
    const QString who = "Connecting > FTP " + job.settings.server + " -" + job.settings.user;
    log(who);
    files::FtpClient ftp(loginOf(job.settings, job.timeoutSeconds));
    bool connected = ftp.connect();
    if (connected) {
        log(who + " [Normal End]");
        if (!openRemoteFolder(ftp, job.settings.folder, &result.listing)) {
            log(ftp.error());
            connected = false;
        }
    } else {
        log(who + " [Error End]");
    }
    if (!connected) {
        // The error text is taken before close, while it still belongs to the failed step.
        result.error = ftp.error();
        ftp.close();
        log("Disconnect > FTP " + job.settings.server + " -" + job.settings.user + " [Error End]");
        writeScripts(job.appPath, SendScriptLines(job.settings, job.appPath, job.letter), SendBatchLines(job.settings), log);
        return result;   // the exchange files stay for the next send
    }

    // a name the server holds already is not replaced: the next free minute
    result.archiveName = FreeArchiveName(job.store, job.now, ftp.listing());
    const QString archive = sub(sendFolder, result.archiveName);
    // The list is fixed before packing, and only these names are moved later. A file that lands in
    // WinRAR meanwhile waits for the next send.
    const QStringList packed = QDir(winrar).entryList(QDir::Files, QDir::Name);
    try {
        files::WriteZip(archive, winrar, packed);
        result.packed = packed;
    } catch (const files::FileError &e) {
        log("ZipForge.Error > AddFiles > " + QDir::toNativeSeparators(winrar) + "/");
        log(e.message());
    }
    const QString upload = "Uploading. > " + result.archiveName;
    log(upload);
    bool uploaded = false;
    if (QFile::exists(archive)) {
        uploaded = ftp.upload(archive, result.archiveName);
        // A finished transfer is not enough: the name must also show up in a fresh listing before
        // the send counts as done.
        if (uploaded)
            uploaded = ftp.refreshListing() && ftp.listing().contains(result.archiveName);
        if (uploaded) {
            log(upload + " [Normal End]");
        } else {
            result.error = ftp.error().isEmpty() ? "Upload " + result.archiveName + " failed" : ftp.error();
            log(upload + " [Error End]");
            log(result.error);
        }
        // The local archive goes whether or not the upload worked, since the next send packs a new
        // one from WinRAR.
        QFile::remove(archive);
    } else {
        log(upload + " [.cg Not Found]");
        result.error = "Uploading. > " + result.archiveName + " [.cg Not Found]";
    }
    writeScripts(job.appPath, SendScriptLines(job.settings, job.appPath, job.letter), SendBatchLines(job.settings), log);
    ftp.close();
    if (!uploaded)
        return result;   // the exchange files stay in WinRAR for the next send
    const QString backup = sub(sendFolder, "BKP");
    // A failed move is logged but does not undo the delivery; that file stays in WinRAR and is
    // packed again next time.
    for (const QString &name : result.packed)
        if (!MoveReplacing(sub(winrar, name), backup))
            log("Cannot move " + name + " to " + QDir::toNativeSeparators(backup));
    result.delivered = true;
    return result;
}

// ---- receive ---------------------------------------------------------------------------

void UnpackReceived(const QString &tpl, const QString &letter, const LogFn &log)
{
    const QString recv = sub(tpl, "FTP_RECV");
    const QString winrar = sub(recv, "WinRAR");
    const QString backup = sub(recv, "BKP");
    const QString extension = ".#D" + letter;
    // Takes whatever archives lie in the folder, including those left by earlier runs. An archive
    // that fails to unpack is logged and still moved to BKP, so it is not tried again on the next
    // receive.
    for (const QString &name : files::DbfTable::list(winrar, "*.#cg")) {
        const QString archive = sub(winrar, name);
        log("Unzip > " + name);
        try {
            // only the letter's exchange files, and none in a folder or outside
            const files::ZipExtraction got = files::ExtractZip(
                archive, recv,
                [&](const QString &entry) { return !entry.contains('/') && entry.endsWith(extension, Qt::CaseInsensitive); },
                MaxExchangeEntryBytes);
            for (const QString &refused : got.refused)
                log("Unzip > " + name + " > " + refused +
                    (got.tooLarge.contains(refused)
                         ? " [Refused: larger than " + QString::number(MaxExchangeEntryBytes / (1024 * 1024)) + " MB]"
                         : QStringLiteral(" [Refused]")));
        } catch (const files::FileError &e) {
            log("Unzip > " + name + " [Error End]");
            log(e.message());
        }
        // unpacked once: the archive goes to the backup folder
        if (!MoveReplacing(archive, backup))
            log("Cannot move " + name + " to " + QDir::toNativeSeparators(backup));
    }
}

// Fetches new archives, then unpacks. A name joins fetched only once its download has proved
// readable as a zip.
ReceiveResult RunReceive(const ReceiveJob &job, const LogFn &log)
{
    ReceiveResult result;
    const QString tpl = job.settings.templateFolder;
    const QString winrar = sub(tpl, "FTP_RECV/WinRAR");
    writeScripts(job.appPath, ReceiveScriptLines(job.settings, job.appPath), ReceiveBatchLines(job.settings, job.appPath),
                 log);
    const QString who = "Connecting > FTP " + job.settings.server + " -" + job.settings.user;
    log(who);
    files::FtpClient ftp(loginOf(job.settings, job.timeoutSeconds));
    // A missing FTP_SEND folder on the server counts as not connected. The folder name is fixed
    // here; settings.folder is not used for it.
    result.connected = ftp.connect() && ftp.enterFolder("FTP_SEND");
    if (!result.connected) {
        result.error = ftp.error();
        log(who + " [Error End]");
        log(result.error);
    } else {
        log(who + " [Normal End]");
        // the names listed now; an archive that arrives later waits for the next receive
        const QStringList names = ftp.listing();
        if (job.afterListing)
            job.afterListing();
        for (const QString &name : names) {
            // The remote name becomes part of a local path, so names with a separator are skipped
            // to keep downloads directly inside WinRAR.
            if (!files::DbfTable::matchesMask(name, "*.#cg") || name.contains('/') || name.contains('\\'))
                continue;
            log("Downloading > " + name);
            if (!ftp.download(name, sub(winrar, name))) {
                log("Downloading > " + name + " [Error End]");
                log(ftp.error());
                continue;
            }
            // an archive still being uploaded arrives without its closing
            // directory: it stays on the server for the next receive
            try {
                // Called only for its exception; the names themselves are not used.
                files::ZipEntryNames(sub(winrar, name));
            } catch (const files::FileError &) {
                log("Downloading > " + name + " [Incomplete]");
                // Removed locally too, or UnpackReceived below would pick up the incomplete copy.
                QFile::remove(sub(winrar, name));
                continue;
            }
            result.fetched << name;
            // The server copy is deleted last, after the local one has been checked. If the
            // deletion fails, the archive is fetched again next time, and documents already
            // imported then come out as Exists.
            if (ftp.remove(name))
                log("Deleting... > FTP_SEND/" + name);
            else
                log(ftp.error());
        }
        ftp.close();
    }
    // Runs after a failed connection as well, so archives already on disk still get unpacked.
    UnpackReceived(tpl, job.letter, log);
    return result;
}

QStringList ReceivedFiles(const QString &tpl, const QString &letter)
{
    return files::DbfTable::list(sub(tpl, "FTP_RECV"), "*.#D" + letter);
}

// Imports one file, then moves it to BKP whatever the outcome, so ReceivedFiles does not offer it
// again. Only DbfError is caught here; another exception leaves before the backup step, with the
// file still in FTP_RECV.
ImportOutcome ImportReceivedFile(const ImportContext &ctx, const QString &tpl, const QString &letter,
                                 const QString &fileName)
{
    const auto log = [&](const QString &text) { if (ctx.log) ctx.log(text, true); };
    const QString recv = sub(tpl, "FTP_RECV");
    const QString path = sub(recv, fileName);
    log("Loading... > " + fileName);
    // Starts as Refused, so a name that does not parse and a file that cannot be read both return
    // it without setting it.
    ImportOutcome outcome = ImportOutcome::Refused;
    const std::optional<ExchangeName> name = ParseExchangeFileName(fileName, letter);
    if (!name) {
        log("Refused > " + fileName + " > not a store exchange file name");
    } else {
        try {
            const std::vector<ExchangeRecord> records = ReadExchangeFile(path);
            outcome = ImportExchangeRecords(ctx, fileName, *name, records);
        } catch (const files::DbfError &e) {
            log("Refused > " + fileName + " > " + e.text());
        }
    }
    const QString backup = sub(recv, "BKP/" + fileName);
    // An older backup of the same name must go first, because QFile::copy fails when the target
    // exists.
    if (QFile::exists(backup)) {
        log("Deleting... > \\FTP_RECV\\BKP\\" + fileName);
        QFile::remove(backup);
    }
    log("Backup... > \\FTP_RECV\\BKP\\" + fileName);
    if (!QFile::copy(path, backup)) {
        log("Cannot write " + QDir::toNativeSeparators(backup));
        return outcome;   // the file stays where it is rather than being lost
    }
    log("Deleting... > \\FTP_RECV\\" + fileName);
    QFile::remove(path);
    return outcome;
}

} // namespace stocktake
