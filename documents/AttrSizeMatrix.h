#pragma once
// The attribute-and-size matrix of a parent item as a document line entry
// sees it: the parent's attributes (rows) and sizes (columns), its children
// by position, and the turning of typed cells into document lines. No
// widget: the matrix dialog shows the cells and passes them here.
#include "DocumentKind.h"
#include "MatrixRules.h"

#include "platform/db/Connection.h"

#include <QHash>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <vector>

namespace documents {

struct MatrixChild {
    QString linkcode, plulinkid, barcode;
    bool active = true;
};

struct MatrixLayout {
    QString parent;          // the parent's item code
    QStringList attributes;  // row i (from 1) is attributes[i - 1]
    QStringList sizes;       // column j (from 1) is sizes[j - 1]
    QHash<QPoint, MatrixChild> children;   // (column j, row i)

    bool isEmpty() const { return attributes.isEmpty() || sizes.isEmpty(); }
    // The parent's layout row and its children; an item without a layout
    // gives an empty layout.
    static MatrixLayout Of(db::Database app, const QString &parentCode);
};

// Whether the code is an attribute-and-size parent with its layout made:
// typing it into a line opens the matrix instead.
bool IsMatrixParent(db::Database app, const QString &code);

// A cell's text read as a number: thousands separators ignored; text that
// is no number counts as 0.
double MatrixCellValue(const QString &text);

// The document the matrix fills, as its rules read it.
struct MatrixDocument {
    db::Database sys, app, stk;
    QString store;       // the window's store
    PasteHeader header;
    static MatrixDocument Read(db::Database sys, db::Database app, db::Database stk, const QString &store,
                               const LedgerHeader &header);
};

// The rules of a kind without its own: a cell above 0 is the quantity.
const MatrixRuleSet &PlainMatrixRules();

// The lines of the typed cells (cells[j - 1][i - 1], size by size): a cell
// that does not qualify is skipped silently; a cell whose child is missing
// or inactive (with NOT_ALLOW_KEY_INACTIVE_ITEM "T") shows one error box and
// makes no line; the kind's stock test warns (and with NOT_ACCEPT_THE_ITEM
// "T" refuses); the transfer's duplicate warning still lets the line be.
std::vector<LineInput> MatrixLines(const MatrixLayout &layout, const std::vector<std::vector<double>> &cells,
                                   const MatrixDocument &document, const MatrixRuleSet &rules,
                                   const PasteSettings &settings);

} // namespace documents
