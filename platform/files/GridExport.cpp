/*
 * Turns a table of grid rows into a workbook, an HTML page, a text file or an XML file. A call
 * that gives only a path has the name completed first and the format read from the completed name,
 * so extension and content agree. Each writer takes the rows in their order and lets a row's kind
 * and level decide its shape and indent. HTML and text share saveText, XML drives a save file of
 * its own, and in all three the file at path changes only when commit succeeds; the workbook goes
 * through XlsxWriter.
 */
#include "platform/files/GridExport.h"

#include "platform/files/XlsxWriter.h"

#include <QFile>
#include <functional>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>
#include <QTextStream>
#include <QXmlStreamWriter>

namespace files {

QString exportFilter()
{
    return QStringLiteral("Microsoft Excel File (*.xlsx);;HTML File (*.html);;Text File (*.txt);;XML File (*.xml)");
}

ExportFormat exportFormatOf(const QString &path)
{
    // Only the part after the last dot counts, in any letter case: "Sales.05.HTM" gives "htm" and
    // so Html, while "Sales.05" gives "05" and falls through to Xlsx.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == "html" || ext == "htm")
        return ExportFormat::Html;
    if (ext == "txt")
        return ExportFormat::Text;
    if (ext == "xml")
        return ExportFormat::Xml;
    return ExportFormat::Xlsx;
}

QString exportFileName(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == "xls")
        return path + "x";
    if (ext == "xlsx" || ext == "html" || ext == "htm" || ext == "txt" || ext == "xml")
        return path;
    return path + ".xlsx";
}

namespace {

QString textOf(const ExportRow &row, int column)
{
    return column < row.texts.size() ? row.texts[column] : QString();
}

void writeXlsx(const ExportTable &table, const QString &path)
{
    XlsxWriter book(path);
    book.addSheet(table.title.isEmpty() ? QStringLiteral("Sheet1") : table.title);
    // Counts sheet columns, indent included, so that every widths index used below exists: three
    // table columns and a level 2 header with four columns give max(3, 4 + 2) = 6, and that
    // header's last width lands at index 2 + 3 = 5.
    int widest = int(table.columns.size());
    for (const ExportRow &r : table.rows)
        widest = std::max(widest, int(std::max(r.columns.size(), size_t(r.texts.size()))) + r.level);
    std::vector<double> widths(size_t(widest), 0);

    int line = 0;
    const CellStyle bold{true, 0, {}};
    for (size_t c = 0; c < table.columns.size(); ++c) {
        book.writeText(line, int(c), table.columns[c].caption, bold);
        widths[c] = std::max(widths[c], table.columns[c].width);
    }
    ++line;
    // Indexed by level, each entry points at the columns of the last Header row met at that level,
    // or is null where none came yet. The pointers go into table.rows, which stays unchanged for
    // the whole call.
    std::vector<const std::vector<ExportColumn> *> levelColumns;
    // A nested level starts its cells `level` columns further right, so that
    // its rows stand under their parent like an expanded grid shows them.
    for (const ExportRow &r : table.rows) {
        const int offset = r.level;
        switch (r.kind) {
        case ExportRow::Caption:
            book.writeText(line, offset, textOf(r, 0), CellStyle{true, 0, {}});
            break;
        case ExportRow::Header:
            if (levelColumns.size() <= size_t(r.level))
                levelColumns.resize(size_t(r.level) + 1, nullptr);
            levelColumns[size_t(r.level)] = &r.columns;
            for (size_t c = 0; c < r.columns.size(); ++c) {
                book.writeText(line, offset + int(c), r.columns[c].caption, bold);
                // Levels share sheet columns, so a column takes the largest width asked of it:
                // with 12 for table column 1 and 20 for the first column of a level 1 header,
                // sheet column 1 ends at 20.
                widths[size_t(offset) + c] = std::max(widths[size_t(offset) + c], r.columns[c].width);
            }
            break;
        case ExportRow::Data:
        case ExportRow::Footer: {
            // the level's columns: those of its last header, else the table's
            const std::vector<ExportColumn> *cols =
                size_t(r.level) < levelColumns.size() && levelColumns[size_t(r.level)]
                    ? levelColumns[size_t(r.level)]
                    : &table.columns;
            for (int c = 0; c < std::max(int(r.values.size()), int(r.texts.size())); ++c) {
                CellStyle style;
                style.bold = r.kind == ExportRow::Footer;
                if (size_t(c) < cols->size())
                    style.numberFormat = (*cols)[size_t(c)].numberFormat;
                // A typed value wins over its shown text, so numbers stay numbers under the
                // column's format. The text steps in where the value is missing or null, and a
                // cell with neither is not written.
                const QVariant v = c < r.values.size() ? r.values[c] : QVariant();
                if (v.isValid() && !v.isNull())
                    book.write(line, offset + c, v, style);
                else if (!textOf(r, c).isEmpty())
                    book.writeText(line, offset + c, textOf(r, c), style);
            }
            break;
        }
        }
        ++line;
    }
    for (size_t c = 0; c < widths.size(); ++c)
        if (widths[c] > 0)
            book.setColumnWidth(int(c), widths[c]);
    book.close();
}

// Writes the text through a save file: nothing half-written stays behind.
void saveText(const QString &path, const std::function<void(QTextStream &)> &body)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw FileError("Cannot create file " + path + ".\r\n" + file.errorString());
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    body(out);
    // The stream holds text in a buffer of its own; without the flush, its tail might not have
    // reached the save file when commit puts that in place. commit also fails if an earlier write
    // to the file did.
    out.flush();
    if (!file.commit())
        throw FileError("Cannot write file " + path + ".\r\n" + file.errorString());
}

void writeHtml(const ExportTable &table, const QString &path)
{
    saveText(path, [&](QTextStream &out) {
        out << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>"
            << table.title.toHtmlEscaped() << "</title>\n</head>\n<body>\n<table border=\"1\" "
            << "cellspacing=\"0\" cellpadding=\"2\">\n<tr>";
        for (const ExportColumn &c : table.columns)
            out << "<th>" << c.caption.toHtmlEscaped() << "</th>";
        out << "</tr>\n";
        for (const ExportRow &r : table.rows) {
            out << "<tr>";
            for (int i = 0; i < r.level; ++i)
                out << "<td></td>";
            if (r.kind == ExportRow::Caption) {
                // The indent cells already take r.level columns, so the caption spans the rest:
                // five columns at level 2 give two empty cells and a colspan of 3. The lower bound
                // of 1 covers a level as deep as the table is wide, or deeper.
                out << "<td colspan=\"" << std::max<int>(1, int(table.columns.size()) - r.level) << "\"><b>"
                    << textOf(r, 0).toHtmlEscaped() << "</b></td>";
            } else if (r.kind == ExportRow::Header) {
                for (const ExportColumn &c : r.columns)
                    out << "<th>" << c.caption.toHtmlEscaped() << "</th>";
            } else {
                const char *cell = r.kind == ExportRow::Footer ? "th" : "td";
                for (const QString &t : r.texts)
                    out << "<" << cell << ">" << t.toHtmlEscaped() << "</" << cell << ">";
            }
            out << "</tr>\n";
        }
        out << "</table>\n</body>\n</html>\n";
    });
}

void writeText(const ExportTable &table, const QString &path)
{
    saveText(path, [&](QTextStream &out) {
        QStringList captions;
        for (const ExportColumn &c : table.columns)
            captions << c.caption;
        out << captions.join(' ') << "\n";
        for (const ExportRow &r : table.rows) {
            QStringList fields;
            // Each level adds one empty field, and joining turns it into one leading blank: a
            // level 2 row with "a" and "b" becomes two blanks, then "a b".
            for (int i = 0; i < r.level; ++i)
                fields << QString();
            if (r.kind == ExportRow::Header)
                for (const ExportColumn &c : r.columns)
                    fields << c.caption;
            else
                fields << r.texts;
            out << fields.join(' ') << "\n";
        }
    });
}

// XML 1.0 has no way to write most control characters (not even as a
// character reference) nor a lone surrogate: a text holding one, such as a
// name pasted with a form feed, is written without it so that every XML
// reader opens the file.
QString xmlText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A pair has to be taken as a whole before the range test, which rejects either half
        // alone. U+1F600 arrives as D83D DE00: both units are copied, and the extra step of i
        // keeps the low half from being looked at again.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) ||
                             (u >= 0xE000 && u <= 0xFFFD);
        if (allowed)
            out += c;
    }
    return out;
}

void writeXml(const ExportTable &table, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError("Cannot create file " + path + ".\r\n" + file.errorString());
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement("Grid");
    if (!table.title.isEmpty())
        xml.writeAttribute("title", xmlText(table.title));
    auto writeColumns = [&](const std::vector<ExportColumn> &columns) {
        xml.writeStartElement("Columns");
        for (const ExportColumn &c : columns)
            xml.writeTextElement("Column", xmlText(c.caption));
        xml.writeEndElement();
    };
    writeColumns(table.columns);
    for (const ExportRow &r : table.rows) {
        // The elements stay flat: a nested row is a sibling of its parent, and only the level
        // attribute and the order of the elements tell a reader what belongs beneath what.
        switch (r.kind) {
        case ExportRow::Caption:
            xml.writeStartElement("Group");
            xml.writeAttribute("level", QString::number(r.level));
            xml.writeCharacters(xmlText(textOf(r, 0)));
            xml.writeEndElement();
            break;
        case ExportRow::Header:
            xml.writeStartElement("Level");
            xml.writeAttribute("level", QString::number(r.level));
            writeColumns(r.columns);
            xml.writeEndElement();
            break;
        case ExportRow::Data:
        case ExportRow::Footer:
            xml.writeStartElement(r.kind == ExportRow::Data ? "Row" : "Footer");
            xml.writeAttribute("level", QString::number(r.level));
            for (const QString &t : r.texts)
                xml.writeTextElement("Cell", xmlText(t));
            xml.writeEndElement();
            break;
        }
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // This has to come before commit, which could otherwise put a document broken off in the
    // middle in place of the file at path.
    if (xml.hasError()) {
        file.cancelWriting();
        throw FileError("Cannot write file " + path + ".\r\nA text of the grid cannot be written as XML.");
    }
    if (!file.commit())
        throw FileError("Cannot write file " + path + ".\r\n" + file.errorString());
}

} // namespace

void exportTable(const ExportTable &table, const QString &path, ExportFormat format)
{
    // path is used as it stands here, so a caller that picks the format itself also answers for
    // the extension: Html with "a.txt" writes HTML into a.txt.
    switch (format) {
    case ExportFormat::Xlsx:
        writeXlsx(table, path);
        break;
    case ExportFormat::Html:
        writeHtml(table, path);
        break;
    case ExportFormat::Text:
        writeText(table, path);
        break;
    case ExportFormat::Xml:
        writeXml(table, path);
        break;
    }
}

QString exportTable(const ExportTable &table, const QString &path)
{
    const QString file = exportFileName(path);
    exportTable(table, file, exportFormatOf(file));
    return file;
}

} // namespace files
