// The three sales kinds as the framework sees them once registered.
#include "SalesFixture.h"

#include "documents/SerialRule.h"
#include "sales/dlg_DeliveryPrint.h"

using namespace sales;

// Checks what the registry holds for the letters Q, S and D, and that a module opened by its
// letter works on database connections of its own. The first test compares each kind's traits with
// a table and asks its hooks for the serial rule; the second creates a document through a module
// and reads it back through the fixture, so it passes only when the write is visible outside the
// module's connections.
TEST_F(SalesTest, RegisteredKinds)
{
    struct Case {
        QString letter, pdfFolder;
        bool refusesNonDefaultStore, takesStoreLock;
        int subDocuments;
    };
    for (const Case &c : std::vector<Case>{{"Q", "Quotation", false, false, 0},
                                           {"S", "SalesOrder", false, true, 0},
                                           {"D", "Delivery", true, true, 2}}) {
        SCOPED_TRACE(c.letter.toStdString());
        // Asserted below rather than expected, because the checks that follow dereference the
        // pointer.
        const documents::RegisteredKind *k = documents::FindKind(c.letter);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->kind.pdfFolder, c.pdfFolder);
        EXPECT_EQ(k->kind.refusesNonDefaultStore, c.refusesNonDefaultStore);
        EXPECT_EQ(k->kind.takesStoreLock, c.takesStoreLock);
        EXPECT_FALSE(k->kind.coversApplication);
        EXPECT_EQ(int(k->kind.subDocuments.size()), c.subDocuments);
        EXPECT_TRUE(k->kind.pasteRules);
        EXPECT_TRUE(k->kind.matrixRules);
        EXPECT_TRUE(k->hooks->repricesLines());
        documents::LedgerHeader h;
        EXPECT_EQ(k->hooks->serialRule(h, false).used, c.letter == "D");
    }
    // A header whose sub-document is DR must get the delivery return's own serial rule, recognised
    // here by its store row.
    documents::LedgerHeader ret;
    ret.subDocument = "DR";
    const documents::SerialRule back = documents::FindKind("D")->hooks->serialRule(ret, true);
    EXPECT_EQ(back.storeRow, documents::SerialRule::DeliveryReturn().storeRow);
    // the print dialog files the PDF by the type chosen in it
    EXPECT_EQ(DeliveryTypePdfFolder(DeliveryReturnType), "DeliveryReturn");
    EXPECT_EQ(DeliveryTypePdfFolder(DeliveryInvoiceType), "Invoice");
    EXPECT_EQ(DeliveryTypePdfFolder(DeliveryOrderType), "Delivery");
    for (const auto &[value, on] : std::vector<std::pair<QString, bool>>{{"T", true}, {"t", true}, {" T ", true},
                                                                         {"F", false}, {"", false}, {"Y", false}})
        EXPECT_EQ(ReturnNumberingOn(value), on) << value.toStdString();
}

TEST_F(SalesTest, ModuleOpensConnectionsOfItsOwn)
{
    std::unique_ptr<TdmSalesDocument> q = OpenSalesModule("Q");
    EXPECT_EQ(q->kind().letter, "Q");
    EXPECT_NE(dynamic_cast<TdmQuotation *>(q.get()), nullptr);
    const QString id = q->NewSalesDocument();
    ASSERT_FALSE(id.isEmpty());
    // written through its own connections, seen through the test's
    EXPECT_EQ(header(id, "S_DOCUMENT").toString(), "Q");
    // The module is destroyed before its three connections are dropped by name, so that it no
    // longer holds them.
    q.reset();
    for (const char *name : {"CoQuotationSysDB", "CoQuotationAppDB", "CoQuotationStkDB"})
        db::disconnect(name);
}
