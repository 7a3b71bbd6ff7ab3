#pragma once
// The stock take's print dialog ("Document"): the document print dialog
// with the count's variances against the balances frozen at preparation,
// the serial-number variant ("SN Tracking": "Stock Take With Serial
// Number", "Stock Take SN.rtm", each line's serials under it), the printer
// of the installation without the print dialog, and the line order of the
// window following "Sort By Sku Code" while it is open. It is the kind's
// print hook for Print and Quick Print alike (the window tests the rights).
#include "documents/DocumentKind.h"
#include "documents/DocumentPrintData.h"
#include "documents/dlg_DocumentPrint.h"

#include <QHash>
#include <functional>

class QCheckBox;
class TdmStockTake;

namespace stocktake {

extern const QString StockTakePrintType;    // "Stock Take"
extern const QString StockTakeSerialType;   // "Stock Take With Serial Number"

// "Stock Take.rtm" or "Stock Take SN.rtm".
QString StockTakeTemplateFile(bool serials);
// The built-in layouts, also written as the default templates when missing.
report::Template StockTakeLayout(bool serials);

// What a printed line shows beside its count. counted: the line's S_QTY;
// previous, physical, avgCost: the store's frozen balance (S_BALANCE_PREV),
// the quantity posted counts gave (S_STKTAKE) and the average cost.
struct CountVariance {
    double quantity = 0;   // VAR.QTY: physical - previous
    double amount = 0;     // VAR.AMT: that times the average cost
    // offered to templates: the line's own variance while the document is
    // held, 0 once it is posted
    double heldQuantity = 0;
    double heldAmount = 0;
};
CountVariance LineVariance(double counted, double previous, double physical, double avgCost, bool held);

// The datasets of the printed count: the header with the number of lines
// (LINECOUNT), the lines with the balance columns (PrevQty, StockTake,
// AvgCost), the variances (VarianceQ, VarianceA, VarianceRQ, VarianceRC,
// printed with the quantity and cost pictures), the running number
// ("1.": LineNo) and, with serials, each line's SerialMemo.
class StockTakePrintData : public documents::DocumentPrintData {
public:
    StockTakePrintData(db::Database sys, db::Database app, db::Database stk, bool serials, int snColumn,
                       int snLength);

protected:
    QString HeaderSql() const override;
    void BeforeLines(const QString &id) override;
    QStringList ExtraLineColumns() const override;
    void AddLineValues(const PrintLine &line, db::Row &out) override;

private:
    struct Balance {
        double previous = 0, physical = 0, avgCost = 0;
    };
    bool m_serials;
    int m_column, m_length;
    bool m_held = false;
    QHash<QString, Balance> m_balances;          // by item key
    QHash<int, double> m_counted;                // S_QTY by line number
    QHash<QString, QStringList> m_lineSerials;   // "seq|key" -> serials
};

// The report's handlers: "SN : " and the serial memo only on lines with
// serials, "Continue To Next..." on every page but the last, the store's
// missing pictures taking no room.
void AttachStockTakePrintHandlers(report::Report &report, documents::DocumentPrintData &data);

// The print hook of the stock-take kind.
std::function<void(const documents::PrintRequest &)> StockTakePrintDialog();

} // namespace stocktake

class TdlgStockTakeDoc : public TdlgDocumentPrint {
    Q_OBJECT
public:
    TdlgStockTakeDoc(TdmStockTake &dm, const QString &id, QWidget *parent = nullptr);
    ~TdlgStockTakeDoc() override;

    QCheckBox *cbTracking = nullptr;   // "SN Tracking"

    // "T" the serial-number set, "F" the plain one; any other mode keeps
    // the set chosen before.
    void SelectReportSet(const QString &mode);
    bool Tracking() const;
    int SnColumn() const { return m_snColumn; }
    int SnLength() const { return m_snLength; }
    // Print: to the installation's DEFAULT_PRINTER without the print dialog
    // when it names one (neither "NONE" nor blank), else through the dialog.
    void PrintClick();
    // Prints to the named printer (tests replace it); false when it failed.
    std::function<bool(report::Report &report, const QString &printer)> printToPrinter;

protected:
    QString PdfFolder() const override;
    report::Template BuiltInLayout(const QString &templateFile) const override;
    std::unique_ptr<documents::DocumentPrintData> MakeData() override;
    void PrepareDocument(report::Report &report, documents::DocumentPrintData &data) override;
    void BeforeCommand() override;
    documents::DisplayFormats ReportFormats() const override;
    void FormClose(bool &canClose) override;

private:
    TdmStockTake &m_stockTake;
    int m_snColumn = 0, m_snLength = 0;
};
