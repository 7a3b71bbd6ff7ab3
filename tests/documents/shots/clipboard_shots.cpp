// Pictures of the line-entry windows: a document window after a paste, the
// discount dialog and the import windows, with sample rows, for a person to
// look at. Not part of the test suite; the pictures go to /tmp/shots/22.
#include "../TestKind.h"

#include "documents/LineClipboard.h"
#include "documents/dlg_DiscountPerc.h"
#include "documents/dlg_ExcelDoc.h"
#include "documents/frm_StkMain.h"
#include "shell/Settings.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/WindowPictures.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace {

const QString Folder = "/tmp/shots/22";

// Fixture that leaves six copied lines on the line clipboard and a new, empty document as the
// current one, ready for a paste.
class ClipboardShots : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        QDir().mkpath(Folder);
        DEFAULT_STORE = "S01";
        grant({"HOLDDC", "POSTDC", "CANCDC", "CLEARL"});
        documents::DocumentKind kind = testkind::Kind();
        // The paste rules are added to the kind before it is registered, so the data module and
        // the window work with a kind that has them.
        kind.pasteRules = documents::AdjustmentPasteRules();
        documents::RegisterKind(kind, std::make_shared<testkind::AddQuantityHooks>());
        testkind::AddStore(env.db("POSSYS"), "S01");
        for (int i = 1; i <= 6; ++i)
            testkind::AddItem(env.db("POSAPP"), QString("P%1").arg(i), 1.5 * i);
        dm = std::make_unique<TdmStkMain>("A", env.db("POSSYS"), env.db("POSAPP"), env.db("POSSTK"));
        const QString source = dm->NewDocument();
        std::vector<documents::LineInput> lines;
        for (int i = 1; i <= 6; ++i)
            lines.push_back(testkind::Line(QString("P%1").arg(i), i * 2, 1.5 * i));
        dm->AddLines(source, "H", lines);
        // CopyStockLines is told only the kind, so the document to copy from must be made current
        // first. Afterwards a new document becomes current, which keeps the paste from landing in
        // its own source.
        dm->CurrentId = source;
        documents::CopyStockLines("A");
        dm->CurrentId = dm->NewDocument();
    }
    void TearDown() override
    {
        // The data module goes before the kind it was opened for. The clipboard is not part of the
        // fixture and would carry its lines into the next test.
        dm.reset();
        documents::Clipboard().clear();
        documents::UnregisterKind("A");
        ProgramTest::TearDown();
    }
    std::unique_ptr<TdmStkMain> dm;
};

} // namespace

TEST_F(ClipboardShots, PastedDocumentAndDialogs)
{
    {
        TfrmStkMain f(*dm);
        f.show();
        testsupport::settleEvents();
        f.lvStockMainOL->setCurrentRow(1);
        f.Paste1Click();
        testsupport::saveWindowPicture(&f, Folder + "/StkMain_Pasted.png");
    }

    TdlgDiscountPerc discount;
    discount.Prepare("R", false);
    discount.CheckBox1->show();
    discount.CurrencyEdit1->setText("12.5");
    testsupport::saveDialogPicture(&discount, Folder + "/DiscountPerc.png");

    QDir().mkpath("/tmp/shots/22/files");
    QFile csv("/tmp/shots/22/files/PO-SUP1.csv");
    csv.open(QIODevice::WriteOnly);
    // P1 and P2 exist as items, BC77 and P9 do not, which gives the import lines of both sorts.
    // The quotes keep the comma in 1,5 from starting a new column.
    csv.write("SKU,QTY,COST\nP1,3,2.5\nP2,10,1.25\nBC77,4,\"1,5\"\nP9,2,8\n");
    // Closing writes the buffered text out before ReadCsv opens the file by its name.
    csv.close();
    TdlgExcelDoc excel(env.db("POSAPP"));
    excel.wwDBEdit1->setText(csv.fileName());
    excel.ReadCsv(csv.fileName());
    testsupport::saveDialogPicture(&excel, Folder + "/ExcelDoc_Data.png");
    excel.cxButton3Click();
    testsupport::saveDialogPicture(&excel, Folder + "/ExcelDoc_ErrorLog.png");
    excel.cxButton6Click();
    excel.cxPageControl1->setCurrentIndex(0);
    testsupport::saveDialogPicture(&excel, Folder + "/ExcelDoc_Sku.png");

    // Opening for writing is enough to create an empty file, and the temporary object closes it at
    // once. The list then has two files to show.
    QFile("/tmp/shots/22/files/PO-SUP2.csv").open(QIODevice::WriteOnly);
    TdlgExcelDocFileList list;
    list.Prepare("/tmp/shots/22/files", "*.csv");
    testsupport::saveDialogPicture(&list, Folder + "/ExcelDocFileList.png");
}
