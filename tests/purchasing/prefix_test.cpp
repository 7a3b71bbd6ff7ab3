// The purchase-invoice prefixes kept in the settings table.
#include "PurchaseFixture.h"

#include "purchasing/InvoicePrefixes.h"

using namespace purchasing;

// Builds a prefix list in memory, stores it in MAS_SETTINGS under numbered keys and reads it back
// sorted. Applying a list replaces the stored one, unless the new list is empty.
TEST_F(PurchaseTest, InvoicePrefixesAreKeptInListOrderAndReadAlphabetically)
{
    QStringList list;
    EXPECT_EQ(AddInvoicePrefix(list, "B"), "");
    EXPECT_EQ(AddInvoicePrefix(list, "A"), "");
    // Blanks are trimmed before comparing, so this counts as a second A.
    EXPECT_EQ(AddInvoicePrefix(list, "  A  "), "PREFIX found.");
    // A blank entry is ignored without a message and adds nothing.
    EXPECT_EQ(AddInvoicePrefix(list, "   "), "");
    EXPECT_EQ(list, (QStringList{"B", "A"}));
    ApplyInvoicePrefixes(app(), list);
    EXPECT_EQ(db::scalar(app(), "SELECT M_KEYVALUE FROM MAS_SETTINGS WHERE M_SECTION = 'Purchase'"
                                " AND M_KEYNAME = 'Invoice Prefix0'").toString(),
              "B");
    EXPECT_EQ(db::scalar(app(), "SELECT M_KEYVALUE FROM MAS_SETTINGS WHERE M_SECTION = 'Purchase'"
                                " AND M_KEYNAME = 'Invoice Prefix1'").toString(),
              "A");
    EXPECT_EQ(ReadInvoicePrefixes(app()), (QStringList{"A", "B"}));
    // an emptied list keeps the stored prefixes; a shorter one replaces them all
    EXPECT_TRUE(ApplyInvoicePrefixes(app(), {}).isEmpty());
    EXPECT_EQ(ReadInvoicePrefixes(app()), (QStringList{"A", "B"}));
    // The returned log holds the statements run; it is empty when nothing was written.
    const QStringList log = ApplyInvoicePrefixes(app(), {"C"});
    // Invoice Prefix1 must go too, or A would still be read beside C.
    EXPECT_EQ(ReadInvoicePrefixes(app()), QStringList{"C"});
    EXPECT_EQ(log.last(), "INSERT INTO MAS_SETTINGS (M_SECTION,M_KEYNAME,M_KEYVALUE) VALUES ('Purchase','Invoice Prefix0','C')");
    // other settings rows are never touched
    db::exec(app(), "INSERT INTO MAS_SETTINGS (M_SECTION, M_KEYNAME, M_KEYVALUE) VALUES ('Purchase', 'Other', 'x')");
    // The Other row shares the Purchase section, so the replacement has to pick its rows by key
    // name as well.
    ApplyInvoicePrefixes(app(), {"D"});
    EXPECT_TRUE(db::exists(app(), "SELECT 1 FROM MAS_SETTINGS WHERE M_KEYNAME = 'Other'"));
}
