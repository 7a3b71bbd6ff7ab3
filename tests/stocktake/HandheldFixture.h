#pragma once
// A stock take of S01 open in its data module, the stock take's posting
// branch registered, and handheld data files made by Python's dbf module in
// a folder of the program's.
#include "StockTakeFixture.h"

#include "stocktake/HandheldPosting.h"
#include "stocktake/dlg_PdaPalm.h"
#include "tests/support/HandheldDbf.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

class HandheldTest : public StockTakeTest {
protected:
    void SetUp() override
    {
        StockTakeTest::SetUp();
        handheld::RegisterPostingBranch("T", handheld::StockTakeBranch());
        folder = env.path("Pda");
        QDir().mkpath(folder);
        setCodeKind("P");
    }
    void TearDown() override
    {
        handheld::RegisterPostingBranch("T", nullptr);
        PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH.clear();
        StockTakeTest::TearDown();
    }
    void setCodeKind(const QString &kind)
    {
        QFile ini(env.path("PdaPalm.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream(&ini) << "[GENERAL]\r\nSOURCE_ITEMS_OUTPUT=" << kind << "\r\n";
    }
    // A prepared (flag "Y") plain item with its ALU "A" + code.
    void prepared(const QString &plucode, const QString &flag = "Y")
    {
        addItem(plucode, "NM", 2.5);
        db::exec(app(), "UPDATE MAS_STOCK SET M_ALU = ? WHERE M_PLUCODE = ?", {"A" + plucode, plucode});
        setRow(plucode, 0, 0, 0, flag);
    }
    QString makeFile(const QString &name, const std::vector<handheld_dbf::Row> &rows)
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
    // UPDATED of every record as Python's dbf reads the file, deleted ones left out.
    QStringList states(const QString &path)
    {
        QStringList s;
        for (const QJsonValue &v : handheld_dbf::readTable(path))
            if (!v.toObject().value("_deleted").toBool())
                s << v.toObject().value("UPDATED").toString();
        return s;
    }
    // "CODE:QUANTITY:UPDATED" of every record.
    QStringList records(const QString &path) { return handheld_dbf::recordTexts(path); }
    // "seqno:item:qty" of the document's lines.
    QStringList lines(const QString &id)
    {
        QStringList l;
        for (const db::Row &r : db::rows(stk(), "SELECT S_SEQNO, S_PLULINKID, S_QTY FROM STK_SLEDGER WHERE S_ID = ?"
                                                " ORDER BY S_SEQNO",
                                         {id}))
            l << QString("%1:%2:%3").arg(r.at(0).toInt()).arg(r.at(1).toString()).arg(r.at(2).toDouble());
        return l;
    }
    // A held stock take, open in the data module.
    QString openDocument(const std::vector<documents::LineInput> &existing = {}, const QString &remark = "COUNT A")
    {
        const QString id = document(existing, remark);
        dm->CurrentId = id;
        return id;
    }
    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString folder;
};
