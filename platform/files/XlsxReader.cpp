// .xlsx: a zip package of XML parts. The first sheet is the first <sheet> of
// xl/workbook.xml (the active one is named by its workbookView's activeTab), found through the workbook's relationships; texts live in
// xl/sharedStrings.xml and number formats in xl/styles.xml.
#include "platform/files/Workbook.h"

#include <QHash>
#include <QXmlStreamReader>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace files {

namespace {

struct ZipCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};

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

    // The part's bytes; FileError when it is missing and required.
    QByteArray read(const QString &name, bool required = true) const
    {
        const zip_int64_t index = zip_name_locate(m_zip.get(), name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (index < 0) {
            if (required)
                throw FileError("Workbook " + m_path + " is damaged: " + name + " is missing.");
            return QByteArray();
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip.get(), zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            throw FileError("Workbook " + m_path + " is damaged: " + name + " cannot be read.");
        zip_file_t *f = zip_fopen_index(m_zip.get(), zip_uint64_t(index), 0);
        if (!f)
            throw FileError("Workbook " + m_path + " is damaged: " + name + " cannot be read.");
        QByteArray data;
        data.resize(qsizetype(st.size));
        const zip_int64_t got = zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        if (got != zip_int64_t(st.size))
            throw FileError("Workbook " + m_path + " is damaged: " + name + " cannot be read.");
        return data;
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
        QXmlStreamReader xml(pkg.read("xl/workbook.xml"));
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
        checkXml(xml, pkg, "xl/workbook.xml");
    }
    if (sheets.empty())
        throw FileError("Workbook " + pkg.path() + " has no worksheet.");
    const Entry &chosen = active && activeTab > 0 && activeTab < int(sheets.size()) ? sheets[size_t(activeTab)]
                                                                                      : sheets.front();
    QXmlStreamReader rels(pkg.read("xl/_rels/workbook.xml.rels"));
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == u"Relationship"
            && rels.attributes().value("Id") == chosen.relId)
            return {chosen.name, resolve("xl", rels.attributes().value("Target").toString())};
    }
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

QStringList sharedStrings(const Package &pkg)
{
    QStringList out;
    if (!pkg.has("xl/sharedStrings.xml"))
        return out;
    QXmlStreamReader xml(pkg.read("xl/sharedStrings.xml"));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si")
            out << readStringItem(xml);
    }
    checkXml(xml, pkg, "xl/sharedStrings.xml");
    return out;
}

// The number format code of each cell style (index of cellXfs).
QStringList cellFormats(const Package &pkg)
{
    QStringList out;
    if (!pkg.has("xl/styles.xml"))
        return out;
    QHash<int, QString> custom;
    QXmlStreamReader xml(pkg.read("xl/styles.xml"));
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"numFmt") {
                custom.insert(xml.attributes().value("numFmtId").toInt(),
                              xml.attributes().value("formatCode").toString());
            } else if (xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (xml.name() == u"xf" && inCellXfs) {
                const int id = xml.attributes().value("numFmtId").toInt();
                out << (custom.contains(id) ? custom.value(id) : builtInFormat(id));
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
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
    const QStringList strings = sharedStrings(pkg);
    const QStringList formats = cellFormats(pkg);

    Sheet sheet;
    sheet.name = name;
    QXmlStreamReader xml(pkg.read(part));
    int row = 0, column = 0;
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
                text = ok ? formatNumber(number, format) : value;
            }
            sheet.setCell(row, column, text);
        }
    }
    checkXml(xml, pkg, part);
    return sheet;
}

} // namespace files
