#pragma once
// A dataset over SQL text with named parameters (":CODE").
//
// open() runs a SELECT and reads forward, keeping the rows it has read;
// rows are read as they are visited or shown. execSql() runs any other
// statement and returns the rows it affected; the statement is prepared once
// and run again with new parameter values. A query's rows are read-only.
#include "platform/db/Dataset.h"
#include "platform/db/Statements.h"

#include <QPointer>

namespace db {

class Param {
public:
    explicit Param(const QString &name) : m_name(name) {}
    const QString &name() const { return m_name; }
    void setValue(const QVariant &value) { m_value = value; }
    const QVariant &value() const { return m_value; }
    void clear() { m_value = QVariant(); }
    bool isNull() const { return m_value.isNull(); }
    QString asString() const { return m_value.toString(); }
    // Short forms used by the forms: p.setValue(QDate(...)), p = 5.
    Param &operator=(const QVariant &value)
    {
        m_value = value;
        return *this;
    }

private:
    QString m_name;
    QVariant m_value;
};

class Query : public Dataset {
    Q_OBJECT
public:
    explicit Query(QObject *parent = nullptr);
    Query(Database connection, const QString &sql = QString(), QObject *parent = nullptr);
    ~Query() override;

    // Setting new text closes the query; parameters of the same name keep their values.
    void setSql(const QString &sql);
    const QString &sql() const { return m_sql; }

    int paramCount() const { return int(m_params.size()); }
    Param &param(int index) { return *m_params.at(size_t(index)); }
    Param &paramByName(const QString &name);   // DatasetError when unknown
    Param *findParam(const QString &name);

    // Runs a statement that returns no rows; returns the rows affected.
    int execSql();

    // Parameters named like the master's fields take the master's values,
    // and the query runs again whenever the master moves.
    void setMasterSource(Dataset *master);
    Dataset *masterSource() const { return m_master; }

protected:
    void doOpen() override;
    void doClose() override;
    int sourceCount() const override { return int(m_rows.size()); }
    bool sourceComplete() const override { return !m_cursor.isOpen() || m_cursor.atEnd(); }
    bool sourceFetchTo(int index) override;
    const Row &sourceRow(int index) override;
    void sourceRefresh() override;

private:
    void parse();
    QVariantList boundValues() const;
    void masterMoved();

    QString m_sql;
    QString m_positional;             // the text with '?' in place of the names
    std::vector<std::unique_ptr<Param>> m_params;
    std::vector<int> m_paramOrder;    // parameter of each '?'
    std::vector<Row> m_rows;
    detail::Cursor m_cursor;
    detail::StatementCache m_statements;
    QPointer<Dataset> m_master;
    QVariantList m_masterValues;
    QList<QMetaObject::Connection> m_masterConnections;
};

} // namespace db
