// Report: a template bound to its datasets, and its outputs.
#include "platform/report/Report.h"

#include "platform/db/Dataset.h"
#include "platform/report/Engine.h"
#include "platform/report/Preview.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <map>

namespace report {

namespace {

QPageLayout pageLayout(const Template &t)
{
    const QPageSize size(t.page.paper == Paper::Letter ? QPageSize::Letter
                         : t.page.paper == Paper::A5   ? QPageSize::A5
                                                       : QPageSize::A4);
    return QPageLayout(size, t.page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

[[noreturn]] void cannotWrite(const QString &path, const QString &why)
{
    throw ReportError(QStringLiteral("The file %1 cannot be written: %2").arg(QDir::toNativeSeparators(path), why));
}

// Opens a file written whole or not at all: it takes the place of the file
// at its path only when committed.
void openSaveFile(QSaveFile &f)
{
    QDir().mkpath(QFileInfo(f.fileName()).absolutePath());
    if (!f.open(QIODevice::WriteOnly))
        cannotWrite(f.fileName(), f.errorString());
}

void commit(QSaveFile &f)
{
    if (!f.commit())
        cannotWrite(f.fileName(), f.errorString());
}

void writeText(const QString &path, const QString &text, bool byteOrderMark = false)
{
    QSaveFile f(path);
    openSaveFile(f);
    const QByteArray bytes = (byteOrderMark ? QByteArrayLiteral("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    f.write(bytes);
    commit(f);
}

QString csvCell(const QString &s)
{
    if (s.contains(',') || s.contains('"') || s.contains('\n') || s.contains('\r') || s.startsWith(' ') ||
        s.endsWith(' '))
        return '"' + QString(s).replace('"', QLatin1String("\"\"")) + '"';
    return s;
}

} // namespace

Report::Report(Template tpl, db::Dataset *main) : m_engine(std::make_unique<Engine>(std::move(tpl), main))
{
    m_engine->owner = this;
    m_engine->title = m_engine->tpl.name;
}

Report::~Report() = default;

Engine &Report::engine()
{
    return *m_engine;
}

Template &Report::templ()
{
    m_engine->invalidate();
    m_engine->forgetElements();
    return m_engine->tpl;
}

void Report::addDetail(const QString &name, db::Dataset *dataset)
{
    m_engine->details.insert(name.toUpper(), dataset);
    m_engine->invalidate();
}

bool Report::setLabel(const QString &name, const QString &text)
{
    Element *e = m_engine->element(name);
    if (!e)
        return false;
    e->text = text;
    m_engine->invalidate();
    return true;
}

bool Report::setVisible(const QString &name, bool visible)
{
    Element *e = m_engine->element(name);
    if (!e)
        return false;
    e->visible = visible;
    m_engine->invalidate();
    return true;
}

bool Report::setDisplayFormat(const QString &name, const QString &format)
{
    Element *e = m_engine->element(name);
    if (!e)
        return false;
    e->format = format;
    m_engine->invalidate();
    return true;
}

bool Report::setHeight(const QString &name, double mm)
{
    Element *e = m_engine->element(name);
    if (!e)
        return false;
    e->height = std::max(0.0, mm);
    m_engine->invalidate();
    return true;
}

bool Report::collapse(const QString &name)
{
    for (Band &band : m_engine->tpl.bands)
        for (Element &e : band.elements) {
            if (e.name != name)
                continue;
            if (!e.visible)
                return true;
            e.visible = false;
            const double top = e.y, gap = e.height;
            for (Element &other : band.elements)
                if (&other != &e && other.y >= top + gap - 0.01)
                    other.y -= gap;
            band.height = std::max(0.0, band.height - gap);
            m_engine->invalidate();
            return true;
        }
    return false;
}

void Report::onBeforeBand(BandKind kind, std::function<void(Report &, const BandContext &)> handler)
{
    if (handler)
        m_engine->handlers[kind] = std::move(handler);
    else
        m_engine->handlers.erase(kind);
    m_engine->invalidate();
}

void Report::setPrinterName(const QString &name)
{
    m_engine->printerName = name;
}

const QString &Report::printerName() const
{
    return m_engine->printerName;
}

void Report::setTitle(const QString &title)
{
    m_engine->title = title;
}

const QString &Report::title() const
{
    return m_engine->title;
}

void Report::setCachePages(bool cache)
{
    m_engine->cachePages = cache;
}

bool Report::cachePages() const
{
    return m_engine->cachePages;
}

int Report::pageCount()
{
    return m_engine->pageCount();
}

void Report::renderPdf(const QString &path)
{
    // Each page is painted as it is laid out; the file takes the place of
    // one already there only when the whole report is in it, so that a
    // layout failing half-way leaves no file behind.
    QSaveFile file(path);
    openSaveFile(file);
    {
        QPdfWriter pdf(&file);
        pdf.setTitle(m_engine->title);
        pdf.setCreator(QStringLiteral("Dravlin"));
        pdf.setResolution(1200);
        pdf.setPageLayout(pageLayout(m_engine->tpl));
        m_engine->paintAll(pdf, pdf.resolution() / 25.4);
    }
    if (file.error() != QFileDevice::NoError || file.size() == 0)
        cannotWrite(path, file.errorString());
    commit(file);
}

bool Report::print(const QString &printerName, int copies)
{
    QPrinterInfo info = printerName.trimmed().isEmpty() ? QPrinterInfo::defaultPrinter()
                                                        : QPrinterInfo::printerInfo(printerName.trimmed());
    if (info.isNull())
        return false;
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setCopyCount(std::max(1, copies));
    return print(printer);
}

namespace {

// Prints on the printer as set up; knownCount: the pages just counted for
// the print dialog, 0 when not counted.
bool printOn(Engine &engine, QPrinter &printer, int knownCount)
{
    const QString file = printer.outputFileName();
    if (!file.isEmpty())
        QDir().mkpath(QFileInfo(file).absolutePath());
    printer.setDocName(engine.title);
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(engine.tpl));
    // A device that cannot make copies itself (a PDF file) gets each copy painted.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    try {
        engine.paintAll(printer, printer.resolution() / 25.4, copies, from, to, knownCount);
    } catch (const ReportError &) {
        return false;
    }
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
        return false;
    return file.isEmpty() || (QFileInfo(file).exists() && QFileInfo(file).size() > 0);
}

} // namespace

bool Report::print(QPrinter &printer)
{
    return printOn(*m_engine, printer, 0);
}

Report::PrintResult Report::printWithDialog(QWidget *parent)
{
    int count = 0;
    try {
        count = m_engine->pageCount();   // the dialog's page range
    } catch (const ReportError &) {
        return PrintResult::Failed;
    }
    const QString name = printerName().trimmed();
    QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    if (info.isNull())
        info = QPrinterInfo::defaultPrinter();
    QPrinter printer(QPrinter::HighResolution);
    if (!info.isNull()) {
        printer.setPrinterName(info.printerName());
    } else {
        // No printer to offer: the dialog starts on printing to a PDF file.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(defaultPdfFile(m_engine->title));
    }
    printer.setDocName(m_engine->title);
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(m_engine->tpl));
    if (!PrintChooser::instance().choose(printer, count, parent))
        return PrintResult::Cancelled;
    // The pages the user chose from: those the preview keeps when it is
    // open, else laid out as they were counted.
    const bool cache = m_engine->cachePages;
    m_engine->cachePages = cache || m_engine->havePagesKept();
    const bool ok = printOn(*m_engine, printer, count);
    m_engine->cachePages = cache;
    return ok ? PrintResult::Printed : PrintResult::Failed;
}

// ---- the print dialog ------------------------------------------------------------------

namespace {
PrintChooser *installedChooser = nullptr;
}

bool PrintChooser::choose(QPrinter &printer, int pageCount, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QObject::tr("Print"));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, std::max(1, pageCount));
    // Room for a whole file path in the output file box.
    dialog.resize(std::max(dialog.sizeHint().width(), 620), dialog.sizeHint().height());
    return dialog.exec() == QDialog::Accepted;
}

PrintChooser &PrintChooser::instance()
{
    static PrintChooser qtDialog;
    return installedChooser ? *installedChooser : qtDialog;
}

void PrintChooser::install(PrintChooser *chooser)
{
    installedChooser = chooser;
}

QString defaultPdfFile(const QString &title)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QString name = title.trimmed().isEmpty() ? QStringLiteral("Report") : title.trimmed();
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : name)
        if (forbidden.contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

namespace {

// The fields a comma export writes of a band: its shown field texts, ticks
// and printed barcodes, left to right by line, each as its field holds it.
// Hidden elements (a cost column the user may not see) and the sums of a
// footer stay out.
// The fields of a band the file holds: those shown now, and those a layout
// showed on some rows (`shown`), whatever a handler left their switch at.
std::vector<const Element *> csvFields(const Band &band, const std::set<const Element *> &shown)
{
    std::vector<const Element *> cols;
    if (!band.visible)
        return cols;
    for (const Element &el : band.elements)
        if ((el.visible || shown.count(&el)) && el.dataset.isEmpty() && el.aggregate == Aggregate::None && !el.field.isEmpty() &&
            (el.kind == ElementKind::Field || el.kind == ElementKind::Memo || el.kind == ElementKind::CheckBox ||
             el.kind == ElementKind::Barcode))
            cols.push_back(&el);
    std::stable_sort(cols.begin(), cols.end(), [](const Element *a, const Element *b) {
        return std::abs(a->y - b->y) > 1 ? a->y < b->y : a->x < b->x;
    });
    return cols;
}

const Band *firstBand(const std::vector<Band> &bands, BandKind kind)
{
    for (const Band &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

QString linkText(const QVariant &v)
{
    QString s = v.toString();
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

// A sub-report the detail band shows, with the columns of its own detail
// band and its rows by link value.
struct CsvDetail {
    const SubReport *report = nullptr;
    db::Dataset *dataset = nullptr;
    std::vector<const Element *> cols;
    bool linked = false;
    QHash<QString, std::vector<int>> rows;
    std::vector<int> all;
};

} // namespace

void Report::exportCsv(const QString &path)
{
    // One line per main row with the fields of its group headers and its
    // detail band; a row whose detail band shows sub-reports (the prices of
    // a listing with prices) takes one line per sub-report row, the main
    // row's fields repeated, so that every shown figure is in the file.
    Engine &e = *m_engine;
    const Band *detail = firstBand(e.tpl.bands, BandKind::Detail);
    std::vector<const Element *> cols;
    QStringList seen;
    const auto addColumns = [&](const Band &band) {
        for (const Element *c : csvFields(band, e.shownInLayout))
            if (!seen.contains(c->field.toUpper())) {
                seen << c->field.toUpper();
                cols.push_back(c);
            }
    };
    for (const Band &b : e.tpl.bands)
        if (b.kind == BandKind::GroupHeader)
            addColumns(b);
    if (detail)
        addColumns(*detail);

    std::vector<CsvDetail> subs;
    if (detail && detail->visible)
        for (const Element &el : detail->elements) {
            if (el.kind != ElementKind::SubReport || (!el.visible && !e.shownInLayout.count(&el)))
                continue;
            const SubReport *sr = e.tpl.findSubReport(el.subReport);
            const Band *subDetail = sr ? firstBand(sr->bands, BandKind::Detail) : nullptr;
            if (!subDetail)
                continue;
            CsvDetail sub;
            sub.report = sr;
            sub.dataset = e.details.value(sr->dataset.toUpper());
            if (!sub.dataset)
                throw ReportError(QStringLiteral("Report %1: no dataset \"%2\" was given for the detail report \"%3\".")
                                      .arg(e.tpl.name, sr->dataset, sr->name));
            if (!sub.dataset->active())
                throw ReportError(QStringLiteral("Report %1: the dataset \"%2\" is not open.").arg(e.tpl.name, sr->dataset));
            sub.cols = csvFields(*subDetail, e.shownInLayout);
            sub.linked = !sr->masterField.isEmpty() && !sr->detailField.isEmpty();
            const db::Field *link = sub.linked ? sub.dataset->findField(sr->detailField) : nullptr;
            if (sub.linked && (!link || !e.main || !e.main->findField(sr->masterField)))
                throw ReportError(
                    QStringLiteral("Report %1: the link %2 = %3 of the detail report \"%4\" names an unknown field.")
                        .arg(e.tpl.name, sr->masterField, sr->detailField, sr->name));
            for (int r = 0, n = sub.dataset->recordCount(); r < n; ++r) {
                if (link)
                    sub.rows[linkText(sub.dataset->rowValue(r, link->index()))].push_back(r);
                sub.all.push_back(r);
            }
            subs.push_back(std::move(sub));
        }

    QString out;
    QStringList head;
    for (const Element *c : cols)
        head << csvCell(c->field);
    for (const CsvDetail &sub : subs)
        for (const Element *c : sub.cols)
            head << csvCell(c->field);
    out += head.join(',') + "\r\n";
    if (e.main) {
        if (!e.main->active())
            throw ReportError(QStringLiteral("Report %1: its dataset is not open.").arg(e.tpl.name));
        const int saved = e.main->row();
        e.main->first();
        while (!e.main->eof()) {
            const int row = e.main->row();
            QStringList line;
            for (const Element *c : cols)
                line << csvCell(e.fieldText(*c, *e.main, row));
            std::vector<const std::vector<int> *> subRows;
            size_t lines = 1;
            for (const CsvDetail &sub : subs) {
                const std::vector<int> *rows = &sub.all;
                if (sub.linked) {
                    const db::Field *master = e.main->findField(sub.report->masterField);
                    const auto found = sub.rows.constFind(linkText(e.main->rowValue(row, master->index())));
                    static const std::vector<int> none;
                    rows = found != sub.rows.constEnd() ? &*found : &none;
                }
                subRows.push_back(rows);
                lines = std::max(lines, rows->size());
            }
            for (size_t i = 0; i < lines; ++i) {
                QStringList full = line;
                for (size_t k = 0; k < subs.size(); ++k)
                    for (const Element *c : subs[k].cols)
                        full << (i < subRows[k]->size() ? csvCell(e.fieldText(*c, *subs[k].dataset, (*subRows[k])[i]))
                                                        : QString());
                out += full.join(',') + "\r\n";
            }
            e.main->next();
            if (e.main->row() == row)
                break;
        }
        if (saved >= 0)
            e.main->setRow(saved);
    }
    // the byte-order mark tells a spreadsheet program the file is UTF-8, so
    // accented and Asian names open as written
    writeText(path, out, true);
}

void Report::exportText(const QString &path)
{
    // Texts of each page placed on a character grid: a line per 4 mm, a
    // column per 2 mm, as a fixed-pitch printer would put them. Each page is
    // written as it is laid out.
    const double left = m_engine->tpl.page.marginLeft;
    const double top = m_engine->tpl.page.marginTop;
    QSaveFile file(path);
    openSaveFile(file);
    m_engine->output([&](const LaidPage &page, int index) {
        QString out;
        if (index > 0)
            out += '\f';
        std::map<int, std::vector<const Item *>> lines;
        for (const Item &it : page.items)
            if ((it.kind == Item::Text || it.kind == Item::Memo || it.kind == Item::Barcode) && !it.text.isEmpty())
                lines[int((it.rect.top() - top) / 4.0 + 0.5)].push_back(&it);
        for (auto &[lineNo, items] : lines) {
            std::sort(items.begin(), items.end(),
                      [](const Item *a, const Item *b) { return a->rect.left() < b->rect.left(); });
            QString line;
            for (const Item *it : items) {
                QString text = it->text;
                text.replace('\r', ' ').replace('\n', ' ');
                const int width = std::max(1, int(it->rect.width() / 2.0));
                int col = std::max(0, int((it->rect.left() - left) / 2.0 + 0.5));
                const Align a = it->element->align;
                if (a == Align::Right)
                    col = std::max(col, col + width - int(text.size()));
                else if (a == Align::Center)
                    col = std::max(col, col + (width - int(text.size())) / 2);
                if (!line.isEmpty() && col <= line.size())
                    col = int(line.size()) + 1;
                line = line.leftJustified(col, ' ') + text;
            }
            out += line + "\r\n";
        }
        file.write(out.toUtf8());
        return true;
    });
    commit(file);
}

void Report::preview(QWidget *parent)
{
    // the pages shown are kept on disk and read back as the user turns them
    if (m_engine->cachePages)
        m_engine->keptPageCount();
    else
        m_engine->keepPages();
    PreviewWindow w(*this, parent);
    // Maximised as exec() shows it: a window already shown would not become modal.
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    w.exec();
}

QImage pictureOf(const QVariant &value)
{
    const QByteArray bytes = value.toByteArray();
    QImage img = QImage::fromData(bytes);
    const QByteArray text = bytes.trimmed();
    if (!img.isNull() || text.isEmpty())
        return img;
    img = QImage::fromData(QByteArray::fromBase64(text));
    if (img.isNull() && text.size() < 1024)
        img = readImageFile(QString::fromUtf8(text));
    return img;
}

void addLetterheadPictures(Template &tpl, const QString &dataset, const QString &headerField,
                           const QString &footerField, double headerMm, double footerMm)
{
    const auto picture = [&](const QString &name, const QString &field, double y, double height) {
        Element e;
        e.kind = ElementKind::Image;
        e.name = name;
        e.dataset = dataset;
        e.field = field;
        e.x = 0;
        e.y = y;
        e.width = tpl.pageWidth();
        e.height = height;
        e.align = Align::Center;
        return e;
    };
    if (Band *head = tpl.band(BandKind::PageHeader)) {
        for (Element &e : head->elements)
            e.y += headerMm;
        head->height += headerMm;
        head->elements.insert(head->elements.begin(), picture("ppImgHeader", headerField, 0, headerMm));
    }
    if (Band *foot = tpl.band(BandKind::PageFooter)) {
        foot->elements.push_back(picture("ppImgFooter", footerField, foot->height, footerMm));
        foot->height += footerMm;
    }
}

void collapseMissingPictures(Report &report, const QVariant &header, const QVariant &footer)
{
    if (pictureOf(header).isNull())
        report.collapse("ppImgHeader");
    if (pictureOf(footer).isNull())
        report.collapse("ppImgFooter");
}

} // namespace report
