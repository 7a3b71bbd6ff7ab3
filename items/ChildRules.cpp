/*
 * Hooks the record rules of colour-size children and their supplier links into dataset events.
 * InstallChildRules wraps the handlers already set, and the wrapped ones share one ChildRules
 * object. An insert or edit notes the starting cost in the module's EditStartUnitCost3, and the
 * post that follows compares the new cost with it, so the two events depend on each other. A
 * refusal shows its message and throws db::Abort to end the operation. A posted or deleted
 * supplier link flows back to the child as a new update time.
 */
#include "items/ChildRules.h"

#include "items/ItemRules.h"
#include "items/PriceLevelRules.h"
#include "items/dm_Stock.h"
#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/db/Statements.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "shell/Clock.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/frm_FileMain.h"
#include "shell/uni_Common.h"
#include "stock/StockLog.h"

#include <optional>

QString ColourSizeWindowCaption;
QString UpdateAllWindowCaption;

namespace {

const QString CostSource = QStringLiteral("Stock Maintenance");

QString userCode()
{
    return CurrentSession().UserCode();
}

// Costs are compared as whole ten-thousandths so that floating-point noise does not count as a
// change: 1.23456 becomes 12346, and a null cost counts as 0.
qint64 tenThousandths(const db::Field &cost)
{
    return cost.isNull() ? 0 : qRound64(cost.asFloat() * 10000.0);
}

// A handler of `event` that runs the one already there first, then `rule`.
void chain(std::function<void(db::Dataset &)> &event, std::function<void(db::Dataset &)> rule)
{
    // The old handler is moved into the new one before event is overwritten. If the old one
    // throws, the rule does not run.
    event = [previous = std::move(event), rule = std::move(rule)](db::Dataset &d) {
        if (previous)
            previous(d);
        rule(d);
    };
}

void refuse(const QString &message)
{
    ui::Dialogs::instance().message(message, ui::MsgType::Error, ui::Cancel);
    throw db::Abort{};
}

class ChildRules {
public:
    explicit ChildRules(TdmStock &dm) : m_dm(dm) {}

    QString windowCaption() const
    {
        if (!ColourSizeWindowCaption.isEmpty())
            return ColourSizeWindowCaption;
        if (!UpdateAllWindowCaption.isEmpty())
            return UpdateAllWindowCaption;
        return m_dm.rules().caption;
    }

    QString childText(const db::Dataset &child) const
    {
        return child["M_PLUCODE"].asTrimmed() + " " + child["M_COLOR"].asTrimmed() + " " +
               child["M_SIZE"].asTrimmed();
    }

    // Refuses the post when another item in MAS_STOCK has the same value; the child's own row is
    // left out by its M_PLULINKID. The field name goes straight into the SQL text, so it must stay
    // a constant from the code. The pending edit is cancelled before the throw, so the user's
    // changes to the row are dropped.
    void taken(const QString &field, const QString &message, db::Dataset &child)
    {
        const QString value = child[field].asString();
        // an empty ALU belongs to nobody: it is not compared
        if (field == "M_ALU" && value.trimmed().isEmpty())
            return;
        if (db::exists(m_dm.CoStockDB,
                       "SELECT 1 FROM MAS_STOCK WHERE " + field + " = ? AND M_PLULINKID <> ?",
                       {value, child["M_PLULINKID"].asString()})) {
            ui::Dialogs::instance().message(message, ui::MsgType::Error, ui::Cancel);
            child.cancel();
            throw db::Abort{};
        }
    }

    // Uniqueness is checked first, so a refused child leaves no cost line behind. The cost history
    // is written when STOCK_LOG is "T" and the cost differs in the fourth decimal: 1.00001 against
    // 1.0 is 10000 on both sides and logs nothing.
    void beforePost(db::Dataset &child)
    {
        taken("M_BARCODE", ChildBarcodeFoundMessage, child);
        taken("M_ALU", ChildAluFoundMessage, child);
        const qint64 start = qRound64(m_dm.EditStartUnitCost3 * 10000.0);
        if (m_dm.switches().STOCK_LOG != "T" || start == tenThousandths(child["M_UNITCOST"]))
            return;
        const QDateTime now = Now();
        child["M_USER"].setValue(userCode());
        child["M_UPDATE_COST"].setValue(now);
        child["M_UNITCOST_OLD"].setValue(m_dm.EditStartUnitCost3);
        child["M_UNITCOST_FROM"].setValue(CostSource);
        const QString line =
            stocklog::CostLogLine(now, userCode(), m_dm.EditStartUnitCost3, child["M_UNITCOST"].asFloat(), CostSource);
        const QString key = child["M_PLULINKID"].asString();
        // With a transaction already open on either database, only the history line is added here,
        // and the row is left to the post already under way.
        if (db::detail::inTransaction(m_dm.CoStockHisDB)) {
            stocklog::AppendLogLineWithin(m_dm.CoStockHisDB, key, stocklog::Memo::Cost, line);
            return;
        }
        if (db::detail::inTransaction(m_dm.CoStockDB)) {
            stocklog::AppendLogLine(m_dm.CoStockHisDB, key, stocklog::Memo::Cost, line);
            return;
        }
        // the line and the child's row are stored together or not at all
        db::Transaction transaction({m_dm.CoStockDB, m_dm.CoStockHisDB});
        stocklog::AppendLogLineWithin(m_dm.CoStockHisDB, key, stocklog::Memo::Cost, line);
        {
            // Without this the inner post would enter beforePost again, find the history database
            // in a transaction and append the same line a second time.
            db::DisableHandlers rowOnly(child, db::PostHandlers);
            child.post();
        }
        transaction.commit();
        // The stored cost becomes the new starting point, so a further post with the same cost
        // logs nothing.
        m_dm.EditStartUnitCost3 = child["M_UNITCOST"].asFloat();
        if (m_dm.tblStockLog->active() && !m_dm.tblStockLog->inEditMode())
            m_dm.tblStockLog->refresh();
    }

    // Goes through the child's own edit and post, so its handlers run too: afterEdit takes the
    // current cost as the start, and the stamp therefore adds no cost line.
    void stampChild()
    {
        db::Table &child = *m_dm.tblStock3;
        if (child.row() < 0)
            return;
        child.edit();
        child["M_UPDATE"].setValue(Now());
        child.post();
    }

    QString linkText(const db::Dataset &link) const
    {
        return childText(*m_dm.tblStock3) + " # " + link["M_SUPPLIER"].asTrimmed();
    }

    QString linkCaption() const
    {
        return (UpdateAllWindowCaption.isEmpty() ? m_dm.rules().caption : UpdateAllWindowCaption) +
               "->Supplier Link";
    }

    TdmStock &m_dm;
};

} // namespace

// Call it once per module: a second call would chain the rules again and run them twice. The
// handlers keep a reference to dm, which must outlive the datasets' use of them.
void InstallChildRules(TdmStock &dm)
{
    auto rules = std::make_shared<ChildRules>(dm);
    db::Table &child = *dm.tblStock3;
    for (const char *fixed : {"M_COLOR", "M_SIZE", "M_CS_ROW", "M_CS_COL", "M_CS"})
        child.defineField(fixed).setReadOnly(true);

    chain(child.afterInsert, [&dm](db::Dataset &c) {
        dm.EditStartUnitCost3 = 0;
        c["M_STATUS"].setValue(NewItemStatus);
    });
    chain(child.afterEdit, [&dm](db::Dataset &c) {
        c["M_UPDATE"].setValue(Now());
        dm.EditStartUnitCost3 = double(tenThousandths(c["M_UNITCOST"])) / 10000.0;
    });
    chain(child.beforePost, [rules](db::Dataset &c) { rules->beforePost(c); });
    chain(child.afterPost, [rules](db::Dataset &c) {
        TryWriteActivityLog("#3  ", userCode(), rules->windowCaption(), "Post", AppPath, rules->childText(c));
    });
    chain(child.beforeDelete, [rules](db::Dataset &c) {
        // The right is checked before the log entry, so a denied delete is not logged as done. The
        // entry is written before the delete because its text is read from the row.
        if (!UserHasAccess("DELMAS"))
            refuse(ChildDeleteDeniedMessage);
        TryWriteActivityLog("#3  ", userCode(), rules->windowCaption(), "Delete", AppPath, rules->childText(c));
    });

    db::Table &links = *dm.tblStockSupp3;
    chain(links.onNewRecord, [&dm](db::Dataset &link) {
        // The module's defaults come first, then the keys of the current child overwrite them, so
        // tblStock3 must stand on the child that the link belongs to.
        dm.NewSupplierLink(link);
        const db::Table &c = *dm.tblStock3;
        for (const char *field : {"M_PLUCODE", "M_LINKCODE", "M_PLULINKID", "M_CS_ROW", "M_CS_COL"})
            link[field].setValue(c[field].asVariant());
    });
    chain(links.afterPost, [rules](db::Dataset &link) {
        TryWriteActivityLog("#3  ", userCode(), rules->linkCaption(), "Post", AppPath, rules->linkText(link));
        rules->stampChild();
    });
    chain(links.beforeDelete, [rules](db::Dataset &link) {
        if (!UserHasAccess("DELMAS"))
            refuse(ChildDeleteDeniedMessage);
        TryWriteActivityLog("#3  ", userCode(), rules->windowCaption() + "->Supplier Link", "Delete", AppPath,
                            rules->linkText(link));
    });
    chain(links.afterDelete, [rules](db::Dataset &) { rules->stampChild(); });
    // This replaces any earlier handler instead of chaining to it. A key violation is shown as the
    // supplier being linked already; other errors keep their own text.
    links.onPostError = [](db::Dataset &, const db::DbError &error) {
        ui::showError(error.code() == db::KeyViolationCode ? ChildSupplierLinkedMessage : error.text());
        return db::ErrorAction::Abort;
    };

    dm.priceRules().BindChildRows(*dm.tblStockPrice3, *dm.tblStock3);
}
