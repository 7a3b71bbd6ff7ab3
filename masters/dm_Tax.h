#pragma once
// The tax table MAS_TAX and its rules.
//
// Tax system "1" holds the goods-and-services tax codes: 23 predefined ones
// (P001-P013 input, S001-S010 output), created when missing, and the codes
// users add, numbered A001 to A999. Parties (suppliers, customers) keep the
// symbol of an input and an output code and, derived when they are saved,
// that code's transaction and group.
//
// Systems "2" (Malaysia: TAX1-TAX4, one per tax group) and "3" (Singapore:
// TAX1-TAX3) are the item-tax layouts; one of them is kept at a time. Each
// item tax carries its settings summed up in the 20-character M_STATUS code
// that the tills read.
#include "platform/db/Connection.h"
#include "platform/db/Table.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

// ---- tax system "1" --------------------------------------------------------------------

inline const QString GstDescription = QStringLiteral("Goods And Services Tax (Malaysia)");
inline const QString TaxDeleteDenied = QStringLiteral("[Delete] Tax Record Denied !");
// Every number from A001 to A999 is taken: a further code cannot be numbered.
inline const QString TaxCodesFull =
    QStringLiteral("Insert Denied !\r\nTax codes A001 to A999 are all used, no further code can be added.");

struct PredefinedTax {
    const char *code;
    const char *symbol;
    const char *longDesc;
    const char *transaction;   // "I" or "O"
    const char *group;         // "S", "Z", "E", "O"
    int rate;
};
// The 23 predefined codes, in the order they are created.
const std::vector<PredefinedTax> &PredefinedTaxCodes();

// The insert statement of a predefined code as text with its values as
// literals: what a failure of the seeding shows.
QString PredefinedTaxStatement(const PredefinedTax &tax);

// Creates the predefined codes that are missing, in order, when tax system
// "1" has fewer than 23 rows. A database error stops the seeding at that row
// and is shown with the failing statement; the rows made before it stay.
// Returns the number of rows created.
int SeedPredefinedTaxCodes(db::Database app);

// The code of the next added tax code: one more than the highest of A001 to
// A999, "A001" when there is none. Throws db::DbError with TaxCodesFull when
// A999 is taken.
QString NextTaxCode(db::Database app);
// May the code be deleted? Only added codes (A001 to A999) may.
bool TaxCodeDeletable(const QString &code);

// Names of the tax groups as the parties' choosers show them ("Out-Of-Scope")
// and as the GST Setup's choice shows them ("Out-of-Scope").
QString TaxGroupName(const QString &group);
QStringList TaxGroupCodes();           // "S", "Z", "E", "O"
QStringList GstSetupGroupWords();      // "Standard-Rated" ... "Out-of-Scope"

// One active code of tax system "1" as the parties' choosers list it.
struct TaxChoice {
    QString symbol;
    QString groupName;
    double rate = 0;
    QString transaction;
    QString group;
};
// The active codes of a transaction ("I" or "O"), by code.
std::vector<TaxChoice> ActiveTaxCodes(db::Database app, const QString &transaction);
// The active code of that transaction with the symbol; none when the symbol
// is empty or not among them.
std::optional<TaxChoice> FindActiveTaxCode(db::Database app, const QString &transaction, const QString &symbol);

// Fills the derived fields of a party from the symbols it holds:
// M_GST_TRANS_INPUT / M_GST_TYPE_INPUT from the active input code of
// M_GST_CODE_INPUT, and the same for output; emptied when the symbol is not
// among the active codes.
void DeriveTaxFields(db::Database app, db::Dataset &party);

// ---- item taxes (systems "2" and "3") -----------------------------------------------

// The settings code of an item tax: system, rounding method, Singapore
// rounding, calculation, the rate times 10000 in six digits, the discount-
// order digit, padded with "0" to 20 characters.
QString TaxStatusCode(const QString &system, const QString &roundMethod, const QString &roundSpore,
                      const QString &calculation, const QVariant &rate, const QString &pluDiscount,
                      const QString &subtotalDiscount);
// The discount-order digit: "0" before/before, "1" after/before, "2"
// before/after, "3" after/after; empty for any other pair.
QString DiscountOrderDigit(const QString &pluDiscount, const QString &subtotalDiscount);

inline const QString TaxSwitchWarning = QStringLiteral(
    "Warning : Change Tax System Will Reset the Pre-define Tax System\n\r\n\rAre You Sure Want To Continue?");
inline const QString TaxInsertDenied = QStringLiteral("Insert Error !\n\r\n\rInsert Denied.");
inline const QString TaxDeleteDeniedItem = QStringLiteral("Delete Error !\n\r\n\rDelete Denied.");

// The item taxes of Taxable Setup: users only change the existing rows;
// the program itself rebuilds them when the tax system changes.
class TdmTaxable {
public:
    explicit TdmTaxable(db::Database app);
    ~TdmTaxable();
    TdmTaxable(const TdmTaxable &) = delete;
    TdmTaxable &operator=(const TdmTaxable &) = delete;

    // The item taxes (systems "2" and "3"), by code.
    db::Table &tblTax() { return *m_table; }

    // Opens the table; on the first opening of an empty table appends the
    // three Singapore taxes.
    void Open();
    // "2" (Malaysia) or "3" (Singapore): the system of the current row, "3"
    // when there is none.
    QString CurrentSystem() const;
    // Rebuilds the item taxes for a system ("2" or "3") in one transaction:
    // every row deleted, for Singapore every item's M_TAX4 cleared, the
    // layout's rows appended and saved. On an error nothing has changed.
    void SwitchTo(const QString &system);

private:
    void BeforeInsert();
    void BeforeDelete();
    void BeforePost();
    void AppendSingapore(bool withGroup);
    void AppendMalaysia();

    db::Database m_app;
    std::unique_ptr<db::Table> m_table;
};
