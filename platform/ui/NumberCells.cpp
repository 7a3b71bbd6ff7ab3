/*
 * Keeps the list of number columns on the grid itself, as a dynamic property, so it lives exactly
 * as long as the grid. markNumberColumn appends an entry, numberColumns turns the entries back
 * into structs, and typedCell looks one up to convert a cell's text. A column must be marked
 * before typedCell reads it.
 */
#include "platform/ui/NumberCells.h"

#include <QTableWidget>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <stdexcept>

namespace ui {

namespace {
const char *const Property = "numberColumns";
} // namespace

void markNumberColumn(QTableWidget *grid, int column, const QString &caption, const numbers::Allowed &allowed)
{
    // This is a copy, empty on the first call, so the longer list has to be set again below. Mark
    // a column once: a second call adds a second entry.
    QVariantList marked = grid->property(Property).toList();
    marked << QVariantMap{{"column", column},
                          {"caption", caption},
                          {"decimals", allowed.decimals},
                          {"minimum", allowed.minimum},
                          {"maximum", allowed.maximum}};
    grid->setProperty(Property, marked);
}

std::vector<NumberColumn> numberColumns(const QTableWidget *grid)
{
    std::vector<NumberColumn> columns;
    for (const QVariant &v : grid->property(Property).toList()) {
        const QVariantMap m = v.toMap();
        columns.push_back({m.value("column").toInt(), m.value("caption").toString(),
                           numbers::Allowed{m.value("decimals").toInt(), m.value("minimum").toDouble(),
                                            m.value("maximum").toDouble()}});
    }
    // Entries are stored in the order of marking; marking 4 then 2 gives 2, 4 here.
    std::sort(columns.begin(), columns.end(),
              [](const NumberColumn &a, const NumberColumn &b) { return a.column < b.column; });
    return columns;
}

double typedCell(const QTableWidget *grid, int row, int column)
{
    for (const NumberColumn &c : numberColumns(grid)) {
        if (c.column != column)
            continue;
        const QTableWidgetItem *item = grid->item(row, column);
        // A cell without an item is converted as empty text. Row 0 is named as row 1.
        return numbers::convert(item ? item->text() : QString(), c.allowed, numbers::rowField(row + 1, c.caption));
    }
    throw std::logic_error(QStringLiteral("column %1 of %2 is no number column")
                               .arg(column)
                               .arg(grid->objectName())
                               .toStdString());
}

} // namespace ui
