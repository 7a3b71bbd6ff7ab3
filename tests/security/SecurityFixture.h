#pragma once
// A program folder with fresh databases, the access data module, a main
// window for the user fields, and helpers that write users and groups.
#include "platform/db/Connection.h"
#include "platform/ini/IniFile.h"
#include "shell/PasswordHash.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_Dravlin.h"
#include "shell/uni_Common.h"
#include "tests/support/TestEnv.h"

#include <QDirIterator>
#include <QFile>
#include "platform/db/Sql.h"
#include <QTime>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// The passwords of the tests' settings; the program has none in its code.
inline const QString TestAdminPassword = QStringLiteral("ADMIN9PW");
inline const QString TestAccessPassword = QStringLiteral("OPEN4SALE");

class SecurityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeRegister(QString());
        AppPath = env.appPath();
        DEFAULT_SERVER = "C";
        DATABASE_SERVER = "LOCAL";
        ADMIN_PASSWORD_HASH = HashPassword(TestAdminPassword);
        ACCESS_PASSWORD_HASH = HashPassword(TestAccessPassword);
        dmMMGroupAccess = new TdmMMGroupAccess(env.appPath());
        ASSERT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
        window = std::make_unique<TfrmSystem>();
        TimeNow = TimeNumber(QTime(12, 0));
        UserTimeFrom = 0;
        UserTimeTo = 0;
    }

    void TearDown() override
    {
        delete dmMMGroupAccess;
        dmMMGroupAccess = nullptr;
        SetLogSettings(LogSettings());
    }

    // Register.ini with the billing path the access data module needs, the
    // activity log switched on, and the extra text given.
    void writeRegister(const QString &extra)
    {
        env.writeFile("Register.ini", "[DATABASE]\r\nPOSSTK_FILE_R=" + env.dbFile("POSSTK") +
                                          "\r\n[REPORT]\r\nPOSE_LOG=1\r\n" + extra);
    }

    QString lastLogin() const
    {
        return ini::IniFile(env.path("Register.ini")).readString("LICENSEE", "LAST_LOGIN", "<none>");
    }

    void addGroup(const QString &code, const QString &supplier)
    {
        db::execSql(env.db("POSSYS"),
                    "INSERT INTO MAS_USERGROUP (M_CODE, M_DESC, M_SUPPLIER) VALUES (?, ?, ?)",
                    {code, "Group " + code, supplier});
    }

    void addUser(const QString &code, const QString &storedPassword, const QString &group = "CLERK",
                 const QString &active = "T", QTime from = QTime(8, 30), QTime to = QTime(17, 0))
    {
        const QDate day(2001, 1, 1);
        db::execSql(env.db("POSAPP"),
                    "INSERT INTO MAS_USER (M_CODE, M_DESC, M_USERGROUP, M_ACTIVE, M_DATEFROM,"
                    " M_DATETO, M_PASSWORD, M_LINK) VALUES (?, ?, ?, ?, ?, ?, ?, 0)",
                    {code, "Name of " + code, group, active, QDateTime(day, from),
                     QDateTime(day, to), storedPassword});
    }

    QString storedPassword(const QString &code)
    {
        const QVariant stored = db::scalar(env.db("POSAPP"), "SELECT M_PASSWORD FROM MAS_USER WHERE M_CODE = ?", {code});
        return stored.isValid() ? stored.toString() : QString("<no row>");
    }

    // The main window as a logged-in user left it.
    void setUser(const QString &code, const QString &name, const QString &group,
                 const QString &password)
    {
        window->UserCode = code;
        window->UserName = name;
        window->UserGroup = group;
        window->UserPassword = password;
        BeginSession(code, group);   // as the login does
    }

    QStringList userFields() const
    {
        return {window->UserCode, window->UserName, window->UserGroup, window->UserPassword};
    }

    // Everything the activity logs of the program folder hold.
    QString logText() const
    {
        QString text;
        QDirIterator it(env.appPath(), {"POS_*"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(f.readAll());
        }
        return text;
    }

    testsupport::TestEnv env;
    std::unique_ptr<TfrmSystem> window;
};
