#pragma once
// A program folder with fresh databases, the access data module, a main
// window with a logged-in user of group CLERK, and helpers for rights,
// stamps and the activity log.
#include "platform/db/Connection.h"
#include "shell/Clock.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/frm_Dravlin.h"
#include "shell/uni_Common.h"
#include "tests/support/TestEnv.h"

#include <QDirIterator>
#include <QFile>
#include "platform/db/Sql.h"
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class MastersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.writeFile("Register.ini", "[DATABASE]\r\nPOSSTK_FILE_R=" + env.dbFile("POSSTK") +
                                          "\r\n[REPORT]\r\nPOSE_LOG=1\r\n");
        AppPath = env.appPath();
        LISTING = env.path("Listing");
        DEFAULT_REPORT_DESIGN = "F";
        DEFAULT_TRIMING_SEARCH_RECORD = "B";
        dmMMGroupAccess = new TdmMMGroupAccess(env.appPath());
        window = std::make_unique<TfrmSystem>();
        window->UserCode = "ANN";
        window->UserName = "Ann Lee";
        window->UserGroup = "CLERK";
        BeginSession(window->UserCode, window->UserGroup);
    }

    void TearDown() override
    {
        SetClockForTests({});
        window.reset();
        delete dmMMGroupAccess;
        dmMMGroupAccess = nullptr;
        SetLogSettings(LogSettings());
    }

    void grant(const QStringList &codes)
    {
        for (const QString &code : codes)
            db::execSql(env.db("POSSYS"), "INSERT INTO MAS_USERGROUPACCESS (M_CODE, M_ACCESS) VALUES (?, ?)",
                        {window->UserGroup, code});
        // The rights count from the next login: log the user in again.
        BeginSession(window->UserCode, window->UserGroup);
    }

    // Rows of MAS_DATE_UPDATE as "FILE" -> stamp.
    QMap<QString, QDateTime> stamps()
    {
        QMap<QString, QDateTime> rows;
        for (const db::Row &row : db::rows(env.db("POSSTK"), "SELECT M_FILE, M_UPDATE FROM MAS_DATE_UPDATE"))
            rows.insert(row.at(0).toString(), row.at(1).toDateTime());
        return rows;
    }

    QStringList codes(const QString &alias, const QString &table)
    {
        QStringList list;
        for (const db::Row &row : db::rows(env.db(alias), "SELECT M_CODE FROM " + table + " ORDER BY M_CODE"))
            list << row.at(0).toString();
        return list;
    }

    // Every line of the activity logs of the program folder.
    QStringList logLines() const
    {
        QStringList lines;
        QDirIterator it(env.appPath(), {"POS_*"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                lines += QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
        }
        return lines;
    }

    // Lines of an action ("Post", "Delete", "Activate" ...) with their text.
    int logCount(const QString &action, const QString &text = QString()) const
    {
        int n = 0;
        for (const QString &line : logLines())
            if (line.contains("{" + action.leftJustified(10, ' ') + "}") &&
                (text.isNull() || line.endsWith("# " + text)))
                ++n;
        return n;
    }

    testsupport::TestEnv env;
    std::unique_ptr<TfrmSystem> window;
};
