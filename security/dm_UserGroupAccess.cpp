/*
 * Opens the access catalogue and the groups' rights on connections of its own, and reads, changes
 * and saves the rights of a single group. For an edit, OpenGroupRights fills a query,
 * TGroupRights::Load copies its codes into memory, set changes that copy, and Save writes the
 * difference to the database. Load keeps a second copy as the baseline, so it must run before the
 * first change. Which codes can be saved, and in what order, is decided by the access catalogue.
 */
#include "dm_UserGroupAccess.h"

#include "AccessCatalogue.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

// The constructor does not set this pointer; the destructor clears it only if it points to the
// object being destroyed, so a newer module stays reachable.
TdmUserGroupAccess *dmUserGroupAccess = nullptr;

namespace {
// Connections are registered under these names, and the accessors below find them again by the
// same names.
const QString SysConnection = QStringLiteral("CoUserGroupAccessDB");
const QString StkConnection = QStringLiteral("CoUserGroupAccessStk");
const QString AppConnection = QStringLiteral("CoUserGroupData");
} // namespace

TdmUserGroupAccess::TdmUserGroupAccess()
{
    const db::Database sys = db::connect(SysConnection, "POSSYS");
    const db::Database stk = db::connect(StkConnection, "POSSTK");
    // The result is not kept, as no table here uses it; CoUserGroupData fetches the connection by
    // name.
    db::connect(AppConnection, "POSAPP");

    m_fileType1 = std::make_unique<db::Table>(sys, "MAS_FILETYPE1");
    m_fileType2 = std::make_unique<db::Table>(sys, "MAS_FILETYPE2");
    m_fileType2->setMasterSource(m_fileType1.get(), "M_CODE", "M_TYPE1");
    m_fileType3 = std::make_unique<db::Table>(sys, "MAS_FILETYPE3");
    m_fileAccess = std::make_unique<db::Table>(sys, "MAS_FILEACCESS");
    m_fileAccess->setMasterSource(m_fileType1.get(), "M_CODE", "M_TYPE1");
    m_userGroup = std::make_unique<db::Table>(sys, "MAS_USERGROUP");
    m_userGroup->setIndexFieldNames("M_CODE");

    // The description of every code, whatever level it was filed under.
    m_descriptions = std::make_unique<db::Table>(sys, "MAS_FILEACCESS");
    // The descriptions come from a second table over MAS_FILEACCESS because m_fileAccess shows
    // only the codes of the current type 1, and a lookup there would miss the others.
    m_userGroupAccess = std::make_unique<db::Table>(sys, "MAS_USERGROUPACCESS");
    m_userGroupAccess->setMasterSource(m_userGroup.get(), "M_CODE", "M_CODE");
    m_userGroupAccess->addLookupField("Description", QMetaType::QString, m_descriptions.get(),
                                      "M_ACCESS", "M_CODE", "M_DESC");
    // A rights row that cannot be written is dropped and the reason shown.
    m_userGroupAccess->onPostError = [](db::Dataset &ds, const db::DbError &e) {
        // Cancelling first takes the row out of edit mode, so it is already gone when the message
        // appears.
        ds.cancel();
        ui::showError(e.text());
        return db::ErrorAction::Abort;
    };

    m_dateUpdate = std::make_unique<db::Table>(stk, "MAS_DATE_UPDATE");
    m_dateUpdate->setIndexFieldNames("M_FILE");

    // Only built here: unlike the tables, this query is not opened by the constructor.
    m_qryUserGroup = std::make_unique<db::Query>(
        sys, "Select M_Code, M_Desc, M_ODesc From Mas_UserGroup Order By M_Code");

    // Masters open before their details, and the descriptions before the rights that look them up.
    m_fileType1->open();
    m_fileType2->open();
    m_fileType3->open();
    m_fileAccess->open();
    m_userGroup->open();
    m_descriptions->open();
    m_userGroupAccess->open();
    m_dateUpdate->open();
}

TdmUserGroupAccess::~TdmUserGroupAccess()
{
    if (dmUserGroupAccess == this)
        dmUserGroupAccess = nullptr;
}

db::Database TdmUserGroupAccess::CoUserGroupAccessDB() const { return db::connection(SysConnection); }
db::Database TdmUserGroupAccess::CoUserGroupAccessStk() const { return db::connection(StkConnection); }
db::Database TdmUserGroupAccess::CoUserGroupData() const { return db::connection(AppConnection); }

// ---- the rights of one group -----------------------------------------------------------

namespace {
const QString SelectRights = QStringLiteral("Select * from MAS_USERGROUPACCESS where m_Code=:M_CODE");
// Left open after the equals sign: DeleteGroupRights adds a parameter mark to run it,
// ClearRightsText adds the quoted code to display it.
const QString DeleteRights = QStringLiteral("Delete from MAS_USERGROUPACCESS where m_Code=");
} // namespace

void OpenGroupRights(db::Query &qryusr, const QString &group)
{
    // The query may still be open on another group, so it is closed before its SQL and parameter
    // are set.
    qryusr.close();
    qryusr.setSql(SelectRights);
    qryusr.paramByName("M_CODE").setValue(group);
    qryusr.open();
}

void DeleteGroupRights(db::Database sys, const QString &group)
{
    db::exec(sys, DeleteRights + "?", {group});
}

QString ClearRightsText(const QString &group)
{
    return DeleteRights + db::quoted(group);
}

// Query and table are kept as references and must outlive this object. The group code is trimmed
// here because Save uses it as a key.
TGroupRights::TGroupRights(db::Query &qryusr, db::Table &tblUserGroupAccess, const QString &group)
    : m_qryusr(qryusr), m_table(tblUserGroupAccess), m_group(group.trimmed())
{
}

void TGroupRights::Load()
{
    m_held.clear();
    // A closed query counts as a group without rights. Codes are trimmed so that they match the
    // catalogue's; holds and set compare exactly.
    if (m_qryusr.active()) {
        for (m_qryusr.first(); !m_qryusr.eof(); m_qryusr.next())
            m_held.insert(m_qryusr.fieldByName("M_ACCESS").asTrimmed());
        m_qryusr.first();
    }
    // The baseline Save compares with; set changes only m_held.
    m_read = m_held;
}

void TGroupRights::set(const QString &code, bool held)
{
    if (held)
        m_held.insert(code);
    else
        m_held.remove(code);
}

QStringList TGroupRights::codes() const
{
    QStringList list;
    // The set has no order of its own, so the catalogue is walked instead. Held codes that it does
    // not know drop out here.
    for (const QString &code : AllAccessCodes())
        if (m_held.contains(code))
            list << code;
    return list;
}

namespace {
// "REGION | Region", or the bare code of a row the catalogue does not know
QString captionOf(const QString &code)
{
    for (const AccessList &list : AccessCatalogue())
        for (const AccessEntry &entry : list.entries)
            if (code == QLatin1String(entry.code))
                return AccessCaption(entry);
    // Save also removes codes the catalogue does not list, and these still need a name in the log.
    return code;
}
} // namespace

// Another administrator may have saved the same group's rights since this
// editor read them: only what this one changed is written, each right on
// its own row, so a right the other granted or took away stays as they left
// it. A right granted here that the other granted too, or taken away here
// that the other took away too, is written over what is already so.
void TGroupRights::Save(const Progress &progress)
{
    // Either callback may be left empty; it is then skipped.
    const auto status = [&](const QString &text) {
        if (progress.status)
            progress.status(text);
    };
    const auto log = [&](const QString &text) {
        if (progress.log)
            progress.log(text);
    };
    // Say A, B and X were read, X is unknown to the catalogue, and the editor took away A and
    // granted C. The codes to keep are B and C, so A and X are deleted, C is inserted and B is
    // left alone.
    const QStringList target = codes();
    const QSet<QString> kept(target.begin(), target.end());
    // The table only lends its connection; the rows below are written by SQL statements on it.
    const db::Database sys = m_table.connection();
    db::Transaction transaction(sys);

    static const QString DeleteRight =
        QStringLiteral("DELETE FROM MAS_USERGROUPACCESS WHERE M_CODE = ? AND M_ACCESS = ?");
    static const QString InsertRight = QStringLiteral(
        "UPDATE OR INSERT INTO MAS_USERGROUPACCESS (M_CODE, M_ACCESS) VALUES (?, ?) MATCHING (M_CODE, M_ACCESS)");
    QStringList removed;
    for (const QString &code : std::as_const(m_read))
        if (!kept.contains(code))
            removed << code;
    // The set yields its codes in no fixed order; sorting keeps the log the same from run to run.
    removed.sort();
    for (const QString &code : std::as_const(removed)) {
        log("Removing | " + m_group + " | " + captionOf(code));
        db::exec(sys, DeleteRight, {m_group, code});
    }

    QSet<QString> written;   // a code filed under two lists is one right
    status("Writing | Preparing | tblUserGroupAccess.Open");
    for (const AccessList &list : AccessCatalogue()) {
        status("Writing | " + QString::fromUtf8(list.tabCaption));
        for (const AccessEntry &entry : list.entries) {
            const QString code = QString::fromLatin1(entry.code);
            // Skips a code that is not held, was already there at Load, or was written under an
            // earlier list.
            if (!kept.contains(code) || m_read.contains(code) || written.contains(code))
                continue;
            written.insert(code);
            const QString line = "Writing | " + m_group + " | " + AccessCaption(entry);
            log(line);
            try {
                db::exec(sys, InsertRight, {m_group, code});
            } catch (...) {
                // The log names the right that failed before the exception goes on; leaving
                // without commit undoes the deletes and inserts made so far.
                log(line + " | Error End");
                throw;
            }
        }
    }
    status("Writing | Completed");
    transaction.commit();
    // Moved on only after the commit: a failed save keeps the old baseline, so trying again works
    // out the same changes.
    m_read = kept;
}
