/*
 * Keeps the two tables that sit beside the supplier window's own table, the payment terms and the
 * sales persons, and applies the rules of a supplier record. The constructor only wires tables and
 * handlers; Open() must run before either table or the running number is used. The supplier table
 * is held by reference and has to outlive this object. The chooser lists are separate queries and
 * do not depend on Open().
 */
#include "masters/dm_Supplier.h"

#include "masters/dm_Tax.h"
#include "platform/ui/Dialogs.h"
#include "shell/Clock.h"
#include "shell/frm_MasterFile.h"

TdmSupplier::TdmSupplier(db::Database app, db::Database sys, db::Table &suppliers)
    : m_app(app), m_sys(sys), m_suppliers(suppliers)
{
    m_terms = std::make_unique<db::Table>(app, "MAS_TERMS");
    m_terms->setObjectName("tblTerms");
    m_terms->setIndexFieldNames("M_CODE");
    m_terms->beforeInsert = [this](db::Dataset &) { TermsRefuseWhenReadOnly(); };
    m_terms->beforeEdit = [this](db::Dataset &) { TermsRefuseWhenReadOnly(); };
    m_terms->beforeDelete = [this](db::Dataset &t) {
        TermsRefuseWhenReadOnly();
        // The row is gone by the time afterDelete runs, so its code is kept here for
        // onTermChanged.
        m_deletingTerm = t.fieldByName("M_CODE").asString();
    };
    m_terms->afterDelete = [this](db::Dataset &) {
        if (onTermChanged)
            onTermChanged("Delete", m_deletingTerm);
    };
    m_terms->afterPost = [this](db::Dataset &t) {
        if (onTermChanged)
            onTermChanged("Post", t.fieldByName("M_CODE").asString());
    };
    m_terms->onPostError = [](db::Dataset &, const db::DbError &e) {
        // Only a duplicate key gets its own message; other errors go back to the table as Fail.
        if (e.code() == db::KeyViolationCode)
            throw db::KeyViolation(DuplicateCodeMessage, e.engineCode());
        return db::ErrorAction::Fail;
    };

    m_salesPersons = std::make_unique<db::Table>(app, "MAS_SUPPLIER_SP");
    m_salesPersons->setObjectName("wwTableSupplierSP");
    m_salesPersons->setIndexFieldNames("M_ID");
    m_salesPersons->setMasterSource(&suppliers, "M_CODE", "M_SUPPLIER");
    m_salesPersons->beforeInsert = [this](db::Dataset &) { SalesPersonBeforeInsert(); };
    m_salesPersons->onNewRecord = [this](db::Dataset &) { SalesPersonNewRecord(); };
}

TdmSupplier::~TdmSupplier() = default;

void TdmSupplier::Open()
{
    m_terms->open();
    // An empty table gives a null maximum, which toInt() turns into 0, so the first sales person
    // gets 1; after a highest M_ID of 57 the next gets 58.
    m_lastId = db::scalar(m_app, "Select Max(M_ID) MAXID from Mas_Supplier_SP").toInt();
    m_salesPersons->open();
}

std::vector<db::Row> TdmSupplier::Terms()
{
    return db::rows(m_app, "SELECT M_CODE, M_DESC, M_ODESC FROM MAS_TERMS ORDER BY M_CODE");
}

std::vector<db::Row> TdmSupplier::Currencies()
{
    return db::rows(m_app, "SELECT M_CODE, M_DESC, M_ODESC FROM MAS_EXCHANGE ORDER BY M_CODE");
}

std::vector<db::Row> TdmSupplier::SupplierGroups()
{
    return db::rows(m_app, "Select M_CODE, M_DESC From Mas_Supplier_Group ORDER BY M_CODE");
}

std::vector<db::Row> TdmSupplier::Stores()
{
    return db::rows(m_sys, "SELECT M_CODE, M_DESC FROM MAS_STORE ORDER BY M_CODE");
}

void TdmSupplier::NewSupplier(db::Dataset &s)
{
    const QDateTime discountDate(QDate(2017, 1, 1), QTime(0, 0));
    s["M_DAY"].setValue(0);
    s["M_CREDITOR"].clear();
    s["M_LEADTIME"].setValue(0);
    s["M_ORDERFREQ"].setValue(0);
    s["M_GST_NO"].setValue("0");
    s["M_GST_CODE_INPUT"].clear();
    s["M_GST_CODE_OUTPUT"].clear();
    s["M_REG_NO"].clear();
    s["M_DISCOUNT"].setValue(0);
    s["M_DATEFROM"].setValue(discountDate);
    s["M_DATETO"].setValue(discountDate);
}

void TdmSupplier::SaveSupplier(db::Dataset &s)
{
    const QDateTime now = Now();
    // Rebuilding the time from hour, minute and second drops the milliseconds: 10:15:30.450 is
    // stored as 10:15:30.
    s["M_UPDATE"].setValue(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second())));
    s["M_CREDITOR_ACC"].setValue(s["M_CREDITOR"].asVariant());
    DeriveTaxFields(m_app, s);
}

void TdmSupplier::TermsRefuseWhenReadOnly() const
{
    if (m_termsReadOnly)
        throw db::DatasetError("Cannot modify a read-only dataset");
}

void TdmSupplier::SalesPersonBeforeInsert()
{
    // Sales persons are tied to their supplier by its code, so the supplier must be saved first. A
    // supplier still being edited brings a message; a missing row or a blank code stops the insert
    // silently.
    if (m_suppliers.inEditMode()) {
        ui::showInfo(SaveSupplierFirst);
        throw db::Abort{};
    }
    if (m_suppliers.row() < 0 || m_suppliers.fieldByName("M_CODE").asTrimmed().isEmpty())
        throw db::Abort{};
}

void TdmSupplier::SalesPersonNewRecord()
{
    // the number is used up even when the row is cancelled
    m_salesPersons->fieldByName("M_ID").setValue(++m_lastId);
}
