// Pictures of the handheld file dialogs (export and import, CINO scanner,
// each page of the Z9000 wizard, combine) over the main window on a
// 1366 x 768 screen, for a person to look at: run the program and look in the
// folder (/tmp/shots/66 unless SHOTS_FOLDER says otherwise).
// Not part of the test suite (it checks nothing).
#include "shell/Clock.h"
#include "shell/Settings.h"
#include "stocktake/dlg_CinoScan.h"
#include "stocktake/dlg_ExportPdaFormat.h"
#include "stocktake/dlg_PdaPalmCombine.h"
#include "stocktake/dlg_PdaPalmFileList.h"
#include "stocktake/dlg_Z9000FileList.h"
#include "tests/support/HandheldDbf.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/ProgramFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>

namespace {

// Opens the handheld file dialogs on prepared folders and saves a PNG of each over the main
// window. SetUp lays out the folders, PdaPalm.ini, a template table without rows and the sample
// files, and fills in the current handheld kind. The test then builds each dialog in a block of
// its own, calls Prepare where the dialog has it, shows it and hands it to save. The pictures go
// to folder(), which SetUp creates before the first save.
QString folder()
{
    const QString f = qEnvironmentVariable("SHOTS_FOLDER");
    return f.isEmpty() ? QStringLiteral("/tmp/shots/66") : f;
}

class Shots : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        AppPath = env.appPath();
        window->UserCode = "ADM";
        QDir().mkpath(folder());
        hand = env.path("Handheld");
        exports = env.path("Exports");
        data = env.path("Data/Zebex");
        for (const QString &d : {hand, exports, data})
            QDir().mkpath(d);
        // EXPORT_TO and IMPORT_FROM name the same folder, so the .#TO files placed there below
        // serve the export and the import pictures alike.
        env.writeFile("PdaPalm.ini", "[GENERAL]\r\nDEFAULT_TARGET=POS\r\nTEMPLATE_FILE_PATH=" + hand +
                                         "\r\nEXPORT_TO=" + exports + "\r\nIMPORT_FROM=" + exports +
                                         "\r\n[POS]\r\nDESTINATION_DIR=" + hand + "\r\n");
        handheld_dbf::makeTable(QDir(hand).filePath("Template.dbf"), {});
        for (const char *name : {"KL01#PG01#TO0007.#TO", "KL01#PG02#TO0008.#TO", "KL01#PG01#TO0011.#TO",
                                 "KL01-2612-093015.#dc", "KL01-2612-101244.#dc", "KL01-261215-(C).#dt"}) {
            // Names ending in .#TO go to the exports folder and the rest to the handheld folder:
            // KL01#PG01#TO0007.#TO lands in Exports, KL01-261215-(C).#dt in Handheld. Opening for
            // writing is enough to create a file, so these stay empty.
            QFile f(QDir(QString(name).endsWith(".#TO") ? exports : hand).filePath(name));
            f.open(QIODevice::WriteOnly);
        }
        for (const char *name : {"Z9000-0001.txt", "Z9000-0002.txt", "Z9000-0003.txt"}) {
            QFile f(QDir(data).filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write("A01,BC8880001,2\r\nA01,BC8880002,1\r\nB02,BC8880001,5\r\n");
        }
        // Taken by reference: the assignments must reach the shared state itself, and a copy would
        // leave it unchanged.
        stocktake::PdaKindState &kind = stocktake::CurrentPdaKind();
        kind.PdaPrefix = "KL01";
        kind.PdaExtension = ".#dt";
        kind.PdaKind = "T";
        kind.HandheldFolder = hand;
    }
    void save(QDialog &d, const QString &name)
    {
        testsupport::saveDialogOverMainWindow(*window, &d, folder() + "/" + name + ".png");
    }
    QString hand, exports, data;
};

} // namespace

TEST_F(Shots, HandheldFileDialogs)
{
    {
        stocktake::TdlgExportPdaFormat d(window.get());
        d.Prepare("O", "EXPORT", "KL01#PG01#TO0012.#TO", "KL01O0012");
        d.show();
        save(d, "Export_1_TransferOut");
    }
    {
        stocktake::TdlgExportPdaFormat d(window.get());
        d.Prepare("R", "EXPORT", "C0001#DO0044#KL01.#DR", "KL01D0044");
        d.show();
        save(d, "Export_2_Delivery");
    }
    {
        stocktake::TdlgExportPdaFormat d(window.get());
        d.Prepare("O", "IMPORT", "*.#TO", QString());
        d.show();
        // item(0) is null for an empty list, so this line needs at least one listed file. SetUp
        // puts three .#TO files in the IMPORT_FROM folder, which match the pattern given to
        // Prepare.
        d.FileListBox1->item(0)->setSelected(true);
        save(d, "Export_3_Import");
    }
    {
        stocktake::TdlgCINOSCAN d(window.get());
        d.Memo1->setPlainText("BC8880001,2\nBC8880002,1\nBC8880001,5\n");
        d.show();
        save(d, "Cino");
    }
    {
        stocktake::TdlgZ9000FileList d(window.get());
        d.Prepare("KL01", data, hand + "/Template.dbf", ".#DT", "T");
        d.show();
        save(d, "Z9000_1_FileName");
        // Each click moves the wizard on, so the order of clicks and saves decides which page a
        // numbered picture shows.
        d.NextClick();
        save(d, "Z9000_2_DataFile");
        d.NextClick();
        save(d, "Z9000_3_OutputFile");
        d.reject();
    }
    {
        stocktake::TdlgPdaPalmCombine d(window.get());
        d.Prepare("KL01");
        d.show();
        save(d, "Combine");
    }
}
