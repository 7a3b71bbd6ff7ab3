#pragma once
// The setup dialogs' controls bound to keys of the settings files. Each
// binding knows its file, section and key, the stored text its control shows
// when the key is missing, and the rule by which the stored text becomes the
// control's state and back. A key without a control (one the user never sees)
// is carried: Apply writes back what was read, in its normal form.
//
// Every control is named after its key, so that code and tests find it by the
// key it edits.
#include "platform/ini/IniFile.h"

#include <QGroupBox>
#include <QList>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

class QButtonGroup;
class QDialog;
class QGridLayout;
class QLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

// ---- small controls ---------------------------------------------------------------

// A group of radio buttons with one chosen item (-1: none).
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent = nullptr,
                int columns = 1);
    int itemIndex() const;
    void setItemIndex(int index);
    int count() const { return int(m_buttons.size()); }
    QRadioButton *button(int index) const { return m_buttons.value(index); }

signals:
    void itemIndexChanged(int index);

private:
    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
};

// A spin edit that keeps a loaded value outside its range until the user
// leaves it, and then brings it within the range.
class TRangeSpin : public QSpinBox {
    Q_OBJECT
public:
    TRangeSpin(int minimum, int maximum, QWidget *parent = nullptr);
    void setLoadedValue(int value);
    int rangeMinimum() const { return m_min; }
    int rangeMaximum() const { return m_max; }

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void clampToRange();
    int m_min;
    int m_max;
};

// ---- bindings -----------------------------------------------------------------------------

enum class SetupFile { Register, Setup, PdaPalm };

enum class KeyRule {
    FlagT,       // ticked when the text is exactly "T"; writes "T"/"F"
    FlagTUpper,  // ticked when the upper-cased text is "T"; writes "T"/"F"
    FlagNotF,    // ticked unless the upper-cased text is "F"; writes "T"/"F"
    FlagY,       // ticked when the upper-cased text is "Y"; writes "Y"/"N"
    FlagTN,      // ticked when the text is exactly "T"; writes "T"/"N"
    Boolean,     // an INI Boolean read with its default; writes "1"/"0"
    Text,        // the text as it stands
    Whole,       // a whole number; a stored text that is none shows the default
    Index,       // the chosen item's index as decimal text; no number or no item shows the default
    IntIndex,    // the chosen item's index; a typed text that is no item writes -1
    Code,        // one stored code per item; a code that is no item shows the fallback item
    Amount,      // a number shown and written with a picture's decimals; no number shows 0
};

struct KeyBinding {
    SetupFile file = SetupFile::Setup;
    QString section;
    QString key;
    KeyRule rule = KeyRule::Text;
    QString missing;                 // stored text shown when the key is missing
    int step = 0;                    // the Apply step that writes it
    QWidget *control = nullptr;      // nullptr: a carried key
    int row = -1;                    // item of a check list
    QStringList codes;               // Code: the code of each item
    int fallback = 0;                // Code: the item shown for a code that is no item (-1: none)
    bool upper = false;              // Code: codes compared upper-cased
    bool typedSkips = false;         // a typed text that is no item leaves the key unwritten
    int decimals = 2;                // Amount
    // Amount: what the number may be (its decimals are `decimals`) and the
    // caption a refusal names
    double minimum = 0, maximum = 999999999999999.0;
    QString caption;
    bool number = false;             // Text: a number kept as typed, refused like an Amount

    // State of a carried key.
    bool checked = false;
    int index = -1;
    QString text;

    // The text the control stood for when the dialog was shown (markShown).
    QString shown;
    bool marked = false;
    // The key's text in its file at that moment (null: the key was absent).
    QString inFile;
};

// Where the keys of a group of controls live: file, section and Apply step.
struct KeyPlace {
    SetupFile file;
    QString section;
    int step;
};

// One item of a check list: its caption, key and the stored text shown when missing.
struct CheckItem {
    QString caption;
    QString key;
    QString missing = QStringLiteral("F");
};

class SetupKeys {
public:
    // The settings files of the program folder (PdaPalm.ini only when asked).
    explicit SetupKeys(const QString &appPath, bool withPdaPalm = false);

    ini::IniFile &file(SetupFile file);

    // Adds a binding (kept at a stable address) and returns it.
    KeyBinding &add(const KeyBinding &binding);
    // The binding of a key (the first one added under that name); nullptr when none.
    KeyBinding *find(const QString &key);
    const std::deque<KeyBinding> &bindings() const { return m_bindings; }
    // Marks the box of every number key (an Amount, or a Text kept as a
    // number) through the one conversion, read at `command`: its caption
    // and bounds are refusal()'s. The box takes what is typed (no key
    // filter drops a letter or a decimal comma without a word).
    void markNumberBoxes(const QString &command);

    // The control of a key, cast to its type.
    template <class W>
    W *control(const QString &key)
    {
        KeyBinding *b = find(key);
        return b ? qobject_cast<W *>(b->control) : nullptr;
    }

    // Controls made together with their bindings; each is named after its key.
    QCheckBox *check(QWidget *parent, const KeyPlace &place, const QString &key, const QString &caption,
                     KeyRule rule, const QString &missing);
    QLineEdit *edit(QWidget *parent, const KeyPlace &place, const QString &key, const QString &missing,
                    int maxLength = 0);
    TRangeSpin *spin(QWidget *parent, const KeyPlace &place, const QString &key, int minimum, int maximum,
                     const QString &missing);
    // A radio group storing its item index (codes empty) or one code per item.
    TRadioGroup *radio(QWidget *parent, const KeyPlace &place, const QString &key, const QString &caption,
                       const QStringList &items, const QString &missing, const QStringList &codes = {},
                       int fallback = 0, bool upper = false, int columns = 1);
    // A drop-down storing its text (rule Text), index or code.
    QComboBox *combo(QWidget *parent, const KeyPlace &place, const QString &key, const QStringList &items,
                     KeyRule rule, const QString &missing, bool editable = true, const QStringList &codes = {},
                     int fallback = 0, bool typedSkips = false);
    // A check list whose items each store their own key.
    QListWidget *checkList(QWidget *parent, const QString &name, const KeyPlace &place,
                           const QList<CheckItem> &items, KeyRule rule);
    // A key without a control.
    KeyBinding &carry(const KeyPlace &place, const QString &key, KeyRule rule, const QString &missing,
                      const QStringList &codes = {}, int fallback = 0, bool upper = false);

    // Reads every key into its control (or carried state).
    void loadAll();
    void load(KeyBinding &binding);
    // The text Apply writes for the binding; a null text writes nothing.
    QString storedText(const KeyBinding &binding) const;
    // The refusal of the first number box whose text the one conversion
    // does not take within its bounds (empty when all are numbers): Apply
    // shows it and writes nothing.
    // A key the user changed here that another workstation (or another
    // dialog on the same folder) wrote since markShown also refuses Apply,
    // naming the keys: writing would undo that change unseen.
    QString refusal() const;
    // Remembers what every control shows now, as the dialog opens. With
    // writeChangedOnly set, Apply then writes only the keys whose control
    // the user changed: a key the user never touched keeps its text, and an
    // absent one stays absent, so the windows that read it keep their own
    // defaults.
    void markShown();
    void setWriteChangedOnly(bool on) { m_changedOnly = on; }
    // The refusal for keys changed in their file since markShown (empty: none).
    QString changedElsewhere() const;
    // That refusal's text for the keys named ("[SECTION] KEY"), a setting
    // kept elsewhere than in a file among them.
    static QString changedElsewhereText(const QStringList &keys);
    // True when the control no longer stands for the text it showed.
    bool changed(const KeyBinding &binding) const;
    // Writes one key, every key of an Apply step, or one key by name.
    void write(const KeyBinding &binding);
    void writeStep(int step);
    void write(const QString &key);

    // Control state, for controls and carried keys alike.
    bool isChecked(const KeyBinding &binding) const;
    void setChecked(KeyBinding &binding, bool checked);
    int itemIndex(const KeyBinding &binding) const;
    void setItemIndex(KeyBinding &binding, int index);
    QString text(const KeyBinding &binding) const;
    void setText(KeyBinding &binding, const QString &text);

private:
    std::unique_ptr<ini::IniFile> m_register, m_setup, m_pdaPalm;
    std::deque<KeyBinding> m_bindings;
    bool m_changedOnly = false;
};

// ---- layout of the setup dialogs -----------------------------------------------------------

namespace setupui {

QGroupBox *group(QWidget *parent, const QString &caption, QLayout *layout);
QGridLayout *grid();
// One "caption  control  [button]" row of a grid; a control with a maximum
// width (sized to its data) keeps it, at the left.
void row(QGridLayout *grid, const QString &caption, QWidget *control, QWidget *after = nullptr);
QVBoxLayout *column(std::initializer_list<QWidget *> widgets, bool stretch = true);
QWidget *page(QLayout *layout);
// A page holding one widget (a page's tabs).
QWidget *page(QWidget *widget);
// The frame every setup dialog shares: the link bar beside the pages, the
// "OK" and "Cancel" buttons (with their icons) below.
void frame(QDialog *dialog, QWidget *links, QStackedWidget *pages, QPushButton *&ok, QPushButton *&cancel);

} // namespace setupui
