/*
 * Lists handheld records as a printable report. The constructor copies the chosen records into
 * m_rows and gives that dataset to the report dialog it derives from, which calls back for a
 * missing template and for the label texts. The built-in layout is written to disk only during an
 * output click, which m_printing marks.
 */
#include "dlg_PdaDataDetail.h"

#include "HandheldFile.h"

#include "platform/report/Report.h"
#include "shell/Session.h"
#include "shell/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

namespace stocktake {

// Serves as listing name, as template name and, with ".rtm" added, as file name, so changing it
// makes the dialog look for another template file.
const QString PdaListingName = QStringLiteral("PdaPalm Data Detail");

QString PdaListingDateText(const QDate &day)
{
    // Month first: 9 March 2024 gives "Date : 03/09/2024".
    return "Date : " + day.toString("MM/dd/yyyy");
}

report::Template PdaListingLayout()
{
    // The first entry of each column is a field name and must match a column that FillPdaListing
    // defines.
    report::Template tpl = report::defaultListing(
        "PDAPALM DATA DETAILS", {{"NO", "NO.", 14, QString(), report::Align::Right},
                                 {"CODE", "CODE", 70},
                                 {"QUANTITY", "QUANTITY", 28, "#,##0.###", report::Align::Right},
                                 {"UPDATED_TEXT", "STATUS", 30}});
    tpl.name = PdaListingName;
    // The date label is added without text; PrepareReport finds it by the name ppVarDate and fills
    // it.
    for (report::Band &band : tpl.bands)
        if (band.kind == report::BandKind::Title) {
            report::Element date;
            date.kind = report::ElementKind::Label;
            date.name = "ppVarDate";
            date.x = 0;
            date.y = 11;
            date.width = 60;
            date.height = 6;
            band.elements.push_back(date);
        }
    return tpl;
}

void FillPdaListing(db::MemoryDataset &rows, const std::vector<handheld::Record> &records,
                    const std::vector<QString> &states, const QString &state)
{
    rows.close();
    rows.setColumns({{"NO", QMetaType::Int},
                     {"CODE", QMetaType::QString},
                     {"QUANTITY", QMetaType::Double},
                     {"UPDATED", QMetaType::QString},
                     {"DESCRIP", QMetaType::QString},
                     {"SN", QMetaType::QString},
                     {"PRICE", QMetaType::Double},
                     {"COST", QMetaType::Double},
                     {"UPDATED_TEXT", QMetaType::QString}});
    std::vector<db::Row> out;
    for (size_t i = 0; i < records.size(); ++i) {
        // states runs parallel to records by index and takes precedence. Where it is shorter, the
        // record's own mark is used: with three records and two states, the third falls back to
        // records[2].updated.
        const QString updated = i < states.size() ? states[i] : records[i].updated;
        // An empty state keeps every record. The comparison uses the full mark, before it is cut
        // to one character for the row.
        if (!state.isEmpty() && updated != state)
            continue;
        const handheld::Record &r = records[i];
        // Values follow the column order set above. NO counts the kept rows, not the source index:
        // if records 0 and 2 pass the filter, they are numbered 1 and 2. DESCRIP stays blank.
        out.push_back({int(out.size()) + 1, r.code.left(40), r.quantity, updated.left(1), QString(), r.sn.left(40),
                       r.price, r.cost, RecordStateText(updated).left(20)});
    }
    rows.setRows(std::move(out));
    rows.open();
}

} // namespace stocktake

using namespace stocktake;

TdlgPdaDataDetail::TdlgPdaDataDetail(const std::vector<handheld::Record> &records, const std::vector<QString> &states,
                                     const QString &state, QWidget *parent)
    : TdlgReport(parent)
{
    setObjectName("dlgPdaDataDetail");
    setWindowTitle("Reporting");
    FillPdaListing(m_rows, records, states, state);
    // the template's file shows the built-in layout until a designer saves it
    QObject::disconnect(BitBtn1, &QPushButton::clicked, this, nullptr);
    QObject::disconnect(BitBtn3, &QPushButton::clicked, this, nullptr);
    // The buttons' earlier connections to this dialog are cut first; otherwise a click would also
    // run the old handler, without m_printing set.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { outputClick(false); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { outputClick(true); });
    // The dataset is passed by pointer, so it has to be a member that lives as long as the dialog,
    // and it is filled before this call.
    ListingCreate(PdaListingName, TemplateFolder(MISC, "Misc"), PdaListingName + ".rtm", &m_rows);
}

TdlgPdaDataDetail::~TdlgPdaDataDetail() = default;

void TdlgPdaDataDetail::outputClick(bool toPrinter)
{
    // Raised around the inherited handler, so that a template request made during the output may
    // create the file.
    m_printing = true;
    if (toPrinter)
        BitBtn3Click();
    else
        BitBtn1Click();
    m_printing = false;
}

bool TdlgPdaDataDetail::CreateTemplateWhenMissing(const QString &defaultFile)
{
    // the program's shipped template first, as every listing's
    const QFileInfo target(defaultFile);
    if (InstallShippedTemplate(target.path(), "Misc", target.fileName()))
        return true;
    // Outside an output click the answer is false and nothing is written from the built-in layout.
    if (!m_printing)
        return false;
    // Missing parent folders are created first, because the template is saved straight into this
    // path.
    QDir().mkpath(QFileInfo(defaultFile).absolutePath());
    report::saveTemplate(PdaListingLayout(), defaultFile);
    return true;
}

void TdlgPdaDataDetail::PrepareReport(report::Report &report)
{
    // Labels are addressed by name, so a template must keep these names for the texts to appear.
    report.setLabel("ppLblName", LICENSEE_NAME);
    report.setLabel("ppLblUser", CurrentSession().Group() + " * " + CurrentSession().UserCode());
    report.setLabel("ppVarDate", PdaListingDateText(today));
}
