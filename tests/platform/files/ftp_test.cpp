// The FTP client against a real server started on the loopback address:
// login, folders made or found, binary uploads that replace, both modes.
#include "platform/files/FtpClient.h"
#include "tests/support/FtpServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty bytes, so an upload that never arrived fails the
// comparison with the expected bytes instead of stopping here.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT returns from this helper alone: the failure is recorded but the calling test
// runs on. The file is closed as f leaves scope, so the bytes are on disk before the client reads
// them.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The parameter is the transfer mode, true for passive. GoogleTest builds a new fixture for each
// test and mode, so no test sees folders or files another one left on its server.
class FtpClientTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test talks to a server
        // that did not start.
        ASSERT_TRUE(dir.isValid());
        if (!server.start(dir.filePath("server"), "buyer", "s3cret!"))
            GTEST_FAIL() << "FTP server (python3-pyftpdlib, scripts/deps) did not start: " << server.why().toStdString();
    }
    files::FtpLogin login(const QString &password = "s3cret!") const
    {
        files::FtpLogin l;
        l.host = server.host();
        l.user = "buyer";
        l.password = password;
        l.passive = GetParam();
        l.timeoutSeconds = 10;
        return l;
    }
    // Declared before the server and so destroyed after it: the folder the server works in
    // outlives the server object.
    QTemporaryDir dir;
    testsupport::FtpServer server;
};

} // namespace

TEST_P(FtpClientTest, FoldersAreMadeOrFoundAndUploadsReplaceByteForByte)
{
    QDir().mkpath(dir.filePath("server/Kivo_doc"));   // the first folder exists already
    writeFile(dir.filePath("server/Kivo_doc/keep.txt"), "x");
    QByteArray bytes;
    // 70000 is 273 full rounds of 256 and 112 bytes more, so a transfer that altered line ends or
    // stopped early would not compare equal.
    for (int i = 0; i < 70000; ++i)
        bytes.append(char(i % 256));   // every byte value, CR and LF among them
    const QString local = dir.filePath("PO-S01-0000000001-SUP1.dat");
    writeFile(local, bytes);

    files::FtpClient ftp(login());
    ASSERT_TRUE(ftp.connect()) << ftp.error().toStdString();
    ASSERT_TRUE(ftp.enterFolder("Kivo_doc")) << ftp.error().toStdString();
    EXPECT_TRUE(ftp.listing().contains("keep.txt"));
    ASSERT_TRUE(ftp.enterFolder("All_doc")) << ftp.error().toStdString();
    // The path is built up from the folder the login starts in, without a leading slash.
    EXPECT_EQ(ftp.currentFolder(), "Kivo_doc/All_doc");
    // Only Kivo_doc was made beforehand, so All_doc is new here. An empty listing also shows that
    // keep.txt from the parent folder is not carried over.
    EXPECT_TRUE(ftp.listing().isEmpty());
    ASSERT_TRUE(ftp.upload(local, "PO-S01-0000000001-SUP1.dat")) << ftp.error().toStdString();
    const QString remote = dir.filePath("server/Kivo_doc/All_doc/PO-S01-0000000001-SUP1.dat");
    EXPECT_EQ(readAll(remote), bytes);

    // a shorter file under the same name replaces the longer one
    writeFile(local, "S_ID|\r\nshort|\r\n");
    // 15 bytes go over 70000. Writing over the old file without cutting it would leave 69985 old
    // bytes behind.
    ASSERT_TRUE(ftp.upload(local, "PO-S01-0000000001-SUP1.dat")) << ftp.error().toStdString();
    EXPECT_EQ(readAll(remote), QByteArray("S_ID|\r\nshort|\r\n"));
    ftp.close();
    EXPECT_FALSE(ftp.connected());
    // The local file is still there, so it is the closed session that makes this upload fail.
    EXPECT_FALSE(ftp.upload(local, "again.dat"));

    // a second session finds both folders there
    files::FtpClient again(login());
    ASSERT_TRUE(again.connect());
    ASSERT_TRUE(again.enterFolder("Kivo_doc"));
    ASSERT_TRUE(again.enterFolder("All_doc"));
    // The exact list shows that the second upload added no other name and that again.dat never
    // reached the server.
    EXPECT_EQ(again.listing(), QStringList({"PO-S01-0000000001-SUP1.dat"}));
}

TEST_P(FtpClientTest, RefusedLoginAndMissingFilesAreErrorsWithoutThePassword)
{
    files::FtpClient wrong(login("not-it"));
    EXPECT_FALSE(wrong.connect());
    EXPECT_FALSE(wrong.connected());
    EXPECT_FALSE(wrong.error().isEmpty());
    // The message must say something, yet not repeat the password that was tried, since error
    // texts get shown and logged.
    EXPECT_FALSE(wrong.error().contains("not-it"));

    files::FtpClient ftp(login());
    ASSERT_TRUE(ftp.connect());
    // The login succeeded, so the failure comes from the local file, and the error has to name it.
    EXPECT_FALSE(ftp.upload(dir.filePath("missing.dat"), "missing.dat"));
    EXPECT_TRUE(ftp.error().contains("missing.dat"));
    EXPECT_FALSE(ftp.error().contains("s3cret!"));

    files::FtpLogin nowhere = login();
    // Everything but the host stays valid, so the empty host alone must make connect() fail.
    nowhere.host = "";
    files::FtpClient blank(nowhere);
    EXPECT_FALSE(blank.connect());
}

// Each test runs once per mode, and the mode ends its name, as in
// Modes/FtpClientTest.<test>/Passive.
INSTANTIATE_TEST_SUITE_P(Modes, FtpClientTest, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Passive" : "Active"; });
