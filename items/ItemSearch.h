#pragma once
// The ways to find an item among many thousands: the fast search by any code
// (extra barcodes first), the trimming-search list, the column filter of the
// browse list and the user's linkage restriction. Every search runs on the
// server with bound values; nothing reads the catalogue whole.
#include "platform/db/Connection.h"

#include <QString>
#include <memory>

class TdmStock;
namespace db {
class Query;
}

inline const QString CodeNotFoundMessage = QStringLiteral("Code enter-ed not found !\n\r");

// The key of the item the text names: the item of an extra barcode, else the
// first item whose barcode, code or ALU is the text; empty when none.
QString FastSearchKey(db::Database app, const QString &text);

// The column filter: each ticked filter with a choice, in the order brand,
// category, group, department, type (its first two characters), default
// supplier. Empty when nothing is chosen.
struct ColumnFilterChoices {
    QString brand, category, group, department, type, supplier;   // empty: not ticked or no choice
};
QString ColumnFilterText(const ColumnFilterChoices &choices);

class ItemSearch {
public:
    // defaultTrimSearch: the first column of the trimming-search list
    // ("P" code, "D" description, "O" other description, "S" short
    // description, "B" barcode, "A" ALU).
    ItemSearch(TdmStock &dm, const QString &defaultTrimSearch);
    ~ItemSearch();

    // Makes the item current whose code the text is (within the current
    // filter of the items); false and the message "Code enter-ed not found !"
    // when there is none, false silently when it lies outside the filter.
    bool FastSearch(const QString &text);

    // The column filter (see ColumnFilterText) on the item table and the
    // trimming-search list; without any choice the user's linkage
    // restriction takes its place.
    void ApplyColumnFilter(const ColumnFilterChoices &choices);
    // The user's linkage restriction, or no filter for an unrestricted user.
    void ApplyUserLinkFilter();
    const QString &currentFilter() const { return m_filter; }

    // The trimming-search list over the items the current filter lets through.
    db::Query &qryStock();
    // The statement of the list for the filter.
    QString TrimSearchSql() const;

private:
    void setFilter(const QString &filter);
    TdmStock &m_dm;
    QString m_firstColumn;
    QString m_filter;
    std::unique_ptr<db::Query> m_qryStock;
};
