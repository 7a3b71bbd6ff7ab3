#pragma once
// Registers the item window's price tools (presetting, price from average
// cost, profit recalculation, copy of a price row) as item tools.
void RegisterPriceToolDialogs();
