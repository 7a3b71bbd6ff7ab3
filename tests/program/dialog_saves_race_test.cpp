// Two users on one dialog, over every dialog the main window's commands open.
//
// Each dialog is opened twice, as two workstations on one program folder
// would. Its saves are found by what they do: a button worded as a save
// (OK, Save, Apply, Update, Post, Confirm ...) is a save when, after the
// first user changed one of the dialog's boxes, its click writes a row of a
// database or a key of an INI file. The first user saves that change; the
// second, whose dialog read everything before that save, changes another
// box and saves. The second save is refused in the program's words, or it
// goes through, and nothing the first wrote, anywhere, is put back or lost.
//
// A dialog offering a save-worded button that no change made write, or a
// save the second user could not be raced on, fails by name unless it is
// declared below with its reason; a declaration the walk no longer needs
// fails too, so the list may only shrink.
#include "platform/db/Errors.h"
#include "platform/db/Table.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/Guard.h"
#include "tests/support/FillEmptyFields.h"
#include "tests/support/EveryWindow.h"
#include "tests/support/StoredRows.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <iostream>

namespace {

using testsupport::StoredRows;

// The dialogs whose saves the walk does not race, each with its reason.
// This list may only shrink.
const QMap<QString, QString> &NotRaced()
{
    static const QMap<QString, QString> reasons = [] {
        QMap<QString, QString> m;
        const QString run = "a run over the stock, not a save of what the dialog showed: its second start is "
                            "refused or queued by the run's own lock, raced by the period and sales update tests";
        for (const char *b : {"TdlgStkUpdate / Button4 \"OK\"", "TdlgStkTAKEProcess / BitBtn1 \"OK\"",
                              "TdlgStkMthProcess / BitBtn1 \"OK\"", "TdlgStkYrProcess / BitBtn1 \"OK\""})
            m.insert(b, run);
        return m;
    }();
    return reasons;
}

class DialogSavesRace : public EveryWindowTest {
protected:
    void SetUp() override
    {
        EveryWindowTest::SetUp();
        grant({"CHGMAS", "DELMAS"});
        AddItemP1InBothStores(env, 5);
        showMainWindow();
        // every question of every save agreed to, what was said kept
        user = std::make_unique<testsupport::AgreeingDialogs>(&env.dialogs());
    }
    void TearDown() override
    {
        user.reset();
        EveryWindowTest::TearDown();
    }
    std::unique_ptr<testsupport::AgreeingDialogs> user;

    // The dialog classes of the main window's commands, each once: the
    // modal ones and the setup dialogs the main window keeps single.
    std::vector<const FeatureCommand *> dialogCommands()
    {
        std::vector<const FeatureCommand *> out;
        for (const FeatureCommand *c : windowCommands(WindowsOf::Every)) {
            const QString name = c->className;
            if (isDialog(*c) || name.startsWith("Tdlg"))
                out.push_back(c);
        }
        return out;
    }

    // A fresh instance of the command's dialog, shown as a workstation
    // shows it (not modal: both stay open), or null when the class is not
    // a dialog or could not be made.
    QPointer<QDialog> open(const FeatureCommand &c)
    {
        QPointer<QWidget> w;
        try {
            w = FindFeature(c.className)();
        } catch (const std::exception &) {
            return {};
        }
        QPointer<QDialog> d = qobject_cast<QDialog *>(w.data());
        if (!d) {
            delete w.data();
            return {};
        }
        d->setProperty(testsupport::WalkedDialogProperty, true);
        d->setWindowModality(Qt::NonModal);
        d->show();
        settle();
        return d;
    }
    static void drop(QPointer<QDialog> &d)
    {
        if (d)
            delete d.data();
        settle();
    }

    // The buttons worded as a save, by their text.
    static QList<QAbstractButton *> saveWorded(QDialog &d)
    {
        static const QRegularExpression words(
            "^(ok|save|save settings|apply|update|post|confirm|accept|yes|done|set|save & close|save and close)$");
        QList<QAbstractButton *> out;
        for (QAbstractButton *b : d.findChildren<QAbstractButton *>()) {
            if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b) || b->isHidden() ||
                qobject_cast<TDBNavigator *>(b->parentWidget()))
                continue;   // (a navigator's save is a record save, raced below)
            QString text = b->text();
            text.remove('&').remove('[').remove(']');
            if (words.match(text.simplified().toLower()).hasMatch())
                out << b;
        }
        return out;
    }
    static QString label(QAbstractButton *b)
    {
        QString text = b->text();
        return (b->objectName().isEmpty() ? QString(b->metaObject()->className()) : b->objectName()) + " \"" +
               text.remove('&').simplified() + "\"";
    }
    static QAbstractButton *sameButton(QDialog &d, int index) { return saveWorded(d).value(index); }

    // The boxes a user changes, in a fixed order (the same in two instances
    // of a class): one-line boxes, memos, ticks, spin boxes and drop-downs
    // the user can reach.
    static QList<QWidget *> boxes(QDialog &d)
    {
        QList<QWidget *> out;
        for (QWidget *w : d.findChildren<QWidget *>()) {
            // (a box on a page not shown is reached as the user reaches it)
            if (w->isHidden() || !w->isEnabled())
                continue;
            if (auto *e = qobject_cast<QLineEdit *>(w)) {
                // a spin box's or a drop-down's own editor is its owner's
                if (!e->isReadOnly() && !qobject_cast<QAbstractSpinBox *>(e->parentWidget()) &&
                    !qobject_cast<QComboBox *>(e->parentWidget()))
                    out << w;
            } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
                if (!m->isReadOnly())
                    out << w;
            } else if (qobject_cast<QCheckBox *>(w)) {
                out << w;
            } else if (auto *s = qobject_cast<QAbstractSpinBox *>(w)) {
                if (!s->isReadOnly())
                    out << w;
            } else if (auto *c = qobject_cast<QComboBox *>(w)) {
                if (c->count() > 1)
                    out << w;
            }
        }
        return out;
    }
    static QString label(QWidget *w)
    {
        return (w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName());
    }

    // A user's change of a box: a number one more (or `salt` more), a text
    // replaced by a word of the user's, a tick flipped, the next choice.
    static void change(QWidget *w, const QString &word, int salt)
    {
        w->setFocus();
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            bool number = false;
            const double n = e->text().trimmed().toDouble(&number);
            QString text = number ? QString::number(n + salt) : word;
            if (e->maxLength() > 0)
                text = text.left(e->maxLength());
            e->selectAll();
            QTest::keyClicks(e, text);
            emit e->editingFinished();
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
            m->selectAll();
            QTest::keyClicks(m, word);
        } else if (auto *c = qobject_cast<QCheckBox *>(w)) {
            c->click();
        } else if (auto *s = qobject_cast<QAbstractSpinBox *>(w)) {
            s->stepBy(salt);
            emit s->editingFinished();
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            const int next = (c->currentIndex() + std::max(1, salt % c->count())) % c->count();
            c->setCurrentIndex(next);
            emit c->activated(next);
        }
        settle();
    }

    // One save: the box changed, the button clicked, every question agreed
    // to; the messages shown.
    QStringList save(QDialog &d, QWidget *box, QAbstractButton *button, const QString &word, int salt)
    {
        user->shown.clear();
        change(box, word, salt);
        if (button && button->isEnabled())
            button->click();
        settle();
        return user->shown;
    }

    static bool refusedInTheProgramsWords(const QStringList &texts)
    {
        for (const QString &t : texts)
            if (t == db::RecordChangedText || t.startsWith("Record Changed !"))
                return true;
        return false;
    }

    struct Walk {
        int dialogs = 0, saves = 0;
        QStringList raced, faults, notRaced;   // "TdlgX / button" (not raced: with the reason)
        QStringList noSave;                     // dialogs offering no save-worded button
    };

    // Races the record saves of the dialog's navigators: the first user
    // saves a text field of the record, the second, whose dialog read the
    // record before, another (the same when there is one only).
    void raceRecords(const FeatureCommand &c, Walk &walk)
    {
        const QString name = c.className;
        QPointer<QDialog> first = open(c), second = open(c);
        if (!first || !second) {
            drop(first);
            drop(second);
            return;
        }
        for (TDBNavigator *nav1 : first->findChildren<TDBNavigator *>()) {
            auto *t1 = qobject_cast<db::Table *>(nav1->dataSource());
            if (!t1 || !t1->active() || nav1->readOnly() || !nav1->button(TDBNavigator::Post))
                continue;
            const QString what = name + " / " + nav1->objectName();
            ++walk.saves;
            auto *nav2 = second->findChild<TDBNavigator *>(nav1->objectName());
            auto *t2 = nav2 ? qobject_cast<db::Table *>(nav2->dataSource()) : nullptr;
            if (!t2 || !t2->active()) {
                walk.notRaced << what + " (no second navigator over its table)";
                continue;
            }
            const QStringList key = t1->primaryKey();
            QStringList fields;
            for (int i = 0; i < t1->fieldCount(); ++i) {
                const db::Field &f = t1->field(i);
                if (f.isData() && !f.readOnly() && !key.contains(f.name()) && f.type() == QMetaType::QString &&
                    f.size() >= 6)
                    fields << f.name();
            }
            if (fields.isEmpty()) {
                walk.notRaced << what + " (no text field to type)";
                continue;
            }
            if (t1->isEmpty()) {
                user->shown.clear();
                        nav1->BtnClick(TDBNavigator::Insert);
                if (t1->inEditMode()) {
                    testsupport::FillEmptyFields(*t1);
                    nav1->BtnClick(TDBNavigator::Post);
                }
                if (t1->inEditMode())
                    ui::RunGuarded([&] { t1->cancel(); });
                ui::RunGuarded([&] { t2->refresh(); });
            }
            QVariantList keyValues;
            for (const QString &k : key)
                keyValues << t1->fieldByName(k).asVariant();
            if (t1->isEmpty() || !t2->locate(key.join(";"), keyValues)) {
                walk.notRaced << what + " (no record to race on)";
                continue;
            }
            const QString mine = fields.first(), theirs = fields.size() > 1 ? fields.at(1) : fields.first();
            const auto saveRecord = [&](TDBNavigator &nav, db::Table &t, const QString &field, const QString &text) {
                user->shown.clear();
                        nav.BtnClick(TDBNavigator::Edit);
                ui::RunGuarded([&] { t.fieldByName(field).setText(text.left(t.fieldByName(field).size())); });
                nav.BtnClick(TDBNavigator::Post);
                settle();
                return user->shown;
            };
            const StoredRows before = testsupport::ReadStoredRows(env);
            saveRecord(*nav1, *t1, mine, "FIRST SAVE");
            if (t1->inEditMode())
                ui::RunGuarded([&] { t1->cancel(); });
            const StoredRows afterFirst = testsupport::ReadStoredRows(env);
            if (afterFirst == before) {
                walk.notRaced << what + " (the first save of " + mine + " wrote nothing)";
                continue;
            }
            const QStringList said = saveRecord(*nav2, *t2, theirs, "SECOND SAVE");
            const StoredRows afterSecond = testsupport::ReadStoredRows(env);
            const QStringList lost = testsupport::UndoneBetween(before, afterFirst, afterSecond);
            for (const QString &l : lost)
                walk.faults << what + " (first " + mine + ", second " + theirs + "): " + l;
            const bool refused = refusedInTheProgramsWords(said);
            if (lost.isEmpty() && !refused && afterSecond == afterFirst)
                walk.notRaced << what + " (the second save wrote nothing and was not refused: " + said.join(" | ") +
                                     ")";
            else
                walk.raced << what + "." + theirs + (refused ? " refused" : " merged");
            if (t2->inEditMode())
                ui::RunGuarded([&] { t2->cancel(); });
        }
        drop(first);
        drop(second);
    }

    // One race of the dialog's k-th save-worded button: the first user
    // changes box i and saves, the second, whose dialog was open before
    // that, changes box j and saves. Whether the first save wrote anything;
    // the race's outcome is added to the walk.
    enum class Race { FirstWroteNothing, Raced, NotRaced, CouldNotOpen };
    Race race(const FeatureCommand &c, int k, int i, int j, Walk &walk, QString &why, int salt = 1)
    {
        QPointer<QDialog> first = open(c), second = open(c);
        const auto end = [&](Race r) {
            drop(first);
            drop(second);
            return r;
        };
        if (!first || !second) {
            why = "a second instance could not be opened";
            return end(Race::CouldNotOpen);
        }
        const QList<QWidget *> firstBoxes = boxes(*first), secondBoxes = boxes(*second);
        QAbstractButton *b1 = sameButton(*first, k), *b2 = sameButton(*second, k);
        if (!b1 || !b2 || firstBoxes.size() != secondBoxes.size() || i >= firstBoxes.size() ||
            j >= firstBoxes.size()) {
            why = "its two instances show different boxes or buttons";
            return end(Race::CouldNotOpen);
        }
        const StoredRows before = testsupport::ReadStoredRows(env);
        save(*first, firstBoxes[i], b1, "FIRST" + QString::number(salt), salt);
        const StoredRows afterFirst = testsupport::ReadStoredRows(env);
        if (afterFirst == before) {
            why = "the first user's change of " + label(firstBoxes[i]) + " wrote nothing this time";
            return end(Race::FirstWroteNothing);
        }
        const QStringList said = save(*second, secondBoxes[j], b2, "SECOND" + QString::number(salt), salt + 1);
        const StoredRows afterSecond = testsupport::ReadStoredRows(env);
        const QStringList lost = testsupport::UndoneBetween(before, afterFirst, afterSecond);
        const QString what = QString(c.className) + " / " + label(b1) + " (first " + label(firstBoxes[i]) +
                             ", second " + label(secondBoxes[j]) + ")";
        for (const QString &l : lost)
            walk.faults << what + ": " + l;
        const bool refused = refusedInTheProgramsWords(said);
        if (lost.isEmpty() && !refused && afterSecond == afterFirst) {
            why = "the second save of " + label(secondBoxes[j]) + " wrote nothing and was not refused (" +
                  said.join(" | ") + ")";
            return end(Race::NotRaced);
        }
        walk.raced << what + (!lost.isEmpty() ? " LOST" : refused ? " refused" : " merged");
        return end(Race::Raced);
    }

    bool takesThreeValues(const FeatureCommand &c, int i)
    {
        QPointer<QDialog> d = open(c);
        QWidget *box = d ? boxes(*d).value(i) : nullptr;
        const bool three = box && !qobject_cast<QCheckBox *>(box) &&
                           (!qobject_cast<QComboBox *>(box) || qobject_cast<QComboBox *>(box)->count() > 2);
        drop(d);
        return three;
    }

    // Races the dialog's saves: each save-worded button, with the first box
    // whose change it writes, against a second user's change of another box
    // (the write-everything fault) and of the same box (refused, or nothing
    // of the first kept).
    void raceDialog(const FeatureCommand &c, Walk &walk)
    {
        const QString name = c.className;
        QPointer<QDialog> probe = open(c);
        if (!probe)
            return;   // not a dialog
        ++walk.dialogs;
        QStringList buttons;
        for (QAbstractButton *b : saveWorded(*probe))
            buttons << name + " / " + label(b);
        const int boxCount = boxes(*probe).size();
        drop(probe);
        if (buttons.isEmpty())
            walk.noSave << name;
        for (int k = 0; k < buttons.size(); ++k) {
            QString why;
            int i = 0;
            Race r = Race::FirstWroteNothing;
            for (; i < boxCount && r == Race::FirstWroteNothing; ++i)
                r = race(c, k, i, boxCount > 1 ? (i + 1) % boxCount : i, walk, why);
            if (r == Race::FirstWroteNothing)
                why = "no change of its " + QString::number(boxCount) + " boxes made it write";
            if (r == Race::Raced) {
                ++walk.saves;
                --i;
                // (a tick, or a choice of two, takes no value of the second's
                // own: the other box's race is this box's)
                if (boxCount > 1 && takesThreeValues(c, i) && race(c, k, i, i, walk, why, 3) != Race::Raced)
                    walk.notRaced << buttons[k] + " (a save, its same box not raced: " + why + ")";
                continue;
            }
            walk.notRaced << buttons[k] + " (" + (r == Race::NotRaced ? "a save, not raced: " : "") + why + ")";
        }
    }
};

TEST_F(DialogSavesRace, EveryDialogSaveOfTheMainWindowsCommandsIsRacedByTwoUsers)
{
    testsupport::ModalDriver driver;   // what a save opens on its way is agreed to
    Walk walk;
    for (const FeatureCommand *c : dialogCommands()) {
        SCOPED_TRACE(c->className);
        raceDialog(*c, walk);
        raceRecords(*c, walk);
    }
    std::cout << walk.dialogs << " dialogs, " << walk.saves << " saves, raced " << walk.raced.size() << ":\n  "
              << walk.raced.join("\n  ").toStdString() << "\nno save-worded button: " << walk.noSave.join(", ").toStdString() << "\nnot raced:\n  " << walk.notRaced.join("\n  ").toStdString()
              << "\n";
    EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join("\n").toStdString();
    // a save the walk could not race is named, unless declared with its reason
    QStringList missed;
    QSet<QString> met;
    for (const QString &n : walk.notRaced) {
        const QString key = n.left(n.indexOf(" ("));
        met.insert(key);
        if (!NotRaced().contains(key))
            missed << n;
    }
    for (auto d = NotRaced().cbegin(); d != NotRaced().cend(); ++d)
        if (!met.contains(d.key()))
            missed << d.key() + " is declared not raced (" + d.value() + ") but the walk raced it";
    EXPECT_TRUE(missed.isEmpty()) << "not raced:\n" << missed.join("\n").toStdString();
    EXPECT_GT(walk.raced.size(), 0) << "no dialog save was raced";
}

} // namespace
