// Pictures of the update-of-children window at 1366 x 768 for a person to
// look at, written to /tmp/shots/20: a parent with a 3 x 4 matrix, "UOM",
// "Price Level" and "Supplier" ticked. Not part of the test suite (it checks
// nothing).
#include "../ItemFixture.h"
#include "tests/support/WindowPictures.h"

#include "items/ColourSize.h"
#include "items/dm_Stock.h"
#include "items/frm_UpdateAll.h"
#include "platform/db/Table.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>

namespace {

const QString Folder = "/tmp/shots/20";

class Shots : public ItemTest {};

} // namespace

TEST_F(Shots, UpdateChildren)
{
    QDir().mkpath(Folder);
    AMT_PICTURE = COS_PICTURE = "#,##0.00";
    RAT_PICTURE = "#,##0.00";
    QTY_PICTURE = "0.000";
    AmtRoundDigits = CosRoundDigits = RatRoundDigits = -2;
    DEFAULT_MIX_MATCH = "N";
    DEFAULT_MIX_MATCH_QTY = 1;
    DEFAULT_MIX_MATCH_OF_QTY = 1;
    setup("");
    grant({"CHGMAS", "CHGPRI", "STKINF", "STKPRI", "DELMAS"});
    db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES ('1.NORM', 'Normal price', 'U')");
    db::exec(app, "INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_COSTTYPE) VALUES ('2.MEMB', 'Member price', 'U')");
    addItem("T200", "CS", -1, -1);
    db::exec(app, "UPDATE MAS_STOCK SET M_DESC = 'Cotton T-shirt round neck', M_UNITCOST = 6.5, M_SHELF = 'A-12' "
                  "WHERE M_PLUCODE = 'T200'");
    db::exec(app, "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, M_OFQTY, "
                  "M_MIX_MATCH) VALUES ('T200', 'T200', 'T200-T200', '1.NORM', 12.9, 1, 1, 'N')");
    db::exec(app, "INSERT INTO MAS_STOCK_PRICE (M_PLUCODE, M_LINKCODE, M_PLULINKID, M_LEVEL, M_PRICE, M_QTY, M_OFQTY, "
                  "M_MIX_MATCH, M_DISCPERC) VALUES ('T200', 'T200', 'T200-T200', '2.MEMB', 11.5, 1, 1, 'N', 5)");
    // No item window is opened here, so the data module is built by hand. The switches are
    // declared before it and therefore outlive it.
    ItemSwitches switches;
    TdmStock dm(switches);
    dm.tblStock->locate("M_PLULINKID", QString("T200-T200"));
    ColourSizeMatrix matrix(dm);
    // Create asks for a confirmation, so the answer has to be waiting before the call.
    env.dialogs().answer(ui::Yes);
    // One value per line, each line ended with CR LF: three colours and four sizes make 12
    // children.
    matrix.Create("TEE", "WHITE\r\nBLACK\r\nNAVY\r\n", "S\r\nM\r\nL\r\nXL\r\n");
    matrix.OpenChildren();
    // On the heap because closing the window is what disposes of it; a local object would be
    // destroyed a second time at the end of the test.
    auto *w = new TfrmUpdateAll(dm);
    w->resize(1366, 768);
    w->show();
    // The shelf is ticked as well, for which the parent carries the value 'A-12'.
    for (UpdateTick t : {TickUom, TickPriceLevel, TickSupplier, TickShelf})
        w->setTicked(t, true);
    testsupport::saveAsShown(w, Folder + "/update_children.png");
    w->close();
    // Outside a running event loop a deferred delete is not carried out by itself. Forcing it here
    // destroys the window while the data module it was given, a local of this test, still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
