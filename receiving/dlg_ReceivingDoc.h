#pragma once
// The receiving note's print dialog ("Document"): the document print
// dialog with the note's serial-number variant ("SN Tracking": the
// "Receiving With Serial Number" type, "Receiving SN.rtm", each line's
// serials under it), the purchase-order fields of the page header (hidden
// for a note without an order) and its PDF folder. It is the receiving
// kind's print hook; the posting's PDF copy is written without a window
// by WriteReceivingPdf.
#include "documents/DocumentKind.h"
#include "documents/DocumentPrintParts.h"
#include "documents/dlg_DocumentPrint.h"

#include <QHash>
#include <functional>

class QCheckBox;
class TdmReceiving;

namespace receiving {

extern const QString ReceivingPrintType;     // "Receiving"
extern const QString ReceivingSerialType;    // "Receiving With Serial Number"

// The template of a type: "Receiving.rtm" or "Receiving SN.rtm".
QString ReceivingTemplateFile(bool serials);
// The built-in layouts, also the content of the shipped templates.
report::Template ReceivingLayout(bool serials);

// A line's serial memo: each serial padded to `length`, a row break after
// every `column` serials; rows counts full rows plus one for a partial row,
// height is 0.15 report units (inches) per row.
using SerialMemo = documents::SerialMemoText;
inline constexpr auto &LineSerialMemo = documents::SerialMemo;

// The datasets of the printed note: the header with PurchaseDate (the date
// of the order in S_REFNO_CALL), the lines by S_PLULINKID when sorted by
// item, and with serials each line's SerialMemo.
class ReceivingPrintData : public documents::DocumentPrintData {
public:
    ReceivingPrintData(db::Database sys, db::Database app, db::Database stk, bool serials, int snColumn,
                       int snLength);

protected:
    QString HeaderSql() const override;
    QString SkuOrder() const override { return QStringLiteral("S_ID, S_PLULINKID, S_LINKCODE"); }
    QStringList ExtraLineColumns() const override;
    void AddLineValues(const PrintLine &line, db::Row &out) override;

private:
    bool m_serials;
    int m_column, m_length;
    QString m_serialsOf;
    QHash<QString, QStringList> m_lineSerials;   // "seq|key" -> serials
};

// The report's handlers: the purchase-order fields hidden for a note
// without an order, "SN : " and the serial memo only on lines with
// serials, "Continue To Next..." on every page but the last and the totals
// on the last page only.
void AttachReceivingPrintHandlers(report::Report &report, documents::DocumentPrintData &data);

// The print hook of the receiving kind.
std::function<void(const documents::PrintRequest &)> ReceivingPrintDialog();
// Writes the note's PDF to `file` as DirectPrint does (plain variant, line
// order), without a window; false when nothing was written.
bool WriteReceivingPdf(TdmReceiving &dm, const QString &id, const QString &file);

} // namespace receiving

class TdlgReceivingDoc : public TdlgDocumentPrint {
    Q_OBJECT
public:
    TdlgReceivingDoc(TdmReceiving &dm, const QString &id, const QString &pdfRoot, QWidget *parent = nullptr);
    ~TdlgReceivingDoc() override;

    QCheckBox *cbTracking = nullptr;   // "SN Tracking"

    // "T" the serial-number variant, "F" the plain one.
    void SetDocumentType(const QString &flag);
    int SnColumn() const { return m_snColumn; }
    int SnLength() const { return m_snLength; }
    bool Tracking() const;

protected:
    QString PdfFolder() const override;
    report::Template BuiltInLayout(const QString &templateFile) const override;
    std::unique_ptr<documents::DocumentPrintData> MakeData() override;
    void PrepareDocument(report::Report &report, documents::DocumentPrintData &data) override;
    void BeforeCommand() override;

private:
    TdmReceiving &m_receiving;
    int m_snColumn = 0, m_snLength = 0;
};
