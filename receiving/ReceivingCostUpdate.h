#pragma once
// "Update UC/W1cost": the unit cost and the W1 cost of a held receiving
// note's lines corrected from a workbook. Each sheet row after the heading
// names an item code (column A), a new unit cost (B) and a new W1 cost (C);
// a cost cell holding "0" leaves that cost alone. Every line of the note with
// the code takes the new unit cost with its line total and input tax, worked
// and rounded by the database, and the W1 cost. The cells are read as
// numbers: a cell that is not one never reaches the statement, its row is
// listed and skipped. Each row is written and committed by itself with the
// header totals that follow it, so the rows done stay done.
#include "documents/ExcelDoc.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TdmReceiving;
class TfrmReceiving;

namespace receiving {

extern const QString CostUpdateErrorsText;   // "W1 update -> Error Listing\n\r"
extern const QString CostUpdateDoneText;     // "W1 update Done."
extern const QString CostUpdateCommand;      // the window command's name, "UpdateW1Cost"

struct CostUpdateResult {
    int rowsApplied = 0;
    // The rows not applied, in sheet order: a code the note has no line of
    // (the row's text), a cost cell that is not a number (the row's text
    // and why); a database error's text.
    QStringList errors;
};

// Applies the rows (the first is a heading) to the note's lines. Only a
// held note is changed: another, or one posted meanwhile, keeps its lines.
CostUpdateResult UpdateLineCosts(TdmReceiving &dm, const QString &id, const std::vector<documents::ImportRow> &rows,
                                 const std::function<void()> &afterRow = {});

// The pop-up menu's "Update UC/W1cost": the window's checks, the workbook
// reader, the update, then its listing or "done" message.
void UpdateW1cost1Click(TfrmReceiving &form);

// Registers the command and adds its entry to the line grid's pop-up menu.
void InstallCostUpdate(TfrmReceiving &form);

} // namespace receiving
