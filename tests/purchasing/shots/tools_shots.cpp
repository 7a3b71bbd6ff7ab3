// Pictures of the purchase order's tool dialogs at 1366 x 768 with sample
// rows: the order generator, the adjustment of a posted order, the change
// of dates and quantity, the print dialog with the first page of its PDF,
// and the stock history of a package. Not part of the test suite; the
// pictures go to /tmp/shots/31.
#include "tests/purchasing/PurchaseFixture.h"

#include "purchasing/PurchaseToolsData.h"
#include "purchasing/dlg_AutoGPO.h"
#include "purchasing/dlg_ChangeETD.h"
#include "purchasing/dlg_PurchaseADjust.h"
#include "purchasing/dlg_PurchaseDoc.h"
#include "purchasing/dlg_PurchaseInfo.h"
#include "tests/platform/report/ReportTestUtil.h"
#include "tests/support/WindowPictures.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableWidget>

using namespace purchasing;

namespace {
const QString Folder = "/tmp/shots/31";

// Draws a 1200 x 140 banner, a coloured square at the left and the text from x = 170 to the right
// edge, and returns the PNG as base64 text. The test binds that text straight into the store's
// M_HEADER and M_FOOTER columns.
QString letterhead(const QString &text, const QColor &colour)
{
    QImage img(1200, 140, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(0, 0, 140, 140, colour);
    p.setPen(colour);
    QFont f("Arial", 40, QFont::Bold);
    p.setFont(f);
    p.drawText(QRect(170, 0, 1030, 140), Qt::AlignVCenter | Qt::AlignLeft, text);
    // The painter has to let go of the image before the image is saved below.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}
} // namespace

class ToolShots : public PurchaseTest {};

// Nothing is asserted here; the result is the picture files. The blocks share one database and
// build on each other: the posted order made for the adjustment picture also serves the date
// dialogs and the print dialog, so their order matters.
TEST_F(ToolShots, PurchaseToolDialogs)
{
    QDir().mkpath(Folder);
    // The pictures and FORM are set before the first dialog is built, so that all dialogs below
    // are created under the same formats.
    QTY_PICTURE = "#,##0.00";
    AMT_PICTURE = COS_PICTURE = "#,##0.00";
    RAT_PICTURE = "0.00";
    FORM = env.path("forms");
    const char *names[] = {"Rice 5kg", "Cooking Oil 2L", "Sugar 1kg", "Flour 1kg", "Green Tea 100s"};
    // The item keys count from 1 while the names count from 0: i = 0 gives "Rice 5kg" to P1-1, i =
    // 4 gives "Green Tea 100s" to P5-1.
    for (int i = 0; i < 5; ++i)
        db::exec(app(), "UPDATE MAS_STOCK SET M_DESC = ?, M_STOCKPACK = 'CTN', M_COLOR = 'RED', M_SIZE = 'L'"
                        " WHERE M_PLULINKID = ?",
                 {names[i], QString("P%1-1").arg(i + 1)});
    db::exec(sys(), "UPDATE MAS_STORE SET M_DESC = 'Kepong Main Store', M_ADDR1 = '12 Jalan Kepong',"
                    " M_ADDR2 = '52100 Kuala Lumpur', M_TEL = '03-6250 1234', M_PURCHASE = 'KP', M_HEADER = ?,"
                    " M_FOOTER = ? WHERE M_CODE = 'S01'",
             {letterhead("KEPONG TRADING SDN BHD", QColor(20, 60, 140)),
              letterhead("Thank you for your business", QColor(120, 120, 120))});
    db::exec(app(), "UPDATE MAS_SUPPLIER SET M_DESC = 'Harbour Trading', M_ADDR1 = '8 Port Road', M_PTC = 'Mr. Tan'"
                    " WHERE M_CODE = 'SUP1'");

    // the generator over a held order
    const QString held = dm->NewDocument();
    // The supplier is written by SQL because the new order has none chosen through a window.
    db::exec(stk(), "UPDATE STK_MLEDGER SET S_SUPPLIER = 'SUP1' WHERE S_ID = ?", {held});
    dm->CurrentId = held;
    {
        TdlgAutoGPO dlg(*dm, held);
        testsupport::saveDialogPicture(&dlg, Folder + "/AutoGPO.png");
    }

    // a posted order with a partly received, a closed and a fractional line
    set([](PurchaseSettings &s) { s.postingWithoutCommitIn = "F"; });
    const QString id = orderWith({10, 24, 6.5, 12, 48});
    documents::DocumentPosting engine(*dm, posting());
    engine.Update(id);
    // Received and due add up to the ordered quantity, 4 + 6 = 10, as they would after a real
    // partial receipt.
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_SENTQTY = 4, S_DUEQTY = 6 WHERE S_ID = ? AND S_SEQNO = 1", {id});
    db::exec(stk(), "UPDATE STK_SLEDGER SET S_QTY_PER_BOX = 12, S_CBM_PER_CARTON = 0.045 WHERE S_ID = ?", {id});
    // The lines are read again here so that the one handed over carries what posting and the two
    // updates above have stored.
    CloseLine(*dm, id, ReadOrderLines(stk(), app(), id).at(3), LineClose::MarkDelete);
    dm->CurrentId = id;
    {
        TdlgPurchaseADjust dlg(*dm);
        dlg.Load(id);
        dlg.SetCurrentLine(1);
        testsupport::saveDialogPicture(&dlg, Folder + "/PurchaseADjust.png");
    }
    {
        TdlgChangeETD dlg(*dm, id, 3);
        // The progress lines are put in by hand. No change is run, so the order keeps its figures
        // for the pictures that follow.
        dlg.Memo1->appendPlainText("10:42:07 AM > Change S_COMMIT_IN");
        dlg.Memo1->appendPlainText("10:42:07 AM > Change ETD/ETA");
        testsupport::saveDialogPicture(&dlg, Folder + "/ChangeETD.png");
    }
    {
        TdlgChangeETD dlg(*dm, id, 1);
        testsupport::saveDialogPicture(&dlg, Folder + "/ChangeETD_Received.png");
    }
    {
        TdlgPurchaseDoc dlg(*dm, id, env.path("pdf"));
        testsupport::saveDialogPicture(&dlg, Folder + "/PurchaseDoc.png");
        const QString pdf = dlg.BitBtn1Click(TdlgPurchaseDoc::Output::Pdf);
        // Only page 1 is rendered, at 80 dpi. The last argument is a prefix, to which pdftoppm
        // adds the page number and the extension.
        reporttest::run("pdftoppm", {"-r", "80", "-png", "-f", "1", "-l", "1", pdf, Folder + "/PurchaseOrderPdf"});
    }

    // the history of a package
    db::exec(app(), "UPDATE MAS_STOCK SET M_TYPE = 'HM' WHERE M_PLULINKID = 'P5-1'");
    // One package P5-1 is made of 2 x P1-1, 3 x P2-1 and 1 x P3-1.
    for (const auto &[part, qty] : {std::pair{"P1", 2}, std::pair{"P2", 3}, std::pair{"P3", 1}})
        db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                        " M_HMPLULINKID, M_QTY) VALUES ('P5', '1', 'P5-1', ?, '1', ?, ?)",
                 {part, QString(part) + "-1", qty});
    // An UPDATE adds no row, so the 17 shows only if P1-1 already has a movement row by now; keep
    // this after the posting above.
    db::exec(stk(), "UPDATE STK_MOVEMENT SET S_BALANCE = 17 WHERE S_PLULINKID = 'P1-1'");
    orderWith({30});
    {
        TdlgPurchaseInfo dlg(*dm);
        dlg.Fill("P5-1");
        testsupport::saveDialogPicture(&dlg, Folder + "/PurchaseInfo_Package.png");
    }
    {
        TdlgPurchaseInfo dlg(*dm);
        dlg.Fill("P2-1");
        testsupport::saveDialogPicture(&dlg, Folder + "/PurchaseInfo_Item.png");
    }
    // the built-in layout as the shipped default template
    report::saveTemplate(PurchaseOrderLayout(), Folder + "/Purchase Order.rtm");
    // FORM is not local to this test, so it is emptied again rather than left pointing into this
    // test's own folder.
    FORM.clear();
}
