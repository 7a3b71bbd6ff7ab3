/*
 * Reads and writes dBase tables through shapelib, with the header check, the text conversion and
 * the number formatting done here. The constructor checks the header, picks the code page and
 * opens the file by way of a hook that takes the real path from a thread-local variable. The
 * methods then share one library handle until close() clears it. Reads and writes of a value turn
 * the field name into an index and check the record number before they touch the data. The static
 * functions at the end find, copy and list table files and need no open table.
 */
#include "DbfTable.h"

#include "platform/files/TextFile.h"
#include "platform/os/Paths.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <shapefil.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iconv.h>
#include <cstdio>
#include <cstring>

namespace files {

DbfError::DbfError(const QString &text) : std::runtime_error(text.toStdString()) {}

QString DbfError::text() const
{
    return QString::fromStdString(what());
}

namespace {

// shapelib derives the file name from the table name by replacing its
// extension with ".dbf"/".DBF" (and looks for a ".cpg" beside it). Our names
// carry their own extensions, so the open hook hands shapelib the real file
// for the table and nothing for the code-page file.
thread_local QByteArray t_realPath;
// The last message shapelib gave on this thread. It is cleared before opening and before closing,
// so text found afterwards belongs to that call.
thread_local QString t_libraryError;

SAFile openRealFile(const char *requested, const char *access)
{
    const QByteArray name(requested);
    if (!name.toLower().endsWith(".dbf"))
        return nullptr;
    // The default hooks that read, seek and close take a FILE pointer, so the one opened here must
    // come from fopen. A null result tells the library that the file cannot be opened.
    return reinterpret_cast<SAFile>(std::fopen(t_realPath.constData(), access));
}

void noteLibraryError(const char *message)
{
    t_libraryError = QString::fromLocal8Bit(message);
}

DBFHandle handleOf(void *h)
{
    return static_cast<DBFHandle>(h);
}

// Lowest byte first: 2C 01 00 00 gives 44 + 256 = 300. The casts to quint8 keep a byte above 0x7F
// from spreading its sign over the higher bits. The caller sees to it that at + 3 lies inside the
// array.
quint32 le32(const QByteArray &b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}

quint16 le16(const QByteArray &b, int at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

// Why the file is not a dBase table, or "" when its header holds together.
// shapelib trusts the header; a text file renamed ".#dt" must not be read as
// records of garbage.
QString headerFault(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be opened (%1)").arg(file.errorString());
    const qint64 size = file.size();
    const QByteArray head = file.read(32);
    if (head.size() < 32)
        return QStringLiteral("it is too short for a dBase header");
    static const QByteArray versions("\x02\x03\x04\x05\x30\x31\x43\x63\x83\x8b\x8e\xcb\xf5\xfb", 14);
    if (!versions.contains(head[0]))
        return QStringLiteral("it is not a dBase table");
    const quint32 recordCount = le32(head, 4);
    const int headerLength = le16(head, 8);
    const int recordLength = le16(head, 10);
    // The least a header can be is its 32 fixed bytes, one 32-byte field description and the end
    // mark, 65 bytes. The least record is the deletion mark and one byte of data. With
    // headerLength held to the file's size, the read below stays bounded.
    if (headerLength < 32 + 32 + 1 || headerLength > size || recordLength < 2)
        return QStringLiteral("its dBase header is damaged");
    const QByteArray fields = file.read(headerLength - 32);
    int width = 1; // the deletion mark
    bool ended = false;
    // Each step is one 32-byte field description with the field's width at its byte 16. Fields of
    // 10 and 5 bytes give 1 + 10 + 5 = 16, which has to equal the record length in the header.
    // When the bytes run out before the 0x0D end mark, ended stays false and the header is
    // refused.
    for (int at = 0; at < fields.size(); at += 32) {
        if (fields[at] == '\x0d') {
            ended = true;
            break;
        }
        if (at + 32 > fields.size())
            break;
        width += quint8(fields[at + 16]);
    }
    if (!ended || width != recordLength)
        return QStringLiteral("its dBase header is damaged");
    // Counted in 64 bits, since the product can exceed 32. A header of 65 bytes and 100 records of
    // 16 need 1665 bytes; a longer file passes, so an end-of-file mark after the records does no
    // harm.
    if (qint64(headerLength) + qint64(recordCount) * recordLength > size)
        return QStringLiteral("it is cut short: the header counts %1 records").arg(recordCount);
    return QString();
}

// The code page a table's language-driver byte (offset 29 of its header)
// names, as iconv calls it. A table without the mark, or with one we do not
// know, is read and written as the Windows "ANSI" page of western Europe,
// which holds Latin-1's letters and more.
const char *codePageOf(quint8 mark)
{
    switch (mark) {
    case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11: case 0x15: case 0x18: case 0x19: case 0x1B:
        return "CP437";
    case 0x02: case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14: case 0x16: case 0x1A: case 0x1D: case 0x25:
    case 0x37:
        return "CP850";
    case 0x08: case 0x17: case 0x66: return "CP865";
    case 0x1C: case 0x6C: return "CP863";
    case 0x1F: case 0x22: case 0x23: case 0x40: case 0x64: case 0x87: return "CP852";
    case 0x24: return "CP860";
    case 0x26: case 0x65: return "CP866";
    case 0x67: return "CP861";
    case 0x6A: case 0x86: return "CP737";
    case 0x6B: case 0x88: return "CP857";
    case 0x13: case 0x7B: return "CP932";
    case 0x4D: case 0x7A: return "CP936";
    case 0x4E: case 0x79: return "CP949";
    case 0x4F: case 0x78: return "CP950";
    case 0x50: case 0x7C: return "CP874";
    case 0x7D: return "CP1255";
    case 0x7E: return "CP1256";
    case 0xC8: return "CP1250";
    case 0xC9: return "CP1251";
    case 0xCA: return "CP1254";
    case 0xCB: return "CP1253";
    case 0xCC: return "CP1257";
    case 0x04: return "MACINTOSH";
    case 0xF0: return "UTF-8";
    default: return "CP1252";
    }
}

// One character (or surrogate pair) in the code page; empty when the page
// has no such character.
QByteArray encodeChar(iconv_t cd, const QString &ch)
{
    QByteArray in = ch.toUtf8();
    char out[16];
    char *inp = in.data();
    size_t inLeft = size_t(in.size());
    char *outp = out;
    size_t outLeft = sizeof out;
    // Puts the converter back into its starting state, so nothing left over from an earlier
    // character, converted or failed, changes the bytes of this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Only -1 is a failure. A positive result counts characters converted in a way that cannot be
    // reversed, and those are accepted.
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1) || inLeft != 0)
        return QByteArray();
    // a stateful page ends its shift sequence
    iconv(cd, nullptr, nullptr, &outp, &outLeft);
    return QByteArray(out, int(outp - out));
}

// A text as the file's code page stores it, character by character so that
// a cut at `width` bytes never splits a double-byte character. A character
// the page lacks becomes "?" (and is named by textProblem before a writer
// gets here); *missing gets the first of them.
QByteArray toFileText(const QByteArray &codePage, const QString &text, int width = -1, QString *missing = nullptr)
{
    // every page we name keeps plain ASCII as it is
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return width >= 0 ? text.toLatin1().left(width) : text.toLatin1();
    // iconv_open takes the target first and the source second, so this converts from UTF-8 into
    // the file's page.
    iconv_t cd = iconv_open(codePage.constData(), "UTF-8");
    if (cd == iconv_t(-1))
        return text.toLatin1();
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character beyond U+FFFF takes two QChars and has to be converted as a pair. The step i
        // += n - 1 together with the loop's own ++i then passes both halves.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n - 1;
        QByteArray b = encodeChar(cd, ch);
        if (b.isEmpty()) {
            if (missing && missing->isEmpty())
                *missing = ch;
            b = "?";
        }
        // A character that does not fit whole ends the text. In a UTF-8 table "abcé" at width 4
        // has 3 bytes when the é needs 2 more, so "abc" is kept. Going on instead would let a
        // later, shorter character close up the gap. A width of -1 sets no limit.
        if (width >= 0 && bytes.size() + b.size() > width)
            break;
        bytes += b;
    }
    iconv_close(cd);
    return bytes;
}

QString fromFileText(const QByteArray &codePage, const QByteArray &bytes)
{
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return quint8(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    iconv_t cd = iconv_open("UTF-8", codePage.constData());
    if (cd == iconv_t(-1))
        return QString::fromLatin1(bytes);
    QByteArray in = bytes;
    // A character takes at most four bytes in UTF-8 and a replaced byte three, so four for each
    // input byte leave room enough.
    QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
    char *inp = in.data();
    size_t inLeft = size_t(in.size());
    char *outp = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        // A successful call converts all that is left, so the loop goes round again only after bad
        // input. iconv then leaves inp at the bad place; one byte is replaced and skipped, and
        // decoding goes on behind it. One bad byte between A and B thus gives A, the replacement
        // character and B.
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1))
            break;
        // EILSEQ is a sequence the page does not know, EINVAL one cut off at the end of the text.
        // Any other error ends the loop and keeps what is converted so far.
        if (errno != EILSEQ && errno != EINVAL)
            break;
        // a byte the page does not define is shown as the replacement character
        static const char replacement[] = "\xEF\xBF\xBD";
        if (outLeft < 3)
            break;
        std::memcpy(outp, replacement, 3);
        outp += 3;
        outLeft -= 3;
        ++inp;
        --inLeft;
    }
    iconv_close(cd);
    out.truncate(int(outp - out.data()));
    return QString::fromUtf8(out);
}

// A file that cannot be opened or is shorter than 30 bytes gives 0, for which codePageOf falls
// back to its default page.
quint8 languageDriverOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(29))
        return 0;
    char mark = 0;
    return file.getChar(&mark) ? quint8(mark) : 0;
}

} // namespace

// The steps from here on use m_path, the name findFile returned, and not the argument. The
// destructor does not run when a constructor throws, which loses nothing here: no throw happens
// while a library handle is open.
DbfTable::DbfTable(const QString &path, Mode mode) : m_path(os::findFile(path)), m_mode(mode)
{
    if (!QFileInfo(m_path).isFile())
        throw DbfError(QStringLiteral("File %1 does not exist.").arg(QDir::toNativeSeparators(m_path)));
    const QString fault = headerFault(m_path);
    if (!fault.isEmpty())
        throw DbfError(QStringLiteral("File %1 cannot be read: %2.").arg(QDir::toNativeSeparators(m_path), fault));

    // Starts from the library's own hooks and replaces two of them, so reading, writing, seeking
    // and closing stay the standard ones.
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = openRealFile;
    hooks.Error = noteLibraryError;
    m_codePage = codePageOf(languageDriverOf(m_path));
    // Has to be set before DBFOpenLL, because the hook reads it inside that call. The next table
    // opened on this thread overwrites it.
    t_realPath = QFile::encodeName(m_path);
    t_libraryError.clear();
    // The fixed name serves to pass the hook's test for ".dbf"; the file opened is the one in
    // t_realPath. "rb+" opens an existing file for changes without emptying it.
    m_handle = DBFOpenLL("table.dbf", mode == Mode::ReadOnly ? "rb" : "rb+", &hooks);
    if (!m_handle) {
        QString reason = t_libraryError.isEmpty() ? QStringLiteral("it is not a dBase table") : t_libraryError;
        // Replaces whatever the library said, since a write-protected file is the reason a user
        // can act on.
        if (mode == Mode::ReadWrite && !QFileInfo(m_path).isWritable())
            reason = QStringLiteral("it is read-only");
        throw DbfError(QStringLiteral("File %1 cannot be opened: %2.").arg(QDir::toNativeSeparators(m_path), reason));
    }
    // The header's date of last change, written only when a record changes;
    // the library would otherwise put its own fixed date there.
    const QDate today = QDate::currentDate();
    // The year is passed as its distance from 1900: 2000 goes in as 100.
    DBFSetLastModifiedDate(handleOf(m_handle), today.year() - 1900, today.month(), today.day());
}

DbfTable::~DbfTable()
{
    try {
        close();
    } catch (const DbfError &) {
        // a destructor cannot report; close() explicitly to see the failure
    }
}

QString DbfTable::path() const
{
    return m_path;
}

QString DbfTable::fileName() const
{
    return QFileInfo(m_path).fileName();
}

bool DbfTable::isOpen() const
{
    return m_handle != nullptr;
}

void DbfTable::close()
{
    if (!m_handle)
        return;
    DBFHandle h = handleOf(m_handle);
    // Cleared before DBFClose frees the handle, so neither the exception below nor a second
    // close() from the destructor can lead to it being used again.
    m_handle = nullptr;
    // DBFClose reports nothing; a failing flush shows in the file's size.
    t_libraryError.clear();
    DBFClose(h);
    // A failure while closing arrives through noteLibraryError, which is why the text is cleared
    // just before the call and looked at just after it.
    if (!t_libraryError.isEmpty())
        throw DbfError(QStringLiteral("File %1 could not be written: %2.")
                           .arg(QDir::toNativeSeparators(m_path), t_libraryError));
}

QStringList DbfTable::fieldNames() const
{
    QStringList names;
    if (!m_handle)
        return names;
    const int count = DBFGetFieldCount(handleOf(m_handle));
    for (int i = 0; i < count; ++i) {
        // One byte longer than the library's longest name and filled with zeros, so the name is
        // always ended by a NUL.
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(handleOf(m_handle), i, name, nullptr, nullptr);
        names << QString::fromLatin1(name);
    }
    return names;
}

// A closed table gives -1 just as a missing field does, so hasField() is false for it;
// requireField() tells the two cases apart.
int DbfTable::fieldIndex(const QString &name) const
{
    if (!m_handle)
        return -1;
    return DBFGetFieldIndex(handleOf(m_handle), name.toLatin1().constData());
}

bool DbfTable::hasField(const QString &name) const
{
    return fieldIndex(name) >= 0;
}

void DbfTable::requireFields(const QStringList &names) const
{
    for (const QString &name : names)
        requireField(name);
}

// Turns the -1 of fieldIndex() into an exception, so callers can pass the index on without testing
// it. The closed table is tested first, or it would be reported as a missing field.
int DbfTable::requireField(const QString &name) const
{
    if (!m_handle)
        throw DbfError(QStringLiteral("File %1 is closed.").arg(QDir::toNativeSeparators(m_path)));
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbfError(QStringLiteral("File %1 has no field %2.").arg(QDir::toNativeSeparators(m_path), name));
    return index;
}

int DbfTable::fieldWidth(const QString &name) const
{
    int width = 0;
    // The arguments are worked out before the call, so requireField() throws for a closed table
    // before the library sees a null handle.
    DBFGetFieldInfo(handleOf(m_handle), requireField(name), nullptr, &width, nullptr);
    return width;
}

QVector<int> DbfTable::records() const
{
    QVector<int> result;
    if (!m_handle)
        return result;
    const int count = DBFGetRecordCount(handleOf(m_handle));
    result.reserve(count);
    // The numbers keep their gaps: of records 0 to 3 with record 1 deleted, the result is 0, 2, 3.
    // Each can be handed to the read and write methods as it is.
    for (int i = 0; i < count; ++i) {
        if (!DBFIsRecordDeleted(handleOf(m_handle), i))
            result << i;
    }
    return result;
}

// Counts the deleted records too, so it can be larger than the size of records(). A closed table
// gives 0.
int DbfTable::physicalRecordCount() const
{
    return m_handle ? DBFGetRecordCount(handleOf(m_handle)) : 0;
}

bool DbfTable::isDeleted(int record) const
{
    checkRecord(record);
    return DBFIsRecordDeleted(handleOf(m_handle), record);
}

// Does not check the number, because checkRecord() uses it to name one that is out of range.
QString DbfTable::where(int record) const
{
    return QStringLiteral("File %1, record %2").arg(QDir::toNativeSeparators(m_path)).arg(record + 1);
}

void DbfTable::checkRecord(int record) const
{
    if (!m_handle)
        throw DbfError(QStringLiteral("File %1 is closed.").arg(QDir::toNativeSeparators(m_path)));
    // The count is asked for anew on each call, so a record just appended is accepted at once.
    // Deleted records pass as well.
    if (record < 0 || record >= DBFGetRecordCount(handleOf(m_handle)))
        throw DbfError(where(record) + QStringLiteral(": there is no such record."));
}

// Looks at the mode alone; a closed table is left to the checks its callers make next.
void DbfTable::checkWritable() const
{
    if (m_mode != Mode::ReadWrite)
        throw DbfError(QStringLiteral("File %1 is open for reading only.").arg(QDir::toNativeSeparators(m_path)));
}

QString DbfTable::readString(int record, const QString &field) const
{
    const int index = requireField(field);
    checkRecord(record);
    // The text lies in a buffer the library uses again for its next read, so it is copied into a
    // QByteArray straight away.
    const char *text = DBFReadStringAttribute(handleOf(m_handle), record, index);
    return text ? fromFileText(m_codePage, QByteArray(text)).trimmed() : QString();
}

double DbfTable::readNumber(int record, const QString &field, const numbers::Allowed &allowed, bool *blank) const
{
    const QString text = readString(record, field);
    // A null is blanks; a number that did not fit is asterisks, which is no number.
    if (blank)
        *blank = text.isEmpty();
    // A blank returns before the limits are applied, so 0 comes back even where the column does
    // not allow it. A caller for whom blank and zero differ has to pass the blank pointer.
    if (text.isEmpty())
        return 0.0;
    numbers::Allowed bounded = allowed;
    const int declared = fieldDecimals(field);
    // The tighter limit wins, and a negative one gives way to the field's own. With 2 declared
    // decimals, 4 allowed become 2, 0 stay 0 and -1 becomes 2.
    if (bounded.decimals < 0 || bounded.decimals > declared)
        bounded.decimals = declared;
    const std::optional<double> value = numbers::parse(text);
    if (!value)
        throw DbfError(where(record) + QStringLiteral(": field %1 holds \"%2\", which is not a number.")
                                           .arg(field, numbers::quotedPart(text)));
    // The value is judged as it was parsed, and the message quotes the field's text. Only a value
    // that passes goes through numbers::kept.
    if (const numbers::Fault fault = numbers::check(*value, bounded); fault != numbers::Fault::None)
        throw DbfError(where(record) + ": " + numbers::refusal(fault, text, field, bounded));
    return numbers::kept(*value, bounded);
}

int DbfTable::fieldDecimals(const QString &name) const
{
    int decimals = 0;
    DBFGetFieldInfo(handleOf(m_handle), requireField(name), nullptr, nullptr, &decimals);
    return decimals;
}

void DbfTable::writeString(int record, const QString &field, const QString &value)
{
    checkWritable();
    const int index = requireField(field);
    checkRecord(record);
    // The text is cut in toFileText, at the edge of a character, before the library sees it, since
    // the library counts plain bytes.
    const QByteArray bytes = toFileText(m_codePage, value, fieldWidth(field));
    if (!DBFWriteStringAttribute(handleOf(m_handle), record, index, bytes.constData()))
        throw DbfError(where(record) + QStringLiteral(": field %1 cannot be written.").arg(field));
}

QString DbfTable::textProblem(const QString &field, const QString &text) const
{
    const int width = fieldWidth(field);
    QString missing;
    // Converted without a limit, so that the full length can be held against the width. In a UTF-8
    // table "café" takes 5 bytes and is refused by a field of 4. A character the page lacks is
    // reported ahead of the length.
    const QByteArray bytes = toFileText(m_codePage, text, -1, &missing);
    if (!missing.isEmpty())
        return QStringLiteral("holds \"%1\", which the field %2 cannot store").arg(missing, field);
    if (bytes.size() > width)
        return QStringLiteral("is longer than the field %1 (%2 characters)").arg(field).arg(width);
    return QString();
}

bool DbfTable::fitsNumber(const QString &field, double value) const
{
    const int index = requireField(field);
    int width = 0;
    int decimals = 0;
    DBFGetFieldInfo(handleOf(m_handle), index, nullptr, &width, &decimals);
    // Formats as writeNumber() does, so the two agree. With width 7 and 2 decimals 1234.5 becomes
    // "1234.50" and fits, while -1234.5 needs 8 characters and does not.
    return std::isfinite(value) && QByteArray::number(value, 'f', decimals).size() <= width;
}

void DbfTable::writeNumber(int record, const QString &field, double value)
{
    checkWritable();
    const int index = requireField(field);
    checkRecord(record);
    // Has to come before the formatting: an infinity would become the letters "inf", short enough
    // to pass the width test.
    if (!std::isfinite(value))
        throw DbfError(where(record) + QStringLiteral(": %1 is not a number that field %2 can hold.")
                                           .arg(QString::number(value), field));
    int width = 0;
    int decimals = 0;
    DBFGetFieldInfo(handleOf(m_handle), index, nullptr, &width, &decimals);
    // Formatted here rather than by the library, whose printf follows the
    // process's locale and could write a decimal comma.
    QByteArray text = QByteArray::number(value, 'f', decimals);
    if (text.size() > width)
        throw DbfError(where(record) + QStringLiteral(": %1 does not fit into field %2 (%3 characters).")
                                           .arg(QString::fromLatin1(text), field)
                                           .arg(width));
    // The direct write takes the text as it stands, so the blanks that move a number to the right
    // edge are added here. 12.5 in a field of 8 with 2 decimals is written as three blanks and
    // "12.50".
    text = text.rightJustified(width, ' ');
    if (!DBFWriteAttributeDirectly(handleOf(m_handle), record, index, text.data()))
        throw DbfError(where(record) + QStringLiteral(": field %1 cannot be written.").arg(field));
}

int DbfTable::appendRecord()
{
    checkWritable();
    if (!m_handle)
        throw DbfError(QStringLiteral("File %1 is closed.").arg(QDir::toNativeSeparators(m_path)));
    // The count before the append is the new record's number: a table with records 0 to 4 gives 5.
    const int record = DBFGetRecordCount(handleOf(m_handle));
    // Writing a field of the record one past the end appends a blank record.
    char space[] = " ";
    // A table without fields is refused first, as there would be no field 0 to write to.
    if (DBFGetFieldCount(handleOf(m_handle)) == 0 ||
        !DBFWriteAttributeDirectly(handleOf(m_handle), record, 0, space))
        throw DbfError(where(record) + QStringLiteral(": the record cannot be appended."));
    return record;
}

QString DbfTable::findTemplate(const QString &folder)
{
    // An empty folder is no folder (not the process's current one).
    if (folder.trimmed().isEmpty())
        return QString();
    const QString path = os::findFile(os::joinPath(folder, QStringLiteral("Template.dbf")));
    // Tested as a file, so a folder that bears the template's name counts as missing.
    return QFileInfo(path).isFile() ? path : QString();
}

QString DbfTable::copyTemplate(const QString &folder, const QString &name)
{
    const QString source = findTemplate(folder);
    if (source.isEmpty())
        throw DbfError(QStringLiteral("File %1 does not exist.")
                           .arg(QDir::toNativeSeparators(os::joinPath(os::nativePath(folder), QStringLiteral("Template.dbf")))));
    // A file that differs only in case is reused under its stored spelling. Otherwise a disk that
    // tells case apart would end up with two files for one table.
    const QString existing = os::findFile(os::joinPath(QFileInfo(source).path(), name));
    const QString target = QFileInfo(existing).isFile() ? existing : os::joinPath(QFileInfo(source).path(), name);
    // Copied beside the target and renamed over it, so that a failed copy
    // leaves any earlier file of that name whole.
    const QString partial = target + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a partial file left by an earlier run would make every
    // later copy fail.
    QFile::remove(partial);
    if (!QFile::copy(source, partial))
        throw DbfError(QStringLiteral("File %1 cannot be copied to %2.")
                           .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target)));
    // The copy takes over the template's permissions. From a write-protected template it could not
    // be opened in ReadWrite mode to append records.
    QFile::setPermissions(partial, QFile::permissions(partial) | QFile::WriteOwner | QFile::ReadOwner);
    // QFile::rename does not replace an existing file, so the target has to be gone first.
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        throw DbfError(QStringLiteral("File %1 cannot be written.").arg(QDir::toNativeSeparators(target)));
    }
    return target;
}

bool DbfTable::matchesMask(const QString &name, const QString &mask)
{
    // Classic two-pointer wildcard match; only "*" and "?" are special.
    int n = 0, m = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == QLatin1Char('*')) {
            starM = m++;
            // The star matches nothing at first. Its place in the mask and the place in the name
            // are kept as the point to come back to.
            starN = n;
        } else if (m < mask.size() &&
                   (mask[m] == QLatin1Char('?') || mask[m].toCaseFolded() == name[n].toCaseFolded())) {
            ++m;
            ++n;
        } else if (starM >= 0) {
            // On a mismatch the latest star takes one character more and the rest of the mask is
            // tried again. For "AAB" and "*AB" the first A matches, then A fails against B; the
            // star takes the first A and "AB" matches what is left.
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over match empty text, so "AB" fits "AB*". Any other character left in the mask
    // makes the match fail.
    while (m < mask.size() && mask[m] == QLatin1Char('*'))
        ++m;
    return m == mask.size();
}

QStringList DbfTable::list(const QString &folder, const QString &mask)
{
    const QString found = os::findFile(folder);
    QStringList names;
    if (found.isEmpty() || !QFileInfo(found).isDir())
        return names;
    // Hidden files are asked for because a name that begins with a dot, such as ".#dt", is hidden
    // on Unix.
    const QStringList entries = QDir(found).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (matchesMask(entry, mask))
            names << entry;
    }
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

} // namespace files
