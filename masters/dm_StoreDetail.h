#pragma once
// The rules of the store details: records numbered as the highest number plus
// one (ten digits), made safe for two users by the key and a new number on a
// clash; a new record saved at once with its defaults; saves stamped with the
// user and time; records never deleted; landlords and agreement documents of
// each record; and "Set -> Open", which turns a planned shop into a store.
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QStringList>
#include <memory>

inline const QString StoreDetailSection = QStringLiteral("STORE_DETAIL");
inline const QString StoreSearchNotFound = QStringLiteral("Store [ SEARCH ] Not Found.");
inline const QString StoreDetailDeleteDenied = QStringLiteral("Access Denied.");
inline const QString StoreOpenQuestion = QStringLiteral("Are Your Sure Want To [ OPEN ] Store ?");
inline const QString StoreCodeExistsMessage = QStringLiteral("Store Code Exists.");
inline const QString StoreOpenedMessage = QStringLiteral("Store [ OPEN ] Success.");
inline const QString AttachDeleteQuestion = QStringLiteral("Are you sure want to DELETE ?");

// The number after the highest one, ten digits with leading zeros.
QString NextStoreDetailId(const QVariant &highest);

class TdmStoreDetail {
public:
    explicit TdmStoreDetail(bool readOnly);
    ~TdmStoreDetail();

    bool ReadOnly() const { return m_readOnly; }

    db::Table &tblStoreDetail() { return *m_details; }   // by M_ID
    db::Table &tblLandlord() { return *m_landlords; }    // the current record's landlords
    db::Table &tblAttach() { return *m_attachments; }    // the current record's documents
    db::Query &qryRegion() { return *m_regions; }
    db::Query &qryArea() { return *m_areas; }
    db::Query &qryType() { return *m_types; }
    // Opens a look-up again (after its code table was edited).
    void ReloadLookup(db::Query &lookup);

    // ---- settings (MAS_SETTINGS, section STORE_DETAIL, texts in M_KEYDESC) ----
    QString AttachmentFolder() const { return m_attachFolder; }   // ends with a separator
    QStringList List(const QString &key) const;                    // one entry per line
    void ReadSettings();

    // ---- records ----
    // A new record with its number and defaults, saved at once and opened for
    // editing. Does nothing in read-only mode.
    void NewRecord();
    // Moves to the record of a store code; false when there is none.
    bool Search(const QString &store);

    // ---- attachments ----
    // Copies the file into the attachment folder and records it. The error
    // text when the name exists there, the copy fails or the row cannot be
    // written (nothing is then left behind); empty on success.
    QString Attach(const QString &file);
    // Deletes the current document's row and its copy together.
    QString DeleteAttachment();

    // ---- Set -> Open ----
    enum class OpenResult { NotApplicable, StoreCreated, StoreExisted };
    // Creates the store of the current record (unless its code exists) and
    // marks the record "Open". NotApplicable (nothing done) without a store
    // code or when the record is open already.
    bool CanOpen() const;
    OpenResult OpenStore();

private:
    void BeforeInsert();
    void NewRecordDefaults();
    void BeforePost();
    db::ErrorAction PostError(const db::DbError &error);

    bool m_readOnly;
    QString m_attachFolder;
    QHash<QString, QStringList> m_lists;
    std::unique_ptr<db::Table> m_details, m_landlords, m_attachments;
    std::unique_ptr<db::Query> m_regions, m_areas, m_types;
    int m_keyRetries = 0;
};
