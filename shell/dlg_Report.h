#pragma once
// `TdlgReport`: the base of every listing dialog ("TdlgStoreGroupDoc",
// "TdlgUserGroupDoc", ...), and the bookkeeping of report variants in
// Report.ini of the program folder.
//
// A report variant is a copy of a listing's default template that users may
// redesign and name. Variant n of a listing lives in prefix + n + ".rtm"
// (prefix = template folder + "/" + template base name + " "); Report.ini
// holds one section per listing: REPORT_COUNT, the names "1" ... "n" and
// DEFAULT_REPORT (the index selected when the dialog opens, 0 = "Default
// Format"). Variants are never deleted or renumbered.
//
// A listing derives from TdlgReport and, in its constructor, calls
// ListingCreate with its section name, template folder and file name and the
// master window's dataset; it overrides CreateTemplateWhenMissing when it can
// lay out its default template itself, and PrepareReport to fill labels of
// its own. Everything else (variant buttons, preview, print, designer, the
// guards and messages, the log lines) is done here.
#include "platform/db/Dataset.h"
#include "platform/report/Report.h"
#include "platform/ui/ModalDialog.h"

#include <QStringList>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// Reads or writes one key of Report.ini in folder (created empty first when
// missing). Mode "R": the value, or empty text; "RC": the value, or "0";
// "W": writes value and returns empty text; any other mode does nothing.
// A Report.ini that cannot be created or written throws std::runtime_error.
QString ReportIni(const QString &folder, const QString &section, const QString &key,
                  const QString &value, const QString &mode);

// Creates a variant's template file as a copy of the default template.
// Missing default: the error "Default Report Not Exists !..." and false.
// Existing new file: the information "Report Exists ! ..." and true (kept).
// A copy that fails is shown as an error and gives false.
bool CopyDefaultReport(const QString &defaultFile, const QString &newFile);

// The folder of a kind of template: the setting (LISTING, FORM or MISC) when
// it names one, else the program folder's "reports/<kind>" where the shipped
// templates are copied ("Listing", "Form", "Misc").
QString TemplateFolder(const QString &setting, const QString &kind);

// Copies the shipped template (program folder's reports/<kind>/<fileName>)
// into the template folder when the folder lacks it. True when the file is
// there afterwards.
bool InstallShippedTemplate(const QString &folder, const QString &kind, const QString &fileName);

// How a listing's report reaches the user: the preview window, the printer,
// the designer. The program uses the report engine's own; tests install a
// recording one (install(nullptr) goes back to the engine's).
class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    virtual void preview(report::Report &report, QWidget *parent);
    // Opens the print dialog (a printer or a PDF file) and prints; false
    // when printing failed, true when printed or the dialog was cancelled.
    virtual bool print(report::Report &report);
    // Opens the designer modally on the file; true when it was saved.
    virtual bool design(const QString &templateFile, QWidget *parent, const QStringList &fields);

    static ReportOutput &instance();
    static void install(ReportOutput *output);
};

// The one way into the report designer, for every window that offers it (the
// listings, the documents' print dialogs, the marketplace manager): the
// logged-in user's right SDESIG is looked up now; without it the information
// "Access Denied !" + "User was not allow to entry this section (LEVEL)."
// and false. With it the installed output's designer opens modally on the
// file; true when the template was saved. A window whose report has a
// built-in layout gives it: written to the file first when there is none.
bool OpenReportDesigner(const QString &templateFile, QWidget *parent, const QStringList &fields = {},
                        const std::optional<report::Template> &builtIn = std::nullopt);

class TdlgReport : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgReport(QWidget *parent = nullptr);
    ~TdlgReport() override;

    // ---- controls ----
    QGroupBox *rgDocument = nullptr;       // "Document Type"
    QComboBox *CBoxReport = nullptr;       // "Default Format", then the variants
    QLineEdit *edtReport = nullptr;        // variant name; tool tip "N", "R" or empty
    QToolButton *SBtnSave = nullptr;
    QToolButton *SBtnCancel = nullptr;
    QToolButton *SBtnDefault = nullptr;
    QToolButton *SBtnRename = nullptr;
    QToolButton *SBtnNew = nullptr;
    QPushButton *BitBtn1 = nullptr;        // Preview
    QPushButton *BitBtn3 = nullptr;        // Print
    QPushButton *BitBtn2 = nullptr;        // Cancel
    QCheckBox *cbDesign = nullptr;         // "Report Designer"

    // ---- document types (the radio group) ----
    void setDocumentItems(const QStringList &items);
    QStringList documentItems() const;
    int documentIndex() const;             // -1 when none is chosen
    void setDocumentIndex(int index);
    QString DocumentType() const;          // the chosen item's text

    // ---- the listing ----
    // The creation steps of a listing: disables the grids of the master
    // table while the dialog lives, turns off the designer, New Report and
    // Rename without the access code SDESIG, makes the section name the only
    // document type, sets the default template (folder + "/" + fileName) and
    // the variant prefix, and fills the variant list (mode "D").
    void ListingCreate(const QString &section, const QString &folder, const QString &fileName,
                       db::Dataset *dataset);
    const QString &SectionName() const { return m_section; }
    const QString &DefaultTemplate() const { return m_defaultTemplate; }
    const QString &VariantPrefix() const { return m_prefix; }
    db::Dataset *Dataset() const { return m_dataset; }
    // The template file of a variant (0: the default template).
    QString VariantFile(int index) const;
    // Fills CBoxReport: "D" selects DEFAULT_REPORT, "L" the last item, a
    // number that index.
    void FillReportList(const QString &mode);
    // Edit mode: the name box is shown in place of the list.
    bool inEditMode() const;

    // ---- handlers ----
    void BitBtn1Click();                   // Preview
    void BitBtn3Click();                   // Print
    void BitBtn2Click();                   // Cancel: closes
    void cbDesignClick();
    // One handler for the five variant buttons; the sender tells them apart.
    void SBtnNewClick(QObject *sender);

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

    // Creates the default template file when it is missing (a listing that
    // can lay out its template overrides it). Returns true when it did.
    virtual bool CreateTemplateWhenMissing(const QString &defaultFile) { return false; }
    // Listing-specific settings of the loaded report before it is output.
    virtual void PrepareReport(report::Report &report) {}
    // Prints a document type other than item 0 (none in the base).
    virtual void PrintDocument(int index, bool toPrinter) {}
    // The fields the designer offers: the dataset's (a listing whose print
    // reads fewer columns than it has offers them all).
    virtual QStringList DesignerFields() const { return m_dataset ? m_dataset->fieldNames() : QStringList(); }

    // A listing whose print handler runs the base Print step for both
    // buttons: it logs "Print" for Preview too and lets the default
    // template be designed whatever DEFAULT_REPORT_DESIGN says. Off by default.
    void setPrintStepForBoth(bool on) { m_printStepForBoth = on; }
    bool printStepForBoth() const { return m_printStepForBoth; }

    // Writes an activity-log line of the logged-in user.
    void WriteLog(const QString &kind, const QString &caption, const QString &action,
                  const QString &text = QString());

private:
    void buildWindow();
    void PreviewClick(bool toPrinter);
    void setEditMode(bool editing);
    void SaveVariant();

    QList<QRadioButton *> m_documents;
    QString m_section, m_defaultTemplate, m_prefix;
    db::Dataset *m_dataset = nullptr;
    std::unique_ptr<db::DisableControls> m_controlsOff;
    bool m_printStepForBoth = false;
};
