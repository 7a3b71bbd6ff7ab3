#pragma once
// Small pieces the item tool windows share: the lookup box of a linkage
// master and a grid cell painted in a fixed colour.
#include "platform/ui/Delegates.h"

#include <QColor>
#include <QString>

class QComboBox;
class QWidget;
namespace db {
class Dataset;
}

// An editable drop-down of a master's codes (descriptions as tool tips):
// the typed or chosen text is the code. `list` gives the code field, M_DESC
// and, where it has one, M_ODESC.
QComboBox *LinkageBox(QWidget *parent, const QString &name, const QString &hint, db::Dataset &list,
                      const QString &codeField = QStringLiteral("M_CODE"));

// Paints its cells in one colour, or only the odd rows when `oddRowsOnly`.
class TintDelegate : public ui::FieldTextDelegate {
public:
    TintDelegate(QColor colour, QObject *parent, bool oddRowsOnly = false)
        : ui::FieldTextDelegate(parent), m_colour(colour), m_oddOnly(oddRowsOnly)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QColor m_colour;
    bool m_oddOnly;
};
