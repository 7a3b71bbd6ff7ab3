#pragma once
// A fresh program folder for one test: Register.ini and Setup.ini (empty
// unless the test writes them), five fresh embedded databases copied from
// templates built once per test run from schema/, the aliases pointing at
// them, a scripted Dialogs service installed for the test's lifetime, and a
// session holding only the right to post documents.
#include "platform/ui/Dialogs.h"

#include "platform/db/Connection.h"
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

class TestEnv {
public:
    // withDatabases false: only the program folder and the scripted dialogs.
    explicit TestEnv(bool withDatabases = true);
    ~TestEnv();

    QString appPath() const;                      // program folder, no trailing slash
    QString path(const QString &name) const;      // appPath() + "/" + name
    // File of a logical database: "POSSYS", "POSAPP", "POSSTK", "POSHIS", "POSTMP".
    QString dbFile(const QString &alias) const;
    // A connection of the test's own on an alias, opened on first use.
    db::Database db(const QString &alias);
    ui::ScriptedDialogs &dialogs() { return *m_dialogs; }

    // Writes a whole INI file into the program folder ("Register.ini", ...).
    void writeFile(const QString &name, const QString &text) const;

    // One environment kept for the whole process (benchmarks build their big
    // tables once and measure many runs over them).
    static TestEnv &shared();

    // The folder in which the embedded engine runs for every test of the run.
    static QString engineRoot();
    // Makes sure the embedded engine is prepared (done by the constructor too).
    static void prepareEngine();
    // The template folder holding the five fresh databases.
    static QString templateFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ui::ScriptedDialogs> m_dialogs;
    QStringList m_connections;
    bool m_withDatabases;
    int m_serial = 0;
};

} // namespace testsupport
