#pragma once
// The purchase order's print dialog ("Document"): variants of "Purchase
// Order" in Report.ini, Preview, Print, DirectPrint to the order's PDF file
// under the PDF root, and the designer for users holding SDESIG. It is the
// purchase kind's print hook: the window's print button and "DirectPrint To
// PDF" open it, and a posting's PDF copy prints through it unseen.
#include "PurchaseToolsData.h"

#include "documents/DocumentKind.h"
#include "documents/dlg_DocumentPrint.h"
#include "platform/report/Report.h"

#include <functional>
#include <memory>

class QCheckBox;
class TdmPurchase;

namespace purchasing {

extern const QString PurchasePrintTitle;   // "Purchase Order": section, log caption, template base
using documents::DesignDefaultText;   // "Default Report Not Allow To Design !"

// The built-in layout, also the content of the shipped "Purchase Order.rtm".
report::Template PurchaseOrderLayout();


// The report's handlers: "Continue To Next..." on every page but the last,
// the three totals on the last page only; the store pictures it lacks
// take no room.
void AttachPurchasePrintHandlers(report::Report &report, documents::DocumentPrintData &data);

// The print hook of the purchase kind.
std::function<void(const documents::PrintRequest &)> PurchasePrintDialog();
// Writes the open order's PDF as DirectPrint does, without showing the
// dialog; the file written, empty when none.
QString DirectPrintPurchaseToPdf(TdmPurchase &dm, const QString &id, const QString &pdfRoot);

} // namespace purchasing

class TdlgPurchaseDoc : public TdlgDocumentPrint {
    Q_OBJECT
public:
    TdlgPurchaseDoc(TdmPurchase &dm, const QString &id, const QString &pdfRoot, QWidget *parent = nullptr);
    ~TdlgPurchaseDoc() override;

protected:
    QString PdfFolder() const override { return QStringLiteral("Purchase"); }
    report::Template BuiltInLayout(const QString &) const override { return purchasing::PurchaseOrderLayout(); }
    std::unique_ptr<documents::DocumentPrintData> MakeData() override;
    void PrepareDocument(report::Report &report, documents::DocumentPrintData &data) override;
};
