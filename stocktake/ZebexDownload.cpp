/*
 * Turns a terminal's downloaded text into a dBase data file and holds the slot for the driver that
 * does the download. ReadZebexText sums repeated codes into one entry, and WriteDownloadedFile
 * puts the entries into a copy of the folder's template. Both report failure by exception, so a
 * caller gets a full result or none. The installed driver is process-wide state: while the slot is
 * empty, calls go to a built-in driver that just logs that nothing was transferred.
 */
#include "ZebexDownload.h"
#include "shell/NumberBounds.h"

#include "HandheldFile.h"
#include "HandheldIni.h"

#include "platform/files/DbfTable.h"
#include "platform/files/TextFile.h"
#include "shell/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

#include <stdexcept>

namespace stocktake {

// A const at namespace scope is normally private to its source file; the extern declaration in the
// header, included above, gives this one external linkage.
const QString NoZebexDriverText = QStringLiteral("No terminal driver is installed: nothing was transferred.");

namespace {

class NoZebexDriver : public ZebexDriver {
public:
    void ExecZebexDll(const QString &programFolder) override
    {
        const ZebexJob job = ReadZebexDllIni(programFolder);
        // Without a log path there is nowhere to leave the note, so the job ends silently.
        if (job.fileLog.isEmpty())
            return;
        QDir().mkpath(QFileInfo(job.fileLog).path());
        QFile log(job.fileLog);
        if (!log.open(QIODevice::Append | QIODevice::Text))
            return; // the driver reports its own failures; there is nobody to tell
        QTextStream(&log) << Now().toString(QStringLiteral("HH:mm:ss")) << ' ' << job.job << ' '
                          << NoZebexDriverText << '\n';
    }
};

std::shared_ptr<ZebexDriver> &installedDriver()
{
    // Created on the first call, so a driver can be installed even while other files' statics are
    // still being initialised.
    static std::shared_ptr<ZebexDriver> driver;
    return driver;
}

} // namespace

ZebexDriver &CurrentZebexDriver()
{
    static NoZebexDriver shipped;
    // The slot keeps ownership: a reference obtained here must not be used after SetZebexDriver
    // has replaced the driver, unless someone else still holds it.
    return installedDriver() ? *installedDriver() : shipped;
}

void SetZebexDriver(std::shared_ptr<ZebexDriver> driver)
{
    installedDriver() = std::move(driver);
}

QVector<ScannedCode> ReadZebexText(const QString &textFile)
{
    // the file is read a line at a time: what is held is the codes, not
    // the file's lines
    QVector<ScannedCode> codes;
    // Maps a code to its index in codes. An index stays valid when push_back moves the vector's
    // storage; a pointer or reference would not.
    QHash<QString, int> at;
    const auto take = [&](const QString &text, int lineNumber) {
        const QStringView line(text);
        if (line.trimmed().isEmpty())
            return;
        // GetField: the text up to the first ",", then up to the next one.
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        const QString code = (comma < 0 ? line : line.left(comma)).trimmed().toString();
        // For "4711,2,x" the code is 4711, the rest is "2,x" and the quantity text is "2"; further
        // fields are ignored. Without a comma the quantity text is empty.
        const QStringView rest = comma < 0 ? QStringView() : line.mid(comma + 1);
        const qsizetype next = rest.indexOf(QLatin1Char(','));
        const QStringView quantityText = (next < 0 ? rest : rest.left(next)).trimmed();
        const std::optional<double> quantity = files::fileNumber(quantityText, bounds::Quantity());
        if (!quantity)
            throw std::runtime_error(QStringLiteral("File %1, line %2: the quantity \"%3\" is not a number.")
                                         .arg(QDir::toNativeSeparators(textFile))
                                         .arg(lineNumber)
                                         .arg(numbers::quotedPart(quantityText.toString()))
                                         .toStdString());
        const auto found = at.constFind(code);
        if (found == at.constEnd()) {
            at.insert(code, int(codes.size()));
            codes.push_back({code, *quantity, textFile, lineNumber});
        } else {
            codes[*found].quantity += *quantity;
        }
    };
    try {
        files::forEachTextFileLine(textFile, take);
    } catch (const files::FileError &e) {
        // Rethrown as std::runtime_error, the type a bad quantity throws, so callers handle one
        // kind of failure.
        throw std::runtime_error(e.message().toStdString());
    }
    return codes;
}

QString RefusedCodeText(const ScannedCode &c, const QString &problem)
{
    const QString where = c.source.isEmpty() ? QStringLiteral("Line %1").arg(c.line)
                                             : QStringLiteral("File %1, line %2")
                                                   .arg(QDir::toNativeSeparators(c.source))
                                                   .arg(c.line);
    return where + QStringLiteral(": the code \"%1\" %2.")
                       .arg(c.code.size() > 60 ? c.code.left(60) + QStringLiteral("...") : c.code, problem);
}

QString WriteDownloadedFile(const QVector<ScannedCode> &codes, const QString &folder, const QString &fileName)
{
    // Made outside the try block: if the copy itself fails, the clean-up below does not run, and
    // no file at that path is deleted.
    const QString path = files::DbfTable::copyTemplate(folder, fileName);
    try {
        files::DbfTable table(path);
        table.requireFields({HandheldField::Code, HandheldField::Quantity, HandheldField::Updated});
        // a code cut to the field, or with a character turned into "?",
        // could name another item: refused whole, naming its line
        for (const ScannedCode &c : codes) {
            const QString problem = table.textProblem(HandheldField::Code, c.code);
            if (!problem.isEmpty())
                throw std::runtime_error(RefusedCodeText(c, problem).toStdString());
        }
        for (const ScannedCode &c : codes) {
            const int r = table.appendRecord();
            table.writeString(r, HandheldField::Code, c.code);
            table.writeNumber(r, HandheldField::Quantity, c.quantity);
            table.writeString(r, HandheldField::Updated, RecordState::New);
        }
        // Closing belongs inside the try block, so that an error raised here also removes the
        // file.
        table.close();
    } catch (...) {
        // The table object is already destroyed when this handler runs, because it was declared
        // inside the try block.
        QFile::remove(path);
        throw;
    }
    return path;
}

} // namespace stocktake
