/*
 * Prints, previews or writes to PDF one stock document, and holds the layout pieces that the
 * kinds' built-in templates share. A print hook or a direct PDF call makes the kind's dialog, and
 * each output command then runs through BitBtn1Click. That method picks the template file, creates
 * the default one if missing, loads the document's data, builds the report and lets the kind
 * finish it before output. The kind's constructor must end with CreateDocument, since the type and
 * template name set there drive the file choice, the report title and the log lines.
 */
#include "dlg_DocumentPrint.h"

#include "DocumentPosting.h"
#include "DocumentPrintParts.h"
#include "LedgerRules.h"
#include "PrintRefusal.h"

#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/frm_FileMain.h"
#include "shell/uni_Common.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace documents {

const QString DesignDefaultText = QStringLiteral("Default Report Not Allow To Design !");

QString DocumentPdfPath(const QString &root, int year, const QString &folder, const QString &id, QString *refusal)
{
    return DocumentPdfFile(root, year, folder, id, refusal);
}

// The element is 8 high instead of one text line, which keeps it clear of DocumentBlock, whose
// rows start at 10.
void AddDocumentTitle(report::Band &head, LayoutBuilder &b, double pageWidth, const QString &title)
{
    report::Element &e = b.label(head, 0, 0, pageWidth, title, true, "ppLblTitle");
    e.height = 8;
    e.font.size = 14;
    e.align = report::Align::Center;
}

// Fills five rows: name, three addresses, then telephone and fax side by side. The returned y is
// therefore the given y plus five line heights. Everything ends at 112 (68 + 44), left of
// DocumentBlock, which starts at 116.
double AddStoreLetterhead(report::Band &head, LayoutBuilder &b, const QString &dataset, double y)
{
    const double line = LayoutBuilder::Line;
    b.field(head, 0, y, 112, dataset, "M_DESC").font.bold = true;
    y += line;
    for (const char *f : {"M_ADDR1", "M_ADDR2", "M_ADDR3"}) {
        b.field(head, 0, y, 112, dataset, f);
        y += line;
    }
    b.label(head, 0, y, 12, "TEL :");
    b.field(head, 12, y, 44, dataset, "M_TEL");
    b.label(head, 56, y, 12, "FAX :");
    b.field(head, 68, y, 44, dataset, "M_FAX");
    return y + line;
}

// The value column takes what remains of the page: a width of 190 gives 190 - 116 - 30 = 44. The
// band and builder are kept by reference and must outlive the block.
DocumentBlock::DocumentBlock(report::Band &head, LayoutBuilder &b, double pageWidth)
    : m_head(head), m_b(b), m_valueWidth(pageWidth - X - CaptionWidth)
{
}

void DocumentBlock::skipRow()
{
    m_y += LayoutBuilder::Line;
}

void DocumentBlock::row(const QString &caption, const QString &field, const QString &format, const QString &dataset)
{
    m_b.label(m_head, X, m_y, CaptionWidth, caption, true);
    m_b.field(m_head, X + CaptionWidth, m_y, m_valueWidth, dataset, field).format = format;
    skipRow();
}

// The value column is split, 10 for the prefix and the rest for S_REFNO; with a value width of 44
// that leaves 34. The empty dataset name means the document header.
void DocumentBlock::reference(const QString &storeDataset, const QString &prefixField)
{
    m_b.label(m_head, X, m_y, CaptionWidth, "OUR REF NO :", true);
    m_b.field(m_head, X + CaptionWidth, m_y, 10, storeDataset, prefixField);
    m_b.field(m_head, X + CaptionWidth + 10, m_y, m_valueWidth - 10, "", "S_REFNO");
    skipRow();
}

// Returns the new element so the caller can set its text or format; the row has already been
// advanced by then.
report::Element &DocumentBlock::systemRow(const QString &caption, const QString &name, report::SystemValue value)
{
    m_b.label(m_head, X, m_y, CaptionWidth, caption, true);
    report::Element &e = m_b.add(m_head, report::ElementKind::System, X + CaptionWidth, m_y, m_valueWidth,
                                 LayoutBuilder::Line, name);
    e.system = value;
    skipRow();
    return e;
}

void DocumentBlock::page()
{
    systemRow("PAGE :", "ppSystemVariable1", report::SystemValue::PageOfPages).text = "%1 of %2";
}

void DocumentBlock::printDate()
{
    systemRow("PRINT DATE :", "ppSystemVariable3", report::SystemValue::PrintDate).format = "dd/mm/yyyy";
}

void DocumentBlock::statusAndKey()
{
    m_b.label(m_head, X, m_y, CaptionWidth, "STATUS/KEY :", true);
    m_b.field(m_head, X + CaptionWidth, m_y, 8, "", "S_STATUS");
    m_b.field(m_head, X + CaptionWidth + 8, m_y, m_valueWidth - 8, "", "S_STORE_KEY");
    skipRow();
}

// Sets the band's height, so call it after the other rows are placed and pass a y below the lowest
// of them. With y = 50 and a line height of 5, the remark fills 50 to 55, the band ends at 57 and
// the rule lies at 56.
void CloseDocumentHeader(report::Band &head, LayoutBuilder &b, double pageWidth, double y)
{
    b.label(head, 0, y, 20, "REMARK", true);
    b.field(head, 20, y, pageWidth - 20, "", "S_REMARK");
    y += LayoutBuilder::Line;
    head.height = y + 2;
    b.add(head, report::ElementKind::Line, 0, head.height - 1, pageWidth, 0.5, "ppLine1");
}

// The maker is moved into the returned function, which can be called repeatedly and makes a new
// dialog each time. Without a document or a current id it does nothing.
std::function<void(const PrintRequest &)> DocumentPrintHook(PrintDialogMaker make)
{
    return [make = std::move(make)](const PrintRequest &request) {
        TdmStkMain *dm = request.document;
        if (!dm || dm->CurrentId.isEmpty())
            return;
        // The status is looked up at the moment of printing. A PDF-only request skips this test.
        if (!request.directPdfOnly && !PrintAllowed(dm->Header(dm->CurrentId).status, UserHasAccess))
            return;
        std::unique_ptr<TdlgDocumentPrint> dlg =
            make(*dm, dm->CurrentId, PostingSettings::FromProgram().pdfFolder, request.parent);
        if (!dlg)
            return;
        if (request.directPdfOnly)
            dlg->DirectPdfOnly();
        dlg->exec();
    };
}

// The dialog is made but never executed, so BitBtn1Click runs without a window; messages it raises
// can still appear. Besides a missing id or root, a null dialog from the maker or a failed command
// also gives an empty result.
QString DirectPrintDocumentToPdf(const PrintDialogMaker &make, TdmStkMain &dm, const QString &id,
                                 const QString &pdfRoot)
{
    if (id.isEmpty() || pdfRoot.trimmed().isEmpty())
        return QString();
    std::unique_ptr<TdlgDocumentPrint> dlg = make(dm, id, pdfRoot, nullptr);
    if (!dlg)
        return QString();
    dlg->DirectPdfOnly();
    return dlg->BitBtn1Click(TdlgDocumentPrint::Output::Pdf);
}

// The built-in layout is saved only if no shipped template could be installed. An existing file is
// never overwritten, so a layout the user has changed stays in force.
report::Template LoadDocumentTemplate(const QString &file, const report::Template &builtIn)
{
    if (!os::fileExists(file)) {
        const QFileInfo target(file);
        if (!InstallShippedTemplate(target.path(), "Form", target.fileName()))
            report::saveTemplate(builtIn, file);
    }
    return report::loadTemplate(os::findFile(file));
}

// Built anew on each call, also as a default argument, so the pictures are those in force when the
// report is made. A kind with other elements overrides ReportFormats.
DisplayFormats DocumentDisplayFormats()
{
    DisplayFormats formats = {{"ppDBQty", QTY_PICTURE}};
    for (const char *name : {"ppDBCost", "ppDBDisc", "ppDBTotal", "ppDBGTotal", "ppDBTDisc", "ppDBNTotal"})
        formats.push_back({name, AMT_PICTURE});
    return formats;
}

// The report is given the address of the header and the datasets of data, so keep data alive for
// as long as the report is used.
std::unique_ptr<report::Report> MakeDocumentReport(const report::Template &tpl, DocumentPrintData &data,
                                                   const QString &title, const DisplayFormats &formats)
{
    auto report = std::make_unique<report::Report>(tpl, &data.header());
    for (const QString &name : data.datasetNames())
        report->addDetail(name, data.dataset(name));
    report->setTitle(title);
    report->setPrinterName(DEFAULT_PRINTER.trimmed());
    for (const auto &[element, picture] : formats)
        report->setDisplayFormat(element, picture);
    report->setCachePages(CACHE_PAGE == "T");
    return report;
}

} // namespace documents

using namespace documents;

TdlgDocumentPrint::TdlgDocumentPrint(TdmStkMain &dm, const QString &id, const QString &pdfRoot, QWidget *parent)
    : TdlgReport(parent), m_dm(dm), m_id(id), m_pdfRoot(pdfRoot)
{
    setWindowTitle("Document");
    // the printing handlers are this dialog's own; the base keeps the
    // variant list, its buttons and Cancel
    QObject::disconnect(BitBtn1, &QPushButton::clicked, this, nullptr);
    QObject::disconnect(BitBtn3, &QPushButton::clicked, this, nullptr);
    QObject::disconnect(cbDesign, &QCheckBox::clicked, this, nullptr);
    BitBtnDirectPrint = ui::makeButton(this, "BitBtnDirectPrint", "DirectPrint");
    BitBtnDirectPrint->setIcon(
        QIcon::fromTheme("application-pdf", style()->standardIcon(QStyle::SP_DriveFDIcon)));
    // Finds the button row by looking for BitBtn1 and puts DirectPrint just before BitBtn2. If
    // BitBtn2 were not in that row, indexOf would give -1 and the button would go to the end.
    for (int i = 0; i < layout()->count(); ++i)
        if (auto *row = qobject_cast<QHBoxLayout *>(layout()->itemAt(i)->layout()); row && row->indexOf(BitBtn1) >= 0)
            row->insertWidget(row->indexOf(BitBtn2), BitBtnDirectPrint);
    cbSort = ui::makeCheckBox(this, "cbSort", "Sort By Sku Code");
    auto *boxes = new QHBoxLayout;
    boxes->setObjectName("layoutTicks");
    boxes->addWidget(cbSort);
    boxes->addStretch(1);
    // Relies on the base dialog having a vertical box as its top layout; the ticks become its
    // fourth entry, counted from 0.
    static_cast<QVBoxLayout *>(layout())->insertLayout(3, boxes);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(Output::Preview); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn1Click(Output::Print); });
    connect(BitBtnDirectPrint, &QPushButton::clicked, this, [this] { BitBtn1Click(Output::Pdf); });
    // Uses clicked, which setChecked in code does not emit, so only the user's own ticks are
    // logged.
    for (QCheckBox *box : {cbDesign, cbSort})
        connect(box, &QCheckBox::clicked, this, [this] { DesignBoxClick(); });
    // the variant commands print with the templates of the ticks as they
    // stand when pressed
    for (QToolButton *b : findChildren<QToolButton *>())
        connect(b, &QToolButton::pressed, this, [this] { BeforeCommand(); });

    // Without a PDF root there is nowhere to write, so the button is hidden.
    BitBtnDirectPrint->setVisible(!m_pdfRoot.trimmed().isEmpty());
    // Held from here until FormClose or the destructor, so that loading and printing do not
    // disturb the line grid. A closed dataset is left alone.
    if (dm.tblSLedger().active())
        m_linesQuiet = std::make_unique<db::DisableControls>(dm.tblSLedger());
}

// Also releases m_linesQuiet for a dialog that was never shown, as in DirectPrintDocumentToPdf,
// where FormClose does not run.
TdlgDocumentPrint::~TdlgDocumentPrint() = default;

void TdlgDocumentPrint::CreateDocument(const QString &type, const QString &templateFile)
{
    m_type = type;
    m_templateFile = templateFile;
    ListingCreate(type, TemplateFolder(FORM, "Form"), templateFile, nullptr);
}

void TdlgDocumentPrint::SetTemplates(const QString &type, const QString &templateFile)
{
    m_type = type;
    m_templateFile = templateFile;
    setDocumentItems({type});
    setDocumentIndex(0);
}

// Variant 0 is the default template itself. Higher ones add their number to the base name: with
// A.rtm as default, variant 2 is "A 2.rtm".
QString TdlgDocumentPrint::CommandFile(int variant) const
{
    const QString folder = TemplateFolder(FORM, "Form");
    if (variant <= 0)
        return os::joinPath(folder, m_templateFile);
    return os::joinPath(folder, QFileInfo(m_templateFile).completeBaseName() + " " + QString::number(variant) + ".rtm");
}

// The year is that of today, not of the document, so printing the same document again in a later
// year writes a second file in another folder.
QString TdlgDocumentPrint::PdfFile(QString *refusal) const
{
    return DocumentPdfPath(m_pdfRoot, QDate::currentDate().year(), PdfFolder(), m_id, refusal);
}

void TdlgDocumentPrint::LogOutput(Output output)
{
    const char *action = output == Output::Preview ? "Preview" : output == Output::Print ? "Print" : "PrintDirect";
    TryWriteStockLog("#3  ", CurrentSession().UserCode(), m_type, action, AppPath, QString());
}

void TdlgDocumentPrint::DesignBoxClick()
{
    TryWriteStockLog("#3  ", CurrentSession().UserCode(), m_type, "Design", AppPath,
                     cbDesign->isChecked() ? "Tick" : "Un-Tick");
}

void TdlgDocumentPrint::DirectPdfOnly()
{
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
    BitBtn3->setEnabled(false);
}

void TdlgDocumentPrint::FormShow()
{
    TryWriteStockLog("#2  ", CurrentSession().UserCode(), windowTitle(), "Activate", AppPath, QString());
}

// The lines are released before the log is written. The parameter is left unnamed and untouched,
// so this dialog never holds up closing.
void TdlgDocumentPrint::FormClose(bool &)
{
    m_linesQuiet.reset();
    TryWriteStockLog("#2  ", CurrentSession().UserCode(), windowTitle(), "Close", AppPath, QString());
}

// Prefers the shipped template and falls back on the kind's own layout for that file name. Both
// ways report true.
bool TdlgDocumentPrint::CreateTemplateWhenMissing(const QString &defaultFile)
{
    const QFileInfo target(defaultFile);
    if (InstallShippedTemplate(target.path(), "Form", target.fileName()))
        return true;
    report::saveTemplate(BuiltInLayout(target.fileName()), defaultFile);
    return true;
}

// Returns a path only for a PDF that was written; a refusal, an error, a design command, a preview
// and a print all return an empty string.
QString TdlgDocumentPrint::BitBtn1Click(Output output)
{
    // Must come first: a kind may call SetTemplates here, and CommandFile below reads the template
    // name it sets.
    BeforeCommand();
    const int variant = CBoxReport->currentIndex();
    // Blocks designing of the default template only; the numbered variants can still be opened in
    // the designer.
    if (DEFAULT_REPORT_DESIGN == "F" && cbDesign->isChecked() && variant == 0) {
        ui::showInfo(DesignDefaultText);
        return QString();
    }
    const QString file = CommandFile(variant);
    QString written;
    ui::RunGuarded([&] {
        // Only the default template is created when missing; a numbered variant must already
        // exist.
        if (variant == 0 && !os::fileExists(file))
            CreateTemplateWhenMissing(file);
        report::Template tpl;
        try {
            tpl = report::loadTemplate(os::findFile(file));
        } catch (const report::ReportError &e) {
            ui::showError(e.message());
            return;
        }
        // With the tick set, Preview, Print and DirectPrint alike open the designer and print
        // nothing. The template has been loaded by now, so one that fails to load never gets this
        // far.
        if (cbDesign->isChecked()) {
            OpenReportDesigner(os::findFile(file), this);
            return;
        }
        QString pdf;
        // The path is settled before any data is loaded, so a refused id ends the command early.
        if (output == Output::Pdf) {
            QString refusal;
            pdf = PdfFile(&refusal);
            if (pdf.isEmpty()) {
                ui::showError(refusal);
                return;
            }
        }
        // Declared before the report so that it is destroyed after it.
        std::unique_ptr<DocumentPrintData> data = MakeData();
        data->Load(m_id, cbSort->isChecked());
        std::unique_ptr<report::Report> report = MakeDocumentReport(tpl, *data, m_type, ReportFormats());
        // The kind's last chance to set handlers; they must be in place before the report is
        // output.
        PrepareDocument(*report, *data);
        switch (output) {
        case Output::Preview:
            LogOutput(output);
            ReportOutput::instance().preview(*report, this);
            break;
        case Output::Print:
            LogOutput(output);
            if (!ReportOutput::instance().print(*report))
                ui::showError("Print Failed !\r\nThe report could not be printed.");
            break;
        case Output::Pdf:
            // The year and kind folders may not exist yet, for example at the first PDF of a year.
            QDir().mkpath(QFileInfo(pdf).absolutePath());
            report->renderPdf(pdf);
            LogOutput(output);
            // Set last, so an exception while rendering leaves the result empty.
            written = pdf;
            break;
        }
    });
    return written;
}
