#pragma once
// The print dialog ("Document") of the five movement documents: one dialog
// driven by a table of members (PrintMembers), one row per document kind.
// It keeps named variants of each document type's template in Report.ini,
// previews, prints, writes the document's PDF into its kind's folder under
// the PDF root, and opens the designer for users holding SDESIG.
//
// A document window calls ShowMovementPrint from its print command (status
// and right checked there) and from its direct-PDF command; a posting that
// prints its PDF afterwards calls DirectPrintMovementToPdf.
#include "MovementKinds.h"

#include "documents/DocumentPrintData.h"
#include "documents/DocumentPrintParts.h"
#include "documents/dlg_DocumentPrint.h"
#include "platform/db/MemoryDataset.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"
#include "shell/dlg_Report.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QRadioButton;
class TdmMovement;

namespace movements {

// A display format of a report element: the element and which picture it takes.
enum class Picture { Quantity, Cost, Amount };
struct ElementFormat {
    QString element;
    Picture picture;
};

// What the line columns of the built-in layout show.
using documents::LineColumn;

// One document type of a member (A has two: by quantity, by average cost).
struct PrintType {
    QString choice;            // radio caption before the type is chosen ("Adjustment (Quantity)")
    QString title;             // Report.ini section, log caption, radio caption
    QString base;              // template base name
    QString snTitle, snBase;   // the serial-number form; empty: none
    QString report;            // report component name ("ppRAdjustment")
    QString banner;            // printed title ("A D J U S T M E N T")
    QString subBanner;         // printed under it ("[ Q u a n t i t y ]")
    bool yearFolder = true;    // PDF under root/Y<year>/<kind folder>
    bool logsPreviewAndPrint = true;
    QString serialMemo, serialLabel;   // the line's serial memo and its label; empty: none
    std::vector<LineColumn> columns;
    std::vector<ElementFormat> formats;
};

struct PrintMember {
    QString letter;
    QString dialogClass;       // TdlgAdjustmentDoc
    std::vector<PrintType> types;
    QString storeText;         // MAS_STORE field of the kind's store text (M_ADJUST)
    QString partyBlock;        // "" none, "SUPPLIER" (E, N), "STORETO" (O)
    bool storeKeyBlock = false;      // the store of keying printed and positioned
    QString userCaption;       // "PREPARE BY" / "RETURN BY"
    QString userField;         // S_USER / S_SALESPERSON
    QStringList signatures;    // footer signature captions
    bool serialNames = false;  // serial-number form of the title ("SN Tracking" box)
    bool continuationMark = false;
    bool totals = false;       // the three footer totals
    bool totalsLastPageOnly = false;
    bool pdfNameWithInvoice = false;   // invoice number (first "/" removed) + "-" + S_ID
    bool logsActivateAndDesign = true; // "Activate" and the three boxes' "Design" lines
    bool logsPrintDirect = false;
    bool snTrackingBox = true; // "SN Tracking" offered when SERIAL_NUMBER is "T"
    bool listingLogLines = false;   // the listing dialog's activity-log lines first (C)
};

const std::vector<PrintMember> &PrintMembers();
const PrintMember *PrintMemberOf(const QString &letter);

// The refusal of the print command: empty when the user may print (the
// right PRUNPS, or a posted or locked document).
using documents::PrintRefusal;
using documents::PrintRefusalText;

// The serial numbers of one line as printed: each trimmed and padded or cut
// to width, a line break after every perRow of them.
inline QString SerialMemoText(const QStringList &serials, int perRow, int width)
{
    return documents::SerialMemo(serials, perRow, width).printed();
}
// Printed lines of that text, and the memo height in millimetres (0.15 inch a line).
using documents::SerialMemoLines;
using documents::SerialMemoHeightMm;

// The PDF file of a document by the documents' shared rule: root, the year
// folder when the type has one, the kind's folder and the name; empty with
// *refusal set when the name would leave that folder (a separator or ".." in
// it) or the root is blank.
QString MovementPdfPath(const PrintMember &member, int type, const QString &root, const QString &kindFolder,
                        int year, const QString &id, const QString &invoiceNo, QString *refusal);
// The name of an E or N file: the invoice number trimmed with its first "/"
// removed, "-", S_ID; S_ID alone for a blank invoice number.
QString InvoicePdfName(const QString &invoiceNo, const QString &id);

// The default template of a member's type.
report::Template BuiltInLayout(const PrintMember &member, int type, bool serialForm);

// The datasets a document's report walks, read once from the databases:
// the shared document datasets from the kind's tables (the user of the
// member's user field), DBStoreTo, and on each line its count ("n)"), its
// unit (UOM) and its serial text (SN_TEXT).
class MovementPrintData : public documents::DocumentPrintData {
public:
    MovementPrintData(const MovementDescription &kind, db::Database sys, db::Database app, db::Database stk);
    // How the lines' serials are written; withSerials false leaves SN_TEXT empty.
    void SetSerials(int serialsPerRow, int serialWidth, bool withSerials);
    using DocumentPrintData::Load;
    // Reads the document; sortBySku orders the lines by item code.
    void Load(const QString &id, bool sortBySku, int serialsPerRow, int serialWidth, bool withSerials);
    QStringList datasetNames() const override;
    db::Dataset *dataset(const QString &name) override;

protected:
    QString HeaderSql() const override;
    QString LineTable() const override;
    QString UserField() const override;
    void BeforeLines(const QString &id) override;
    QStringList ExtraLineColumns() const override;
    void AddLineValues(const PrintLine &line, db::Row &out) override;

private:
    const MovementDescription &m_kind;
    std::unique_ptr<db::Query> m_storeTo;
    int m_serialsPerRow = 1, m_serialWidth = 20;
    bool m_withSerials = false;
    std::map<std::pair<int, QString>, QStringList> m_serials;   // (seq, key) -> serials
};

// The report's handlers of a member: the continuation mark, the return's
// last-page totals, the serial memo under each line; the store's letterhead
// pictures it lacks take no room.
void AttachPrintHandlers(report::Report &report, const PrintMember &member, int type, MovementPrintData &data);

enum class PrintMode {
    Dialog,      // the print command: refused for an unposted document without PRUNPS
    DirectPdf,   // the direct-PDF command: only "Print - PDF" usable, no checks
};

} // namespace movements

class TdlgMovementDoc : public TdlgDocumentPrint {
    Q_OBJECT
public:
    // The dialog of the open document of dm (its CurrentId); pdfRoot: the
    // window's PDF folder (blank hides "Print - PDF").
    TdlgMovementDoc(TdmMovement &dm, const QString &pdfRoot, QWidget *parent = nullptr);
    ~TdlgMovementDoc() override;

    const movements::PrintMember &member() const { return m_member; }
    // The chosen type's names as printed and kept in Report.ini.
    QString Title() const { return m_title; }
    QString TemplateBase() const { return m_base; }
    int TypeIndex() const { return m_type; }

    // ---- controls beyond the base ----
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr;   // A only
    QPushButton *BitBtn4 = nullptr;        // "Print - PDF" (the base's direct-PDF button)
    QCheckBox *cbSN = nullptr;             // "SN Tracking"

    // ---- handlers (Preview, Print and Print - PDF: the base's BitBtn1Click) ----
    void RadioButton1Click();
    void DesignBoxClick() override;
    // The PDF file this document goes to (empty: refused, see message).
    QString PdfFile(QString *refusal) const override;

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;
    bool CreateTemplateWhenMissing(const QString &defaultFile) override;
    QString PdfFolder() const override;
    report::Template BuiltInLayout(const QString &templateFile) const override;
    std::unique_ptr<documents::DocumentPrintData> MakeData() override;
    void PrepareDocument(report::Report &report, documents::DocumentPrintData &data) override;
    documents::DisplayFormats ReportFormats() const override;
    void LogOutput(Output output) override;

private:
    void DeriveNames();

    TdmMovement &m_dm;
    const movements::PrintMember &m_member;
    int m_type = 0;
    QString m_title, m_base;
    int m_serialsPerRow = 1, m_serialWidth = 20;
};

namespace movements {
// Opens the print dialog of the open document of dm modally. Dialog mode
// refuses an unposted document without PRUNPS (error box, false).
// The kind's print hook for the document windows' Print and "DirectPrint To
// PDF" commands; empty for a kind without a print member.
std::function<void(const documents::PrintRequest &)> MovementPrintDialog(const QString &letter);
bool ShowMovementPrint(QWidget *parent, const MovementDescription &kind, TdmMovement &dm, PrintMode mode,
                       const QString &pdfRoot);
// Writes the open document's PDF as "Print - PDF" does, without showing the
// dialog (the variant marked default); the file written, empty when none.
QString DirectPrintMovementToPdf(const MovementDescription &kind, TdmMovement &dm, const QString &pdfRoot);
} // namespace movements
