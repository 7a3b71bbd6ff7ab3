#pragma once
// Pieces of the document windows built on the shared frame that are not the
// frame's own: a header field's edit, the band over the header, the status
// commands disabled until a folder is chosen, and the line grid's cells
// painted in the kind's colours with the item box in the code cell.
#include "documents/LineItemBox.h"

#include <QColor>
#include <QString>
#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;
class TDBEdit;
class TfrmStkMain;
namespace db {
class Dataset;
}

namespace documents {

// A header field's edit, wide enough for `chars` characters.
TDBEdit *FieldEdit(QWidget *parent, const QString &name, db::Dataset &dataset, const QString &field, int chars);

// The window's band in its top panel: `caption` large, bold and navy
// ("Label24") at the third place of `top`, and the store name's read-only
// box ("DBEdit1") at its end.
struct Band {
    QLabel *caption = nullptr;
    QLineEdit *storeName = nullptr;
};
Band AddBand(QWidget *panel, QHBoxLayout *top, const QString &caption);

// The status commands (the three buttons and their Process menu items),
// disabled until a folder is chosen.
void DisableStatusCommands(TfrmStkMain &form);

// The colours of a line-grid cell; an invalid colour leaves the grid's own.
struct CellColours {
    QColor background;
    QColor font;
};

// A line grid's cells with the item box in the code cell (its Enter as
// ItemBoxDelegate's), painted (when not selected) in the colours `colours`
// gives for a cell's field and row.
class ColouredItemBoxDelegate : public ItemBoxDelegate {
public:
    using Colours = std::function<CellColours(const QString &field, int row)>;
    ColouredItemBoxDelegate(std::function<void(TLookupComboDg &)> prepare, Colours colours, QObject *parent);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    Colours m_colours;
};

} // namespace documents
