/*
 * Writes a table view's columns as text lines and applies such lines to a view again. Saving and
 * restoring both name a column through columnKey and both turn semicolons in that name into
 * commas, so the two must change together. The other KEY=value lines pass through a map, apart
 * from the columns.
 */
#include "platform/ui/GridLayoutText.h"
#include "platform/numbers/Numbers.h"

#include "platform/ui/DatasetModel.h"

#include <QHeaderView>
#include <QStringList>
#include <QTableView>

namespace ui {

namespace {

QString columnKey(const QTableView *grid, int logical)
{
    if (auto *m = qobject_cast<const DatasetModel *>(grid->model()))
        return m->column(logical).field;
    return grid->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
}

} // namespace

QString SaveColumnLayout(const QTableView *grid)
{
    QStringList lines;
    const QHeaderView *header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        QString key = columnKey(grid, logical);
        key.replace(';', ',');
        // QHeaderView reports size 0 for a hidden section, so a hidden column is written as
        // COLUMN=Price;0;1.
        lines << QStringLiteral("COLUMN=%1;%2;%3")
                     .arg(key)
                     .arg(header->sectionSize(logical))
                     .arg(header->isSectionHidden(logical) ? 1 : 0);
    }
    return lines.join('\n') + '\n';
}

void RestoreColumnLayout(QTableView *grid, const QString &text)
{
    QHeaderView *header = grid->horizontalHeader();
    int place = 0;
    for (const QString &raw : text.split('\n')) {
        const QString line = raw.trimmed();
        if (!line.startsWith("COLUMN=", Qt::CaseInsensitive))
            continue;
        const QStringList parts = line.mid(7).split(';');
        if (parts.size() < 3)
            continue;
        int logical = -1;
        for (int i = 0; i < header->count(); ++i) {
            QString key = columnKey(grid, i);
            key.replace(';', ',');
            if (key.compare(parts[0], Qt::CaseInsensitive) == 0) {
                logical = i;
                break;
            }
        }
        if (logical < 0)
            continue;
        // With A, B, C shown and lines for C then A, C moves to 0 and A to 1, which leaves C, A,
        // B. A line that matches no column does not advance place.
        header->moveSection(header->visualIndex(logical), place++);
        bool ok = false;
        const int width = int(numbers::readWhole(parts[1], &ok, 0, 100000));
        // Width 0, as saved for a hidden column, is not applied, so the section keeps a size to be
        // shown with.
        if (ok && width > 0)
            header->resizeSection(logical, width);
        header->setSectionHidden(logical, parts[2].trimmed() == "1");
    }
}

QMap<QString, QString> LayoutValues(const QString &text)
{
    QMap<QString, QString> out;
    for (const QString &raw : text.split('\n')) {
        const QString line = raw.trimmed();
        const int eq = int(line.indexOf('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toUpper();
        if (key == "COLUMN")
            continue;
        // The split is at the first equals sign, so FILTER=a=b gives the value a=b. A repeated key
        // keeps its last value.
        out.insert(key, line.mid(eq + 1));
    }
    return out;
}

QString LayoutValuesText(const QMap<QString, QString> &values)
{
    QString out;
    for (auto it = values.begin(); it != values.end(); ++it)
        out += it.key() + "=" + it.value() + "\n";
    return out;
}

} // namespace ui
