// Pictures of the handheld "File List" dialog in each file format (and with
// the extra format of ASCII_FILE_PATTERN), over the main window on a
// 1366 x 768 screen, for a person to look at: run the program and look in the
// folder (/tmp/shots/59 unless SHOTS_FOLDER says otherwise).
// Not part of the test suite (it checks nothing).
#include "shell/Settings.h"
#include "stocktake/dlg_PdaPalmFileList.h"
#include "tests/support/HandheldDbf.h"
#include "tests/support/MainWindowPictures.h"
#include "tests/support/ProgramFixture.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>

namespace {

QString folder()
{
    const QString f = qEnvironmentVariable("SHOTS_FOLDER");
    return f.isEmpty() ? QStringLiteral("/tmp/shots/59") : f;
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
        QDir().mkpath(hand);
        env.writeFile("PdaPalm.ini", "[GENERAL]\r\nDEFAULT_TARGET=POS\r\nIMPORT_FROM=D:\\Exports\r\n"
                                     "ASCII_FILE_PATTERN=Nippon\r\n[POS]\r\nDESTINATION_DIR=" + hand + "\r\n");
        handheld_dbf::makeTable(QDir(hand).filePath("Template.dbf"), {});
        for (const char *name : {"KL01-201412-090507.#dt", "KL01-201412-101512.#dt", "KL01#A07.#dt",
                                 "KL01-141203-(C).#dt", "KL01-141130.#tt", "KL01#PG01.#tt", "PG01-201412-080000.#dt",
                                 "KL01-1.#do", "readme.txt"}) {
            QFile f(QDir(hand).filePath(name));
            f.open(QIODevice::WriteOnly);
        }
    }
    void shoot(stocktake::TdlgPdaPalmFileList &d, int format, const QString &name)
    {
        d.FormatGroup->button(format)->click();
        if (!d.listedFiles().isEmpty())
            d.selectFile(d.listedFiles().first());
        testsupport::saveDialogOverMainWindow(*window, &d, folder() + "/" + name + ".png");
    }
    QString hand;
};

} // namespace

TEST_F(Shots, FileListInEachFormat)
{
    stocktake::TdlgPdaPalmFileList d(window.get());
    d.SetStockTake("KL01");
    d.show();
    shoot(d, stocktake::TdlgPdaPalmFileList::PdaPalm, "FileList_0_PdaPalm");
    shoot(d, stocktake::TdlgPdaPalmFileList::InternalNote, "FileList_1_InternalNote");
    shoot(d, stocktake::TdlgPdaPalmFileList::DT930, "FileList_2_DT930");
    shoot(d, stocktake::TdlgPdaPalmFileList::Zebex, "FileList_3_Zebex");
    shoot(d, stocktake::TdlgPdaPalmFileList::Z9000, "FileList_4_Z9000");
    shoot(d, stocktake::TdlgPdaPalmFileList::Pattern, "FileList_5_Pattern");
}
