#include "pricetools/SheetFiles.h"

#include "platform/files/TextFile.h"
#include "platform/files/Workbook.h"

#include <QDir>
#include <QFile>
#include "platform/files/CodePage.h"

#include <QStringDecoder>

#include <algorithm>
#include <stdexcept>

namespace sheetfiles {

InputLine CsvLine(const QString &text)
{
    return InputLine{text, {}};
}

InputLine CellsLine(const QStringList &cells)
{
    InputLine line{cells.join(QLatin1Char(',')), {}};
    if (line.text.count(QLatin1Char(',')) != std::max<qsizetype>(cells.size() - 1, 0)) {
        line.ends.reserve(size_t(cells.size()));
        int end = -1;
        for (const QString &cell : cells)
            line.ends.push_back(end += int(cell.size()) + 1);
    }
    return line;
}

QString InputLine::column(int n) const
{
    if (n < 1)
        return QString();
    if (!ends.empty()) {
        if (size_t(n) > ends.size())
            return QString();
        const int start = n == 1 ? 0 : ends[size_t(n) - 2] + 1;
        return text.mid(start, ends[size_t(n) - 1] - start);
    }
    qsizetype start = 0;
    for (int i = 1; i < n; ++i) {
        start = text.indexOf(QLatin1Char(','), start);
        if (start < 0)
            return QString();
        ++start;
    }
    const qsizetype end = text.indexOf(QLatin1Char(','), start);
    return text.mid(start, (end < 0 ? text.size() : end) - start);
}

int InputLine::cellCount() const
{
    return ends.empty() ? int(text.count(QLatin1Char(','))) + 1 : int(ends.size());
}

QStringList InputLine::cells() const
{
    QStringList out;
    const int count = cellCount();
    out.reserve(count);
    for (int n = 1; n <= count; ++n)
        out << column(n);
    return out;
}

bool IsWorkbookName(const QString &fileName)
{
    const QString upper = fileName.toUpper();
    return upper.endsWith(QStringLiteral(".XLSX")) || upper.endsWith(QStringLiteral(".XLS"));
}

QStringList ReadTextLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Cannot open file \"" + path + "\". " + file.errorString()).toStdString());
    // the file is held twice (its bytes, then its text and lines): a file
    // beyond the text budget is refused before a byte of it is held
    if (file.size() > files::MaxTextFileHeldChars)
        throw files::FileError(QStringLiteral("File %1 holds %2 bytes, more than the %3 a text file read at once "
                                              "may hold; please split it.")
                                   .arg(path)
                                   .arg(file.size())
                                   .arg(files::MaxTextFileHeldChars));
    QByteArray bytes = file.readAll();
    if (const QString utf16 = files::utf16Refusal(path, bytes); !utf16.isEmpty())
        throw files::FileError(utf16);
    QString text;
    {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8(bytes);
        if (utf8.hasError()) {
            // what a spreadsheet program saves as comma text: the Windows
            // code page, whose 0x80-0x9F are printable characters
            qsizetype bad = 0;
            const std::optional<QString> western = files::decodeWindows1252(bytes, &bad);
            if (!western)
                throw files::FileError(QStringLiteral("File %1 is neither UTF-8 nor Windows (1252) text: byte %2 "
                                                      "holds 0x%3, which is no character. Please save it as UTF-8.")
                                           .arg(path)
                                           .arg(bad + 1)
                                           .arg(quint8(bytes[bad]), 2, 16, QLatin1Char('0')));
            text = *western;
        }
    }
    bytes = QByteArray();   // the text alone is held from here on
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << current;
            current.clear();
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        lines << current;
    // a control character (a NUL among them) is no text a user made: the
    // file is refused naming the line, never stored with it
    for (qsizetype n = 0; n < lines.size(); ++n)
        if (const qsizetype at = files::controlCharacterAt(lines[n]); at >= 0)
            throw files::FileError(QStringLiteral("File %1, line %2: a control character (U+%3) at column %4 is no "
                                                  "text; the file is not imported.")
                                       .arg(path)
                                       .arg(n + 1)
                                       .arg(lines[n].at(at).unicode(), 4, 16, QLatin1Char('0'))
                                       .arg(at + 1));
    return lines;
}

namespace {

// Blanks and control characters, as a trim of the lists cuts them.
bool blank(QChar c)
{
    return c.unicode() <= 0x20;
}

QString trimmedLeft(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && blank(s.at(i)))
        ++i;
    return s.mid(i);
}

QString trimmedRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && blank(s.at(n - 1)))
        --n;
    return s.left(n);
}

} // namespace

std::vector<InputLine> ReadInputLines(const QString &path, bool trim)
{
    return ReadInputLines(path, trim, IsWorkbookName(path));
}

std::vector<InputLine> ReadInputLines(const QString &path, bool trim, bool workbook)
{
    std::vector<InputLine> lines;
    if (workbook) {
        // each row's cells leave the sheet as its line is built, so the
        // texts are held once rather than in the sheet and the lines both
        files::Sheet sheet = files::readFirstSheet(path);
        lines.reserve(size_t(sheet.rowCount()));
        for (int r = 1; r <= sheet.rowCount(); ++r) {
            QStringList cells = sheet.takeRow(r);
            if (trim && !cells.isEmpty()) {
                cells.first() = trimmedLeft(cells.first());
                cells.last() = trimmedRight(cells.last());
            }
            // a blank row (a far cell leaves a million of them) is an
            // empty text and nothing more
            lines.push_back(CellsLine(cells));
        }
        return lines;
    }
    QStringList text = ReadTextLines(path);
    lines.reserve(size_t(text.size()));
    for (QString &line : text) {
        lines.push_back(CsvLine(trim ? trimmedRight(trimmedLeft(line)) : line));
        line = QString();   // the line's text is held once, by its line
    }
    return lines;
}

QStringList ListFiles(const QString &folder, const QString &prefix)
{
    QStringList names;
    const QDir dir(folder);
    if (folder.trimmed().isEmpty() || !dir.exists())
        return names;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries)
        if (entry.fileName().startsWith(prefix, Qt::CaseInsensitive))
            names << entry.fileName();
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return names;
}

} // namespace sheetfiles
