#pragma once
// Filter expressions of datasets: parsed once, then either turned into an SQL
// condition with bound values or evaluated on the client per row.
#include <QString>
#include <QStringList>
#include <QMetaType>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class Filter {
public:
    struct Node;

    // Throws DatasetError on a syntax error.
    explicit Filter(const QString &expression);
    ~Filter();

    // Field names the expression uses (upper case).
    const QStringList &fieldNames() const { return m_fields; }

    // The condition as SQL with '?' placeholders; `column` turns a field name
    // into its SQL column text, or returns empty when the field is not a
    // column (the filter then cannot be SQL and this returns false).
    // `typeOf` gives a field's type, so that a literal compared with a date
    // field goes to the database as a date.
    bool toSql(const std::function<QString(const QString &)> &column,
               const std::function<QMetaType::Type(const QString &)> &typeOf, bool caseInsensitive,
               bool partialCompare, QString *sql, QVariantList *values) const;

    // Evaluates the expression; `value` gives a field's value in the row.
    bool evaluate(const std::function<QVariant(const QString &)> &value, bool caseInsensitive,
                  bool partialCompare) const;

private:
    std::unique_ptr<Node> m_root;
    QStringList m_fields;
};

// Compares two values as the filters and locate do: texts without trailing
// blanks (optionally ignoring case), numbers as numbers, dates as dates.
// Returns <0, 0, >0; `comparable` false when one side is null or the types do
// not compare.
int compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive, bool *comparable = nullptr);

} // namespace db
