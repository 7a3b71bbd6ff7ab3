#pragma once
// What the stock activity log files under a program folder say (or those of
// another log, by the start of their names): the action of each line (the
// text between its braces), in file and line order.
#include <QDirIterator>
#include <QFile>
#include <QStringList>

namespace testsupport {

inline QStringList StockLogActions(const QString &folder, const QString &files = QStringLiteral("Stock_*"))
{
    QStringList actions;
    QDirIterator it(folder, {files}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QString &line : QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts)) {
            const qsizetype open = line.indexOf('{'), close = line.indexOf('}');
            if (open >= 0 && close > open)
                actions << line.mid(open + 1, close - open - 1).trimmed();
        }
    }
    return actions;
}

} // namespace testsupport
