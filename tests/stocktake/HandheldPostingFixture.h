#pragma once
// The handheld data files a posting test runs on (made by Python's dbf
// module in a folder of the program's), the code kind in PdaPalm.ini, and
// the data dialog's validation and OK over a document kind's open module.
#include "stocktake/HandheldPosting.h"
#include "stocktake/dlg_PdaPalm.h"
#include "tests/support/HandheldDbf.h"
#include "tests/support/TestEnv.h"

#include "platform/db/Sql.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTextStream>

class HandheldFolder {
public:
    explicit HandheldFolder(testsupport::TestEnv &env) : m_env(env), folder(env.path("Pda"))
    {
        QDir().mkpath(folder);
        setCodeKind("P");
    }
    void setCodeKind(const QString &kind)
    {
        QFile ini(m_env.path("PdaPalm.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream(&ini) << "[GENERAL]\r\nSOURCE_ITEMS_OUTPUT=" << kind << "\r\n";
    }
    QString make(const QString &name, const std::vector<handheld_dbf::Row> &rows)
    {
        handheld_dbf::makeTable(folder + "/" + name, rows);
        return folder + "/" + name;
    }
    static handheld_dbf::Row scan(const QString &code, double qty, const QString &state = "N", const QString &sn = {})
    {
        handheld_dbf::Row r = handheld_dbf::row(code, qty, state);
        if (!sn.isEmpty())
            r.values.insert("SN", sn);
        return r;
    }
    // UPDATED of every record as Python's dbf reads the file.
    static QStringList states(const QString &path)
    {
        QStringList s;
        for (const QJsonValue &v : handheld_dbf::readTable(path))
            if (!v.toObject().value("_deleted").toBool())
                s << v.toObject().value("UPDATED").toString();
        return s;
    }
    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Validates the file for the letter's open document, runs `between`
    // (the world changing before OK), clears the messages and presses OK;
    // gives the messages OK showed. Delete is not ticked.
    QStringList post(const QString &letter, const QString &name, bool gst = false,
                     const std::function<void()> &between = {}, bool *accepted = nullptr)
    {
        TdlgPdaPalm dialog;
        dialog.cbDelete->setChecked(false);
        if (!dialog.Validate(letter, folder, name, gst)) {
            ADD_FAILURE() << "validation refused " << name.toStdString() << ": "
                          << m_env.dialogs().texts().join("|").toStdString();
            return {};
        }
        if (between)
            between();
        m_env.dialogs().clear();
        dialog.BitBtn1Click();
        if (accepted)
            *accepted = dialog.result() == QDialog::Accepted;
        const QStringList shown = m_env.dialogs().texts();
        if (dialog.result() != QDialog::Accepted)
            dialog.reject();
        return shown;
    }

private:
    testsupport::TestEnv &m_env;

public:
    QString folder;
};

// "seqno:item:qty" of a document's lines.
inline QStringList LineList(db::Database stk, const QString &table, const QString &id)
{
    QStringList l;
    for (const db::Row &r :
         db::rows(stk, "SELECT S_SEQNO, S_PLULINKID, S_QTY FROM " + table + " WHERE S_ID = ? ORDER BY S_SEQNO", {id}))
        l << QString("%1:%2:%3").arg(r.at(0).toInt()).arg(r.at(1).toString()).arg(r.at(2).toDouble());
    return l;
}

// Every column of the header and its lines (and the serial rows), for
// comparing a document before and after a run that wrote nothing.
inline QString DocumentDump(db::Database stk, const QString &headerTable, const QString &lineTable, const QString &id)
{
    QStringList out;
    const auto dump = [&](const QString &sql) {
        for (const db::Row &r : db::rows(stk, sql, {id})) {
            QStringList cells;
            for (const QVariant &v : r)
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            out << cells.join(",");
        }
    };
    dump("SELECT * FROM " + headerTable + " WHERE S_ID = ?");
    dump("SELECT * FROM " + lineTable + " WHERE S_ID = ? ORDER BY S_SEQNO");
    dump("SELECT * FROM STK_SLEDGER_SN WHERE S_ID = ? ORDER BY S_SEQNO, S_SN");
    return out.join("\n");
}
