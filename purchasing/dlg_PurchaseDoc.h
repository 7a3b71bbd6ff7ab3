#pragma once
// The purchase order's print dialog ("Document"): variants of "Purchase
// Order" in Report.ini, Preview, Print, DirectPrint to the order's PDF file
// under the PDF root, and the designer for users holding SDESIG. It is the
// purchase kind's print hook: the window's print button and "DirectPrint To
// PDF" open it, and a posting's PDF copy prints through it unseen.
#include "PurchaseToolsData.h"

#include "documents/DocumentKind.h"
#include "platform/report/Report.h"
#include "shell/dlg_Report.h"

#include <functional>
#include <memory>

class QCheckBox;
class TdmPurchase;

namespace purchasing {

extern const QString PurchasePrintTitle;   // "Purchase Order": section, log caption, template base
extern const QString DesignDefaultText;    // "Default Report Not Allow To Design !"

// The built-in layout, also the content of the shipped "Purchase Order.rtm".
report::Template PurchaseOrderLayout();

// <root>/Y<year>/Purchase/<S_ID>.pdf; empty (with *refusal) when the id
// cannot be a file name.
QString PurchasePdfPath(const QString &root, int year, const QString &id, QString *refusal);

// The report's handlers: "Continue To Next..." on every page but the last,
// the three totals on the last page only; the store pictures it lacks
// take no room.
void AttachPurchasePrintHandlers(report::Report &report, PurchasePrintData &data);

// The print hook of the purchase kind.
std::function<void(const documents::PrintRequest &)> PurchasePrintDialog();
// Writes the open order's PDF as DirectPrint does, without showing the
// dialog; the file written, empty when none.
QString DirectPrintPurchaseToPdf(TdmPurchase &dm, const QString &id, const QString &pdfRoot);

} // namespace purchasing

class TdlgPurchaseDoc : public TdlgReport {
    Q_OBJECT
public:
    TdlgPurchaseDoc(TdmPurchase &dm, const QString &id, const QString &pdfRoot, QWidget *parent = nullptr);
    ~TdlgPurchaseDoc() override;

    QPushButton *BitBtnDirectPrint = nullptr;   // "DirectPrint"
    QCheckBox *cbSort = nullptr;                // "Sort By Sku Code"

    enum class Output { Preview, Print, Pdf };
    // Preview, Print and DirectPrint; the PDF written (Pdf only).
    QString BitBtn1Click(Output output);
    void DesignBoxClick();
    // Only DirectPrint usable, as "DirectPrint To PDF" opens the dialog.
    void DirectPdfOnly();

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;
    bool CreateTemplateWhenMissing(const QString &defaultFile) override;

private:
    TdmPurchase &m_dm;
    QString m_id, m_pdfRoot;
    std::unique_ptr<db::DisableControls> m_linesQuiet;
};
