/*
 * Turns database rows into the codes and display texts of a drop-down, kept as two lists in the
 * same order.
 */
#include "masters/Pickers.h"

#include "platform/ui/DBControls.h"

namespace masters {

QString RowText(const db::Row &row)
{
    QStringList parts;
    for (const QVariant &v : row)
        parts << v.toString().trimmed();
    // Blank columns are dropped at the end only; one in the middle stays, so "KG", "", "Kilo", ""
    // becomes "KG    Kilo" with four blanks.
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts.join("  ");
}

void FillPicker(TDBCodeCombo *combo, const std::vector<db::Row> &rows, bool withEmpty)
{
    QStringList codes, words;
    if (withEmpty) {
        codes << QString();
        words << QString();
    }
    for (const db::Row &r : rows) {
        codes << r.value(0).toString().trimmed();
        words << RowText(r);
    }
    combo->setItems(codes, words);
}

} // namespace masters
