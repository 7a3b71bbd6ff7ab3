#pragma once
// The main window with a user in session, the receiving note and its
// window registered, and the store S01: what the tests of the Stock Receive
// window start from.
#include "receiving/ReceivingKind.h"
#include "receiving/frm_Receiving.h"

#include "documents/DocumentKind.h"
#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/ProgramFixture.h"

#include <QCoreApplication>
#include <QEvent>

class ReceivingWindowFixture : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        DEFAULT_STORE = "S01";
        STOCK_POST = "Y";
        window->UserCode = "U1";
        window->UserGroup = "G1";
        BeginSession("U1", "G1");
        TimeNow = 2000;
        UserTimeFrom = 1010;
        UserTimeTo = 3359;
        receiving::RegisterReceivingKind();
        RegisterReceivingWindows();
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                                   " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
    }
    void TearDown() override
    {
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        documents::UnregisterKind("R");
        STOCK_POST = "";
        ProgramTest::TearDown();
    }
    TfrmReceiving *open()
    {
        auto *form = dynamic_cast<TfrmReceiving *>(window->RunCommand("biStockReceiveClick"));
        if (form)
            form->FormShow();
        return form;
    }
};
