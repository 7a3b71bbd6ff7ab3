/*
 * Serves the rest of the program with helpers that are largely independent of each other. Several
 * report failure through raise() as std::runtime_error, while RoundValue and the TryWrite
 * functions catch errors for their callers. The state kept between calls is g_logSettings; both
 * logs are off until SetLogSettings switches them on. The two logs share appendLog, which picks
 * the file, and logLine, which lays out the line.
 */
#include "uni_Common.h"

#include "Clock.h"
#include "platform/os/Paths.h"
#include "platform/os/Process.h"
#include "platform/report/Barcode.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QSaveFile>
#include <QTableView>
#include <cmath>
#include <stdexcept>

namespace {

// The text travels as UTF-8 inside the exception, and the TryWrite functions decode it the same
// way, so accented paths stay intact.
[[noreturn]] void raise(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

QString notAnInteger(const QString &text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

} // namespace

// ---- Rounding ---------------------------------------------------------------

double RoundToMode(double value, int digits, int mode)
{
    if (mode < RoundNearest || mode > RoundTruncate)
        throw std::invalid_argument("unknown rounding mode");
    // Work on the value counted in steps; dividing or multiplying by an exact
    // power of ten keeps the result the double nearest the rounded decimal.
    const double power = std::pow(10.0, std::abs(digits));
    // With digits -2 a step is 0.01, so 12.34 is 1234 steps; with digits 1 a step is 10, so 1234
    // is 123.4 steps.
    double steps = digits < 0 ? value * power : value / power;
    // A product that misses a whole number by binary noise only is that number.
    const double whole = std::nearbyint(steps);
    // 0.29 * 100 comes out just under 29; without this snap RoundDown would give 0.28. The
    // tolerance grows with the value because the spacing of doubles does.
    if (std::abs(steps - whole) <= 1e-9 * std::max(1.0, std::abs(steps)))
        steps = whole;
    switch (mode) {
    case RoundNearest:
        steps = std::round(steps);
        break;
    case RoundDown:
        steps = std::floor(steps);
        break;
    case RoundUp:
        steps = std::ceil(steps);
        break;
    // The range check above leaves only RoundTruncate for this branch.
    default:
        steps = std::trunc(steps);
        break;
    }
    return digits < 0 ? steps / power : steps * power;
}

double RoundValue(int digits, int mode, bool enabled, double value)
{
    if (!enabled || value == 0)
        return value;
    // The nudge reaches further than the snap in RoundToMode. To units, 2.4999995 becomes
    // 2.5000005 and rounds to 3; with RoundUp, 3.0000005 becomes 2.9999995 and gives 3 instead of
    // 4.
    const double nudged = mode == RoundUp ? value - 0.000001 : value + 0.000001;
    try {
        return RoundToMode(nudged, digits, mode);
    } catch (...) {
        // An unknown mode ends here: RoundToMode throws and the caller gets the value without the
        // nudge.
        return value;
    }
}

// ---- Texts ------------------------------------------------------------------

namespace {

// Cuts blanks and control characters from both ends.
QString trimControl(const QString &text)
{
    int begin = 0;
    int end = text.size();
    // Every code up to 0x20 is cut, tabs and line ends included; a non-breaking space (0xA0)
    // stays.
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString PadR(const QString &text, int width, QChar fill)
{
    if (width <= 0)
        return QString();
    const QString t = trimControl(text);
    return t.size() < width ? t.leftJustified(width, fill) : t.left(width);
}

QString PadL(const QString &text, int width, QChar fill)
{
    if (width <= 0)
        return QString();
    // Trimming comes first, so the width applies to the trimmed text. A text that is too long
    // loses its end here too, not its start: width 3 turns "12345" into "123".
    const QString t = trimControl(text);
    return t.size() < width ? t.rightJustified(width, fill) : t.left(width);
}

QString GetField(const QString &text, const QString &delimiter, int index)
{
    QString lines = text;
    // Delimiters become line ends so that one loop splits at both. With ";" the text "A;;C" gives
    // "A", an empty field and "C", while "A;C;" gives two fields. An empty delimiter leaves only
    // the line breaks to split at.
    if (!delimiter.isEmpty())
        lines.replace(delimiter, QStringLiteral("\r\n"));

    // Split into lines as a string list does: CR, LF or CR LF end a line, and
    // a line end at the very end opens no further line.
    QStringList fields;
    QString current;
    for (int i = 0; i < lines.size(); ++i) {
        const QChar c = lines[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            fields << current;
            current.clear();
            // CR LF must count as one line end, or each replaced delimiter would add an empty
            // field.
            if (c == QLatin1Char('\r') && i + 1 < lines.size() && lines[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        fields << current;
    return index >= 0 && index < fields.size() ? fields[index] : QString();
}

// ---- EAN codes ----------------------------------------------------------------

namespace {

// The check digit over the first count digits (the routine the report
// engine's barcodes use); a missing or non-digit character is refused as the
// integer conversion it once was.
QString checkDigit(const QString &code, int count)
{
    // A code shorter than count fails here too, because mid() past the end gives an empty string.
    // The loop thereby guarantees the length that left(count) needs below.
    for (int i = 0; i < count; ++i) {
        const QString digit = code.mid(i, 1);
        if (digit.isEmpty() || digit[0] < QLatin1Char('0') || digit[0] > QLatin1Char('9'))
            raise(notAnInteger(digit));
    }
    return QString::number(report::eanCheckDigit(QStringView(code).left(count)));
}

bool allDigits(const QString &code)
{
    for (const QChar c : code) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A full code whose last digit is wrong gets the computed one, with a message.
QString correctedCode(const QString &code, int body, const QString &digit)
{
    const QString corrected = code.left(body) + digit;
    // The message appears only when the digit differs. If the computed digit is 0, 12345678 comes
    // back as 12345670.
    if (code.mid(body, 1) != digit) {
        ui::showInfo(QStringLiteral("Incorrect Check Digit !\r\nSystem will auto assign the correct Check Digit.\r\n")
                     + code + QStringLiteral(" --> ") + corrected);
    }
    return corrected;
}

} // namespace

QString Ean8CheckDigit(const QString &code)
{
    return checkDigit(code, 7);
}

QString Ean13CheckDigit(const QString &code)
{
    return checkDigit(code, 12);
}

QString CompleteEanCode(const QString &code, const QString &kind,
                        const QString &plu8, const QString &plu13,
                        const QString &barcode8, const QString &barcode13,
                        const QString &alu8, const QString &alu13)
{
    // Codes with letters or signs leave here, so the check digit functions called below cannot
    // meet a non-digit and throw.
    if (!allDigits(code))
        return code;

    // An unknown kind leaves both switches empty, which counts as off, and the code passes through
    // unchanged.
    QString ean8Switch, ean13Switch;
    if (kind == QLatin1String("P")) {
        ean8Switch = plu8;
        ean13Switch = plu13;
    } else if (kind == QLatin1String("B")) {
        ean8Switch = barcode8;
        ean13Switch = barcode13;
    } else if (kind == QLatin1String("A")) {
        ean8Switch = alu8;
        ean13Switch = alu13;
    }
    const bool ean8 = ean8Switch == QLatin1String("T");
    const bool ean13 = ean13Switch == QLatin1String("T");

    if (code.size() == 7 && ean8)
        return code + Ean8CheckDigit(code);
    if (code.size() == 8 && ean8)
        return correctedCode(code, 7, Ean8CheckDigit(code));
    if (code.size() == 12 && ean13)
        return code + Ean13CheckDigit(code);
    if (code.size() == 13 && ean13)
        return correctedCode(code, 12, Ean13CheckDigit(code));
    return code;
}

// ---- Setup.ini master copy ------------------------------------------------------

bool ReloadMasterSetup(const QString &folder, const QString &masterFile)
{
    if (masterFile.isEmpty() || !os::fileExists(masterFile))
        return false;
    const QString master = os::findFile(masterFile);
    const QString setup = os::findFile(os::joinPath(folder, QStringLiteral("Setup.ini")));
    const QFileInfo masterInfo(master);
    const QFileInfo setupInfo(setup);
    // Modification times are compared to the second: the copy made below gets
    // the master's time, and not every file system keeps finer parts.
    if (setupInfo.exists()
        && masterInfo.lastModified().toSecsSinceEpoch() == setupInfo.lastModified().toSecsSinceEpoch())
        return false;

    // Declining changes nothing on disk, so the times still differ and the next call asks again.
    if (!ui::confirm(QStringLiteral("Master Setup.ini File Changed !\r\nAre you sure to re-load Master Setup.ini File ?")))
        return false;

    const QString backup = os::findFile(os::joinPath(folder, QStringLiteral("Setup_.ini")));
    // QFile::rename does not overwrite an existing file, so the previous backup has to go first;
    // only one generation is kept.
    if (QFileInfo::exists(backup))
        QFile::remove(backup);
    // Without a local Setup.ini there is nothing to keep: the master is copied in.
    if (setupInfo.exists() && !QFile::rename(setup, os::joinPath(folder, QStringLiteral("Setup_.ini"))))
        raise(QStringLiteral("Unable to create setup_.ini backup file."));

    const QString target = os::joinPath(folder, QStringLiteral("Setup.ini"));
    // QFile::copy refuses an existing target as well, which is why the old file is moved away
    // before this step.
    if (!QFile::copy(master, target))
        raise(QStringLiteral("Unable to copy the master setup file %1 to %2.").arg(master, target));
    QFile copied(target);
    // setFileTime needs an open file. Without the master's time on the copy, the comparison above
    // could take the master as changed again at the next call.
    if (copied.open(QIODevice::ReadWrite))
        copied.setFileTime(masterInfo.lastModified(), QFileDevice::FileModificationTime);
    return true;
}

// ---- Display pictures -------------------------------------------------------------

int PictureDecimals(const QString &picture)
{
    const int point = picture.lastIndexOf(QLatin1Char('.'));
    // "#,##0.00" has its point at index 5 of 8 characters, which gives 2.
    return point < 0 ? 0 : int(picture.size() - point - 1);
}

QString DecimalFormat(int decimals)
{
    if (decimals <= 0)
        return QStringLiteral("##0");
    return QStringLiteral("##0.") + QString(decimals, QLatin1Char('0'));
}

// ---- One-liners -------------------------------------------------------------------

bool IsStrongPassword(const QString &password)
{
    bool digit = false;
    bool capital = false;
    for (const QChar c : password) {
        // Only ASCII characters satisfy these two tests; an accented capital adds to the length
        // but does not count as a capital.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = true;
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            capital = true;
    }
    return password.size() >= 8 && digit && capital;
}

// ---- Sibling programs ----------------------------------------------------------------

bool RunAndWait(const QString &file, const QString &parameters, int)
{
    return os::runAndWait(file, parameters);
}

void DeleteFolderFiles(const QString &folder)
{
    QDir dir(os::findFile(folder));
    // Without the last two flags entryList would leave out hidden and system files. The names are
    // collected before the first removal, and a failed removal does not stop the loop.
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : files)
        dir.remove(name);
}

QString CsvField(const QString &value)
{
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"'))
        && !value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')))
        return value;
    QString quoted = value;
    // Inner quotes are doubled before the outer ones are added, so the outer ones stay single: 5"
    // pipe, red becomes "5"" pipe, red".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {

// A field's value as text: the stored value, dates day/month/year.
QString valueText(const QVariant &value)
{
    // Dates are spelled out because QVariant would turn them into ISO text, year first. An invalid
    // variant gives an empty field.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    default:
        return value.toString();
    }
}

} // namespace

void GridToCsv(QTableView *grid, const QString &file)
{
    QAbstractItemModel *model = grid->model();
    const QHeaderView *header = grid->horizontalHeader();

    QList<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        // Walking by visual position exports columns the user has moved in the order seen on
        // screen; the model calls below need the logical index.
        const int logical = header->logicalIndex(visual);
        if (!grid->isColumnHidden(logical))
            columns << logical;
    }

    QStringList fields;
    for (int column : columns)
        fields << CsvField(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    QStringList lines{fields.join(QLatin1Char(','))};

    auto rowLine = [&](int row) {
        QStringList values;
        for (int column : columns) {
            const QModelIndex index = model->index(row, column);
            // The edit role gives the stored value without display formatting; the displayed text
            // is used only when the model has no edit value.
            QVariant value = model->data(index, Qt::EditRole);
            if (!value.isValid())
                value = model->data(index, Qt::DisplayRole);
            values << CsvField(valueText(value));
        }
        return values.join(QLatin1Char(','));
    };

    QItemSelectionModel *selection = grid->selectionModel();
    // selectedRows() reports only rows selected in full, so a selection of single cells counts as
    // none and every row is exported.
    const QModelIndexList selected = selection ? selection->selectedRows() : QModelIndexList();
    if (!selected.isEmpty()) {
        for (const QModelIndex &index : selected)
            lines << rowLine(index.row());
        selection->setCurrentIndex(selected.last(), QItemSelectionModel::NoUpdate);
    } else {
        const QModelIndex current = grid->currentIndex();
        // A model that loads rows in portions counts only the loaded ones in rowCount(), so the
        // rest must be fetched first or the file would end early.
        while (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
        for (int row = 0; row < model->rowCount(); ++row)
            lines << rowLine(row);
        if (selection && current.isValid())
            selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    }

    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed export
    // leaves an earlier file as it was.
    QSaveFile out(os::nativePath(file));
    // the byte-order mark makes a spreadsheet program read the file as UTF-8,
    // so accented and Asian names open as written
    const QByteArray bytes =
        QByteArrayLiteral("\xEF\xBB\xBF") + (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        raise(QStringLiteral("Cannot create file \"%1\". %2").arg(os::nativePath(file), out.errorString()));
}

// ---- Activity logs --------------------------------------------------------------------

namespace {

LogSettings g_logSettings;

QString padDots(const QString &text, int width)
{
    return text.size() < width ? text.leftJustified(width, QLatin1Char('.')) : text.left(width);
}

QString logLine(const QString &kind, const QString &user, const QString &caption,
                const QString &action, const QString &text, const QTime &time)
{
    // Kinds are compared with their two trailing blanks; "#0" alone would get the action layout.
    if (kind == QLatin1String("#0  "))
        return QString();
    // A user code over 6 characters is kept whole and shifts the rest of the line, whereas the
    // window and action columns are cut to their width.
    const QString who = user.size() < 6 ? user.leftJustified(6, QLatin1Char('.')) : user;
    const QString window = padDots(caption, 45);
    const QString what = action.size() < 10 ? action.leftJustified(10, QLatin1Char(' ')) : action.left(10);
    // Both layouts take 49 characters up to and including the brace, 45 + 4 or 42 + 7, so the
    // action column lines up for either kind.
    const bool windowLayout = kind == QLatin1String("#1  ") || kind == QLatin1String("#2  ");
    return time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" [") + who + QStringLiteral("] ")
           + (windowLayout ? window + QStringLiteral(" : {") : window.left(42) + QStringLiteral(" -> : {"))
           + what + QStringLiteral("} # ") + text;
}

// Appends one line to the day's file of a log kept under logName with the file prefix.
void appendLog(const QString &logName, const QString &prefix, const QString &kind,
               const QString &user, const QString &caption, const QString &action,
               const QString &appFolder, const QString &text)
{
    // The clock is read once, so the folder, the file name and the time in the line agree even
    // around midnight.
    const QDateTime now = Now();
    const QString root = g_logSettings.LOG.isEmpty()
                             ? os::joinPath(os::nativePath(appFolder), QStringLiteral("Log"))
                             : os::nativePath(g_logSettings.LOG);
    // Each month has its own folder. With the default extension the stock log goes to
    // Stock/yyyy/MM/Stock_yyyyMMdd.000 under the root.
    const QString folder = os::joinPath(root, logName) + QLatin1Char('/')
                           + QString::number(now.date().year()) + QLatin1Char('/')
                           + now.toString(QStringLiteral("MM")) + QLatin1Char('/');
    if (!QDir().mkpath(folder))
        raise(QStringLiteral("Cannot create ") + folder);

    const QString path = folder + prefix + now.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('.')
                         + g_logSettings.LOG_EXT;
    QFile file(path);
    // Append creates the file with the first line of the day and keeps earlier lines after that.
    // Text mode is not set, so the CR LF added below is written as it stands.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        raise(QStringLiteral("Cannot write the log file %1: %2.").arg(path, file.errorString()));
    const QByteArray bytes =
        (logLine(kind, user, caption, action, text, now.time()) + QStringLiteral("\r\n")).toUtf8();
    // Writes are buffered, so a full disk may show only at flush(); both results are checked.
    if (file.write(bytes) != bytes.size() || !file.flush())
        raise(QStringLiteral("Cannot write the log file %1: %2.").arg(path, file.errorString()));
}

} // namespace

void SetLogSettings(const LogSettings &settings)
{
    g_logSettings = settings;
}

const LogSettings &GetLogSettings()
{
    return g_logSettings;
}

void WriteActivityLog(const QString &kind, const QString &user, const QString &caption,
                      const QString &action, const QString &appFolder, const QString &text)
{
    if (!g_logSettings.POSE_LOG)
        return;
    appendLog(QStringLiteral("Dravlin"), QStringLiteral("POS_"), kind, user, caption, action,
              appFolder, text);
}

void WriteStockLog(const QString &kind, const QString &user, const QString &caption,
                   const QString &action, const QString &appFolder, const QString &text)
{
    if (!g_logSettings.STOCKE_LOG)
        return;
    appendLog(QStringLiteral("Stock"), QStringLiteral("Stock_"), kind, user, caption, action,
              appFolder, text);
}

bool TryWriteActivityLog(const QString &kind, const QString &user, const QString &caption,
                         const QString &action, const QString &appFolder, const QString &text)
{
    // True means that no error occurred, not that a line was written: with the switch off
    // WriteActivityLog simply returns.
    try {
        WriteActivityLog(kind, user, caption, action, appFolder, text);
        return true;
    } catch (const std::exception &e) {
        ui::showWarning(QString::fromStdString(e.what()));
        return false;
    }
}

bool TryWriteStockLog(const QString &kind, const QString &user, const QString &caption,
                      const QString &action, const QString &appFolder, const QString &text)
{
    // As in TryWriteActivityLog, a log that is switched off also gives true.
    try {
        WriteStockLog(kind, user, caption, action, appFolder, text);
        return true;
    } catch (const std::exception &e) {
        ui::showWarning(QString::fromStdString(e.what()));
        return false;
    }
}
