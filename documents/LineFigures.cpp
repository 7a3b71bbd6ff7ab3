#include "LineFigures.h"

#include "platform/db/Errors.h"
#include "shell/NumberBounds.h"

namespace documents {

namespace {

struct LineFigure {
    const char *column;
    const char *name;
    numbers::Allowed (*allowed)();
};

// A cost or a price a line is given is often computed (an average cost, a
// third of a price) and kept unrounded until the setup rounds its totals: it
// is bounded by its kind (never negative, never beyond what a figure holds),
// and the setup's decimals are its reader's to hold.
numbers::Allowed lineCost()
{
    const numbers::Allowed cost = bounds::Cost();
    return {-1, cost.minimum, cost.maximum};
}

numbers::Allowed linePrice()
{
    const numbers::Allowed price = bounds::Price();
    return {-1, price.minimum, price.maximum};
}

// The figures a line column holds; a quantity at the setup's decimals, the
// selected quantity of a retrieval never negative.
const LineFigure Figures[] = {
    {"S_QTY", "Quantity", bounds::Quantity},   {"S_FOC", "FOC", bounds::Quantity},
    {"S_DUEQTY", "Due Qty", bounds::Quantity}, {"S_SENTQTY", "Sent Qty", bounds::Quantity},
    {"S_SELQTY", "Sel Qty", bounds::Count},    {"S_COST", "Cost", lineCost},
    {"S_PRICE", "Price", linePrice},
};

const LineFigure *figureOf(const QString &column)
{
    for (const LineFigure &f : Figures)
        if (column.compare(QLatin1String(f.column), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

} // namespace

std::optional<numbers::Allowed> LineFigureOf(const QString &column)
{
    const LineFigure *f = figureOf(column);
    if (!f)
        return std::nullopt;
    return f->allowed();
}

QString LineFigureRefusal(const QString &column, const QVariant &value, qint64 row)
{
    const LineFigure *f = figureOf(column);
    if (!f || value.isNull())
        return QString();
    const numbers::Allowed allowed = f->allowed();
    const QString name = row > 0 ? numbers::rowField(row, QLatin1String(f->name)) : "Lines, " + QLatin1String(f->name);
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        const std::optional<double> parsed = numbers::parse(text);
        const numbers::Fault fault = parsed ? numbers::check(*parsed, allowed) : numbers::Fault::NotANumber;
        return numbers::refusal(fault, text, name, allowed);
    }
    bool ok = false;
    const double v = value.toDouble(&ok);
    const QString shown = QString::number(v, 'g', 17);
    if (!ok)
        return numbers::refusal(numbers::Fault::NotANumber, value.toString(), name, allowed);
    return numbers::refusal(numbers::check(v, allowed), shown, name, allowed);
}

QString LineFigureRefusal(const LineInput &line, qint64 row)
{
    // the further columns win over the line's own figures, as they are written
    const auto valueOf = [&](const char *column, double own) {
        for (const auto &[c, v] : line.values)
            if (c.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
                return v;
        return QVariant(own);
    };
    for (const auto &[column, own] : {std::pair{"S_QTY", line.qty}, {"S_COST", line.cost}, {"S_PRICE", line.price}})
        if (const QString refusal = LineFigureRefusal(QLatin1String(column), valueOf(column, own), row); !refusal.isEmpty())
            return refusal;
    for (const auto &[column, value] : line.values)
        if (const QString refusal = LineFigureRefusal(column, value, row); !refusal.isEmpty())
            return refusal;
    return QString();
}

void CheckLineFigure(const QString &column, const QVariant &value, qint64 row)
{
    if (const QString refusal = LineFigureRefusal(column, value, row); !refusal.isEmpty())
        throw db::DatasetError(refusal);
}

void CheckLineFigures(const LineInput &line, qint64 row)
{
    if (const QString refusal = LineFigureRefusal(line, row); !refusal.isEmpty())
        throw db::DatasetError(refusal);
}

} // namespace documents
