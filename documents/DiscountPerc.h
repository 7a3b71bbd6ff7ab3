#pragma once
// Discount by percent on a stock document: a sub-total discount on the
// header or an item discount on the current line or on every line. The
// mode is the document letter, "-", and "S" (sub-total) or "I" (item); each
// mode's rule is a row of a table, so the dialog never asks for a kind.
#include <QString>
#include <optional>

class TdmStkMain;

namespace documents {

// The percentage typed: nullopt when the text is not a number ("1.2.3") or
// no percentage of a line (above 100, more decimals than a rate keeps).
// The caller treats an empty text as "nothing to do" before asking.
std::optional<double> ParsePercent(const QString &text);

// "Invalid Percentage !\r\n" + the text + " is not a number."
QString InvalidPercentText(const QString &text);

// Whether an item mode offers "Discount Apply to ALL".
bool ModeOffersApplyToAll(const QString &mode);

// Applies p percent in the mode to the open document of the data module (a
// supplier return note's modes work on its own tables, AP_SRF and
// AP_SRF_DETAIL, under the same key):
// the header, the line currentSeqNo, or every line when applyToAll (a posted
// purchase order always applies to every line). Every write goes through
// bound values in one transaction, and the header totals follow once.
// shownStatus, the status the window shows, must still be the document's
// inside that transaction (empty: not tested).
// Returns an empty text when done, else the refusal's text (nothing written).
QString ApplyDiscountPercent(TdmStkMain &dm, const QString &mode, double p, int currentSeqNo, bool applyToAll,
                             const QString &shownStatus = QString());

} // namespace documents
