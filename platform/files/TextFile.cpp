#include "platform/files/TextFile.h"
#include "platform/numbers/Numbers.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>

#include <cmath>

namespace files {

std::optional<double> fileNumber(QStringView text)
{
    // the range is the reader's: a field's width says what fits
    return numbers::parse(text.toString());
}

QStringList readTextFileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("File %1 cannot be read: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringList lines;
    qsizetype start = 0;
    const auto refuse = [&](const QString &why) {
        throw FileError(QStringLiteral("File %1, line %2: %3")
                            .arg(QDir::toNativeSeparators(path))
                            .arg(lines.size() + 1)
                            .arg(why));
    };
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        const QByteArrayView raw(bytes.constData() + start, end - start);
        for (const char c : raw)
            if ((uchar(c) < 0x20 && c != '\t') || c == 0x7F)
                refuse(QStringLiteral("the text holds the control character %1, which no code or number holds.")
                           .arg(QStringLiteral("0x%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0'))));
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = utf8.decode(raw);
        if (utf8.hasError())
            refuse(QStringLiteral("the text is not valid UTF-8."));
        lines << line;
        // CR LF is one line end; a lone CR or LF is one too
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

} // namespace files
