/*
 * Turns paths written with backslashes and in any case into paths that exist here. findFile()
 * first tries the path as spelled, then walks it one component at a time and lets matchInFolder()
 * supply the real spelling of each that is not found. fileExists() relies on that search, while
 * joinPath() and safeName() work on text alone and never touch the disk.
 */
#include "Paths.h"

#include <QDir>
#include <QFileInfo>

namespace os {

QString nativePath(const QString &path)
{
    QString result = path;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

namespace {

// The entry of folder whose name equals name ignoring case, or an empty text.
QString matchInFolder(const QString &folder, const QString &name)
{
    // An empty folder is the start of a relative path, so the current folder is searched.
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Where several entries differ only in case, the first one listed is taken.
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return QString();
}

} // namespace

QString findFile(const QString &path)
{
    const QString native = nativePath(path);
    if (native.isEmpty() || QFileInfo::exists(native))
        return native;

    const bool absolute = native.startsWith(QLatin1Char('/'));
    const QStringList parts = native.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString resolved = absolute ? QStringLiteral("/") : QString();
    for (const QString &part : parts) {
        QString next = resolved.isEmpty() || resolved.endsWith(QLatin1Char('/'))
                           ? resolved + part
                           : resolved + QLatin1Char('/') + part;
        // "." and ".." are taken as they stand, since the listing in matchInFolder() leaves them
        // out and could never match them.
        if (part != QLatin1String(".") && part != QLatin1String("..") && !QFileInfo::exists(next)) {
            const QString match = matchInFolder(resolved, part);
            // One component without a match gives up the whole search, so the caller gets the path
            // as written and never a half-corrected one.
            if (match.isEmpty())
                return native;
            next = resolved.isEmpty() || resolved.endsWith(QLatin1Char('/'))
                       ? resolved + match
                       : resolved + QLatin1Char('/') + match;
        }
        resolved = next;
    }
    // Splitting dropped a closing separator, so it is put back.
    if (native.endsWith(QLatin1Char('/')) && !resolved.endsWith(QLatin1Char('/')))
        resolved += QLatin1Char('/');
    return resolved;
}

bool fileExists(const QString &path)
{
    const QString found = findFile(path);
    return !found.isEmpty() && QFileInfo(found).isFile();
}

QString joinPath(const QString &folder, const QString &name)
{
    const QString f = nativePath(folder);
    const QString n = nativePath(name);
    if (f.isEmpty())
        return n;
    // Exactly one separator is kept at the seam: "a/" and "/b" give "a/b", as do "a" and "b".
    if (f.endsWith(QLatin1Char('/')))
        return n.startsWith(QLatin1Char('/')) ? f + n.mid(1) : f + n;
    return n.startsWith(QLatin1Char('/')) ? f + n : f + QLatin1Char('/') + n;
}

QString safeName(const QString &text)
{
    // No other text gives a lone "%", because a "%" in the text itself becomes "%25".
    if (text.isEmpty())
        return QStringLiteral("%");
    QString name;
    name.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Only a leading dot is replaced, which is enough to spoil "." and "..": "../x" becomes
        // "%2E.%2Fx", while "a.b" stays as it is.
        const bool unsafe = c.unicode() < 0x20 || c.unicode() == 0x7F ||
                            QStringLiteral("%/\\:*?\"<>|").contains(c) || (i == 0 && c == QLatin1Char('.'));
        if (unsafe)
            name += QLatin1Char('%') + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            name += c;
    }
    return name;
}

} // namespace os
