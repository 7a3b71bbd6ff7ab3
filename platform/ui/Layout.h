#pragma once
// Small helpers that every window uses to build its controls. Each control
// gets the name passed as its objectName, so that code and tests find it by
// the name the window's design gives it.
#include "platform/numbers/Numbers.h"
#include <QList>
#include <QString>
#include <Qt>

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QObject;
class QValidator;
class QPushButton;
class QWidget;

namespace ui {

// Any widget type: created with `parent` and named `name`.
template <class W>
W *make(QWidget *parent, const QString &name)
{
    auto *w = new W(parent);
    w->setObjectName(name);
    return w;
}

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &caption);
QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption);
QCheckBox *makeCheckBox(QWidget *parent, const QString &name, const QString &caption);
// A one-line editor; maxLength 0 leaves Qt's default (no practical limit).
QLineEdit *makeEdit(QWidget *parent, const QString &name, int maxLength = 0);
// Accepts plain numbers (a point for decimals, no grouping) between the
// bounds with at most `decimals` places, whatever the machine's locale.
QValidator *numberValidator(QObject *parent, double minimum, double maximum, int decimals);
// A right-aligned edit taking such numbers: a cell or field editor of figures.
// The box keeps its bounds, so that what it holds is read by typedNumber().
QLineEdit *makeNumberEdit(QWidget *parent, const QString &name, double minimum, double maximum, int decimals);
// The bounds a number box made by makeNumberEdit keeps (the widest
// numbers::Allowed for any other box).
numbers::Allowed numberBounds(const QLineEdit *edit);
// The number a box holds, through the one conversion with the box's bounds;
// numbers::Refused naming `caption` when it holds no such number. The
// validator only guides typing: a pasted or set text reaches this door too.
double typedNumber(const QLineEdit *edit, const QString &caption);
// A dialog's box that asks for a number (or a month or a year) goes through
// the one conversion: marked here with its caption, its bounds and the
// command that reads it, it is read by typedNumber (numbers::Refused naming
// the caption), and every such box of a window is found by numberBoxes, so
// that a test types the same bad texts into every tool's question.
enum class BoxKind { Number, Month, Year };
void markNumberBox(QLineEdit *edit, const QString &caption, const numbers::Allowed &allowed,
                   const QString &command = QString(), BoxKind kind = BoxKind::Number);
// The caption, kind and reading command (a button's or action's objectName,
// empty: the dialog's OK) of a marked box.
QString numberBoxCaption(const QLineEdit *edit);
BoxKind numberBoxKind(const QLineEdit *edit);
QString numberBoxCommand(const QLineEdit *edit);
// The marked boxes of a window or dialog, in creation order.
QList<QLineEdit *> numberBoxes(const QWidget *window);
// The number a marked box holds, refused naming its caption.
double typedNumber(const QLineEdit *edit);
// Widens the edit's minimum width (never narrows it) so that `sample`, e.g.
// the longest number the box holds, shows whole inside its frame.
void fitWidthTo(QLineEdit *edit, const QString &sample);

// A row of buttons (or other widgets), pushed to the right by default
// (Qt::AlignLeft or Qt::AlignHCenter to place them otherwise).
QHBoxLayout *buttonRow(const QList<QWidget *> &widgets, Qt::Alignment align = Qt::AlignRight);
// Controls side by side in one cell of a field grid; the first one stretches.
QWidget *sideBySide(QWidget *parent, const QList<QWidget *> &controls);

// One "caption: control" row of a grid. The label is the control's buddy,
// so an "&" in the caption gives the control an access key.
struct FieldRow {
    QString caption;
    QWidget *control = nullptr;
    QString labelName = {};   // objectName of the label, when the design names it
};

// Grid of caption/control rows, captions in column 0 and controls in column 1.
QGridLayout *fieldGrid(const QList<FieldRow> &rows);
// Appends one row to such a grid and returns the label.
QLabel *addFieldRow(QGridLayout *grid, const FieldRow &row);
// Appends a labelled one-line editor to such a grid.
QLineEdit *addLabelledEdit(QGridLayout *grid, const QString &caption, const QString &name,
                           int maxLength = 0);

} // namespace ui
