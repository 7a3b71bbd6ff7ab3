// Every numeric editor of every window the main window opens, typed as a
// clerk types: the data-aware boxes and the cells of the dataset grids whose
// fields are numbers, found from the windows themselves (a document window
// is given a document with one line first, so that its header boxes and
// line cells take typing). Each is typed "nan", "inf", "-1e300", "1e300", a
// value with more decimals than its setup keeps, and a valid value with up
// to four decimals: nothing that is no number or out of range is kept, and
// a valid value is kept exactly as its setup's digits keep it.
#include "platform/db/Sql.h"
#include "platform/numbers/Numbers.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/Guard.h"
#include "security/AccessCatalogue.h"
#include "tests/support/EveryWindow.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <cmath>
#include <map>

namespace {

class TypedNumbersEveryWindow : public EveryWindowTest {
protected:
    void SetUp() override
    {
        EveryWindowTest::SetUp();
        AddItemP1(env, 50);
        showMainWindow();
    }

    // What typing `typed` into an editor of `field` did: "" when it is
    // acceptable, else the fault.
    static QString judge(const db::Field &field, const QVariant &before, const QVariant &after, const QString &typed,
                         bool valid)
    {
        if (after.isNull() || !after.isValid())
            return before.isNull() || !before.isValid() ? QString() : "cleared";
        const double v = after.toDouble();
        const numbers::Allowed allowed = field.allowedNumber();
        if (!std::isfinite(v))
            return "kept " + QString::number(v);
        if (after == before)
            return QString();   // refused (by the conversion or the kind's own rule)
        if (v < allowed.minimum || v > allowed.maximum)
            return "kept " + QString::number(v, 'g', 17) + ", beyond " + QString::number(allowed.maximum, 'g', 17);
        const std::optional<double> number = numbers::parse(typed);
        // a changed value is what was typed, as the setup's digits keep it
        if (!number || (v != numbers::kept(*number, allowed) && !(valid && v == *number)))
            return "kept " + QString::number(v, 'g', 17);
        return QString();
    }

    // The texts typed into an editor of `field`, and whether each is valid.
    static std::vector<std::pair<QString, bool>> typings(const db::Field &field)
    {
        std::vector<std::pair<QString, bool>> out{{"nan", false},   {"inf", false},  {"-1e300", false},
                                                  {"1e300", false}, {"12,5", false}, {"0x10", false}};
        const int decimals = field.allowedNumber().decimals;
        const QString digits = QStringLiteral("23456789");
        if (decimals >= 0)
            out.push_back({"1." + digits.left(decimals) + "9", false});
        const int shown = decimals < 0 || decimals > 4 ? 4 : decimals;
        out.push_back({shown == 0 ? QStringLiteral("7") : "1." + digits.left(shown), true});
        return out;
    }

    // Types into every numeric data-aware box of `w`; faults are added.
    void typeIntoBoxes(QWidget *w, const QString &name, QStringList &faults, int &typed)
    {
        for (TDBEdit *edit : w->findChildren<TDBEdit *>()) {
            db::Dataset *ds = edit->dataSource();
            db::Field *f = ds && ds->active() ? ds->findField(edit->dataField()) : nullptr;
            if (!f || !f->isNumeric() || !f->isData() || f->readOnly() || edit->isReadOnly() || !edit->isEnabled() ||
                ds->row() < 0)
                continue;
            for (const auto &[text, valid] : typings(*f)) {
                answerEvery(ui::No);
                const QVariant before = f->value();
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, text);
                edit->UpdateRecord();
                settle();
                if (!ds->active())
                    break;
                ++typed;
                if (const QString fault = judge(*f, before, f->value(), text, valid); !fault.isEmpty())
                    faults << name + " box " + edit->objectName() + " (" + f->name() + ") typed " + text + ": " +
                                  fault;
                if (ds->inEditMode())
                    ui::RunGuarded([&] { ds->cancel(); });
                edit->RefreshFromField();
            }
        }
    }

    // Types into the first row's numeric cells of every dataset grid of `w`.
    void typeIntoGrids(QWidget *w, const QString &name, QStringList &faults, int &typed)
    {
        for (QTableView *grid : w->findChildren<QTableView *>()) {
            auto *model = qobject_cast<ui::DatasetModel *>(grid->model());
            if (!model || grid->editTriggers() == QAbstractItemView::NoEditTriggers || !grid->isVisibleTo(w) ||
                model->rowCount() == 0)
                continue;
            db::Dataset &ds = model->dataset();
            for (int c = 0; c < model->columnCount(); ++c) {
                const int fi = model->fieldIndex(c);
                if (fi < 0 || grid->isColumnHidden(c) || !ds.field(fi).isNumeric() ||
                    !(model->flags(model->index(0, c)) & Qt::ItemIsEditable))
                    continue;
                const db::Field &f = ds.field(fi);
                for (const auto &[text, valid] : typings(f)) {
                    answerEvery(ui::No);
                    if (!ds.active() || model->rowCount() == 0)
                        break;
                    const QModelIndex cell = model->index(0, c);
                    const QVariant before = cell.data(Qt::EditRole);
                    QLineEdit *editor = openCell(*grid, cell);
                    if (!editor)
                        break;
                    editor->selectAll();
                    QTest::keyClicks(editor, text);
                    QTest::keyClick(editor, Qt::Key_Return);
                    settle();
                    ++typed;
                    if (ds.active() && model->rowCount() > 0) {
                        const QVariant after = model->index(0, c).data(Qt::EditRole);
                        if (const QString fault = judge(f, before, after, text, valid); !fault.isEmpty())
                            faults << name + " grid " + grid->objectName() + " column " +
                                          model->column(c).caption.trimmed() + " (" + f.name() + ") typed " + text +
                                          ": " + fault;
                    }
                    if (ds.active() && ds.inEditMode())
                        ui::RunGuarded([&] { ds.cancel(); });
                    settle();
                }
            }
        }
    }
};

TEST_F(TypedNumbersEveryWindow, EveryNumericEditorKeepsOnlyNumbersItsSetupAllows)
{
    // every command and every change right: a master window's boxes take
    // typing only for a user who may change masters
    const QStringList commands = EveryCommandCode();
    QStringList changes;
    for (const QString &code : AllAccessCodes())
        if (!commands.contains(code) && !changes.contains(code))
            changes << code;
    grant(changes);
    QStringList faults;
    int windows = 0, typed = 0;
    ModalCloser closer;
    for (const FeatureCommand *c : windowCommands(WindowsOf::Every)) {
        SCOPED_TRACE(c->handler);
        const QString name = c->className;
        answerEvery(ui::No);
        QPointer<QWidget> w = openWindow(*c);
        settle();
        if (!w)
            continue;
        ++windows;
        if (auto *document = qobject_cast<TfrmStkMain *>(w.data()))
            giveDocument(*document, true);
        typeIntoBoxes(w, name, faults, typed);
        if (w)
            typeIntoGrids(w, name, faults, typed);
        answerEvery(ui::No);
        closeWindow(*c, w);
    }
    EXPECT_GT(windows, 40);
    // the header boxes and line cells of the documents and the masters'
    // figures are reached (six typings an editor)
    EXPECT_GE(typed, 120);
    EXPECT_EQ(faults, QStringList());
}

// Every document kind the main window opens, posted after its line's
// quantity was typed "nan" and "1e300" (refused): the line keeps its
// quantity, and every balance stays a number that moved by that quantity at
// most.
TEST_F(TypedNumbersEveryWindow, EveryDocumentKindPostsWithARefusedLineAndKeepsItsBalances)
{
    grant({"POSTDC"});
    const auto balances = [this] {
        std::map<QString, double> out;
        for (const db::Row &r : db::rows(env.db("POSSTK"), "SELECT S_STORE, S_PLULINKID, S_BALANCE FROM STK_MOVEMENT"))
            out[r.at(0).toString().trimmed() + "/" + r.at(1).toString().trimmed()] = r.at(2).toDouble();
        return out;
    };
    QStringList faults, kinds;
    int posted = 0;
    ModalCloser closer;   // a print dialog a Yes opens is closed
    for (const FeatureCommand *c : windowCommands(WindowsOf::Children)) {
        answerEvery(ui::No);
        QPointer<TfrmStkMain> form = openDocumentWindow(*c);
        settle();
        if (!form)
            continue;
        const QString kind = form->dm().kind().letter;
        kinds << kind;
        giveDocument(*form);
        const QString id = form->dm().CurrentId;
        QTableView *grid = form->wwDBGrid2;
        auto *model = qobject_cast<ui::DatasetModel *>(grid->model());
        int qty = -1;
        for (int col = 0; model && col < model->columnCount(); ++col)
            if (model->column(col).field == "S_QTY" && !grid->isColumnHidden(col))
                qty = col;
        if (id.isEmpty() || qty < 0 || model->rowCount() == 0) {
            faults << kind + ": no document with a line to type into (" + env.dialogs().texts().join(" | ") + ")";
            window->CloseAllForm1Click();
            continue;
        }
        const auto before = balances();
        for (const QString text : {"nan", "1e300"}) {
            answerEvery(ui::No);
            if (QLineEdit *e = openCell(*grid, model->index(0, qty))) {
                e->selectAll();
                QTest::keyClicks(e, text);
                QTest::keyClick(e, Qt::Key_Return);
            }
            settle();
            if (form->dm().tblSLedger().inEditMode())
                ui::RunGuarded([&] { form->dm().tblSLedger().cancel(); });
        }
        const QVariant lineQty =
            db::scalar(form->dm().stk(), "SELECT S_QTY FROM " + form->dm().kind().lineTable + " WHERE S_ID = ?", {id});
        if (lineQty.toDouble() != 1)
            faults << kind + ": the line keeps " + lineQty.toString();
        for (int i = 0; i < 6; ++i)
            env.dialogs().answer(ui::Yes);
        answerEvery(ui::No);
        const QString statusBefore = form->dm().Header(id).status;
        form->bbtnPost1Click();
        settle();
        if (form->dm().Header(id).status != statusBefore)
            ++posted;
        const auto after = balances();
        for (const auto &[key, balance] : after) {
            const double was = before.count(key) ? before.at(key) : 0;
            if (!std::isfinite(balance) || std::fabs(balance - was) > 1.0000001)
                faults << kind + ": balance " + key + " " + QString::number(was) + " became " +
                              QString::number(balance);
        }
        env.dialogs().clear();
        window->CloseAllForm1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }
    EXPECT_GE(kinds.size(), 11) << kinds.join(",").toStdString();
    // the kinds whose posting needs no more than the party and the line
    // move stock; the others stop at their own checks, balances untouched
    EXPECT_GE(posted, 3) << kinds.join(",").toStdString();
    EXPECT_EQ(faults, QStringList());
}

} // namespace
