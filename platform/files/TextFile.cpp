/*
 * Reads text files in chunks and refuses with a FileError what is not plain UTF-8 text.
 * forEachTextFileLine splits, checks and decodes, and calls take once per line; readTextFileLines
 * collects those lines under a limit on rows and characters, and readTextFile joins them again
 * with LF. A faulty line is refused when it is reached, so take may already have had the lines
 * before it.
 */
#include "platform/files/TextFile.h"
#include "platform/numbers/Numbers.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace files {

std::optional<double> fileNumber(QStringView text, const numbers::Allowed &allowed)
{
    return numbers::accepted(text.toString(), allowed);
}

QString utf16Refusal(const QString &path, QByteArrayView head)
{
    bool utf16 = head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF");
    // without a mark: a zero byte in every other place of the first bytes
    // (a UTF-16 text of Latin letters), the other places not all zero
    const qsizetype pairs = std::min<qsizetype>(head.size(), 64) / 2;
    // At least two pairs are needed for a verdict. "A;1" in little-endian UTF-16 starts 41 00 3B
    // 00: the odd places are all zero and the even ones hold text, so it is refused. A run of
    // nothing but zeros matches neither side and is left to the check for control characters.
    if (!utf16 && pairs >= 2) {
        bool evenZero = true, oddZero = true, evenText = false, oddText = false;
        for (qsizetype i = 0; i < pairs; ++i) {
            const char even = head[2 * i], odd = head[2 * i + 1];
            evenZero = evenZero && even == 0;
            oddZero = oddZero && odd == 0;
            evenText = evenText || even != 0;
            oddText = oddText || odd != 0;
        }
        utf16 = (evenZero && oddText) || (oddZero && evenText);
    }
    if (!utf16)
        return QString();
    return QStringLiteral("File %1 is saved as UTF-16 (Unicode) text, which cannot be read. "
                          "Save it as plain text (UTF-8) and try again.")
        .arg(QDir::toNativeSeparators(path));
}

void forEachTextFileLine(const QString &path, const std::function<void(const QString &line, int number)> &take)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("File %1 cannot be read: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    int number = 0;
    const auto refuse = [&](const QString &why) {
        throw FileError(QStringLiteral("File %1, line %2: %3")
                            .arg(QDir::toNativeSeparators(path))
                            .arg(number + 1)
                            .arg(why));
    };
    QByteArray buffer;
    qsizetype start = 0;
    bool first = true, atEnd = false;
    while (true) {
        qsizetype end = start;
        while (end < buffer.size() && buffer[end] != '\n' && buffer[end] != '\r')
            ++end;
        const bool found = end < buffer.size();
        // a CR at the end of what was read may be the first half of CR LF
        const bool decided = found ? buffer[end] == '\n' || end + 1 < buffer.size() || atEnd : atEnd;
        // Tested before more is read, so a file without line ends stops here soon after the limit
        // instead of filling memory.
        if (end - start > MaxTextLineBytes)
            refuse(QStringLiteral("the line is longer than %1 bytes; no row of a file the program reads is.")
                       .arg(MaxTextLineBytes));
        if (!decided) {
            buffer.remove(0, start);
            start = 0;
            const QByteArray more = file.read(1 << 16);
            if (more.isEmpty()) {
                if (file.error() != QFileDevice::NoError)
                    throw FileError(QStringLiteral("File %1 cannot be read: %2")
                                        .arg(QDir::toNativeSeparators(path), file.errorString()));
                atEnd = true;
            } else if (first) {
                first = false;
                if (const QString utf16 = utf16Refusal(path, more); !utf16.isEmpty())
                    throw FileError(utf16);
                buffer = more.startsWith("\xEF\xBB\xBF") ? more.mid(3) : more;
            } else {
                buffer += more;
            }
            continue;
        }
        // After a final line end nothing is left, so "a" with an LF gives one line and an empty
        // file none. A last line without a line end leaves start one past the size, which is why
        // the test is >=.
        if (!found && start >= buffer.size())
            break;
        const QByteArrayView raw(buffer.constData() + start, end - start);
        for (const char c : raw)
            if ((uchar(c) < 0x20 && c != '\t') || c == 0x7F)
                refuse(QStringLiteral("the text holds the control character %1, which no code or number holds.")
                           .arg(QStringLiteral("0x%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0'))));
        // The bytes of a multi-byte UTF-8 character are all 0x80 or above, so splitting at CR and
        // LF never cuts one in two. Being stateless, the decoder counts a sequence broken off at
        // the end of the line as an error.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = utf8.decode(raw);
        if (utf8.hasError())
            refuse(QStringLiteral("the text is not valid UTF-8."));
        take(line, ++number);
        // CR LF is one line end; a lone CR or LF is one too
        if (found && buffer[end] == '\r' && end + 1 < buffer.size() && buffer[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
}

QStringList readTextFileLines(const QString &path)
{
    QStringList lines;
    qint64 held = 0;
    forEachTextFileLine(path, [&](const QString &line, int number) {
        held += line.size();
        // Both limits are tested before the line is kept; the row limit trips on the line after
        // the last one allowed. held counts UTF-16 units, not bytes.
        if (lines.size() >= MaxTextFileRows || held > MaxTextFileHeldChars)
            throw FileError(QStringLiteral("File %1, line %2: the file is larger than the program reads at once "
                                           "(%3 lines, %4 characters); please split it.")
                                .arg(QDir::toNativeSeparators(path))
                                .arg(number)
                                .arg(MaxTextFileRows)
                                .arg(MaxTextFileHeldChars));
        lines << line;
    });
    return lines;
}

QString readTextFile(const QString &path)
{
    QString text = readTextFileLines(path).join(QLatin1Char('\n'));
    QFile file(path);
    // Joining puts LF between lines only, so the file's last byte tells whether one more belongs
    // at the end. Without this, "a" and "b" would read the same whether or not a line end followed
    // the "b".
    if (file.open(QIODevice::ReadOnly) && file.size() > 0 && file.seek(file.size() - 1)) {
        char last = 0;
        if (file.getChar(&last) && (last == '\n' || last == '\r'))
            text += QLatin1Char('\n');
    }
    return text;
}

} // namespace files
