/*
 * Puts the program into a known login state for each test: fixed server settings, password hashes
 * made on the spot, a clock at noon and a zeroed user time window. Group rows go to the POSSYS
 * database and user rows to POSAPP, so a test that logs in a table user fills both before it opens
 * the dialog. The reading helpers return marker texts for missing data, which keeps absent and
 * empty apart.
 */
#pragma once
// The program fixture with the settings of the login (local databases, the
// built-in passwords from the settings) and helpers that write users and
// groups.
#include "platform/ini/IniFile.h"
#include "shell/PasswordHash.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/uni_Common.h"
#include "tests/support/ProgramFixture.h"

#include "platform/db/Sql.h"
#include <QTime>

// The passwords of the tests' settings; the program has none in its code.
inline const QString TestAdminPassword = QStringLiteral("ADMIN9PW");
inline const QString TestAccessPassword = QStringLiteral("OPEN4SALE");

class SecurityTest : public ProgramTest {
protected:
    void SetUp() override
    {
        DEFAULT_SERVER = "C";
        DATABASE_SERVER = "LOCAL";
        ADMIN_PASSWORD_HASH = HashPassword(TestAdminPassword);
        ACCESS_PASSWORD_HASH = HashPassword(TestAccessPassword);
        // The settings above are in place before the base set-up runs, and the clock and time
        // window are set after it, so that it cannot overwrite them.
        ProgramTest::SetUp();
        ASSERT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
        TimeNow = TimeNumber(QTime(12, 0));
        UserTimeFrom = 0;
        UserTimeTo = 0;
    }

    QString lastLogin() const
    {
        return ini::IniFile(env.path("Register.ini")).readString("LICENSEE", "LAST_LOGIN", "<none>");
    }

    void addGroup(const QString &code, const QString &supplier)
    {
        db::exec(env.db("POSSYS"), "INSERT INTO MAS_USERGROUP (M_CODE, M_DESC, M_SUPPLIER) VALUES (?, ?, ?)",
                 {code, "Group " + code, supplier});
    }

    // The password is stored exactly as given, plain or already encoded. Only the time of day in
    // the two dates varies; 2001-01-01 is a filler.
    void addUser(const QString &code, const QString &storedPassword, const QString &group = "CLERK",
                 const QString &active = "T", QTime from = QTime(8, 30), QTime to = QTime(17, 0))
    {
        const QDate day(2001, 1, 1);
        db::exec(env.db("POSAPP"),
                 "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_ACTIVE, M_DATEFROM,"
                 " M_DATETO, M_PASSWORD, M_LINK) VALUES (?, ?, ?, ?, ?, ?, ?, 0)",
                 {code, "Name of " + code, group, active, QDateTime(day, from), QDateTime(day, to), storedPassword});
    }

    QString storedPassword(const QString &code)
    {
        const QVariant stored = db::scalar(env.db("POSAPP"), "SELECT M_PASSWORD FROM MAS_USER WHERE M_CODE = ?", {code});
        return stored.isValid() ? stored.toString() : QString("<no row>");
    }

    // The main window as a logged-in user left it.
    void setUser(const QString &code, const QString &name, const QString &group, const QString &password)
    {
        window->UserCode = code;
        window->UserName = name;
        window->UserGroup = group;
        window->UserPassword = password;
        BeginSession(code, group);   // as the login does
    }

    // The expected lists in the tests follow this order.
    QStringList userFields() const
    {
        return {window->UserCode, window->UserName, window->UserGroup, window->UserPassword};
    }
};
