#pragma once
// The item window's two CSV imports: "Excel Import - Price Level" (file,
// work table, the "Data Detail" preview whose OK writes) and "Excel In" of
// the Store Shelf Details page (file straight into the item's shelves).
#include "items/PriceImport.h"

#include <QStringList>

class TfrmStock;

// What the price writer takes from the item window: its connections, the
// user, the tax box and rate, the rounding settings and the time now.
priceimport::WriterContext PriceWriterContext(TfrmStock &form);

// "Excel Import - Price Level"; needs CHGPRI. The lines come through the
// import picker; lines with nothing but blanks do nothing.
void ExcelImportPriceLevel(TfrmStock &form);
// The same for lines already read (the first is the heading).
void ImportPriceLines(TfrmStock &form, const QStringList &lines);

// "Excel In" of the shelves; needs CHGMAS.
void ExcelInShelves(TfrmStock &form);
void ImportShelfLines(TfrmStock &form, const QStringList &lines);
