/*
 * Builds an .xlsx workbook in memory through libxlsxwriter and puts it on disk when it is closed.
 * Cells go to the sheet added last; while there is none, the writing methods first add one under
 * the library's default name. write() picks a typed writer by the value's type, and that writer
 * takes a shared cell format from format() and hands the library's result to check(), which turns
 * a failure into FileError. close() comes last: it frees the workbook with its sheets and formats,
 * so nothing may be written after it.
 */
#include "platform/files/XlsxWriter.h"

#include <QFile>
#include <xlsxwriter.h>

namespace files {

XlsxWriter::XlsxWriter(const QString &path) : m_path(path)
{
    // The library opens the path only in workbook_close(), so a path that cannot be written shows
    // up in close(), not here.
    m_workbook = workbook_new(path.toLocal8Bit().constData());
    if (!m_workbook)
        throw FileError("Cannot create workbook " + path + ".");
}

XlsxWriter::~XlsxWriter()
{
    // libxlsxwriter has no discard: an unclosed workbook is written and removed
    if (m_workbook) {
        workbook_close(m_workbook);
        QFile::remove(m_path);
    }
}

void XlsxWriter::check(int error, const QString &what) const
{
    if (error != LXW_NO_ERROR)
        throw FileError("Cannot write " + what + " of workbook " + m_path + ".\r\n"
                        + QString::fromUtf8(lxw_strerror(lxw_error(error))));
}

void XlsxWriter::addSheet(const QString &name)
{
    QString clean = name;
    // Excel allows none of these in a sheet name: "Q1/Q2" is added as "Q1_Q2". Names that become
    // equal here or by the cut below are duplicates, which the library refuses.
    for (QChar bad : {'[', ']', ':', '*', '?', '/', '\\'})
        clean.replace(bad, '_');
    clean = clean.left(31);
    m_sheet = workbook_add_worksheet(m_workbook, clean.isEmpty() ? nullptr : clean.toUtf8().constData());
    if (!m_sheet)
        throw FileError("Cannot add the worksheet " + name + " to workbook " + m_path + ".");
}

void XlsxWriter::activateSheet()
{
    if (!m_sheet)
        addSheet(QString());
    worksheet_activate(m_sheet);
}

lxw_format *XlsxWriter::format(const CellStyle &style)
{
    if (style == CellStyle())
        return nullptr;
    // One library format serves all cells of equal style; the workbook owns it, so the list only
    // borrows the pointers.
    for (const auto &[s, f] : m_formats)
        if (s == style)
            return f;
    lxw_format *f = workbook_add_format(m_workbook);
    if (style.bold)
        format_set_bold(f);
    if (style.indent > 0)
        format_set_indent(f, uint8_t(style.indent));
    if (!style.numberFormat.isEmpty())
        format_set_num_format(f, style.numberFormat.toUtf8().constData());
    m_formats.emplace_back(style, f);
    return f;
}

void XlsxWriter::writeText(int row, int column, const QString &text, const CellStyle &style)
{
    if (!m_sheet)
        addSheet(QString());
    check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), text.toUtf8().constData(),
                                 format(style)),
          "a cell");
}

void XlsxWriter::writeNumber(int row, int column, double value, const CellStyle &style)
{
    if (!m_sheet)
        addSheet(QString());
    check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, format(style)), "a cell");
}

void XlsxWriter::writeDateTime(int row, int column, const QDateTime &value, const CellStyle &style)
{
    if (!m_sheet)
        addSheet(QString());
    CellStyle s = style;
    // 5 March 2024 at 00:00 shows as "05/03/2024", at 14:30 as "05/03/2024 14:30".
    if (s.numberFormat.isEmpty())
        s.numberFormat = value.time() == QTime(0, 0) ? "dd/mm/yyyy" : "dd/mm/yyyy hh:mm";
    lxw_datetime dt;
    dt.year = value.date().year();
    dt.month = value.date().month();
    dt.day = value.date().day();
    dt.hour = value.time().hour();
    dt.min = value.time().minute();
    dt.sec = value.time().second() + value.time().msec() / 1000.0;
    check(worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(column), &dt, format(s)), "a cell");
}

void XlsxWriter::write(int row, int column, const QVariant &value, const CellStyle &style)
{
    if (!value.isValid() || value.isNull())
        return;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        // A cell holds a double, so 64-bit integers beyond 2^53 lose their last digits.
        writeNumber(row, column, value.toDouble(), style);
        break;
    case QMetaType::QDate:
        writeDateTime(row, column, QDateTime(value.toDate(), QTime(0, 0)), style);
        break;
    case QMetaType::QDateTime:
        writeDateTime(row, column, value.toDateTime(), style);
        break;
    // Booleans land here too and are written as the text "true" or "false".
    default:
        writeText(row, column, value.toString(), style);
        break;
    }
}

void XlsxWriter::setColumnWidth(int column, double characters)
{
    if (!m_sheet)
        addSheet(QString());
    check(worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), characters, nullptr),
          "a column width");
}

void XlsxWriter::close()
{
    if (!m_workbook)
        return;
    if (!m_sheet)
        addSheet(QString());
    lxw_workbook *wb = m_workbook;
    // Cleared first because workbook_close() frees the workbook even when it fails; the destructor
    // would otherwise close it again after check() throws.
    m_workbook = nullptr;
    check(workbook_close(wb), "the file");
}

} // namespace files
