/*
 * Reads and edits INI files without keeping their content between calls. Each read loads the file
 * afresh, finds the section, then the key inside its range of lines, and falls back to the
 * default. Each edit loads the file through loadForWrite(), changes the list of lines and, if
 * there was something to change, writes the whole file back with save(). load() records the
 * encoding, byte-order mark and line ends that save() needs to restore them. It also sets the
 * readable state and error text, which therefore describe the latest load.
 */
#include "IniFile.h"
#include "platform/numbers/Numbers.h"
#include <climits>

#include "platform/files/CodePage.h"
#include "platform/os/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <stdexcept>

namespace ini {

namespace {

// The name ends at the first "]", and what follows is ignored: "[ Main ] ; note" gives "Main".
// Without a "]" the rest of the line is the name, so "[Main" gives "Main" too.
bool isSectionLine(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        close = t.size();
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

// Splits a "key=value" line; false for lines without "=" and for comments.
bool splitKeyLine(const QString &line, QString *key, QString *value)
{
    // The first "=" divides the line, so "filter=a=b" has the key "filter" and the value "a=b".
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    const QString k = line.left(eq).trimmed();
    if (k.isEmpty() || k.startsWith(QLatin1Char(';')))
        return false;
    if (key)
        *key = k;
    if (value) {
        QString v = line.mid(eq + 1).trimmed();
        // The length test keeps a value that is a single quote character. Blanks were cut before
        // the quotes come off, so those inside the quotes survive.
        if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''))
            && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return true;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Integer as the profile functions read it: decimal with an optional sign, or "0x" hexadecimal.
bool toInteger(const QString &text, int *result)
{
    bool ok = false;
    int value;
    // "0x1F" gives 31. "0x80000000" is above the largest int, so it fails instead of turning
    // negative.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else
        value = int(numbers::readWhole(text, &ok, INT_MIN, INT_MAX));
    // A failed conversion leaves the caller's number as it was.
    if (ok)
        *result = value;
    return ok;
}

// The text back in the Windows code page a file was read in. A character
// the code page has no byte for (typed into a setting of a file that was not
// UTF-8) makes the whole file UTF-8 rather than a "?" in its place.
QByteArray windows1252(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // In these ranges the code page and Unicode have the same numbers; only the bytes 0x80 to
        // 0x9F need a search.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes += char(u);
            continue;
        }
        bool found = false;
        // Searches backwards by decoding each byte and comparing: the euro sign U+20AC is found at
        // 0x80. This keeps a single table for both directions, the one in decodeWindows1252().
        for (int b = 0x80; b <= 0x9F && !found; ++b) {
            const char byte = char(b);
            const std::optional<QString> one = files::decodeWindows1252(QByteArrayView(&byte, 1));
            if (one && one->front() == c) {
                bytes += byte;
                found = true;
            }
        }
        // The bytes collected so far are dropped, since a file half in each encoding could not be
        // read back. The next load() then recognises the file as UTF-8.
        if (!found)
            return text.toUtf8();
    }
    return bytes;
}

} // namespace

// Loads once just to set the readable state, so that readable() and errorText() answer before the
// first read; the content is dropped.
IniFile::IniFile(const QString &path) : m_path(path)
{
    load();
}

QString IniFile::path() const
{
    return os::findFile(m_path);
}

// Does not throw for a file it cannot read: it notes the reason and returns content without lines,
// which makes the readers give their defaults. A missing file also has no lines but counts as
// readable, so a write can create it.
IniFile::Content IniFile::load() const
{
    Content content;
    content.path = os::findFile(m_path);
    // Holds for a new file and for one without any line end.
    content.lineEnd = QStringLiteral("\r\n");
    m_readable = true;
    m_error.clear();

    const QFileInfo info(content.path);
    if (!info.exists())
        return content;
    if (info.isDir()) {
        m_readable = false;
        m_error = QStringLiteral("Cannot read the settings file %1: it is a folder, not a file.")
                      .arg(content.path);
        return content;
    }
    QFile file(content.path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_readable = false;
        m_error = QStringLiteral("Cannot read the settings file %1: %2.")
                      .arg(content.path, file.errorString());
        return content;
    }
    QByteArray bytes = file.readAll();
    // UTF-16 text is refused here as well, because its Latin letters carry zero bytes.
    if (bytes.contains('\0')) {
        m_readable = false;
        m_error = QStringLiteral("Cannot read the settings file %1: it is not a text file.")
                      .arg(content.path);
        return content;
    }
    // Taken off so that it does not become part of the first line, where it would hide a section
    // header; save() puts it back.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        content.bom = true;
        bytes.remove(0, 3);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        // A profile a Windows editor saved is in the Windows code page: read
        // as Latin-1, its euro sign and quotation marks would be invisible
        // control characters. A byte the code page leaves undefined is no
        // text anybody typed; the file is refused naming where it is.
        qsizetype bad = -1;
        const std::optional<QString> decoded = files::decodeWindows1252(bytes, &bad);
        if (!decoded) {
            m_readable = false;
            m_error = QStringLiteral("Cannot read the settings file %1: line %2 holds the byte 0x%3, "
                                     "which is no character of the Windows code page.")
                          .arg(content.path)
                          .arg(bytes.left(bad).count('\n') + 1)
                          .arg(QString::number(static_cast<unsigned char>(bytes[bad]), 16).toUpper());
            return content;
        }
        // Tells save() to encode through windows1252() instead of writing UTF-8.
        content.latin1 = true;
        text = *decoded;
    }
    // One "\r\n" anywhere decides for the whole file, so a file with mixed line ends is saved with
    // "\r\n" throughout.
    if (text.contains(QLatin1String("\r\n")))
        content.lineEnd = QStringLiteral("\r\n");
    else if (text.contains(QLatin1Char('\n')))
        content.lineEnd = QStringLiteral("\n");

    // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty piece; the loop and the test below leave
    // "a" and "b". An empty file ends up with no lines.
    content.lines = text.split(QLatin1Char('\n'));
    for (QString &line : content.lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // A final line end leaves one empty piece that is not a line of the file.
    if (!content.lines.isEmpty() && content.lines.last().isEmpty())
        content.lines.removeLast();
    return content;
}

// Stops an edit of an unreadable file: load() returns it without lines, and saving that would
// replace its content with the new lines alone.
IniFile::Content IniFile::loadForWrite() const
{
    Content content = load();
    if (!m_readable)
        throw std::runtime_error(m_error.toStdString());
    return content;
}

// Every line gets a line end, so a file whose last line had none gains one.
void IniFile::save(const Content &content) const
{
    QByteArray bytes;
    if (content.bom)
        bytes = "\xEF\xBB\xBF";
    QString text;
    for (const QString &line : content.lines)
        text += line + content.lineEnd;
    bytes += content.latin1 ? windows1252(text) : text.toUtf8();

    QSaveFile file(content.path);
    // Where no temporary file can be made in the folder, the file is written in place; an
    // interrupted write is then not undone.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error(QStringLiteral("Cannot write the settings file %1: %2.")
                                     .arg(content.path, file.errorString())
                                     .toStdString());
    }
}

// Finds the first section of that name; a later one with the same name is not looked at. With the
// lines "[A]", "x=1", "[B]", section A gives 0 with end 2, and B gives 2 with end 3.
int IniFile::findSection(const Content &content, const QString &section, int *end)
{
    int begin = -1;
    for (int i = 0; i < content.lines.size(); ++i) {
        QString name;
        if (!isSectionLine(content.lines[i], &name))
            continue;
        // Tested before the name, so that any next header ends the section, even one with the same
        // name.
        if (begin >= 0) {
            *end = i;
            return begin;
        }
        if (sameName(name, section))
            begin = i;
    }
    *end = content.lines.size();
    return begin;
}

// The first matching key wins. Callers pass the line after the header as begin, and end is not
// included.
IniFile::Entry IniFile::findKey(const Content &content, int begin, int end, const QString &key)
{
    Entry entry;
    for (int i = begin; i < end; ++i) {
        QString k, v;
        if (splitKeyLine(content.lines[i], &k, &v) && sameName(k, key.trimmed())) {
            entry.line = i;
            entry.value = v;
            return entry;
        }
    }
    return entry;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Content content = load();
    int end = 0;
    const int begin = findSection(content, section, &end);
    if (begin < 0)
        return def;
    const Entry entry = findKey(content, begin + 1, end, key);
    // The line index decides, not the value: "key=" returns an empty text, not the default.
    return entry.line < 0 ? def : entry.value;
}

int IniFile::readInteger(const QString &section, const QString &key, int def, int minimum, int maximum) const
{
    const QString text = readString(section, key, QString());
    int value = def;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        if (!toInteger(text, &value))
            return def;
        // Passed on as decimal text so that hexadecimal values meet the same range test: "0x1F"
        // goes in as "31". The first argument names the setting, as in "app.ini [Main] Width".
        return numbers::setting(QFileInfo(m_path).fileName() + " [" + section + "] " + key, QString::number(value),
                                def, minimum, maximum);
    }
    return numbers::setting(QFileInfo(m_path).fileName() + " [" + section + "] " + key, text, def, minimum, maximum);
}

// Hexadecimal counts as well: "0x10" is true and "0x0" false.
bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    int value = 0;
    if (!toInteger(readString(section, key, QString()), &value))
        return def;
    return value != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    Content content = loadForWrite();
    int end = 0;
    const int begin = findSection(content, section, &end);
    if (begin < 0) {
        // A new section goes to the end of the file; in a file that does not exist yet these
        // become its first two lines.
        content.lines << QLatin1Char('[') + section + QLatin1Char(']')
                      << key + QLatin1Char('=') + value;
    } else {
        const Entry entry = findKey(content, begin + 1, end, key);
        if (entry.line >= 0) {
            const QString &old = content.lines[entry.line];
            // The key keeps its spelling from the file, while blanks around it and the old value's
            // quotes go: writing 7 to "width" turns "Width = 5" into "Width=7".
            content.lines[entry.line] = old.left(old.indexOf(QLatin1Char('='))).trimmed()
                                        + QLatin1Char('=') + value;
        } else {
            // New keys go after the section's last non-blank line.
            int at = end;
            // Keeps the blank lines before the next header where they separate the sections. With
            // "[A]", "x=1", "", "[B]" the end is 3 and the key goes in at 2. Stopping at begin + 1
            // keeps it below its own header.
            while (at > begin + 1 && content.lines[at - 1].trimmed().isEmpty())
                --at;
            content.lines.insert(at, key + QLatin1Char('=') + value);
        }
    }
    save(content);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString &section) const
{
    const Content content = load();
    int end = 0;
    return findSection(content, section, &end) >= 0;
}

// True also for a key with an empty value, which readString() alone cannot tell from a missing key
// when the default is empty.
bool IniFile::valueExists(const QString &section, const QString &key) const
{
    const Content content = load();
    int end = 0;
    const int begin = findSection(content, section, &end);
    return begin >= 0 && findKey(content, begin + 1, end, key).line >= 0;
}

QStringList IniFile::sections() const
{
    const Content content = load();
    QStringList result;
    for (const QString &line : content.lines) {
        QString name;
        // A section that occurs twice is listed once, in the spelling and place of its first
        // header.
        if (isSectionLine(line, &name) && !result.contains(name, Qt::CaseInsensitive))
            result << name;
    }
    return result;
}

QStringList IniFile::keys(const QString &section) const
{
    const Content content = load();
    QStringList result;
    int end = 0;
    const int begin = findSection(content, section, &end);
    if (begin < 0)
        return result;
    for (int i = begin + 1; i < end; ++i) {
        QString key;
        if (splitKeyLine(content.lines[i], &key, nullptr) && !result.contains(key, Qt::CaseInsensitive))
            result << key;
    }
    return result;
}

// Removes the header and all lines up to the next one, comments and blank lines included. When the
// section is absent the file is not written at all.
void IniFile::eraseSection(const QString &section)
{
    Content content = loadForWrite();
    int end = 0;
    const int begin = findSection(content, section, &end);
    if (begin < 0)
        return;
    content.lines.erase(content.lines.begin() + begin, content.lines.begin() + end);
    save(content);
}

// Removes the first line with this key; if the section holds the key again further down, later
// reads find that one.
void IniFile::deleteKey(const QString &section, const QString &key)
{
    Content content = loadForWrite();
    int end = 0;
    const int begin = findSection(content, section, &end);
    if (begin < 0)
        return;
    const Entry entry = findKey(content, begin + 1, end, key);
    if (entry.line < 0)
        return;
    content.lines.removeAt(entry.line);
    save(content);
}

// Describes the latest load, which any read or write refreshes; it does not look at the file
// itself.
bool IniFile::readable() const
{
    return m_readable;
}

QString IniFile::errorText() const
{
    return m_error;
}

} // namespace ini
