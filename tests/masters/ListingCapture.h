#pragma once
// The listing tests' PDF output under the name some tests know it by.
#include "ListingOutput.h"

using PdfCapture = PdfOutput;
