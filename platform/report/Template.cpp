// Templates: lookups, the text file format (see FORMAT.md) and the default
// listing layout.
#include "platform/report/Report.h"
#include "platform/numbers/Numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSizeF>
#include <QStringConverter>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <cmath>

namespace report {

// ---- Template ------------------------------------------------------------------

namespace {

// Sheet size in millimetres. The sizes are held upright, and a paper that is neither Letter nor A5
// gets the A4 size.
QSizeF paperSize(const PageSetup &page)
{
    QSizeF s = page.paper == Paper::Letter ? QSizeF(215.9, 279.4)
              : page.paper == Paper::A5   ? QSizeF(148, 210)
                                          : QSizeF(210, 297);
    // Only the sheet is turned: landscape A4 gives 297 x 210, while marginLeft still counts from
    // the left edge of the turned page.
    return page.landscape ? s.transposed() : s;
}

// Taking the band list as a template parameter lets const and non-const lists share one search,
// with the returned pointer const to match. The front() calls stand inside decltype and are not
// run, so an empty list is fine.
template <typename Bands>
auto findIn(Bands &bands, const QString &name) -> decltype(&bands.front().elements.front())
{
    for (auto &b : bands)
        for (auto &e : b.elements)
            if (e.name.compare(name, Qt::CaseInsensitive) == 0)
                return &e;
    return nullptr;
}

} // namespace

double Template::pageWidth() const
{
    // The printable width, not the sheet width. Margins larger than the sheet make it zero or
    // negative, which templateFromText rejects after reading the header.
    return paperSize(page).width() - page.marginLeft - page.marginRight;
}

double Template::pageHeight() const
{
    return paperSize(page).height() - page.marginTop - page.marginBottom;
}

// The template's own bands are searched before those of the detail reports, and the first match
// wins. The pointer leads into a band's element vector, so adding elements or bands afterwards may
// leave it dangling.
Element *Template::findElement(const QString &name)
{
    if (Element *e = findIn(bands, name))
        return e;
    for (auto &s : subReports)
        if (Element *e = findIn(s.bands, name))
            return e;
    return nullptr;
}

const Element *Template::findElement(const QString &name) const
{
    // The cast is sound only as long as the non-const overload changes nothing, because the
    // template behind this call may really be const.
    return const_cast<Template *>(this)->findElement(name);
}

// Looks at the template's own bands, not at those of detail reports, and returns the first of the
// kind. With several group headers the later ones have to be reached through bands.
Band *Template::band(BandKind kind)
{
    for (auto &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

SubReport *Template::findSubReport(const QString &name)
{
    for (auto &s : subReports)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

namespace {

// The deepest nesting of detail reports a template may have (a detail report
// printing one that prints another ... counts each). Real layouts nest two or
// three; the layout places a nested report inside its holder's band, and a
// chain of thousands would exhaust the stack.
constexpr int MaxDetailReportDepth = 32;

// The detail reports by their names (any case), looked up once each rather
// than by a walk over all of them per element.
QHash<QString, const SubReport *> subReportsByName(const Template &tpl)
{
    // Keys are lower case, so a lookup must lower its name too. The values point into
    // tpl.subReports and hold only while that vector is left unchanged. If a name occurs twice,
    // the later report replaces the earlier one.
    QHash<QString, const SubReport *> out;
    out.reserve(qsizetype(tpl.subReports.size()));
    for (const SubReport &s : tpl.subReports)
        out.insert(s.name.toLower(), &s);
    return out;
}

} // namespace

// ---- names of the enumerations in the file -----------------------------------

namespace {

// One table serves both writing and reading, so an enumerator and its word in the file cannot
// drift apart. An enumerator added without an entry is written as an empty value, which parse then
// refuses.
template <typename E>
struct Names {
    std::vector<std::pair<E, const char *>> list;
    QString name(E value) const
    {
        for (auto &[v, n] : list)
            if (v == value)
                return QString::fromLatin1(n);
        return QString();
    }
    // Ignores case, and leaves out untouched when the word is unknown, so callers must test the
    // result before using it.
    bool parse(const QString &text, E &out) const
    {
        for (auto &[v, n] : list)
            if (text.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) {
                out = v;
                return true;
            }
        return false;
    }
};

// These words are the file format itself: renaming one makes templates already saved with it
// unreadable.
const Names<BandKind> bandNames{{{BandKind::Title, "title"},
                                 {BandKind::PageHeader, "pageheader"},
                                 {BandKind::ColumnHeader, "columnheader"},
                                 {BandKind::GroupHeader, "groupheader"},
                                 {BandKind::Detail, "detail"},
                                 {BandKind::GroupFooter, "groupfooter"},
                                 {BandKind::Summary, "summary"},
                                 {BandKind::PageFooter, "pagefooter"}}};

const Names<ElementKind> elementNames{{{ElementKind::Label, "label"},
                                       {ElementKind::Field, "field"},
                                       {ElementKind::System, "system"},
                                       {ElementKind::Line, "line"},
                                       {ElementKind::Rect, "rect"},
                                       {ElementKind::Image, "image"},
                                       {ElementKind::Memo, "memo"},
                                       {ElementKind::CheckBox, "checkbox"},
                                       {ElementKind::Barcode, "barcode"},
                                       {ElementKind::SubReport, "subreport"}}};

const Names<Align> alignNames{{{Align::Left, "left"}, {Align::Center, "center"}, {Align::Right, "right"}}};

const Names<SystemValue> systemNames{{{SystemValue::PrintDate, "date"},
                                      {SystemValue::PrintTime, "time"},
                                      {SystemValue::PrintDateTime, "datetime"},
                                      {SystemValue::PageNumber, "page"},
                                      {SystemValue::PageCount, "pagecount"},
                                      {SystemValue::PageOfPages, "pageofpages"}}};

const Names<BarcodeType> barcodeNames{
    {{BarcodeType::Ean8, "ean8"}, {BarcodeType::Ean13, "ean13"}, {BarcodeType::Code128, "code128"}}};

const Names<Aggregate> aggregateNames{
    {{Aggregate::None, "none"}, {Aggregate::Sum, "sum"}, {Aggregate::Count, "count"}}};

const Names<Paper> paperNames{{{Paper::A4, "A4"}, {Paper::Letter, "Letter"}, {Paper::A5, "A5"}}};

// ---- writing ---------------------------------------------------------------------

QString num(double v)
{
    // Two decimals are kept and trailing zeros dropped: 12.346 becomes 12.35 and 20 stays 20.
    // Twelve significant digits cover two decimals for values up to 1e9, so no exponent appears in
    // that range.
    return QString::number(std::round(v * 100) / 100, 'g', 12);
}

// Line breaks must become \n and \r here, because templateFromText cuts the text at line breaks
// before it looks at quotes; a raw one would split the value over two lines. Reader::parse undoes
// these escapes.
QString quote(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (c == '\n')
            out += QStringLiteral("\\n");
        else if (c == '\r')
            out += QStringLiteral("\\r");
        else if (c == '\t')
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out + '"';
}

QString word(const QString &text)
{
    // A value may stand bare only if the reader would take it back whole: an unquoted value ends
    // at the first space, and a leading quote would start quoted text. The empty value is written
    // as a pair of quotes.
    bool plain = !text.isEmpty();
    for (QChar c : text)
        if (c.isSpace() || c == '"' || c == '\\' || c == '=' || c == '#')
            plain = false;
    return plain ? text : quote(text);
}

// Builds one line of the file as a keyword followed by key=value pairs. Values all pass through
// word, so callers hand over raw text and must not quote it themselves; keys are written as given.
class Line {
public:
    explicit Line(const QString &keyword) : m_text(keyword) {}
    Line &add(const char *key, const QString &value)
    {
        m_text += ' ' + QLatin1String(key) + '=' + word(value);
        return *this;
    }
    // The value is computed by the caller even when cond is false, so the expression passed in
    // must be valid in both cases.
    Line &addIf(bool cond, const char *key, const QString &value)
    {
        return cond ? add(key, value) : *this;
    }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// Name, position and size are written every time; most other attributes only where they matter or
// differ from the default. The reader starts from a default Element, so what is left out comes
// back as the default. A new attribute must be added to readElement as well, which rejects keys it
// does not know.
void writeElement(QTextStream &out, const Element &e, const QString &indent)
{
    static const Element def;
    Line l(elementNames.name(e.kind));
    l.add("name", e.name).add("x", num(e.x)).add("y", num(e.y)).add("w", num(e.width)).add("h", num(e.height));
    l.addIf(!e.field.isEmpty(), "field", e.field);
    l.addIf(!e.dataset.isEmpty(), "dataset", e.dataset);
    l.addIf(!e.format.isEmpty(), "format", e.format);
    l.addIf(e.align != def.align, "align", alignNames.name(e.align));
    const bool hasText = e.kind == ElementKind::Label || e.kind == ElementKind::Field ||
                         e.kind == ElementKind::System || e.kind == ElementKind::Memo ||
                         e.kind == ElementKind::Barcode;
    // Font settings are written for labels, fields, system values and memos. On other kinds a
    // changed font is not saved.
    if (hasText && e.kind != ElementKind::Barcode) {
        l.addIf(e.font.family != def.font.family, "font", e.font.family);
        l.addIf(e.font.size != def.font.size, "size", num(e.font.size));
        l.addIf(e.font.bold, "bold", "1").addIf(e.font.italic, "italic", "1");
        l.addIf(e.font.underline, "underline", "1");
    }
    l.addIf(!e.visible, "visible", "0");
    l.addIf(e.stretch, "stretch", "1");
    const bool drawn = e.kind == ElementKind::Line || e.kind == ElementKind::Rect || e.kind == ElementKind::CheckBox;
    l.addIf(drawn && e.lineWidth != def.lineWidth, "pen", num(e.lineWidth));
    l.addIf(e.kind == ElementKind::Line && e.vertical, "vertical", "1");
    // Written for a system element even at its default, so the line shows which value it prints.
    // The symbology of a barcode is treated the same way.
    l.addIf(e.kind == ElementKind::System, "value", systemNames.name(e.system));
    if (e.kind == ElementKind::Barcode) {
        l.add("symbology", barcodeNames.name(e.barcode));
        l.addIf(!e.barcodeText, "digits", "0");
    }
    l.addIf(!e.file.isEmpty(), "file", e.file);
    l.addIf(!e.subReport.isEmpty(), "report", e.subReport);
    l.addIf(e.aggregate != Aggregate::None, "aggregate", aggregateNames.name(e.aggregate));
    l.addIf(!e.text.isEmpty(), "text", e.text);
    out << indent << l.text() << '\n';
}

// Elements follow their band's line, and that order alone ties them together, since the reader
// puts an element into the band read last. The indent is for people; the reader trims it away.
void writeBands(QTextStream &out, const std::vector<Band> &bands, const QString &indent)
{
    for (const Band &b : bands) {
        Line l(QStringLiteral("band"));
        l.add("kind", bandNames.name(b.kind)).add("height", num(b.height));
        l.addIf(!b.groupField.isEmpty(), "group", b.groupField);
        l.addIf(!b.visible, "visible", "0");
        out << indent << l.text() << '\n';
        for (const Element &e : b.elements)
            writeElement(out, e, indent + QStringLiteral("  "));
    }
}

// ---- reading -----------------------------------------------------------------------

struct Parsed {
    // Kept as typed, so that messages can quote it. templateFromText lowers its own copy for
    // comparing.
    QString keyword;
    // A list rather than a map: attributes are applied in the order written, so if a key is
    // repeated the later value wins. Keys are already lower case, values are unescaped.
    QList<std::pair<QString, QString>> attrs;
};

// Splits lines and converts values, and remembers the file and current line for messages. parse
// sets m_line first, so a later number, flag or choice for the same line reports the right place.
// Conversions must therefore be done before the next line is parsed.
class Reader {
public:
    Reader(const QString &file) : m_file(file) {}

    // Being noreturn, it lets flag end without a return value and lets callers rely on a check
    // having passed on the lines that follow.
    [[noreturn]] void fail(const QString &what) const
    {
        throw ReportError(QStringLiteral("Report template %1, line %2: %3").arg(m_file).arg(m_line).arg(what));
    }

    Parsed parse(const QString &line, int number)
    {
        m_line = number;
        Parsed p;
        int i = 0;
        const int n = int(line.size());
        auto skip = [&] {
            while (i < n && line[i].isSpace())
                ++i;
        };
        skip();
        while (i < n && !line[i].isSpace())
            p.keyword += line[i++];
        // Each round takes one key=value pair. A # starts a comment only where a key could begin:
        // in "x=5 # note" the note is dropped, while text=a#b keeps the value a#b.
        for (;;) {
            skip();
            if (i >= n || line[i] == '#')
                break;
            QString key;
            while (i < n && line[i] != '=' && !line[i].isSpace())
                key += line[i++];
            // No space is allowed around the equals sign. "x =5" fails here for x; "x= 5" gives x
            // an empty value and then fails for the key 5.
            if (i >= n || line[i] != '=')
                fail(QStringLiteral("expected key=value after \"%1\"").arg(key));
            ++i;
            QString value;
            if (i < n && line[i] == '"') {
                ++i;
                bool closed = false;
                while (i < n) {
                    QChar c = line[i++];
                    if (c == '"') {
                        closed = true;
                        break;
                    }
                    // The reverse of quote: n, r and t stand for control characters, and any other
                    // character after a backslash stands for itself. So "C:\new" in quotes reads
                    // as C:, a line break and ew; a backslash meant as such must be doubled.
                    if (c == '\\' && i < n) {
                        QChar e = line[i++];
                        value += e == 'n' ? QChar('\n') : e == 'r' ? QChar('\r') : e == 't' ? QChar('\t') : e;
                    } else {
                        value += c;
                    }
                }
                if (!closed)
                    fail(QStringLiteral("unterminated text for \"%1\"").arg(key));
            } else {
                // Backslashes are plain characters here, so a bare file=C:\new keeps its path as
                // typed.
                while (i < n && !line[i].isSpace())
                    value += line[i++];
            }
            p.attrs.append({key.toLower(), value});
        }
        return p;
    }

    // Gives a finite number or throws. The sign is not tested here: readElement refuses negative
    // sizes and templateFromText negative band heights, while x and y have no such check.
    double number(const QString &key, const QString &value) const
    {
        bool ok = false;
        double v = numbers::read(value, &ok, numbers::Allowed{-1, -1e9, 1e9});
        if (!ok || !std::isfinite(v))
            fail(QStringLiteral("\"%1\" is not a number for %2").arg(value, key));
        return v;
    }

    bool flag(const QString &key, const QString &value) const
    {
        if (value == "1" || value.compare("true", Qt::CaseInsensitive) == 0)
            return true;
        if (value == "0" || value.compare("false", Qt::CaseInsensitive) == 0)
            return false;
        fail(QStringLiteral("\"%1\" is not 0 or 1 for %2").arg(value, key));
    }

    template <typename E>
    E choice(const Names<E> &names, const QString &key, const QString &value) const
    {
        // The starting value never gets out: either parse has replaced it or fail has thrown.
        E out{};
        if (!names.parse(value, out))
            fail(QStringLiteral("unknown %1 \"%2\"").arg(key, value));
        return out;
    }

    // A misspelt key stops the load instead of being dropped silently.
    void unknown(const QString &key) const { fail(QStringLiteral("unknown attribute \"%1\"").arg(key)); }

private:
    QString m_file;
    int m_line = 0;
};

// Expects a freshly made Element, whose defaults stand for attributes not given. Any attribute is
// accepted on any kind of element; one that does not suit the kind is stored without complaint.
void readElement(Reader &r, const Parsed &p, ElementKind kind, Element &e)
{
    e.kind = kind;
    for (auto &[k, v] : p.attrs) {
        if (k == "name") e.name = v;
        else if (k == "x") e.x = r.number(k, v);
        else if (k == "y") e.y = r.number(k, v);
        else if (k == "w") e.width = r.number(k, v);
        else if (k == "h") e.height = r.number(k, v);
        else if (k == "text") e.text = v;
        else if (k == "field") e.field = v;
        else if (k == "dataset") e.dataset = v;
        else if (k == "format") e.format = v;
        else if (k == "align") e.align = r.choice(alignNames, k, v);
        else if (k == "font") e.font.family = v;
        else if (k == "size") e.font.size = r.number(k, v);
        else if (k == "bold") e.font.bold = r.flag(k, v);
        else if (k == "italic") e.font.italic = r.flag(k, v);
        else if (k == "underline") e.font.underline = r.flag(k, v);
        else if (k == "visible") e.visible = r.flag(k, v);
        else if (k == "stretch") e.stretch = r.flag(k, v);
        else if (k == "pen") e.lineWidth = r.number(k, v);
        else if (k == "vertical") e.vertical = r.flag(k, v);
        else if (k == "value") e.system = r.choice(systemNames, k, v);
        else if (k == "symbology") e.barcode = r.choice(barcodeNames, k, v);
        else if (k == "digits") e.barcodeText = r.flag(k, v);
        else if (k == "file") e.file = v;
        else if (k == "report") e.subReport = v;
        else if (k == "aggregate") e.aggregate = r.choice(aggregateNames, k, v);
        else r.unknown(k);
    }
    // Checked after the loop because attributes come in any order and the message wants the name,
    // which may be written last. A size of zero passes.
    if (e.width < 0 || e.height < 0)
        r.fail(QStringLiteral("negative size of \"%1\"").arg(e.name));
    if (e.font.size <= 0)
        r.fail(QStringLiteral("font size of \"%1\" must be positive").arg(e.name));
}

} // namespace

// Writes the order templateFromText relies on: the report line first, then the template's own
// bands, then each detail report closed by its end line. The opening remark starts with # and is
// skipped on reading.
QString templateToText(const Template &tpl)
{
    QString text;
    QTextStream out(&text);
    out << "# Dravlin report template; units are millimetres (see FORMAT.md)\n";
    const PageSetup &p = tpl.page;
    Line head(QStringLiteral("report"));
    head.add("name", tpl.name)
        .add("paper", paperNames.name(p.paper))
        .add("orientation", p.landscape ? "landscape" : "portrait")
        .add("left", num(p.marginLeft))
        .add("top", num(p.marginTop))
        .add("right", num(p.marginRight))
        .add("bottom", num(p.marginBottom));
    out << head.text() << '\n';
    writeBands(out, tpl.bands, QString());
    for (const SubReport &s : tpl.subReports) {
        Line l(QStringLiteral("detailreport"));
        l.add("name", s.name).add("dataset", s.dataset);
        l.addIf(!s.masterField.isEmpty(), "master", s.masterField);
        l.addIf(!s.detailField.isEmpty(), "detail", s.detailField);
        out << l.text() << '\n';
        writeBands(out, s.bands, QStringLiteral("  "));
        out << "end\n";
    }
    out.flush();
    return text;
}

// One pass over the lines, then checks on the whole. bands says where the next band or element
// goes, and sub is the detail report now open, or null. The caller gets a complete template or a
// ReportError, never a half-read one.
Template templateFromText(const QString &text, const QString &file)
{
    Reader r(file);
    Template tpl;
    bool sawHeader = false;
    std::vector<Band> *bands = &tpl.bands;
    SubReport *sub = nullptr;
    // Used as a set of lower-case element names. It covers the detail reports too, because
    // findElement searches them all and ignores case; unique names give it one possible answer.
    QHash<QString, int> names;
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming removes the indent and also the carriage return left at the end of each line in
        // files with Windows line ends.
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Lines are counted from 1, with blank lines and comments included, so the number agrees
        // with a text editor.
        Parsed p = r.parse(line, i + 1);
        const QString kw = p.keyword.toLower();
        if (!sawHeader) {
            if (kw != "report")
                r.fail(QStringLiteral("not a report template (the first line must be \"report ...\")"));
            sawHeader = true;
            for (auto &[k, v] : p.attrs) {
                if (k == "name") tpl.name = v;
                else if (k == "paper") tpl.page.paper = r.choice(paperNames, k, v);
                else if (k == "orientation") {
                    if (v.compare("landscape", Qt::CaseInsensitive) == 0) tpl.page.landscape = true;
                    else if (v.compare("portrait", Qt::CaseInsensitive) == 0) tpl.page.landscape = false;
                    else r.fail(QStringLiteral("unknown orientation \"%1\"").arg(v));
                }
                else if (k == "left") tpl.page.marginLeft = r.number(k, v);
                else if (k == "top") tpl.page.marginTop = r.number(k, v);
                else if (k == "right") tpl.page.marginRight = r.number(k, v);
                else if (k == "bottom") tpl.page.marginBottom = r.number(k, v);
                else r.unknown(k);
            }
            // Must wait until all attributes are read, since paper, orientation and margins depend
            // on each other. On A4 with left=110 and right=100, portrait leaves 210 - 210 = 0 and
            // fails, while landscape leaves 87.
            if (tpl.pageWidth() <= 0 || tpl.pageHeight() <= 0)
                r.fail(QStringLiteral("the margins leave no room on the page"));
            continue;
        }
        if (kw == "report") {
            r.fail(QStringLiteral("a second \"report\" line"));
        } else if (kw == "band") {
            Band b;
            bool kindGiven = false;
            for (auto &[k, v] : p.attrs) {
                if (k == "kind") b.kind = r.choice(bandNames, k, v), kindGiven = true;
                else if (k == "height") b.height = r.number(k, v);
                else if (k == "group") b.groupField = v;
                else if (k == "visible") b.visible = r.flag(k, v);
                else r.unknown(k);
            }
            // Needs its own flag, because b.kind alone cannot tell a kind that was given from one
            // that was not.
            if (!kindGiven)
                r.fail(QStringLiteral("a band without a kind"));
            if (b.height < 0)
                r.fail(QStringLiteral("negative band height"));
            if ((b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter) && b.groupField.isEmpty())
                r.fail(QStringLiteral("a group band needs group=<field>"));
            bands->push_back(std::move(b));
        } else if (kw == "detailreport") {
            // Detail reports stand side by side in the file. One prints another through a
            // subreport element naming it, not by enclosing it. This check also protects sub: the
            // vector grows on the next line, which could move the report an open sub points to.
            if (sub)
                r.fail(QStringLiteral("\"detailreport\" inside another (missing \"end\")"));
            tpl.subReports.emplace_back();
            sub = &tpl.subReports.back();
            for (auto &[k, v] : p.attrs) {
                if (k == "name") sub->name = v;
                else if (k == "dataset") sub->dataset = v;
                else if (k == "master") sub->masterField = v;
                else if (k == "detail") sub->detailField = v;
                else r.unknown(k);
            }
            if (sub->name.isEmpty() || sub->dataset.isEmpty())
                r.fail(QStringLiteral("a detail report needs a name and a dataset"));
            bands = &sub->bands;
        } else if (kw == "end") {
            if (!sub)
                r.fail(QStringLiteral("\"end\" without \"detailreport\""));
            // Bands that follow belong to the template itself again. An element straight after the
            // end line, with no new band line, joins the template's last own band.
            sub = nullptr;
            bands = &tpl.bands;
        } else {
            // Left unset on purpose of the check below: a failed parse throws, so kind is not read
            // without a value.
            ElementKind kind;
            if (!elementNames.parse(kw, kind))
                r.fail(QStringLiteral("unknown element kind \"%1\"").arg(p.keyword));
            // Also guards bands->back() further down, which needs at least one band.
            if (bands->empty())
                r.fail(QStringLiteral("element \"%1\" outside a band").arg(p.keyword));
            Element e;
            readElement(r, p, kind, e);
            if (e.name.isEmpty())
                r.fail(QStringLiteral("an element without a name"));
            if (names.contains(e.name.toLower()))
                r.fail(QStringLiteral("two elements named \"%1\"").arg(e.name));
            names.insert(e.name.toLower(), 1);
            bands->back().elements.push_back(std::move(e));
        }
    }
    if (!sawHeader)
        throw ReportError(QStringLiteral("Report template %1 is empty.").arg(file));
    if (sub)
        throw ReportError(QStringLiteral("Report template %1: detail report \"%2\" has no \"end\".").arg(file, sub->name));
    // Can be done only now, because an element may name a detail report that stands further down
    // in the file; templateToText itself writes them after the bands. No single line is to blame
    // any more, so the messages name the element instead.
    const QHash<QString, const SubReport *> reports = subReportsByName(tpl);
    for (auto &b : tpl.bands)
        for (auto &e : b.elements)
            if (e.kind == ElementKind::SubReport && !reports.contains(e.subReport.toLower()))
                throw ReportError(QStringLiteral("Report template %1: element \"%2\" names the unknown detail report \"%3\".")
                                      .arg(file, e.name, e.subReport));
    checkDetailReportsEnd(tpl, file);
    return tpl;
}

// Returns quietly or throws; name serves only the messages. If A prints B and B prints C, then C
// has depth 1, B 2 and A 3, so a template band printing A nests 3 deep. A depth of 32 passes and
// 33 is refused.
void checkDetailReportsEnd(const Template &tpl, const QString &name)
{
    // Depth-first over the detail reports each one prints, kept on a stack of
    // our own (a chain of thousands never reaches the call stack): a report
    // met again while its own bands are being walked holds itself. Each
    // report's depth (the longest chain of reports it prints, itself
    // included) is worked out once, and the deepest the template's own bands
    // start is bounded, so the layout's nesting is too.
    const QHash<QString, const SubReport *> reports = subReportsByName(tpl);
    // the detail reports a report's bands print, with the element naming each
    const auto printed = [&](const std::vector<Band> &bands) {
        // A name that matches no detail report is left out, and a report named by two elements is
        // listed twice, which costs only a second look at its depth.
        std::vector<std::pair<const SubReport *, const Element *>> out;
        for (const Band &b : bands)
            for (const Element &e : b.elements)
                if (e.kind == ElementKind::SubReport)
                    if (const SubReport *inner = reports.value(e.subReport.toLower()))
                        out.emplace_back(inner, &e);
        return out;
    };
    QHash<const SubReport *, int> depth;   // walked; -1 while being walked
    // One report in the middle of its walk: next is the inner report to look at next, and deepest
    // the greatest depth among those finished. It stays 0 for a report that prints no other, which
    // gives that report depth 1.
    struct Step {
        const SubReport *report;
        std::vector<std::pair<const SubReport *, const Element *>> inner;
        size_t next = 0;
        int deepest = 0;
    };
    const auto walk = [&](const SubReport *start) {
        std::vector<Step> stack;
        depth.insert(start, -1);
        stack.push_back({start, printed(start->bands)});
        while (!stack.empty()) {
            // A reference into the stack, so it must not be used once something has been pushed or
            // popped. The pair below is copied out for the same reason.
            Step &top = stack.back();
            if (top.next < top.inner.size()) {
                const auto [inner, element] = top.inner[top.next++];
                const auto known = depth.constFind(inner);
                if (known == depth.constEnd()) {
                    depth.insert(inner, -1);
                    const std::vector<std::pair<const SubReport *, const Element *>> innerReports = printed(inner->bands);
                    stack.push_back({inner, innerReports});
                } else if (*known < 0) {
                    // Catches longer circles as well as a report naming itself: if A prints B and
                    // B prints A, A is still marked -1 when B's bands are walked.
                    throw ReportError(QStringLiteral("Report template %1: the detail report \"%2\" prints itself "
                                                     "(element \"%3\" of \"%4\").")
                                          .arg(name, inner->name, element->name, top.report->name));
                } else {
                    // Already worked out through another holder, so the report is not walked again
                    // however many print it.
                    top.deepest = std::max(top.deepest, *known);
                }
                continue;
            }
            // All inner reports are done. The depth replaces the -1 mark before the step is
            // popped, because top is gone after that, and is then handed to the report below,
            // which was waiting for it.
            const int mine = top.deepest + 1;
            depth.insert(top.report, mine);
            stack.pop_back();
            if (!stack.empty())
                stack.back().deepest = std::max(stack.back().deepest, mine);
        }
    };
    // Starts from every detail report, not just those the template's bands print, so a circle
    // among unused ones is found too.
    for (const SubReport &report : tpl.subReports)
        if (!depth.contains(&report))
            walk(&report);
    int deepest = 0;
    // Each report found here was walked above, so its depth is known and positive.
    for (const auto &[inner, element] : printed(tpl.bands))
        deepest = std::max(deepest, depth.value(inner));
    if (deepest > MaxDetailReportDepth)
        throw ReportError(QStringLiteral("Report template %1: detail reports nest %2 deep; at most %3 are allowed.")
                              .arg(name)
                              .arg(deepest)
                              .arg(MaxDetailReportDepth));
}

Template loadTemplate(const QString &path)
{
    QFile f(path);
    if (!f.exists())
        throw ReportError(QStringLiteral("Report template not found: %1").arg(QDir::toNativeSeparators(path)));
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Report template %1 cannot be read: %2")
                              .arg(QDir::toNativeSeparators(path), f.errorString()));
    const QByteArray bytes = f.readAll();
    // A decoder object is used because it remembers whether it met bytes that are not valid UTF-8.
    // hasError must be asked after the text has been converted. A zero byte is valid UTF-8, so it
    // is looked for separately.
    auto decode = QStringDecoder(QStringDecoder::Utf8);
    QString text = decode(bytes);
    if (decode.hasError() || bytes.contains('\0'))
        throw ReportError(QStringLiteral("Report template %1 is not a text template of this program.")
                              .arg(QDir::toNativeSeparators(path)));
    return templateFromText(text, QDir::toNativeSeparators(path));
}

// QSaveFile writes to a temporary file and puts it in place of the target on commit, so a failure
// leaves an existing template as it was. Errors from write are remembered and make commit fail,
// and a folder that could not be made shows up when opening.
void saveTemplate(const Template &tpl, const QString &path)
{
    QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        throw ReportError(QStringLiteral("Report template %1 cannot be written: %2")
                              .arg(QDir::toNativeSeparators(path), f.errorString()));
    f.write(templateToText(tpl).toUtf8());
    if (!f.commit())
        throw ReportError(QStringLiteral("Report template %1 cannot be written: %2")
                              .arg(QDir::toNativeSeparators(path), f.errorString()));
}

// ---- default listing -------------------------------------------------------------

QStringList fieldsUsed(const Template &tpl, const QString &dataset)
{
    // Upper-case names without repeats, in the order they are first met.
    QStringList out;
    const auto add = [&](const QString &field) {
        const QString name = field.trimmed().toUpper();
        if (!name.isEmpty() && !out.contains(name))
            out << name;
    };
    const auto isIt = [&](const QString &name) { return name.compare(dataset, Qt::CaseInsensitive) == 0; };
    // the detail reports of each name, in order (a name given twice prints both's links)
    QHash<QString, std::vector<const SubReport *>> reports;
    for (const SubReport &sr : tpl.subReports)
        reports[sr.name.toCaseFolded()].push_back(&sr);
    // bandDataset: the dataset an element without a dataset of its own reads
    const auto addBands = [&](const std::vector<Band> &bands, const QString &bandDataset) {
        for (const Band &b : bands) {
            // Hidden bands are passed over, and hidden elements below, so a field used only there
            // is not reported.
            if (!b.visible)
                continue;
            if ((b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter) && isIt(bandDataset))
                add(b.groupField);
            for (const Element &e : b.elements) {
                if (!e.visible)
                    continue;
                // An element's own dataset goes before that of its band.
                if (!e.field.isEmpty() && isIt(e.dataset.isEmpty() ? bandDataset : e.dataset))
                    add(e.field);
                if (e.kind != ElementKind::SubReport)
                    continue;
                // A link has two ends: the master field is read from the dataset of the band
                // holding the element, the detail field from the printed report's own. With a band
                // on orders printing a report on items, master=id and detail=order_id, asking for
                // orders adds ID and asking for items adds ORDER_ID.
                for (const SubReport *sr : reports.value(e.subReport.toCaseFolded())) {
                    if (isIt(bandDataset))
                        add(sr->masterField);
                    if (isIt(sr->dataset))
                        add(sr->detailField);
                }
            }
        }
    };
    addBands(tpl.bands, QString());
    // Each report's bands are gone through once here, and elements naming a report add only its
    // link fields. Nothing recurses, so reports printing each other cannot make this loop.
    for (const SubReport &sr : tpl.subReports)
        addBands(sr.bands, sr.dataset);
    return out;
}

// Builds a title, a column header, a detail band and a page footer. The texts of ppLblName and
// ppLblUser are left empty; their names are how findElement can reach them.
Template defaultListing(const QString &title, const std::vector<Column> &columns)
{
    Template t;
    t.name = title;
    // The columns must fit the printable width: a listing too wide for a
    // portrait page turns to landscape and its columns, widened or narrowed
    // in proportion, fill the landscape width.
    constexpr double gap = 2;
    double wanted = 0;
    for (const Column &c : columns)
        wanted += c.width;
    // An empty list is handled apart because size() is unsigned, and 0 - 1 would wrap to a huge
    // number.
    const double gaps = columns.empty() ? 0 : gap * double(columns.size() - 1);
    if (wanted + gaps > t.pageWidth() + 0.001)
        t.page.landscape = true;
    // Read after the page may have been turned, since pageWidth depends on the orientation.
    const double w = t.pageWidth();
    // Portrait keeps the widths as asked. In landscape, with 277 mm to fill and columns of 100,
    // 150 and 100, the factor is (277 - 4) / 350 = 0.78, giving 78, 117 and 78 plus two gaps of 2.
    // If the gaps alone exceed the page, the widths become 0 rather than negative.
    const double shrink = t.page.landscape && wanted > 0 ? std::max(0.0, w - gaps) / wanted : 1.0;

    auto label = [](const QString &name, double x, double y, double wd, double h, const QString &text) {
        Element e;
        e.kind = ElementKind::Label;
        e.name = name;
        e.x = x, e.y = y, e.width = wd, e.height = h;
        e.text = text;
        return e;
    };
    auto rule = [w](const QString &name, double y) {
        Element e;
        e.kind = ElementKind::Line;
        e.name = name;
        e.x = 0, e.y = y, e.width = w, e.height = 1;
        return e;
    };

    Band titleBand;
    titleBand.kind = BandKind::Title;
    titleBand.height = 20;
    Element t1 = label("ppLblTitle", 0, 2, w, 8, title);
    t1.align = Align::Center;
    t1.font.size = 14;
    t1.font.bold = true;
    titleBand.elements.push_back(t1);
    Element company = label("ppLblName", 0, 11, w, 6, QString());
    company.align = Align::Center;
    titleBand.elements.push_back(company);
    t.bands.push_back(titleBand);

    Band header;
    header.kind = BandKind::ColumnHeader;
    header.height = 9;
    header.elements.push_back(rule("ppLineHead1", 0.5));
    Band detail;
    detail.kind = BandKind::Detail;
    detail.height = 5;
    // The left edge shared by a column's caption and its field, so the two bands line up.
    double x = 0;
    int n = 0;
    for (const Column &c : columns) {
        // Counting from 1 keeps the element names apart, which the file format requires.
        ++n;
        const double width = c.width * shrink;
        Element cap = label(QStringLiteral("ppLblCol%1").arg(n), x, 2, width, 5, c.caption);
        cap.font.bold = true;
        cap.align = c.align;
        header.elements.push_back(cap);
        Element f;
        f.kind = ElementKind::Field;
        f.name = QStringLiteral("ppDBText%1").arg(n);
        f.x = x, f.y = 0, f.width = width, f.height = 5;
        f.field = c.field;
        f.format = c.format;
        f.align = c.align;
        detail.elements.push_back(f);
        // The gap is not scaled, because the factor was worked out from the width left after the
        // gaps.
        x += width + gap;
    }
    header.elements.push_back(rule("ppLineHead2", 8));
    // The bands are copied into the template, so both must be complete by now; later changes to
    // header or detail would be lost.
    t.bands.push_back(header);
    t.bands.push_back(detail);

    Band footer;
    footer.kind = BandKind::PageFooter;
    footer.height = 9;
    footer.elements.push_back(rule("ppLineFoot", 1));
    Element printed;
    printed.kind = ElementKind::System;
    printed.name = "ppSysDate";
    printed.system = SystemValue::PrintDateTime;
    printed.x = 0, printed.y = 2.5, printed.width = 50, printed.height = 5;
    printed.font.size = 8;
    footer.elements.push_back(printed);
    // Fills the space between the 50 mm date on the left and the 50 mm page number on the right:
    // at a width of 190 it runs from 50 to 140, where the page number begins.
    Element user = label("ppLblUser", 50, 2.5, w - 100, 5, QString());
    user.align = Align::Center;
    user.font.size = 8;
    footer.elements.push_back(user);
    Element pages;
    pages.kind = ElementKind::System;
    pages.name = "ppSysPage";
    pages.system = SystemValue::PageOfPages;
    pages.x = w - 50, pages.y = 2.5, pages.width = 50, pages.height = 5;
    pages.align = Align::Right;
    pages.font.size = 8;
    footer.elements.push_back(pages);
    t.bands.push_back(footer);
    return t;
}

} // namespace report
