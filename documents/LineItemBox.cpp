/*
 * Supplies the item code cell of a line grid and the item list it drops down. Free functions build
 * the list's SQL, columns and search field; PrepareItemBox wires a box's three callbacks, which
 * share one remembered pick from opening to close-up. ItemBoxDelegate makes the box as the
 * S_PLUCODE editor. A typed code reaches the line through setModelData, a picked one through the
 * setup's closed handler.
 */
#include "LineItemBox.h"

#include "platform/db/Dataset.h"
#include "platform/db/Table.h"

#include <QKeyEvent>
#include "platform/ui/DatasetModel.h"
#include "shell/LookCboDlg2.h"
#include "shell/LookDlg.h"
#include "shell/Settings.h"
#include "shell/UserLinkFilter.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace documents {

TLookupDialog *MakeLineItemList(QObject *parent, db::Table &items)
{
    auto *list = new TLookupDialog(parent);
    list->setObjectName("LookupItems");
    list->Caption = "Item List";
    list->LookupTable = &items;
    list->DefaultMatch = DEFAULT_TRIMING_SEARCH_RECORD;
    list->setSelected({"M_PLUCODE\t15\t\"Sku Code\"", "M_DESC\t30\tDescription", "M_BARCODE\t15\tBarcode",
                       "M_COLOR\t10\tAttribute", "M_SIZE\t8\tSize"});
    return list;
}

// A Where clause is written in all three branches because userLinkCondition is appended bare and
// starts with "and". The left join gives an item with two barcodes two rows, and keeps an item
// without one, with a null M_Barcode.
QString ItemListSql(const QString &kindCondition, const QString &searchByMasterCode,
                    const QString &userLinkCondition)
{
    // The items' own columns come through a derived table, so that the one
    // barcode column (the extra barcode) and the search conditions added to
    // the statement name no column twice.
    QString sql = QStringLiteral(
        "Select M_PluCode, M_Desc, M_ODesc, M_ShortDesc, M_Color, M_Size, B.M_Barcode, M_Alu, S.M_PluLinkID,"
        " M_Brand, M_Category, M_Group, M_Department, M_CS_Row, M_CS_Col From (Select M_PluCode, M_Desc, M_ODesc,"
        " M_ShortDesc, M_Color, M_Size, M_Alu, M_PluLinkID, M_Brand, M_Category, M_Group, M_Department, M_CS_Row,"
        " M_CS_Col, M_Active, M_Type From Mas_Stock) S left Join Mas_Stock_Barcode B On B.M_PluLinkID = S.M_PluLinkID ");
    // A kind's condition replaces the whole test, M_ACTIVE included, so a kind that wants active
    // items alone has to say so itself.
    if (!kindCondition.isEmpty())
        sql += "Where " + kindCondition;
    else if (searchByMasterCode.trimmed().toUpper() == "T")
        sql += QStringLiteral("Where M_ACTIVE='T'");
    else
        // an item without a position is a plain one
        sql += QStringLiteral("Where COALESCE(M_CS_Row, 0) >= 0 and COALESCE(M_CS_Col, 0) >= 0 and M_ACTIVE='T'");
    return sql + userLinkCondition;
}

QString ItemListSearchField(const QString &defaultTrimSearch)
{
    static const std::map<QString, QString> fields{{"P", "M_PLUCODE"},   {"D", "M_DESC"},    {"O", "M_ODESC"},
                                                   {"S", "M_SHORTDESC"}, {"B", "M_BARCODE"}, {"A", "M_ALU"}};
    const auto it = fields.find(defaultTrimSearch.trimmed().toUpper());
    return it == fields.end() ? QStringLiteral("M_PLUCODE") : it->second;
}

QStringList ItemListColumns(const QString &defaultTrimSearch, bool attributeSize)
{
    QStringList columns{"M_PLUCODE\t16\t\"Sku Code\"",      "M_DESC\t34\tDescription", "M_ODESC\t24\t\"Other Desc.\"",
                        "M_SHORTDESC\t16\t\"Short Desc.\"", "M_COLOR\t9\tAttribute",   "M_SIZE\t9\tSize",
                        "M_BARCODE\t16\tBarcode",            "M_ALU\t16\tALU"};
    if (!attributeSize)
        columns.erase(std::remove_if(columns.begin(), columns.end(),
                                     [](const QString &c) { return c.startsWith("M_COLOR") || c.startsWith("M_SIZE"); }),
                      columns.end());
    // only a named search moves its field to the front
    const QString setting = defaultTrimSearch.trimmed().toUpper();
    // The length test matters because contains is also true for an empty text and for runs such as
    // "PD".
    if (setting.size() == 1 && QStringLiteral("PDOSBA").contains(setting)) {
        const QString first = ItemListSearchField(setting);
        // Stable, so the other columns keep their order: "B" gives M_BARCODE, then M_PLUCODE,
        // M_DESC and the rest.
        std::stable_partition(columns.begin(), columns.end(),
                              [&](const QString &c) { return c.section('\t', 0, 0) == first; });
    }
    return columns;
}

QString UserLinkListCondition()
{
    // The empty first entry lets UserLinkType 1 to 4 index the array directly, once the range test
    // has passed. Type 2 gives "and M_Category In " followed by UserLinkCodes, which has to bring
    // its own brackets.
    static const char *const fields[] = {"", "M_Brand", "M_Category", "M_Group", "M_Department"};
    if (UserLinkType < 1 || UserLinkType > 4 || UserLinkFilter.isEmpty())
        return QString();
    return "\r\nand " + QString::fromLatin1(fields[UserLinkType]) + " In " + UserLinkCodes;
}

void PrepareItemBox(TLookupComboDg &box, const ItemBoxSetup &setup)
{
    box.LookupTable = setup.list;
    box.LookupField = "M_PLUCODE";
    box.Caption = "Trimming Search Record";
    box.DefaultMatch = DEFAULT_TRIMING_SEARCH_RECORD;
    box.DefaultFieldSearch = ItemListSearchField(DEFAULT_TRIM_SEARCH);
    box.setSelected(ItemListColumns(DEFAULT_TRIM_SEARCH, ATTRIBUTE_SIZE.toUpper() == "T"));
    // the box's list only chooses: the line is filled by the kind's rules
    auto picked = std::make_shared<std::optional<PickedItem>>();
    // Each opening forgets the earlier pick before the window's handler runs, so a cancelled list
    // can't deliver an old row.
    box.OnDropDown = [picked, droppedDown = setup.droppedDown](TLookupComboDg &) {
        picked->reset();
        if (droppedDown)
            droppedDown();
    };
    box.OnCloseDialog = [picked](TfrmLookupDlg &dialog, bool &) {
        if (dialog.result() != QDialog::Accepted)
            return;
        const db::Dataset &row = dialog.dataset();
        PickedItem item;
        item.plucode = row.fieldByName("M_PLUCODE").asTrimmed();
        item.plulinkid = row.fieldByName("M_PLULINKID").asTrimmed();
        item.barcode = row.fieldByName("M_BARCODE").asString();
        item.csRow = int(row.fieldByName("M_CS_ROW").asInteger());
        item.csCol = int(row.fieldByName("M_CS_COL").asInteger());
        *picked = item;
    };
    // If the closed handler destroys the box, this guarded pointer turns null and the code isn't
    // written to it.
    QPointer<TLookupComboDg> shown(&box);
    box.OnCloseUp = [picked, shown, closed = setup.closed, lineCode = setup.lineCode](TLookupComboDg &,
                                                                                      db::Dataset *, bool) {
        // The handler gets a pointer into the shared pick, which is cleared right after, so it
        // must copy what it wants to keep.
        if (closed)
            closed(*picked ? &**picked : nullptr);
        picked->reset();
        // the box shows the code the line now has
        if (shown && lineCode)
            shown->edit()->setText(lineCode());
    };
}

ItemBoxDelegate::ItemBoxDelegate(std::function<void(TLookupComboDg &)> prepare, QObject *parent)
    : ui::FieldTextDelegate(parent), m_prepare(std::move(prepare))
{
}

QString ItemBoxDelegate::fieldOf(const QModelIndex &index)
{
    const auto *model = qobject_cast<const ui::DatasetModel *>(index.model());
    return model ? model->column(index.column()).field : QString();
}

QWidget *ItemBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    if (fieldOf(index) != "S_PLUCODE")
        return ui::FieldTextDelegate::createEditor(parent, option, index);
    auto *box = new TLookupComboDg(parent);
    box->setObjectName("LookupComboDg1");
    if (m_prepare)
        m_prepare(*box);
    ui::limitEditorToField(box, index);
    // Typed keys reach the inner edit, not the box, so the filter goes there. The cast is needed
    // because createEditor is const while installEventFilter takes a non-const object.
    box->edit()->installEventFilter(const_cast<ItemBoxDelegate *>(this));
    return box;
}

void ItemBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<TLookupComboDg *>(editor))
        box->edit()->setText(index.data(Qt::EditRole).toString().trimmed());
    else
        ui::FieldTextDelegate::setEditorData(editor, index);
}

// m_codeRefused carries the model's answer back to eventFilter. An unchanged code stops the &&
// before setData, leaving the flag false: "A01 " in the box over "A01" in the cell writes nothing.
void ItemBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *box = qobject_cast<TLookupComboDg *>(editor);
    if (!box) {
        ui::FieldTextDelegate::setModelData(editor, model, index);
        return;
    }
    // the model says whether the line took the code; an unchanged code is
    // no new entry
    m_codeRefused = box->text().trimmed() != index.data(Qt::EditRole).toString().trimmed() &&
                    !model->setData(index, box->text(), Qt::EditRole);
}

// The box itself gives null, so its events stay with the base filter; only an object whose direct
// parent is the box counts.
TLookupComboDg *ItemBoxDelegate::codeBoxOf(QObject *watched)
{
    if (!watched || qobject_cast<TLookupComboDg *>(watched))
        return nullptr;
    return qobject_cast<TLookupComboDg *>(watched->parent());
}

bool ItemBoxDelegate::eventFilter(QObject *watched, QEvent *event)
{
    TLookupComboDg *box = codeBoxOf(watched);
    if (!box)
        return ui::FieldTextDelegate::eventFilter(watched, event);
    // Other events of the edit, focus loss included, go on to the edit without passing the base
    // filter, which could otherwise commit and close the cell.
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // what the cell's own Enter does (hand the code over, close the cell,
    // save the line), but the close waits for the line to take the code
    m_codeRefused = false;
    // The view answers this signal by calling setModelData before emit returns, so the flag can be
    // read right after it and has to be cleared before it.
    emit commitData(box);
    if (m_codeRefused) {
        box->edit()->selectAll();
        box->edit()->setFocus(Qt::OtherFocusReason);
    } else {
        emit closeEditor(box, QAbstractItemDelegate::SubmitModelCache);
    }
    // Enter is used up either way, so the edit doesn't act on it a second time.
    return true;
}

} // namespace documents
