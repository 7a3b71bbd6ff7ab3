#pragma once
// The fixture of the ledger and posting tests: fresh databases, a store
// "S01" with two items, the test kind registered, the stock log on, and a
// data module of the kind over the test's connections.
#include "TestKind.h"

#include "documents/DocumentPosting.h"
#include "documents/dm_StkMain.h"
#include "platform/db/Sql.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"
#include "tests/support/StockLogLines.h"
#include "tests/support/TestEnv.h"

#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppPath = env.appPath();
        DEFAULT_STORE = "S01";
        LogSettings logs;
        logs.STOCKE_LOG = true;
        SetLogSettings(logs);
        hooks = testkind::Register(coversApplication());
        testkind::AddStore(sys(), "S01");
        testkind::AddItem(app(), "P1", 2.5);
        testkind::AddItem(app(), "P2", 4.0);
        dm = std::make_unique<TdmStkMain>(coversApplication() ? "P" : "A", sys(), app(), stk());
    }
    void TearDown() override
    {
        dm.reset();
        documents::UnregisterKind("A");
        documents::UnregisterKind("P");
        SetLogSettings(LogSettings());
    }
    virtual bool coversApplication() const { return false; }

    db::Database sys() { return env.db("POSSYS"); }
    db::Database app() { return env.db("POSAPP"); }
    db::Database stk() { return env.db("POSSTK"); }

    documents::PostingSettings settings(const QString &stockPost = "Y") const
    {
        documents::PostingSettings s;
        s.stockPost = stockPost;
        s.confirm = false;
        return s;
    }
    // A held document with lines of these quantities, items P1 and P2 in turn.
    QString documentWith(const std::vector<double> &quantities)
    {
        const QString id = dm->NewDocument();
        std::vector<documents::LineInput> lines;
        for (size_t i = 0; i < quantities.size(); ++i)
            lines.push_back(testkind::Line(i % 2 ? "P2" : "P1", quantities[i], 1.25));
        EXPECT_TRUE(dm->AddLines(id, "H", lines));
        return id;
    }
    QString status(const QString &id) { return db::scalar(stk(), "SELECT S_STATUS FROM STK_MLEDGER WHERE S_ID = ?", {id}).toString(); }
    QStringList lineStatuses(const QString &id)
    {
        QStringList result;
        for (const db::Row &r : db::rows(stk(), "SELECT S_STATUS FROM STK_SLEDGER WHERE S_ID = ? ORDER BY S_SEQNO", {id}))
            result << r.at(0).toString();
        return result;
    }
    QVariant balance(const QString &item, const QString &store = "S01")
    {
        return db::scalar(stk(), "SELECT S_BALANCE FROM STK_MOVEMENT WHERE S_STORE = ? AND S_PLULINKID = ?",
                          {store, item + "-1"});
    }
    QString mark(const QString &store = "S01")
    {
        return db::scalar(sys(), "SELECT M_DOCUMENT_UPDATE FROM MAS_STORE WHERE M_CODE = ?", {store}).toString();
    }
    // The actions of the stock log lines ("Insert", "Post", ...) in order.
    QStringList logActions() const { return testsupport::StockLogActions(env.appPath()); }

    testsupport::TestEnv env;
    std::shared_ptr<testkind::AddQuantityHooks> hooks;
    std::unique_ptr<TdmStkMain> dm;
};
