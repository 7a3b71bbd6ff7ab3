#pragma once
// A plain HTTP GET on libcurl: one request, one answer, with a time limit.
// The answer's body goes to a named file (or stays in memory). The file is
// written beside its place and takes it only once the whole body has
// arrived with a success status (2xx), so a failed request never leaves a
// half answer or an error page under an answer's name.
//
// Addresses may carry secrets in their query: error() never holds the
// address; callers log the address in the form they choose.
#include <QByteArray>
#include <QString>

namespace files {

class HttpClient {
public:
    explicit HttpClient(int timeoutSeconds = 60);

    // GETs url (http or https only). bodyPath non-empty: the body replaces
    // that file; else it is kept in body(). True for a 2xx answer received
    // whole; else false with error() set ("HTTP 404", or the transfer's
    // failure) and bodyPath untouched.
    bool get(const QString &url, const QString &bodyPath = QString());

    // The answer's status code; 0 when no answer came.
    int status() const { return m_status; }
    const QByteArray &body() const { return m_body; }
    const QString &error() const { return m_error; }

private:
    int m_timeoutSeconds;
    int m_status = 0;
    QByteArray m_body;
    QString m_error;
};

} // namespace files
