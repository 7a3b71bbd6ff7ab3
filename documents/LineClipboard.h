#pragma once
// The line clipboard: all lines of the document open in one stock-document
// window, taken by CopyStockLines and appended to the document open in the
// same or another window by PasteStockLines. Only the item key, description
// and quantity travel (and the cost, from a kind whose rule set keeps it);
// each pasted line is priced, costed and taxed afresh by the target kind's
// rule set and checked as a keyed line is.
#include "PasteRules.h"

#include <QString>
#include <vector>

namespace documents {

// Texts of the clipboard.
extern const QString CopyNotAvailableText;   // "Copy Record Not Available !"

// The program-wide clipboard; lives as long as the program and is changed
// only by a copy, which replaces it whole.
class LineClipboard {
public:
    const std::vector<ClipEntry> &entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }
    // Filled when the first entry names an item: the test that enables Paste.
    bool filled() const { return !m_entries.empty() && !m_entries.front().plulinkid.isEmpty(); }
    void replace(std::vector<ClipEntry> entries) { m_entries = std::move(entries); }
    void clear() { m_entries.clear(); }

private:
    std::vector<ClipEntry> m_entries;
};
LineClipboard &Clipboard();

// Refills the clipboard from the lines of the open document of the letter.
// A document without lines shows "Copy Record Not Available !" and leaves
// the clipboard as it was. False also for a letter whose kind has no
// clipboard or with no document open.
bool CopyStockLines(const QString &letter);

// What must hold before pasting into the open document of the letter: the
// document on hold and the kind's party keyed. Empty when the paste may go
// on, else the refusal's text.
QString PasteRefusal(const QString &letter);

// Appends one line per clipboard entry that passes the checks (item found,
// active, prepared, stock on hand) to the open document of the letter and
// returns the number of lines written. The accepted lines are written in one
// transaction and the header totals computed once. Refused entries show
// their message and are left out; the rest are still pasted.
int PasteStockLines(const QString &letter, const PasteSettings &settings);
int PasteStockLines(const QString &letter);

} // namespace documents
