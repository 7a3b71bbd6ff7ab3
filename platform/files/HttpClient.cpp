/*
 * Runs one HTTP GET per call to get, on a libcurl handle made and released inside that call.
 * receive passes the body on, piece by piece as it arrives, to a save file or to memory; the
 * transfer result and the status then decide whether the file is committed. Status, body and error
 * are reset at the start, so they describe the latest call only.
 */
#include "HttpClient.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <curl/curl.h>
#include <memory>

namespace files {

namespace {

struct GlobalInit {
    GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

struct Sink {
    QSaveFile *file = nullptr;
    QByteArray *memory = nullptr;
};

size_t receive(char *data, size_t size, size_t count, void *target)
{
    Sink *sink = static_cast<Sink *>(target);
    const qint64 n = qint64(size * count);
    if (sink->file)
        return sink->file->write(data, n) == n ? size_t(n) : 0;   // short: libcurl stops
    sink->memory->append(data, n);
    return size_t(n);
}

} // namespace

HttpClient::HttpClient(int timeoutSeconds) : m_timeoutSeconds(timeoutSeconds > 0 ? timeoutSeconds : 60)
{
    // libcurl's global setup has to run before a handle is made. The static runs it with the first
    // client built and not again.
    static GlobalInit init;
}

bool HttpClient::get(const QString &url, const QString &bodyPath)
{
    m_status = 0;
    m_body.clear();
    m_error.clear();

    std::unique_ptr<QSaveFile> file;
    if (!bodyPath.isEmpty()) {
        QDir().mkpath(QFileInfo(bodyPath).absolutePath());
        file = std::make_unique<QSaveFile>(bodyPath);
        if (!file->open(QIODevice::WriteOnly)) {
            m_error = "Cannot create " + QDir::toNativeSeparators(bodyPath);
            return false;
        }
    }
    Sink sink{file.get(), &m_body};

    CURL *curl = curl_easy_init();
    if (!curl) {
        m_error = QStringLiteral("The HTTP transfer could not be started.");
        return false;
    }
    char message[CURL_ERROR_SIZE] = {0};
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(m_timeoutSeconds));
    // This limit covers the whole transfer, connecting included, so a large body that is still
    // arriving is cut off when it runs out.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(m_timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    m_status = int(status);

    if (code != CURLE_OK) {
        // the error buffer names the host at most, never the query
        m_error = QString::fromUtf8(message[0] ? message : curl_easy_strerror(code));
    } else if (m_status < 200 || m_status > 299) {
        // libcurl follows redirects only on request, and none is made here, so a 302 ends as "HTTP
        // 302".
        m_error = "HTTP " + QString::number(m_status);
    }
    // By now the file may hold an error page or part of a body; cancelling drops it. A body kept
    // in memory stays readable through body() even then.
    if (!m_error.isEmpty()) {
        if (file)
            file->cancelWriting();
        return false;
    }
    if (file && !file->commit()) {
        m_error = "Cannot write " + QDir::toNativeSeparators(bodyPath);
        return false;
    }
    return true;
}

} // namespace files
