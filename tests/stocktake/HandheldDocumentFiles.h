#pragma once
// What the handheld postings into other kinds' documents share in tests:
// a folder of data files made by Python's dbf module, the code kind in
// PdaPalm.ini, the data dialog run over a file, and a second workstation's
// connections.
#include "documents/dm_StkMain.h"
#include "stocktake/HandheldPosting.h"
#include "stocktake/dlg_PdaPalm.h"
#include "documents/DocumentPosting.h"
#include "tests/support/Races.h"
#include "tests/support/HandheldDbf.h"
#include "tests/support/TestEnv.h"

#include "platform/db/Sql.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTextStream>

class HandheldDocumentFiles {
protected:
    explicit HandheldDocumentFiles(testsupport::TestEnv &env) : m_env(env) {}
    void setUpFiles()
    {
        folder = m_env.path("Pda");
        QDir().mkpath(folder);
        setCodeKind("P");
    }
    void setCodeKind(const QString &kind)
    {
        QFile ini(m_env.path("PdaPalm.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream(&ini) << "[GENERAL]\r\nSOURCE_ITEMS_OUTPUT=" << kind << "\r\n";
    }
    QString makeFile(const QString &name, const std::vector<handheld_dbf::Row> &rows)
    {
        handheld_dbf::makeTable(folder + "/" + name, rows);
        return folder + "/" + name;
    }
    static handheld_dbf::Row scan(const QString &code, double qty, const QString &state = "N", double price = 0)
    {
        handheld_dbf::Row r = handheld_dbf::row(code, qty, state);
        if (price != 0)
            r.values.insert("PRICE", price);
        return r;
    }
    // UPDATED of every record as Python's dbf reads the file.
    QStringList states(const QString &path)
    {
        QStringList s;
        for (const QJsonValue &v : handheld_dbf::readTable(path))
            s << v.toObject().value("UPDATED").toString();
        return s;
    }
    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    struct Ticks {
        bool gst;
        bool priceCost;
    };
    // Validates the file for the letter's open document and presses OK
    // with the ticks given; whether the dialog closed with OK.
    bool postFile(const QString &letter, const QString &name, Ticks ticks = {false, false},
                  const std::function<void()> &beforeOk = {})
    {
        TdlgPdaPalm dialog;
        if (!dialog.Validate(letter, folder, name, ticks.gst)) {
            ADD_FAILURE() << "not validated: " << m_env.dialogs().texts().join(" | ").toStdString();
            return false;
        }
        dialog.cbDelete->setChecked(false);   // the file stays for its states to be read
        dialog.cbGST->setChecked(ticks.gst);
        dialog.cbPriceCost->setChecked(ticks.priceCost);
        if (beforeOk)
            beforeOk();
        dialog.BitBtn1Click();
        const bool accepted = dialog.result() == QDialog::Accepted;
        if (!accepted)
            dialog.reject();
        return accepted;
    }

    QString folder;

private:
    testsupport::TestEnv &m_env;
};

// A second workstation's connections to the same databases.
struct OtherWorkstation {
    explicit OtherWorkstation(testsupport::TestEnv &env)
    {
        sys = db::connectDirect("CoHandheldOtherSys", env.dbFile("POSSYS"));
        app = db::connectDirect("CoHandheldOtherApp", env.dbFile("POSAPP"));
        stk = db::connectDirect("CoHandheldOtherStk", env.dbFile("POSSTK"));
    }
    ~OtherWorkstation()
    {
        for (const char *n : {"CoHandheldOtherSys", "CoHandheldOtherApp", "CoHandheldOtherStk"})
            db::disconnect(n);
    }
    db::Database sys, app, stk;
};

// A database error when a line of that quantity is written (a trigger of
// the test's own), to stop a run part-way.
inline void FailLinesOfQuantity(db::Database stk, double qty)
{
    db::exec(stk, "CREATE EXCEPTION E_TEST_LINE 'test: line refused'");
    db::exec(stk, QStringLiteral("CREATE TRIGGER T_TEST_LINE FOR STK_SLEDGER BEFORE INSERT AS BEGIN"
                                 " IF (ABS(NEW.S_QTY) = %1) THEN EXCEPTION E_TEST_LINE; END")
                      .arg(qty));
}

// The records of a data file kept in memory (for runs made without the
// dialog, as in the race tests): the states written are recorded.
class MemoryDataFiles : public handheld::DataFileAccess {
public:
    explicit MemoryDataFiles(std::vector<handheld::Record> records) : m_records(std::move(records)) {}
    std::vector<handheld::Record> read(const QString &) override { return m_records; }
    void writeStates(const QString &, const std::vector<QString> &states) override { written = states; }
    std::vector<QString> written;

private:
    std::vector<handheld::Record> m_records;
};

// A run of passed records scanned by SKU code into the module's open document.
inline handheld::PostingRun PassedRun(TdmStkMain &document, const QString &id, const QString &letter,
                                      const std::vector<handheld::Record> &records, const handheld::ItemMaps &maps)
{
    handheld::PostingRun run;
    run.document = &document;
    run.id = id;
    run.letter = letter;
    run.path = QStringLiteral("/nonexistent/race.dat");
    run.fileName = QStringLiteral("race.dat");
    run.extension = QStringLiteral(".DAT");
    run.codeKind = QStringLiteral("P");
    run.records = records;
    for (size_t i = 0; i < records.size(); ++i)
        run.states.push_back(handheld::StatePassed);
    run.maps = &maps;
    return run;
}

// One round of a handheld run into a held document racing another user's
// posting of it, each on a workstation of its own. One of the two waits for
// the other: the posting after the lines (which it posts with the document),
// or the lines refused after the posting; a posting that meets the lines'
// write is refused as a change by another user.
struct HandheldPostingRace {
    bool landed = false;              // the run wrote both records' lines
    bool done = false;                // the posting went through
    std::vector<QString> written;     // the states the run marked in the file
};
inline HandheldPostingRace RaceHandheldAgainstPosting(TdmStkMain &runner, TdmStkMain &poster, const QString &id,
                                                      const QString &letter,
                                                      const std::vector<handheld::Record> &records,
                                                      const handheld::ItemMaps &maps,
                                                      const documents::PostingSettings &settings)
{
    handheld::PostingRun run = PassedRun(runner, id, letter, records, maps);
    MemoryDataFiles files(records);
    handheld::PostOutcome out;
    documents::PostingResult posted{};
    testsupport::together([&] { out = handheld::PostFile(run, files, "race"); },
                          [&] { posted = documents::DocumentPosting(poster, settings).Update(id, "H"); });
    return {out.ok && out.posted == 2, posted == documents::PostingResult::Done, files.written};
}
