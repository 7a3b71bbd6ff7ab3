#pragma once
// A plain FTP client session on libcurl: log in, make and enter folders
// relative to the login folder, list a folder and upload files in binary,
// overwriting. Each command logs in on a connection of its own and closes
// it when done, so no connection outlives the command, close() or the
// destructor. The password is handed to libcurl only; no text this class
// returns or reports contains it.
#include <QString>
#include <QStringList>
#include <memory>

namespace files {

struct FtpLogin {
    QString host;       // "name" or "name:port"
    int port = 0;       // 0: the port in host, else 21
    QString user;
    QString password;
    bool passive = false;
    int timeoutSeconds = 30;
};

class FtpClient {
public:
    explicit FtpClient(const FtpLogin &login);
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    // Connects and logs in. False with error() set when the server cannot be
    // reached or refuses the login.
    bool connect();
    bool connected() const { return m_connected; }
    // Makes the folder inside the current one (an answer that it exists is
    // ignored), changes into it and lists it. False with error() set when
    // the folder cannot be entered.
    bool enterFolder(const QString &name);
    // The current folder, relative to the login folder ("" at login).
    QString currentFolder() const { return m_folder.join('/'); }
    // The names in the current folder, as the last enterFolder() listed them.
    const QStringList &listing() const { return m_listing; }
    // Uploads a local file under remoteName into the current folder in
    // binary, replacing a file of that name. False with error() set.
    bool upload(const QString &localPath, const QString &remoteName);
    // Lists the current folder again: names into listing(), and the server's
    // detailed lines (LIST) into details when given. False with error() set.
    bool refreshListing(QStringList *details = nullptr);
    // Downloads remoteName from the current folder in binary into localPath.
    // The bytes go to a temporary file beside localPath that replaces it only
    // once the whole file has arrived (as many bytes as the server announced);
    // on failure localPath is untouched. False with error() set.
    bool download(const QString &remoteName, const QString &localPath);
    // Deletes remoteName in the current folder. False with error() set.
    bool remove(const QString &remoteName);
    // Ends the session (QUIT) and closes the connection; safe to call twice.
    void close();

    const QString &error() const { return m_error; }

private:
    QString url(const QString &name = QString()) const;
    QString remotePath(const QString &name) const;
    bool list(QByteArray &out, bool namesOnly, const QString &what);
    bool perform(const QString &what);
    void prepare();

    FtpLogin m_login;
    void *m_curl = nullptr;
    bool m_connected = false;
    QStringList m_folder;
    QString m_home;   // the login folder as the server names it
    QStringList m_listing;
    QString m_error;
};

} // namespace files
