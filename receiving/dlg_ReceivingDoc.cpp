/*
 * Prints a receiving note by taking the purchase order's layout, rewording it for a receipt and
 * filling it from the note's ledger row, its lines and, when wanted, their serial numbers. The
 * dialog and the windowless PDF copy share the layout builder, the data class and the handler
 * attachment. In each case the data must be loaded before the handlers are attached, because they
 * read the header. The dialog chooses again between the plain and the serial form before a
 * command, from its tick box, while the PDF copy always uses the plain form.
 */
#include "dlg_ReceivingDoc.h"
#include "platform/numbers/Numbers.h"

#include "ReceivingKind.h"
#include "dm_Receiving.h"

#include "documents/DocumentPosting.h"
#include "documents/OpenDocuments.h"
#include "platform/db/Sql.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "purchasing/dlg_PurchaseDoc.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace receiving {

const QString ReceivingPrintType = QStringLiteral("Receiving");
const QString ReceivingSerialType = QStringLiteral("Receiving With Serial Number");

namespace {

// Returns the first match in band order, or null. The pointer leads into the band's own element
// list, so it must not be used after elements have been added.
report::Element *findElement(report::Band &band, const std::function<bool(const report::Element &)> &match)
{
    for (report::Element &e : band.elements)
        if (match(e))
            return &e;
    return nullptr;
}

report::Element *byText(report::Band &band, const QString &text)
{
    return findElement(band, [&](const report::Element &e) { return e.text == text; });
}

report::Element *byField(report::Band &band, const QString &field)
{
    return findElement(band, [&](const report::Element &e) { return e.field == field; });
}

} // namespace

QString ReceivingTemplateFile(bool serials)
{
    return serials ? QStringLiteral("Receiving SN.rtm") : QStringLiteral("Receiving.rtm");
}

// The order's layout with the note's words: the note's prefix, the
// supplier invoice, the purchase order's prefix, number and date in place
// of the order's validity and ship dates, and with serials a memo under
// each line.
report::Template ReceivingLayout(bool serials)
{
    // The elements are found by their exact text or field name. A caption changed in the purchase
    // order's layout is therefore no longer matched here, and its element keeps the order's
    // wording without any error.
    report::Template tpl = purchasing::PurchaseOrderLayout();
    tpl.name = serials ? ReceivingSerialType : ReceivingPrintType;
    report::Band *head = nullptr;
    for (report::Band &b : tpl.bands)
        if (b.kind == report::BandKind::PageHeader)
            head = &b;
    // Without a page header only the name has changed; the serial memos further down are not added
    // either.
    if (!head)
        return tpl;
    if (report::Element *title = byText(*head, "P U R C H A S E   O R D E R"))
        title->text = "S T O C K   R E C E I V E";
    if (report::Element *e = byText(*head, "[ SHIP TO ]"))
        e->text = "[ RECEIVED AT ]";
    // Must run before the ship date box becomes a second DBStore M_PURCHASE element below. The
    // search takes the first match and could otherwise turn that order prefix into the receiving
    // prefix.
    if (report::Element *e = findElement(*head, [](const report::Element &e) {
            return e.dataset == "DBStore" && e.field == "M_PURCHASE";
        }))
        e->field = "M_RECEIVE";
    if (report::Element *caption = byText(*head, "VALID DATE")) {
        caption->text = "INVOICE NO :";
        if (report::Element *f = byField(*head, "S_VALIDDATE")) {
            f->field = "S_INVOICENO";
            f->format.clear();
        }
    }
    if (report::Element *caption = byText(*head, "SHIP DATE")) {
        caption->text = "P.O. NO :";
        caption->name = "ppLblPurchase";
        if (report::Element *f = byField(*head, "S_SHIPDATE")) {
            // The old place and width are kept because the box is narrowed to 6 below, while the
            // date's width still depends on the original one.
            const double x = f->x, y = f->y, w = f->width;
            // prefix, number and date of the order
            f->name = "ppDBText7";
            f->dataset = "DBStore";
            f->field = "M_PURCHASE";
            f->format.clear();
            f->width = 6;
            // The copy inherits position, font and the DBStore dataset, so the dataset has to be
            // cleared for the number to come from the note's own header.
            report::Element number = *f;
            number.name = "ppDBText15";
            number.dataset.clear();
            number.field = "S_REFNO_CALL";
            number.x = x + 6;
            number.width = 22;
            report::Element date = number;
            date.name = "ppDBText10";
            date.field = "PurchaseDate";
            date.format = "dd/mm/yyyy";
            date.x = x + 29;
            // The three boxes stand side by side: prefix from x to x+6, number from x+6 to x+28,
            // date from x+29. An old width of 50 leaves 21 for the date; one of 35 would leave 6,
            // so the minimum of 10 applies.
            date.width = std::max(10.0, w - 29);
            date.y = y;
            // Both copies are finished before the list grows, since adding may move the elements
            // and leave f and caption pointing nowhere.
            head->elements.push_back(number);
            head->elements.push_back(date);
        }
    }
    if (serials)
        for (report::SubReport &sub : tpl.subReports)
            for (report::Band &band : sub.bands)
                if (band.kind == report::BandKind::Detail)
                    documents::AddSerialMemoElements(band, 9, tpl.pageWidth() - 20);
    return tpl;
}

ReceivingPrintData::ReceivingPrintData(db::Database sys, db::Database app, db::Database stk, bool serials,
                                       int snColumn, int snLength)
    : DocumentPrintData(sys, app, stk), m_serials(serials), m_column(snColumn), m_length(snLength)
{
}

QString ReceivingPrintData::HeaderSql() const
{
    // The order's date comes from a subquery, so a note without a matching order still yields its
    // row, with a null date. FIRST 1 keeps the subquery to a single value when several orders
    // match.
    return QStringLiteral("SELECT M.*, (SELECT FIRST 1 P.S_DATE FROM STK_MLEDGER P WHERE P.S_DOCUMENT = 'P'"
                          " AND P.S_REFNO = M.S_REFNO_CALL AND P.S_STORE_FROM = M.S_STORE_FROM) AS PURCHASEDATE"
                          " FROM STK_MLEDGER M WHERE M.S_ID = :S_ID");
}

QStringList ReceivingPrintData::ExtraLineColumns() const
{
    return m_serials ? QStringList{"SerialMemo"} : QStringList{};
}

void ReceivingPrintData::AddLineValues(const PrintLine &line, db::Row &out)
{
    const QString &id = line.id;
    // the note's serials are read once, then taken line by line
    if (m_serialsOf != id) {
        m_serialsOf = id;
        m_lineSerials.clear();
        for (const db::Row &r : db::rows(m_stk,
                                         "SELECT S_SEQNO, S_PLULINKID, S_SN FROM STK_SLEDGER_SN WHERE S_ID = ?"
                                         " ORDER BY S_SEQNO, S_SN",
                                         {id}))
            m_lineSerials[r.at(0).toString() + "|" + r.at(1).toString().trimmed()] << r.at(2).toString().trimmed();
    }
    out << documents::SerialMemo(m_lineSerials.value(QString::number(line.seqNo) + "|" + line.plulinkid), m_column,
                                 m_length)
               .printed();
}

void AttachReceivingPrintHandlers(report::Report &report, documents::DocumentPrintData &data)
{
    purchasing::AttachPurchasePrintHandlers(report, data);
    // A note counts as having no order when the reference is empty or holds the NoPurchaseOrder
    // marker. The caption and the three boxes, named in ReceivingLayout, are then hidden together.
    const bool noOrder = data.HeaderValue("S_REFNO_CALL").isEmpty() || data.HeaderValue("S_REFNO_CALL") == NoPurchaseOrder;
    for (const char *name : {"ppLblPurchase", "ppDBText7", "ppDBText15", "ppDBText10"})
        report.setVisible(name, !noOrder);
    documents::AttachSerialMemoHandler(report, data.lines(), {"ppMemoSN", "ppLbSN", "SerialMemo"});
}

std::function<void(const documents::PrintRequest &)> ReceivingPrintDialog()
{
    return [](const documents::PrintRequest &request) {
        // A request for another kind of document, or one with no current note, ends here without a
        // window.
        auto *dm = dynamic_cast<TdmReceiving *>(request.document);
        if (!dm || dm->CurrentId.isEmpty())
            return;
        TdlgReceivingDoc dlg(*dm, dm->CurrentId, documents::PostingSettings::FromProgram().pdfFolder, request.parent);
        if (request.directPdfOnly)
            dlg.DirectPdfOnly();
        dlg.exec();
    };
}

bool WriteReceivingPdf(TdmReceiving &dm, const QString &id, const QString &file)
{
    if (id.isEmpty() || file.isEmpty())
        return false;
    const QString folder = TemplateFolder(FORM, "Form");
    const report::Template tpl =
        documents::LoadDocumentTemplate(os::joinPath(folder, ReceivingTemplateFile(false)), ReceivingLayout(false));
    ReceivingPrintData data(dm.sys(), dm.app(), dm.stk(), false, 0, 0);
    data.Load(id, false);
    // An unknown note stops before the target folder is created or anything is logged.
    if (data.header().isEmpty())
        return false;
    std::unique_ptr<report::Report> report = documents::MakeDocumentReport(tpl, data, ReceivingPrintType);
    AttachReceivingPrintHandlers(*report, data);
    QDir().mkpath(QFileInfo(file).absolutePath());
    report->renderPdf(file);
    TryWriteStockLog("#3  ", CurrentSession().UserCode(), ReceivingPrintType, "PrintDirect", AppPath, QString());
    return true;
}

// The posting's PDF copy: the note's module the posting works on, no window.
bool ReceivingHooks::printPdf(TdmStkMain &document, const QString &id, const QString &file)
{
    auto *dm = dynamic_cast<TdmReceiving *>(&document);
    if (!dm)
        return false;
    try {
        return WriteReceivingPdf(*dm, id, file);
    } catch (const std::exception &) {
        // the posting is committed; a copy that cannot be written is not
        // the posting's failure
        return false;
    }
}

} // namespace receiving

using namespace receiving;

TdlgReceivingDoc::TdlgReceivingDoc(TdmReceiving &dm, const QString &id, const QString &pdfRoot, QWidget *parent)
    : TdlgDocumentPrint(dm, id, pdfRoot, parent), m_receiving(dm)
{
    setObjectName("dlgReceivingDoc");
    cbTracking = ui::makeCheckBox(this, "cbTracking", "SN Tracking");
    // Without that row the box remains a child of the dialog but is not placed in a layout.
    if (auto *ticks = findChild<QHBoxLayout *>("layoutTicks"))
        ticks->insertWidget(1, cbTracking);
    connect(cbTracking, &QCheckBox::clicked, this, [this] { DesignBoxClick(); });
    cbTracking->setVisible(SERIAL_NUMBER.trimmed().toUpper() == "T");
    m_snColumn = numbers::setting("Register.ini GENERAL SN_COLUMN", SN_COLUMN, 0, 0, 100);
    m_snLength = numbers::setting("Register.ini GENERAL SN_LENGTH", SN_LENGTH, 0, 0, 1000);
    const bool serials = SERIAL_NUMBER.trimmed().toUpper() == "T";
    // Comes last, once the tick box and serial settings exist, and in this constructor, where
    // virtual calls already reach this class's overrides.
    CreateDocument(serials ? ReceivingSerialType : ReceivingPrintType, ReceivingTemplateFile(serials));
}

TdlgReceivingDoc::~TdlgReceivingDoc() = default;

void TdlgReceivingDoc::SetDocumentType(const QString &flag)
{
    const bool serials = flag == "T";
    SetTemplates(serials ? ReceivingSerialType : ReceivingPrintType, ReceivingTemplateFile(serials));
}

bool TdlgReceivingDoc::Tracking() const
{
    // isHidden reports only an explicit hide, so a tick also counts before the dialog is on
    // screen, where isVisible would still be false.
    return !cbTracking->isHidden() && cbTracking->isChecked();
}

void TdlgReceivingDoc::BeforeCommand()
{
    // Template and data must agree: MakeData asks Tracking as well, so the form is set from the
    // same answer first.
    SetDocumentType(Tracking() ? "T" : "F");
}

QString TdlgReceivingDoc::PdfFolder() const
{
    return ReceivingKind().pdfFolder;
}

report::Template TdlgReceivingDoc::BuiltInLayout(const QString &templateFile) const
{
    // Dropping the four characters of ".rtm" leaves "Receiving SN" as the prefix. "receiving
    // sn2.rtm" thus gets the serial layout and "Receiving.rtm" the plain one; a name with a folder
    // in front would not match.
    return ReceivingLayout(templateFile.startsWith(ReceivingTemplateFile(true).chopped(4), Qt::CaseInsensitive));
}

std::unique_ptr<documents::DocumentPrintData> TdlgReceivingDoc::MakeData()
{
    return std::make_unique<ReceivingPrintData>(m_receiving.sys(), m_receiving.app(), m_receiving.stk(), Tracking(),
                                                m_snColumn, m_snLength);
}

void TdlgReceivingDoc::PrepareDocument(report::Report &report, documents::DocumentPrintData &data)
{
    AttachReceivingPrintHandlers(report, data);
}
