// A document window shows its rows as the database holds them after every
// save of a line. The program writes a document's rows by itself besides the
// clerk's saves (line totals, taxes, costs, the header's totals); a window
// that kept a row as it read it before those writes shows figures the
// document no longer has, and takes the program's own writes for another
// user's when the clerk next saves that row. In every document window the
// main window opens, a held document with one line is shown; each cell of the
// line that takes typing is typed and left with Return, and then the line and
// the header on screen are compared with their rows, column by column.
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Guard.h"
#include "tests/support/EveryWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <cmath>

namespace {

class ShownRowsEveryDocumentWindow : public EveryWindowTest {
protected:
    void SetUp() override
    {
        EveryWindowTest::SetUp();
        AddItemP1(env, 50);
        // the tax columns shown, with an output and an input tax to choose
        env.writeFile("Setup.ini", "[GENERAL]\r\nSHOW_GST_ALL=t\r\n");
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION,"
                                   " M_TAX_GROUP, M_RATE, M_ACTIVE) VALUES ('S001', '1', 'SR', 'O', 'S', 6, 'T')");
        db::exec(env.db("POSAPP"), "INSERT INTO MAS_TAX (M_CODE, M_TAX_SYSTEM, M_TAX_SYMBOL, M_TAX_TRANSACTION,"
                                   " M_TAX_GROUP, M_RATE, M_ACTIVE) VALUES ('S002', '1', 'TX', 'I', 'S', 6, 'T')");
        showMainWindow();
    }

    // What a clerk types into a cell of the field.
    static QString typedInto(const db::Field &field)
    {
        if (field.isNumeric())
            return QStringLiteral("2");
        if (field.name().contains("GST_CODE"))
            return field.name().endsWith("_I") ? QStringLiteral("TX") : QStringLiteral("SR");
        return QStringLiteral("A1");
    }

    // The differences between a dataset's current row and its row in the
    // database, as "FIELD shows x, holds y".
    QStringList staleFields(db::Dataset &shown, const QString &table, const QString &where, const QVariantList &key)
    {
        db::Database stk = env.db("POSSTK");
        const QStringList columns = ColumnsOf(stk, table);
        QStringList compared;
        for (int i = 0; i < shown.fieldCount(); ++i)
            if (shown.field(i).isData() && columns.contains(shown.field(i).name().toUpper()))
                compared << shown.field(i).name().toUpper();
        const std::vector<db::Row> rows = db::rows(stk, "SELECT " + compared.join(", ") + " FROM " + table + " WHERE " + where, key);
        if (rows.empty())
            return {table + ": the row shown is not in the database"};
        QStringList out;
        for (qsizetype c = 0; c < compared.size(); ++c) {
            const QVariant held = rows.front().at(c);
            const db::Field &f = shown.fieldByName(compared.at(c));
            const QVariant on = f.value();
            const bool heldNull = held.isNull() || (held.typeId() == QMetaType::QString && held.toString().trimmed().isEmpty());
            const bool onNull = on.isNull() || !on.isValid() ||
                                (on.typeId() == QMetaType::QString && on.toString().trimmed().isEmpty());
            bool same;
            if (heldNull || onNull)
                same = heldNull == onNull || (f.isNumeric() && std::fabs(on.toDouble() - held.toDouble()) < 1e-9);
            else if (f.isNumeric())
                same = std::fabs(on.toDouble() - held.toDouble()) <= 1e-6 * std::max(1.0, std::fabs(held.toDouble()));
            else if (f.isDateTime())
                same = on.toDateTime() == held.toDateTime() || on.toDate() == held.toDate();
            else
                same = on.toString().trimmed() == held.toString().trimmed();
            if (!same)
                out << table + "." + compared.at(c) + " shows " + on.toString() + ", holds " + held.toString();
        }
        return out;
    }
};

TEST_F(ShownRowsEveryDocumentWindow, AfterEachLineSaveTheLineAndTheHeaderShowTheirRows)
{
    QStringList faults, kinds;
    int typed = 0;
    ModalCloser closer;
    for (const FeatureCommand *c : windowCommands(WindowsOf::Children)) {
        answerEvery(ui::No);
        QPointer<TfrmStkMain> form = openDocumentWindow(*c);
        settle();
        if (!form)
            continue;
        const documents::DocumentKind kind = form->dm().kind();
        const QString name = QString(c->className) + " (" + kind.letter + ")";
        kinds << kind.letter;
        giveDocument(*form);
        const QString id = form->dm().CurrentId;
        if (id.isEmpty() || !showDocument(*form, documents::Folder::Hold, id)) {
            faults << name + ": no document to work on (" + env.dialogs().texts().join(" | ") + ")";
            closeWindow(*c, form.data());
            continue;
        }
        QTableView *grid = form->wwDBGrid2;
        auto *model = qobject_cast<ui::DatasetModel *>(grid->model());
        db::Table &lines = form->dm().tblSLedger();
        db::Table &header = form->dm().tblMLedger();
        for (int col = 0; form && model && col < model->columnCount(); ++col) {
            const int fi = model->fieldIndex(col);
            if (fi < 0 || grid->isColumnHidden(col) || model->rowCount() == 0 ||
                !(model->flags(model->index(0, col)) & Qt::ItemIsEditable))
                continue;
            const QString field = lines.field(fi).name();
            answerEvery(ui::No);
            // a box to type into, or a list to choose from (a tax code)
            QLineEdit *editor = openCell(*grid, model->index(0, col));
            if (editor && editor->isReadOnly())
                editor = nullptr;
            QComboBox *list = nullptr;
            for (QComboBox *b : grid->viewport()->findChildren<QComboBox *>())
                if (!b->isHidden() && !b->isEditable())
                    list = b;
            const QString text = typedInto(lines.field(fi));
            if (list) {
                const int at = list->findText(text);
                list->setCurrentIndex(at >= 0 ? at : list->count() - 1);
                QTest::keyClick(list, Qt::Key_Return);
            } else if (editor) {
                editor->selectAll();
                QTest::keyClicks(editor, text);
                QTest::keyClick(editor, Qt::Key_Return);
            } else {
                continue;
            }
            settle();
            ++typed;
            // what the typing left open (a refused value, a new line) is dropped
            if (form && lines.active() && lines.inEditMode())
                ui::RunGuarded([&] { lines.cancel(); });
            settle();
            if (!form || !lines.active() || !header.active())
                break;
            // the line the grid stands on (its number too may have been typed)
            if (lines.isEmpty())
                continue;
            for (const QString &d : staleFields(lines, lines.tableName(), "S_ID = ? AND S_SEQNO = ?",
                                                {id, lines["S_SEQNO"].value()}))
                faults << name + " / typed " + field + ": " + d;
            for (const QString &d : staleFields(header, header.tableName(), "S_ID = ?", {id}))
                faults << name + " / typed " + field + ": " + d;
        }
        closeWindow(*c, form.data());
    }
    EXPECT_GE(kinds.size(), 11) << kinds.join(",").toStdString();
    EXPECT_GT(typed, 3 * kinds.size()) << "cells typed";
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

} // namespace
