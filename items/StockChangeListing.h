#pragma once
// The price and cost change listings by user: the statement over the last
// change of each price row (or item) in a date range, narrowed by From/To
// pairs of codes, with the texts the listings print (date range, criteria,
// sort) and the changing user's name. Every value is bound; the statement with its values written in
// is kept only to show it in an error.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace changelisting {

enum class Kind { Price, Cost };

struct Range {
    QString from, to;
};

struct Request {
    Kind kind = Kind::Price;
    QDate from, to;
    bool byDescription = false;       // "Sort Order By": "Description", else "Sku Code"
    bool criteria = false;            // "Filter Criteria" ticked
    // Plu code, brand, category, department, group, default supplier, user, then price level (prices only)
    std::vector<Range> ranges;
};


struct Statement {
    QString sql;                      // with named parameters
    QStringList names;                // parameter names in order
    QVariantList values;
    QString dateText, criteriaText, sortText;
    QString shown() const;            // the statement with its values written in
};
Statement Build(const Request &request);

} // namespace changelisting
