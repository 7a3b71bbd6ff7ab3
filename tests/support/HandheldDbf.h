#pragma once
// dBase files made and read back by Python's dbf module (Debian python3-dbf),
// the reader and writer the handheld tests check the program's files against.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace handheld_dbf {

// The fields of a handheld data file, as a template declares them.
inline const char *const kHandheldFields =
    "CODE C(40); QUANTITY N(15,3); UPDATED C(1); DESCRIP C(40); SN C(40); PRICE N(15,3); COST N(15,3)";

// Runs the script with /usr/bin/python3 (the interpreter that has the dbf
// module); its standard output, or "" after a test failure.
inline QByteArray runPython(const QString &script, const QStringList &args = {})
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "python3 did not finish";
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

// One record to write: its field values by name (missing fields stay blank)
// and whether it is then marked deleted.
struct Row {
    QJsonObject values;
    bool deleted = false;
};

inline Row row(const QString &code, double quantity, const QString &updated = QStringLiteral("N"))
{
    return Row{QJsonObject{{"CODE", code}, {"QUANTITY", quantity}, {"UPDATED", updated}}, false};
}

// Makes a dBase III table at path (any extension) with the declared fields
// and the rows. The dbf module insists on ".dbf", so the table is made under
// that name and renamed.
// codepage: the dbf module's name of the page it marks the file with.
inline void makeTable(const QString &path, const std::vector<Row> &rows, const QString &fields = kHandheldFields,
                      const QString &codepage = QStringLiteral("cp1252"))
{
    QJsonArray list;
    for (const Row &r : rows)
        list.append(QJsonObject{{"values", r.values}, {"deleted", r.deleted}});
    const QString script = QStringLiteral(
        "import dbf, json, os, sys\n"
        "target, fields, rows, page = sys.argv[1], sys.argv[2], json.loads(sys.argv[3]), sys.argv[4]\n"
        "tmp = target + '.making.dbf'\n"
        "t = dbf.Table(tmp, fields, dbf_type='db3', codepage=page)\n"
        "t.open(dbf.READ_WRITE)\n"
        "for r in rows:\n"
        "    t.append({k.lower(): v for k, v in r['values'].items()}, drop=True)\n"
        "    if r['deleted']:\n"
        "        dbf.delete(t[-1])\n"
        "t.close()\n"
        "os.replace(tmp, target)\n");
    QFile::remove(path);
    runPython(script,
              {path, fields, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)), codepage});
    EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
}

// Every record of the table as the dbf module reads it, deleted ones included
// (with "_deleted" true): field values by upper-case name, texts stripped.
inline QJsonArray readTable(const QString &path)
{
    const QString script = QStringLiteral(
        "import dbf, json, shutil, sys, tempfile, os\n"
        "d = tempfile.mkdtemp()\n"
        "tmp = os.path.join(d, 'read.dbf')\n"
        "shutil.copyfile(sys.argv[1], tmp)\n"
        "t = dbf.Table(tmp)\n"
        "t.open(dbf.READ_ONLY)\n"
        "out = []\n"
        "for r in t:\n"
        "    o = {'_deleted': dbf.is_deleted(r)}\n"
        "    for f in t.field_names:\n"
        "        v = r[f]\n"
        "        o[f.upper()] = v.strip() if isinstance(v, str) else v\n"
        "    out.append(o)\n"
        "t.close()\n"
        "shutil.rmtree(d)\n"
        "print(json.dumps(out))\n");
    return QJsonDocument::fromJson(runPython(script, {path})).array();
}

// "CODE:QUANTITY:UPDATED" of every record, as readTable reads them.
inline QStringList recordTexts(const QString &path)
{
    QStringList l;
    for (const QJsonValue &v : readTable(path)) {
        const QJsonObject o = v.toObject();
        l << QString("%1:%2:%3").arg(o.value("CODE").toString()).arg(o.value("QUANTITY").toDouble())
                 .arg(o.value("UPDATED").toString());
    }
    return l;
}

} // namespace handheld_dbf
