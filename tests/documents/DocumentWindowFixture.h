#pragma once
// The main window with the user U1 of group G1 in session within his
// hours, stock posting on, the store S01, and one document kind with its
// windows registered: what the tests of a document window start from. The
// kind's fixture names its letter and registers the kind and its windows.
#include "documents/DocumentKind.h"
#include "platform/db/Sql.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "tests/support/ProgramFixture.h"

#include <QCoreApplication>
#include <QEvent>

class DocumentWindowTest : public ProgramTest {
protected:
    explicit DocumentWindowTest(QString letter) : m_letter(std::move(letter)) {}

    // The kind of the letter and its windows.
    virtual void RegisterKindAndWindows() = 0;
    // Globals a kind's tests may change, put back after the kind is gone.
    virtual void ResetGlobals() {}

    void SetUp() override
    {
        ProgramTest::SetUp();
        DEFAULT_STORE = "S01";
        STOCK_POST = "Y";
        window->UserCode = "U1";
        window->UserGroup = "G1";
        grant({"POSTDC"});   // the clerk posts: the posting asks the right
        TimeNow = 2000;
        UserTimeFrom = 1010;
        UserTimeTo = 3359;
        RegisterKindAndWindows();
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE, M_DEFAULT, M_SALES_UPDATE,"
                                   " M_DOCUMENT_UPDATE) VALUES ('S01', 'Store S01', 'P1', 'T', 'F', '')");
    }
    void TearDown() override
    {
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        documents::UnregisterKind(m_letter);
        STOCK_POST = "";
        ResetGlobals();
        ProgramTest::TearDown();
    }

private:
    QString m_letter;
};
