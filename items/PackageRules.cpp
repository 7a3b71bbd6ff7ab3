#include "items/PackageRules.h"
#include "items/dm_Stock.h"
#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "shell/Clock.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/frm_FileMain.h"
#include "shell/uni_Common.h"

#include <algorithm>
#include <cmath>

QString TotalDisplayFormat(const QString &picture)
{
    const int dot = picture.lastIndexOf('.');
    if (dot < 0 || dot < picture.size() - 5) {
        if (picture.endsWith('0'))
            return QStringLiteral("#,##0");
        return QString();
    }
    const int decimals = std::clamp(int(picture.size() - dot - 1), 1, 4);
    return "#,##0." + QString(decimals, '0');
}

double SumFixed4(const std::vector<double> &values)
{
    long long sum = 0;   // ten-thousandths
    for (double v : values)
        sum += std::llround(v * 10000.0);
    return double(sum) / 10000.0;
}

PackageRules::PackageRules(TdmStock &dm) : m_dm(dm) {}

double PackageRules::TotalCost(double qty, double unitCost)
{
    return RoundValue(CosRoundDigits, RoundNearest, true, qty * unitCost);
}

double PackageRules::UnitCostOf(const QString &componentKey) const
{
    return db::scalar(m_dm.CoStockDB, "SELECT M_UNITCOST FROM MAS_STOCK WHERE M_PLULINKID = ?", {componentKey})
        .toDouble();
}

void PackageRules::Attach()
{
    db::Table &hm = *m_dm.tblStockHM;
    struct Shown {
        const char *name, *column;
        QMetaType::Type type;
    };
    static const Shown shown[] = {{"Description", "M_DESC", QMetaType::QString},
                                  {"Attribute", "M_COLOR", QMetaType::QString},
                                  {"Size", "M_SIZE", QMetaType::QString},
                                  {"UOM", "M_STOCKPACK", QMetaType::QString},
                                  {"Unit Cost", "M_UNITCOST", QMetaType::Double},
                                  {"Type", "M_TYPE", QMetaType::QString},
                                  {"Short Desc", "M_SHORTDESC", QMetaType::QString},
                                  {"Other Desc", "M_ODESC", QMetaType::QString},
                                  {"Barcode", "M_BARCODE", QMetaType::QString},
                                  {"ALU", "M_ALU", QMetaType::QString}};
    for (const Shown &s : shown)
        hm.addCalculatedField(s.name, s.type);
    hm.fieldByName("Unit Cost").setDisplayFormat(COS_PICTURE);
    hm.addCalculatedField("Total Cost", QMetaType::Double).setDisplayFormat(TotalDisplayFormat(COS_PICTURE));
    hm.onCalcFields = [this](db::Dataset &row) {
        // a package holds a handful of components: one read per row shown
        const auto found = db::rows(m_dm.CoStockDB,
                                    "SELECT M_DESC, M_COLOR, M_SIZE, M_STOCKPACK, M_UNITCOST, M_TYPE, M_SHORTDESC, "
                                    "M_ODESC, M_BARCODE, M_ALU FROM MAS_STOCK WHERE M_PLULINKID = ?",
                                    {row["M_HMPLULINKID"].asString()});
        int i = 0;
        for (const Shown &s : shown) {
            row[s.name].setValue(found.empty() ? QVariant() : found.front().value(i));
            ++i;
        }
        const double unit = found.empty() ? 0.0 : found.front().value(4).toDouble();
        row["Total Cost"].setValue(TotalCost(row["M_QTY"].asFloat(), unit));
    };
    hm.onNewRecord = [this](db::Dataset &row) { NewRow(row); };
    hm.defineField("M_HMPLUCODE").onChange = [this](db::Field &f) {
        const auto state = f.dataset().state();
        if (state == db::Dataset::State::Insert || state == db::Dataset::State::Edit)
            CodeTyped(f.dataset());
    };
    hm.afterPost = [this](db::Dataset &row) { RowPosted(row); };
    hm.onPostError = [this](db::Dataset &row, const db::DbError &e) { return PostError(row, e); };
    const auto guard = hm.beforeDelete;
    hm.beforeDelete = [this, guard](db::Dataset &row) {
        if (guard)
            guard(row);
        RowDeleting(row);
    };
    hm.afterDelete = [this](db::Dataset &row) { RowDeleted(row); };
}

// ---- the rows ----------------------------------------------------------------------------

void PackageRules::NewRow(db::Dataset &row)
{
    PickedRow = 0;
    PickedCol = 0;
    PickedFromList = "N";
    row["M_QTY"].setValue(1.0);
}

void PackageRules::CodeTyped(db::Dataset &row)
{
    const QString code = row["M_HMPLUCODE"].asString();
    if (PickedFromList == "Y") {
        db::Table &pick = m_dm.tblStock2();
        PickedRow = int(pick["M_CS_ROW"].asInteger());
        PickedCol = int(pick["M_CS_COL"].asInteger());
    } else {
        const auto type = db::rows(m_dm.CoStockDB,
                                   "SELECT M_TYPE, M_CS FROM MAS_STOCK WHERE M_PLUCODE = ? "
                                   "AND M_CS_ROW = 0 AND M_CS_COL = 0",
                                   {code});
        if (!type.empty() && type.front().value(0).toString() == "CS" &&
            !type.front().value(1).toString().trimmed().isEmpty() && attributeSizeGrid) {
            row.cancel();
            attributeSizeGrid(code);
            throw db::Abort{};
        }
    }
    // the pick list's own rule decides which items may be components
    const auto found = db::rows(m_dm.CoStockDB,
                                "SELECT M_LINKCODE, M_PLULINKID FROM MAS_STOCK WHERE M_PLUCODE = ? AND M_CS_ROW = ? "
                                "AND M_CS_COL = ? AND " +
                                    ComponentPickFilter(m_dm.switches().PACKAGE_WITH_PLU_PRICE),
                                {code, PickedRow, PickedCol});
    if (found.empty()) {
        ui::Dialogs::instance().message(SkuNotFoundMessage, ui::MsgType::Error, ui::Ok);
        throw db::Abort{};
    }
    const db::Table &item = *m_dm.tblStock;
    row["M_PLUCODE"].setValue(item["M_PLUCODE"].asString());
    row["M_LINKCODE"].setValue(item["M_LINKCODE"].asString());
    row["M_PLULINKID"].setValue(item["M_PLULINKID"].asString());
    row["M_HMLINKCODE"].setValue(found.front().value(0).toString());
    row["M_HMPLULINKID"].setValue(found.front().value(1).toString());
    row["M_QTY"].setValue(1.0);
}

void PackageRules::log(const QString &action, const db::Dataset &row) const
{
    const db::Table &item = *m_dm.tblStock;
    const auto component = db::rows(m_dm.CoStockDB, "SELECT M_COLOR, M_SIZE FROM MAS_STOCK WHERE M_PLULINKID = ?",
                                     {row["M_HMPLULINKID"].asString()});
    const QString attribute = component.empty() ? QString() : component.front().value(0).toString();
    const QString size = component.empty() ? QString() : component.front().value(1).toString();
    TryWriteActivityLog("#3  ", CurrentSession().UserCode(),
                        caption.isEmpty() ? QStringLiteral("Product Master->Packaging") : caption, action, AppPath,
                        item["M_PLUCODE"].asString() + " " + item["M_COLOR"].asString() + " " +
                            item["M_SIZE"].asString() + " # " + row["M_HMPLUCODE"].asString() + " " + attribute +
                            " " + size);
}

int PackageRules::componentCount() const
{
    return db::scalar(m_dm.CoStockDB, "SELECT COUNT(*) FROM MAS_STOCK_HM WHERE M_PLULINKID = ?",
                      {m_dm.tblStock->fieldByName("M_PLULINKID").asString()})
        .toInt();
}

void PackageRules::RowPosted(db::Dataset &row)
{
    log("Post", row);
    db::Table &item = *m_dm.tblStock;
    const QString key = item["M_PLULINKID"].asString();
    const QString component = row["M_HMPLULINKID"].asString();
    const bool reset = componentCount() >= 2 && item["M_COST_EFFECT"].asString() == "T";
    if (reset)
        db::exec(m_dm.CoStockDB, "UPDATE MAS_STOCK SET M_COST_EFFECT = 'F', M_UPDATE = 'NOW' WHERE M_PLULINKID = ?",
                 {key});
    else
        db::exec(m_dm.CoStockDB, "UPDATE MAS_STOCK SET M_UPDATE = 'NOW' WHERE M_PLULINKID = ?", {key});
    item.refresh();
    row.locate("M_HMPLULINKID", component);
    if (reset) {
        ui::Dialogs::instance().message(CostDivideResetMessage, ui::MsgType::Warning, ui::Ok);
        if (costEffectReset)
            costEffectReset();
    }
}

db::ErrorAction PackageRules::PostError(db::Dataset &, const db::DbError &error)
{
    if (error.code() == db::KeyViolationCode) {
        ui::Dialogs::instance().message(SkuLinkedMessage, ui::MsgType::Error, ui::Ok);
        return db::ErrorAction::Abort;
    }
    return db::ErrorAction::Fail;
}

void PackageRules::RowDeleting(db::Dataset &row)
{
    if (!UserHasAccess("DELMAS")) {
        ui::Dialogs::instance().message(PackageDeleteDeniedMessage, ui::MsgType::Error, ui::Cancel);
        throw db::Abort{};
    }
    log("Delete", row);
}

void PackageRules::RowDeleted(db::Dataset &)
{
    db::Table &item = *m_dm.tblStock;
    if (item.isEmpty())
        return;
    item.edit();
    item["M_UPDATE"].setValue(Now());
    item.post();   // every check and write of an item save
}

// ---- the package -------------------------------------------------------------------------

bool PackageRules::SetCostInDocument(bool ticked)
{
    db::Table &item = *m_dm.tblStock;
    if (ticked && componentCount() > 1) {
        ui::Dialogs::instance().message(OneToOneMessage, ui::MsgType::Error, ui::Cancel);
        ticked = false;
    }
    if (item["M_COST_EFFECT"].asString() != (ticked ? "T" : "F")) {
        item.edit();
        item["M_COST_EFFECT"].setValue(QString(ticked ? "T" : "F"));
        item.post();
    }
    return ticked;
}

bool PackageRules::CalculateCost()
{
    db::Table &item = *m_dm.tblStock;
    const QString type = item["M_TYPE"].asString();
    if (type != "HM" && type != "CP") {
        ui::Dialogs::instance().message(NotAPackageMessage, ui::MsgType::Error, ui::Cancel);
        return false;
    }
    std::vector<double> totals;
    for (const db::Row &r : db::rows(m_dm.CoStockDB,
                                     "SELECT H.M_QTY, S.M_UNITCOST FROM MAS_STOCK_HM H "
                                     "LEFT JOIN MAS_STOCK S ON S.M_PLULINKID = H.M_HMPLULINKID "
                                     "WHERE H.M_PLULINKID = ?",
                                     {item["M_PLULINKID"].asString()}))
        totals.push_back(TotalCost(r.value(0).toDouble(), r.value(1).toDouble()));
    const double sum = SumFixed4(totals);
    m_dm.tblStockHM->refresh();
    if (ui::Dialogs::instance().message("Package Cost Is " + db::formatFloat(COS_PICTURE, sum) +
                                            "\r\nDo you Want To Save It Into The Unit Cost ?",
                                        ui::MsgType::Confirmation, ui::Yes | ui::No) != ui::Yes)
        return true;
    item.edit();
    item["M_UNITCOST"].setValue(
        RoundValue(CosRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION, sum));
    item.post();
    m_dm.tblStockHM->first();
    return true;
}

double PackageRules::PriceAtLevel(const QString &level, std::vector<ComponentPrice> *out) const
{
    std::vector<double> totals;
    const QString key = m_dm.tblStock->fieldByName("M_PLULINKID").asString();
    for (const db::Row &r : db::rows(m_dm.CoStockDB,
                                     "SELECT M_HMPLULINKID, M_QTY FROM MAS_STOCK_HM WHERE M_PLULINKID = ? "
                                     "ORDER BY M_HMPLULINKID",
                                     {key})) {
        ComponentPrice c;
        c.key = r.value(0).toString();
        c.qty = r.value(1).toDouble();
        const auto price = db::rows(m_dm.CoStockDB,
                                    "SELECT M_PRICE FROM MAS_STOCK_PRICE WHERE M_PLULINKID = ? AND M_LEVEL = ? "
                                    "ORDER BY M_QTY, M_OFQTY",
                                    {c.key, level});
        c.unitPrice = price.empty() ? 0.0 : RoundValue(AmtRoundDigits, RoundNearest, true, price.front().value(0).toDouble());
        c.totalPrice = RoundValue(AmtRoundDigits, RoundNearest, true, c.qty * c.unitPrice);
        totals.push_back(c.totalPrice);
        if (out)
            out->push_back(c);
    }
    return SumFixed4(totals);
}
