#pragma once
// The main window with a user in session, the receiving note and its
// window registered, and the store S01: what the tests of the Stock Receive
// window start from.
#include "receiving/ReceivingKind.h"
#include "receiving/frm_Receiving.h"

#include "tests/documents/DocumentWindowFixture.h"

class ReceivingWindowFixture : public DocumentWindowTest {
protected:
    ReceivingWindowFixture() : DocumentWindowTest("R") {}
    void RegisterKindAndWindows() override
    {
        receiving::RegisterReceivingKind();
        RegisterReceivingWindows();
    }
    TfrmReceiving *open()
    {
        auto *form = dynamic_cast<TfrmReceiving *>(window->RunCommand("biStockReceiveClick"));
        if (form)
            form->FormShow();
        return form;
    }
};
