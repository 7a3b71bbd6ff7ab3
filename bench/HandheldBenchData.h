#pragma once
// What the handheld benchmarks share: the items' codes, the handheld folder,
// the data files' template as the terminals' tools make it, and the posting
// run of a validated file.
#include "BenchFixtures.h"

#include "documents/dm_StkMain.h"
#include "stocktake/HandheldPosting.h"
#include "stocktake/HandheldValidation.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace bench {

// The SKU code of item i ("P000123").
inline QString HandheldCode(int i) { return QStringLiteral("P%1").arg(i, 6, 10, QChar('0')); }

// The handheld folder of the environment.
inline QString HandheldFolder() { return env().path("Pda"); }

// The template at path, made by Python's dbf module with the handheld fields
// (codepage empty: the module's own); false when it could not be made.
inline bool MakeHandheldTemplate(const QString &path, const QString &codepage = QStringLiteral("cp1252"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c",
             "import dbf, sys\n"
             "t = dbf.Table(sys.argv[1], 'CODE C(40); QUANTITY N(15,3); UPDATED C(1); DESCRIP C(40); SN C(40);"
             " PRICE N(15,3); COST N(15,3)', dbf_type='db3'"
                 + (codepage.isEmpty() ? QString() : ", codepage='" + codepage + "'")
                 + ")\n"
                   "t.open(dbf.READ_WRITE)\n"
                   "t.close()\n",
             path});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The run that posts the validated file at path, named fileName, into the
// document's current one: its records and their states, the code kind and
// extension the validation took.
inline handheld::PostingRun HandheldRun(TdmStkMain &doc, const QString &letter, const QString &path,
                                        const QString &fileName, const handheld::ValidationSettings &settings,
                                        handheld::FileValidation &v)
{
    handheld::PostingRun run;
    run.document = &doc;
    run.id = doc.CurrentId;
    run.letter = letter;
    run.path = path;
    run.fileName = fileName;
    run.extension = settings.extension;
    run.codeKind = settings.codeKind;
    run.records = std::move(v.records);
    run.states = v.outcome.states;
    run.maps = &v.maps;
    run.validatedHash = v.contentHash;
    return run;
}

} // namespace bench
