#pragma once
// The code-table dialog of the store details (areas, premises types,
// regions) is the store-detail settings dialog, which the supplier window
// uses too and which is built with it. The store-detail window reaches it
// through this hook, set where the dialog registers itself.
#include <QString>
#include <functional>

class QWidget;

// Opens the code-table dialog modally on a table of the system database.
using CodeTableEditor = std::function<void(const QString &table, QWidget *parent)>;

void SetCodeTableEditor(CodeTableEditor editor);
// Runs the registered dialog; without one says "Not available yet" and
// returns false.
bool EditCodeTable(const QString &table, QWidget *parent);
