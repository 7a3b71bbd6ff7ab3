// The print parts every kind uses: who may print a document of a status
// (the right asked only where needed), and the serial memo's rows and
// height in the report's millimetres.
#include "documents/DocumentPrintParts.h"

#include <gtest/gtest.h>

TEST(DocumentPrintParts, ThePrintRefusalByStatusAndRight)
{
    const struct {
        const char *status;
        bool right;
        bool refused;
    } cases[] = {{"H", false, true}, {"H", true, false}, {"T", false, true}, {"", false, true},
                 {"P", false, false}, {"L", false, false}, {"P ", false, false}};
    for (const auto &c : cases)
        EXPECT_EQ(documents::PrintRefusal(c.status, c.right).isEmpty(), !c.refused) << c.status << c.right;
    EXPECT_EQ(documents::PrintRefusal("H", false),
              "Not Allow To Print or Preview !\r\nOnly posted document can be print or preview.");

    // the right is asked only for a document that is neither posted nor locked
    QStringList asked;
    const auto hasAccess = [&asked](const QString &code) {
        asked << code;
        return true;
    };
    EXPECT_TRUE(documents::PrintAllowed("P", hasAccess));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(documents::PrintAllowed("H", hasAccess));
    EXPECT_EQ(asked, QStringList{"PRUNPS"});
}

TEST(DocumentPrintParts, TheSerialMemoHeightIsInInchesAndInTheReportsMillimetres)
{
    QStringList eleven;
    for (int i = 1; i <= 11; ++i)
        eleven << QString("SN%1").arg(i, 3, 10, QChar('0'));
    const documents::SerialMemoText memo = documents::SerialMemo(eleven, 4, 6);
    EXPECT_EQ(memo.rows, 3);
    EXPECT_NEAR(memo.height, 0.45, 1e-9);
    EXPECT_NEAR(memo.heightMm(), 0.45 * 25.4, 1e-9);
    // the printed text: rows at line feeds, the band grown by the same height
    const QString printed = memo.printed();
    EXPECT_EQ(printed.count('\n'), 2);
    EXPECT_EQ(documents::SerialMemoLines(printed), memo.rows);
    EXPECT_NEAR(documents::SerialMemoHeightMm(printed), memo.heightMm(), 1e-9);
    // a full last row ends the stored text with a break, never the printed one
    const documents::SerialMemoText full = documents::SerialMemo(eleven.mid(0, 8), 4, 6);
    EXPECT_TRUE(full.text.endsWith('\r'));
    EXPECT_FALSE(full.printed().endsWith('\n'));
    EXPECT_EQ(documents::SerialMemoLines(full.printed()), 2);
    // no width keeps a serial whole; blank serials take no place
    EXPECT_EQ(documents::SerialMemo({" ABCDEFGHIJ "}, 4, 0).text, "ABCDEFGHIJ");
    const documents::SerialMemoText blanks = documents::SerialMemo({"A", " ", "", "B"}, 1, 2);
    EXPECT_EQ(blanks.rows, 2);
    EXPECT_EQ(blanks.printed(), "A \nB ");
}
