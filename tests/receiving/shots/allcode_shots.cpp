// A picture of the all-code item entry screen with rows typed by item
// code, ALU, barcode and extra barcode (one inactive code among them), at
// 1366 x 768, for a person to look at. Not part of the test suite; the
// picture goes to /tmp/shots/33.
#include "tests/receiving/ReceivingFixture.h"

#include "receiving/dlg_EnterPluDetails.h"
#include "tests/support/WindowPictures.h"

#include <QDir>
#include <QTableView>
#include <QTemporaryDir>

using namespace receiving;

TEST_F(ReceivingTest, AllCodeEntryScreen)
{
    const QString folder = "/tmp/shots/33";
    QDir().mkpath(folder);
    const char *names[] = {"Rice 5kg", "Cooking Oil 2L", "Sugar 1kg", "Flour 1kg", "Soy Sauce 500ml"};
    for (int i = 0; i < 5; ++i)
        db::exec(app(), "UPDATE MAS_STOCK SET M_DESC = ?, M_ALU = ? WHERE M_PLUCODE = ?",
                 {names[i], "ALU-00" + QString::number(i + 1), "P" + QString::number(i + 1)});
    db::exec(app(), "UPDATE MAS_STOCK SET M_ACTIVE = 'F' WHERE M_PLUCODE = 'P4'");
    db::exec(app(), "INSERT INTO MAS_STOCK_BARCODE (M_PLULINKID, M_BARCODE) VALUES ('P5-1', '9556001234567')");
    QTemporaryDir work;
    TdlgEnterPluDetails screen(app(), nullptr, work.path(), "U1");
    screen.PrepareEntry("S01-R-0000000042-S01", "S01", "UNITCOST", QString(), "SUP1");
    const struct {
        const char *code;
        double qty;
    } rows[] = {{"P1", 12}, {"ALU-002", 6}, {"P3", 24}, {"P4", 1}, {"9556001234567", 10}};
    for (const auto &r : rows) {
        db::LocalTable &t = screen.table();
        t.append();
        t["ENTERCODE"].setValue(r.code);
        t["QTY"].setValue(r.qty);
        t.post();
    }
    screen.table().first();
    testsupport::saveDialogPicture(&screen, folder + "/allcode-entry.png");
    EXPECT_EQ(screen.table().recordCount(), 5);
}
