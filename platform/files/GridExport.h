#pragma once
// A grid's rows written to a file the way the user sees them: a spreadsheet
// workbook (.xlsx), an HTML page, a text file with the fields separated by
// one blank, or an XML file. A grid with levels (stores with their expense
// rows beneath, people with their days) passes every row of every level,
// expanded, with the level's own column captions where a level has its own.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace files {

struct ExportColumn {
    QString caption;
    double width = 12;         // characters
    QString numberFormat;      // spreadsheet format of its numbers or dates; empty: General
};

struct ExportRow {
    enum Kind {
        Data,     // a record: values and their shown texts
        Caption,  // a group's line ("Store : 001 - Main"), text only
        Header,   // the captions of a nested level's columns
        Footer,   // sums under a level: values and texts like a record
    };
    Kind kind = Data;
    int level = 0;                      // 0: the grid's own rows; 1: beneath them ...
    QVariantList values;                // Data, Footer: per column; numbers stay numbers
    QStringList texts;                  // per column as shown; Caption: one text
    std::vector<ExportColumn> columns;  // Header: the level's columns
};

struct ExportTable {
    QString title;                      // sheet name, page title, XML root's name
    std::vector<ExportColumn> columns;  // the level-0 columns
    std::vector<ExportRow> rows;
};

enum class ExportFormat { Xlsx, Html, Text, Xml };

// The save dialog's filter of the grid exports (Qt filter list).
QString exportFilter();
// The format a file name asks for by its extension; Xlsx when it names none
// of the four (also ".xls", which every spreadsheet program now opens as .xlsx).
ExportFormat exportFormatOf(const QString &path);
// The file name with the format's extension when it has none of the four.
QString exportFileName(const QString &path);

// Writes the table; FileError when the file cannot be written.
void exportTable(const ExportTable &table, const QString &path, ExportFormat format);
// exportTable in the format of the name's extension, under exportFileName.
// Returns the file written.
QString exportTable(const ExportTable &table, const QString &path);

} // namespace files
