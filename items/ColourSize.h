#pragma once
// Attribute-and-size items: a parent item of type "CS" whose sellable
// variants are child items, one per pair of an attribute (a row, e.g. a
// colour) and a size (a column). The parent keeps its own copy of the two
// lists in its layout row (MAS_STOCK_CS); children are numbered by the line
// numbers of those lists, and their codes are made from the parent's codes
// and the two numbers.
//
// ColourSizeMatrix holds the operations on one parent that need no window:
// creating the matrix, adding an attribute or a size, the parent's snapshot
// the children are copied from, finding a child at a cell and writing one of
// its fields through the children's rules. The attribute-and-size window
// and its dialogs call it; they show what it returns.
//
// Creating the matrix and adding an attribute or a size write every child,
// its supplier links and its price rows in ONE transaction: a failure leaves
// no child of the run behind (and, for Create, no layout row and an
// unchanged parent). The item list is re-read once, at the end.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <vector>

class TdmStock;

namespace coloursize {

inline const QString ConfirmCreateMessage = QStringLiteral("Confirm To Create ?");
inline const QString NotAttributeSizeItemMessage =
    QStringLiteral("Not A Attribute And Size Item !\r\nDefine Attribute and Size item denied.");
inline const QString AlreadyAssignedMessage =
    QStringLiteral("Attribute And Size Assigned !\r\nAttribute and Size cannot re-assigned.");
inline const QString ListsBlankMessage =
    QStringLiteral("Attribute And Size Blank !\r\nYou should assign the Attribute and Size first.");
inline const QString AttributeNotSetMessage =
    QStringLiteral("Attribute Description Didn't Set !\r\nAttribute entry denied.");
inline const QString SizeNotSetMessage = QStringLiteral("Size Description Didn't Set !\r\nSize entry denied.");

// Attribute and size names are at most this long (M_COLOR, M_SIZE).
inline constexpr int NameLength = 10;

// ---- codes of a child -------------------------------------------------------------

struct ParentCodes {
    QString pluCode, linkCode, barcode, alu;
};

struct ChildCodes {
    QString pluCode, linkCode, pluLinkId, barcode, alu;
};

// The codes of the child at attribute `row` and size `col` (both from 1):
// link code and ALU end in "-ccc-rrr" (size first), the barcode in "-rrr-ccc"
// (attribute first) or "rrrccc" when `barcodeWithoutDashes`.
ChildCodes ChildCodesAt(const ParentCodes &parent, int row, int col, bool barcodeWithoutDashes);
// The link-code suffix "-ccc-rrr" of a cell.
QString ChildSuffix(int row, int col);
// Setup.ini [GENERAL] AS_WITH_NO_DESH, read now (upper-cased "T" is true).
bool BarcodeWithoutDashes();

// ---- the setup lists ----------------------------------------------------------------

// A memo's lines (CR LF or LF; a final line break ends the last line) and back.
QStringList MemoLines(const QString &text);
QString MemoText(const QStringList &lines);

// Lines over NameLength characters, from the last to the first, are cut to
// their first NameLength characters, each after the truncation warning
// (through the Dialogs service).
QString CutLongLines(const QString &text);
// Lines that are empty after trimming are dropped.
QString DropBlankLines(const QString &text);

// ---- the parent's snapshot ----------------------------------------------------------

struct ParentSnapshot {
    QVariantMap fields;                    // item fields by name (M_PHOTO: the picture's bytes)
    std::vector<QVariantMap> supplierLinks;   // in table order
    std::vector<QVariantMap> priceRows;       // in the item's price order
    QVariant value(const QString &field) const { return fields.value(field); }
    QString text(const QString &field) const { return fields.value(field).toString(); }
    ParentCodes codes() const;
    bool isNull() const { return fields.isEmpty(); }
};

// The item fields the snapshot holds, and the columns of its supplier links
// and price rows.
const QStringList &SnapshotItemFields();
const QStringList &SnapshotSupplierFields();
const QStringList &SnapshotPriceFields();

} // namespace coloursize

// ---- one parent ---------------------------------------------------------------------

class ColourSizeMatrix {
public:
    enum class Axis { Attribute, Size };

    explicit ColourSizeMatrix(TdmStock &dm);

    // Progress of a creation: cell k of `total`, before the cell is made
    // (k from 1), then (0, 0) once the run is over.
    std::function<void(int k, int total)> progress;
    // Called after each child is written (attribute row, size col), in the
    // order of creation.
    std::function<void(int row, int col)> childCreated;
    // The caption the activity log names (the window in use).
    QString caption = QStringLiteral("Stock - Attribute & Size");

    // Opens the children of the current item, their price rows and supplier
    // links (tblStock3, tblStockPrice3, tblStockSupp3 of the module).
    void OpenChildren();
    void CloseChildren();

    // Takes the snapshot of the module's current item (saved first when it
    // is being edited) and keeps it.
    const coloursize::ParentSnapshot &ReadParentFields();
    const coloursize::ParentSnapshot &parent() const { return m_parent; }

    // Create: turns the current item into a parent with the master's lists
    // as given (the setup memos' text). Asks "Confirm To Create ?" first and
    // shows the refusals; true when the matrix was made. The master record
    // is never changed.
    bool Create(const QString &masterCode, const QString &attributeText, const QString &sizeText);

    // Makes every missing child of the given lists for the snapshot parent,
    // size by size, in one transaction; existing children are skipped.
    // Returns the number made. Throws db::DbError when a write fails (then
    // none of this run is kept).
    int CreateChildItems(const QStringList &attributes, const QStringList &sizes);

    // "New Attribute" / "New Size": false (after the message) when the
    // current item has no matrix yet.
    bool CanAddLine() const;
    // The add dialog's OK: appends the name to the item's list and makes the
    // new line's children, all in one transaction. An empty name is refused
    // with its message. The item window stays on the record it was on.
    bool AddLine(Axis axis, const QString &name);

    // The current item's own lists (its layout row; empty without one).
    QStringList Attributes() const;
    QStringList Sizes() const;

    // The child at size `col`, attribute `row` (from 1): its link code, and
    // locating it in tblStock3 (false when it does not exist).
    QString ChildLinkCode(int col, int row) const;
    bool LocateChild(int col, int row);

    // Writes one field of the child at (col, row) through the children's
    // rules: false when there is no such child or a rule refused the save
    // (the change is cancelled then).
    bool WriteChildField(int col, int row, const QString &field, const QVariant &value);

private:
    QString currentItemKey() const;
    void writeChild(const coloursize::ChildCodes &codes, int row, int col, const QString &attribute, const QString &size,
                    const QString &csCode, const QDateTime &now);
    void refreshAfterWrite(const QString &parentKey);
    // What the children's saves had to say, shown once they are committed.
    void ShowAfterSaveMessages();

    TdmStock &m_dm;
    coloursize::ParentSnapshot m_parent;
    QStringList m_afterSaveMessages;
};
