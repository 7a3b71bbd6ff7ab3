#include "shell/NumberBounds.h"

#include "shell/Settings.h"

namespace bounds {

namespace {
// a picture showing no decimals (or none read yet) still lets a file's
// figure of a few decimals through to the rounding of its kind
int decimalsOr(int decimals, int otherwise)
{
    return decimals > 0 ? decimals : otherwise;
}
} // namespace

numbers::Allowed Quantity()
{
    return {decimalsOr(QtyDecimals, 3), -numbers::LargestQuantity, numbers::LargestQuantity};
}

numbers::Allowed Count()
{
    return {decimalsOr(QtyDecimals, 3), 0, numbers::LargestQuantity};
}

numbers::Allowed Cost()
{
    return {decimalsOr(CosDecimals, 2), 0, numbers::LargestNumber};
}

numbers::Allowed Price()
{
    return {decimalsOr(AmtDecimals, 2), 0, numbers::LargestNumber};
}

numbers::Allowed SignedAmount()
{
    return {decimalsOr(AmtDecimals, 2), -numbers::LargestNumber, numbers::LargestNumber};
}

numbers::Allowed Percent()
{
    return {decimalsOr(RatDecimals, 2), 0, 100};
}

} // namespace bounds
