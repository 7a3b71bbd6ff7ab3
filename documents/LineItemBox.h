#pragma once
// The item code cell of a document's line grid: a box in which the code is
// typed, or picked from the item list it drops down. The box only chooses:
// the kind's rules fill the line, for a typed code through the line's code
// field, for a picked one through the window's close-up handler. The list's
// statement, its search field and columns are shared by the kinds too.
#include "platform/ui/Delegates.h"

#include <QString>
#include <QStringList>
#include <functional>

class QAbstractItemModel;
class QModelIndex;
class QWidget;
class QObject;
class TLookupComboDg;
class TLookupDialog;
namespace db {
class Dataset;
class Table;
}

namespace documents {

// The row chosen in the item list.
struct PickedItem {
    QString plucode;
    QString plulinkid;
    QString barcode;   // the row's extra barcode (may be blank)
    int csRow = 0;
    int csCol = 0;
};

// The statement of the item list a line picks from: one row per extra
// barcode of an item. A kind's own condition (non-empty) chooses the items;
// otherwise active items are listed: with SEARCH_ITEM_BY_MASTER_CODE "T"
// (upper-cased) the parents of attribute-size families too, otherwise only
// plain items and family members. The user's link condition (empty when
// none) narrows the list.
QString ItemListSql(const QString &kindCondition, const QString &searchByMasterCode,
                    const QString &userLinkCondition);
// The list's search field for DEFAULT_TRIM_SEARCH ("P", "D", "O", "S", "B",
// "A"); any other value: the item code.
QString ItemListSearchField(const QString &defaultTrimSearch);
// The list's columns ("field\twidth\ttitle"), the searched field first when
// DEFAULT_TRIM_SEARCH names one; attribute and size only with
// ATTRIBUTE_SIZE "T".
QStringList ItemListColumns(const QString &defaultTrimSearch, bool attributeSize);

// The condition the item list gets for a user with item links
// ("\r\nand M_Brand In ('B01')"); empty when the user has no links.
QString UserLinkListCondition();

// The supplier documents' "Item List" of the line bar ("LookupItems") over
// the item master: code, description, barcode, attribute and size.
TLookupDialog *MakeLineItemList(QObject *parent, db::Table &items);

// How a window's item box works.
struct ItemBoxSetup {
    db::Dataset *list = nullptr;            // the item list (ItemListSql)
    std::function<void()> droppedDown;      // the list is about to open
    // The list closed: the chosen row, or nullptr when none was chosen.
    std::function<void(const PickedItem *)> closed;
    // The code the line has after the close-up, shown in the box.
    std::function<QString()> lineCode;
};
// Prepares a box made for the grid's item code cell.
void PrepareItemBox(TLookupComboDg &box, const ItemBoxSetup &setup);

// A line-grid delegate whose item code cell (S_PLUCODE) is an item box
// ("LookupComboDg1"), readied by `prepare`. The box hands a typed code to
// the line; a code the line already has is no new entry (a pick has written
// its own code; a box left untouched writes nothing).
class ItemBoxDelegate : public ui::FieldTextDelegate {
public:
    ItemBoxDelegate(std::function<void(TLookupComboDg &)> prepare, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    // The field of a cell of a dataset grid; empty for another model.
    static QString fieldOf(const QModelIndex &index);
    // Enter in the code box hands the code to the line at once: a code the
    // line refuses (its rule has said why) keeps the box open with the
    // focus, and the line is not saved behind it; an accepted one closes
    // the cell and saves the line as any cell does. The box's edit losing
    // the focus to the box's own list is no leaving of the cell.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The code box whose edit `watched` is (null for any other object).
    static TLookupComboDg *codeBoxOf(QObject *watched);

private:
    std::function<void(TLookupComboDg &)> m_prepare;
    mutable bool m_codeRefused = false;   // the last code handed to the line was refused
};

} // namespace documents
