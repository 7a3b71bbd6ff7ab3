/*
 * Maintains the tax codes of MAS_TAX in two separate sets. The functions for system "1" seed and
 * number the goods-and-services codes, list the active ones and copy a chosen code's transaction
 * and group into a supplier or customer record. TdmTaxable looks after the item taxes of systems
 * "2" and "3" through a filtered table whose handlers refuse inserts and deletes; Open() and
 * SwitchTo() turn those refusals off while they build rows themselves. The save handler stays on
 * meanwhile, so the built rows also get their M_STATUS from TaxStatusCode().
 */
#include "masters/dm_Tax.h"
#include "platform/numbers/Numbers.h"

#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/Clock.h"
#include "shell/uni_Common.h"

#include <cmath>

// ---- tax system "1" --------------------------------------------------------------------

const std::vector<PredefinedTax> &PredefinedTaxCodes()
{
    // SeedPredefinedTaxCodes() goes through this list from the top and compares the number of
    // stored rows with its size, so a code added here also raises the count below which the
    // seeding starts.
    static const std::vector<PredefinedTax> codes = {
        {"P001", "TX", "Purchase with GST incurred at 6% and directly attributable to taxable supplies", "I", "S", 6},
        {"P002", "IM", "Import of goods with GST incurred", "I", "S", 6},
        {"P003", "IS", "Imports under special scheme with no GST incurred", "I", "O", 0},
        {"P004", "BL", "Purchase with GST incurred but mot claimable (Disallowance of Input Tax)", "I", "S", 6},
        {"P005", "NR", "Purchase from non GST-registered supplier with no GST incurred", "I", "Z", 0},
        {"P006", "ZP", "Purchase from GST-registered supplier with no GST incurred", "I", "Z", 0},
        {"P007", "EP", "Purchase exempted from GST", "I", "E", 0},
        {"P008", "OP", "Purchase transactions which is out of the scope of GST legislation", "I", "O", 0},
        {"P009", "TX-E43", "Purchase with GST incurred directly attributable to incidental exempt supplies", "I", "S", 6},
        {"P010", "TX-N43", "Purchase with GST incurred directly attributable to non-incidental exempt supplies", "I", "S", 6},
        {"P011", "TX-RE", "Purchase with GST incurred that is not directly attributable to taxable or exempt supplies", "I", "S", 6},
        {"P012", "GP", "Purchase transactions which disregarded under GST legislation", "I", "O", 0},
        {"P013", "AJP", "Any adjustment made to Input Tax", "I", "S", 6},
        {"S001", "SR", "Standard-rated supplies with GST Charged", "O", "S", 6},
        {"S002", "ZRL", "Local supply of goods or services which are subject to zero rated supplies", "O", "Z", 0},
        {"S003", "ZRE", "Exportation of goods or services which are subject to zero rated supplies", "O", "Z", 0},
        {"S004", "ES43", "Incidental Exempt supplies", "O", "E", 0},
        {"S005", "DS", "Deemed supplies", "O", "S", 6},
        {"S006", "OS", "Out-of-scope supplies", "O", "O", 0},
        {"S007", "ES", "Exempt supplies under GST", "O", "E", 0},
        {"S008", "RS", "Relief supply under GST", "O", "Z", 0},
        {"S009", "GS", "Disregarded supplies", "O", "O", 0},
        {"S010", "AJS", "Any adjustment made to Output Tax", "O", "S", 6},
    };
    return codes;
}

namespace {
// The text ends at the opening bracket of VALUES. Both users append 17 values in this column
// order, so a new column needs a value in PredefinedTaxStatement() and in
// SeedPredefinedTaxCodes().
const QString SeedColumns = QStringLiteral(
    "INSERT INTO MAS_TAX (M_TAX_SYSTEM, M_CODE, M_DESC, M_TAX_SYMBOL, M_LONGDESC, M_TAX_TRANSACTION, "
    "M_TAX_GROUP, M_RATE, M_ROUND_METHOD, M_ROUND_SPORE, M_CALCULATION, M_PLU_DISCOUNT, "
    "M_SUBTOTAL_DISCOUNT, M_ACTIVE, M_STATUS, M_DATE_MODIFY, M_DATE_CREATE) VALUES (");
} // namespace

QString PredefinedTaxStatement(const PredefinedTax &tax)
{
    QStringList values{db::quoted("1"), db::quoted(tax.code), db::quoted(GstDescription),
                       db::quoted(tax.symbol), db::quoted(tax.longDesc), db::quoted(tax.transaction),
                       db::quoted(tax.group), QString::number(tax.rate)};
    // Five empty texts for M_ROUND_METHOD to M_SUBTOTAL_DISCOUNT, which a predefined code leaves
    // blank.
    for (int i = 0; i < 5; ++i)
        values << db::quoted(QString());
    values << db::quoted("F") << db::quoted(QString()) << db::quoted("NOW") << db::quoted("NOW");
    return SeedColumns + values.join(", ") + ")";
}

int SeedPredefinedTaxCodes(db::Database app)
{
    const int present =
        db::scalar(app, "SELECT COUNT(*) FROM MAS_TAX WHERE M_TAX_SYSTEM = '1'").toInt();
    if (present >= int(PredefinedTaxCodes().size()))
        return 0;
    int created = 0;
    for (const PredefinedTax &tax : PredefinedTaxCodes()) {
        try {
            // A code already there is left as it is, so changes made to it survive and the seeding
            // can be repeated.
            if (db::exists(app, "SELECT M_CODE FROM MAS_TAX WHERE M_TAX_SYSTEM = '1' AND M_CODE = ?",
                           {QString(tax.code)}))
                continue;
            // New codes start with M_ACTIVE 'F', so ActiveTaxCodes() does not list them until that
            // is changed to 'T'.
            db::exec(app,
                     SeedColumns + "?, ?, ?, ?, ?, ?, ?, ?, '', '', '', '', '', 'F', '', "
                                   "CAST('NOW' AS TIMESTAMP), CAST('NOW' AS TIMESTAMP))",
                     {QString("1"), QString(tax.code), GstDescription, QString(tax.symbol),
                      QString(tax.longDesc), QString(tax.transaction), QString(tax.group), double(tax.rate)});
            ++created;
        } catch (const db::DbError &e) {
            ui::Dialogs::instance().message(e.text() + "\r" + PredefinedTaxStatement(tax), ui::MsgType::Error,
                                            ui::Ok);
            break;
        }
    }
    return created;
}

QString NextTaxCode(db::Database app)
{
    // With the number padded to three digits, the highest text is also the highest number. From
    // A041 the digits "041" give 41, then 42, and the new code is A042. Gaps below the highest
    // code are not filled.
    const QVariant highest = db::scalar(
        app, "SELECT MAX(M_CODE) FROM MAS_TAX WHERE M_CODE BETWEEN 'A001' AND 'A999'");
    if (highest.isNull())
        return "A001";
    const int next = int(numbers::readWhole(highest.toString().mid(1, 3), nullptr, 0, 999)) + 1;
    if (next > 999)
        throw db::DbError(TaxCodesFull, 0, 0);
    return "A" + QString("%1").arg(next, 3, 10, QChar('0'));
}

bool TaxCodeDeletable(const QString &code)
{
    // The codes are compared as text; the predefined ones start with P or S and so come after
    // A999.
    const QString c = code.trimmed();
    return c >= QLatin1String("A001") && c <= QLatin1String("A999");
}

QStringList TaxGroupCodes()
{
    return {"S", "Z", "E", "O"};
}

QString TaxGroupName(const QString &group)
{
    // The words stand in the order of TaxGroupCodes(): "E" is at index 2 and gives "Exempted".
    // Keep the two lists in step; a group that is not listed gives an empty text.
    static const QStringList words{"Standard-Rated", "Zero-Rated", "Exempted", "Out-Of-Scope"};
    const int i = TaxGroupCodes().indexOf(group.trimmed());
    return i >= 0 ? words.at(i) : QString();
}

QStringList GstSetupGroupWords()
{
    return {"Standard-Rated", "Zero-Rated", "Exempted", "Out-of-Scope"};
}

std::vector<TaxChoice> ActiveTaxCodes(db::Database app, const QString &transaction)
{
    std::vector<TaxChoice> list;
    for (const db::Row &r : db::rows(app,
                                     "SELECT M_TAX_SYMBOL, M_RATE, M_TAX_TRANSACTION, M_TAX_GROUP FROM MAS_TAX "
                                     "WHERE M_TAX_SYSTEM = '1' AND M_TAX_TRANSACTION = ? AND M_ACTIVE = 'T' "
                                     "ORDER BY M_CODE",
                                     {transaction})) {
        TaxChoice c;
        c.symbol = r.at(0).toString();
        c.rate = r.at(1).toDouble();
        c.transaction = r.at(2).toString();
        c.group = r.at(3).toString();
        c.groupName = TaxGroupName(c.group);
        list.push_back(c);
    }
    return list;
}

std::optional<TaxChoice> FindActiveTaxCode(db::Database app, const QString &transaction, const QString &symbol)
{
    // A blank symbol ends the search before any query. Otherwise the match is exact, letter case
    // and blanks included, and if two active codes share a symbol the one with the lower M_CODE
    // wins.
    if (symbol.trimmed().isEmpty())
        return std::nullopt;
    for (const TaxChoice &c : ActiveTaxCodes(app, transaction))
        if (c.symbol == symbol)
            return c;
    return std::nullopt;
}

void DeriveTaxFields(db::Database app, db::Dataset &party)
{
    struct Side {
        const char *transaction, *code, *trans, *type;
    };
    // Each side searches only the codes of its own transaction. With P001 active, "TX" in
    // M_GST_CODE_INPUT sets the transaction to "I" and the type to "S"; once P001 is inactive, the
    // next call empties both.
    for (const Side &s : {Side{"I", "M_GST_CODE_INPUT", "M_GST_TRANS_INPUT", "M_GST_TYPE_INPUT"},
                          Side{"O", "M_GST_CODE_OUTPUT", "M_GST_TRANS_OUTPUT", "M_GST_TYPE_OUTPUT"}}) {
        const std::optional<TaxChoice> found =
            FindActiveTaxCode(app, s.transaction, party.fieldByName(s.code).asString());
        party.fieldByName(s.trans).setValue(found ? found->transaction : QString());
        party.fieldByName(s.type).setValue(found ? found->group : QString());
    }
}

// ---- item taxes ---------------------------------------------------------------------

QString DiscountOrderDigit(const QString &pluDiscount, const QString &subtotalDiscount)
{
    const QString pair = pluDiscount + "/" + subtotalDiscount;
    if (pair == "0/0")
        return "0";
    if (pair == "1/0")
        return "1";
    if (pair == "0/1")
        return "2";
    if (pair == "1/1")
        return "3";
    return QString();
}

QString TaxStatusCode(const QString &system, const QString &roundMethod, const QString &roundSpore,
                      const QString &calculation, const QVariant &rate, const QString &pluDiscount,
                      const QString &subtotalDiscount)
{
    // The rate becomes a whole number with four decimals kept: 6 gives 060000, 7.5 gives 075000,
    // and a missing rate counts as zero. Malaysia's TAX1 (system 2, rounding 50 and 0, calculation
    // 3, rate 6, discounts 1/1) joins 25003, 060000 and 3, padded to 25003060000300000000.
    const QString ratePart = rate.isNull() ? QString("000000")
                                           : PadL(QString::number(std::llround(rate.toDouble() * 10000)), 6, '0');
    return PadR(system + roundMethod + roundSpore + calculation + ratePart +
                    DiscountOrderDigit(pluDiscount, subtotalDiscount),
                20, '0');
}

TdmTaxable::TdmTaxable(db::Database app) : m_app(app)
{
    m_table = std::make_unique<db::Table>(app, "MAS_TAX");
    m_table->setObjectName("tblTax");
    m_table->setIndexFieldNames("M_CODE");
    // The filter hides the system "1" codes, which also keeps them out of reach of the delete loop
    // in SwitchTo().
    m_table->setFilter("M_TAX_SYSTEM = '2' or M_TAX_SYSTEM = '3'");
    m_table->setFiltered(true);
    m_table->beforeInsert = [this](db::Dataset &) { BeforeInsert(); };
    m_table->beforeDelete = [this](db::Dataset &) { BeforeDelete(); };
    m_table->beforePost = [this](db::Dataset &) { BeforePost(); };
}

TdmTaxable::~TdmTaxable() = default;

void TdmTaxable::BeforeInsert()
{
    ui::Dialogs::instance().message(TaxInsertDenied, ui::MsgType::Error, ui::Ok);
    throw db::Abort{};
}

void TdmTaxable::BeforeDelete()
{
    ui::Dialogs::instance().message(TaxDeleteDeniedItem, ui::MsgType::Error, ui::Ok);
    throw db::Abort{};
}

void TdmTaxable::BeforePost()
{
    db::Table &t = *m_table;
    const QDateTime today(Now().date(), QTime(0, 0));
    if (t.state() == db::Dataset::State::Insert)
        t["M_DATE_CREATE"].setValue(today);
    t["M_DATE_MODIFY"].setValue(today);
    // M_STATUS is worked out again from the other fields at every save, so a value set directly in
    // it does not last.
    t["M_STATUS"].setValue(TaxStatusCode(t["M_TAX_SYSTEM"].asString(), t["M_ROUND_METHOD"].asString(),
                                         t["M_ROUND_SPORE"].asString(), t["M_CALCULATION"].asString(),
                                         t["M_RATE"].asVariant(), t["M_PLU_DISCOUNT"].asString(),
                                         t["M_SUBTOTAL_DISCOUNT"].asString()));
}

void TdmTaxable::Open()
{
    m_table->open();
    if (m_table->isEmpty()) {
        // BeforeInsert() would refuse the program's own rows as well, so the insert handlers are
        // off until this block ends.
        db::DisableHandlers insertOn(*m_table, db::InsertHandlers);
        AppendSingapore(false);
        m_table->first();
    }
}

QString TdmTaxable::CurrentSystem() const
{
    if (!m_table->active() || m_table->row() < 0)
        return "3";
    return m_table->fieldByName("M_TAX_SYSTEM").asString() == "2" ? "2" : "3";
}

void TdmTaxable::AppendSingapore(bool withGroup)
{
    db::Table &t = *m_table;
    for (int n = 1; n <= 3; ++n) {
        const QString tax = "TAX" + QString::number(n);
        t.append();
        t["M_CODE"].setValue(tax);
        t["M_DESC"].setValue("Tax " + QString::number(n));
        t["M_TAX_SYSTEM"].setValue("3");
        t["M_ROUND_METHOD"].setValue("50");
        t["M_ROUND_SPORE"].setValue("4");
        t["M_CALCULATION"].setValue("2");
        t["M_PLU_DISCOUNT"].setValue("0");
        t["M_SUBTOTAL_DISCOUNT"].setValue("0");
        t["M_TAX_SYMBOL"].setValue(tax);
        t["M_LONGDESC"].setValue(tax);
        // Rows made by Open() are left without a tax group; those made by a switch get "-".
        if (withGroup)
            t["M_TAX_GROUP"].setValue("-");
        // post() runs BeforePost(), which builds M_STATUS, so all the settings above must be
        // filled in before it.
        t.post();
    }
}

void TdmTaxable::AppendMalaysia()
{
    struct Row {
        const char *desc;
        double rate;
        const char *group;
    };
    // One row per tax group. The loop below counts to 4 on its own, so a change in the number of
    // rows means changing that bound too.
    static const Row rows[] = {{"GST S@6%", 6, "S"}, {"GST Z@0%", 0, "Z"}, {"GST E@0%", 0, "E"}, {"GST O@0%", 0, "O"}};
    db::Table &t = *m_table;
    for (int n = 1; n <= 4; ++n) {
        const QString tax = "TAX" + QString::number(n);
        const Row &r = rows[n - 1];
        t.append();
        t["M_CODE"].setValue(tax);
        t["M_TAX_SYMBOL"].setValue(tax);
        t["M_LONGDESC"].setValue(tax);
        t["M_TAX_SYSTEM"].setValue("2");
        t["M_ROUND_METHOD"].setValue("50");
        t["M_ROUND_SPORE"].setValue("0");
        t["M_CALCULATION"].setValue("3");
        t["M_PLU_DISCOUNT"].setValue("1");
        t["M_SUBTOTAL_DISCOUNT"].setValue("1");
        t["M_DESC"].setValue(r.desc);
        t["M_RATE"].setValue(r.rate);
        t["M_TAX_GROUP"].setValue(r.group);
        t.post();
    }
}

void TdmTaxable::SwitchTo(const QString &system)
{
    db::Table &t = *m_table;
    // A row still being edited is saved first. This save is not part of the transaction below, and
    // an error in it leaves the method before anything is deleted.
    if (t.inEditMode())
        t.post();
    try {
        db::Transaction transaction(m_app);
        {
            // Both refusals are off only within this block, and they are back on before the
            // commit.
            db::DisableHandlers refusalsOff(t, db::InsertHandlers | db::DeleteHandlers);
            t.first();
            // Removing the current row makes another one current, so the loop goes on until the
            // filtered table has no rows left.
            while (!t.isEmpty())
                t.remove();
            if (system == "3") {
                db::exec(m_app, "Update Mas_Stock Set M_Tax4='F' ");
                AppendSingapore(true);
            } else {
                AppendMalaysia();
            }
        }
        transaction.commit();
    } catch (...) {
        // the rows as they are in the database again
        if (t.inEditMode())
            t.cancel();
        // The transaction has ended without a commit by now. A half-filled row is cancelled before
        // the rows are read again, and the error then goes on to the caller.
        t.refresh();
        throw;
    }
    t.first();
}
