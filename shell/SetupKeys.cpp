/*
 * Ties keys of the INI files to the controls of setup dialogs through a list of bindings, each
 * naming a file, section, key, rule and, unless it is merely carried, a control. load turns a
 * key's text into control state by the binding's rule, and storedText turns that state back into
 * text for write. markShown, called after loading, records what each binding would write and what
 * the file holds; changed and changedElsewhere compare against that record. refusal is meant to be
 * asked before writing, as it checks the number boxes and then looks for changes by other users.
 * Two small controls and the layout helpers in setupui complete the dialogs.
 */
#include "SetupKeys.h"
#include "platform/numbers/Numbers.h"
#include <climits>

#include "platform/os/Paths.h"
#include "platform/ui/Layout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

// ---- TRadioGroup -----------------------------------------------------------------

TRadioGroup::TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent, int columns)
    : QGroupBox(caption, parent), m_group(new QButtonGroup(this))
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(2);
    // Rounds up, and the buttons then fill one column after another. Five items in two columns
    // give (5 + 2 - 1) / 2 = 3 rows, so item 3 lands in row 0 of column 1. columns must be at
    // least 1.
    const int rows = (int(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], this);
        // The button's id is its position in items, which lets checkedId() serve directly as the
        // item index.
        m_group->addButton(button, i);
        m_buttons << button;
        grid->addWidget(button, i % rows, i / rows);
    }
    // A change of choice toggles two buttons, one off and one on. Passing on only the second gives
    // one signal per change, and clearing the choice gives none.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            emit itemIndexChanged(id);
    });
}

int TRadioGroup::itemIndex() const
{
    // QButtonGroup returns -1 when no button is checked, which is also this class's value for "no
    // item".
    return m_group->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    if (index >= 0 && index < m_buttons.size()) {
        m_buttons[index]->setChecked(true);
        return;
    }
    // No item chosen.
    m_group->setExclusive(false);
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted around
    // this loop and must be restored after it.
    for (QRadioButton *b : m_buttons)
        b->setChecked(false);
    m_group->setExclusive(true);
}

// ---- TRangeSpin -------------------------------------------------------------------

TRangeSpin::TRangeSpin(int minimum, int maximum, QWidget *parent) : QSpinBox(parent), m_min(minimum), m_max(maximum)
{
    setRange(minimum, maximum);
    // Whenever editing ends, a range widened by setLoadedValue shrinks back to the one given here.
    connect(this, &QSpinBox::editingFinished, this, &TRangeSpin::clampToRange);
}

void TRangeSpin::setLoadedValue(int value)
{
    // The range is widened before the value is set, because QSpinBox would clip the value
    // otherwise. In a box of 1 to 99, a value of 150 makes the range 1 to 150 and shows 150;
    // clampToRange later brings it to 99.
    setRange(std::min(value, m_min), std::max(value, m_max));
    setValue(value);
}

void TRangeSpin::focusOutEvent(QFocusEvent *event)
{
    // The base class goes first so that typed text has been taken over as the value before it is
    // clamped.
    QSpinBox::focusOutEvent(event);
    clampToRange();
}

void TRangeSpin::clampToRange()
{
    // m_min and m_max are the limits from the constructor, not the widened range. std::clamp
    // requires m_min not to exceed m_max.
    const int v = std::clamp(value(), m_min, m_max);
    setRange(m_min, m_max);
    setValue(v);
}

// ---- SetupKeys ------------------------------------------------------------------------

SetupKeys::SetupKeys(const QString &appPath, bool withPdaPalm)
    : m_register(std::make_unique<ini::IniFile>(os::joinPath(appPath, QStringLiteral("Register.ini")))),
      m_setup(std::make_unique<ini::IniFile>(os::joinPath(appPath, QStringLiteral("Setup.ini"))))
{
    // Without this flag m_pdaPalm stays null, and file() answers a PdaPalm request with Setup.ini.
    if (withPdaPalm)
        m_pdaPalm = std::make_unique<ini::IniFile>(os::joinPath(appPath, QStringLiteral("PdaPalm.ini")));
}

ini::IniFile &SetupKeys::file(SetupFile file)
{
    switch (file) {
    case SetupFile::Register:
        return *m_register;
    case SetupFile::PdaPalm:
        if (m_pdaPalm)
            return *m_pdaPalm;
        break;
    case SetupFile::Setup:
        break;
    }
    return *m_setup;
}

KeyBinding &SetupKeys::add(const KeyBinding &binding)
{
    m_bindings.push_back(binding);
    // The reference is to the stored copy, not to the argument. radio, combo, checkList and carry
    // use it to fill in the fields that bindingAt leaves at their defaults.
    return m_bindings.back();
}

KeyBinding *SetupKeys::find(const QString &key)
{
    // Compares the key alone, not its section or file. If two bindings share a key name, the one
    // added first is found.
    for (KeyBinding &b : m_bindings)
        if (b.key == key)
            return &b;
    return nullptr;
}

namespace {
// Converts with two fallbacks: a text that is refused gives the binding's missing value, and a
// missing value that is itself refused gives 0. In a box of 1 to 60 with "30" as missing, the text
// "abc" gives 30.
int toWhole(const KeyBinding &b, const QString &text)
{
    const QString name = b.section + " " + b.key;
    // a spin box's own range is what the key drives; a carried key keeps
    // whatever whole number it holds
    int minimum = INT_MIN, maximum = INT_MAX;
    if (auto *spin = qobject_cast<QSpinBox *>(b.control)) {
        minimum = spin->minimum();
        maximum = spin->maximum();
    }
    return numbers::setting(name, text, numbers::setting(name, b.missing, 0, minimum, maximum), minimum, maximum);
}

numbers::Allowed allowedOf(const KeyBinding &b)
{
    return numbers::Allowed{b.decimals, b.minimum, b.maximum};
}

// An editable drop-down whose text is not one of its items.
bool typedOther(const QComboBox *combo)
{
    // Typing does not have to move currentIndex, so the text is compared with the current item as
    // well. A null combo gives false, which lets callers pass the result of a failed cast.
    return combo && combo->isEditable() &&
           (combo->currentIndex() < 0 || combo->currentText() != combo->itemText(combo->currentIndex()));
}
} // namespace

void SetupKeys::load(KeyBinding &b)
{
    ini::IniFile &f = file(b.file);
    // The missing text stands in for an absent key and then goes through the same rule as a stored
    // one.
    const QString v = f.readString(b.section, b.key, b.missing);
    switch (b.rule) {
    case KeyRule::FlagT:
    case KeyRule::FlagTN:
        // FlagT and FlagTN read alike and differ only in what storedText writes for off, "F" or
        // "N". The match is exact, so "t" reads as off.
        setChecked(b, v == QLatin1String("T"));
        break;
    case KeyRule::FlagTUpper:
        setChecked(b, v.toUpper() == QLatin1String("T"));
        break;
    case KeyRule::FlagNotF:
        // Ticked for everything except F or f, including an empty value.
        setChecked(b, v.toUpper() != QLatin1String("F"));
        break;
    case KeyRule::FlagY:
        setChecked(b, v.toUpper() == QLatin1String("Y"));
        break;
    case KeyRule::Boolean:
        // Read again through readBool instead of comparing v. The binding's missing text counts as
        // true only if it is "1".
        setChecked(b, f.readBool(b.section, b.key, b.missing == QLatin1String("1")));
        break;
    case KeyRule::Text:
        setText(b, v);
        break;
    case KeyRule::Whole:
        if (auto *spin = qobject_cast<TRangeSpin *>(b.control))
            spin->setLoadedValue(toWhole(b, v));
        else
            setText(b, QString::number(toWhole(b, v)));
        break;
    case KeyRule::Index: {
        const int shownFirst = numbers::setting(b.section + " " + b.key, b.missing, 0, 0, INT_MAX);
        const int n = numbers::setting(b.section + " " + b.key, v, shownFirst, 0, INT_MAX);
        // With three items, "1" as missing and "7" stored, this chooses nothing, the check below
        // sees -1 instead of 7, and item 1 is shown. A carried key without codes simply keeps the
        // 7.
        setItemIndex(b, n);
        if (itemIndex(b) != n)   // no such item
            setItemIndex(b, shownFirst);
        break;
    }
    case KeyRule::IntIndex:
        // an index no item has shows the first, as the list shows no other
        setItemIndex(b, f.readInteger(b.section, b.key, numbers::setting(b.section + " " + b.key, b.missing, 0, 0, INT_MAX),
                                      0, INT_MAX));
        break;
    case KeyRule::Code: {
        const QString code = b.upper ? v.toUpper() : v;
        // The position in codes is the item index: with codes A and B, a stored "B" chooses item 1
        // and an unknown code chooses fallback. When upper is set, the codes must be upper case
        // themselves or nothing will match.
        const qsizetype i = b.codes.indexOf(code);
        setItemIndex(b, i >= 0 ? int(i) : b.fallback);
        break;
    }
    case KeyRule::Amount:
        // a stored text the bounds refuse shows 0, as no number does
        setText(b, QString::number(numbers::setting(b.section + " " + b.key, v, 0.0, allowedOf(b)), 'f', b.decimals));
        break;
    }
}

void SetupKeys::markNumberBoxes(const QString &command)
{
    for (const KeyBinding &b : m_bindings) {
        auto *edit = qobject_cast<QLineEdit *>(b.control);
        if ((b.rule != KeyRule::Amount && !b.number) || !edit)
            continue;
        // Any validator set earlier is dropped. The limits go to ui::markNumberBox instead, and
        // refusal() checks the finished text against the same limits.
        edit->setValidator(nullptr);
        ui::markNumberBox(edit, b.caption.isEmpty() ? b.key : b.caption, allowedOf(b), command);
    }
}

QString SetupKeys::refusal() const
{
    // Stops at the first box at fault and returns its message. Carried keys are passed over, as
    // they have no control the user could correct. An empty result means that writing may go
    // ahead.
    for (const KeyBinding &b : m_bindings) {
        if ((b.rule != KeyRule::Amount && !b.number) || !b.control)
            continue;
        const QString typed = text(b);
        const std::optional<double> value = numbers::parse(typed);
        const numbers::Fault fault =
            value ? numbers::check(*value, allowedOf(b)) : numbers::Fault::NotANumber;
        if (fault != numbers::Fault::None)
            return numbers::refusal(fault, typed, b.caption.isEmpty() ? b.key : b.caption, allowedOf(b));
    }
    return changedElsewhere();
}

QString SetupKeys::changedElsewhere() const
{
    // When every key is written regardless of changes, no comparison with other users' edits is
    // made.
    if (!m_changedOnly)
        return QString();
    QStringList keys;
    for (const KeyBinding &b : m_bindings) {
        if (!changed(b) || storedText(b).isNull())
            continue;   // not written by this Apply
        // the file is read afresh: IniFile reads the disk on every call
        const QString now = const_cast<SetupKeys *>(this)->file(b.file).readString(b.section, b.key, QString());
        // QString treats null and empty as equal, so isNull is compared separately to tell an
        // absent key from one present with an empty value.
        if (now.isNull() != b.inFile.isNull() || now != b.inFile)
            keys << "[" + b.section + "] " + b.key;
    }
    if (keys.isEmpty())
        return QString();
    // Several bindings may stand for the same key; the message names it once.
    keys.removeDuplicates();
    return changedElsewhereText(keys);
}

QString SetupKeys::changedElsewhereText(const QStringList &keys)
{
    return "Record Changed !\r\nAnother user changed " + keys.join(", ") +
           " since this window showed it. Nothing was saved; close the window and open it again "
           "to see the settings as they are now.";
}

void SetupKeys::loadAll()
{
    // Does not call markShown. Until that has run, changed() reports every binding as changed.
    for (KeyBinding &b : m_bindings)
        load(b);
}

QString SetupKeys::storedText(const KeyBinding &b) const
{
    // The reverse of load(). A null result means "leave the key alone", whereas an empty text is a
    // value to write. write() and changedElsewhere() both depend on that difference.
    switch (b.rule) {
    case KeyRule::FlagT:
    case KeyRule::FlagTUpper:
    case KeyRule::FlagNotF:
        // Reading and writing need not give back the same text: a FlagNotF key holding "X" shows
        // as ticked and is written as "T".
        return isChecked(b) ? QStringLiteral("T") : QStringLiteral("F");
    case KeyRule::FlagY:
        return isChecked(b) ? QStringLiteral("Y") : QStringLiteral("N");
    case KeyRule::FlagTN:
        return isChecked(b) ? QStringLiteral("T") : QStringLiteral("N");
    case KeyRule::Boolean:
        return isChecked(b) ? QStringLiteral("1") : QStringLiteral("0");
    case KeyRule::Text: {
        const QString t = text(b);
        return t.isNull() ? QStringLiteral("") : t;   // an empty text is written too
    }
    case KeyRule::Whole:
        return QString::number(toWhole(b, text(b)));
    case KeyRule::Index: {
        const int i = itemIndex(b);
        return i < 0 ? QString() : QString::number(i);
    }
    case KeyRule::IntIndex:
        // Unlike Index, this rule writes even when no item is chosen: -1 stands for that and for a
        // typed text that is no item.
        return QString::number(typedOther(qobject_cast<const QComboBox *>(b.control)) ? -1 : itemIndex(b));
    case KeyRule::Code: {
        const int i = itemIndex(b);
        // No item, an index without a code, or, where typedSkips is set, a typed text leaves the
        // stored code as it is.
        if (i < 0 || i >= b.codes.size() || (b.typedSkips && typedOther(qobject_cast<const QComboBox *>(b.control))))
            return QString();
        return b.codes[i];
    }
    case KeyRule::Amount:
        // refusal() has kept a refused text from Apply
        return QString::number(numbers::setting(b.section + " " + b.key, text(b), 0.0, allowedOf(b)), 'f', b.decimals);
    }
    return QString();
}

void SetupKeys::markShown()
{
    // shown holds the text that would be written, not the raw file text, so a value that load()
    // merely normalised does not count as a change. inFile holds the raw text for
    // changedElsewhere(). Run this again after a write and before the next check, or this window's
    // own values would look like another user's.
    for (KeyBinding &b : m_bindings) {
        b.shown = storedText(b);
        b.marked = true;
        b.inFile = file(b.file).readString(b.section, b.key, QString());
    }
}

bool SetupKeys::changed(const KeyBinding &b) const
{
    // A binding that markShown has not recorded has nothing to compare with and therefore counts
    // as changed.
    return !b.marked || storedText(b) != b.shown;
}

void SetupKeys::write(const KeyBinding &b)
{
    if (m_changedOnly && !changed(b))
        return;
    const QString value = storedText(b);
    if (!value.isNull())
        file(b.file).writeString(b.section, b.key, value);
}

void SetupKeys::writeStep(int step)
{
    // Bindings of the same step are written in the order they were added; the order of the steps
    // themselves is up to the caller.
    for (const KeyBinding &b : m_bindings)
        if (b.step == step)
            write(b);
}

void SetupKeys::write(const QString &key)
{
    // A key without a binding is ignored silently.
    if (const KeyBinding *b = find(key))
        write(*b);
}

// ---- control state ---------------------------------------------------------------------

bool SetupKeys::isChecked(const KeyBinding &b) const
{
    // qobject_cast gives null for a null control, so a carried key drops through to the value held
    // in the binding itself. The other accessors below work the same way.
    if (auto *box = qobject_cast<QCheckBox *>(b.control))
        return box->isChecked();
    if (auto *list = qobject_cast<QListWidget *>(b.control))
        return list->item(b.row) && list->item(b.row)->checkState() == Qt::Checked;
    return b.checked;
}

void SetupKeys::setChecked(KeyBinding &b, bool checked)
{
    if (auto *box = qobject_cast<QCheckBox *>(b.control))
        box->setChecked(checked);
    else if (auto *list = qobject_cast<QListWidget *>(b.control)) {
        if (QListWidgetItem *item = list->item(b.row))
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    } else
        b.checked = checked;
}

int SetupKeys::itemIndex(const KeyBinding &b) const
{
    if (auto *radio = qobject_cast<TRadioGroup *>(b.control))
        return radio->itemIndex();
    if (auto *combo = qobject_cast<QComboBox *>(b.control))
        return combo->currentIndex();
    return b.index;
}

void SetupKeys::setItemIndex(KeyBinding &b, int index)
{
    if (auto *radio = qobject_cast<TRadioGroup *>(b.control))
        radio->setItemIndex(index);
    else if (auto *combo = qobject_cast<QComboBox *>(b.control)) {
        // An index outside the items becomes "none chosen", which load() relies on to detect a
        // stored index that no item has.
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
        if (combo->currentIndex() < 0 && combo->isEditable())
            combo->setEditText(QString());
    } else
        b.index = b.codes.isEmpty() || (index >= 0 && index < b.codes.size()) ? index : -1;
}

QString SetupKeys::text(const KeyBinding &b) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(b.control))
        return edit->text();
    if (auto *combo = qobject_cast<QComboBox *>(b.control))
        return combo->currentText();
    if (auto *spin = qobject_cast<QSpinBox *>(b.control))
        return QString::number(spin->value());
    return b.text;
}

void SetupKeys::setText(KeyBinding &b, const QString &text)
{
    // setEditText acts only on an editable drop-down, so a text rule needs its combo made with
    // editable set.
    if (auto *edit = qobject_cast<QLineEdit *>(b.control))
        edit->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(b.control))
        combo->setEditText(text);
    else if (auto *spin = qobject_cast<QSpinBox *>(b.control))
        spin->setValue(numbers::setting(b.section + " " + b.key, text, 0, spin->minimum(), spin->maximum()));
    else
        b.text = text;
}

// ---- controls with their bindings ------------------------------------------------------------

namespace {
KeyBinding bindingAt(const KeyPlace &place, const QString &key, KeyRule rule, const QString &missing,
                     QWidget *control)
{
    KeyBinding b;
    b.file = place.file;
    b.section = place.section;
    b.step = place.step;
    b.key = key;
    b.rule = rule;
    b.missing = missing;
    b.control = control;
    return b;
}
} // namespace

QCheckBox *SetupKeys::check(QWidget *parent, const KeyPlace &place, const QString &key, const QString &caption,
                            KeyRule rule, const QString &missing)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(key);
    add(bindingAt(place, key, rule, missing, box));
    return box;
}

QLineEdit *SetupKeys::edit(QWidget *parent, const KeyPlace &place, const QString &key, const QString &missing,
                           int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(key);
    // Zero or less leaves QLineEdit's own limit in place.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    add(bindingAt(place, key, KeyRule::Text, missing, edit));
    return edit;
}

TRangeSpin *SetupKeys::spin(QWidget *parent, const KeyPlace &place, const QString &key, int minimum, int maximum,
                            const QString &missing)
{
    auto *spin = new TRangeSpin(minimum, maximum, parent);
    spin->setObjectName(key);
    spin->setMaximumWidth(110);
    add(bindingAt(place, key, KeyRule::Whole, missing, spin));
    return spin;
}

TRadioGroup *SetupKeys::radio(QWidget *parent, const KeyPlace &place, const QString &key, const QString &caption,
                              const QStringList &items, const QString &missing, const QStringList &codes,
                              int fallback, bool upper, int columns)
{
    auto *radio = new TRadioGroup(caption, items, parent, columns);
    radio->setObjectName(key);
    // The presence of codes picks the rule: without them the item's number is stored, with them
    // codes[i] is stored for item i, so both lists must run in the same order.
    KeyBinding &b = add(bindingAt(place, key, codes.isEmpty() ? KeyRule::Index : KeyRule::Code, missing, radio));
    b.codes = codes;
    b.fallback = fallback;
    b.upper = upper;
    return radio;
}

QComboBox *SetupKeys::combo(QWidget *parent, const KeyPlace &place, const QString &key, const QStringList &items,
                            KeyRule rule, const QString &missing, bool editable, const QStringList &codes,
                            int fallback, bool typedSkips)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(key);
    combo->setEditable(editable);
    // Pressing Enter on a typed text must not add an item, or the item positions would no longer
    // match codes.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    KeyBinding &b = add(bindingAt(place, key, rule, missing, combo));
    b.codes = codes;
    b.fallback = fallback;
    b.typedSkips = typedSkips;
    return combo;
}

QListWidget *SetupKeys::checkList(QWidget *parent, const QString &name, const KeyPlace &place,
                                  const QList<CheckItem> &items, KeyRule rule)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    for (int i = 0; i < items.size(); ++i) {
        auto *item = new QListWidgetItem(items[i].caption, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // A list item shows a check box only once it has a check state, so it is set here even
        // though load() sets it again.
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, items[i].key);
        KeyBinding &b = add(bindingAt(place, items[i].key, rule, items[i].missing, list));
        // All the bindings of one list share the same control and are told apart by row alone.
        // Sorting the list or inserting rows later would tie keys to the wrong captions.
        b.row = i;
    }
    return list;
}

KeyBinding &SetupKeys::carry(const KeyPlace &place, const QString &key, KeyRule rule, const QString &missing,
                             const QStringList &codes, int fallback, bool upper)
{
    // With no control, the value lives in the binding's own fields. load and write still handle
    // the key, so it is read and stored along with the visible ones.
    KeyBinding &b = add(bindingAt(place, key, rule, missing, nullptr));
    b.codes = codes;
    b.fallback = fallback;
    b.upper = upper;
    return b;
}

// ---- layout ---------------------------------------------------------------------------------------

namespace setupui {

QGroupBox *group(QWidget *parent, const QString &caption, QLayout *layout)
{
    // Setting the layout makes the box the parent of the layout and of the widgets in it, so they
    // are deleted with the box.
    auto *box = new QGroupBox(caption, parent);
    box->setLayout(layout);
    return box;
}

QGridLayout *grid()
{
    auto *g = new QGridLayout;
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(4);
    return g;
}

void row(QGridLayout *g, const QString &caption, QWidget *control, QWidget *after)
{
    // An empty QGridLayout already reports one row, so the first caption goes to row 1 and row 0
    // stays empty.
    const int r = g->rowCount();
    auto *label = new QLabel(caption);
    label->setBuddy(control);
    g->addWidget(label, r, 0);
    // A control with a limited width, such as the spin boxes of 110 pixels, would be centred in a
    // wider cell; it is kept at the left, in line with the others.
    if (control->maximumWidth() < QWIDGETSIZE_MAX)
        g->addWidget(control, r, 1, Qt::AlignLeft);
    else
        g->addWidget(control, r, 1);
    if (after)
        g->addWidget(after, r, 2);
}

QVBoxLayout *column(std::initializer_list<QWidget *> widgets, bool stretch)
{
    auto *v = new QVBoxLayout;
    for (QWidget *w : widgets)
        v->addWidget(w);
    if (stretch)
        v->addStretch(1);
    return v;
}

QWidget *page(QLayout *layout)
{
    // Created without a parent, so the caller has to place it in a container that takes ownership,
    // such as a QStackedWidget.
    auto *w = new QWidget;
    w->setLayout(layout);
    return w;
}

QWidget *page(QWidget *widget)
{
    auto *layout = new QVBoxLayout;
    layout->addWidget(widget);
    return page(layout);
}

void frame(QDialog *dialog, QWidget *links, QStackedWidget *pages, QPushButton *&ok, QPushButton *&cancel)
{
    // Both buttons are returned through the reference parameters. Nothing is connected here, so
    // the dialog must connect them itself.
    ok = ui::makeButton(dialog, "bbtnOK", "OK");
    ok->setIcon(dialog->style()->standardIcon(QStyle::SP_DialogOkButton));
    ok->setDefault(true);
    cancel = ui::makeButton(dialog, "bbtnCancel", "Cancel");
    cancel->setIcon(dialog->style()->standardIcon(QStyle::SP_DialogCancelButton));
    // An auto-default button becomes the default while it has the focus. Switching that off keeps
    // OK as the default button throughout.
    cancel->setAutoDefault(false);
    auto *body = new QHBoxLayout;
    body->addWidget(links);
    // The stretch of 1 gives the pages the extra width when the dialog grows, while the links keep
    // theirs.
    body->addWidget(pages, 1);
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(body, 1);
    layout->addLayout(ui::buttonRow({ok, cancel}));
    dialog->resize(1090, 670);
}

} // namespace setupui
