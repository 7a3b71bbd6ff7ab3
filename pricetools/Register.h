#pragma once
// Registers the item window's listing and price tools with its tool registry.
void RegisterPriceToolWindows();
