/*
 * Builds the measurement window, with a grid of measurements above a grid of their links, and the
 * listing that prints each measurement with its links. The titles are read first, because the base
 * constructor needs them in its definition; they then label the fields of both tables. m_data
 * holds the link table and works on the window's own connection; its changes come back through
 * onLinkChanged to LinkChanged, which stamps and logs them. The listing takes its rows from the
 * window's table and link query, so the window must outlive the dialog.
 */
#include "masters/frm_Measurement.h"

#include "masters/GridEditors.h"
#include "masters/Pickers.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "shell/Settings.h"
#include "shell/frm_Dravlin.h"
#include "shell/uni_Common.h"

#include <QLabel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

// Returns a new definition on each call, not a shared static one, because the column titles depend
// on the language. The listing part does not use the titles, so the listing code can call this
// with the defaults.
MasterFileDef MeasurementDef(const MeasurementTitles &titles)
{
    MasterFileDef d("Measurement Master", "StockPack", "MAS_MEASUREMENT", "POSAPP", "CoMeasurementDB",
                    "CoMeasurementStk", "MEASUR");
    d.sortFields = {"M_CODE", "M_DESC", "M_ODESC"};
    d.listing = {"Measurement", "Measurement.rtm", "Measurement Listing", {}};
    d.columns = {ui::column("M_CODE", titles.code, 10), ui::column("M_DESC", titles.desc, 45),
                 ui::column("M_ODESC", titles.odesc, 45)};
    d.logCancel = true;
    return d;
}

namespace {
// The constructor calls this before its base class exists, so it is a free function that touches
// nothing of the window. Without frmSystem the language code is empty.
MeasurementTitles WindowTitles()
{
    return ReadMeasurementTitles(AppPath, frmSystem ? frmSystem->GetLanguageCode() : QString());
}
} // namespace

TfrmMeasurement::TfrmMeasurement() : TfrmGridMaster(MeasurementDef(WindowTitles()))
{
    setObjectName("frmMeasurement");
    const MeasurementTitles titles = WindowTitles();
    db::Table &m = tblMaster();
    m.fieldByName("M_CODE").setDisplayLabel(titles.code);
    m.fieldByName("M_DESC").setDisplayLabel(titles.desc);
    m.fieldByName("M_ODESC").setDisplayLabel(titles.odesc);

    // This must come before the first use of tblLink(), which reaches the link table through
    // m_data.
    m_data = std::make_unique<TdmMeasurement>(masterConnection(), m);
    m_data->SetReadOnly(readOnly());
    m_data->onLinkChanged = [this](const QString &action, const QString &text) { LinkChanged(action, text); };
    tblLink().defineField("M_CODE").setDisplayLabel(titles.code);
    tblLink().defineField("M_QTY").setDisplayLabel(titles.qty);
    tblLink().defineField("M_QTYCODE").setDisplayLabel(titles.qtyCode);
    m_data->Open();

    auto *panel = new QWidget(TabSheet1);
    panel->setObjectName("pnlLink");
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 4, 0, 0);
    auto *title = new QLabel("Measurement Link", panel);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    navLink = new TDBNavigator("navLink", panel);
    navLink->setDataSource(&tblLink());
    navLink->setReadOnly(readOnly());
    // The navigator, the grid and the step that makes the grid editable all follow readOnly().
    // Keep the three in step, or links could be changed in a window opened without CHGMAS.
    dbgLink = ui::makeDataGrid(panel, "dbgLink", tblLink(),
                               {ui::column("M_QTY", titles.qty, 14), ui::column("M_QTYCODE", titles.qtyCode, 14)},
                               !readOnly());
    if (!readOnly())
        masters::MakeGridEditable(dbgLink, navLink);
    // The picker gets a function instead of a finished list, so the measurements are read anew
    // whenever it asks, including those added since the window opened. Each entry pairs the code,
    // trimmed of blanks, with the text of its row.
    masters::SetCellEditor(dbgLink, "M_QTYCODE", new masters::CodeListDelegate([this] {
                               QList<masters::CodeListDelegate::Entry> list;
                               RunGuarded([&] {
                                   for (const db::Row &r : m_data->Measurements())
                                       list.append({r.value(0).toString().trimmed(), masters::RowText(r)});
                               });
                               return list;
                           }));
    layout->addWidget(title);
    layout->addWidget(navLink);
    layout->addWidget(dbgLink, 1);

    auto *tabLayout = static_cast<QVBoxLayout *>(TabSheet1->layout());
    // Taking the grid out of the layout does not delete it; the splitter then becomes its parent,
    // so dbgMaster stays valid.
    tabLayout->removeWidget(dbgMaster);
    auto *split = new QSplitter(Qt::Vertical, TabSheet1);
    split->setObjectName("splMeasurement");
    split->addWidget(dbgMaster);
    split->addWidget(panel);
    // Spare height is shared about 3 to 2: of 100 extra pixels the measurements get some 60 and
    // the links 40.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    tabLayout->addWidget(split);
}

TfrmMeasurement::~TfrmMeasurement()
{
    // Members are destroyed before the base class deletes the child widgets. Without these two
    // lines the grid and the navigator would still point at the link table after m_data is gone.
    dbgLink->setModel(nullptr);
    navLink->setDataSource(nullptr);
}

void TfrmMeasurement::LinkChanged(const QString &action, const QString &text)
{
    // a saved link stamps the file as a saved measurement does
    if (action == "Post")
        WriteStamp();
    try {
        // A failure to log is shown here and goes no further, so it does not travel back into the
        // code that reported the link change.
        WriteActivityLog("#3  ", frmSystem ? frmSystem->UserCode : QString(), windowTitle() + "->Measurement Link",
                         action, AppPath, text);
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
    }
}

void TfrmMeasurement::DeleteDependents(const QString &code)
{
    m_data->DeleteLinks(code);
}

void TfrmMeasurement::AfterDelete()
{
    TfrmGridMaster::AfterDelete();
    // Reads the links again, so that the lower grid does not keep rows of the measurement just
    // deleted.
    RunGuarded([this] { tblLink().refresh(); });
}

TdlgMasterDoc *TfrmMeasurement::CreateListing()
{
    return new TdlgMeasurementDoc(*this);
}

// ---- listing ---------------------------------------------------------------------------------

TdlgMeasurementDoc::TdlgMeasurementDoc(TfrmMeasurement &window, QWidget *parent)
    : TdlgMasterDoc(MeasurementDef().listing, &window.tblMaster(), parent), m_window(window)
{
    setObjectName("dlgMeasurementDoc");
}

report::Template TdlgMeasurementDoc::MeasurementLayout()
{
    report::Template tpl = DefaultLayout(MeasurementDef().listing);
    tpl.name = "Measurement";
    auto element = [](report::ElementKind kind, const QString &name, double x, double y, double width) {
        report::Element e;
        e.kind = kind;
        e.name = name;
        e.x = x, e.y = y, e.width = width, e.height = 5;
        return e;
    };
    // each measurement heads its links: its own line, the links' titles, the links
    report::Band *detail = tpl.band(report::BandKind::Detail);
    // This loop has to run before the link titles are added to the band, otherwise they would turn
    // bold too.
    for (report::Element &e : detail->elements)
        e.font.bold = true;
    const QStringList titles{"QUANTITY", "MEASUREMENT CODE", "DESCRIPTION"};
    const double x[] = {10, 42, 90};
    const double w[] = {28, 45, 90};
    for (int i = 0; i < 3; ++i) {
        // The x and w arrays also place the fields of the link lines, which keeps titles and
        // values in line: the quantity runs from 10 to 38, the code from 42 to 87 and the
        // description from 90 to 180.
        report::Element label = element(report::ElementKind::Label, QString("ppLblLink%1").arg(i + 1), x[i], 6, w[i]);
        label.text = titles[i];
        label.font.underline = true;
        label.align = i == 0 ? report::Align::Right : report::Align::Left;
        detail->elements.push_back(label);
    }
    report::Element sub = element(report::ElementKind::SubReport, "ppSubLinks", 0, 11, tpl.pageWidth());
    sub.subReport = "Links";
    detail->elements.push_back(sub);
    // The measurement's line is on top, the titles take 6 to 11 and the links start at 11 with a
    // height of 5, ending at 16; 17 leaves one unit of space.
    detail->height = 17;

    report::SubReport links;
    links.name = "Links";
    // This name must match the one PrepareReport gives to addDetail. The two M_CODE fields then
    // pick the links of the measurement being printed.
    links.dataset = "Links";
    links.masterField = "M_CODE";
    links.detailField = "M_CODE";
    report::Band line;
    line.kind = report::BandKind::Detail;
    line.height = 5;
    report::Element qty = element(report::ElementKind::Field, "ppDBQty", x[0], 0, w[0]);
    qty.field = "M_QTY";
    qty.align = report::Align::Right;
    report::Element code = element(report::ElementKind::Field, "ppDBQtyCode", x[1], 0, w[1]);
    code.field = "M_QTYCODE";
    report::Element desc = element(report::ElementKind::Field, "ppDBQtyDesc", x[2], 0, w[2]);
    desc.field = "M_QTYDESC";
    line.elements = {qty, code, desc};
    links.bands.push_back(line);
    tpl.subReports.push_back(links);
    return tpl;
}

void TdlgMeasurementDoc::PrepareReport(report::Report &report)
{
    TdlgMasterDoc::PrepareReport(report);
    db::Query &links = m_window.data().qryAllLinks();
    // Closing first makes the query read the links as they are now, and the quantity format is set
    // before the rows are opened. The query stays the window's own; the report only gets its
    // address.
    links.close();
    links.defineField("M_QTY").setDisplayFormat(QTY_PICTURE);
    links.open();
    report.addDetail("Links", &links);
}
