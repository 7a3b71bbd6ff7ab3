// The program's one text reader, in its three forms (every line kept, lines
// streamed, the whole text for a memo): the bad encodings of the shared
// table refused with the same words by each, and a memo's text loaded
// exactly as it was saved.
#include "platform/files/TextFile.h"
#include "tests/support/BadEncodings.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString written(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath("scan.txt");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

TEST(TextFile, EveryFormOfTheReaderRefusesTheBadEncodingsWithTheSameWords)
{
    QTemporaryDir dir;
    const std::vector<std::pair<const char *, std::function<void(const QString &)>>> readers{
        {"every line", [](const QString &p) { files::readTextFileLines(p); }},
        {"streamed", [](const QString &p) { files::forEachTextFileLine(p, [](const QString &, int) {}); }},
        {"whole text", [](const QString &p) { files::readTextFile(p); }},
    };
    for (const badencodings::Case &c : badencodings::Cases()) {
        const QString path = written(dir, c.bytes);
        for (const auto &[form, read] : readers) {
            SCOPED_TRACE(std::string(c.what) + " / " + form);
            QString message;
            try {
                read(path);
            } catch (const files::FileError &e) {
                message = QString::fromUtf8(e.what());
            }
            EXPECT_TRUE(message.contains(c.refusal)) << message.toStdString();
            EXPECT_TRUE(message.contains(path)) << "names the file: " << message.toStdString();
        }
    }
}

TEST(TextFile, TheWholeTextKeepsItsLastLineEnd)
{
    QTemporaryDir dir;
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"X,1\r\nY,2\r\n", "X,1\nY,2\n"},
        {"X,1\nY,2", "X,1\nY,2"},
        {"\xef\xbb\xbfX,1\r", "X,1\n"},
        {"\n", "\n"},
        {"", ""},
        {"A\tB,\xc3\xa9\n", "A\tB,\u00e9\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        EXPECT_EQ(files::readTextFile(written(dir, c.bytes)), c.text);
    }
}

} // namespace
