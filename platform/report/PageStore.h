#pragma once
// Laid-out pages kept for the outputs that come back to them (the preview
// moving between pages, the print dialog's pages, several copies) without
// holding them in memory: each page is written to a temporary file as it is
// finished and read back, one at a time, when it is shown or printed. A
// listing of thousands of pages keeps a few bytes a page in memory.
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QTemporaryFile>
#include <vector>

namespace report {

struct Element;
struct LaidPage;

class PageStore {
public:
    // Opens the file in the system's temporary folder: ReportError when it
    // cannot be made. `report` names the report in that message.
    explicit PageStore(const QString &report);
    PageStore(const PageStore &) = delete;
    PageStore &operator=(const PageStore &) = delete;

    // Writes the page after the pages written so far. Its items name
    // elements of the template laid out, which must outlive the store.
    void append(const LaidPage &page);
    int count() const { return int(m_pages.size()); }
    // Reads back page `index` (from 0) into `out`.
    void read(int index, LaidPage &out);

private:
    struct Place {
        qint64 at;
        qint64 size;
    };
    void writeBytes(const QByteArray &bytes);
    quint32 elementIndex(const void *element);
    Place imagePlace(const QImage &image);

    QString m_report;
    QTemporaryFile m_file;
    qint64 m_end = 0;
    std::vector<Place> m_pages;
    std::vector<const Element *> m_elements;  // the elements items name, by their number in the file
    QHash<const void *, quint32> m_elementNumbers;
    QHash<qint64, Place> m_images;            // a picture (by its cache key) written once, there
    QByteArray m_buffer;
};

} // namespace report
