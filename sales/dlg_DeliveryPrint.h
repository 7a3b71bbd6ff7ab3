#pragma once
// The delivery order's print dialogs: one dialog on the document print
// dialog, given one of two descriptions.
// - The document print dialog ("Document *New*", TdlgDeliveryInvoiceN):
//   the "_N" templates, the item columns of the window's lines, "Print -
//   PDF" to <root>/Y<year>/<Delivery|Invoice|DeliveryReturn>/<name>.pdf.
// - The serial-number dialog ("Document", TdlgDeliveryInvoice): the plain
//   templates, or with "S/N Tracking" ticked the "SN" ones and the "With
//   Serial Number" captions; every report lists each line's serials.
// Three document types ("Delivery Order", "Invoice", "Delivery Return"),
// whose captions are also the Report.ini sections of their variants and
// the captions of the log lines; a delivery return ("DR") prints only as
// "Delivery Return", a delivery never as one.
#include "dlg_SalesDocPrint.h"

#include "documents/DocumentKind.h"
#include "documents/DocumentPrintParts.h"
#include "documents/dlg_DocumentPrint.h"

#include <QHash>
#include <array>
#include <functional>

class QCheckBox;
class QRadioButton;

namespace sales {

class TdmSalesDocument;

enum DeliveryPrintType { DeliveryOrderType = 0, DeliveryInvoiceType = 1, DeliveryReturnType = 2 };

// What sets the two dialogs apart.
struct DeliveryPrintDescription {
    QString objectName;
    QString caption;                          // "Document *New*" / "Document"
    bool serialDialog = false;                // the serial-number dialog
    std::array<QString, 3> templates;         // base names by type
    std::array<QString, 3> trackingTemplates; // with "S/N Tracking" (serial dialog)
};
const DeliveryPrintDescription &DocumentPrintDescription();   // TdlgDeliveryInvoiceN
const DeliveryPrintDescription &SerialPrintDescription();     // TdlgDeliveryInvoice

// The caption of a type: "Delivery Order", "Invoice", "Delivery Return",
// each followed by " With Serial Number" when tracking.
QString DeliveryTypeCaption(int type, bool tracking);
// The PDF folder of a type: "Delivery", "Invoice", "DeliveryReturn".
QString DeliveryTypePdfFolder(int type);

// The PDF's name (no extension): [<invoice no>-]<store>-D-<ref no>-<customer>,
// the invoice number trimmed and left out when blank.
QString DeliveryPdfName(const QString &invoiceNo, const QString &storeFrom, const QString &refNo,
                        const QString &customer);

// The built-in layout of a dialog's type (also the shipped templates),
// named after its template (empty: the type's plain one).
report::Template DeliveryPrintLayout(bool serialDialog, int type, const QString &name = QString());

// The printed delivery: the sales documents' datasets with the sales
// order's date (SALESORDERDATE), and on every line the item columns of the
// window's lines (PluDesc, PluAttr, PluSize, PluUom), the window's printed
// line values (NetUnitPrice, ItemDisc, Percentage, Price_ExclGST, Profit,
// S_RSPTOTAL, BALANCEWH, as DeliveryPrintedLine gives them, over the
// store's balance of the item) and its serials as printed (SerialMemo:
// SN_COLUMN a row, each SN_LENGTH wide). The serials and balances are read
// once for the document.
class DeliveryPrintData : public SalesPrintData {
public:
    DeliveryPrintData(db::Database sys, db::Database app, db::Database stk, bool serialDialog, int snColumn,
                      int snLength);

protected:
    QString HeaderSql() const override;
    QString SkuOrder() const override;
    QStringList ExtraLineColumns() const override;
    QMetaType::Type ExtraLineColumnType(const QString &column) const override;
    void AddLineValues(const PrintLine &line, db::Row &out) override;

private:
    bool m_serialDialog;
    int m_column, m_length;
    QString m_serialsOf;
    QHash<QString, QStringList> m_lineSerials;   // "seq|key" -> serials in order
    QHash<QString, std::pair<double, double>> m_itemBalances;   // key -> store balance, transit out
};

// The installation's pictures of the layouts' quantities, amounts and tax sums.
documents::DisplayFormats DeliveryDisplayFormats();

// The report's handlers: the serial memo of a line, the continuation mark
// and the last page's totals, and (serial-number delivery order) no sales
// order fields for an order-less delivery.
void AttachDeliveryPrintHandlers(bool serialDialog, int type, report::Report &report,
                                 documents::DocumentPrintData &data);

// The delivery's print hook: the serial-number dialog for the print button
// with SERIAL_NUMBER "T", the document print dialog otherwise and always
// for "DirectPrint To PDF". The window has checked the status and PRDELY.
std::function<void(const documents::PrintRequest &)> DeliveryPrintDialog();
// Writes the delivery's PDF as "Print - PDF" does with the type the dialog
// opens on, without showing it; the file written, empty when none.
QString DirectPrintDeliveryToPdf(TdmSalesDocument &dm, const QString &id, const QString &pdfRoot);

} // namespace sales

class TdlgDeliveryPrint : public TdlgDocumentPrint {
    Q_OBJECT
public:
    TdlgDeliveryPrint(const sales::DeliveryPrintDescription &description, sales::TdmSalesDocument &dm,
                      const QString &id, const QString &pdfRoot, QWidget *parent = nullptr);
    ~TdlgDeliveryPrint() override;

    QRadioButton *RadioButton1 = nullptr;   // "Delivery Order"
    QRadioButton *RadioButton2 = nullptr;   // "Invoice"
    QRadioButton *RadioButton3 = nullptr;   // "Delivery Return"
    QCheckBox *cbTracking = nullptr;        // "S/N Tracking" (serial-number dialog)

    const sales::DeliveryPrintDescription &Description() const { return m_description; }
    int ChosenType() const { return m_chosen; }
    // "S/N Tracking" shown and ticked.
    bool Tracking() const;
    int SnColumn() const { return m_snColumn; }
    int SnLength() const { return m_snLength; }
    // A type's button pressed: its section, templates and variant list.
    void RadioButton1Click(int type);
    // "S/N Tracking" clicked: any variant edit abandoned, the captions and
    // the type's section and templates switched.
    void cbTrackingClick();
    QString PdfFile(QString *refusal) const override;
    void DesignBoxClick() override;

protected:
    QString PdfFolder() const override;
    report::Template BuiltInLayout(const QString &templateFile) const override;
    std::unique_ptr<documents::DocumentPrintData> MakeData() override;
    void PrepareDocument(report::Report &report, documents::DocumentPrintData &data) override;
    documents::DisplayFormats ReportFormats() const override;

private:
    QRadioButton *button(int type) const;
    void applyType();

    const sales::DeliveryPrintDescription &m_description;
    sales::TdmSalesDocument &m_delivery;
    int m_chosen = sales::DeliveryOrderType;
    int m_snColumn = 4, m_snLength = 20;
    QString m_subDocument;
};

// The document print dialog ("Document *New*").
class TdlgDeliveryInvoiceN : public TdlgDeliveryPrint {
    Q_OBJECT
public:
    TdlgDeliveryInvoiceN(sales::TdmSalesDocument &dm, const QString &id, const QString &pdfRoot,
                         QWidget *parent = nullptr)
        : TdlgDeliveryPrint(sales::DocumentPrintDescription(), dm, id, pdfRoot, parent)
    {
    }
};
// The serial-number dialog ("Document").
class TdlgDeliveryInvoice : public TdlgDeliveryPrint {
    Q_OBJECT
public:
    TdlgDeliveryInvoice(sales::TdmSalesDocument &dm, const QString &id, const QString &pdfRoot,
                        QWidget *parent = nullptr)
        : TdlgDeliveryPrint(sales::SerialPrintDescription(), dm, id, pdfRoot, parent)
    {
    }
};
