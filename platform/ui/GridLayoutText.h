#pragma once
// A grid's column layout as text, so that it can be stored and put back:
// the columns in the order shown, with their widths and whether they are
// hidden. A column is known by its field (the grid's DatasetModel) or, in any
// other model, by its caption; a layout written for other columns restores
// what it can and leaves the rest as it is.
#include <QMap>
#include <QString>

class QTableView;

namespace ui {

// One line per column in the order shown: "COLUMN=<key>;<width>;<0|1 hidden>".
QString SaveColumnLayout(const QTableView *grid);
// Puts the named columns in that order at the front, with their widths and
// visibility; columns the text does not name keep theirs, after them.
void RestoreColumnLayout(QTableView *grid, const QString &text);

// "KEY=value" lines of a layout text, keys upper case (COLUMN lines excluded).
QMap<QString, QString> LayoutValues(const QString &text);
// Such lines written from the map, one per key, in key order.
QString LayoutValuesText(const QMap<QString, QString> &values);

} // namespace ui
