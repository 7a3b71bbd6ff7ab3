/*
 * Pins down the table of access codes: the lists with their order, sizes and screen texts, the
 * form of the codes, and the captions built from them. The first test walks through all lists
 * against a table of expected values, and the second picks single entries by list and entry
 * number. Both depend on the order of the catalogue, so moving a list or one of the picked entries
 * fails them even when no code is lost. The grouping of pages into areas is checked at the end.
 */
#include "security/AccessCatalogue.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(AccessCatalogueTest, HoldsEveryCodeOnceInItsList)
{
    const auto &lists = AccessCatalogue();
    // Fatal on a mismatch, because the loop below reads expected[i] for each catalogue list and a
    // 25th list would run past the 24 rows.
    ASSERT_EQ(lists.size(), 24u);
    const QStringList codes = AllAccessCodes();
    // The counts in the table below add up to this total: 3 for SystemConfigure, 55 for
    // DravlinSystem, 32 for StockInventory, 70 for OfficeReporting and 164 for MirtSystem. A new
    // entry changes its row and both totals here.
    EXPECT_EQ(codes.size(), 324);
    // A code listed twice would vanish in the set and leave fewer than 324.
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), 324);
    for (const QString &code : codes) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(code.size(), 6);
        for (QChar c : code)
            EXPECT_TRUE(c.isDigit() || (c >= 'A' && c <= 'Z'));
    }

    // list name, entries, page, tab caption, reading line
    struct Expected {
        const char *name;
        size_t count;
        AccessPage page;
        const char *tab;
        const char *reading;
    };
    // Rows stand in catalogue order, since they are matched by position and not by name. The texts
    // are compared character by character, including the blank after the last bar of a reading
    // line.
    const Expected expected[] = {
        {"lvAllSetup", 1, AccessPage::SystemConfigure, "Dravlin System | Stock Inventory",
         "Reading | System Configure | "},
        {"lvAllReport", 2, AccessPage::SystemConfigure, "Dravlin System | Stock Inventory | Reporting",
         "Reading | Dravlin Reporting | "},
        {"lvFMStore", 10, AccessPage::DravlinSystem, "Store Setup", "Reading | Dravlin Syetem | Store Setting | "},
        {"lvFMTerminal", 2, AccessPage::DravlinSystem, "Terminal Setup", "Reading | Dravlin Syetem | Teminal Setting | "},
        {"lvFMSecurity", 9, AccessPage::DravlinSystem, "Security Setup", "Reading | Dravlin Syetem | Security Level | "},
        {"lvFMPos", 7, AccessPage::DravlinSystem, "POS Setup", "Reading | Dravlin Syetem | POS Maintenance | "},
        {"lvFMStock", 21, AccessPage::DravlinSystem, "Stock Setup", "Reading | Dravlin Syetem | Data Entry | "},
        {"lvFMOthers", 6, AccessPage::DravlinSystem, "Other Setup", "Reading | Dravlin Syetem | Other Setup | "},
        {"lvStkAR", 7, AccessPage::StockInventory, "Stock AR Entry", "Reading | Stock Inventory | Stock AR Entry | "},
        {"lvStkAp", 13, AccessPage::StockInventory, "Stock AP Entry", "Reading | Stock Inventory | Stock AP Entry | "},
        {"lvStkPeriod", 2, AccessPage::StockInventory, "Period Processing", "Reading | Stock Inventory | Period Processing | "},
        {"lvStkSales", 1, AccessPage::StockInventory, "Sales Posting", "Reading | Stock Inventory | Sales Posting | "},
        {"lvStkSetup", 9, AccessPage::StockInventory, "Other Setup", "Reading | Stock Inventory | Other Setup | "},
        {"lvRptJournal", 25, AccessPage::OfficeReporting, "Stock Journal", "Reading | Dravlin Reporting | Journal | "},
        {"lvRptAnalysis", 18, AccessPage::OfficeReporting, "Stock Analysis", "Reading | Dravlin Reporting | Analysis | "},
        {"lvRptEnquiry", 9, AccessPage::OfficeReporting, "Screen Enquiry", "Reading | Dravlin Reporting | Screen | "},
        {"lvRptMisc", 18, AccessPage::OfficeReporting, "Miscellaneous", "Reading | Dravlin Reporting | Misc | "},
        {"lvPosFunc", 52, AccessPage::MirtSystem, "POS Function", "Reading | MIRT | Pos Function/TAX | "},
        {"lvPosXZ", 26, AccessPage::MirtSystem, "X Z Report", "Reading | MIRT | POS X Z | "},
        {"lvPosSales", 55, AccessPage::MirtSystem, "Sales Report", "Reading | MIRT | POS Sales | "},
        {"lvPosTrans", 21, AccessPage::MirtSystem, "Transaction Report", "Reading | MIRT | POS Transaction | "},
        {"lvPosReceipt", 4, AccessPage::MirtSystem, "Receipt", "Reading | MIRT | POS Receipt | "},
        {"lvPosCustom", 1, AccessPage::MirtSystem, "Customization", "Reading | MIRT | POS Customization | "},
        {"lvPosSetup", 5, AccessPage::MirtSystem, "Other Setup", "Reading | MIRT | POS Setup | "},
    };
    for (size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(lists[i].listName, expected[i].name);
        EXPECT_EQ(lists[i].entries.size(), expected[i].count);
        EXPECT_EQ(lists[i].page, expected[i].page);
        EXPECT_STREQ(lists[i].tabCaption, expected[i].tab);
        EXPECT_STREQ(lists[i].readingLine, expected[i].reading);
    }
}

TEST(AccessCatalogueTest, CaptionsAndOrderAreThoseOfTheEditor)
{
    const auto &lists = AccessCatalogue();
    // Both numbers count from 0, and at() throws on a wrong one instead of reading outside the
    // list: caption(13, 24) is the last of the 25 entries of lvRptJournal.
    auto caption = [&](size_t list, size_t entry) {
        return AccessCaption(lists.at(list).entries.at(entry));
    };
    EXPECT_EQ(caption(0, 0), "OTOOLS | Preference : Setup Tools");
    EXPECT_EQ(caption(2, 0), "REGION | Region");
    EXPECT_EQ(caption(2, 5), "STORRE | Store Detail -  Rental");   // two blanks, as the tills show it
    EXPECT_EQ(caption(6, 5), "DEPART | Department  Master");
    EXPECT_EQ(caption(7, 0), "CHGMAS | Allow To Change All Maintenance Files");
    EXPECT_EQ(caption(13, 24), "ASTJOU | Stock Adjustment Journal  - Stock Take");
    EXPECT_EQ(caption(17, 34), "TOUPRF | Top Up Refund");   // last entry before the tax line
    EXPECT_EQ(caption(17, 35), "EXMP07 | Exempt All");
    EXPECT_EQ(caption(22, 0), "CTMCTM | Customization");
    EXPECT_EQ(caption(23, 4), "SELCTR | Select Counter");
    EXPECT_EQ(AllAccessCodes().first(), "OTOOLS");
    // List 23 is the last and SELCTR its fifth and final entry, so the flat code list must keep
    // the order of the lists.
    EXPECT_EQ(AllAccessCodes().last(), "SELCTR");

    EXPECT_EQ(AccessCodeOfCaption("REGION | Region"), "REGION");
    // The blank in front is dropped and the code ends at the first bar, though the description has
    // a bar of its own.
    EXPECT_EQ(AccessCodeOfCaption(" 40CRCP | 40 Column | Receipt"), "40CRCP");

    EXPECT_EQ(AccessAreaPages(AccessArea::System),
              (std::vector<AccessPage>{AccessPage::SystemConfigure, AccessPage::DravlinSystem,
                                       AccessPage::StockInventory}));
    EXPECT_TRUE(AccessPageInArea(AccessPage::MirtSystem, AccessArea::Pos));
    EXPECT_FALSE(AccessPageInArea(AccessPage::MirtSystem, AccessArea::Reporting));
}
