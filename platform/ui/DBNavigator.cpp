/*
 * Builds a row of tool buttons and turns their clicks into commands on one dataset. A click runs
 * through BtnClick, which stores waiting editor values, calls the before hook, asks about a
 * delete, runs the command under a guard and then sets the buttons again. The dataset's own
 * signals also lead to UpdateButtons, so the buttons follow changes made elsewhere in the program.
 * The constructor fills the button array before anything can call UpdateButtons, which uses its
 * entries unchecked.
 */
#include "platform/ui/DBNavigator.h"

#include "platform/ui/DBControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"

#include <QHBoxLayout>
#include <QToolButton>

QToolButton *ui::makeToolButton(QWidget *parent, const QString &name, const QString &hint, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setText(text);
    b->setAutoRaise(true);
    return b;
}

// ---- TDBNavigator ----------------------------------------------------------------------

static_assert(int(ui::NavButton::RestoreBookmark) + 1 == TDBNavigator::ButtonCount,
              "one picture and hint per navigator button");

TDBNavigator::TDBNavigator(const QString &namePrefix, QWidget *parent) : QWidget(parent)
{
    setObjectName(namePrefix);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    // The index serves as both ui::NavButton and Button, so the two enums must keep the same
    // order; the assertion above compares only their ends.
    for (int i = 0; i < ButtonCount; ++i) {
        // a picture with the hint as tool tip; the hint is its text for
        // screen readers, never shown beside the picture
        const ui::NavButtonLook &look = ui::navigatorButton(ui::NavButton(i));
        QToolButton *b = ui::makeToolButton(this, namePrefix + look.suffix, look.hint, look.hint);
        b->setIcon(ui::withFadedDisabled(ui::navigatorIcon(look.button)));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // held buttons repeat: 500 ms before the first repeat, then every 100 ms
        b->setAutoRepeatDelay(500);
        b->setAutoRepeatInterval(100);
        // Last is 3, so the four moves (0 to 3) repeat while held; Insert (4) and those after it
        // act once per click.
        b->setAutoRepeat(i <= Last);
        b->setEnabled(false);
        const auto kind = Button(i);
        connect(b, &QToolButton::clicked, this, [this, kind] { BtnClick(kind); });
        row->addWidget(b);
        m_buttons[i] = b;
    }
}

// The button stays out of m_buttons, so UpdateButtons never changes whether it is enabled; that is
// left to the owner.
QToolButton *TDBNavigator::addCustomButton(const QString &name, const QString &hint, const QIcon &icon)
{
    QToolButton *b = ui::makeToolButton(this, name, hint, hint);
    if (!icon.isNull()) {
        b->setIcon(icon);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    layout()->addWidget(b);
    return b;
}

// Null is accepted and leaves every standard button disabled.
void TDBNavigator::setDataSource(db::Dataset *dataset)
{
    // Without this, a dataset given up earlier would go on triggering updates here.
    for (const auto &c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    m_dataset = dataset;
    // A bookmark saved in the former dataset must not be used to move in the new one.
    m_bookmark = {};
    if (dataset) {
        for (auto signal : {&db::Dataset::stateChanged, &db::Dataset::rowsReset})
            m_links << connect(dataset, signal, this, &TDBNavigator::UpdateButtons);
        m_links << connect(dataset, &db::Dataset::currentRowChanged, this, &TDBNavigator::UpdateButtons);
        m_links << connect(dataset, &db::Dataset::rowInserted, this, &TDBNavigator::UpdateButtons);
        m_links << connect(dataset, &db::Dataset::rowRemoved, this, &TDBNavigator::UpdateButtons);
        m_links << connect(dataset, &db::Dataset::rowsAppended, this, &TDBNavigator::UpdateButtons);
    }
    UpdateButtons();
}

void TDBNavigator::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    UpdateButtons();
}

void TDBNavigator::UpdateButtons()
{
    db::Dataset *ds = m_dataset;
    const bool active = ds && ds->active();
    const bool editing = active && ds->inEditMode();
    const bool browsing = active && !editing;
    bool empty = true, atFirst = true, atLast = true;
    if (active) {
        empty = ds->row() < 0;
        atFirst = empty || ds->row() == 0;
        // The last known row is the end only when nothing more can be fetched: with 10 rows known,
        // row 9 keeps Next enabled while canFetchMore() is true.
        atLast = empty || (!ds->canFetchMore() && ds->row() >= ds->knownRowCount() - 1);
    }
    const bool canChange = active && !m_readOnly;
    m_buttons[First]->setEnabled(browsing && !atFirst);
    m_buttons[Prior]->setEnabled(browsing && !atFirst);
    m_buttons[Next]->setEnabled(browsing && !atLast);
    m_buttons[Last]->setEnabled(browsing && !atLast);
    m_buttons[Insert]->setEnabled(canChange);
    m_buttons[Delete]->setEnabled(canChange && browsing && !empty);
    m_buttons[Edit]->setEnabled(canChange && browsing && !empty);
    // Post and Cancel ignore m_readOnly, so an edit already under way can still be ended.
    m_buttons[Post]->setEnabled(editing);
    m_buttons[Cancel]->setEnabled(editing);
    m_buttons[Refresh]->setEnabled(browsing);
    m_buttons[SaveBookmark]->setEnabled(browsing && !empty);
    m_buttons[RestoreBookmark]->setEnabled(browsing && !m_bookmark.isNull());
}

void TDBNavigator::BtnClick(Button kind)
{
    db::Dataset *ds = m_dataset;
    if (!ds)
        return;
    // the value being typed belongs to the record the command acts on
    if (kind != Cancel && !ui::UpdatePendingEditors(window()))
        return;
    // the window's refusal of the command comes before the command's question
    if (beforeAction && !ui::RunGuarded([&] { beforeAction(kind); })) {
        UpdateButtons();
        return;
    }
    // Any answer but Yes, including a closed dialog that returns something else, leaves the record
    // alone.
    if (kind == Delete && ConfirmDelete
        && ui::Dialogs::instance().message(ui::DeleteRecordQuestion, ui::MsgType::Confirmation, ui::Yes | ui::No,
                                           QString(), ui::No) != ui::Yes)
        return;
    const bool done = ui::RunGuarded([&] {
        switch (kind) {
        case First: ds->first(); break;
        case Prior: ds->prior(); break;
        case Next: ds->next(); break;
        case Last: ds->last(); break;
        case Insert: appendOnInsert ? ds->append() : ds->insert(); break;
        case Delete: ds->remove(); break;
        case Edit: ds->edit(); break;
        case Post: ds->post(); break;
        case Cancel: ds->cancel(); break;
        case Refresh: ds->refresh(); break;
        case SaveBookmark: m_bookmark = ds->bookmark(); break;
        case RestoreBookmark:
            // BtnClick can be called directly, without an enabled button. With no bookmark saved
            // nothing moves, yet the command counts as done and afterAction still runs.
            if (!m_bookmark.isNull())
                ds->gotoBookmark(m_bookmark);
            break;
        case ButtonCount: break;
        }
    });
    // Runs after a refused command too, since the dataset's state may have changed before the
    // refusal.
    UpdateButtons();
    if (done && afterAction)
        afterAction(kind);
}
