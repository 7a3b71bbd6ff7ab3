/*
 * Checks the listings of the store and till masters from one table of cases. Each case fills its
 * table, builds the window, hands the window's dataset to the listing dialog, clicks preview and
 * searches the PDF for texts that must or must not appear. The same cases are used again, without
 * a dataset, to compare the shipped template files with the layouts built in code. Sections, file
 * names and variant prefixes are checked straight from the definitions.
 */
#include "ListingOutput.h"
#include "MastersFixture.h"

#include "masters/frm_Discount.h"
#include "masters/frm_Payment.h"
#include "masters/frm_PaymentVoucher.h"
#include "masters/frm_Store.h"
#include "masters/frm_TillMasters.h"
#include "platform/os/Paths.h"

#include <QPushButton>
#include <functional>
#include <memory>

namespace {

// One listing with its data and the texts it should give. The window and the dialog are held as
// functions, not objects, so that they are made only after the case's rows are in the database.
// Both functions return a new object that the caller must own.
struct ListingCase {
    const char *name;
    QStringList rows;   // statements filling the master's table
    std::function<TfrmMasterFile *()> window;
    std::function<TdlgMasterDoc *(db::Dataset *)> listing;
    // The store and payment listings supply their own layout function; the others derive it from
    // their definition.
    std::function<report::Template()> layout;   // the default layout
    QStringList expected;                       // texts the PDF shows
    QStringList absent = {};                    // texts it must not show
};

// Gives a factory for the window type. The caller gets a new window at each call and has to delete
// it.
template <class Window>
std::function<TfrmMasterFile *()> make()
{
    return [] { return new Window; };
}
// Like make(), but for the dialog. The dataset may be null as long as nothing is printed.
template <class Doc>
std::function<TdlgMasterDoc *(db::Dataset *)> listing()
{
    return [](db::Dataset *ds) { return new Doc(ds); };
}
// Keeps the function that returns the definition and calls it only when the layout is asked for,
// so building the list of cases does not touch the definitions.
std::function<report::Template()> defaultLayout(const MasterFileDef &(*def)())
{
    return [def] { return TdlgMasterDoc::DefaultLayout(def().listing); };
}

// The list is built at the first call and then shared by both tests that walk it. A new case needs
// its statements in the form "INSERT INTO table (", because the test picks the database by the
// third word.
const std::vector<ListingCase> &cases()
{
    // Several expected texts differ from the stored values: payment type VC prints as "Gift
    // Voucher/Coupon", the date 2024-09-01 as 01/09/2024, and a shift's start as 08:00 without its
    // date. Absent texts mark what is left out: the money note listing has no CODE column, and the
    // voucher's second description is not printed. The comparison is case sensitive, so "CODE" can
    // only match a heading in capitals.
    static const std::vector<ListingCase> list = {
        {"Store",
         {"INSERT INTO MAS_STORE (M_CODE, M_DESC, M_ODESC, M_ADDR1, M_ADDR2, M_ADDR3, M_POSTCODE, M_TEL, M_FAX, "
          "M_PTC, M_EMAIL, M_DEFAULTPRICE) VALUES ('S01', 'Main Street', 'Jalan Utama', '12 Main Street', 'Block B', "
          "'Kuching', '93000', '082-111', '082-222', 'Mr Tan', 'main@kivo.test', 'P1')",
          "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_DEFAULTPRICE) VALUES ('S02', 'Harbour', 'P1')"},
         make<TfrmStore>(), listing<TdlgStoreDoc>(), &TdlgStoreDoc::StoreLayout,
         {"Store Listing", "CODE", "DESCRIPTION", "ADDRESS", "TEL / FAX", "CONTACT / EMAIL", "S01", "Main Street",
          "Jalan Utama", "12 Main Street", "Block B", "Kuching", "93000", "082-111", "082-222", "Mr Tan",
          "main@kivo.test", "S02", "Harbour"}},
        {"Shift",
         {"INSERT INTO MAS_SHIFT (M_CODE, M_DESC, M_ODESC, M_STARTTIME, M_ENDTIME) VALUES ('AM', 'Morning', 'Pagi', "
          "'1899-12-30 08:00', '1899-12-30 15:30')"},
         make<TfrmShift>(), listing<TdlgShiftDoc>(), defaultLayout(&ShiftDef),
         {"Shift Listing", "START TIME", "END TIME", "AM", "Morning", "Pagi", "08:00", "15:30"}},
        {"Premium",
         {"INSERT INTO MAS_PREMIUM (M_CODE, M_DESC, M_PREMIUM) VALUES ('P5', 'Five', 5)"},
         make<TfrmPremium>(), listing<TdlgPremiumDoc>(), defaultLayout(&PremiumDef),
         {"Premium Listing", "RATE (%)", "P5", "Five", "5.000"}},
        {"Money note",
         {"INSERT INTO MAS_MONEYNOTE (M_DESC, M_ODESC, M_RATE) VALUES ('FIFTY', 'Lima puluh', 50)"},
         make<TfrmMoneyNote>(), listing<TdlgMoneyNoteDoc>(), defaultLayout(&MoneyNoteDef),
         {"Money Note Listing", "DESCRIPTION", "OTHER DESCRIPTION", "AMOUNT", "FIFTY", "Lima puluh", "50.0"},
         {"CODE"}},
        {"Price level",
         {"INSERT INTO MAS_PRICELEVEL (M_CODE, M_DESC, M_ODESC) VALUES ('P1', 'Retail', 'Runcit')"},
         make<TfrmPriceLevel>(), listing<TdlgPriceLevelDoc>(), defaultLayout(&PriceLevelDef),
         {"Price Level Listing", "CODE", "P1", "Retail", "Runcit"}},
        {"Exchange rate",
         {"INSERT INTO MAS_EXCHANGE (M_CODE, M_DESC, M_LOCAL, M_FOREIGN, M_SYMBOL) VALUES ('USD', 'US Dollar', "
          "4.1235, 1, 'US$')"},
         make<TfrmForex>(), listing<TdlgForexDoc>(), defaultLayout(&ForexDef),
         {"Foreign Rate Listing", "LOCAL", "FOREIGN", "SYMBOL", "USD", "US Dollar", "4.12350", "1.00000", "US$"}},
        {"Payment",
         {"INSERT INTO MAS_PAYMENT (M_CODE, M_DESC, M_PAYTYPE, M_DRAWER, M_DEFAULT) VALUES ('CASH', 'Cash', 'CS', "
          "'T', 'T')",
          "INSERT INTO MAS_PAYMENT (M_CODE, M_DESC, M_PAYTYPE) VALUES ('GIFT', 'Gift', 'VC')",
          "INSERT INTO MAS_PAYMENT (M_CODE, M_DESC, M_PAYTYPE) VALUES ('HOUSE', 'House', 'HB')",
          "INSERT INTO MAS_PAYMENT (M_CODE, M_DESC, M_PAYTYPE) VALUES ('VISA', 'Visa', 'CR')"},
         make<TfrmPayment>(), listing<TdlgPaymentDoc>(), &TdlgPaymentDoc::PaymentLayout,
         {"Payment Listing", "TYPE", "DRAWER", "DEFAULT", "CASH", "Cash", "Gift Voucher/Coupon", "House Bon",
          "Credit Card"},
         {"POINT"}},
        {"Discount",
         {"INSERT INTO MAS_DISCOUNT (M_CODE, M_DESC, M_DISCOUNT, M_DISCOUNT_TYPE, M_STATUS) VALUES ('SEN', "
          "'Senior', 20, 'P', 'C')"},
         make<TfrmDiscount>(), listing<TdlgDiscountDoc>(), defaultLayout(&DiscountDef),
         {"Discount Listing", "RATE", "RATE TYPE", "STATUS", "SEN", "Senior", "20.000", "P", "C"}},
        {"Payment voucher",
         {"INSERT INTO MAS_PAYMENT_VOUCHER (M_CODE, M_TYPE, M_BATCH, M_DESC1, M_DESC2, M_DATEFROM, M_DATETO) "
          "VALUES ('0000000001', 'GV', '001', 'Gift voucher', 'not printed', '2024-09-01', '2024-12-31')"},
         make<TfrmPaymentVoucher>(), listing<TdlgPaymentVoucherDoc>(), defaultLayout(&PaymentVoucherDef),
         {"Payment Voucher Listing", "TYPE", "BATCH", "DATE FROM", "DATE TO", "0000000001", "GV", "001",
          "Gift voucher", "01/09/2024", "31/12/2024"},
         {"not printed"}},
    };
    return list;
}

} // namespace

// Besides its texts, each listing is checked for the template it leaves in the LISTING folder and
// for columns that would run off the page.
TEST_F(MastersTest, EachListingPrintsItsColumnsAndRows)
{
    // the pictures of the number columns are settings, applied when printing
    RAT_PICTURE = "0.000";
    // The expected figures follow from these pictures: the premium 5 prints as 5.000, the note
    // amount 50 as 50.0 and the exchange rate 4.1235 as 4.12350.
    AMT_PICTURE = "0.0";
    CUR_PICTURE = "0.00000";
    LICENSEE_NAME = "Kivo Retail";
    for (const ListingCase &c : cases()) {
        SCOPED_TRACE(c.name);
        for (const QString &sql : c.rows) {
            // Splitting at single spaces makes the table name word 2, counted from 0. A second
            // space anywhere before it would shift the words and yield the wrong name.
            const QString table = sql.section(' ', 2, 2);
            // Stores live in POSSYS, while the other masters listed here are in POSAPP.
            db::exec(env.db(table == "MAS_STORE" ? "POSSYS" : "POSAPP"), sql);
        }
        std::unique_ptr<TfrmMasterFile> frm(c.window());
        const QString pdf = env.path(QString(c.name) + ".pdf");
        PdfOutput output(pdf);
        // Declared after the window, so it is destroyed before it; the dialog works on the
        // window's table.
        std::unique_ptr<TdlgMasterDoc> dlg(c.listing(&frm->tblMaster()));
        dlg->BitBtn1->click();
        EXPECT_TRUE(env.dialogs().texts().isEmpty()) << env.dialogs().last().toStdString();
        ASSERT_EQ(output.previews, 1);
        // Printing leaves a template file under the default name, and that file must load back
        // equal to the layout built in code.
        EXPECT_EQ(report::loadTemplate(dlg->DefaultTemplate()), c.layout());
        const QString text = pdfText(pdf);
        for (const QString &expected : c.expected)
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        for (const QString &absent : c.absent)
            EXPECT_FALSE(text.contains(absent)) << absent.toStdString();
        EXPECT_TRUE(text.contains("Kivo Retail"));
        // nothing reaches past the page's printable width
        const report::Template layout = c.layout();
        // An element's right edge is its x plus its width. The 0.01 allows for rounding in an
        // element that ends exactly at the page width.
        for (const report::Band &band : layout.bands)
            for (const report::Element &e : band.elements)
                EXPECT_LE(e.x + e.width, layout.pageWidth() + 0.01) << e.name.toStdString();
    }
}

// Fixes the names that users' template files depend on. If a section or file name changed,
// templates already in a LISTING folder would no longer be found.
TEST_F(MastersTest, TheListingsSectionsTemplatesAndDocumentTypes)
{
    const struct {
        const MasterFileDef &def;
        const char *section;
        const char *file;
    } expected[] = {{StoreDef(), "Store", "Store.rtm"},
                    {ShiftDef(), "Shift", "Shift.rtm"},
                    {PremiumDef(), "Premium", "Premium.rtm"},
                    {MoneyNoteDef(), "Money Note", "Money Note.rtm"},
                    {PriceLevelDef(), "Price Level", "Price Level.rtm"},
                    {ForexDef(), "Exchange", "Exchange.rtm"},
                    {PaymentDef(), "Payment", "Payment.rtm"},
                    {DiscountDef(), "Discount", "Discount.rtm"},
                    {PaymentVoucherDef(), "Payment Voucher", "Payment Voucher.rtm"}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.section);
        // No dataset is needed, as only names are asked for and nothing is printed.
        TdlgMasterDoc dlg(e.def.listing, nullptr);
        EXPECT_EQ(dlg.documentItems(), QStringList{e.section});
        EXPECT_EQ(dlg.DefaultTemplate(), os::joinPath(LISTING, e.file));
        // Dropping the four characters of ".rtm" and adding a space turns "Money Note.rtm" into
        // the prefix "Money Note ", to which a variant's number is added.
        EXPECT_EQ(dlg.VariantPrefix(), os::joinPath(LISTING, QString(e.file).chopped(4) + " "));
    }
    TdlgPaymentVoucherDoc voucher(nullptr);
    EXPECT_EQ(voucher.windowTitle(), "Reporting");
}

// Ties each shipped template to its layout in code: when a layout changes, its file has to be
// saved anew or this test fails.
TEST_F(MastersTest, ShippedTemplatesOfTheStoreAndTillListingsAreTheirDefaultLayouts)
{
    for (const ListingCase &c : cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TdlgMasterDoc> dlg(c.listing(nullptr));
        // Only the file name is kept, because the dialog's path points into the LISTING folder and
        // the shipped copy lies elsewhere.
        const QString file = QFileInfo(dlg->DefaultTemplate()).fileName();
        EXPECT_EQ(report::loadTemplate(shippedFolder() + "/" + file), c.layout());
    }
}
