// .xlsx: a zip package of XML parts. The first sheet is the first <sheet> of
// xl/workbook.xml (the active one is named by its workbookView's activeTab), found through the workbook's relationships; texts live in
// xl/sharedStrings.xml and number formats in xl/styles.xml.
#include "platform/files/CellValue.h"
#include "platform/files/Workbook.h"

#include <QHash>
#include <QIODevice>
#include <QLocale>
#include <QXmlStreamReader>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace files {

namespace {

struct ZipCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};

// A part of the package read through libzip a chunk at a time, as a device
// the XML reader pulls from. It stops (and says why) when the part gives
// more bytes than allowed, or a run longer than any text or tag a workbook
// writes: between two "<" lies at most one tag or one cell's text, so the
// reader's own buffers stay small whatever the part unpacks to.
class PartStream : public QIODevice {
public:
    enum class Fault { None, TooLarge, TokenTooLong, Damaged };

    PartStream(zip_file_t *file, qint64 limit) : m_file(file), m_limit(limit)
    {
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~PartStream() override { zip_fclose(m_file); }

    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_end; }
    qint64 bytesAvailable() const override { return 0; }

    Fault fault() const { return m_fault; }
    qint64 bytesRead() const { return m_total; }
    qint64 limit() const { return m_limit; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_end)
            return -1;
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(std::min<qint64>(maxSize, 1 << 16)));
        if (n <= 0)
            return stop(n < 0 ? Fault::Damaged : Fault::None);
        m_total += n;
        if (m_total > m_limit)
            return stop(Fault::TooLarge);
        const char *last = static_cast<const char *>(memrchr(data, '<', size_t(n)));
        m_sinceTag = last ? (data + n) - last - 1 : m_sinceTag + n;
        if (m_sinceTag > MaxXmlToken)
            return stop(Fault::TokenTooLong);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 stop(Fault fault)
    {
        m_fault = fault;
        m_end = true;
        return -1;
    }

    zip_file_t *m_file;
    qint64 m_limit;
    qint64 m_total = 0;
    qint64 m_sinceTag = 0;
    bool m_end = false;
    Fault m_fault = Fault::None;
};

QString partTooLargeMessage(const QString &path, const QString &part, qint64 bytes, qint64 limit)
{
    const QLocale english(QLocale::English);
    const qint64 mb = 1024 * 1024;
    return QStringLiteral("Workbook %1 cannot be read: its part %2 unpacks to %3 MB or more. "
                          "A part is read up to %4 MB: save the sheet in smaller workbooks.")
        .arg(path, part, english.toString((bytes + mb - 1) / mb), english.toString(limit / mb));
}

class Package {
public:
    explicit Package(const QString &path) : m_path(path)
    {
        int error = 0;
        m_zip.reset(zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error));
        if (!m_zip) {
            // a package that is no zip, or whose directory is missing or
            // wrong, is a file cut short or damaged: said so, not in zip terms
            if (error == ZIP_ER_NOZIP || error == ZIP_ER_INCONS || error == ZIP_ER_EOF)
                throw FileError("Workbook " + path + " is damaged or cut short: it cannot be read as an Excel workbook.");
            zip_error_t ze;
            zip_error_init_with_code(&ze, error);
            const QString reason = QString::fromLocal8Bit(zip_error_strerror(&ze));
            zip_error_fini(&ze);
            throw FileError("Cannot open workbook " + path + ".\r\n" + reason);
        }
    }

    bool has(const QString &name) const
    {
        return zip_name_locate(m_zip.get(), name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }

    // The part as a stream, read a chunk at a time, so that what a part
    // unpacks to never sits in memory whole. FileError when it is missing
    // (and required), or when it declares more than `limit` bytes: refused
    // before a byte is unpacked. nullptr for a missing part not required.
    std::unique_ptr<PartStream> open(const QString &name, qint64 limit, bool required = true) const
    {
        const zip_int64_t index = zip_name_locate(m_zip.get(), name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (index < 0) {
            if (required)
                throw FileError("Workbook " + m_path + " is damaged: " + name + " is missing.");
            return nullptr;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip.get(), zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            throw FileError("Workbook " + m_path + " is damaged: " + name + " cannot be read.");
        if (st.size > zip_uint64_t(limit))
            throw FileError(partTooLargeMessage(m_path, name, qint64(std::min<zip_uint64_t>(st.size, 1ULL << 62)), limit));
        zip_file_t *f = zip_fopen_index(m_zip.get(), zip_uint64_t(index), 0);
        if (!f)
            throw FileError("Workbook " + m_path + " is damaged: " + name + " cannot be read.");
        return std::make_unique<PartStream>(f, limit);
    }

    // Throws the refusal of a part whose stream stopped early: more bytes
    // than it declared or than allowed, a text without end, or a damaged
    // entry. The parser's own errors come after this one.
    void check(const PartStream &stream, const QString &name) const
    {
        switch (stream.fault()) {
        case PartStream::Fault::None:
            return;
        case PartStream::Fault::TooLarge:
            throw FileError(partTooLargeMessage(m_path, name, stream.bytesRead(), stream.limit()));
        case PartStream::Fault::TokenTooLong:
            throw FileError("Workbook " + m_path + " is damaged: " + name + " holds a text or tag longer than "
                            + QString::number(MaxXmlToken / (1024 * 1024)) + " MB.");
        case PartStream::Fault::Damaged:
            throw FileError("Workbook " + m_path + " is damaged: " + name + " cannot be read.");
        }
    }

    const QString &path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<zip_t, ZipCloser> m_zip;
};

void checkXml(const QXmlStreamReader &xml, const Package &pkg, const QString &part)
{
    if (xml.hasError())
        throw FileError("Workbook " + pkg.path() + " is damaged: " + part + " is not well-formed ("
                        + xml.errorString() + ").");
}

// What a read keeps in memory (the shared texts, the cell styles and the
// sheet's cells), counted at what each really costs as it grows: a workbook
// holding more is refused rather than read until memory runs out.
class HeldBudget {
public:
    HeldBudget(const QString &path) : m_path(path) {}
    void setSheet(const QString &sheet) { m_sheet = sheet; }
    // A text held on its own (a shared text, a format code, a cell's text
    // that is not one of the shared texts).
    void takeText(const QString &text) { add(heldTextBytes(text.size())); }
    // A place in a list (a shared text's, a cell style's).
    void takeSlot() { add(HeldListSlotBytes); }
    // A cell of the sheet: its place and its characters (a shared text's
    // too: the sheet keeps a row's texts in a block of its own).
    void takeCell(const QString &text) { add(HeldCellSlotBytes + 2 * text.size()); }
    void takeRow() { add(HeldRowBytes); }

private:
    void add(qint64 bytes)
    {
        m_held += bytes;
        if (m_held > MaxWorkbookHeldBytes)
            throw FileError(QStringLiteral("Workbook %1 cannot be read: its sheet \"%2\" holds more than %3 MB of "
                                           "cells. Save the sheet in smaller workbooks.")
                                .arg(m_path, m_sheet, QString::number(MaxWorkbookHeldBytes / (1024 * 1024))));
    }

    QString m_path, m_sheet;
    qint64 m_held = 0;
};

// Joins a relationship target to the folder of the part that names it.
QString resolve(const QString &folder, const QString &target)
{
    if (target.startsWith('/'))
        return target.mid(1);
    QStringList parts = (folder + "/" + target).split('/', Qt::SkipEmptyParts);
    QStringList out;
    for (const QString &p : parts) {
        if (p == "..") {
            if (!out.isEmpty())
                out.removeLast();
        } else if (p != ".") {
            out << p;
        }
    }
    return out.join('/');
}

// Name and part of the first worksheet, or of the one that was active when
// the workbook was saved.
std::pair<QString, QString> findSheet(const Package &pkg, bool active)
{
    struct Entry {
        QString name, relId;
    };
    std::vector<Entry> sheets;
    int activeTab = 0;
    {
        const auto stream = pkg.open("xl/workbook.xml", MaxWorkbookPartBytes);
        QXmlStreamReader xml(stream.get());
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"workbookView") {
                activeTab = xml.attributes().value("activeTab").toInt();
                continue;
            }
            if (xml.name() != u"sheet")
                continue;
            Entry e;
            e.name = xml.attributes().value("name").toString();
            // r:id, whatever prefix the package gives its namespace
            for (const QXmlStreamAttribute &a : xml.attributes())
                if (a.name() == u"id")
                    e.relId = a.value().toString();
            if (!e.relId.isEmpty())
                sheets.push_back(e);
            if (!active)
                break;
        }
        if (!xml.atEnd() || xml.hasError())
            pkg.check(*stream, "xl/workbook.xml");
        checkXml(xml, pkg, "xl/workbook.xml");
    }
    if (sheets.empty())
        throw FileError("Workbook " + pkg.path() + " has no worksheet.");
    const Entry &chosen = active && activeTab > 0 && activeTab < int(sheets.size()) ? sheets[size_t(activeTab)]
                                                                                      : sheets.front();
    const auto relsStream = pkg.open("xl/_rels/workbook.xml.rels", MaxWorkbookPartBytes);
    QXmlStreamReader rels(relsStream.get());
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == u"Relationship"
            && rels.attributes().value("Id") == chosen.relId)
            return {chosen.name, resolve("xl", rels.attributes().value("Target").toString())};
    }
    pkg.check(*relsStream, "xl/_rels/workbook.xml.rels");
    checkXml(rels, pkg, "xl/_rels/workbook.xml.rels");
    throw FileError("Workbook " + pkg.path() + " is damaged: its worksheet \"" + chosen.name + "\" is missing.");
}

// The text of an <si> or <is> element: its <t>, or the <t> of every run.
QString readStringItem(QXmlStreamReader &xml)
{
    QString text;
    const QString end = xml.name().toString();
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"t")
                text += xml.readElementText();
            else if (xml.name() == u"rPh")   // phonetic hints are not shown
                xml.skipCurrentElement();
        } else if (xml.isEndElement() && xml.name() == end) {
            break;
        }
    }
    return text;
}

QStringList sharedStrings(const Package &pkg, HeldBudget &budget)
{
    QStringList out;
    if (!pkg.has("xl/sharedStrings.xml"))
        return out;
    const auto stream = pkg.open("xl/sharedStrings.xml", MaxWorkbookPartBytes);
    QXmlStreamReader xml(stream.get());
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si") {
            out << readStringItem(xml);
            out.last().squeeze();   // held as long as the read: no spare room
            budget.takeSlot();
            budget.takeText(out.last());
        }
    }
    pkg.check(*stream, "xl/sharedStrings.xml");
    checkXml(xml, pkg, "xl/sharedStrings.xml");
    return out;
}

QString stylesRefusal(const Package &pkg, const QString &why)
{
    return QStringLiteral("Workbook %1 cannot be read: its styles (xl/styles.xml) %2. Save it again from the "
                          "spreadsheet program or copy its cells into a new workbook.")
        .arg(pkg.path(), why);
}

// The number format code of each cell style (index of cellXfs). A format
// code or a style list beyond what a spreadsheet program writes is a
// damaged or hostile file, refused before it is held; what is held counts
// against the read's budget.
QStringList cellFormats(const Package &pkg, HeldBudget &budget)
{
    QStringList out;
    if (!pkg.has("xl/styles.xml"))
        return out;
    const QLocale english(QLocale::English);
    QHash<int, QString> custom;
    const auto stream = pkg.open("xl/styles.xml", MaxWorkbookPartBytes);
    QXmlStreamReader xml(stream.get());
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"numFmt") {
                const QStringView code = xml.attributes().value("formatCode");
                if (code.size() > MaxFormatCodeLength)
                    throw FileError(stylesRefusal(pkg, QStringLiteral("hold a number format of %1 characters; a "
                                                                      "number format has at most %2")
                                                           .arg(english.toString(qint64(code.size())),
                                                                english.toString(MaxFormatCodeLength))));
                if (custom.size() >= MaxCellStyles)
                    throw FileError(stylesRefusal(pkg, QStringLiteral("hold more than %1 number formats; a "
                                                                      "workbook holds at most %1")
                                                           .arg(english.toString(MaxCellStyles))));
                const QString held = code.toString();
                budget.takeText(held);
                custom.insert(xml.attributes().value("numFmtId").toInt(), held);
            } else if (xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (xml.name() == u"xf" && inCellXfs) {
                if (out.size() >= MaxCellStyles)
                    throw FileError(stylesRefusal(pkg, QStringLiteral("hold more than %1 cell styles; a workbook "
                                                                      "holds at most %1")
                                                           .arg(english.toString(MaxCellStyles))));
                const int id = xml.attributes().value("numFmtId").toInt();
                budget.takeSlot();   // the code itself is shared with the format's
                out << (custom.contains(id) ? custom.value(id) : builtInFormat(id));
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    pkg.check(*stream, "xl/styles.xml");
    checkXml(xml, pkg, "xl/styles.xml");
    return out;
}

// "AB12" -> column 28, row 12; false when it is no cell reference.
bool parseReference(QStringView ref, int *row, int *column)
{
    int i = 0, c = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        // a reference longer than any real one still counts as far away
        c = std::min(c * 26 + (ref[i].toUpper().unicode() - 'A' + 1), 1 << 24);
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1)
        return false;
    *row = r;
    *column = c;
    return true;
}

} // namespace

Sheet readXlsx(const QString &path, bool activeSheet)
{
    Package pkg(path);
    const auto [name, part] = findSheet(pkg, activeSheet);
    HeldBudget budget(path);
    budget.setSheet(name);
    const QStringList strings = sharedStrings(pkg, budget);
    const QStringList formats = cellFormats(pkg, budget);

    Sheet sheet;
    sheet.name = name;
    const auto stream = pkg.open(part, MaxWorkbookPartBytes);
    QXmlStreamReader xml(stream.get());
    int row = 0, column = 0;
    int heldRow = 0;   // the last row whose place in the sheet is counted
    auto refuseBeyond = [&](qint64 r, qint64 c) {
        if (r > MaxSheetRows || c > MaxSheetColumns)
            throw FileError(sheetTooLargeMessage(path, name, r, c));
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"dimension") {
            // the range the writer recorded: refused before any cell is read
            const QString ref = xml.attributes().value("ref").toString();
            int r = 0, c = 0;
            if (parseReference(QStringView(ref).mid(ref.indexOf(':') + 1), &r, &c))
                refuseBeyond(r, c);
        } else if (xml.name() == u"row") {
            const qint64 r = xml.attributes().value("r").toLongLong();
            row = r > 0 ? int(std::min<qint64>(r, MaxSheetRows + 1)) : row + 1;
            refuseBeyond(r > 0 ? r : row, 0);
            column = 0;
        } else if (xml.name() == u"c") {
            const QXmlStreamAttributes attrs = xml.attributes();
            int r = row, c = column + 1;
            if (attrs.hasAttribute("r"))
                parseReference(attrs.value("r"), &r, &c);
            row = r;
            column = c;
            refuseBeyond(row, column);
            const QString type = attrs.value("t").toString();
            const int style = attrs.value("s").toInt();
            QString value;
            bool haveValue = false;
            QString inlineText;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    if (xml.name() == u"v") {
                        value = xml.readElementText();
                        haveValue = true;
                    } else if (xml.name() == u"is") {
                        inlineText = readStringItem(xml);
                        haveValue = true;
                    } else {
                        xml.skipCurrentElement();   // the formula: its result is in <v>
                    }
                } else if (xml.isEndElement() && xml.name() == u"c") {
                    break;
                }
            }
            if (!haveValue)
                continue;
            QString text;
            if (type == "s") {
                const int index = value.toInt();
                text = index >= 0 && index < strings.size() ? strings[index] : QString();
            } else if (type == "inlineStr") {
                text = inlineText;
            } else if (type == "str" || type == "e") {
                text = value;
            } else if (type == "b") {
                text = value.trimmed() == "1" ? "TRUE" : "FALSE";
            } else {
                bool ok = false;
                const double number = value.toDouble(&ok);
                const QString format = style >= 0 && style < formats.size() ? formats[style] : QString();
                // the cell's value (a date as its date), never the text a
                // narrow column shows ("6.9393E+12" of a barcode)
                text = ok ? cellValueText(number, format) : value;
            }
            if (text.isEmpty())
                continue;   // an empty cell is not held
            if (row != heldRow) {
                budget.takeRow();
                heldRow = row;
            }
            budget.takeCell(text);
            sheet.setCell(row, column, text);
        }
    }
    pkg.check(*stream, part);
    checkXml(xml, pkg, part);
    sheet.squeeze();
    return sheet;
}

} // namespace files
