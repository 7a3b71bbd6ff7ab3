#pragma once
// What the dialogs that retrieve lines from another document share: the grid
// of source lines whose last column takes the selected quantity, and the
// button row with "Due All", OK, Cancel and a progress bar that shows while
// a button runs.
#include <QList>
#include <QStringList>

class QDialog;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace documents {

// Titles and widths (in characters of charWidth) of the grid's columns, one
// cell selected at a time, typing into a cell edits it, the last column
// stretched. The columns' full width.
int SetUpSelectionGrid(QTableWidget &grid, const QStringList &titles, const QList<int> &widths, int charWidth);

struct RetrievalButtons {
    QProgressBar *progress = nullptr;   // hidden until a button runs
    QPushButton *dueAll = nullptr, *ok = nullptr, *cancel = nullptr;
};
// The row under the grid, added to the dialog's layout.
RetrievalButtons AddRetrievalButtons(QDialog &dialog, QVBoxLayout &layout);

} // namespace documents
