// Zip archives as the store exchange writes and reads them: checked by the
// system's unzip and zipinfo, and hostile archives made by Python's zipfile.
#include "platform/files/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A void helper because ASSERT_TRUE needs a void return; on failure it leaves only this function,
// and the calling test runs on. The data is flushed when f is destroyed on return, so the file is
// complete for the next reader.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // Cuts the last path component, so "/t/WinRAR/a.#DT" creates "/t/WinRAR".
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing file and an empty one both give an empty array, so a test that must tell them apart
// uses QFile::exists.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    // Error text joins the normal output, so a failed check can print both.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(30000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromLatin1(p.readAll());
}

} // namespace

TEST(ZipArchive, WritesDeflatedRelativeOemNamesThatUnzipAccepts)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("WinRAR");
    // Lines are 24 or 25 bytes long, about 1.24 million bytes in all: repetitive enough to deflate
    // well.
    QByteArray big;
    for (int i = 0; i < 50000; ++i)
        big += "S01-T-0000000001-S01|" + QByteArray::number(i % 97) + "\r\n";
    writeFile(base + "/S01-T-0000000001-S01.#DT", big);
    writeFile(base + "/S01-T-0000000002-S01.#DT", QByteArray());   // an empty file is packed too
    writeFile(base + QString::fromUtf8("/\xC3\x84rger.#DT"), "x");   // Ä: 0x8E in code page 437
    const QString archive = dir.filePath("S01-T-2412161030-S01.#cg");
    files::WriteZip(archive, base, {"S01-T-0000000001-S01.#DT", "S01-T-0000000002-S01.#DT",
                                    QString::fromUtf8("\xC3\x84rger.#DT")});

    int code = -1;
    // With -t, unzip decompresses every entry in memory and compares checksums without writing
    // files.
    const QString test = run("unzip", {"-t", archive}, &code);
    EXPECT_EQ(code, 0) << test.toStdString();
    EXPECT_TRUE(test.contains("No errors detected")) << test.toStdString();

    const QString info = run("zipinfo", {"-v", archive});
    // The run of spaces must match zipinfo's column layout exactly. A count of 3 means the empty
    // file must be marked deflated as well.
    EXPECT_EQ(info.count("compression method:                             deflated"), 3) << info.toStdString();
    EXPECT_EQ(info.count("not encrypted"), 3);
    EXPECT_FALSE(info.contains("UTF-8", Qt::CaseInsensitive)) << info.toStdString();
    EXPECT_FALSE(info.contains("Zip64", Qt::CaseInsensitive)) << info.toStdString();
    EXPECT_FALSE(info.contains("4.5")) << "64-bit extensions need version 4.5";
    // The archive lies beside the base folder, not in it, so its own path in the output cannot
    // cause a match.
    EXPECT_FALSE(info.contains("WinRAR")) << "names are relative to the base folder";
    // the raw name bytes of the central directory: code page 437, not UTF-8
    const QByteArray bytes = readAll(archive);
    EXPECT_TRUE(bytes.contains("\x8Erger.#DT"));
    EXPECT_FALSE(bytes.contains("\xC3\x84rger"));
    // every central directory entry: no UTF-8 flag (bit 11), no encryption (bit 0)
    int entries = 0;
    for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0; at = bytes.indexOf("PK\x01\x02", at + 4)) {
        // The flags are two bytes at offset 8 of the entry, low byte first: 00 08 gives 0x0800,
        // which is bit 11. The quint8 casts keep bytes above 0x7F from turning negative.
        const int flags = quint8(bytes[at + 8]) | (quint8(bytes[at + 9]) << 8);
        EXPECT_EQ(flags & 0x0801, 0) << "entry " << entries;
        ++entries;
    }
    EXPECT_EQ(entries, 3);

    EXPECT_EQ(files::ZipEntryNames(archive).size(), 3);
    // The name must come back from byte 0x8E as the same Unicode letter.
    EXPECT_TRUE(files::ZipEntryNames(archive).contains(QString::fromUtf8("\xC3\x84rger.#DT")));

    // read back by our own extraction, byte for byte
    const auto got = files::ExtractZip(archive, dir.filePath("out"));
    EXPECT_EQ(got.written.size(), 3);
    EXPECT_EQ(readAll(dir.filePath("out/S01-T-0000000001-S01.#DT")), big);
    // Checked by existence, since readAll would return the same empty array if the file were
    // missing.
    EXPECT_TRUE(QFile::exists(dir.filePath("out/S01-T-0000000002-S01.#DT")));

    // a file that cannot be added: an error naming it, and no archive left behind
    const QString broken = dir.filePath("broken.#cg");
    EXPECT_THROW(files::WriteZip(broken, base, {"missing.#DT"}), files::FileError);
    EXPECT_FALSE(QFile::exists(broken));
    EXPECT_THROW(files::WriteZip(broken, base, {"../outside.#DT"}), files::FileError);
}

TEST(ZipArchive, HostileEntriesAreNeverWrittenOutsideTheFolder)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("evil.#cg");
    const QString abs = dir.filePath("abs.#DT");
    // Nine entries: five with escaping or absolute paths, one with the wrong suffix, one directory
    // and two good ones. The backslashes are halved by C++ and again by Python, leaving
    // \\srv\z.#DT. Passing a ZipInfo makes zipfile use that object's own method, stored by
    // default, so these entries are not deflated.
    const QString script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
        "for n in ['../x.#DT', sys.argv[2], 'sub/../../y.#DT', 'C:/w.#DT', '\\\\\\\\srv\\\\z.#DT',\n"
        "          'a.txt', 'dir/', 'S01-T-0000000001-S02.#DT', 'sub/ok.#DT']:\n"
        "    z.writestr(zipfile.ZipInfo(n), b'data of ' + n.encode())\n"
        "z.close()\n";
    int code = -1;
    const QString out = run("/usr/bin/python3", {"-c", script, archive, abs}, &code);
    ASSERT_EQ(code, 0) << out.toStdString();

    // Two levels deep, so that ../x.#DT and sub/../../y.#DT would both land in recv, still inside
    // the temporary folder where the checks below can see them.
    const QString into = dir.filePath("recv/FTP_RECV");
    QDir().mkpath(into);
    // The five bad paths also end in .#DT and pass this filter, so only the path check can refuse
    // them.
    const auto got = files::ExtractZip(archive, into, [](const QString &name) {
        return name.endsWith(".#DT", Qt::CaseInsensitive);
    });
    // List equality includes order, so the names must be reported in archive order.
    EXPECT_EQ(got.written, QStringList({"S01-T-0000000001-S02.#DT", "sub/ok.#DT"}));
    // Five bad paths, a.txt and dir/: entries turned down by the filter count as refused too.
    EXPECT_EQ(got.refused.size(), 7);
    EXPECT_EQ(readAll(into + "/S01-T-0000000001-S02.#DT"), QByteArray("data of S01-T-0000000001-S02.#DT"));
    // nothing anywhere else under the temporary folder
    EXPECT_FALSE(QFile::exists(dir.filePath("recv/x.#DT")));
    EXPECT_FALSE(QFile::exists(dir.filePath("recv/y.#DT")));
    EXPECT_FALSE(QFile::exists(abs));
    EXPECT_FALSE(QFile::exists(into + "/a.txt"));
    QStringList all;
    for (const QFileInfo &fi : QDir(dir.path()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
        all << fi.fileName();
    // The listing covers only files at the top level, so the recv folder does not appear. It has
    // to run before junk.#cg is created there.
    EXPECT_EQ(all, QStringList({"evil.#cg"}));

    // not an archive at all: an error, nothing written
    writeFile(dir.filePath("junk.#cg"), "not a zip");
    EXPECT_THROW(files::ExtractZip(dir.filePath("junk.#cg"), into), files::FileError);
}
