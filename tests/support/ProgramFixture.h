#pragma once
// The fixture of the tests that run the program's windows: a fresh program
// folder with fresh databases (TestEnv), Register.ini pointing the billing
// connection at the stock database with the activity log on, the access data
// module and the main window. Helpers grant rights, and read back the change
// stamps, codes of a table and the activity log.
#include "platform/db/Connection.h"
#include "shell/frm_Dravlin.h"
#include "tests/support/TestEnv.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable failures.
void PrintTo(const QString &text, std::ostream *os);

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Register.ini: the billing path the access data module needs, the
    // activity log switched on, and the extra text given.
    void writeRegister(const QString &extra);

    // Rights rows of a group (the logged-in user's, when none is named).
    void grant(const QString &group, const QStringList &codes);
    void grant(const QStringList &codes) { grant(window->UserGroup, codes); }

    // A clerk ("U1" of group "G1", within working hours) with every right of
    // the main window's commands, stock posted at the main store "S01" of two
    // stores, a customer "C1" and a supplier "V1": what a test that opens
    // every window starts from (the program's features registered first).
    void setUpClerkOfEveryWindow();

    // Rows of MAS_DATE_UPDATE as "FILE" -> stamp.
    QMap<QString, QDateTime> stamps();
    // M_CODE of every row of a table, in code order.
    QStringList codes(const QString &alias, const QString &table);

    // Every line of the activity logs of the program folder, and all their text.
    QStringList logLines() const;
    QString logText() const;
    // Lines of an action ("Post", "Delete", "Activate" ...) with their text.
    int logCount(const QString &action, const QString &text = QString()) const;

    testsupport::TestEnv env;
    std::unique_ptr<TfrmSystem> window;
};
