#pragma once
// Small routines that every part of the program calls: rounding, padding,
// splitting, EAN check digits, the Setup.ini master copy, display pictures,
// sibling programs, folder clean-up, grid export and the activity logs.
#include <QChar>
#include <QString>
#include <QVariant>
#include <functional>

class QTableView;

// ---- Rounding ---------------------------------------------------------------

// Rounding modes offered by the system setup.
enum RoundMode { RoundNearest = 0, RoundDown = 1, RoundUp = 2, RoundTruncate = 3 };

// value rounded to a multiple of 10 to the power digits (-2: hundredths, 0:
// units): nearest (halves away from zero), down (towards minus infinity), up
// (towards plus infinity) or truncate (towards zero). Throws
// std::invalid_argument for any other mode.
double RoundToMode(double value, int digits, int mode);

// The rounding every quantity, cost, price and amount goes through: nothing
// happens when rounding is switched off or the value is 0; otherwise the value
// is nudged by one millionth (down for mode 2, up for the others) so that
// binary noise just below or above a step counts as the step, then rounded.
// Never fails: when the rounding fails the value comes back unchanged.
double RoundValue(int digits, int mode, bool enabled, double value);

// ---- Texts ------------------------------------------------------------------

// The text without leading and trailing blanks and control characters, padded
// on the right (PadR) or left (PadL) with fill to width, or cut to its first
// width characters. A width of 0 or less gives an empty text.
QString PadR(const QString &text, int width, QChar fill);
QString PadL(const QString &text, int width, QChar fill);

// Field number index (from 0) of text cut at every delimiter; an empty text
// when there are not that many. An empty last field does not count, and a
// line break inside a field splits it.
QString GetField(const QString &text, const QString &delimiter, int index);

// ---- EAN codes ----------------------------------------------------------------

// Check digit over the first 7 (EAN-8) or 12 (EAN-13) digits; throws
// std::runtime_error ("'x' is not a valid integer value") when one is not a digit.
QString Ean8CheckDigit(const QString &code);
QString Ean13CheckDigit(const QString &code);

// Adds or corrects the check digit of an all-digit code of 7, 8, 12 or 13
// digits when the switch of its kind ("P" item code, "B" barcode, "A"
// alternative code) and length is "T". A corrected digit is announced.
QString CompleteEanCode(const QString &code, const QString &kind,
                        const QString &plu8, const QString &plu13,
                        const QString &barcode8, const QString &barcode13,
                        const QString &alu8, const QString &alu13);

// ---- Setup.ini master copy ------------------------------------------------------

// Replaces folder/Setup.ini by the master copy when one is named, exists and
// differs in modification time, after the user agrees; the old file is kept
// as Setup_.ini. Returns whether the copy was made. Throws std::runtime_error
// "Unable to create setup_.ini backup file." when the old file cannot be moved.
bool ReloadMasterSetup(const QString &folder, const QString &masterFile);

// ---- Display pictures -------------------------------------------------------------

// Characters after the last "." of a picture such as "0.000"; 0 without one.
int PictureDecimals(const QString &picture);
// "##0" followed by "." and decimals zeros; "##0" alone for 0 or less.
QString DecimalFormat(int decimals);

// ---- One-liners -------------------------------------------------------------------

// At least 8 characters, a digit and a capital letter.
bool IsStrongPassword(const QString &password);

// ---- Sibling programs ----------------------------------------------------------------

// Starts the program and waits without limit and without processing events;
// returns whether it was started.
bool RunAndWait(const QString &file, const QString &parameters, int showWindow = 0);

// Deletes every file of the folder (hidden ones too); subfolders stay; failures are ignored.
void DeleteFolderFiles(const QString &folder);

// Writes the grid's visible columns to a comma-separated file (CRLF lines):
// the header captions, then the selected rows in the order of selection (the
// last selected row becomes current), or every row when none is selected (the
// current row stays). Fields holding a comma, a quote or a line break are put
// in double quotes with inner quotes doubled. Throws std::runtime_error when
// the file cannot be written.
void GridToCsv(QTableView *grid, const QString &file);
// One field of such a file: quoted as GridToCsv quotes it.
QString CsvField(const QString &value);

// ---- Activity logs --------------------------------------------------------------------

// Register.ini [REPORT] keys of the logs, read by the access data module.
struct LogSettings {
    QString LOG;                               // root folder; empty: the program folder's "Log"
    QString LOG_EXT = QStringLiteral("000");   // file extension without the point
    bool POSE_LOG = false;                     // activity log on
    bool STOCKE_LOG = false;                   // stock log on
};

void SetLogSettings(const LogSettings &settings);
const LogSettings &GetLogSettings();

// Append one line to today's activity log (POS_yyyymmdd) or stock log
// (Stock_yyyymmdd) when its switch is on. kind "#0  " writes an empty line,
// "#1  " and "#2  " the window layout, anything else the action layout.
// Throw std::runtime_error "Cannot create " + folder when the folder cannot be
// made, and an error naming the file when it cannot be written.
void WriteActivityLog(const QString &kind, const QString &user, const QString &caption,
                      const QString &action, const QString &appFolder, const QString &text);
void WriteStockLog(const QString &kind, const QString &user, const QString &caption,
                   const QString &action, const QString &appFolder, const QString &text);

// The same for callers whose action is already done: a log that cannot be
// written is reported as a warning and the result is false.
bool TryWriteActivityLog(const QString &kind, const QString &user, const QString &caption,
                         const QString &action, const QString &appFolder, const QString &text);
bool TryWriteStockLog(const QString &kind, const QString &user, const QString &caption,
                      const QString &action, const QString &appFolder, const QString &text);

