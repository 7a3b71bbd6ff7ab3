// Pictures of the movement documents' print and item-history dialogs at
// 1366 x 768 with sample rows, and the first page of a printed return, for
// a person to look at. Not part of the test suite (it checks nothing); the
// pictures go to /tmp/shots/25.
#include "../MovementFixture.h"

#include "movements/dlg_MovementHistory.h"
#include "movements/dlg_MovementPrint.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "tests/support/WindowPictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QProcess>

namespace {

// Fills the test databases with posted documents, opens the print and item-history dialogs on them
// and saves each dialog as a picture. SetUp gives the stores, supplier and settings that the
// dialogs and printouts draw on. The tests get most documents from posted(), which writes one,
// marks it posted by direct SQL and returns the module with CurrentId on it, ready to be handed to
// a dialog. PDFs are first written under the temporary folder root, and what is to be kept goes to
// Folder.
const QString Folder = "/tmp/shots/25";

class Shots : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        QDir().mkpath(Folder);
        addStore("S02");
        db::exec(sys(), "UPDATE MAS_STORE SET M_DESC = 'Harbour Road Branch', M_ADDR1 = '12 Harbour Road',"
                        " M_TEL = '555-0101', M_FAX = '555-0102', M_PTC = 'Mr Lee' WHERE M_CODE = 'S02'");
        // S01 is only updated, never added here, so it has to exist once the base SetUp has run;
        // an UPDATE that matches no row changes nothing and raises no error.
        db::exec(sys(), "UPDATE MAS_STORE SET M_DESC = 'Main Street Store', M_ADDR1 = '1 Main Street',"
                        " M_ADDR2 = 'Town Centre', M_TEL = '555-0100', M_RETURN = 'RT' WHERE M_CODE = 'S01'");
        db::exec(app(), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_ADDR1, M_TEL, M_FAX, M_PTC) VALUES"
                        " ('SUP1', 'Northern Wholesale Ltd', '8 Mill Lane', '555-0200', '555-0201', 'Ms Park')");
        // With no WHERE this reaches just the items present now; one added later in a test, such
        // as PK, does not get the pack unit.
        db::exec(app(), "UPDATE MAS_STOCK SET M_STOCKPACK = 'PCS'");
        QTY_PICTURE = "#,##0.00";
        AMT_PICTURE = "#,##0.00";
        COS_PICTURE = "#,##0.000";
        SERIAL_NUMBER = "T";
        SN_COLUMN = "4";
        SN_LENGTH = "12";
        FORM = root.filePath("forms");
        ini::IniFile(os::joinPath(AppPath, "Setup.ini")).writeString("GENERAL", "SHOW_PERCENTAGE_FIGURE_ALL", "T");
        ini::IniFile(os::joinPath(AppPath, "Setup.ini")).writeString("GENERAL", "SHOW_OTHER_COST_RECEIVE", "T");
    }
    void TearDown() override
    {
        // FORM holds a path inside root, and that folder is deleted along with the fixture.
        FORM.clear();
        SERIAL_NUMBER.clear();
        MovementTest::TearDown();
    }
    // A posted document of the kind with a few lines.
    std::unique_ptr<TdmMovement> posted(const QString &letter, const QString &sub = "AQ", int lines = 6,
                                        double qty = 2)
    {
        auto dm = module(letter);
        const QString id = dm->NewDocument();
        std::vector<documents::LineInput> in;
        // Even i gives P2 and odd i gives P1, so the first line is P2. With the defaults the
        // quantities run from 2 to 7 and the last argument from 2.5 to 7.5.
        for (int i = 0; i < lines; ++i)
            in.push_back(line(i % 2 ? "P1" : "P2", qty + i, 2.5 + i));
        dm->AddLines(id, "H", in);
        const QString table = dm->kind().headerTable;
        // The header totals are fixed figures that agree with each other (120.5 - 5.5 = 115); they
        // are not the sum of the lines.
        db::exec(stk(), "UPDATE " + table + " SET S_STATUS = 'P', S_SUB_DOCUMENT = ?, S_SUPPLIER = 'SUP1',"
                        " S_STORE_TO = 'S02', S_INVOICENO = 'INV/204', S_REMARK = 'Damaged in transit',"
                        " S_MEMO = 'Collect before Friday.', S_COSTTOTAL = 120.5, S_COSTTTLDISC = 5.5,"
                        " S_COSTNETTTL = 115 WHERE S_ID = ?",
                 {sub, id});
        // The 1 taken off S_COSTTOTAL is the S_COSTDISC set beside it: quantity 2 at cost 2.5
        // gives 4.
        db::exec(stk(), "UPDATE " + dm->kind().lineTable + " SET S_STATUS = 'P', S_SUPPLIER = 'SUP1',"
                        " S_STORE_TO = 'S02', S_REASON = 'Breakage', S_COSTDISC = 1, S_COSTTOTAL = S_QTY * S_COST - 1"
                        " WHERE S_ID = ?",
                 {id});
        // Comes after the update above, so S_COSTTOTAL keeps the amount worked out from the
        // original quantity.
        if (sub == "AC")
            db::exec(stk(), "UPDATE STK_SLEDGER SET S_QTY = 0 WHERE S_ID = ?", {id});
        for (int i = 1; i <= 11; ++i)
            db::exec(stk(), "INSERT INTO STK_SLEDGER_SN (S_ID, S_SEQNO, S_PLULINKID, S_SN) VALUES (?, 1, 'P2-1', ?)",
                     {id, QString("SN-%1").arg(1000 + i)});
        dm->CurrentId = id;
        return dm;
    }
    void shootDialog(QWidget *w, const QString &name) { testsupport::saveDialogPicture(w, Folder + "/" + name + ".png"); }

    QTemporaryDir root;
};

TEST_F(Shots, PrintDialogs)
{
    // Each module is declared before the dialog built on it, so it is destroyed after that dialog.
    auto a = posted("A", "AQ");
    TdlgMovementDoc adj(*a, root.filePath("pdf"));
    shootDialog(&adj, "Print_Adjustment");
    auto e = posted("E", "");
    TdlgMovementDoc ret(*e, root.filePath("pdf"));
    ret.cbSN->setChecked(true);
    shootDialog(&ret, "Print_Return_SN");
    auto c = posted("C", "");
    TdlgMovementDoc prod(*c, root.filePath("pdf"));
    prod.DirectPdfOnly();
    shootDialog(&prod, "Print_Production_DirectPdf");

    // the printed documents, first page as a picture
    for (auto *dm : {a.get(), e.get(), c.get()}) {
        const QString pdf = movements::DirectPrintMovementToPdf(dm->description(), *dm, root.filePath("pdf"));
        QFile::copy(pdf, Folder + "/Printed_" + dm->kind().letter + ".pdf");
        // Turns page 1 alone into a PNG at 80 dpi. execute() waits for the tool to finish, so the
        // PDF in root is still there while it is read.
        QProcess::execute("pdftoppm", {"-r", "80", "-png", "-f", "1", "-l", "1", pdf,
                                       Folder + "/Printed_" + dm->kind().letter});
    }
    auto o = posted("O", "");
    const QString pdf = movements::DirectPrintMovementToPdf(o->description(), *o, root.filePath("pdf"));
    QProcess::execute("pdftoppm", {"-r", "80", "-png", "-f", "1", "-l", "1", pdf, Folder + "/Printed_O"});
}

TEST_F(Shots, HistoryDialogs)
{
    // The modules are dropped at once; the rows they wrote are what matters. P2 gets -1.5, -0.5,
    // 0.5 and 1.5, and P1 one more each time, so both items have decreases and increases.
    for (int i = 0; i < 4; ++i)
        posted("A", "AQ", 2, i - 1.5);
    auto a = posted("A", "AQ");
    setBalance("P1", 12, "S01");
    setBalance("P1", 30, "S02");
    TdlgMovementInfo adj(*a);
    adj.Fill("P1-1", 1, {"S01", {}, {}, {}});
    shootDialog(&adj, "History_Adjustment");

    addItem("PK", "CP", 10);
    // PK is made of 2 P1 and 3 P2. Five packs therefore come to 10 P1 and 15 P2, against S01
    // balances of 12 and 9.
    for (const auto &[part, qty] : {std::pair{"P1", 2}, std::pair{"P2", 3}})
        db::exec(app(), "INSERT INTO MAS_STOCK_HM (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_HMPLUCODE, M_HMLINKCODE,"
                        " M_HMPLULINKID, M_QTY) VALUES ('PK', '1', 'PK-1', ?, '1', ?, ?)",
                 {part, QString(part) + "-1", qty});
    setBalance("P2", 9, "S01");
    // Written out here because posted() can only make lines of P1 and P2. The three documents hold
    // 5, 6 and 7 of PK.
    for (int i = 0; i < 3; ++i) {
        auto c = module("C");
        const QString id = c->NewDocument();
        c->AddLines(id, "H", {line("PK", 5 + i, 10)});
        db::exec(stk(), "UPDATE STK_MLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
        db::exec(stk(), "UPDATE STK_SLEDGER SET S_STATUS = 'P' WHERE S_ID = ?", {id});
    }
    auto c = posted("C", "", 1);
    TdlgMovementInfo prodParts(*c);
    prodParts.Fill("PK-1", 5, {"S01", {}, {}, {}});
    shootDialog(&prodParts, "History_Production_Parts");
    TdlgMovementInfo prodStores(*c);
    // Same document and item as the picture before, but with a negative quantity.
    prodStores.Fill("PK-1", -2, {"S01", {}, {}, {}});
    shootDialog(&prodStores, "History_Production_Stores");

    for (int i = 0; i < 3; ++i)
        posted("E", "", 2);
    auto e = posted("E", "");
    TdlgMovementInfo ret(*e);
    ret.Fill("P1-1", 1, {"S01", {}, {}, {}});
    ret.CheckBox2->setChecked(true);
    shootDialog(&ret, "History_Return");
}

} // namespace
