/*
 * Keeps the planned-shop records with their landlord and attachment rows, all through one shared
 * system connection. The constructor hangs the rules on table events, so an insert or save started
 * by a window passes through the same checks as one started here. Landlords and attachments follow
 * the current details record by M_ID, and code that adds to them posts a pending details edit
 * first, since a save may still change that number. NewRecord leaves a saved record in edit mode,
 * and OpenStore later copies its fields into MAS_STORE. Folder and pick lists come from the
 * application connection through ReadSettings.
 */
#include "masters/dm_StoreDetail.h"
#include "platform/numbers/Numbers.h"

#include "platform/db/Sql.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "shell/Clock.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/dm_MMGroupAccess.h"
#include "shell/uni_Common.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>

namespace {

// A clash on a new number is met by taking the next one; after this many
// clashes in a row the save fails with the database's error.
constexpr int MaxKeyRetries = 20;

// NewRecordDefaults sets these to 0, so a fresh record holds numbers here rather than nulls.
const char *const ZeroFields[] = {"M_RENTAL",         "M_RENTAL_AREA",   "M_RENTAL_TOTAL", "M_DISPLAY_AREA",
                                  "M_FLOOR_AREA",     "M_STORE_CAPACITY", "M_SALES_TARGET", "M_BALANCE_TERM",
                                  "M_MONTH_TO_EX",    "M_MAX_CAP"};
// Used twice: the constructor gives these fields the date format, and NewRecordDefaults fills them
// with the current day. A name added here gets both.
const char *const TodayFields[] = {"M_START_BUSINESS", "M_DATE_START", "M_DATE_END", "M_TERM_START",
                                   "M_TERM_END",       "M_DATE_TO_EX", "M_RENEWAL_DATE"};

} // namespace

// Null, which MAX gives on an empty table, yields "0000000001"; a highest of "0000000041" is read
// as 41 and yields "0000000042". The equal width makes the numbers sort alike as text and by
// value.
QString NextStoreDetailId(const QVariant &highest)
{
    const qint64 next = highest.isNull() ? 1 : numbers::readWhole(highest.toString(), nullptr, 0, qint64(numbers::LargestNumber)) + 1;
    return PadL(QString::number(next), 10, '0');
}

// The event handlers are set before each table opens, and m_details is built first because the
// other two tables take a pointer to it as their master. The lambdas capture this, so the object
// must stay where it was built.
TdmStoreDetail::TdmStoreDetail(bool readOnly) : m_readOnly(readOnly)
{
    const db::Database sys = SharedSystemConnection();
    m_details = std::make_unique<db::Table>(sys, "MAS_STORE_DETAIL");
    m_details->setObjectName("tblStoreDetail");
    m_details->setIndexFieldNames("M_ID");
    for (const char *f : TodayFields)
        m_details->defineField(f).setDisplayFormat("dd/mm/yyyy");
    for (const char *f : {"M_RENTAL", "M_RENTAL_AREA", "M_RENTAL_TOTAL"})
        m_details->defineField(f).setDisplayFormat("#,###,##0.00");
    // the key, the times and the user are set here, never typed (the
    // window shows them read-only)
    for (const char *f : {"M_CREATE", "M_CHANGE"})
        m_details->defineField(f).setDisplayFormat("dd/mm/yyyy hh:nn:ss");
    m_details->beforeInsert = [this](db::Dataset &) { BeforeInsert(); };
    m_details->onNewRecord = [this](db::Dataset &) { NewRecordDefaults(); };
    // In read-only mode an edit is stopped without a message, unlike a delete, which shows one in
    // either mode.
    m_details->beforeEdit = [this](db::Dataset &) {
        if (m_readOnly)
            throw db::Abort{};
    };
    m_details->beforePost = [this](db::Dataset &) { BeforePost(); };
    m_details->onPostError = [this](db::Dataset &, const db::DbError &e) { return PostError(e); };
    m_details->beforeDelete = [](db::Dataset &) {
        ui::showError(StoreDetailDeleteDenied);
        throw db::Abort{};
    };
    m_details->open();

    m_landlords = std::make_unique<db::Table>(sys, "MAS_STORE_LANDLORD");
    m_landlords->setObjectName("tblLandlord");
    m_landlords->setIndexFieldNames("M_ID;M_LINE");
    m_landlords->setMasterSource(m_details.get(), "M_ID", "M_ID");
    m_landlords->onNewRecord = [this](db::Dataset &ds) {
        const QString id = m_details->fieldByName("M_ID").asString();
        ds.fieldByName("M_LINE").setValue(
            db::scalar(SharedSystemConnection(), "SELECT COALESCE(MAX(M_LINE), 0) + 1 FROM MAS_STORE_LANDLORD WHERE M_ID = ?",
                       {id})
                .toInt());
        ds.fieldByName("M_CREATE").setValue(Now());
    };
    m_landlords->beforeInsert = [this](db::Dataset &) {
        if (m_readOnly || m_details->isEmpty())
            throw db::Abort{};
        // Posting the parent first settles its M_ID: PostError may renumber a record while it is
        // being inserted, and the handler above copies that number into its query only afterwards.
        if (m_details->inEditMode())
            m_details->post();
    };
    m_landlords->beforeEdit = [this](db::Dataset &) {
        if (m_readOnly)
            throw db::Abort{};
    };
    // Landlord rows may be deleted, unlike the details themselves; only read-only mode stops it,
    // by the same handler as for edits.
    m_landlords->beforeDelete = m_landlords->beforeEdit;
    m_landlords->beforePost = [](db::Dataset &ds) { ds.fieldByName("M_CHANGE").setValue(Now()); };
    m_landlords->open();

    m_attachments = std::make_unique<db::Table>(sys, "MAS_STORE_ATTACH");
    m_attachments->setObjectName("tblAttach");
    m_attachments->setIndexFieldNames("M_STORE;M_SEQNO");
    m_attachments->setMasterSource(m_details.get(), "M_ID", "M_STORE");
    m_attachments->defineField("M_ATTACHMENT").setDisplayLabel("File Attchment");
    m_attachments->open();

    m_regions = std::make_unique<db::Query>(sys, "SELECT M_CODE, M_DESC, M_ODESC FROM MAS_REGION ORDER BY M_CODE");
    m_areas = std::make_unique<db::Query>(sys, "SELECT M_CODE, M_DESC, M_ODESC FROM SET_STORE_AREA ORDER BY M_CODE");
    m_types = std::make_unique<db::Query>(sys, "SELECT M_CODE, M_DESC, M_ODESC FROM SET_TYPE ORDER BY M_CODE");
    for (db::Query *q : {m_regions.get(), m_areas.get(), m_types.get()})
        q->open();
    ReadSettings();
}

// Cuts both master links while all three tables still exist. After this body the members are
// destroyed in reverse order of declaration, so m_attachments and m_landlords go before m_details.
TdmStoreDetail::~TdmStoreDetail()
{
    // the details go before what hangs off them
    m_attachments->clearMasterSource();
    m_landlords->clearMasterSource();
}

void TdmStoreDetail::ReloadLookup(db::Query &lookup)
{
    lookup.close();
    lookup.open();
}

// Starts from an empty list table and the program's own folder, so a second call drops entries
// that have since left the settings. A missing or blank AGREEMENT_ATTACH keeps that default
// folder.
void TdmStoreDetail::ReadSettings()
{
    m_lists.clear();
    m_attachFolder = AppPath + "/";
    const std::vector<db::Row> rows = db::rows(
        SharedApplicationConnection(), "SELECT M_KEYNAME, M_KEYDESC FROM MAS_SETTINGS WHERE M_SECTION = ?",
        {StoreDetailSection});
    for (const db::Row &r : rows) {
        const QString key = r[0].toString().trimmed().toUpper();
        const QString text = r[1].toString();
        if (key == "AGREEMENT_ATTACH") {
            // the folder is used as a prefix: it ends with a separator
            QString folder = os::nativePath(text.trimmed());
            // Attach joins folder and file name directly, so "D:/Docs" has to become "D:/Docs/" to
            // give "D:/Docs/a.pdf". Both separators are tested because the native one may differ
            // from the slash.
            if (!folder.isEmpty() && !folder.endsWith('/') && !folder.endsWith(QDir::separator()))
                folder += "/";
            if (!folder.isEmpty())
                m_attachFolder = folder;
        } else {
            QStringList entries;
            // Accepts all three line endings. Blank lines are dropped and the rest trimmed, so
            // "A\r\n\r\n B" gives the entries "A" and "B".
            for (const QString &line : text.split(QRegularExpression("\r\n|\n|\r")))
                if (!line.trimmed().isEmpty())
                    entries << line.trimmed();
            m_lists.insert(key, entries);
        }
    }
}

QStringList TdmStoreDetail::List(const QString &key) const
{
    // Keys were stored in upper case, so the lookup ignores case; an unknown key gives an empty
    // list.
    return m_lists.value(key.toUpper());
}

// ---- records --------------------------------------------------------------------------------

void TdmStoreDetail::BeforeInsert()
{
    if (m_readOnly)
        throw db::Abort{};
    // The count belongs to one insert. Without the reset, clashes met by earlier records would use
    // up the retries of this one.
    m_keyRetries = 0;
}

void TdmStoreDetail::NewRecordDefaults()
{
    db::Table &t = *m_details;
    // The clock is read once, so the date fields and M_CREATE agree even when the record is made
    // around midnight.
    const QDateTime now = Now();
    const QDate today = now.date();
    t.fieldByName("M_ID").setValue(
        NextStoreDetailId(db::scalar(SharedSystemConnection(), "SELECT MAX(M_ID) MAX_ID FROM MAS_STORE_DETAIL")));
    t.fieldByName("M_STATUS").setValue("<New>");
    t.fieldByName("M_MALL").clear();
    t.fieldByName("M_CONDITION").setValue("1");
    t.fieldByName("M_TYPE").setValue("S");
    for (const char *f : TodayFields)
        t.fieldByName(f).setValue(today);
    t.fieldByName("M_CREATE").setValue(now);
    t.fieldByName("M_SALARY_GROUP").setValue("A");
    for (const char *f : ZeroFields)
        t.fieldByName(f).setValue(0);
}

void TdmStoreDetail::BeforePost()
{
    // Runs for every save, the immediate one in NewRecord included, so M_USER and M_CHANGE name
    // the last save, while M_CREATE keeps the time of the first.
    db::Table &t = *m_details;
    t.fieldByName("M_CHANGE").setValue(Now());
    t.fieldByName("M_USER").setValue(CurrentSession().UserCode());
}

// Only a key clash during an insert is retried; an existing record must keep its number, since
// landlord and attachment rows point to it. If another user has just saved 42, the highest is read
// again and this record goes in as 43. The first try and 20 retries make 21 attempts before the
// error is passed on.
db::ErrorAction TdmStoreDetail::PostError(const db::DbError &error)
{
    // Another user took the number between the read and the save: the next one.
    if (error.code() == db::KeyViolationCode && m_details->state() == db::Dataset::State::Insert
        && m_keyRetries < MaxKeyRetries) {
        ++m_keyRetries;
        m_details->fieldByName("M_ID").setValue(
            NextStoreDetailId(db::scalar(SharedSystemConnection(), "SELECT MAX(M_ID) MAX_ID FROM MAS_STORE_DETAIL")));
        return db::ErrorAction::Retry;
    }
    return db::ErrorAction::Fail;
}

void TdmStoreDetail::NewRecord()
{
    if (m_readOnly)
        return;
    db::Table &t = *m_details;
    // A pending edit of the current record is saved before the append leaves it.
    if (t.inEditMode())
        t.post();
    t.append();
    if (t.state() != db::Dataset::State::Insert)
        return;
    // the record exists from the moment it is made; the user then fills it in
    t.post();
    // From here the user changes a stored record: cancelling the edit drops the later changes but
    // leaves the record and its number in place.
    t.edit();
}

bool TdmStoreDetail::Search(const QString &store)
{
    return m_details->locate("M_STORE", store.trimmed());
}

// ---- attachments ----------------------------------------------------------------------------

QString TdmStoreDetail::Attach(const QString &file)
{
    if (m_readOnly || m_details->isEmpty())
        return QString();
    // The attachment row needs the final M_ID, so a pending insert or edit is saved before the
    // number is read below.
    if (m_details->inEditMode())
        m_details->post();
    const QString name = QFileInfo(file).fileName();
    // The target holds only the folder and file name, without the store, so one name can be used
    // once across all records.
    const QString target = m_attachFolder + name;
    if (QFileInfo::exists(target))
        return "File Exists. \n\r" + target;
    if (!QFile::copy(file, target))
        return "Cannot copy the file " + file + " to " + m_attachFolder + ".";
    const QString id = m_details->fieldByName("M_ID").asString();
    try {
        // numbered as the highest plus one; a clash with another user takes the next
        for (int attempt = 0;; ++attempt) {
            const int seq = db::scalar(SharedSystemConnection(),
                                       "SELECT Max(M_SEQNO) MAXI FROM MAS_STORE_ATTACH WHERE M_STORE = ?", {id})
                                .toInt()
                            + 1;
            // The inner catch swallows a key clash while attempts remain, and the loop then reads
            // the highest number again. Any other error, or a clash on the 21st attempt, goes to
            // the outer catch, which removes the copied file.
            try {
                db::exec(SharedSystemConnection(),
                         "INSERT INTO MAS_STORE_ATTACH (M_STORE, M_SEQNO, M_ATTACHMENT) VALUES (?, ?, ?)",
                         {id, seq, target});
                break;
            } catch (const db::DbError &e) {
                if (e.code() != db::KeyViolationCode || attempt >= MaxKeyRetries)
                    throw;
            }
        }
    } catch (const db::DbError &e) {
        QFile::remove(target);   // no copy without its row
        return e.text();
    }
    // The new row was written by plain SQL, so the table must be read again to show it. It sorts
    // by M_SEQNO within the record, which puts the highest number last.
    m_attachments->refresh();
    m_attachments->last();
    return QString();
}

QString TdmStoreDetail::DeleteAttachment()
{
    if (m_readOnly || m_attachments->isEmpty())
        return QString();
    // Key and path are taken before the delete, while the row is still current.
    const QString id = m_attachments->fieldByName("M_STORE").asString();
    const int seq = int(m_attachments->fieldByName("M_SEQNO").asInteger());
    const QString path = m_attachments->fieldByName("M_ATTACHMENT").asString();
    db::Transaction tx(SharedSystemConnection());
    // The row is deleted first but not yet committed, so a file that cannot be removed leads to a
    // return without the commit. A file that is already gone does not hold the row back.
    db::exec(SharedSystemConnection(), "DELETE FROM MAS_STORE_ATTACH WHERE M_STORE = ? AND M_SEQNO = ?", {id, seq});
    // the row goes only with its file
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return "Cannot delete the file " + path + ".";
    tx.commit();
    m_attachments->refresh();
    return QString();
}

// ---- Set -> Open ----------------------------------------------------------------------------

bool TdmStoreDetail::CanOpen() const
{
    if (m_readOnly || m_details->isEmpty())
        return false;
    // Spaces alone do not count as a store code. The status is compared with case, so only the
    // exact text "Open", which OpenStore writes, marks the record as done.
    return !m_details->fieldByName("M_STORE").asTrimmed().isEmpty()
           && m_details->fieldByName("M_STATUS").asTrimmed() != "Open";
}

TdmStoreDetail::OpenResult TdmStoreDetail::OpenStore()
{
    db::Table &t = *m_details;
    // Saving first lets CanOpen judge, and the copy below use, the values as they were stored,
    // including a store code just typed.
    if (t.inEditMode())
        t.post();
    if (!CanOpen())
        return OpenResult::NotApplicable;
    const db::Database sys = SharedSystemConnection();
    const QString code = t.fieldByName("M_STORE").asTrimmed();
    OpenResult result = OpenResult::StoreExisted;
    // Null stays null rather than becoming an empty text; "ABCDEFGHIJ" is cut to "ABCDEF".
    const auto code6 = [&t](const char *field) {
        const QVariant v = t.fieldByName(field).asVariant();
        return v.isNull() ? v : QVariant(v.toString().left(6));
    };
    db::Transaction tx(sys);
    if (!db::exists(sys, "SELECT 1 FROM MAS_STORE WHERE M_CODE = ?", {code})) {
        // the address comes from the record's first landlord row
        const std::vector<db::Row> landlord = db::rows(
            sys,
            "SELECT FIRST 1 M_ADDRESS1, M_ADDRESS2, M_ADDRESS3, M_ADDRESS4, M_REMARK FROM MAS_STORE_LANDLORD "
            "WHERE M_ID = ? ORDER BY M_LINE",
            {t.fieldByName("M_ID").asString()});
        // Without a landlord row five nulls stand in, so the indexes 0 to 4 used below hold in
        // both cases.
        const db::Row address = landlord.empty() ? db::Row{QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}
                                                 : landlord[0];
        const QString shortDesc = t.fieldByName("M_SHORTDESC").asString();
        // The 13 question marks match the first 13 columns in order, so a column added must be
        // added in both places. M_AREA goes into M_TYPE, the short description cut to ten
        // characters into M_DEBTOR, and the fourth address line into M_POSTCODE. M_DEFAULT 'T'
        // makes the store show up in TdmStoreExpenses::Filter.
        db::exec(sys,
                 "INSERT INTO MAS_STORE (M_CODE, M_DESC, M_SHORTDESC, M_ODESC, M_PTC, M_REGION, M_TYPE, M_DEBTOR, "
                 "M_ADDR1, M_ADDR2, M_ADDR3, M_POSTCODE, M_REMARK, M_WEB, M_EMAIL, M_TEL, M_COMPREG, M_FAX, "
                 "M_GST_NO, M_DEBTOR_ACC, M_CREDITOR_ACC, M_DEFAULTPRICE, M_INVOICEPRICE, M_QUOTATION, M_ORDER, "
                 "M_DELIVERY, M_PURCHASE, M_RECEIVE, M_ADJUST, M_RETURN, M_TRFIN, M_TRFOUT, M_STKTAKE, M_PRODUCE, "
                 "M_LOCALCOST, M_DEFAULT, M_LEADTIME) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', '', '', '', "
                 "'', '', '', '', 'NORM', 'W1', '1Q', '1S', '1D', '1P', '1R', '1A', '1E', '1I', '1O', '1T', '1C', "
                 "'F', 'T', 3)",
                 // the region and the area (ten characters here) go into six-character store codes
                 {code, t.fieldByName("M_DESC").asVariant(), shortDesc, t.fieldByName("M_DESC2").asVariant(),
                  t.fieldByName("M_MANAGER").asVariant(), code6("M_REGION"),
                  code6("M_AREA"), shortDesc.left(10), address[0], address[1], address[2],
                  address[3].toString().left(10), address[4]});
        result = OpenResult::StoreCreated;
    }
    // The store is committed before the status is saved. Should the post below fail, the record is
    // still not "Open", and another call finds the code, skips the insert and only sets the
    // status.
    tx.commit();
    t.edit();
    t.fieldByName("M_STATUS").setValue("Open");
    t.post();
    return result;
}
