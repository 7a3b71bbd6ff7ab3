#pragma once
// What the dialogs that retrieve lines from another document share: the
// source's reference number over the list, the grid of source lines whose
// Sel column takes the selected quantity, and the button row with
// "Due All", OK, Cancel and a progress bar that shows while a button runs.
#include <QList>
#include <QStringList>

#include <functional>
#include <utility>

class QDialog;
class QHBoxLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace documents {

// Titles and widths (in characters of charWidth) of the grid's columns, one
// cell selected at a time, typing into a cell edits it, the last column
// stretched. The columns' full width.
int SetUpSelectionGrid(QTableWidget &grid, const QStringList &titles, const QList<int> &widths, int charWidth);
// A number typed into the Sel column (while the grid is not being filled)
// goes to typed with its row, under the error guard.
void OnSelectionTyped(QTableWidget &grid, int selColumn, const bool &filling, std::function<void(int row)> typed);
// One row of the grid: the quantity columns (4, 6 to 8) to the right, only
// the Sel column editable and tinted, the whole row red on request.
void SetSelectionRow(QTableWidget &grid, int row, const QStringList &cells, int selColumn, bool red = false);

// The source's reference number as two read-only boxes added to row: the
// prefix and the number, named as the dialog names them.
std::pair<QLineEdit *, QLineEdit *> AddReferenceEdits(QDialog &dialog, QHBoxLayout &row, const QString &prefixName,
                                                      const QString &numberName);

struct RetrievalButtons {
    QProgressBar *progress = nullptr;   // hidden until a button runs
    QPushButton *dueAll = nullptr, *ok = nullptr, *cancel = nullptr;
};
// What the buttons run, each under the error guard.
struct RetrievalHandlers {
    std::function<void()> dueAll, ok, cancel;
};
// The row under the grid, added to the dialog's layout.
RetrievalButtons AddRetrievalButtons(QDialog &dialog, QVBoxLayout &layout, const RetrievalHandlers &handlers);
// A retrieval's progress (position of maximum) shown on the bar.
std::function<void(int position, int maximum)> ProgressOn(QProgressBar &bar);

} // namespace documents
