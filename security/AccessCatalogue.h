#pragma once
// The catalogue of access codes: every right a user group can hold, fixed in
// the program and grouped as the access-rights editor shows it (five pages,
// each with categories, each category one list of entries). The order of the
// lists and of their entries is the order in which the editor reads and
// writes the rights.
#include <QString>
#include <QStringList>
#include <vector>

enum class AccessPage { SystemConfigure, DravlinSystem, StockInventory, OfficeReporting, MirtSystem };

// The three parts of the catalogue the user-group window opens the editor on.
enum class AccessArea {
    System,      // System Configure, Dravlin System, Stock Inventory
    Pos,         // MIRT System
    Reporting,   // Office Reporting
};

struct AccessEntry {
    const char *code;          // six upper-case letters or digits
    const char *description;
};

struct AccessList {
    AccessPage page;
    const char *category;      // caption in the page's category panel
    const char *listName;      // "lvFMStore"
    const char *tabCaption;    // shown while the list is written
    const char *readingLine;   // memo line after reading, followed by the ticked count
    std::vector<AccessEntry> entries;
};

// The 24 lists in catalogue order.
const std::vector<AccessList> &AccessCatalogue();
// Every code in catalogue order (324).
QStringList AllAccessCodes();

// Caption of a page ("System Configure") and the pages of an area, in order.
QString AccessPageCaption(AccessPage page);
std::vector<AccessPage> AccessAreaPages(AccessArea area);
bool AccessPageInArea(AccessPage page, AccessArea area);

// "REGION | Region"
QString AccessCaption(const AccessEntry &entry);
// The code of an entry caption: its text before the first "|", trimmed.
QString AccessCodeOfCaption(const QString &caption);

// In the POS Function list the memo gets "Reading | MIRT | TAX " after this
// many entries, before the tax-exemption entries.
constexpr int PosFunctionTaxLineAfter = 35;
inline const QString PosFunctionTaxLine = QStringLiteral("Reading | MIRT | TAX ");
