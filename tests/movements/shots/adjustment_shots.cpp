// Pictures of the reason window at 1366 x 768, with sample reasons, for a
// person to look at. Not part of the test suite (it checks nothing); the
// pictures go to /tmp/shots/25.
#include "movements/dlg_ReasonMain.h"

#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WindowPictures.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(AdjustmentShots, ReasonMaintenance)
{
    testsupport::TestEnv env;
    AppPath = env.appPath();
    QDir().mkpath("/tmp/shots/25");
    for (const char *text : {"Damaged in store", "Expired", "Found in stock take", "Sample to customer",
                                "Stolen", "Supplier short delivery", "Water damage"})
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_REASON (M_CODE, M_DESC) VALUES ('ADJUST', ?)", {text});
    TdlgReasonMain dialog(env.db("POSAPP"), "ADMIN");
    testsupport::saveDialogPicture(&dialog, "/tmp/shots/25/reason_maintenance.png");
}
