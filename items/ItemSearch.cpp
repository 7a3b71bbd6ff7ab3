/*
 * Finds items through one shared filter. FastSearch turns typed text into an item key on the
 * server and then makes that item current in tblStock. ApplyColumnFilter and ApplyUserLinkFilter
 * both end in setFilter, which stores the text in m_filter, applies it to tblStock and gives it to
 * the trimming-search query if that exists. qryStock creates that query on the first call and
 * reopens it on later ones, so its rows follow the filter last set.
 */
#include "items/ItemSearch.h"

#include "items/dm_Stock.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "shell/UserLinkFilter.h"

QString FastSearchKey(db::Database app, const QString &text)
{
    // A barcode row whose key is null or blank counts as no hit, so the text is then tried on the
    // item table itself.
    QVariant hit = db::scalar(app, "SELECT FIRST 1 M_PLULINKID FROM MAS_STOCK_BARCODE WHERE M_BARCODE = ?", {text});
    if (hit.isNull() || hit.toString().trimmed().isEmpty())
        hit = db::scalar(app,
                         "SELECT FIRST 1 M_PLULINKID FROM MAS_STOCK WHERE M_BARCODE = ? OR M_PLUCODE = ? OR M_ALU = ?",
                         {text, text, text});
    // Trimming turns a key of blanks only into an empty one, which FastSearch reports as not
    // found.
    return hit.isNull() ? QString() : hit.toString().trimmed();
}

QString ColumnFilterText(const ColumnFilterChoices &c)
{
    QString text;
    // A blank choice adds nothing. The blank test uses the trimmed value, but the value goes into
    // the condition as it was given.
    const auto add = [&text](const char *field, const QString &value) {
        if (!value.trimmed().isEmpty())
            text += QString(field) + " = " + db::quoted(value) + " and ";
    };
    add("M_Brand", c.brand);
    add("M_Category", c.category);
    add("M_Group", c.group);
    add("M_Department", c.department);
    add("M_Type", c.type.left(2));
    add("M_DEFAULT_SUPPLIER", c.supplier);
    // Every condition ends in " and "; cutting four characters removes the last "and " and leaves
    // one blank, which does no harm in a condition. Brand AB with type "01 Normal" gives M_Brand =
    // 'AB' and M_Type = '01' plus that blank.
    return text.isEmpty() ? text : text.left(text.size() - 4);
}

ItemSearch::ItemSearch(TdmStock &dm, const QString &defaultTrimSearch) : m_dm(dm)
{
    static const struct {
        const char *letter, *field;
    } first[] = {{"P", "M_PLUCODE"}, {"D", "M_DESC"},    {"O", "M_ODESC"},
                 {"S", "M_SHORTDESC"}, {"B", "M_BARCODE"}, {"A", "M_ALU"}};
    // Stays in force when the letter matches none of the table; the comparison is exact, so a
    // small "d" also leaves the code column first.
    m_firstColumn = "M_PLUCODE";
    for (const auto &f : first)
        if (defaultTrimSearch == f.letter)
            m_firstColumn = f.field;
}

// Defined here because the header only declares db::Query, and unique_ptr needs the complete type
// to delete it.
ItemSearch::~ItemSearch() = default;

bool ItemSearch::FastSearch(const QString &text)
{
    const QString key = FastSearchKey(m_dm.CoStockDB, text);
    if (key.isEmpty()) {
        ui::showError(CodeNotFoundMessage + text);
        return false;
    }
    // an item the current filter hides is not made current
    return m_dm.tblStock->locate("M_PLULINKID", key);
}

void ItemSearch::setFilter(const QString &filter)
{
    // Stored before anything else because TrimSearchSql below builds its Where from m_filter.
    m_filter = filter;
    db::Table &stock = *m_dm.tblStock;
    stock.checkBrowseMode();
    stock.setFilter(filter);
    stock.setFiltered(!filter.isEmpty());
    // An existing query only gets its new statement and stays closed; qryStock opens it. One not
    // yet created needs nothing, as it is built from m_filter later.
    if (m_qryStock) {
        m_qryStock->close();
        m_qryStock->setSql(TrimSearchSql());
    }
}

void ItemSearch::ApplyColumnFilter(const ColumnFilterChoices &choices)
{
    const QString text = ColumnFilterText(choices);
    if (text.isEmpty())
        ApplyUserLinkFilter();
    else
        setFilter(text);
}

void ItemSearch::ApplyUserLinkFilter()
{
    // Indexed by UserLinkType: 1 brand, 2 category, 3 group, 4 department. Entry 0 is null, so the
    // range test below must come before the index is used.
    static db::Query *TdmStock::*const lists[] = {nullptr, &TdmStock::tblBrand, &TdmStock::tblCategory,
                                                  &TdmStock::tblGroup, &TdmStock::tblDepartment};
    if (UserLinkType >= 1 && UserLinkType <= 4 && !UserLinkSQL.isEmpty() && !UserLinkFilter.isEmpty()) {
        db::Query &list = *(m_dm.*lists[UserLinkType]);
        list.close();
        // The order clause is appended here, so UserLinkSQL must not bring one of its own.
        list.setSql(UserLinkSQL + " Order By M_Code");
        list.open();
        setFilter(UserLinkFilter);
    } else {
        setFilter(QString());
    }
}

QString ItemSearch::TrimSearchSql() const
{
    QStringList columns = {"M_PLUCODE", "M_DESC",  "M_ODESC",    "M_SHORTDESC", "M_COLOR",
                           "M_SIZE",    "M_BARCODE", "M_ALU",    "M_BRAND",     "M_CATEGORY",
                           "M_DEPARTMENT", "M_GROUP", "M_TYPE",  "M_PLULINKID"};
    // Removing the column before putting it in front keeps it from being selected twice: for "D"
    // the list starts M_DESC, M_PLUCODE, M_ODESC.
    columns.removeAll(m_firstColumn);
    columns.prepend(m_firstColumn);
    // the filter is the item table's own (codes of the master lists quoted
    // by the one quoting helper); the search text is added by the search window
    QString sql = "Select " + columns.join(", ") + " From MAS_STOCK";
    if (!m_filter.isEmpty())
        sql += " Where (" + m_filter + ")";
    return sql;
}

db::Query &ItemSearch::qryStock()
{
    if (!m_qryStock) {
        m_qryStock = std::make_unique<db::Query>(m_dm.CoStockDB, TrimSearchSql());
        m_qryStock->setObjectName("qryStock");
    }
    // Closing first makes each call read the rows again. The reference stays owned by this object,
    // and a later call or filter change closes the query under whoever still holds it.
    m_qryStock->close();
    m_qryStock->open();
    return *m_qryStock;
}
