/*
 * Serves the customer window with what lies beside its customer table: card rows that follow the
 * current customer, debts, chooser lists, the listing query and the rules of a record. The debts
 * come from a second database, so ReloadBalances reads them into a hash and CalcFields looks each
 * customer up there. Call DefineShownValues to create the calculated fields, and ReloadBalances
 * before the customers are read, or their debts come out empty. The record rules only set fields
 * on the dataset they are given; posting is left to the caller.
 */
#include "masters/dm_Customer.h"

#include "masters/dm_Tax.h"
#include "platform/db/Field.h"
#include "platform/ui/Dialogs.h"
#include "shell/Clock.h"

QString PictureTooLargeMessage(qint64 size, qint64 limit)
{
    return "Picture Files Size Error !\r\nPicture File Size : " + db::formatFloat("###,###,##0", double(size)) +
           " bytes" + "\r\n" + "Maximum File Size : " + db::formatFloat("###,###,##0", double(limit)) + " bytes";
}

// The customer table is kept by reference and linked as the master of the cards, so it must
// outlive this object.
TdmCustomer::TdmCustomer(db::Database app, db::Database stk, db::Table &customers)
    : m_app(app), m_stk(stk), m_customers(customers)
{
    m_cards = std::make_unique<db::Table>(app, "MAS_CUSTOMER_SUB");
    m_cards->setObjectName("tblCustomerCard");
    m_cards->setIndexFieldNames("M_CODE;M_SUBCODE");
    m_cards->setMasterSource(&customers, "M_CODE", "M_CODE");
    m_cards->beforeInsert = [this](db::Dataset &) { CardBeforeInsert(); };
    m_cards->beforePost = [this](db::Dataset &c) { SaveCard(c, Now()); };
    for (const char *date : {"M_CREATE_DATE", "M_UPDATE_DATE"})
        m_cards->defineField(date).setDisplayFormat("dd/mm/yyyy hh:nn:ss");

    m_search = std::make_unique<db::Query>(
        app, "Select M_Code, M_Desc, M_Odesc, M_ShortDesc, M_Ptc, M_HPhone From Mas_Customer");
    m_search->setObjectName("qryCustomerR");
    // This query has no statement until ApplyFilter gives it one.
    m_filtered = std::make_unique<db::Query>(app);
    m_filtered->setObjectName("qryCustomer1");
}

TdmCustomer::~TdmCustomer() = default;

void TdmCustomer::DefineShownValues()
{
    m_customers.addCalculatedField("M_DEBTAMT", QMetaType::Double).setDisplayFormat("#,##0.00");
    m_customers.addCalculatedField("M_DEBTBAL", QMetaType::Double).setDisplayFormat("#,##0.00");
    m_customers.addCalculatedField("M_LAST_TRANSDATE", QMetaType::QDateTime).setDisplayFormat("dd/mm/yyyy");
    m_customers.onCalcFields = [this](db::Dataset &c) { CalcFields(c); };
}

void TdmCustomer::Open()
{
    m_cards->open();
}

// Codes are trimmed here and again in CalcFields, so padding cannot break the match. If a code
// occurs twice, the row read last wins. Only the hash changes; the customer table is not refreshed
// here.
void TdmCustomer::ReloadBalances()
{
    m_balances.clear();
    for (const db::Row &r : db::rows(m_stk, "SELECT CB_CODE, CB_DEBTAMT, CB_LASTTRANSDATE FROM SAL_CUSTOMER_BAL"))
        m_balances.insert(r.at(0).toString().trimmed(), {r.at(1), r.at(2)});
}

// A customer without a balance row shows an empty debt and date but keeps the full limit as
// remaining credit. With a limit of 1000, a debt of 250.50 leaves 749.50, no balance row leaves
// 1000.00, and a debt of 1200 gives -200.00.
void TdmCustomer::CalcFields(db::Dataset &c)
{
    const auto found = m_balances.constFind(c.fieldByName("M_CODE").asTrimmed());
    const QVariant debt = found != m_balances.constEnd() ? found->debt : QVariant();
    c.fieldByName("M_DEBTAMT").setValue(debt);
    c.fieldByName("M_LAST_TRANSDATE").setValue(found != m_balances.constEnd() ? found->lastTransaction : QVariant());
    // an empty debt counts as none
    c.fieldByName("M_DEBTBAL").setValue(c.fieldByName("M_LIMIT").asFloat() - debt.toDouble());
}

std::vector<db::Row> TdmCustomer::Classes()
{
    return db::rows(m_app, "SELECT M_Code, M_Desc, M_ODesc FROM Mas_Class ORDER BY M_Code");
}

std::vector<db::Row> TdmCustomer::Groups()
{
    return db::rows(m_app, "SELECT M_Code, M_Desc, M_ODesc FROM Mas_Type ORDER BY M_Code");
}

std::vector<db::Row> TdmCustomer::PriceLevels()
{
    return db::rows(m_app, "SELECT M_Code, M_Desc, M_ODesc FROM Mas_PriceLevel ORDER BY M_Code");
}

std::vector<db::Row> TdmCustomer::SalesPersons()
{
    return db::rows(m_app, "SELECT M_Code, M_Desc, M_ODesc FROM Mas_User ORDER BY M_Code");
}

std::vector<db::Row> TdmCustomer::Terms()
{
    return db::rows(m_app, "SELECT M_Code, M_Desc, M_ODesc FROM Mas_Terms ORDER BY M_Code");
}

std::vector<db::Row> TdmCustomer::Currencies()
{
    return db::rows(m_app, "SELECT M_CODE, M_DESC, M_FOREIGN, M_LOCAL FROM MAS_EXCHANGE ORDER BY M_CODE");
}

void TdmCustomer::NewCustomer(db::Dataset &c, const QDate &today)
{
    c["M_SEX"].setValue("M");
    c["M_LIMITDAY"].setValue("M");
    c["M_DISCOUNT"].setValue(0);
    c["M_BIRTHDAY"].setValue(QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
    c["M_SINCE"].setValue(QDateTime(today, QTime(0, 0)));
    // This counts 365 days, not a calendar year: a customer entered on 1 March 2023 expires on 29
    // February 2024.
    c["M_EXPIRE"].setValue(QDateTime(today.addDays(365), QTime(0, 0)));
    c["M_PREPAID"].setValue("F");
    c["M_LIMIT"].setValue(0);
    c["M_CHECKDATE"].setValue("F");
    c["M_LIMITTYPE"].setValue("D");
    // The price level starts empty on purpose of the save rule: SaveCustomer refuses the record
    // until one is chosen.
    for (const char *empty : {"M_PRICELEVEL", "M_GST_NO", "M_GST_CODE_INPUT", "M_GST_CODE_OUTPUT"})
        c[empty].clear();
}

// The price level is tested before anything is written, so a refused record keeps its old values.
// The returned text is the only sign of refusal, so the caller must check it before posting.
QString TdmCustomer::SaveCustomer(db::Dataset &c)
{
    if (c["M_PRICELEVEL"].asTrimmed().isEmpty())
        return PriceLevelNotFound;
    c["M_UPDATE"].setValue(Now());
    // The status goes back to zeros at every save, whatever it held before.
    c["M_STATUS"].setValue(CustomerStatusZeros);
    DeriveTaxFields(m_app, c);
    return QString();
}

// Outside edit mode nothing is touched, so merely passing through the field changes no record. The
// emptiness tests do not trim, so a description holding only blanks counts as filled and is kept.
void TdmCustomer::DescriptionLeft(db::Dataset &c)
{
    if (!c.inEditMode())
        return;
    const QString desc = c["M_DESC"].asString();
    if (c["M_ODESC"].asString().isEmpty())
        c["M_ODESC"].setValue(desc);
    // The copy is cut to the field's size, or to 20 characters where the field reports no size.
    if (c["M_SHORTDESC"].asString().isEmpty())
        c["M_SHORTDESC"].setValue(desc.left(c["M_SHORTDESC"].size() > 0 ? c["M_SHORTDESC"].size() : 20));
}

// Shipping values already present are overwritten, and an empty source field empties its target.
// Unlike DescriptionLeft, this does not test for edit mode itself.
void TdmCustomer::CopyToShipping(db::Dataset &c)
{
    const std::pair<const char *, const char *> copies[] = {
        {"M_DESC", "M_SHIPDESC"}, {"M_ADDR1", "M_SHIP1"},  {"M_ADDR2", "M_SHIP2"},       {"M_ADDR3", "M_SHIP3"},
        {"M_POSTCODE", "M_SHIPPOST"}, {"M_TEL", "M_SHIPTEL"}, {"M_HPHONE", "M_SHIPHPHONE"}, {"M_PTC", "M_SHIPPTC"}};
    for (const auto &[from, to] : copies)
        c[to].setValue(c[from].asVariant());
}

// A card needs a customer to belong to, so an empty table or a customer without a code stops the
// insert. The exception is what stops it; the message only tells the user why.
void TdmCustomer::CardBeforeInsert()
{
    if (m_customers.row() < 0 || m_customers.fieldByName("M_CODE").asTrimmed().isEmpty()) {
        ui::showError(CustomerNotFound);
        throw db::Abort{};
    }
}

// The code is taken from the current customer at each save, so a card always lands under the
// customer on show. A new card gets the same moment in both times; later saves change only the
// update time.
void TdmCustomer::SaveCard(db::Dataset &card, const QDateTime &now)
{
    card["M_CODE"].setValue(m_customers.fieldByName("M_CODE").asVariant());
    if (card.state() == db::Dataset::State::Insert)
        card["M_CREATE_DATE"].setValue(now);
    card["M_UPDATE_DATE"].setValue(now);
}

// Both ends of each range are included. A customer whose class, type or price level is NULL fails
// the comparison and is left out, however wide the range. The month test ignores the year, so 5
// finds everyone born in any May.
QString TdmCustomer::FilterSql(const CustomerFilter &f)
{
    QString sql = "Select * From Mas_Customer Where M_CODE>=:CODEFROM And M_CODE<=:CODETO "
                  "And M_CLASS>=:CLASSFROM And M_CLASS<=:CLASSTO And M_TYPE>=:GROUPFROM And M_TYPE<=:GROUPTO "
                  "And M_PRICELEVEL>=:LEVELFROM And M_PRICELEVEL<=:LEVELTO";
    if (f.birthMonth >= 1 && f.birthMonth <= 12)
        sql += " AND (EXTRACT (Month From M_BIRTHDAY)=:MONTH)";
    return sql;
}

// The month test must match the one in FilterSql: a MONTH value without its placeholder, or the
// reverse, would leave statement and parameters out of step.
QVariantMap TdmCustomer::FilterValues(const CustomerFilter &f)
{
    QVariantMap values{{"CODEFROM", f.codeFrom},   {"CODETO", f.codeTo},   {"CLASSFROM", f.classFrom},
                       {"CLASSTO", f.classTo},     {"GROUPFROM", f.groupFrom}, {"GROUPTO", f.groupTo},
                       {"LEVELFROM", f.levelFrom}, {"LEVELTO", f.levelTo}};
    if (f.birthMonth >= 1 && f.birthMonth <= 12)
        values.insert("MONTH", f.birthMonth);
    return values;
}

void TdmCustomer::ApplyFilter(const CustomerFilter &f)
{
    // every chosen or typed value goes in as a parameter
    m_filtered->close();
    // The statement is set before the values because the parameters are looked up by the names it
    // contains.
    m_filtered->setSql(FilterSql(f));
    const QVariantMap values = FilterValues(f);
    for (auto it = values.begin(); it != values.end(); ++it)
        m_filtered->paramByName(it.key()).setValue(it.value());
    m_filtered->open();
}
