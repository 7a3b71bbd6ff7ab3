#pragma once
// The Zebex terminal: the driver call the file chooser makes after writing
// ZebexDll.ini, and the conversion of the text the driver downloads into a
// handheld data file.
#include <QString>
#include <QVector>
#include <memory>

namespace stocktake {

// The terminal driver. It reads ZebexDll.ini in the program folder it is
// given (with a trailing separator), does the job named there and returns
// when it has finished; after a download the text file FILE_DATA holds one
// "<code>,<quantity>" line per scan.
class ZebexDriver {
public:
    virtual ~ZebexDriver() = default;
    virtual void ExecZebexDll(const QString &programFolder) = 0;
};

// The driver in use; the shipped one has no terminal to talk to and notes
// that in the job's FILE_LOG.
ZebexDriver &CurrentZebexDriver();
// Installs a driver; nullptr goes back to the shipped one.
void SetZebexDriver(std::shared_ptr<ZebexDriver> driver);

// The line the shipped driver writes into FILE_LOG (after the time).
extern const QString NoZebexDriverText;

// One code of a download with its summed quantity, in the order of its first scan.
struct ScannedCode {
    QString code;
    double quantity = 0;
    // where it was first scanned, for a refusal to name: the text file (empty
    // for typed text) and its line counted from 1
    QString source;
    int line = 0;
};

// "File <source>, line <n>: the code "..." " + problem + "." (without the
// file for typed text), problem as files::DbfTable::textProblem gives it.
QString RefusedCodeText(const ScannedCode &code, const QString &problem);

// Reads the driver's text (UTF-8, a byte-order mark skipped): code = field
// 0, quantity = field 1 of each line split at ","; a code scanned again adds
// to its first line. Blank lines are skipped. Throws std::runtime_error
// naming the file and the line (counted from 1) when a quantity is not a
// finite number, a line is no valid text (bytes that are not UTF-8, a NUL or
// another control character), or the file cannot be read.
QVector<ScannedCode> ReadZebexText(const QString &textFile);

// Writes the codes into a new data file: "Template.dbf" of the folder copied
// under fileName, one record per code with UPDATED "N". The file is written
// once; when anything fails it is removed again and the error (naming the
// file) is thrown, so no half-written file stays behind. A code longer than
// the CODE field, or holding a character it cannot store, is refused
// before a record is written (RefusedCodeText), never cut. Returns its path.
QString WriteDownloadedFile(const QVector<ScannedCode> &codes, const QString &folder, const QString &fileName);

} // namespace stocktake
