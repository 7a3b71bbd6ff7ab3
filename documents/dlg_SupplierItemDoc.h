#pragma once
// The listing of the item entry screen: the rows as the screen shows them
// (its filter and sort order), printed or previewed on the mode's report
// with its own variants.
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
    // filter's criteria text.
    TdlgSupplierItemDoc(documents::EntryMode mode, const std::vector<documents::SupplierItemRow> &rows,
                        const QHash<QString, documents::StockFigures> &figures, const QString &sortBy,
                        const QString &criteria, QWidget *parent = nullptr);
    ~TdlgSupplierItemDoc() override;

    // "Item Entry Purchase Order" / "Item Entry Receiving": the document
    // type and the Report.ini section.
    static QString ReportName(documents::EntryMode mode);
    // The default template's file name.
    static QString TemplateFile(documents::EntryMode mode);
    // "Purchase Order" / "Receiving", printed after "DOCUMENT :".
    static QString DocumentName(documents::EntryMode mode);

    db::MemoryDataset &Rows() { return m_rows; }

protected:
    bool CreateTemplateWhenMissing(const QString &defaultFile) override;
    void PrepareReport(report::Report &report) override;

private:
    documents::EntryMode m_mode;
    QString m_sortBy, m_criteria;
    db::MemoryDataset m_rows;
};
