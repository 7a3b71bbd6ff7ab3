#pragma once
// The input files of the spreadsheet tools: comma-separated text as a
// spreadsheet saves it (no quoting, no escaping), or a workbook (.xlsx, .xls)
// read through its first sheet. Either way a file becomes lines of cells, so
// a value holding a comma in a workbook stays one value.
#include <QString>
#include <QStringList>
#include <vector>

namespace sheetfiles {

// One line of an input file: its text as the lists show it, and its cells.
// The cells are kept as places in the text, not as texts of their own: a
// file of a million lines holds each character once.
struct InputLine {
    QString text;
    // Where each cell ends in the text, for a workbook's row whose cells are
    // joined by "," and one of which holds a "," itself; empty when the
    // cells are the text split at every ",".
    std::vector<int> ends;

    // Column n counted from 1; empty past the end of the line.
    QString column(int n) const;
    // Field n counted from 0.
    QString field(int n) const { return column(n + 1); }
    // The number of cells, and the cells.
    int cellCount() const;
    QStringList cells() const;
};

// A workbook's row as a line: its cells joined by "," for the text.
InputLine CellsLine(const QStringList &cells);

// A comma-separated line: its text and the fields between the commas.
InputLine CsvLine(const QString &text);

// Whether the name ends in ".xlsx" or ".xls", in any letter case.
bool IsWorkbookName(const QString &fileName);

// The lines of a text file: a byte-order mark dropped, CR LF, LF or CR ending
// a line, a line end at the very end opening no further line; UTF-8, else the
// Windows code page of western Europe. std::runtime_error naming the file
// when it cannot be read.
QStringList ReadTextLines(const QString &path);

// The lines of an input file: a workbook's rows (first sheet, cell texts as
// the spreadsheet shows them, joined by "," for the text), or the text
// file's lines. With `trim` each line loses its leading and trailing blanks
// (for a workbook: the first cell's leading, the last cell's trailing).
// std::runtime_error (files::FileError for a workbook) naming the file when
// it cannot be read.
std::vector<InputLine> ReadInputLines(const QString &path, bool trim);
// The same with the choice of reader made by the caller.
std::vector<InputLine> ReadInputLines(const QString &path, bool trim, bool workbook);

// The names (without folder) of the files in the folder whose name begins
// with the prefix, in any letter case; folders left out; sorted by name so
// the list is the same on every file system.
QStringList ListFiles(const QString &folder, const QString &prefix);

} // namespace sheetfiles
