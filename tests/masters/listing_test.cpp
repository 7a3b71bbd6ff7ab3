/*
 * Prints master listings to PDF and checks which template they use. With no template to be found,
 * the dialog writes its default layout into the LISTING folder and prints through that; a template
 * shipped beside the program is copied there instead. The shipped files are also compared with the
 * layouts built in code, so a change to one has to be made in the other.
 */
#include "ListingOutput.h"
#include "MastersFixture.h"

#include "masters/frm_StoreGroup.h"
#include "masters/frm_StoreRegion.h"
#include "masters/frm_TerminalClass.h"
#include "platform/os/Paths.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

// Uses a thousand rows so that the listing runs over many pages, which tests that no row is lost
// at a page break and that the page total is right.
TEST_F(MastersTest, ListingPrintsTheWindowsTableThroughTheDefaultLayout)
{
    grant({"CHGMAS"});
    LICENSEE_NAME = "Kivo Retail";
    LICENSEE_REG = "(123-X)";
    {
        db::Database sys = env.db("POSSYS");
        db::Transaction t(sys);
        // The number is padded to four digits, so 77 gives G0077 and 1000 gives G1000. All rows
        // are committed together before the window opens the table.
        for (int i = 1; i <= 1000; ++i)
            db::execSql(sys, "INSERT INTO MAS_STORETYPE (M_CODE, M_DESC) VALUES (?, ?)",
                        {QString("G%1").arg(i, 4, 10, QChar('0')), QString("Group number %1").arg(i)});
        t.commit();
    }
    TfrmStoreGroup frm;
    const QString pdf = env.path("out.pdf");
    PdfOutput output(pdf);

    // no template in the LISTING folder and none shipped beside the program:
    // the default layout is written there
    TdlgStoreGroupDoc dlg(&frm.tblMaster());
    EXPECT_EQ(dlg.documentItems(), QStringList{"Store Group"});
    EXPECT_EQ(dlg.DefaultTemplate(), os::joinPath(LISTING, "Store Type.rtm"));
    // A variant's number goes between the name and the extension.
    EXPECT_EQ(dlg.VariantFile(3), os::joinPath(LISTING, "Store Type 3.rtm"));
    dlg.BitBtn1->click();
    EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
    ASSERT_EQ(output.previews, 1);
    EXPECT_EQ(report::loadTemplate(dlg.DefaultTemplate()),
              TdlgMasterDoc::DefaultLayout(StoreGroupDef().listing));

    const QString text = pdfText(pdf);
    for (const char *expected : {"Store Group Listing", "Kivo Retail (123-X)", "CODE", "DESCRIPTION",
                                 "OTHER DESCRIPTION", "* [ CLERK ] Ann Lee *", "Group number 77"})
        EXPECT_TRUE(text.contains(expected)) << expected;
    for (int i = 1; i <= 1000; ++i)
        EXPECT_TRUE(text.contains(QString("G%1").arg(i, 4, 10, QChar('0')))) << i;
    // every page says which of how many it is, the last one too
    const QRegularExpressionMatch last = QRegularExpression("Page (\\d+) of (\\d+)\\s*$").match(text.trimmed());
    ASSERT_TRUE(last.hasMatch()) << text.right(200).toStdString();
    EXPECT_EQ(last.captured(1), last.captured(2));
    EXPECT_GT(last.captured(2).toInt(), 10);
    EXPECT_EQ(logCount("Preview"), 1);

    dlg.BitBtn3->click();
    EXPECT_EQ(output.prints, 1);
    EXPECT_EQ(logCount("Print"), 1);
}

TEST_F(MastersTest, ShippedListingTemplatesAreTheDefaultLayoutsAndAreInstalled)
{
    for (const MasterFileDef *def : {&StoreGroupDef(), &StoreRegionDef(), &TerminalClassDef()}) {
        SCOPED_TRACE(def->caption.toStdString());
        const QString shipped = shippedFolder() + "/" + def->listing.templateFile;
        EXPECT_EQ(report::loadTemplate(shipped), TdlgMasterDoc::DefaultLayout(def->listing));
    }

    // a template shipped beside the program is copied into the LISTING folder
    grant({"CHGMAS"});
    report::Template marked = TdlgMasterDoc::DefaultLayout(StoreRegionDef().listing);
    // The changed title sets this template apart from the default layout, so finding it in LISTING
    // and in the PDF proves that the shipped file was used.
    marked.findElement("ppLblTitle")->text = "Regions As Shipped";
    report::saveTemplate(marked, env.path("reports/Listing/Region.rtm"));
    TfrmStoreRegion frm;
    PdfOutput output(env.path("regions.pdf"));
    TdlgStoreRegionDoc dlg(&frm.tblMaster());
    dlg.BitBtn1Click();
    EXPECT_EQ(report::loadTemplate(os::joinPath(LISTING, "Region.rtm")), marked);
    EXPECT_TRUE(pdfText(env.path("regions.pdf")).contains("Regions As Shipped"));
}
