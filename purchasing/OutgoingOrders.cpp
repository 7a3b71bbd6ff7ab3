/*
 * Sends purchase orders out in two stages. WriteOutgoingFiles selects the orders, writes one text
 * file each and returns "path|id" entries; RunFtpSend takes those entries, uploads the files and
 * calls a hook to stamp each order sent. The S_TRACKING stamp ties the stages together: an order
 * is selected only while it has none, and gets one only after its upload succeeded. An order whose
 * upload did not succeed is therefore picked up again by a later run.
 */
#include "OutgoingOrders.h"
#include "PurchaseKind.h"

#include "documents/dm_StkMain.h"

#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/db/WriteConflicts.h"
#include "platform/files/FtpClient.h"
#include "platform/files/Workbook.h"
#include "platform/ini/IniFile.h"
#include "shell/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>
#include <unordered_map>

namespace purchasing {

const QString ConfirmOutgoingText = QStringLiteral("Are you sure want to send Out-going PO ?");
const QString OutgoingTitleLine = QStringLiteral(
    "S_ID|S_STORE|S_SUPPLIER|S_DATE|S_SEQNO|S_INVOICENO|S_PLUCODE|S_QTY|S_COST|S_COSTDISC|S_COSTTOTAL|S_REMARK|");

namespace {

// The receiving side reads these files as Windows text.
const QString LineBreak = QStringLiteral("\r\n");

QString amount(const QVariant &v)
{
    return QString::number(v.toDouble(), 'f', 2);
}

QString dateText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    return d.toString(ShortDateFormat);
}

// Trimming matters beyond looks: the results serve as map keys and as parts of the file name,
// where padding from a database column would break the match.
QString text(const QVariant &v)
{
    return v.toString().trimmed();
}

void makeFolder(const QString &folder)
{
    // mkpath also succeeds when the folder is already there, so this can run before every send.
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create " + QDir::toNativeSeparators(folder)).toStdString());
}

} // namespace

QString OutgoingFolder(const QString &appPath, const QString &user)
{
    return appPath + "/Data/Kivo_doc/" + user;
}

QString SentCopyFolder(const QString &appPath, const QString &user)
{
    return appPath + "/Data/Kivo_doc_2/" + user;
}

QString OutgoingFileName(const QString &storeKey, const QString &refNo, const QString &supplier)
{
    return "PO-" + storeKey + "-" + refNo + "-" + supplier + ".dat";
}

OutgoingRun WriteOutgoingFiles(db::Database stk, const QString &appPath, const QString &user)
{
    makeFolder(SentCopyFolder(appPath, user));
    const QString folder = OutgoingFolder(appPath, user);
    makeFolder(folder);

    OutgoingRun run;
    std::unordered_map<QString, QString> written;   // file name -> the order that took it
    try {
        // Both reads share this condition and its values, so the lines fetched belong to the
        // orders fetched. The values are bound by position and must stay in the order of the
        // question marks. COALESCE lets a null S_TRACKING take part in the comparison, while a
        // null S_INVOICENO fails its own test and keeps the order out.
        const QString selection =
            " WHERE H.S_DOCUMENT = ? AND H.S_STATUS <> ? AND H.S_TOARSYS = ? AND H.S_INVOICENO <> ?"
            " AND COALESCE(H.S_TRACKING, '') = ?";
        const QVariantList values = {"P", "T", "T", "", ""};
        const std::vector<db::Row> orders =
            db::rows(stk, "SELECT H.S_ID, H.S_STORE_KEY, H.S_REFNO, H.S_SUPPLIER, H.S_REMARK FROM STK_MLEDGER H" +
                              selection + " ORDER BY H.S_ID",
                     values);
        // the lines of all of them in one read, by order
        std::unordered_map<QString, std::vector<db::Row>> linesOf;
        for (db::Row &l : db::rows(stk,
                                   "SELECT L.S_ID, L.S_STORE, L.S_SUPPLIER, L.S_DATE, L.S_SEQNO, L.S_INVOICENO,"
                                   " L.S_PLUCODE, L.S_LINKCODE, L.S_PLULINKID, L.S_QTY, L.S_COST, L.S_COSTDISC,"
                                   " L.S_COSTTOTAL FROM STK_SLEDGER L JOIN STK_MLEDGER H ON H.S_ID = L.S_ID" +
                                       selection + " ORDER BY L.S_ID, L.S_SEQNO, L.S_PLUCODE",
                                   values))
            linesOf[text(l.at(0))].push_back(std::move(l));
        for (const db::Row &order : orders) {
            const QString id = text(order.at(0));
            const QString name = OutgoingFileName(text(order.at(1)), text(order.at(2)), text(order.at(3)));
            const QString remark = text(order.at(4));
            const auto found = linesOf.find(id);
            if (found == linesOf.end())
                continue;   // an order without lines gets no file
            const std::vector<db::Row> &lines = found->second;
            const auto taken = written.find(name);
            if (taken != written.end()) {
                // writing it would replace the file of the order before, which
                // would then be stamped as sent without its file ever leaving
                run.skipped << "Skipped     > " + id + " [" + name + " taken by " + taken->second + "]";
                continue;
            }
            QString content = OutgoingTitleLine + LineBreak;
            for (const db::Row &l : lines) {
                QStringList values = {text(l.at(0)), text(l.at(1)), text(l.at(2)), dateText(l.at(3)),
                                      QString::number(l.at(4).toInt()), text(l.at(5)), text(l.at(6)),
                                      text(l.at(7)), text(l.at(8)), amount(l.at(9)), amount(l.at(10)),
                                      amount(l.at(11)), amount(l.at(12)), remark};
                // The last value is followed by a bar too, as in the title line: values a and b
                // give "a|b|".
                content += values.join('|') + '|' + LineBreak;
            }
            const QString path = folder + "/" + name;
            QFile::remove(path);
            QFile file(path);
            const QByteArray bytes = content.toUtf8();
            // flush is part of the test because a full disk may show only when the buffered bytes
            // reach it.
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
                throw files::FileError("Cannot write " + QDir::toNativeSeparators(path) + ": " + file.errorString());
            // The name is taken only once its file is completely written.
            written.emplace(name, id);
            // RunFtpSend splits this entry at the bar to get the path and the order back.
            run.uploads << path + "|" + id;
        }
    } catch (const db::DbError &e) {
        // Both reads come before the first file, so an error from them returns with no uploads. A
        // file that cannot be written is not caught here: its exception goes to the caller.
        run.error = e.text();
    }
    return run;
}

// ---- the upload --------------------------------------------------------------

FtpSendSettings ReadFtpSendSettings(const QString &setupIni)
{
    const ini::IniFile ini(setupIni);
    FtpSendSettings s;
    s.server = ini.readString("GENERAL", "FTPSEND_SERVER", QString()).trimmed();
    s.user = ini.readString("GENERAL", "FTPSEND_USER", QString()).trimmed();
    // Unlike the server and the user, the password is not trimmed, since blanks may belong to it.
    s.password = ini.readString("GENERAL", "FTPSEND_PWD", QString());
    // Only "T" switches passive mode on; a missing key or any other text leaves it off.
    s.passive = ini.readString("GENERAL", "FTPSEND_PASSIVE", "F").trimmed() == "T";
    return s;
}

QString SendStamp(const QDateTime &when)
{
    // Without an AM/PM mark in the pattern, hh counts from 00 to 23, so morning and evening stamps
    // differ.
    return "+SEND " + when.toString("dd-MM-yy hh:mm:ss");
}

const QString NotStampedText = QStringLiteral("   stamp. > not stamped: the order was erased or sent by another user meanwhile");

bool StampOrderSent(db::Database stk, const QString &id, const QDateTime &when)
{
    // Only while the order is still one waiting to go (as the files were
    // chosen): an order erased meanwhile is not marked sent, and another
    // workstation's stamp of the same order stays as it wrote it. A write
    // that met another user's change of the header committed while it waited
    // is made once more, now against what that change left.
    // The stamp is a column the order keeps writable once posted.
    static const documents::DocumentKind kind = PurchaseKind();
    constexpr int Attempts = 3;
    for (int attempt = 1;; ++attempt) {
        try {
            // The result is taken as a count of rows written: zero means the condition no longer
            // held, which is an answer and not an error, so it is not tried again.
            return documents::WriteAfterPosting(stk, kind, id, documents::HeaderRow, {{"S_TRACKING", SendStamp(when)}},
                                                "S_DOCUMENT = ? AND S_STATUS <> ? AND COALESCE(S_TRACKING, '') = ?",
                                                {"P", "T", ""}) > 0;
        } catch (const db::LockTimeout &e) {
            // Only an update conflict is tried again, at most twice after the first attempt. Any
            // other lock timeout, and a conflict on the third attempt, goes to the caller.
            if (!db::isUpdateConflict(e) || attempt == Attempts)
                throw;
        }
    }
}

bool RunFtpSend(const FtpSendSettings &settings, const QStringList &entries, const QString &copyFolder,
                const QStringList &skipped, const FtpSendHooks &hooks)
{
    // Each hook may be left empty; calling an empty std::function would throw, hence the tests
    // here and below.
    const auto log = [&](const QString &t) { if (hooks.log) hooks.log(t); };
    const auto wait = [&] { if (hooks.wait) hooks.wait(settings.waitMs); };
    log("FTP_Send    >");
    log("FTP server  > " + settings.server + (settings.passive ? " -Passive" : ""));
    for (const QString &line : skipped)
        log(line);
    if (settings.server.isEmpty()) {
        log("FTP server  < ftp_host < Error_End");
        wait();
        return false;
    }
    files::FtpLogin login;
    login.host = settings.server;
    login.user = settings.user;
    login.password = settings.password;
    login.passive = settings.passive;
    login.timeoutSeconds = settings.timeoutSeconds;
    files::FtpClient ftp(login);
    log("Connecting > " + settings.server + " -" + settings.user);
    if (!ftp.connect()) {
        log("Connecting > FTP " + settings.server + " -" + settings.user + " [Error End]");
        log(ftp.error());
        return false;
    }
    // The folders are entered one inside the other, so their order matters: All_doc is looked for
    // within Kivo_doc. The uploads then land in the folder entered last.
    for (const QString folder : {"Kivo_doc", "All_doc"}) {
        if (!ftp.enterFolder(folder)) {
            log(ftp.error());
            return false;
        }
        if (hooks.listed)
            hooks.listed(ftp.listing());
    }
    for (const QString &entry : entries) {
        const QString path = entry.section('|', 0, 0);
        const QString id = entry.section('|', 1, 1);
        const QString name = QFileInfo(path).fileName();
        log("uploading. > " + name);
        const bool exists = QFileInfo(path).isFile();
        // A file that has gone since it was written does not stop the run. It is logged and its
        // order is not stamped, so a later run can write it again.
        if (exists) {
            // The first failed upload ends the run. Files of the entries after it stay in the
            // folder with their orders unstamped, and the next WriteOutgoingFiles replaces those
            // it selects again.
            if (!ftp.upload(path, name)) {
                log("Uploading. > " + name + " [Error End]");
                log(ftp.error());
                QFile::remove(path);   // its order stays unsent: the next run writes it again
                return false;
            }
            log("   delete. > " + name);
            const QString copy = copyFolder + "/" + name;
            // QFile::copy does not overwrite, so the copy from the first sending of a name is the
            // one that stays.
            if (!QFileInfo::exists(copy))
                QFile::copy(path, copy);
            QFile::remove(path);
            // The stamp comes after the upload, so an order is not marked sent while its file is
            // still here. A stamp error is only logged and the run goes on; an order left without
            // a stamp is selected again next time.
            const QString error = hooks.stamp ? hooks.stamp(id) : QString();
            if (!error.isEmpty())
                log(error);
        } else {
            log("Uploading. >  [.dat Not Found]");
        }
        log("Uploading. > " + name + " [Normal End]");
        QFile::remove(path);
    }
    ftp.close();
    log("FTP_Send - Normal End");
    wait();
    return true;
}

} // namespace purchasing
