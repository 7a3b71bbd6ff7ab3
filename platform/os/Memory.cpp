/*
 * Works out the share of memory in use from two figures in /proc/meminfo; reading the file is kept
 * apart from the arithmetic, which takes any text.
 */
#include "Memory.h"

#include <QFile>
#include <QRegularExpression>

namespace os {

int memoryLoadPercent()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return memoryLoadPercent(QString::fromLatin1(file.readAll()));
}

int memoryLoadPercent(const QString &meminfo)
{
    static const QRegularExpression line(QStringLiteral("^(MemTotal|MemAvailable):\\s*(\\d+)"),
                                         QRegularExpression::MultilineOption);
    // -1 marks a figure whose line was not found; the test below then also keeps a total of 0 from
    // being divided by.
    qint64 total = -1;
    qint64 available = -1;
    auto it = line.globalMatch(meminfo);
    while (it.hasNext()) {
        const auto m = it.next();
        const qint64 kb = m.captured(2).toLongLong();
        if (m.captured(1) == QLatin1String("MemTotal"))
            total = kb;
        else
            available = kb;
    }
    if (total <= 0 || available < 0)
        return -1;
    // Whole-number division rounds the available share down: 5000 of 16000 is 31, so the load is
    // 69.
    return int(100 - available * 100 / total);
}

} // namespace os
