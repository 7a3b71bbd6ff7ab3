/*
 * Lists, fetches, sends and deletes files on an FTP server through one libcurl handle. connect()
 * creates the handle, tries the login and notes the login folder; the later commands refuse to run
 * until that has succeeded. Each command resets the handle with prepare(), sets its own options
 * and runs perform(), which leaves the reason for a failure in m_error. Every command logs in
 * anew, so the current folder lives here, in m_folder, and is put into each URL.
 */
#include "FtpClient.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QUrl>
#include <curl/curl.h>

namespace files {

namespace {

struct GlobalInit {
    GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

size_t collect(char *data, size_t size, size_t count, void *target)
{
    // The data does not end in a NUL, so its length is passed along. Returning the full count
    // tells libcurl that everything was taken.
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

size_t readFile(char *buffer, size_t size, size_t count, void *source)
{
    const qint64 n = static_cast<QFile *>(source)->read(buffer, qint64(size * count));
    // 0 at the end of the file ends the upload. A read error is -1, which as a size_t would be a
    // huge count, so it becomes libcurl's abort code.
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

size_t saveBytes(char *data, size_t size, size_t count, void *target)
{
    const qint64 n = static_cast<QSaveFile *>(target)->write(data, qint64(size * count));
    return n < 0 ? 0 : size_t(n);   // a short count makes libcurl stop with a write error
}

QByteArray pathPart(const QString &segment)
{
    // Encodes one name at a time, so a "/", "#" or "?" inside it stays part of the name: "A#1"
    // becomes "A%231". The slashes between folders are added by url() afterwards.
    return QUrl::toPercentEncoding(segment);
}

} // namespace

FtpClient::FtpClient(const FtpLogin &login) : m_login(login)
{
    // A local static is set up once, by the first client made, even when several threads make one
    // at the same time.
    static GlobalInit init;
}

FtpClient::~FtpClient()
{
    close();
}

QString FtpClient::url(const QString &name) const
{
    QString host = m_login.host.trimmed();
    if (m_login.port > 0)
        host += ':' + QString::number(m_login.port);
    QByteArray path;
    // Folders IN and A with the name x.dbf give IN/A/x.dbf, counted from the login folder. Without
    // a name the path ends in "/", which libcurl takes as a folder to list.
    for (const QString &segment : m_folder)
        path += pathPart(segment) + '/';
    if (!name.isEmpty())
        path += pathPart(name);
    return "ftp://" + host + "/" + QString::fromLatin1(path);
}

void FtpClient::prepare()
{
    CURL *curl = static_cast<CURL *>(m_curl);
    // Drops what the previous command set, such as UPLOAD or NOBODY. Options set before prepare()
    // are lost, so callers set theirs after it.
    curl_easy_reset(curl);
    // libcurl copies string options, so the temporary bytes may go away after the call. This does
    // not hold for the lists and data pointers set elsewhere.
    curl_easy_setopt(curl, CURLOPT_USERNAME, m_login.user.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, m_login.password.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(m_login.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_FTP_RESPONSE_TIMEOUT, long(m_login.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // a fresh login for every command: libcurl here can stall a passive data
    // connection opened on a reused control connection
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    // a transfer that stalls fails instead of waiting for ever
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Sets no limit on the whole transfer: a large file may take as long as it needs while bytes
    // keep coming.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(m_login.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    if (m_login.passive) {
        curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr);
    } else {
        // active: the server connects back to the address of our control connection
        curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    }
    // the folder path is walked one CWD per folder, as a server expects
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_MULTICWD));
}

bool FtpClient::perform(const QString &what)
{
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(static_cast<CURL *>(m_curl), CURLOPT_ERRORBUFFER, message);
    const CURLcode code = curl_easy_perform(static_cast<CURL *>(m_curl));
    // libcurl keeps the pointer to this local buffer, so it is taken back before the method
    // returns.
    curl_easy_setopt(static_cast<CURL *>(m_curl), CURLOPT_ERRORBUFFER, nullptr);
    if (code == CURLE_OK)
        return true;
    // The buffer stays empty for some errors; the general text for the code is used then.
    m_error = what + ": " + QString::fromUtf8(message[0] ? message : curl_easy_strerror(code));
    return false;
}

bool FtpClient::connect()
{
    close();
    m_error.clear();
    m_folder.clear();
    if (m_login.host.trimmed().isEmpty()) {
        m_error = QStringLiteral("No FTP server named");
        return false;
    }
    m_curl = curl_easy_init();
    if (!m_curl) {
        m_error = QStringLiteral("The FTP client could not start");
        return false;
    }
    prepare();
    // logging in and asking for the current folder, with no transfer
    curl_easy_setopt(static_cast<CURL *>(m_curl), CURLOPT_URL, url().toUtf8().constData());
    curl_easy_setopt(static_cast<CURL *>(m_curl), CURLOPT_NOBODY, 1L);
    m_connected = perform("Connect " + m_login.host);
    if (!m_connected) {
        // close() leaves m_error alone, so the reason set by perform() is still there for the
        // caller.
        close();
        return false;
    }
    // the login folder, where the commands before a transfer run
    char *entry = nullptr;
    // Known only after the login has run. The text belongs to the handle, so it is copied into
    // m_home.
    curl_easy_getinfo(static_cast<CURL *>(m_curl), CURLINFO_FTP_ENTRY_PATH, &entry);
    m_home = entry ? QString::fromUtf8(entry) : QString();
    return m_connected;
}

bool FtpClient::enterFolder(const QString &name)
{
    if (!m_connected) {
        m_error = QStringLiteral("Not connected");
        return false;
    }
    CURL *curl = static_cast<CURL *>(m_curl);
    prepare();
    // MKD runs in the login folder before the walk; "*" lets an answer
    // that the folder exists pass
    QStringList path = m_folder;
    path << name;
    QString home = m_home;
    if (!home.isEmpty() && !home.endsWith('/'))
        home += '/';
    // With the login folder /home, the current folder IN and the name A this is "*MKD /home/IN/A".
    // It is sent as written, without percent-encoding.
    const QByteArray mkd = "*MKD " + (home + path.join('/')).toUtf8();
    curl_slist *quote = curl_slist_append(nullptr, mkd.constData());
    curl_easy_setopt(curl, CURLOPT_QUOTE, quote);
    const QStringList before = m_folder;
    // url() reads m_folder, so the new folder is set before the attempt and put back if that
    // fails.
    m_folder = path;
    QByteArray listing;
    curl_easy_setopt(curl, CURLOPT_URL, url().toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &listing);
    // Because a refused MKD is passed over, the listing is what shows that the folder can be
    // entered.
    const bool ok = perform("Enter folder " + name);
    curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
    // libcurl keeps the pointer to the list without copying it, so it is freed only after
    // perform() and once the handle no longer refers to it.
    curl_slist_free_all(quote);
    if (!ok) {
        m_folder = before;
        return false;
    }
    m_listing.clear();
    for (const QByteArray &line : listing.split('\n')) {
        // Trimming takes off the carriage return that ends each line before the line feed.
        const QString entry = QString::fromUtf8(line).trimmed();
        if (!entry.isEmpty())
            m_listing << entry;
    }
    return true;
}

bool FtpClient::upload(const QString &localPath, const QString &remoteName)
{
    if (!m_connected) {
        m_error = QStringLiteral("Not connected");
        return false;
    }
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = "Cannot read " + localPath + ": " + file.errorString();
        return false;
    }
    CURL *curl = static_cast<CURL *>(m_curl);
    prepare();
    curl_easy_setopt(curl, CURLOPT_URL, url(remoteName).toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readFile);
    curl_easy_setopt(curl, CURLOPT_READDATA, &file);
    // With the size known, libcurl can report an upload that ends before all the bytes are sent.
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    return perform("Upload " + remoteName);
}

QString FtpClient::remotePath(const QString &name) const
{
    QString home = m_home;
    // A login folder of "/" already ends in a slash and gets no second one. With no login folder
    // known, the path stays relative.
    if (!home.isEmpty() && !home.endsWith('/'))
        home += '/';
    QStringList path = m_folder;
    path << name;
    return home + path.join('/');
}

// collect() appends to out, so the caller passes an empty array.
bool FtpClient::list(QByteArray &out, bool namesOnly, const QString &what)
{
    CURL *curl = static_cast<CURL *>(m_curl);
    prepare();
    curl_easy_setopt(curl, CURLOPT_URL, url().toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, namesOnly ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out);
    return perform(what);
}

bool FtpClient::refreshListing(QStringList *details)
{
    if (!m_connected) {
        m_error = QStringLiteral("Not connected");
        return false;
    }
    QByteArray names;
    if (!list(names, true, "List " + currentFolder()))
        return false;
    m_listing.clear();
    for (const QByteArray &line : names.split('\n')) {
        const QString entry = QString::fromUtf8(line).trimmed();
        if (!entry.isEmpty())
            m_listing << entry;
    }
    // The details come from a second command. If it fails, m_listing already holds the new names
    // while *details is unchanged.
    if (details) {
        QByteArray lines;
        if (!list(lines, false, "List " + currentFolder()))
            return false;
        details->clear();
        for (const QByteArray &line : lines.split('\n')) {
            const QString entry = QString::fromUtf8(line).trimmed();
            if (!entry.isEmpty())
                *details << entry;
        }
    }
    return true;
}

bool FtpClient::download(const QString &remoteName, const QString &localPath)
{
    if (!m_connected) {
        m_error = QStringLiteral("Not connected");
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed download
    // leaves an earlier file of that name as it was.
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = "Cannot write " + localPath + ": " + file.errorString();
        return false;
    }
    CURL *curl = static_cast<CURL *>(m_curl);
    prepare();
    curl_easy_setopt(curl, CURLOPT_URL, url(remoteName).toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, saveBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &file);
    if (!perform("Download " + remoteName)) {
        file.cancelWriting();
        return false;
    }
    // libcurl already fails a transfer cut short of the size the server
    // announced; this also catches a server that announced one and sent less
    curl_off_t announced = -1, received = 0;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received);
    // -1 means that no size was announced, and the test is passed over. 1000 announced and 900
    // received is refused.
    if (announced >= 0 && announced != received) {
        file.cancelWriting();
        m_error = "Download " + remoteName + ": incomplete";
        return false;
    }
    if (!file.commit()) {
        m_error = "Cannot write " + localPath + ": " + file.errorString();
        return false;
    }
    return true;
}

bool FtpClient::remove(const QString &remoteName)
{
    if (!m_connected) {
        m_error = QStringLiteral("Not connected");
        return false;
    }
    CURL *curl = static_cast<CURL *>(m_curl);
    prepare();
    // the command runs in the login folder before any walk: a full path
    const QByteArray dele = "DELE " + remotePath(remoteName).toUtf8();
    curl_slist *quote = curl_slist_append(nullptr, dele.constData());
    // Unlike the MKD in enterFolder(), this command has no "*" in front, so a server that refuses
    // it makes perform() fail.
    curl_easy_setopt(curl, CURLOPT_QUOTE, quote);
    curl_easy_setopt(curl, CURLOPT_URL, url().toUtf8().constData());
    // The deletion is done by the quoted command; this keeps libcurl from listing the folder as
    // well.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    const bool ok = perform("Delete " + remoteName);
    curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(quote);
    return ok;
}

void FtpClient::close()
{
    if (m_curl) {
        // cleaning up the handle closes any connection still open
        curl_easy_cleanup(static_cast<CURL *>(m_curl));
        m_curl = nullptr;
    }
    m_connected = false;
}

} // namespace files
