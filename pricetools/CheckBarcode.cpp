/*
 * Lists barcodes with a mark on the orphaned ones, builds the text lines that report them and
 * deletes the rows such lines name. The lines carry data: FoundLine() puts key and barcode before
 * the first two bars and DeleteListed() splits them out again, so the two must change together.
 * DeleteListed() first writes its lines to a log file and then works from what it reads back.
 */
#include "pricetools/CheckBarcode.h"

#include "platform/db/Sql.h"
#include "platform/os/Paths.h"
#include "pricetools/SheetFiles.h"
#include "shell/uni_Common.h"

#include <QFile>

#include <stdexcept>

namespace checkbarcode {

QString NotFoundMessage(const QString &barcode)
{
    return "Record not found!\r" + barcode;
}

std::vector<BarcodeRow> ExamineBarcodes(db::Database app)
{
    // The third column is the key from the joined item row. The LEFT JOIN leaves it null when no
    // item matches, and that null sets the orphan mark.
    std::vector<BarcodeRow> rows;
    // only a barcode whose item key has no item row is orphaned; an item
    // that exists keeps its barcodes even with an empty description
    for (const db::Row &r : db::rows(app,
                                     "SELECT b.M_PLULINKID, b.M_BARCODE, s.M_PLULINKID FROM MAS_STOCK_BARCODE b "
                                     "LEFT JOIN MAS_STOCK s ON s.M_PLULINKID = b.M_PLULINKID "
                                     "ORDER BY b.M_PLULINKID, b.M_BARCODE"))
        rows.push_back({r.at(0).toString(), r.at(1).toString(), r.at(2).isNull()});
    return rows;
}

QString FoundLine(const QString &key, const QString &barcode)
{
    return key + "|" + barcode + "|[Error found]";
}

QString DeletedLine(const QString &key, const QString &barcode)
{
    return key + "|" + barcode + "|Delete#";
}

QString CountingText(int done, int of)
{
    return "counting " + QString::number(done) + " of " + QString::number(of);
}

QString LogFilePath(const QString &appPath, const QTime &at)
{
    // A delete started at 14:05:09 logs to MB140509.txt.
    return os::joinPath(os::joinPath(appPath, "Data/Log"), "MB" + at.toString("HHmmss") + ".txt");
}

QStringList DeleteListed(db::Database app, const QStringList &listLines, const QString &logPath,
                         const std::function<void(const QString &)> &deleted)
{
    {
        // The inner block closes the file, which flushes it, before it is read back below. A short
        // write counts as a failure too, and the throw comes before the transaction opens.
        QFile file(logPath);
        QByteArray text;
        for (const QString &line : listLines)
            text += line.toUtf8() + "\r\n";
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
            throw std::runtime_error(("Cannot create file \"" + logPath + "\". " + file.errorString()).toStdString());
    }
    const QStringList work = sheetfiles::ReadTextLines(logPath);
    QStringList result;
    db::Transaction transaction(app);
    for (const QString &line : work) {
        if (line.trimmed().isEmpty())
            continue;
        // The line "100|885|[Error found]" gives key 100 and barcode 885, and is reported back as
        // "100|885|Delete#".
        const QString key = GetField(line, "|", 0), barcode = GetField(line, "|", 1);
        db::exec(app, "Delete from Mas_Stock_Barcode where m_plulinkid=? And M_Barcode=?", {key, barcode});
        result << DeletedLine(key, barcode);
        // The callback runs before the commit, so a later failure also undoes deletes it has
        // already been told about.
        if (deleted)
            deleted(result.last());
    }
    transaction.commit();
    return result;
}

void DeleteBarcode(db::Database app, const QString &key, const QString &barcode)
{
    // Opens no transaction here and does not report whether a row matched.
    db::exec(app, "DELETE FROM MAS_STOCK_BARCODE WHERE M_PLULINKID = ? AND M_BARCODE = ?", {key, barcode});
}

} // namespace checkbarcode
