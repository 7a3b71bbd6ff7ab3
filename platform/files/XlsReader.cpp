// .xls: the binary workbook format of the older spreadsheet programs, read
// through libfreexl.
#include "platform/files/Workbook.h"

#include <QDateTime>
#include <freexl.h>

namespace files {

namespace {

class XlsHandle {
public:
    explicit XlsHandle(const QString &path) : m_path(path)
    {
        const int rc = freexl_open(path.toLocal8Bit().constData(), &m_handle);
        if (rc != FREEXL_OK) {
            if (m_handle)
                freexl_close(m_handle);
            m_handle = nullptr;
            throw FileError("Cannot open workbook " + path + " (error " + QString::number(rc) + ").");
        }
    }
    ~XlsHandle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    XlsHandle(const XlsHandle &) = delete;
    XlsHandle &operator=(const XlsHandle &) = delete;

    const void *get() const { return m_handle; }
    void check(int rc, const QString &what) const
    {
        if (rc != FREEXL_OK)
            throw FileError("Workbook " + m_path + " is damaged: " + what + " (error " + QString::number(rc) + ").");
    }

private:
    QString m_path;
    const void *m_handle = nullptr;
};

// freexl gives dates as "YYYY-MM-DD", date-times as "YYYY-MM-DD hh:mm:ss";
// they are shown the way the program shows dates.
QString dateText(const char *text, bool withTime)
{
    const QString s = QString::fromUtf8(text);
    if (withTime) {
        const QDateTime dt = QDateTime::fromString(s, "yyyy-MM-dd HH:mm:ss");
        return dt.isValid() ? dt.toString("dd/MM/yyyy HH:mm:ss") : s;
    }
    const QDate d = QDate::fromString(s, "yyyy-MM-dd");
    return d.isValid() ? d.toString("dd/MM/yyyy") : s;
}

} // namespace

Sheet readXls(const QString &path)
{
    XlsHandle xls(path);
    xls.check(freexl_select_active_worksheet(xls.get(), 0), "no first worksheet");
    Sheet sheet;
    const char *name = nullptr;
    if (freexl_get_worksheet_name(xls.get(), 0, &name) == FREEXL_OK && name)
        sheet.name = QString::fromUtf8(name);
    unsigned int rows = 0;
    unsigned short columns = 0;
    xls.check(freexl_worksheet_dimensions(xls.get(), &rows, &columns), "no worksheet dimensions");
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            xls.check(freexl_get_cell_value(xls.get(), r, c, &cell), "a cell cannot be read");
            QString text;
            switch (cell.type) {
            case FREEXL_CELL_INT:
                text = QString::number(cell.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = formatNumber(cell.value.double_value, QStringLiteral("General"));
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                text = QString::fromUtf8(cell.value.text_value);
                break;
            case FREEXL_CELL_DATE:
                text = dateText(cell.value.text_value, false);
                break;
            case FREEXL_CELL_DATETIME:
                text = dateText(cell.value.text_value, true);
                break;
            case FREEXL_CELL_TIME:
                text = QString::fromUtf8(cell.value.text_value);
                break;
            default:
                break;
            }
            sheet.setCell(int(r) + 1, int(c) + 1, text);
        }
    }
    return sheet;
}

} // namespace files
