// The file holds pages and pictures one after the other. A page: its number
// of items and of pictures, the places of its pictures, then its items. An
// item: a byte of kind and flags, the number of its element, its box (left,
// width and height only when they differ from the element's item before it
// on the page: a listing's column keeps them down the page), its top, its
// text (one byte a character when every character fits, else two), and an
// image item its picture's place in the page's list. A picture, written once
// however many pages show it (a page holds where its record is and its
// length): its size, format, resolution, colour table and lines.
#include "platform/report/PageStore.h"

#include "platform/report/Engine.h"
#include "platform/report/Report.h"

#include <QDir>
#include <QFile>
#include <array>
#include <cstring>

namespace report {

namespace {

// The low three bits hold the item's kind and each flag has a bit above them: a ticked CheckBox
// (kind 5) is written as 0x0D. The kinds run from 0 to 6, so one more fits; a ninth would run into
// Checked.
enum : quint8 {
    KindMask = 0x07,
    Checked = 0x08,
    NeedsPageCount = 0x10,
    SameBox = 0x20,
    WideText = 0x40,
};

// Copies the value's bytes as they lie in memory, so T must be a plain type, and the reader must
// get the very same type. That suffices here because only the store that wrote the file reads it.
template <class T>
void put(QByteArray &out, T value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

// Writes seven bits to a byte, lowest first, the top bit telling that more follow: 300 becomes
// 0xAC 0x02. Numbers below 128, the common case for lengths and element numbers, take a single
// byte.
void putNumber(QByteArray &out, quint64 n)
{
    while (n >= 0x80) {
        out.append(char((n & 0x7F) | 0x80));
        n >>= 7;
    }
    out.append(char(n));
}

// Reads what put and putNumber wrote; a read past the end is a damaged file.
class Reader {
public:
    // Holds pointers into `bytes` and a reference to `report`, copying neither: both must outlive
    // the reader and stay unchanged.
    Reader(const QByteArray &bytes, const QString &report) : m_p(bytes.constData()), m_end(m_p + bytes.size()), m_report(report) {}

    template <class T>
    T get()
    {
        T value;
        // Values follow each other without padding and may lie at any address, so they are copied
        // out rather than read through a cast pointer.
        std::memcpy(&value, take(sizeof value), sizeof value);
        return value;
    }
    quint64 number()
    {
        quint64 n = 0;
        // Ten bytes are enough for 64 bits; a tenth that still announces another byte cannot come
        // from putNumber and counts as damage.
        for (int shift = 0; shift < 64; shift += 7) {
            const quint8 b = quint8(*take(1));
            n |= quint64(b & 0x7F) << shift;
            if (!(b & 0x80))
                return n;
        }
        damaged();
    }
    const char *take(qint64 n)
    {
        // Compares with the bytes left instead of adding n to the pointer, which a huge length
        // from a damaged record would push past its bounds. A length too large for qint64 arrives
        // here negative and is refused too.
        if (n < 0 || m_end - m_p < n)
            damaged();
        const char *at = m_p;
        m_p += n;
        return at;
    }

private:
    [[noreturn]] void damaged() const
    {
        throw ReportError(QStringLiteral("Report %1: its kept pages cannot be read back.").arg(m_report));
    }
    const char *m_p;
    const char *m_end;
    const QString &m_report;
};

// True when each UTF-16 unit fits one byte (Latin-1); an empty text counts as narrow.
bool narrow(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// The box of each element's last item on the page, the same on writing and
// reading: pages are read alone, so it starts empty on each.
class Boxes {
public:
    // Forgets the boxes of the page before by raising the number, without touching the vectors.
    // The first page is number 1, so a 0 in m_seen means that the element has had no box yet.
    void startPage() { ++m_page; }
    // The comparison is exact on purpose: the reader puts back the kept box in place of this one,
    // so even a tiny difference must be written out.
    bool same(quint32 element, const QRectF &r) const
    {
        return element < m_boxes.size() && m_seen[element] == m_page && m_boxes[element][0] == r.left() &&
               m_boxes[element][1] == r.width() && m_boxes[element][2] == r.height();
    }
    // Null when the element has no box on this page yet. The pointer goes into m_boxes, so it must
    // not be used after a keep, which may move the vector.
    const double *last(quint32 element) const
    {
        return element < m_boxes.size() && m_seen[element] == m_page ? m_boxes[element].data() : nullptr;
    }
    // Writing and reading must both call this for each item whose box is stored in full, in the
    // same order; otherwise SameBox would bring back another box than the one meant.
    void keep(quint32 element, const QRectF &r)
    {
        if (element >= m_boxes.size()) {
            m_boxes.resize(element + 1);
            m_seen.resize(element + 1, 0);
        }
        m_boxes[element][0] = r.left();
        m_boxes[element][1] = r.width();
        m_boxes[element][2] = r.height();
        m_seen[element] = m_page;
    }

private:
    std::vector<std::array<double, 3>> m_boxes;
    // The page number at which each element's box was kept; the box counts only while this equals
    // m_page.
    std::vector<quint64> m_seen;
    quint64 m_page = 0;
};

} // namespace

PageStore::PageStore(const QString &report)
    : m_report(report), m_file(QDir::tempPath() + QStringLiteral("/dravlin-pages-XXXXXX"))
{
    if (!m_file.open())
        throw ReportError(QStringLiteral("Report %1: its pages cannot be kept in the temporary folder %2: %3")
                              .arg(report, QDir::toNativeSeparators(QDir::tempPath()), m_file.errorString()));
#if defined(Q_OS_UNIX)
    // The open file serves to the end; its name goes now, so that no file is
    // left behind by a program that does not end normally.
    QFile::remove(m_file.fileName());
#endif
}

// Numbers the elements in the order they first turn up, over all pages of the store. The number is
// the place in m_elements, which read uses to get the pointer back, so entries must never be
// removed or reordered.
quint32 PageStore::elementIndex(const void *element)
{
    auto it = m_elementNumbers.constFind(element);
    if (it != m_elementNumbers.constEnd())
        return *it;
    const quint32 n = quint32(m_elements.size());
    m_elements.push_back(static_cast<const Element *>(element));
    m_elementNumbers.insert(element, n);
    return n;
}

void PageStore::writeBytes(const QByteArray &bytes)
{
    // Reading moves the file's position, so each write first goes back to the end. m_end moves on
    // only when all the bytes were taken; after a failure the next record starts at the same
    // place.
    if (!m_file.seek(m_end) || m_file.write(bytes) != bytes.size())
        throw ReportError(QStringLiteral("Report %1: its pages cannot be kept in the temporary folder %2: %3")
                              .arg(m_report, QDir::toNativeSeparators(QDir::tempPath()), m_file.errorString()));
    m_end += bytes.size();
}

PageStore::Place PageStore::imagePlace(const QImage &image)
{
    // Copies of a QImage that share their pixels have the same cache key, so a logo repeated on
    // many pages is found here. Equal pictures loaded separately have different keys and are
    // written separately.
    auto it = m_images.constFind(image.cacheKey());
    if (it != m_images.constEnd())
        return *it;
    QByteArray out;
    put<qint32>(out, image.width());
    put<qint32>(out, image.height());
    put<qint32>(out, qint32(image.format()));
    put<qint32>(out, image.dotsPerMeterX());
    put<qint32>(out, image.dotsPerMeterY());
    const QList<QRgb> colours = image.colorTable();
    putNumber(out, quint64(colours.size()));
    for (QRgb c : colours)
        put<quint32>(out, c);
    // The length includes the padding at the end of a line. It is stored so that read can check
    // that its new image has lines of the same length before copying them whole.
    const qsizetype line = image.bytesPerLine();
    putNumber(out, quint64(line));
    for (int y = 0; y < image.height(); ++y)
        out.append(reinterpret_cast<const char *>(image.constScanLine(y)), line);
    // The place must be taken before writeBytes, which moves m_end past the record.
    const Place at{m_end, out.size()};
    writeBytes(out);
    m_images.insert(image.cacheKey(), at);
    return at;
}

void PageStore::append(const LaidPage &page)
{
    std::vector<Place> pictures;
    pictures.reserve(page.images.size());
    // The pictures go to the file before the page is put together: the page's record holds their
    // places, and each new picture moves the end at which the page will start.
    for (const QImage &image : page.images)
        pictures.push_back(imagePlace(image));

    // Shared by all stores on the thread, which may give the same number to different elements;
    // startPage keeps their boxes apart. read has its own Boxes, so reading a page does not
    // disturb the writing.
    static thread_local Boxes boxes;
    boxes.startPage();
    QByteArray &out = m_buffer;
    out.clear();
    putNumber(out, page.items.size());
    putNumber(out, pictures.size());
    for (const Place &at : pictures) {
        put<qint64>(out, at.at);
        put<qint64>(out, at.size);
    }
    for (const Item &it : page.items) {
        const quint32 element = elementIndex(it.element);
        const bool same = boxes.same(element, it.rect);
        const bool wide = !narrow(it.text);
        quint8 head = quint8(it.kind) & KindMask;
        if (it.checked)
            head |= Checked;
        if (it.needsPageCount)
            head |= NeedsPageCount;
        if (same)
            head |= SameBox;
        if (wide)
            head |= WideText;
        put<quint8>(out, head);
        putNumber(out, element);
        // Leaving out the box saves 24 bytes: an item with ten narrow characters and an element
        // number below 128 takes 21 bytes instead of 45.
        if (!same) {
            put<double>(out, it.rect.left());
            put<double>(out, it.rect.width());
            put<double>(out, it.rect.height());
            boxes.keep(element, it.rect);
        }
        put<double>(out, it.rect.top());
        // The length counts UTF-16 units, not bytes; the WideText flag tells the reader whether to
        // take one or two bytes for each.
        putNumber(out, quint64(it.text.size()));
        if (wide) {
            out.append(reinterpret_cast<const char *>(it.text.utf16()), it.text.size() * 2);
        } else {
            const qsizetype at = out.size();
            out.resize(at + it.text.size());
            char *to = out.data() + at;
            for (const QChar c : it.text)
                *to++ = char(c.unicode());
        }
        if (it.kind == Item::Image)
            putNumber(out, quint64(it.image));
    }
    m_pages.push_back({m_end, out.size()});
    writeBytes(out);
}

// An index out of range leaves `out` empty without an error. A record that does not add up throws
// ReportError, and `out` may then be partly filled.
void PageStore::read(int index, LaidPage &out)
{
    out.items.clear();
    out.images.clear();
    if (index < 0 || index >= count())
        return;
    const auto readAt = [&](qint64 at, qint64 size) {
        QByteArray bytes;
        if (m_file.seek(at))
            bytes = m_file.read(size);
        if (bytes.size() != size)
            throw ReportError(QStringLiteral("Report %1: its kept pages cannot be read back: %2")
                                  .arg(m_report, m_file.errorString()));
        return bytes;
    };
    const auto readImage = [&](qint64 at, qint64 size) {
        const QByteArray record = readAt(at, size);
        Reader r(record, m_report);
        // The initialisers run from left to right, so the values are taken in the order imagePlace
        // put them.
        const int width = r.get<qint32>(), height = r.get<qint32>();
        const auto format = QImage::Format(r.get<qint32>());
        const int dpmX = r.get<qint32>(), dpmY = r.get<qint32>();
        QList<QRgb> colours(qsizetype(r.number()));
        for (QRgb &c : colours)
            c = r.get<quint32>();
        const qsizetype line = qsizetype(r.number());
        QImage image(width, height, format);
        if (image.isNull() || image.bytesPerLine() != line)
            throw ReportError(QStringLiteral("Report %1: its kept pages cannot be read back.").arg(m_report));
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), r.take(line), size_t(line));
        // The list is empty for pictures whose format has no colour table; the others need theirs
        // for the pixel indexes to have colours.
        if (!colours.isEmpty())
            image.setColorTable(colours);
        image.setDotsPerMeterX(dpmX);
        image.setDotsPerMeterY(dpmY);
        return image;
    };

    const QByteArray bytes = readAt(m_pages[size_t(index)].at, m_pages[size_t(index)].size);
    Reader r(bytes, m_report);
    const quint64 items = r.number();
    const quint64 pictures = r.number();
    out.images.reserve(pictures);
    for (quint64 i = 0; i < pictures; ++i) {
        // Taken in a statement of its own because the order in which call arguments are evaluated
        // is not fixed, and the place comes before the size. The pictures are loaded before the
        // items so that an item's picture number can be checked.
        const qint64 at = r.get<qint64>();
        out.images.push_back(readImage(at, r.get<qint64>()));
    }
    static thread_local Boxes boxes;
    boxes.startPage();
    out.items.resize(items);
    for (Item &it : out.items) {
        const quint8 head = r.get<quint8>();
        const quint64 element = r.number();
        // Numbers are given by elementIndex, so one beyond the list means damage; it is refused
        // before it serves as an index.
        if (element >= m_elements.size())
            throw ReportError(QStringLiteral("Report %1: its kept pages cannot be read back.").arg(m_report));
        it.kind = Item::Kind(head & KindMask);
        it.checked = head & Checked;
        it.needsPageCount = head & NeedsPageCount;
        it.element = m_elements[element];
        double left, width, height;
        // The flag is valid only after an earlier item of the same element on this page has
        // brought its box in full.
        if (head & SameBox) {
            const double *box = boxes.last(quint32(element));
            if (!box)
                throw ReportError(QStringLiteral("Report %1: its kept pages cannot be read back.").arg(m_report));
            left = box[0], width = box[1], height = box[2];
        } else {
            left = r.get<double>();
            width = r.get<double>();
            height = r.get<double>();
        }
        const double top = r.get<double>();
        it.rect = QRectF(left, top, width, height);
        // Mirrors the keep in append, so that a later SameBox finds the box the writer compared
        // with.
        if (!(head & SameBox))
            boxes.keep(quint32(element), it.rect);
        const qint64 length = qint64(r.number());
        if (head & WideText) {
            it.text = QString(length, Qt::Uninitialized);
            std::memcpy(it.text.data(), r.take(length * 2), size_t(length) * 2);
        } else {
            // Latin-1 maps each byte to the character of the same number, which undoes the
            // narrowing in append.
            it.text = QString::fromLatin1(r.take(length), length);
        }
        if (it.kind == Item::Image) {
            it.image = int(r.number());
            if (it.image < 0 || size_t(it.image) >= out.images.size())
                throw ReportError(QStringLiteral("Report %1: its kept pages cannot be read back.").arg(m_report));
        }
    }
}

} // namespace report
