#pragma once
// The print dialogs ("Document") of the quotation and the sales order:
// variants of "Quotation" / "Sales Order" in Report.ini, Preview, Print,
// Print - PDF to the document's PDF file under the PDF root, "Sort By Sku
// Code" and the designer for users holding SDESIG. They are the kinds'
// print hooks: the window's print button and "DirectPrint To PDF" open
// them, and a posting's PDF copy prints through them unseen.
#include "documents/DocumentKind.h"
#include "documents/DocumentPrintData.h"
#include "documents/dlg_DocumentPrint.h"
#include "platform/report/Report.h"

#include <functional>
#include <memory>

namespace sales {

class TdmSalesDocument;

extern const QString QuotationPrintTitle;    // "Quotation"
extern const QString SalesOrderPrintTitle;   // "Sales Order"
// The document type of a letter.
QString PrintTitleOf(const QString &letter);

// The built-in layouts, also the content of the shipped templates.
report::Template QuotationLayout();
report::Template SalesOrderLayout();

// The printed document's datasets with the customer (DBCustomer), the
// order's net balance (NETBALANCE: S_NETTOTAL - S_DEPOSIT) and its
// quotation's date (QUOTATIONDATE) and the output tax sums (S_GST_AMT_O,
// S_GST_TAX_O) of the four tax groups.
class SalesPrintData : public documents::DocumentPrintData {
public:
    using DocumentPrintData::DocumentPrintData;
    QStringList datasetNames() const override;
    db::Dataset *dataset(const QString &name) override;

protected:
    QString HeaderSql() const override;
    void BeforeLines(const QString &id) override;

private:
    std::unique_ptr<db::Query> m_customer;
};

// The report's handlers: totals and tax summary on the last page only,
// "Continue To Next..." on the others; an order without a quotation
// prints no quotation reference.
void AttachSalesPrintHandlers(const QString &letter, report::Report &report, documents::DocumentPrintData &data);

// The print hook of the letter.
std::function<void(const documents::PrintRequest &)> SalesPrintDialog(const QString &letter);
// Writes the document's PDF as "Print - PDF" does, without showing the
// dialog; the file written, empty when none.
QString DirectPrintSalesToPdf(TdmSalesDocument &dm, const QString &id, const QString &pdfRoot);

} // namespace sales

class TdlgSalesDocPrint : public TdlgDocumentPrint {
    Q_OBJECT
public:
    TdlgSalesDocPrint(sales::TdmSalesDocument &dm, const QString &id, const QString &pdfRoot, QWidget *parent = nullptr);
    ~TdlgSalesDocPrint() override;

protected:
    QString PdfFolder() const override;
    report::Template BuiltInLayout(const QString &) const override;
    std::unique_ptr<documents::DocumentPrintData> MakeData() override;
    void PrepareDocument(report::Report &report, documents::DocumentPrintData &data) override;
    documents::DisplayFormats ReportFormats() const override;

private:
    QString m_letter;
};

// The quotation's print dialog.
class TdlgQuotationDoc : public TdlgSalesDocPrint {
    Q_OBJECT
public:
    using TdlgSalesDocPrint::TdlgSalesDocPrint;
};
// The sales order's print dialog.
class TdlgSalesOrderDoc : public TdlgSalesDocPrint {
    Q_OBJECT
public:
    using TdlgSalesDocPrint::TdlgSalesDocPrint;
};
