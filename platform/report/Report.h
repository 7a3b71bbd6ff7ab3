#pragma once
// The banded report engine: templates (load, save, default listing layout),
// layout of bands over datasets into pages, and the outputs (PDF, printer,
// preview window, CSV and plain text), plus the end-user designer.
//
// All positions and sizes are millimetres, measured from the top-left corner
// of the printable area (inside the margins) for the page, and from the top
// of its band for an element. The file format is described in FORMAT.md.
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

class QPrinter;
class QWidget;

namespace db {
class Dataset;
}

namespace report {

// Any failure of the engine that the caller should show: an unreadable or
// malformed template (the message names the file), an output file that
// cannot be written.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

enum class BandKind {
    Title,         // once, at the top of the first page
    PageHeader,    // top of every page
    ColumnHeader,  // under the page header of every page
    GroupHeader,   // when the group field's value changes (before the first row of a group)
    Detail,        // once per row of the dataset
    GroupFooter,   // after the last row of a group
    Summary,       // once, after the last row
    PageFooter,    // bottom of every page
};

enum class ElementKind {
    Label,      // fixed text, settable from code by name
    Field,      // value of a dataset field, with a display format
    System,     // print date, time, page number, page count, "Page N of M"
    Line,       // horizontal (along the top of its box) or vertical (along the left)
    Rect,
    Image,      // from a file or a blob field
    Memo,       // word-wrapped text (fixed or from a field); may stretch its band
    CheckBox,   // ticked when the field value is T/Y/1/true
    Barcode,    // EAN-8, EAN-13, Code 128 of a field or fixed text
    SubReport,  // the bands of a named sub-report over a detail dataset
};

enum class Align { Left, Center, Right };

enum class SystemValue { PrintDate, PrintTime, PrintDateTime, PageNumber, PageCount, PageOfPages };

enum class BarcodeType { Ean8, Ean13, Code128 };

enum class Aggregate { None, Sum, Count };

struct Font {
    QString family = QStringLiteral("Arial");
    double size = 10;   // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const Font &) const = default;
};

struct Element {
    ElementKind kind = ElementKind::Label;
    QString name;            // unique in the template: "ppLblName", "ppDBText1" ...
    double x = 0, y = 0;     // mm, from the band's top-left corner
    double width = 30, height = 5;
    QString text;            // Label/Memo text; Barcode fixed value; System: optional
                             // pattern with %1 = page, %2 = page count
    QString field;           // Field, Memo, Image, CheckBox, Barcode: field name
    QString dataset;         // empty: the band's dataset; else a named detail dataset
    QString format;          // display format: "##0.00", "#,##0.00", "dd/mm/yyyy"
    Align align = Align::Left;
    Font font;
    bool visible = true;
    bool stretch = false;    // Memo: grows with its text and pushes the band
    double lineWidth = 0.3;  // Line/Rect/CheckBox: pen width in mm
    bool vertical = false;   // Line: vertical instead of horizontal
    SystemValue system = SystemValue::PageOfPages;
    BarcodeType barcode = BarcodeType::Ean13;
    bool barcodeText = true; // print the human-readable digits under the bars
    QString file;            // Image: picture file when no field is given
    QString subReport;       // SubReport: the name of the sub-report to print
    Aggregate aggregate = Aggregate::None;   // Field in a group footer or summary
    bool operator==(const Element &) const = default;
};

struct Band {
    BandKind kind = BandKind::Detail;
    double height = 5;        // mm; stretching memos and sub-reports make it grow
    QString groupField;       // GroupHeader/GroupFooter: the field the group breaks on
    bool visible = true;
    std::vector<Element> elements;
    bool operator==(const Band &) const = default;
};

// A set of bands printed over a detail dataset from a SubReport element:
// column header (repeated on each new page), detail, summary. When both link
// fields are set only the detail rows whose detailField equals the main row's
// masterField print.
struct SubReport {
    QString name;
    QString dataset;          // name given to Report::addDetail
    QString masterField;
    QString detailField;
    std::vector<Band> bands;
    bool operator==(const SubReport &) const = default;
};

enum class Paper { A4, Letter, A5 };

struct PageSetup {
    Paper paper = Paper::A4;
    bool landscape = false;
    double marginLeft = 19.05, marginTop = 6.35, marginRight = 6.35, marginBottom = 6.35;
    bool operator==(const PageSetup &) const = default;
};

struct Template {
    QString name;
    PageSetup page;
    std::vector<Band> bands;          // in printing order of kinds; several group bands allowed
    std::vector<SubReport> subReports;

    double pageWidth() const;         // printable width in mm (inside the margins)
    double pageHeight() const;        // printable height in mm
    Element *findElement(const QString &name);   // nullptr when absent (sub-reports included)
    const Element *findElement(const QString &name) const;
    Band *band(BandKind kind);        // first band of the kind, nullptr when absent
    SubReport *findSubReport(const QString &name);
    bool operator==(const Template &) const = default;
};

// Reads a template file; ReportError naming the file when it is missing,
// unreadable or malformed.
Template loadTemplate(const QString &path);
// Writes a template file (folders created); ReportError when it cannot.
void saveTemplate(const Template &tpl, const QString &path);
// Text form of a template, as written to the file.
QString templateToText(const Template &tpl);
Template templateFromText(const QString &text, const QString &fileNameForErrors);
// A detail report whose bands print itself, directly or through other detail
// reports, would be laid out without end: ReportError naming `name` (the
// file or the template) and the detail report, thrown by the reading of a
// file and by the layout of a template built in code alike.
void checkDetailReportsEnd(const Template &tpl, const QString &name);

// The fields of a dataset that a template prints or needs, upper-case, each
// once: those of its visible elements, its group fields and the link fields
// of its sub-reports. dataset: the name given to Report::addDetail, or empty
// for the main dataset. Hidden elements are left out: a caller that shows
// elements while the report is laid out must not read only these.
QStringList fieldsUsed(const Template &tpl, const QString &dataset = QString());

struct Column {
    Column(QString field, QString caption, double width = 30, QString format = QString(), Align align = Align::Left)
        : field(std::move(field)), caption(std::move(caption)), width(width), format(std::move(format)), align(align)
    {
    }
    QString field;
    QString caption;
    double width = 30;        // mm
    QString format;           // display format, empty: the field's own
    Align align = Align::Left;
};

// The default layout of a master listing: centred title, the company label
// ppLblName under it, the print date and time, column captions between two
// rules, one detail line per record, and a footer with print date and time,
// the user label ppLblUser and the "Page N of M" text. The columns, 2 mm
// apart, always fit the page: columns too wide for a portrait page are set
// on a landscape page and widened or narrowed in proportion to its width.
Template defaultListing(const QString &title, const std::vector<Column> &columns);

// What a before-band handler sees. pageCount is 0 during the counting pass.
struct BandContext {
    BandKind kind;
    const Band &band;
    int page = 1;             // page the band is being laid out on
    int pageCount = 0;        // total pages once known (second pass)
    bool lastPage() const { return pageCount > 0 && page == pageCount; }
};

class Engine;

class Report {
public:
    // main: the dataset the detail band walks, from its first row, in its
    // current order and filter; may be null for a report of fixed texts.
    Report(Template tpl, db::Dataset *main);
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    void addDetail(const QString &name, db::Dataset *dataset);

    // Settings by element name; false when the template has no such element
    // (a template need not have every label the code knows of).
    bool setLabel(const QString &name, const QString &text);
    bool setVisible(const QString &name, bool visible);
    bool setDisplayFormat(const QString &name, const QString &format);
    bool setHeight(const QString &name, double mm);
    // Hides an element of a band and closes the gap it leaves: the band's
    // elements below it move up by its height and the band shrinks by it
    // (a store picture the store does not have takes no room).
    bool collapse(const QString &name);

    // Called before each band of the kind is laid out; may change elements
    // through the setters above (e.g. a "Continue To Next..." label shown on
    // every page but the last). When a handler is set the report is laid out
    // twice so that ctx.pageCount is known.
    void onBeforeBand(BandKind kind, std::function<void(Report &, const BandContext &)> handler);

    void setPrinterName(const QString &name);   // printer print() and the print dialog start from
    const QString &printerName() const;
    void setTitle(const QString &title);        // document title (PDF, print job, preview caption)
    const QString &title() const;

    // Cached pages are laid out once and every output of this report (the
    // preview, printing from it, exports) shows the same pages. Without the
    // cache each output lays the report out anew from its datasets' rows as
    // they are then. On by default.
    void setCachePages(bool cache);
    bool cachePages() const;

    Template &templ();                          // the working copy the setters change

    int pageCount();                            // lays out when not yet done
    void renderPdf(const QString &path);        // ReportError when the file cannot be written
    // Prints to the named printer (the system's default when empty); false when
    // the printer is unknown or printing failed.
    bool print(const QString &printerName, int copies = 1);
    bool print() { return print(printerName(), 1); }
    // Prints on a printer set up by the caller or the print dialog: a PDF file
    // when its output file name is set, its page range and copy count. The
    // paper and orientation are the template's. False when printing failed.
    bool print(QPrinter &printer);
    enum class PrintResult { Printed, Cancelled, Failed };
    // Opens the print dialog on the report's printer, or, when no printer is
    // installed or the named one is unknown, on a PDF file named after the
    // title in the user's documents folder, and prints what the user chose.
    PrintResult printWithDialog(QWidget *parent);
    void exportCsv(const QString &path);        // one line per main row: the detail fields
    void exportText(const QString &path);       // pages as plain text
    void preview(QWidget *parent);              // modal, maximised, page-width zoom

    Engine &engine();                           // layout and painting, for the preview window

private:
    std::unique_ptr<Engine> m_engine;
};

// A picture kept in a field: the picture's bytes, or, in a text field, the
// picture as base64 text or the path of its file; null when it holds none.
QImage pictureOf(const QVariant &value);

// Letterhead pictures of a layout: a picture of headerField across the top
// of the page header (the header's elements move down under it) and one of
// footerField across the foot of the page footer, both from `dataset`,
// named ppImgHeader and ppImgFooter.
void addLetterheadPictures(Template &tpl, const QString &dataset, const QString &headerField,
                           const QString &footerField, double headerMm = 20, double footerMm = 14);
// Collapses the letterhead pictures the record does not have, so that a
// store without them prints as before.
void collapseMissingPictures(Report &report, const QVariant &header, const QVariant &footer);

// The print dialog: on the printer it is given (already set to the printer
// or the PDF file to offer first), the user chooses a printer or a PDF file,
// the pages and the copies. The program uses Qt's print dialog, which always
// offers printing to a PDF file; tests install a scripted one.
class PrintChooser {
public:
    virtual ~PrintChooser() = default;
    // True when the user chose to print; the printer then holds the choice.
    virtual bool choose(QPrinter &printer, int pageCount, QWidget *parent);

    static PrintChooser &instance();
    static void install(PrintChooser *chooser);   // not owned; nullptr: Qt's dialog
};

// The PDF file the print dialog offers when there is no printer: the title
// (characters a file name cannot hold replaced by "_") + ".pdf" in the user's
// documents folder (the home folder when there is none).
QString defaultPdfFile(const QString &title);

// Opens the designer modally on the template file (a missing file starts from
// an empty page); saving writes the file. availableFields fill the field
// choices. Returns true when the template was saved.
bool designTemplate(const QString &path, QWidget *parent, const QStringList &availableFields);

} // namespace report
