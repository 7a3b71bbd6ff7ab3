#pragma once
// What the program's figures take, by the setup's pictures: a line's
// quantity, a cost, a price or amount, a rate. Readers and tool dialogs hand
// these to the one conversion (numbers::convert, numbers::fromFile), so a
// file or a tool's box is bounded exactly as the grid cell of the same
// column is.
#include "platform/numbers/Numbers.h"

namespace bounds {

// A line's quantity of any document kind: up to 9,999,999 either way, at
// the quantity picture's decimals (three when the picture shows none).
numbers::Allowed Quantity();
// A quantity that is never negative (an opening balance, a count).
numbers::Allowed Count();
// A cost at the cost picture's decimals, never negative.
numbers::Allowed Cost();
// A price or an amount at the amount picture's decimals, never negative.
numbers::Allowed Price();
// An amount that may be negative (a tax difference, a total).
numbers::Allowed SignedAmount();
// A percentage from 0 to 100 at the rate picture's decimals.
numbers::Allowed Percent();

} // namespace bounds
