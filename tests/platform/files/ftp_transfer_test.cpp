// Listing, download and delete of the FTP client against a real server on the
// loopback address, in both modes, with names that need escaping in a URL.
#include "platform/files/FtpClient.h"
#include "tests/support/FtpServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Runs each test against its own server, once per mode. The password holds a hash and a space,
// characters that cannot stand as they are in a URL, so every login here covers them as well.
class FtpTransferTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        if (!server.start(dir.filePath("server"), "store", "pw#1 x"))
            GTEST_FAIL() << "FTP server did not start: " << server.why().toStdString();
    }
    // Must match the user and password given to server.start() in SetUp, or connect() is refused.
    files::FtpLogin login() const
    {
        files::FtpLogin l;
        l.host = server.host();
        l.user = "store";
        l.password = "pw#1 x";
        l.passive = GetParam();
        l.timeoutSeconds = 10;
        return l;
    }
    QTemporaryDir dir;
    testsupport::FtpServer server;
};

} // namespace

TEST_P(FtpTransferTest, ListsDownloadsWholeAndDeletesNamesWithHash)
{
    QDir().mkpath(dir.filePath("server/FTP_SEND"));
    QByteArray bytes;
    // 7 shares no factor with 256, so the steps 0, 7, ... 252, 3 pass through all 256 byte values
    // before they repeat.
    for (int i = 0; i < 90000; ++i)
        bytes.append(char((i * 7) % 256));
    // In a URL an unescaped hash starts the fragment, which would cut this name to
    // "S01-T-2412161030-S01." and ask for another file.
    const QString name = "S01-T-2412161030-S01.#cg";
    writeFile(dir.filePath("server/FTP_SEND/" + name), bytes);
    writeFile(dir.filePath("server/FTP_SEND/other #2.txt"), "x");

    files::FtpClient ftp(login());
    ASSERT_TRUE(ftp.connect()) << ftp.error().toStdString();
    ASSERT_TRUE(ftp.enterFolder("FTP_SEND")) << ftp.error().toStdString();
    QStringList details;
    ASSERT_TRUE(ftp.refreshListing(&details)) << ftp.error().toStdString();
    // Compared as sets because the order in which a server lists names is not fixed.
    EXPECT_EQ(QSet<QString>(ftp.listing().begin(), ftp.listing().end()),
              QSet<QString>({name, "other #2.txt"}));
    ASSERT_EQ(details.size(), 2);
    EXPECT_TRUE(details.join('\n').contains(name));
    EXPECT_TRUE(details.join('\n').contains("90000"));   // a detailed line carries the size

    const QString local = dir.filePath("local/" + name);
    // The target folder is made before the download, so the test does not depend on the client
    // making it.
    QDir().mkpath(dir.filePath("local"));
    ASSERT_TRUE(ftp.download(name, local)) << ftp.error().toStdString();
    EXPECT_EQ(readAll(local), bytes);

    ASSERT_TRUE(ftp.remove(name)) << ftp.error().toStdString();
    // Looked up on the server's disk, not through the client, so a removal that was only reported
    // would show. The second file also has a hash in its name and must stay.
    EXPECT_FALSE(QFile::exists(dir.filePath("server/FTP_SEND/" + name)));
    EXPECT_TRUE(QFile::exists(dir.filePath("server/FTP_SEND/other #2.txt")));
    ASSERT_TRUE(ftp.refreshListing());
    EXPECT_EQ(ftp.listing(), QStringList({"other #2.txt"}));

    // a file that is not there: an error, and the local file of that name untouched
    writeFile(local, "kept");
    // The name was removed above, so the server has nothing to send. A client that emptied the
    // local file before the transfer was known to work would lose "kept".
    EXPECT_FALSE(ftp.download(name, local));
    EXPECT_TRUE(ftp.error().contains(name));
    EXPECT_EQ(readAll(local), QByteArray("kept"));
    // Removing the same name a second time is an error, not a silent success.
    EXPECT_FALSE(ftp.remove(name));
    EXPECT_FALSE(ftp.error().contains("pw#1 x"));

    ftp.close();
    // "other #2.txt" is still on the server, so these three calls fail because of the closed
    // session and not for want of a file.
    EXPECT_FALSE(ftp.refreshListing());
    EXPECT_FALSE(ftp.download("other #2.txt", local));
    EXPECT_FALSE(ftp.remove("other #2.txt"));
}

// true selects passive mode in login() and also picks the word that ends the test's name.
INSTANTIATE_TEST_SUITE_P(Modes, FtpTransferTest, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Passive" : "Active"; });
