#pragma once
// Filling the drop-down choosers of a record page from rows read by a data
// module: the first column is the stored code, the row's columns are shown
// side by side. Optional choosers start with an empty entry, so a choice can
// be taken back.
#include "platform/db/Sql.h"

#include <vector>

class TDBCodeCombo;

namespace masters {

void FillPicker(TDBCodeCombo *combo, const std::vector<db::Row> &rows, bool withEmpty = true);
// The text of a row as a list shows it: its columns, two blanks apart.
QString RowText(const db::Row &row);

} // namespace masters
