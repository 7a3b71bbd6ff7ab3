#include "LineFigures.h"

#include "platform/db/Errors.h"
#include "shell/NumberBounds.h"

namespace documents {

namespace {

struct LineFigure {
    const char *column;
    const char *name;
    numbers::Allowed (*allowed)();
    // a number the program worked out (a price less a share of a
    // discount) may hold more decimals than the setup shows
    bool workedOut;
};

// The figures a line column holds, each at the setup's decimals; the
// selected quantity of a retrieval never negative. A figure handed as text
// is one a user typed or a file brought: it is read through the number door
// here, whatever decimals it holds beyond the setup's refused. A figure
// handed as a number is one the program holds: a quantity of more decimals
// is refused (no path works a quantity out to more); a cost or a price of
// more is one the program worked out (a share of a discount, a cost copied
// from an order line) and is kept as it is, its sums rounded. Any figure is
// refused when it lies outside its bounds, or is not zero yet below the
// smallest unit its decimals keep (1e-300 is no cost anybody means).
const LineFigure Figures[] = {
    {"S_QTY", "Quantity", bounds::Quantity, false},   {"S_FOC", "FOC", bounds::Quantity, false},
    {"S_DUEQTY", "Due Qty", bounds::Quantity, false}, {"S_SENTQTY", "Sent Qty", bounds::Quantity, false},
    {"S_SELQTY", "Sel Qty", bounds::Count, false},    {"S_COST", "Cost", bounds::Cost, true},
    {"S_PRICE", "Price", bounds::Price, true},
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
    numbers::Fault fault = numbers::check(v, allowed);
    if (fault == numbers::Fault::TooManyDecimals && f->workedOut && numbers::kept(v, allowed) != 0)
        fault = numbers::Fault::None;   // worked out, not typed
    return numbers::refusal(fault, shown, name, allowed);
}

QVariant LineFigureStored(const QString &column, const QVariant &value)
{
    const LineFigure *f = figureOf(column);
    if (!f || value.isNull())
        return value;
    const numbers::Allowed allowed = f->allowed();
    if (value.typeId() == QMetaType::QString) {
        const std::optional<double> parsed = numbers::parse(value.toString());
        return parsed ? QVariant(numbers::kept(*parsed, allowed)) : value;
    }
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || (f->workedOut && numbers::check(v, allowed) == numbers::Fault::TooManyDecimals))
        return value;   // as the program worked it out; the sums made of it are rounded
    return QVariant(numbers::kept(v, allowed));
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
