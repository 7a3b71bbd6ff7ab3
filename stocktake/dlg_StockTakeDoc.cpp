/*
 * Prints a stock take document with the variance of each line, in a plain form or with serial
 * numbers. StockTakePrintDialog opens TdlgStockTakeDoc for the current document; its overrides
 * choose the template set, build a StockTakePrintData and attach the report handlers. The data
 * object reads balances, counts and serials once per document in BeforeLines, and AddLineValues
 * then looks them up line by line. Layout and data are tied together by column and element names,
 * so a name changed in one place must be changed in the others.
 */
#include "dlg_StockTakeDoc.h"
#include "platform/numbers/Numbers.h"

#include "dm_StockTake.h"

#include "documents/DocumentPrintParts.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace stocktake {

const QString StockTakePrintType = QStringLiteral("Stock Take");
const QString StockTakeSerialType = QStringLiteral("Stock Take With Serial Number");

namespace {

// Shared by the footer layout and the footer handler, which must name the same element.
const QString ContinuationLabel = QStringLiteral("ppLabel37");

QString qtyText(double value)
{
    return db::formatFloat(QTY_PICTURE, value);
}

} // namespace

QString StockTakeTemplateFile(bool serials)
{
    return serials ? QStringLiteral("Stock Take SN.rtm") : QStringLiteral("Stock Take.rtm");
}

// Both variances are measured from the previous balance. With counted 5, previous 10, physical 8
// and avgCost 2.5, quantity is 8 - 10 = -2 and amount -5; if held, heldQuantity is 5 - 10 = -5 and
// heldAmount -12.5. When not held, the last two stay 0. A negative result means less stock than
// the balance.
CountVariance LineVariance(double counted, double previous, double physical, double avgCost, bool held)
{
    CountVariance v;
    v.quantity = physical - previous;
    v.amount = v.quantity * avgCost;
    if (held) {
        v.heldQuantity = counted - previous;
        v.heldAmount = v.heldQuantity * avgCost;
    }
    return v;
}

// Builds the page from top to bottom: header, lines, summary and footer. Field names given here
// must exist in the header query, the line data or the DBStore dataset, where an empty dataset
// name is used for the document's own header.
report::Template StockTakeLayout(bool serials)
{
    using report::BandKind;
    report::Template tpl;
    tpl.name = serials ? StockTakeSerialType : StockTakePrintType;
    documents::LayoutBuilder b(documents::LayoutBuilder::Naming::CountUnnamed);
    const double width = tpl.pageWidth(), line = documents::LayoutBuilder::Line;

    report::Band head;
    head.kind = BandKind::PageHeader;
    documents::AddDocumentTitle(head, b, width, "S T O C K   T A K E");
    double y = documents::AddStoreLetterhead(head, b, "DBStore", documents::DocumentBlock::Top) + 2;
    b.label(head, 0, y, 54, "[ STORE ]", true);
    y += line;
    b.field(head, 0, y, 16, "", "S_STORE_FROM");
    b.field(head, 16, y, 80, "DBStore", "M_DESC");
    y += line;

    documents::DocumentBlock block(head, b, width);
    block.row("OUR REF NO :", "S_REFNO");
    block.row("DATE :", "S_DATE", "dd/mm/yyyy");
    block.page();
    block.printDate();
    block.row("PREPARE BY", "S_USER");
    {
        // This row is placed by hand because three values share one value column: status and
        // M_STKTAKE take 6 each and the store key gets the rest, so a value width of 40 leaves it
        // 28. skipRow then moves the block past it.
        const double x = documents::DocumentBlock::X, cap = documents::DocumentBlock::CaptionWidth,
                     ry = block.y();
        b.label(head, x, ry, cap, "STATUS/KEY :", true);
        b.field(head, x + cap, ry, 6, "", "S_STATUS");
        b.field(head, x + cap + 6, ry, 6, "DBStore", "M_STKTAKE");
        b.field(head, x + cap + 12, ry, block.valueWidth() - 12, "", "S_STORE_KEY");
        block.skipRow();
    }
    // The store part on the left and the document block on the right grow separately, so the
    // header closes below the lower of the two.
    documents::CloseDocumentHeader(head, b, width, std::max(y, block.y()) + 1);
    // The band is copied here, so later changes to head would not reach the template.
    tpl.bands.push_back(head);

    // the lines: the description takes what the other columns leave
    std::vector<documents::LineColumn> columns = {
        {"NO", "LineNo", "ppVariable1", 10},
        {"PLU CODE", "S_PLUCODE", "ppDBPlu", 26},
        {"DESCRIPTION", "Description", "ppDBDesc", 0},
        {"ATTR", "Color", "ppDBAttr", 12, false, false},
        {"SIZE", "Size", "ppDBSize", 12, false, false},
        {"QUANTITY", "S_QTY", "ppDBQty", 17, true},
        {"UOM", "StockPack", "ppDBUom", 10},
        {"PV.QTY", "PrevQty", "ppDBPrevQty", 17, true},
        {"PHY.QTY", "StockTake", "ppDBStockTake", 17, true},
        {"VAR.QTY", "VarianceQ", "ppVVarianceQ", 17, true},
        {"VAR.AMT", "VarianceA", "ppVVarianceA", 20, true},
    };
    double used = 0;
    for (const documents::LineColumn &c : columns)
        if (c.visible)
            used += c.width + (c.numeric ? 2 : 0);
    // Index 2 is DESCRIPTION, so a column inserted before it means changing this index. The other
    // visible columns use 144, counting 2 extra for each numeric one: a page width of 190 leaves
    // 46, and below 174 the minimum of 30 applies, making the row wider than the page.
    columns[2].width = std::max(30.0, width - used);
    report::Band &detail = documents::AddLines(tpl, b, columns, "ppLine2", "ppSubReport1");
    if (serials)   // the serials under the line: a caption and a memo that grows by its rows
        documents::AddSerialMemoElements(detail, 10, width - 20);

    documents::AddSummary(tpl, b, {"Authorised Signature(s)"}, "ppDBMemo1");
    // the number of lines counted, above the special instruction
    for (report::Band &band : tpl.bands)
        if (band.kind == BandKind::Summary) {
            // The existing elements move down before the count is added at 0; the other way round,
            // the new elements would move too. The band grows by the same line so that its last
            // row still fits.
            for (report::Element &e : band.elements)
                e.y += line;
            b.label(band, 0, 0, 30, "TOTAL LINES :", true, "ppLblLineCount");
            b.field(band, 30, 0, 20, "", "LINECOUNT", "ppDBLineCount");
            band.height += line;
        }

    documents::FooterLayout footer;
    footer.continuationName = ContinuationLabel;
    footer.pageNumber = false;
    documents::AddPageFooter(tpl, b, footer);
    report::addLetterheadPictures(tpl, "DBStore", "M_HEADER", "M_FOOTER");
    return tpl;
}

// ---- data -------------------------------------------------------------------------------

StockTakePrintData::StockTakePrintData(db::Database sys, db::Database app, db::Database stk, bool serials,
                                       int snColumn, int snLength)
    : DocumentPrintData(sys, app, stk), m_serials(serials), m_column(snColumn), m_length(snLength)
{
}

// The count is a subquery, so the header stays a single row and a document without lines gives
// LINECOUNT 0.
QString StockTakePrintData::HeaderSql() const
{
    return QStringLiteral("SELECT H.*, (SELECT COUNT(*) FROM STK_SLEDGER L WHERE L.S_ID = H.S_ID) AS LINECOUNT"
                          " FROM STK_MLEDGER H WHERE H.S_ID = :S_ID");
}

// Needs the header to be loaded already, as the status and the store come from it. All three maps
// are cleared first, so nothing of an earlier document remains.
void StockTakePrintData::BeforeLines(const QString &id)
{
    // the balances and the serials of all lines, read once
    m_held = HeaderValue("S_STATUS").trimmed() == "H";
    m_balances.clear();
    // Only movements of the header's store are read, and only for items on this document. Keys are
    // trimmed so that padded database text still matches; if an item has several rows, the last
    // one read wins.
    for (const db::Row &r :
         db::rows(m_stk,
                  "SELECT M.S_PLULINKID, M.S_BALANCE_PREV, M.S_STKTAKE, M.S_AVGCOST FROM STK_MOVEMENT M"
                  " WHERE M.S_STORE = ? AND M.S_PLULINKID IN (SELECT L.S_PLULINKID FROM STK_SLEDGER L WHERE L.S_ID = ?)",
                  {HeaderValue("S_STORE_FROM"), id}))
        m_balances.insert(r.at(0).toString().trimmed(), {r.at(1).toDouble(), r.at(2).toDouble(), r.at(3).toDouble()});
    m_counted.clear();
    for (const db::Row &r : db::rows(m_stk, "SELECT S_SEQNO, S_QTY FROM STK_SLEDGER WHERE S_ID = ?", {id}))
        m_counted.insert(r.at(0).toInt(), r.at(1).toDouble());
    m_lineSerials.clear();
    if (!m_serials)
        return;
    for (const db::Row &r : db::rows(m_stk,
                                     "SELECT S_SEQNO, S_PLULINKID, S_SN FROM STK_SLEDGER_SN WHERE S_ID = ?"
                                     " ORDER BY S_SEQNO, S_SN",
                                     {id}))
        m_lineSerials[r.at(0).toString() + "|" + r.at(1).toString().trimmed()] << r.at(2).toString().trimmed();
}

// Names and order must match the values AddLineValues appends: eight, plus SerialMemo when serials
// are printed.
QStringList StockTakePrintData::ExtraLineColumns() const
{
    QStringList columns{"LineNo",    "PrevQty",    "StockTake",  "AvgCost",
                        "VarianceQ", "VarianceA", "VarianceRQ", "VarianceRC"};
    if (m_serials)
        columns << "SerialMemo";
    return columns;
}

// An item without a movement row gets zero balances and a line without a count gets 0, so the row
// still has all its values. The numbers go out as formatted text, and the order follows
// ExtraLineColumns.
void StockTakePrintData::AddLineValues(const PrintLine &line, db::Row &out)
{
    const Balance balance = m_balances.value(line.plulinkid);
    const double counted = m_counted.value(line.seqNo);
    const CountVariance v = LineVariance(counted, balance.previous, balance.physical, balance.avgCost, m_held);
    out << QString::number(line.number) + "." << qtyText(balance.previous) << qtyText(balance.physical)
        << db::formatFloat(COS_PICTURE, balance.avgCost) << qtyText(v.quantity)
        << db::formatFloat(COS_PICTURE, v.amount) << qtyText(v.heldQuantity)
        << db::formatFloat(COS_PICTURE, v.heldAmount);
    if (m_serials)
        out << documents::SerialMemo(m_lineSerials.value(QString::number(line.seqNo) + "|" + line.plulinkid),
                                     m_column, m_length)
                   .printed();
}

void AttachStockTakePrintHandlers(report::Report &report, documents::DocumentPrintData &data)
{
    documents::AttachFooterHandlers(report, data, {ContinuationLabel, {}});
    documents::AttachSerialMemoHandler(report, data.lines(), {"ppMemoSN", "ppLbSN", "SerialMemo"});
}

// Does nothing when the request is for another kind of document or no document is open. The dialog
// is modal, so the references it keeps to the data module stay valid while it runs.
std::function<void(const documents::PrintRequest &)> StockTakePrintDialog()
{
    return [](const documents::PrintRequest &request) {
        auto *dm = dynamic_cast<TdmStockTake *>(request.document);
        if (!dm || dm->CurrentId.isEmpty())
            return;
        TdlgStockTakeDoc dlg(*dm, dm->CurrentId, request.parent);
        dlg.exec();
    };
}

} // namespace stocktake

using namespace stocktake;

namespace {

// The report output of one Print to a named printer: printing goes to the
// printer without the dialog; preview and designer stay the installed ones.
class NamedPrinterOutput : public ReportOutput {
public:
    // Installs itself as the active output for as long as it exists, and the destructor puts the
    // previous one back, even after an exception. The previous output must therefore outlive this
    // object.
    NamedPrinterOutput(ReportOutput &previous, std::function<bool(report::Report &)> print)
        : m_previous(previous), m_print(std::move(print))
    {
        install(this);
    }
    ~NamedPrinterOutput() override { install(&m_previous); }
    void preview(report::Report &report, QWidget *parent) override { m_previous.preview(report, parent); }
    bool print(report::Report &report) override { return m_print(report); }
    bool design(const QString &file, QWidget *parent, const QStringList &fields) override
    {
        return m_previous.design(file, parent, fields);
    }

private:
    ReportOutput &m_previous;
    std::function<bool(report::Report &)> m_print;
};

} // namespace

TdlgStockTakeDoc::TdlgStockTakeDoc(TdmStockTake &dm, const QString &id, QWidget *parent)
    : TdlgDocumentPrint(dm, id, QString(), parent), m_stockTake(dm)
{
    setObjectName("dlgStockTakeDoc");
    cbTracking = ui::makeCheckBox(this, "cbTracking", "SN Tracking");
    if (auto *ticks = findChild<QHBoxLayout *>("layoutTicks"))
        ticks->insertWidget(1, cbTracking);
    connect(cbTracking, &QCheckBox::clicked, this, [this] { DesignBoxClick(); });
    const bool serials = SERIAL_NUMBER.trimmed().toUpper() == "T";
    cbTracking->setVisible(serials);
    m_snColumn = numbers::setting("Register.ini GENERAL SN_COLUMN", SN_COLUMN, 0, 0, 100);
    m_snLength = numbers::setting("Register.ini GENERAL SN_LENGTH", SN_LENGTH, 0, 0, 1000);
    // a count is not filed as a PDF
    BitBtnDirectPrint->hide();
    // Removes the clicked connections that have this dialog as their receiver; otherwise the
    // earlier handler would run as well as PrintClick.
    QObject::disconnect(BitBtn3, &QPushButton::clicked, this, nullptr);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { PrintClick(); });
    printToPrinter = [](report::Report &report, const QString &printer) { return report.print(printer); };
    // The first template set follows the SERIAL_NUMBER setting, not the tick; BeforeCommand
    // chooses again from the tick.
    CreateDocument(serials ? StockTakeSerialType : StockTakePrintType, StockTakeTemplateFile(serials));
}

TdlgStockTakeDoc::~TdlgStockTakeDoc() = default;

void TdlgStockTakeDoc::SelectReportSet(const QString &mode)
{
    if (mode == "F")
        SetTemplates(StockTakePrintType, StockTakeTemplateFile(false));
    else if (mode == "T")
        SetTemplates(StockTakeSerialType, StockTakeTemplateFile(true));
}

// Tests isHidden rather than isVisible, because a child widget counts as not visible until its
// dialog is shown. With the box hidden by the setting, the result is false whatever its check
// state.
bool TdlgStockTakeDoc::Tracking() const
{
    return !cbTracking->isHidden() && cbTracking->isChecked();
}

// Sorted by code, lines with the same S_PLUCODE follow S_LINKCODE; otherwise they keep their
// sequence. The change acts on the table shared with the window, and FormClose undoes it.
void TdlgStockTakeDoc::BeforeCommand()
{
    SelectReportSet(Tracking() ? "T" : "F");
    // the window's lines follow the printed order while the dialog is open
    m_stockTake.tblSLedger().setIndexFieldNames(cbSort->isChecked() ? QStringLiteral("S_ID;S_PLUCODE;S_LINKCODE")
                                                                     : QStringLiteral("S_ID;S_SEQNO"));
}

// The setting is trimmed and compared without regard to case, so " none " also leads to the
// dialog.
void TdlgStockTakeDoc::PrintClick()
{
    const QString printer = DEFAULT_PRINTER.trimmed();
    if (printer.isEmpty() || printer.compare("NONE", Qt::CaseInsensitive) == 0) {
        BitBtn1Click(Output::Print);
        return;
    }
    // Must live until BitBtn1Click returns, because only while it is installed does the print go
    // to the named printer.
    NamedPrinterOutput direct(ReportOutput::instance(),
                              [this, printer](report::Report &report) { return printToPrinter(report, printer); });
    BitBtn1Click(Output::Print);
}

QString TdlgStockTakeDoc::PdfFolder() const
{
    return m_stockTake.kind().pdfFolder;
}

// Tells the forms apart by the file name without its extension: a name beginning with "Stock Take
// SN", in upper or lower case, gets the serial layout, and any other name the plain one.
report::Template TdlgStockTakeDoc::BuiltInLayout(const QString &templateFile) const
{
    return StockTakeLayout(templateFile.startsWith(StockTakeTemplateFile(true).chopped(4), Qt::CaseInsensitive));
}

// Reads the tick at the time of the call, the same source BeforeCommand uses for the template set,
// so serial data goes with the serial form.
std::unique_ptr<documents::DocumentPrintData> TdlgStockTakeDoc::MakeData()
{
    return std::make_unique<StockTakePrintData>(m_stockTake.sys(), m_stockTake.app(), m_stockTake.stk(), Tracking(),
                                                m_snColumn, m_snLength);
}

void TdlgStockTakeDoc::PrepareDocument(report::Report &report, documents::DocumentPrintData &data)
{
    AttachStockTakePrintHandlers(report, data);
}

// Only S_QTY needs a format here, as it reaches the report as a number; the balances and variances
// are already text from AddLineValues.
documents::DisplayFormats TdlgStockTakeDoc::ReportFormats() const
{
    return {{"ppDBQty", QTY_PICTURE}};
}

// Puts the window's lines back in sequence order before the base class handles the close, whatever
// it decides about canClose.
void TdlgStockTakeDoc::FormClose(bool &canClose)
{
    m_stockTake.tblSLedger().setIndexFieldNames(QStringLiteral("S_ID;S_SEQNO"));
    TdlgDocumentPrint::FormClose(canClose);
}
