// The Stock Receive window's factory, registered once: every window the main
// window opens gets its line tools and its import menu entries once, however
// often and in whatever order the parts were registered.
#include "receiving/ReceivingLineTools.h"
#include "receiving/frm_Receiving.h"

#include "documents/WindowCommands.h"
#include "platform/db/Sql.h"
#include "ReceivingWindowFixture.h"

#include <QAction>

using namespace receiving;

TEST_F(ReceivingWindowFixture, EveryWindowGetsItsPartsOnceWhateverTheRegistrationOrder)
{
    db::exec(env.db("POSAPP"), "INSERT INTO MAS_SUPPLIER (M_CODE, M_DESC, M_INACTIVE) VALUES ('SUP1', 'S', 'F')");
    grant({"RECEIV", "HOLDDC", "POSTDC", "CANCDC", "INVCST"});
    // registered again, as a second start-up of the parts would
    RegisterReceivingWindows();
    RegisterReceivingLineTools();
    auto *form = open();
    ASSERT_NE(form, nullptr) << env.dialogs().texts().join(" | ").toStdString();
    EXPECT_NE(LineToolsOf(*form), nullptr);
    EXPECT_EQ(form->findChildren<QAction *>("RetrievePurchaseInvoice1").size(), 1)
        << "the import entries are added once";
    // the window's factory is the one registered last time, not a wrapper of wrappers
    RegisterFeature("TfrmReceiving", documents::DocumentWindowFactory<TfrmReceiving>("TfrmReceiving"));
    auto *second = open();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(LineToolsOf(*second), nullptr);
    EXPECT_EQ(second->findChildren<QAction *>("RetrievePurchaseInvoice1").size(), 1);
}
