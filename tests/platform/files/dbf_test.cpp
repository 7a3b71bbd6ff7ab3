/*
 * Checks DbfTable against real files in temporary directories: opening, reading, appending,
 * rewriting, copying the template, refusing bad input and matching file masks. The handheld_dbf
 * helpers build the input tables and read the results back from disk, so what DbfTable writes is
 * judged by a second reader and not only by itself. Records are addressed by their position in the
 * file, counted from 0, while messages count them from 1. A table that was written to is closed or
 * leaves its scope before the helper reads the file.
 */
#include "platform/files/DbfTable.h"
#include "tests/support/HandheldDbf.h"

#include <QCryptographicHash>
#include <cmath>
#include <functional>
#include <map>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using files::DbfError;
using files::DbfTable;
using handheld_dbf::makeTable;
using handheld_dbf::readTable;
using handheld_dbf::row;

namespace {

// An unreadable file gives an empty array, which can't equal the 20 bytes of a real SHA-1, so a
// file that vanished during a test shows up as changed.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

// The message of the DbfError the call throws, or "" when it throws none.
template <typename F> QString errorOf(F &&call)
{
    // Only DbfError is turned into text; any other exception passes through and fails the test.
    // Since "" means nothing was thrown, a caller that looks for words in the result also fails
    // when the expected refusal didn't come.
    try {
        call();
    } catch (const DbfError &e) {
        return e.text();
    }
    return QString();
}

} // namespace

TEST(DbfTable, ReadsRecordsInFileOrderWithoutDeletedOnes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("S01-141203.#DT");
    handheld_dbf::Row gone = row("B2", 9);
    gone.deleted = true;
    handheld_dbf::Row full = row("C3", -1.25, "V");
    full.values["DESCRIP"] = "Blue shirt";
    full.values["SN"] = "SN-77";
    full.values["PRICE"] = 19.9;
    makeTable(path, {row("A1", 2.5), gone, full, row("D4", 0, "")});

    // The mask is written in lower case, the file's extension in upper case.
    EXPECT_EQ(DbfTable::list(dir.path(), "S01*.#dt"), QStringList{"S01-141203.#DT"});
    // The path is given in lower case for a file stored as "S01-141203.#DT", so opening has to
    // find the name without regard to case even where the file system tells cases apart.
    DbfTable t(dir.filePath("s01-141203.#dt"), DbfTable::Mode::ReadOnly);
    // The deleted B2 at position 1 is left out, but the positions after it don't close up: C3
    // stays 2 and D4 stays 3. A loop must therefore run over records() and not count from 0 to its
    // size.
    EXPECT_EQ(t.records(), (QVector<int>{0, 2, 3}));
    EXPECT_TRUE(t.isDeleted(1));
    EXPECT_EQ(t.readString(0, "code"), "A1");
    EXPECT_DOUBLE_EQ(t.readNumber(0, "Quantity", numbers::LineQuantity), 2.5);
    EXPECT_EQ(t.readString(2, "CODE"), "C3");
    EXPECT_DOUBLE_EQ(t.readNumber(2, "QUANTITY", numbers::LineQuantity), -1.25);
    EXPECT_EQ(t.readString(2, "UPDATED"), "V");
    EXPECT_EQ(t.readString(2, "DESCRIP"), "Blue shirt");
    EXPECT_EQ(t.readString(2, "SN"), "SN-77");
    EXPECT_DOUBLE_EQ(t.readNumber(2, "PRICE", numbers::LineQuantity), 19.9);
    EXPECT_EQ(t.readString(3, "UPDATED"), "");
    // An empty number field reads as 0, just like a stored zero; only the optional flag tells the
    // two apart.
    bool blank = false;
    EXPECT_DOUBLE_EQ(t.readNumber(3, "COST", numbers::LineQuantity, &blank), 0.0);
    EXPECT_TRUE(blank);
    EXPECT_EQ(t.fieldWidth("CODE"), 40);
}

TEST(DbfTable, CopiesTheTemplateAppendsAndRewritesAsDbfReadsThem)
{
    QTemporaryDir dir;
    makeTable(dir.filePath("Template.DBF"), {});
    const QString existing = dir.filePath("S01-1.#dt");
    handheld_dbf::Row gone = row("X9", 4);
    gone.deleted = true;
    makeTable(existing, {row("A1", 1), gone, row("B2", 3)});
    const QByteArray templateHash = fileHash(dir.filePath("Template.DBF"));

    const QString copy = DbfTable::copyTemplate(dir.path(), "S01#A07.#dt");
    EXPECT_EQ(copy, dir.filePath("S01#A07.#dt"));
    {
        DbfTable t(copy);
        // The returned position is what the writes below need; the new record counts in records()
        // at once, before the table is closed.
        const int a = t.appendRecord();
        t.writeString(a, "CODE", "4901234567894");
        t.writeNumber(a, "QUANTITY", 12.5);
        t.writeString(a, "UPDATED", "N");
        const int b = t.appendRecord();
        t.writeString(b, "CODE", QString(45, 'Z')); // cut to the field's 40
        t.writeNumber(b, "QUANTITY", -3);
        EXPECT_EQ(t.records(), (QVector<int>{0, 1}));
        t.close();
    }
    const QJsonArray made = readTable(copy);
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made[0].toObject()["CODE"].toString(), "4901234567894");
    EXPECT_DOUBLE_EQ(made[0].toObject()["QUANTITY"].toDouble(), 12.5);
    EXPECT_EQ(made[0].toObject()["UPDATED"].toString(), "N");
    EXPECT_EQ(made[1].toObject()["CODE"].toString(), QString(40, 'Z'));
    EXPECT_DOUBLE_EQ(made[1].toObject()["QUANTITY"].toDouble(), -3);
    EXPECT_EQ(fileHash(dir.filePath("Template.DBF")), templateHash);

    {
        DbfTable t(existing);
        // records() passes over the deleted X9, which is why that record still holds "N" below
        // while its neighbours hold "Y". There is no close() here: the changes must be in the file
        // once the table leaves its scope.
        for (int r : t.records())
            t.writeString(r, "UPDATED", "Y");
    }
    const QJsonArray rewritten = readTable(existing);
    ASSERT_EQ(rewritten.size(), 3);
    EXPECT_EQ(rewritten[0].toObject()["UPDATED"].toString(), "Y");
    EXPECT_EQ(rewritten[0].toObject()["CODE"].toString(), "A1");
    EXPECT_TRUE(rewritten[1].toObject()["_deleted"].toBool());
    EXPECT_EQ(rewritten[1].toObject()["UPDATED"].toString(), "N");
    EXPECT_EQ(rewritten[2].toObject()["UPDATED"].toString(), "Y");
    EXPECT_DOUBLE_EQ(rewritten[2].toObject()["QUANTITY"].toDouble(), 3);

    // A second copy under a name taken in another case replaces that file.
    DbfTable::copyTemplate(dir.path(), "s01-1.#DT");
    // The copy was asked for as "s01-1.#DT", yet the listing shows the old spelling and no second
    // file. Its three records are gone, as the template has none.
    EXPECT_EQ(DbfTable::list(dir.path(), "*.#dt"), (QStringList{"S01#A07.#dt", "S01-1.#dt"}));
    EXPECT_EQ(readTable(existing).size(), 0);
}

TEST(DbfTable, MalformedFilesGiveAMessageNamingFileAndRecordAndStayUnchanged)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(".#dt");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("4901234567894,3\r\n4901234567895,1\r\n");
    }
    const QString noUpdated = dir.filePath("S01-2.#dt");
    makeTable(noUpdated, {row("A1", 1)}, "CODE C(40); QUANTITY N(15,3)");
    const QString badNumber = dir.filePath("S01-3.#dt");
    makeTable(badNumber, {row("A1", 1), row("B2", 2)});
    {
        // The second record's QUANTITY (after the deletion mark and CODE) holds letters.
        QFile f(badNumber);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray head = f.read(12);
        // A dBase header keeps its own length in bytes 8 and 9 and the record length in bytes 10
        // and 11, low byte first. Skipping the header, one whole record, the deletion mark (1) and
        // CODE (40) lands on the second record's QUANTITY.
        const int headerLength = quint8(head[8]) | quint8(head[9]) << 8;
        const int recordLength = quint8(head[10]) | quint8(head[11]) << 8;
        f.seek(headerLength + recordLength + 1 + 40);
        f.write("        12,5abc");
    }
    const QString infinite = dir.filePath("S01-6.#dt");
    makeTable(infinite, {row("A1", 1)});
    {
        // a program writing a failed sum leaves "inf" in the field
        QFile f(infinite);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray head = f.read(12);
        // The parentheses matter: + binds tighter than << and |, so without them the 41 would be
        // added to the shift count.
        f.seek((quint8(head[8]) | quint8(head[9]) << 8) + 1 + 40);
        f.write("            inf");
    }
    const QString cut = dir.filePath("S01-4.#dt");
    makeTable(cut, {row("A1", 1), row("B2", 2)});
    // The header still tells of two records, but the last 100 bytes are missing.
    QFile::resize(cut, QFileInfo(cut).size() - 100);

    // Hashes are taken after the damage is done and before DbfTable sees the files. Each table
    // below is opened for writing and destroyed inside its call, so a stray write on opening, on
    // failing or on closing would be caught.
    std::map<QString, QByteArray> before;
    for (const QString &p : {text, noUpdated, badNumber, infinite, cut})
        before[p] = fileHash(p);

    // For the text file, the cut file and the missing file, opening alone must throw. Every part
    // in `expected` has to occur in the message, and the record is the position plus one: the bad
    // number at position 1 is told as "record 2".
    struct Case {
        const char *name;
        std::function<void()> call;
        QStringList expected;
    } cases[] = {
        {"text file", [&] { DbfTable t(text); }, {".#dt", "not a dBase table"}},
        {"missing field",
         [&] {
             DbfTable t(noUpdated);
             t.requireFields({"CODE", "QUANTITY", "UPDATED"});
         },
         {"S01-2.#dt", "UPDATED"}},
        {"number that does not read",
         [&] {
             DbfTable t(badNumber);
             for (int r : t.records())
                 t.readNumber(r, "QUANTITY", numbers::LineQuantity);
         },
         {"S01-3.#dt", "record 2", "QUANTITY", "12,5abc"}},
        {"number that is not finite",
         [&] {
             DbfTable t(infinite);
             for (int r : t.records())
                 t.readNumber(r, "QUANTITY", numbers::LineQuantity);
         },
         {"S01-6.#dt", "record 1", "QUANTITY", "\"inf\""}},
        {"file cut short", [&] { DbfTable t(cut); }, {"S01-4.#dt", "cut short"}},
        {"missing file", [&] { DbfTable t(dir.filePath("none.#dt")); }, {"none.#dt", "does not exist"}},
        {"missing template", [&] { DbfTable::copyTemplate(dir.path(), "S01-5.#dt"); }, {"Template.dbf"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = errorOf(c.call);
        for (const QString &part : c.expected)
            EXPECT_TRUE(message.contains(part)) << message.toStdString();
    }
    for (const auto &[path, hash] : before)
        EXPECT_EQ(fileHash(path), hash) << path.toStdString();
    // A copy that fails for want of a template must not leave an empty or half-made target behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("S01-5.#dt")));
}

TEST(DbfTable, RefusesANumberWiderThanItsField)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("S01.#dt");
    makeTable(path, {row("A1", 1)}, "CODE C(40); QUANTITY N(6,2); UPDATED C(1)");
    DbfTable t(path);
    // With its two decimals the number is "12345.50", eight characters for a field of six. It is
    // refused rather than cut, since a number that lost digits would be a different number.
    EXPECT_TRUE(errorOf([&] { t.writeNumber(0, "QUANTITY", 12345.5); }).contains("record 1"));
    // "nan" and "inf" fit six characters, but are no quantities
    for (const double v : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_TRUE(errorOf([&] { t.writeNumber(0, "QUANTITY", v); }).contains("is not a number that field QUANTITY can hold"))
            << v;
        // The same answer as the write gives, but without an exception, so a caller can ask
        // beforehand.
        EXPECT_FALSE(t.fitsNumber("QUANTITY", v));
    }
    // textProblem reports what writeString would silently cut: 41 characters are a problem here,
    // 40 are none. In the next check only the second of the two characters is quoted, as the page
    // can store the first.
    EXPECT_EQ(t.textProblem("CODE", QString(41, 'A')), "is longer than the field CODE (40 characters)");
    EXPECT_EQ(t.textProblem("CODE", QString::fromUtf8("\xc3\x89\xd0\x96")),
              QString::fromUtf8("holds \"\xd0\x96\", which the field CODE cannot store"));
    EXPECT_EQ(t.textProblem("CODE", QString(40, 'A')), QString());
    // Rounded to the field's two decimals this becomes "123.46", which fills all six characters.
    // It also shows that the refused writes before it left the table usable.
    t.writeNumber(0, "QUANTITY", 123.456);
    t.close();
    EXPECT_DOUBLE_EQ(readTable(path)[0].toObject()["QUANTITY"].toDouble(), 123.46);
}

// Texts go in and come out in the code page the file's language-driver mark
// names, as the dbf module (which reads the mark too) writes and reads them;
// a field's width counts the page's bytes.
TEST(DbfTable, TextsFollowTheFilesCodePage)
{
    QTemporaryDir dir;
    // `theirs` is written by the helper and read by DbfTable, `ours` goes the other way, and
    // `foreign` is a character the page lacks. Width and length differ in the double-byte pages:
    // the cp936 `ours` has four characters but takes 2 + 2 + 1 + 1 = 6 bytes.
    struct Case {
        const char *page;
        QString theirs, ours, foreign;
        int width;   // of `ours` in the page's bytes
    };
    const std::vector<Case> cases{
        {"cp1252", QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac"), QString::fromUtf8("Cr\xc3\xa8me \xc5\x93uf"),
         QString::fromUtf8("\xd0\x96"), 9},
        {"cp1251", QString::fromUtf8("\xd0\xa7\xd0\xb0\xd0\xb9"), QString::fromUtf8("\xd0\x9c\xd1\x91\xd0\xb4"),
         QString::fromUtf8("\xc3\xa9"), 3},
        {"cp936", QString::fromUtf8("\xe7\xbb\xbf\xe8\x8c\xb6"), QString::fromUtf8("\xe7\xba\xa2\xe8\x8c\xb6 A"),
         QString::fromUtf8("\xea\xb0\x80"), 6},
        {"cp949", QString::fromUtf8("\xeb\x85\xb9\xec\xb0\xa8"), QString::fromUtf8("\xed\x99\x8d\xec\xb0\xa8"),
         QString::fromUtf8("\xe7\xbb\xbf"), 4},
        {"cp932", QString::fromUtf8("\xe7\xb7\x91\xe8\x8c\xb6"), QString::fromUtf8("\xe7\x85\x8e\xe8\x8c\xb6 \xef\xbd\xb1"),
         QString::fromUtf8("\xeb\x85\xb9"), 6},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("S01-%1.#dt").arg(c.page));
        handheld_dbf::Row theirs = row("T1", 1);
        theirs.values["DESCRIP"] = c.theirs;
        makeTable(path, {theirs}, handheld_dbf::kHandheldFields, c.page);
        {
            DbfTable t(path);
            EXPECT_EQ(t.readString(0, "DESCRIP"), c.theirs) << c.page;
            EXPECT_EQ(t.textProblem("DESCRIP", c.ours), QString()) << c.page;
            EXPECT_TRUE(t.textProblem("DESCRIP", c.foreign).startsWith("holds")) << c.page;
            // The padding brings the text to 41 bytes, one too many, and on the next line to
            // exactly 40. For cp936 the refused text is 35 + 4 = 39 characters long, so a check
            // that counted characters would let it through.
            EXPECT_TRUE(t.textProblem("SN", c.ours + QString(41 - c.width, 'x')).startsWith("is longer")) << c.page;
            EXPECT_EQ(t.textProblem("SN", c.ours + QString(40 - c.width, 'x')), QString()) << c.page;
            const int n = t.appendRecord();
            t.writeString(n, "CODE", "O1");
            t.writeString(n, "DESCRIP", c.ours);
            // cut at the width, never inside a character
            t.writeString(n, "SN", QString(39, 'x') + c.ours);
            t.close();
        }
        const QJsonArray read = readTable(path);
        ASSERT_EQ(read.size(), 2) << c.page;
        EXPECT_EQ(read[1].toObject()["DESCRIP"].toString(), c.ours) << c.page;
        // After 39 x's one byte is left. A one-byte character still fits and makes 40; a two-byte
        // one must be dropped whole, leaving 39, hence "at most 40". Half a character would come
        // back as the replacement character U+FFFD.
        const QString cut = read[1].toObject()["SN"].toString();
        EXPECT_TRUE(cut.startsWith(QString(39, 'x'))) << c.page;
        EXPECT_LE(cut.size(), 40) << c.page;
        EXPECT_FALSE(cut.contains(QChar(0xFFFD))) << c.page;
        DbfTable back(path, DbfTable::Mode::ReadOnly);
        EXPECT_EQ(back.readString(1, "DESCRIP"), c.ours) << c.page;
    }
}

TEST(DbfTable, MasksCompareWithoutCaseAndKeepTheHashSign)
{
    // Only * and ? are wildcards, and * may stand for nothing, as "S01.#dt" shows. The "[S]01" row
    // guards against brackets being taken for a set of characters: the name would then have to
    // begin with S.
    struct {
        const char *name;
        const char *mask;
        bool matches;
    } cases[] = {
        {"S01-141203.#DT", "S01*.#dt", true},
        {"s01-141203.#dt", "S01*.#DT", true},
        {"S01-141203.#DO", "S01*.#dt", false},
        {"S01-141203.dt", "S01*.#dt", false},
        {"S02-141203.#dt", "S01*.#dt", false},
        {"S01#A07#X.#dt", "S01*.#dt", true},
        {"S01.#dt", "S01*.#dt", true},
        {"[S]01-1.#dt", "[S]01*.#dt", true},
        {"S01-1.txt", "*.*", true},
        {"S01-1.#tt", "S01*.#t?", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DbfTable::matchesMask(c.name, c.mask), c.matches) << c.name << " / " << c.mask;
}

// A number the field holds is taken only within what the column it goes
// into allows: a line's quantity beyond 9,999,999 is refused naming the
// record and the field.
TEST(DbfTable, ANumberBeyondItsColumnIsRefusedNamingTheRecord)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("S01-7.#DT");
    makeTable(path, {row("A1", 2.5), row("B2", 99999999999.0)});
    // Opening accepts the file although its second quantity is out of bounds. The limits are
    // applied by each read, so the first record can still be used.
    DbfTable t(path, DbfTable::Mode::ReadOnly);
    const numbers::Allowed quantity{3, -numbers::LargestQuantity, numbers::LargestQuantity};
    EXPECT_DOUBLE_EQ(t.readNumber(0, "QUANTITY", quantity), 2.5);
    const QString message = errorOf([&] { t.readNumber(1, "QUANTITY", quantity); });
    EXPECT_TRUE(message.contains("record 2") && message.contains("QUANTITY") && message.contains("9999999"))
        << message.toStdString();
    // the field's own decimals bound what an unbounded column takes
    EXPECT_EQ(t.fieldDecimals("QUANTITY"), 3);
}
