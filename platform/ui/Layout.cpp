/*
 * Builds named controls, arranges them in rows and grids, and keeps the rules of number boxes on
 * the line edits themselves. Bounds, caption, command and kind are dynamic properties, written by
 * makeNumberEdit or markNumberBox and read by numberBounds and the numberBox functions, so the
 * property names must agree across them. typedNumber hands the box's text and these bounds to
 * numbers::convert. The layouts from buttonRow and fieldGrid have no parent until the caller
 * places them.
 */
#include "platform/ui/Layout.h"

#include <algorithm>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

namespace ui {

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &caption)
{
    auto *label = make<QLabel>(parent, name);
    label->setText(caption);
    return label;
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = make<QPushButton>(parent, name);
    button->setText(caption);
    return button;
}

QCheckBox *makeCheckBox(QWidget *parent, const QString &name, const QString &caption)
{
    auto *box = make<QCheckBox>(parent, name);
    box->setText(caption);
    return box;
}

void fitWidthTo(QLineEdit *edit, const QString &sample)
{
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QMargins margins = edit->textMargins();
    // the edit keeps 2 px either side of its text, and a pixel for the cursor
    const int text = edit->fontMetrics().horizontalAdvance(sample) + 2 * 2 + 1 + margins.left() + margins.right();
    // For a sample 60 px wide and no text margins, text is 60 + 4 + 1 = 65; the style then adds
    // the room its frame takes.
    const QSize size = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt,
                                                       QSize(text, edit->fontMetrics().height()), edit);
    edit->setMinimumWidth(std::max(edit->minimumWidth(), size.width()));
}

QLineEdit *makeEdit(QWidget *parent, const QString &name, int maxLength)
{
    auto *edit = make<QLineEdit>(parent, name);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QValidator *numberValidator(QObject *parent, double minimum, double maximum, int decimals)
{
    auto *validator = new QDoubleValidator(minimum, maximum, qMax(0, decimals), parent);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    return validator;
}

QLineEdit *makeNumberEdit(QWidget *parent, const QString &name, double minimum, double maximum, int decimals)
{
    auto *edit = make<QLineEdit>(parent, name);
    // The edit is the validator's parent, so the validator is deleted with it.
    edit->setValidator(numberValidator(edit, minimum, maximum, decimals));
    edit->setAlignment(Qt::AlignRight);
    edit->setProperty("numberMinimum", minimum);
    edit->setProperty("numberMaximum", maximum);
    edit->setProperty("numberDecimals", decimals);
    return edit;
}

numbers::Allowed numberBounds(const QLineEdit *edit)
{
    // a box registered as no number box takes what any figure may be; the
    // every-dialog test names each box not registered
    numbers::Allowed allowed{-1, -numbers::LargestNumber, numbers::LargestNumber};
    // Tells whether bounds were stored at all: properties never set would read as 0 below and
    // allow nothing but 0.
    if (!edit->property("numberDecimals").isValid())
        return allowed;
    // Stored bounds can narrow the widest range but not extend it: a maximum above LargestNumber
    // ends as LargestNumber.
    allowed.minimum = std::max(allowed.minimum, edit->property("numberMinimum").toDouble());
    allowed.maximum = std::min(allowed.maximum, edit->property("numberMaximum").toDouble());
    allowed.decimals = edit->property("numberDecimals").toInt();
    return allowed;
}

double typedNumber(const QLineEdit *edit, const QString &caption)
{
    return numbers::convert(edit->text(), numberBounds(edit), caption);
}

void markNumberBox(QLineEdit *edit, const QString &caption, const numbers::Allowed &allowed, const QString &command,
                   BoxKind kind)
{
    // These are the property names makeNumberEdit uses, so marking replaces the bounds set there.
    // A validator already on the edit is left unchanged.
    edit->setProperty("numberMinimum", allowed.minimum);
    edit->setProperty("numberMaximum", allowed.maximum);
    edit->setProperty("numberDecimals", allowed.decimals);
    // numberBoxes looks for this property, so a box from makeNumberEdit is not listed until it is
    // marked.
    edit->setProperty("numberCaption", caption);
    edit->setProperty("numberCommand", command);
    edit->setProperty("numberKind", int(kind));
}

QString numberBoxCaption(const QLineEdit *edit)
{
    return edit->property("numberCaption").toString();
}

BoxKind numberBoxKind(const QLineEdit *edit)
{
    // A box that was never marked reads as 0, which is BoxKind::Number.
    return BoxKind(edit->property("numberKind").toInt());
}

QString numberBoxCommand(const QLineEdit *edit)
{
    return edit->property("numberCommand").toString();
}

QList<QLineEdit *> numberBoxes(const QWidget *window)
{
    QList<QLineEdit *> boxes;
    for (QLineEdit *edit : window->findChildren<QLineEdit *>())
        if (edit->property("numberCaption").isValid())
            boxes << edit;
    return boxes;
}

double typedNumber(const QLineEdit *edit)
{
    return typedNumber(edit, numberBoxCaption(edit));
}

QHBoxLayout *buttonRow(const QList<QWidget *> &widgets, Qt::Alignment align)
{
    auto *row = new QHBoxLayout;
    // The stretch takes the free space on the side away from the widgets; centring puts one on
    // both sides.
    if (align & (Qt::AlignRight | Qt::AlignHCenter))
        row->addStretch();
    for (QWidget *w : widgets)
        row->addWidget(w);
    if (align & (Qt::AlignLeft | Qt::AlignHCenter))
        row->addStretch();
    return row;
}

QWidget *sideBySide(QWidget *parent, const QList<QWidget *> &controls)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The first control gets stretch 1 and the others 0, so extra width goes to it. An empty list
    // never reaches first().
    for (QWidget *c : controls)
        layout->addWidget(c, c == controls.first() ? 1 : 0);
    return row;
}

QLabel *addFieldRow(QGridLayout *grid, const FieldRow &row)
{
    // An empty QGridLayout already reports one row, so rowCount alone would leave row 0 blank. The
    // first field goes to row 0; rowCount is then still 1, and the next field goes to row 1.
    const int r = grid->rowCount() == 1 && !grid->itemAtPosition(0, 0)
                      && !grid->itemAtPosition(0, 1) ? 0 : grid->rowCount();
    auto *label = new QLabel(row.caption);
    label->setObjectName(row.labelName);
    grid->addWidget(label, r, 0);
    // Without a control the row is a caption alone, with no buddy.
    if (row.control) {
        label->setBuddy(row.control);
        grid->addWidget(row.control, r, 1);
    }
    return label;
}

QGridLayout *fieldGrid(const QList<FieldRow> &rows)
{
    auto *grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    for (const FieldRow &row : rows)
        addFieldRow(grid, row);
    return grid;
}

QLineEdit *addLabelledEdit(QGridLayout *grid, const QString &caption, const QString &name,
                           int maxLength)
{
    // The edit has no parent yet; it gets one once the grid is the layout of a widget.
    QLineEdit *edit = makeEdit(nullptr, name, maxLength);
    addFieldRow(grid, {caption, edit});
    return edit;
}

} // namespace ui
