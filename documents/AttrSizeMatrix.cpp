#include "AttrSizeMatrix.h"

#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QLocale>
#include <QRegularExpression>

namespace documents {

namespace {

QStringList listLines(const QString &memo)
{
    QStringList lines = memo.split(QRegularExpression("\\r\\n|\\n|\\r"));
    // the memo's closing line break makes no attribute or size
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

MatrixLayout MatrixLayout::Of(db::Database app, const QString &parentCode)
{
    MatrixLayout layout;
    layout.parent = parentCode.trimmed();
    const std::vector<db::Row> rows =
        db::rows(app, "SELECT M_ROW, M_COLUMN FROM MAS_STOCK_CS WHERE M_PLUCODE = ?", {layout.parent});
    if (rows.empty())
        return layout;
    layout.attributes = listLines(rows.front().at(0).toString());
    layout.sizes = listLines(rows.front().at(1).toString());
    for (const db::Row &r : db::rows(app,
                                     "SELECT M_CS_COL, M_CS_ROW, M_LINKCODE, M_PLULINKID, M_BARCODE, M_ACTIVE"
                                     " FROM MAS_STOCK WHERE M_PLUCODE = ? AND M_CS_ROW > 0 AND M_CS_COL > 0",
                                     {layout.parent})) {
        MatrixChild child{r.at(2).toString().trimmed(), r.at(3).toString().trimmed(), r.at(4).toString().trimmed(),
                          r.at(5).toString().trimmed().toUpper() != "F"};
        layout.children.insert(QPoint(r.at(0).toInt(), r.at(1).toInt()), child);
    }
    return layout;
}

bool IsMatrixParent(db::Database app, const QString &code)
{
    return db::exists(app,
                      "SELECT 1 FROM MAS_STOCK WHERE M_PLUCODE = ? AND M_TYPE = 'CS' AND M_CS_ROW < 0"
                      " AND M_CS_COL < 0 AND COALESCE(TRIM(M_CS), '') <> ''",
                      {code.trimmed()});
}

double MatrixCellValue(const QString &text)
{
    QString cleaned = text;
    cleaned.remove(',');
    bool ok = false;
    const double value = QLocale::c().toDouble(cleaned.trimmed(), &ok);
    return ok ? value : 0;
}

std::vector<LineInput> MatrixLines(const MatrixLayout &layout, const std::vector<std::vector<double>> &cells,
                                   const LedgerHeader &header, DocumentHooks &hooks, bool refuseInactive)
{
    const MatrixEntry entry = hooks.matrixEntry(header);
    std::vector<LineInput> lines;
    for (int j = 1; j <= int(cells.size()); ++j) {
        for (int i = 1; i <= int(cells[size_t(j - 1)].size()); ++i) {
            const double value = cells[size_t(j - 1)][size_t(i - 1)];
            if (entry.anySign ? value == 0 : value <= 0)
                continue;
            const QString attribute = layout.attributes.value(i - 1), size = layout.sizes.value(j - 1);
            const auto child = layout.children.constFind(QPoint(j, i));
            if (child == layout.children.cend()) {
                ui::showError("Sku Code Not Found !\r\nAttribute : " + attribute + "\r\nSize : " + size);
                continue;
            }
            if (refuseInactive && !child->active) {
                ui::showError("Inactive Item !\r\nOnly active item allow to enter.");
                continue;
            }
            LineInput line;
            line.plucode = layout.parent;
            line.linkcode = child->linkcode;
            line.plulinkid = child->plulinkid;
            line.barcode = child->barcode;
            const QString refusal = hooks.matrixLine(header, line, value);
            if (!refusal.isEmpty()) {
                ui::showError(refusal);
                continue;
            }
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

} // namespace documents
