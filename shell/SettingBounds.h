#pragma once
// What the setup's counts drive, so a count read from an INI file is
// bounded by it wherever the file is read.

// a store code column is at most ten characters wide
constexpr int StoreCodeWidth = 10;
// a mix-and-match quantity, as the setup's box takes it
constexpr int MixMatchQtyMost = 999999;
