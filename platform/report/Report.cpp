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
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <algorithm>
#include <map>

namespace report {

namespace {

QPageLayout pageLayout(const Template &t)
{
    const QPageSize size(t.page.paper == Paper::Letter ? QPageSize::Letter : QPageSize::A4);
    return QPageLayout(size, t.page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void writeText(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || (f.write(text.toUtf8()), !f.commit()))
        throw ReportError(QStringLiteral("The file %1 cannot be written: %2")
                              .arg(QDir::toNativeSeparators(path), f.errorString()));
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
    return m_engine->tpl;
}

void Report::addDetail(const QString &name, db::Dataset *dataset)
{
    m_engine->details.insert(name.toUpper(), dataset);
    m_engine->invalidate();
}

bool Report::setLabel(const QString &name, const QString &text)
{
    Element *e = m_engine->tpl.findElement(name);
    if (!e)
        return false;
    e->text = text;
    m_engine->invalidate();
    return true;
}

bool Report::setVisible(const QString &name, bool visible)
{
    Element *e = m_engine->tpl.findElement(name);
    if (!e)
        return false;
    e->visible = visible;
    m_engine->invalidate();
    return true;
}

bool Report::setDisplayFormat(const QString &name, const QString &format)
{
    Element *e = m_engine->tpl.findElement(name);
    if (!e)
        return false;
    e->format = format;
    m_engine->invalidate();
    return true;
}

bool Report::setHeight(const QString &name, double mm)
{
    Element *e = m_engine->tpl.findElement(name);
    if (!e)
        return false;
    e->height = std::max(0.0, mm);
    m_engine->invalidate();
    return true;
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

int Report::pageCount()
{
    return int(m_engine->pages().size());
}

void Report::renderPdf(const QString &path)
{
    m_engine->pages();   // layout errors before the file is touched
    QDir().mkpath(QFileInfo(path).absolutePath());
    QPdfWriter pdf(path);
    pdf.setTitle(m_engine->title);
    pdf.setCreator(QStringLiteral("Dravlin"));
    pdf.setResolution(1200);
    pdf.setPageLayout(pageLayout(m_engine->tpl));
    m_engine->paintAll(pdf, pdf.resolution() / 25.4);
    if (!QFileInfo(path).exists() || QFileInfo(path).size() == 0)
        throw ReportError(QStringLiteral("The file %1 cannot be written.").arg(QDir::toNativeSeparators(path)));
}

bool Report::print(const QString &printerName, int copies)
{
    QPrinterInfo info = printerName.trimmed().isEmpty() ? QPrinterInfo::defaultPrinter()
                                                        : QPrinterInfo::printerInfo(printerName.trimmed());
    if (info.isNull())
        return false;
    m_engine->pages();
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(m_engine->title);
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(m_engine->tpl));
    printer.setCopyCount(std::max(1, copies));
    try {
        m_engine->paintAll(printer, printer.resolution() / 25.4);
    } catch (const ReportError &) {
        return false;
    }
    return printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

void Report::exportCsv(const QString &path)
{
    Engine &e = *m_engine;
    const Band *detail = nullptr;
    for (const Band &b : e.tpl.bands)
        if (b.kind == BandKind::Detail) {
            detail = &b;
            break;
        }
    std::vector<const Element *> cols;
    if (detail)
        for (const Element &el : detail->elements)
            if (el.kind == ElementKind::Field && el.aggregate == Aggregate::None && el.dataset.isEmpty())
                cols.push_back(&el);
    std::stable_sort(cols.begin(), cols.end(), [](const Element *a, const Element *b) {
        return std::abs(a->y - b->y) > 1 ? a->y < b->y : a->x < b->x;
    });
    QString out;
    QStringList head;
    for (const Element *c : cols)
        head << csvCell(c->field);
    out += head.join(',') + "\r\n";
    if (e.main) {
        if (!e.main->active())
            throw ReportError(QStringLiteral("Report %1: its dataset is not open.").arg(e.tpl.name));
        const int saved = e.main->row();
        e.main->first();
        while (!e.main->eof()) {
            QStringList line;
            for (const Element *c : cols)
                line << csvCell(e.fieldText(*c, *e.main, e.main->row()));
            out += line.join(',') + "\r\n";
            const int row = e.main->row();
            e.main->next();
            if (e.main->row() == row)
                break;
        }
        if (saved >= 0)
            e.main->setRow(saved);
    }
    writeText(path, out);
}

void Report::exportText(const QString &path)
{
    // Texts of each page placed on a character grid: a line per 4 mm, a
    // column per 2 mm, as a fixed-pitch printer would put them.
    const auto &pages = m_engine->pages();
    const double left = m_engine->tpl.page.marginLeft;
    const double top = m_engine->tpl.page.marginTop;
    QString out;
    for (size_t p = 0; p < pages.size(); ++p) {
        std::map<int, std::vector<const Item *>> lines;
        for (const Item &it : pages[p].items)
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
        if (p + 1 < pages.size())
            out += '\f';
    }
    writeText(path, out);
}

void Report::preview(QWidget *parent)
{
    m_engine->pages();
    PreviewWindow w(*this, parent);
    w.showMaximized();
    w.exec();
}

} // namespace report
