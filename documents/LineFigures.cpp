#include "LineFigures.h"

#include "platform/db/Errors.h"
#include "shell/NumberBounds.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

namespace documents {

namespace {

struct LineFigure {
    const char *column;
    const char *name;
    numbers::Allowed (*allowed)();
    // a number the program worked out (an average cost, a price less a
    // share of a discount) is rounded at the setup's decimals where it is
    // stored rather than refused
    bool workedOut;
};

// The figures a line column holds, each at the setup's decimals; the
// selected quantity of a retrieval never negative. A figure handed as text
// is one a user typed or a file brought: it is read through the number door
// here, whatever decimals it holds beyond the setup's refused. A figure
// handed as a number is one the program holds: a quantity of more decimals
// is refused (no path works a quantity out to more), a cost or a price of
// more is rounded where it is stored. Any figure is refused when it lies
// outside its bounds, or is not zero yet below the smallest unit its
// decimals keep (1e-300 is no cost anybody means).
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
        fault = numbers::Fault::None;   // rounded where it is stored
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
    if (!ok)
        return value;
    if (f->workedOut && numbers::check(v, allowed) == numbers::Fault::TooManyDecimals) {
        // rounded as the setup rounds what it works out (its mode; 1.255 to
        // 1.26 at two decimals, not to a double's 1.25), whether or not it
        // rounds its other sums
        const bool price = column.compare(QLatin1String("S_PRICE"), Qt::CaseInsensitive) == 0;
        const double rounded = RoundValue(-allowed.decimals, price ? PRICE_ROUNDING_METHOD : GENERAL_ROUNDING_METHOD,
                                          true, v);
        return QVariant(numbers::kept(rounded, allowed));
    }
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
