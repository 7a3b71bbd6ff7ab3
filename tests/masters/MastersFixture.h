#pragma once
// The program fixture with a main window whose logged-in user is ANN of
// group CLERK, listings in the program folder's "Listing" folder.
#include "shell/Clock.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/uni_Common.h"
#include "tests/support/ProgramFixture.h"

#include "platform/db/Sql.h"

class MastersTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        LISTING = env.path("Listing");
        DEFAULT_REPORT_DESIGN = "F";
        DEFAULT_TRIMING_SEARCH_RECORD = "B";
        window->UserCode = "ANN";
        window->UserName = "Ann Lee";
        window->UserGroup = "CLERK";
        BeginSession(window->UserCode, window->UserGroup);
    }
};
