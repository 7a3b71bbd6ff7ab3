#pragma once
// The listing of the item entry screen: the rows as the screen shows them
// (its filter and sort order), printed or previewed on the mode's report
// with its own variants; a stock take's listing may carry each item's
// prepared serials under its row.
#include "DocumentPrintParts.h"
#include "SupplierItem.h"

#include "platform/db/MemoryDataset.h"
#include "shell/dlg_Report.h"

#include <QHash>
#include <vector>


class TdlgSupplierItemDoc : public TdlgReport {
    Q_OBJECT
public:
    // rows: the screen's rows in its order; figures: the stock look-ups it
    // shows beside them; sortBy: the sort combo's text; criteria: the
    // filter's criteria text; withSerials: a stock take's listing with the
    // serials of each item (serials, by item key).
    TdlgSupplierItemDoc(documents::EntryMode mode, const std::vector<documents::SupplierItemRow> &rows,
                        const QHash<QString, documents::StockFigures> &figures, const QString &sortBy,
                        const QString &criteria, QWidget *parent = nullptr, bool withSerials = false,
                        QHash<QString, QStringList> serials = {});
    ~TdlgSupplierItemDoc() override;

    // "Item Entry Purchase Order" / "Item Entry Receiving" / "Item Entry
    // Stock Take" (with serials "Item Entry Stock Take With Serial Number"):
    // the document type and the Report.ini section.
    static QString ReportName(documents::EntryMode mode, bool withSerials = false);
    // The default template's file name.
    static QString TemplateFile(documents::EntryMode mode, bool withSerials = false);
    // "Purchase Order" / "Receiving" / "Stock Take", printed after "DOCUMENT :".
    static QString DocumentName(documents::EntryMode mode);

    db::MemoryDataset &Rows() { return m_rows; }

protected:
    bool CreateTemplateWhenMissing(const QString &defaultFile) override;
    void PrepareReport(report::Report &report) override;

private:
    documents::EntryMode m_mode;
    bool m_withSerials = false;
    QHash<QString, QStringList> m_serials;
    int m_snColumn = 4, m_snLength = 20;   // serials a printed line, printed width of one
    QString m_sortBy, m_criteria;
    db::MemoryDataset m_rows;
};
