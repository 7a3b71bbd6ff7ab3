/*
 * Writes sales-update log entries as comma-separated lines, one file per day, and reads them back
 * as rows. UpdateLogText fixes the order of the fields and ReadUpdateLog relies on it, so the two
 * have to change together. As nothing is quoted, the reader rebuilds a message with commas from
 * its position among the fields.
 */
#include "period/UpdateLog.h"
#include "platform/numbers/Numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <stdexcept>

namespace period {

QString UpdateLogPath(const QString &appPath, const QDate &day)
{
    // 7 March 2024 gives log.240307.txt: the year less 2000, then month and day, each padded to
    // two digits.
    return appPath + QStringLiteral("/Log/SalesUpdate/log.") +
           QStringLiteral("%1%2%3")
               .arg(day.year() - 2000, 2, 10, QLatin1Char('0'))
               .arg(day.month(), 2, 10, QLatin1Char('0'))
               .arg(day.day(), 2, 10, QLatin1Char('0')) +
           QStringLiteral(".txt");
}

QString UpdateLogText(const UpdateLogLine &line)
{
    const QLocale c = QLocale::c();
    // an engine's message keeps its line breaks: the entry is one line
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    QString message = line.message.trimmed();
    message.replace(breaks, QStringLiteral(" "));
    return QString::number(line.kind) + "," + line.time.date().toString("MM-dd-yyyy") + "," +
           c.toString(line.time.time(), "hh:mm:ss AP") + "," + line.store + "," + message + "," + line.record;
}

void AppendUpdateLog(const QString &path, const UpdateLogLine &line)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        throw std::runtime_error(("Cannot write " + path).toStdString());
    // Declared after the file, so it is destroyed first and flushes its text while the file is
    // still open.
    QTextStream out(&file);
    out << UpdateLogText(line) << "\n";
}

std::optional<std::vector<UpdateLogRow>> ReadUpdateLog(const QString &path, bool errorsOnly)
{
    QFile file(path);
    // A file that cannot be opened counts as missing, while an empty one gives an empty list.
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    std::vector<UpdateLogRow> rows;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString text = in.readLine();
        if (text.isEmpty())
            continue;
        QStringList fields = text.split(',');
        if (errorsOnly && fields.value(0) != "1")
            continue;
        UpdateLogRow row;
        row.kind = int(numbers::readWhole(fields.value(0), nullptr, 0, 9));
        // Five fields are expected once the kind is gone. From d,t,S1,a,b,c,r the loop below joins
        // b and then c to a, which leaves "a,b,c" as the message and r as the record. This needs a
        // store and a record without commas.
        fields.removeFirst();
        // nothing is quoted: a "," inside the message belongs to it, the
        // record being the last field
        while (fields.size() > 5)
            fields[3] += "," + fields.takeAt(4);
        // A short line is padded at its end, so columns[4] exists in every row.
        while (fields.size() < 5)
            fields << QString();
        row.columns = fields.mid(0, 5);
        rows.push_back(row);
    }
    return rows;
}

} // namespace period
