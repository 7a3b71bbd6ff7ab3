// A picture of the receiving posting's "Update Due Quantity" window half-way
// through an order, at 1366 x 768, for a person to look at. Not part of the
// test suite; the picture goes to /tmp/shots/32.
#include "receiving/dlg_UpdDueQTY.h"

#include "tests/support/WindowPictures.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

TEST(ReceivingPostingShots, UpdateDueQuantity)
{
    const QString folder = "/tmp/shots/32";
    QDir().mkpath(folder);
    TdlgUpdDueQTY dialog;
    dialog.start("S01-P-0000000123-S01", 8);
    dialog.step(3, 8);
    EXPECT_EQ(dialog.Label1->text(), "S01-P-0000000123-S01");
    EXPECT_EQ(dialog.Gauge1->value(), 38);
    testsupport::saveDialogPicture(&dialog, folder + "/update_due_quantity.png");
    dialog.finish();
}
