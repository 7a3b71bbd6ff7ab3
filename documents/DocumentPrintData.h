#pragma once
// The datasets a printed stock document walks, read once: the header
// (DBMLedger), its lines with their line number, item description,
// attribute, size and unit (DBSLedger), the supplier, the document's store,
// the processing store of S_STORE_KEY and the user (DBSupplier, DBStore,
// DBStoreKey, DBUser). A kind narrows the lines, orders them, adds header
// values or line columns of its own.
#include "platform/db/Connection.h"
#include "platform/db/MemoryDataset.h"
#include "platform/db/Query.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace documents {

class DocumentPrintData {
public:
    DocumentPrintData(db::Database sys, db::Database app, db::Database stk);
    virtual ~DocumentPrintData();
    DocumentPrintData(const DocumentPrintData &) = delete;
    DocumentPrintData &operator=(const DocumentPrintData &) = delete;

    // sortBySku orders the lines by item code, else by line number.
    void Load(const QString &id, bool sortBySku);
    db::Query &header() { return *m_header; }
    db::MemoryDataset &lines() { return *m_lines; }
    QString HeaderValue(const QString &field) const;
    QVariant StoreValue(const QString &field) const;
    virtual QStringList datasetNames() const;
    virtual db::Dataset *dataset(const QString &name);

    // What a kind's own columns of a printed line are made from.
    struct PrintLine {
        QString id;
        int number = 0;        // the line's place in print order, from 1
        int seqNo = 0;
        QString plulinkid;     // trimmed
        QString unit;          // the item's M_STOCKPACK
        QString description, color, size;   // the item's M_DESC, M_COLOR, M_SIZE
        // A stored column of the line by name (null for no such column).
        std::function<QVariant(const QString &column)> value;
    };

protected:
    // The header statement, with the one parameter :S_ID.
    virtual QString HeaderSql() const;
    // The table of the lines, and the header field of the user printed.
    virtual QString LineTable() const { return QStringLiteral("STK_SLEDGER"); }
    virtual QString UserField() const { return QStringLiteral("S_USER"); }
    // After the header and its stores are read, before the lines.
    virtual void BeforeLines(const QString &id) { (void)id; }
    // A further condition of the lines (after the header is read); empty
    // for all lines.
    virtual QString LineCondition() const { return QString(); }
    // The lines' order when sorted by item code.
    virtual QString SkuOrder() const { return QStringLiteral("S_ID, S_PLUCODE, S_LINKCODE"); }
    // Columns the kind adds to every line, and their values for a line.
    virtual QStringList ExtraLineColumns() const { return {}; }
    // The type of a column the kind adds (text unless the kind says otherwise).
    virtual QMetaType::Type ExtraLineColumnType(const QString &column) const
    {
        (void)column;
        return QMetaType::QString;
    }
    virtual void AddLineValues(const PrintLine &line, db::Row &out) { (void)line, (void)out; }
    db::Database m_sys, m_app, m_stk;

private:
    std::unique_ptr<db::Query> m_header, m_store, m_storeKey, m_user, m_supplier;
    std::unique_ptr<db::MemoryDataset> m_lines;
};

} // namespace documents
