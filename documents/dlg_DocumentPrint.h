#pragma once
// The print dialog ("Document") of a stock document kind: the variants of
// the kind's document type in Report.ini, Preview, Print, DirectPrint to
// the document's PDF file under the PDF root, "Sort By Sku Code" and the
// designer for users holding SDESIG. A kind gives its document type, its
// templates, its PDF folder, its built-in layout, its datasets and the
// report handlers; the commands and their rules are written once here.
#include "DocumentKind.h"
#include "DocumentPrintData.h"
#include "dm_StkMain.h"

#include "platform/db/Dataset.h"
#include "platform/report/Report.h"
#include "shell/dlg_Report.h"

#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class TdlgDocumentPrint;

namespace documents {

extern const QString DesignDefaultText;   // "Default Report Not Allow To Design !"

// <root>/Y<year>/<folder>/<S_ID>.pdf; empty (with *refusal) when the id
// cannot be a file name.
QString DocumentPdfPath(const QString &root, int year, const QString &folder, const QString &id, QString *refusal);

// The template of a printed document: the file in the FORM folder, the
// shipped one or the built-in layout written there first when missing.
report::Template LoadDocumentTemplate(const QString &file, const report::Template &builtIn);

// Display formats of report elements: element name, picture.
using DisplayFormats = std::vector<std::pair<QString, QString>>;
// The installation's pictures of the line and total fields.
DisplayFormats DocumentDisplayFormats();

// The report over a document's datasets with the given display formats.
std::unique_ptr<report::Report> MakeDocumentReport(const report::Template &tpl, DocumentPrintData &data,
                                                   const QString &title,
                                                   const DisplayFormats &formats = DocumentDisplayFormats());

class LayoutBuilder;

// ---- the page header of a printed document, shared by the kinds' layouts ----
// The title across the top of the page (ppLblTitle), large, bold, centred.
void AddDocumentTitle(report::Band &head, LayoutBuilder &b, double pageWidth, const QString &title);
// The letterhead of the store in `dataset` from y: its name in bold, three
// address lines, telephone and fax. The y below it.
double AddStoreLetterhead(report::Band &head, LayoutBuilder &b, const QString &dataset, double y);
// The document's block on the right of the page header, a row at a time:
// captions in bold, values beside them.
class DocumentBlock {
public:
    static constexpr double X = 116, CaptionWidth = 30, Top = 10;
    DocumentBlock(report::Band &head, LayoutBuilder &b, double pageWidth);
    double valueWidth() const { return m_valueWidth; }
    double y() const { return m_y; }
    // Moves below a row the kind wrote itself.
    void skipRow();
    // A caption and a field of the header (or of `dataset`).
    void row(const QString &caption, const QString &field, const QString &format = QString(),
             const QString &dataset = QString());
    // "OUR REF NO :": the store's prefix field and S_REFNO.
    void reference(const QString &storeDataset, const QString &prefixField);
    void page();           // "PAGE :" n of m
    void printDate();      // "PRINT DATE :"
    void statusAndKey();   // "STATUS/KEY :" S_STATUS and S_STORE_KEY

private:
    // A caption and a value the report gives (page, print date).
    report::Element &systemRow(const QString &caption, const QString &name, report::SystemValue value);
    report::Band &m_head;
    LayoutBuilder &m_b;
    double m_valueWidth, m_y = Top;
};
// "REMARK" with the header's S_REMARK across the page at y; the band ends
// below it with its rule (ppLine1).
void CloseDocumentHeader(report::Band &head, LayoutBuilder &b, double pageWidth, double y);

// Makes a kind's print dialog on the document `id` of its module; null for
// a module of another kind.
using PrintDialogMaker = std::function<std::unique_ptr<TdlgDocumentPrint>(
    TdmStkMain &dm, const QString &id, const QString &pdfRoot, QWidget *parent)>;
// A kind's print hook: the open document's dialog, modal, under the
// installation's PDF root; a document not yet posted is refused first
// unless only its PDF is asked for (then only DirectPrint is usable).
std::function<void(const PrintRequest &)> DocumentPrintHook(PrintDialogMaker make);
// Writes the document's PDF as DirectPrint does, without showing the
// dialog; the file written, empty when none (no id, no PDF root).
QString DirectPrintDocumentToPdf(const PrintDialogMaker &make, TdmStkMain &dm, const QString &id,
                                 const QString &pdfRoot);

} // namespace documents

class TdlgDocumentPrint : public TdlgReport {
    Q_OBJECT
public:
    ~TdlgDocumentPrint() override;

    QPushButton *BitBtnDirectPrint = nullptr;   // "DirectPrint"
    QCheckBox *cbSort = nullptr;                // "Sort By Sku Code"

    enum class Output { Preview, Print, Pdf };
    // Preview, Print and DirectPrint; the PDF written (Pdf only).
    QString BitBtn1Click(Output output);
    // The designer tick and the other ticks: the "Design" log line.
    virtual void DesignBoxClick();
    // Only DirectPrint usable, as "DirectPrint To PDF" opens the dialog.
    void DirectPdfOnly();
    // The document type of the next command (section, log caption) and
    // its default template's file name.
    const QString &PrintType() const { return m_type; }
    const QString &TemplateFile() const { return m_templateFile; }
    // The template file of a variant for the next command.
    QString CommandFile(int variant) const;
    // The PDF file the document goes to: <root>/Y<year>/<PdfFolder>/<id>.pdf;
    // empty (with *refusal) when refused.
    virtual QString PdfFile(QString *refusal) const;

protected:
    TdlgDocumentPrint(TdmStkMain &dm, const QString &id, const QString &pdfRoot, QWidget *parent);
    // The kind's constructor ends with this: the type list, the templates
    // and the variants.
    void CreateDocument(const QString &type, const QString &templateFile);
    // The type and templates of the next command; the variant list keeps
    // the type it was loaded with.
    void SetTemplates(const QString &type, const QString &templateFile);

    // ---- the kind's part ----
    virtual QString PdfFolder() const = 0;
    virtual report::Template BuiltInLayout(const QString &templateFile) const = 0;
    virtual std::unique_ptr<documents::DocumentPrintData> MakeData() = 0;
    // Handlers and settings of the report before it is output.
    virtual void PrepareDocument(report::Report &report, documents::DocumentPrintData &data) = 0;
    // Before every command (Preview, Print, DirectPrint, the variant buttons).
    virtual void BeforeCommand() {}
    // The display formats of the report's elements.
    virtual documents::DisplayFormats ReportFormats() const { return documents::DocumentDisplayFormats(); }
    // The log line of an output: before a preview or print, after the PDF.
    virtual void LogOutput(Output output);

    void FormShow() override;
    void FormClose(bool &canClose) override;
    bool CreateTemplateWhenMissing(const QString &defaultFile) override;

    TdmStkMain &m_dm;
    QString m_id, m_pdfRoot;

private:
    QString m_type, m_templateFile;
    std::unique_ptr<db::DisableControls> m_linesQuiet;
};
