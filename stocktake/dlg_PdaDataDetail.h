#pragma once
// "Reporting": the listing of the handheld data file open in the data
// dialog ("PdaPalm Data Detail"), each record with its state, as the data
// dialog shows them (its state filter in force). A listing dialog with the
// default template in the MISC folder, its named variants, preview, print
// and the designer for users holding SDESIG.
#include "HandheldValidation.h"

#include "platform/db/MemoryDataset.h"
#include "shell/dlg_Report.h"

#include <QDate>
#include <vector>

namespace stocktake {

extern const QString PdaListingName;   // "PdaPalm Data Detail"

// "Date : " and the day as "mm/dd/yyyy".
QString PdaListingDateText(const QDate &day);
// The built-in layout: "PDAPALM DATA DETAILS", the date, "NO.", "CODE",
// "QUANTITY", "STATUS"; a line per record with its running number.
report::Template PdaListingLayout();
// The records the listing holds: those of the state (all for an empty one),
// in file order, with the fields the templates are offered (NO, CODE,
// QUANTITY, UPDATED, DESCRIP, SN, PRICE, COST, UPDATED_TEXT).
void FillPdaListing(db::MemoryDataset &rows, const std::vector<handheld::Record> &records,
                    const std::vector<QString> &states, const QString &state);

} // namespace stocktake

class TdlgPdaDataDetail : public TdlgReport {
    Q_OBJECT
public:
    // The data dialog's records, their states and its filter ("" all).
    TdlgPdaDataDetail(const std::vector<handheld::Record> &records, const std::vector<QString> &states,
                      const QString &state, QWidget *parent = nullptr);
    ~TdlgPdaDataDetail() override;

    db::MemoryDataset &rows() { return m_rows; }
    // The date the listing prints (today unless a test sets it).
    QDate today = QDate::currentDate();

protected:
    // Preview and Print use the built-in layout while no template file
    // replaces it; a new variant is still refused without the default file.
    bool CreateTemplateWhenMissing(const QString &defaultFile) override;
    void PrepareReport(report::Report &report) override;

private:
    void outputClick(bool toPrinter);
    db::MemoryDataset m_rows;
    bool m_printing = false;
};
