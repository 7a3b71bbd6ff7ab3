/*
 * Shared building blocks for the security windows: browse grids, data-bound edits, rate fields,
 * printed listings and cascading deletes. A delete takes two calls: Begin runs the statements and
 * leaves the transaction open in the object, and Commit ends it.
 */
#include "SecurityMaster.h"

#include "platform/ui/Dialogs.h"

#include "platform/os/Paths.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>

QTableView *MakeBrowseGrid(QWidget *parent, const QString &name, db::Dataset &dataset,
                           std::vector<ui::GridColumn> columns, bool editable)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(name);
    if (!editable)
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setAlternatingRowColors(true);
    // Widths arrive as character counts and become pixels: 10 characters at 7 pixels give 70. This
    // must come before the columns are moved into the model.
    const int ch = grid->fontMetrics().averageCharWidth();
    for (ui::GridColumn &c : columns)
        c.width *= ch;
    auto *model = new ui::DatasetModel(dataset, std::move(columns), grid);
    model->attach(grid);
    QHeaderView *titles = grid->horizontalHeader();
    titles->setSectionsClickable(true);
    QFont bold = titles->font();
    bold.setBold(true);
    titles->setFont(bold);
    return grid;
}

// Gives null when the grid has no model or one of another type.
ui::DatasetModel *GridModel(QTableView *grid)
{
    return qobject_cast<ui::DatasetModel *>(grid->model());
}

TDBEdit *MakeDBEdit(QWidget *parent, const QString &name, db::Dataset &dataset, const QString &field,
                    bool upperCase)
{
    auto *e = new TDBEdit(parent);
    e->setObjectName(name);
    e->setDataField(&dataset, field);
    e->setUpperCase(upperCase);
    return e;
}

void SetRateField(db::Field &field)
{
    field.setDisplayFormat(RatFormat);
    field.setEditFormat(RatFormat);
    // Empty text clears the field. Otherwise the whole text must be a number with a decimal point,
    // so "1,5" throws and the old value stays.
    field.onSetText = [](db::Field &f, const QString &text) {
        if (text.trimmed().isEmpty()) {
            f.clear();
            return;
        }
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        if (!ok)
            throw db::DatasetError("'" + text + "' is not a valid floating point value");
        f.setValue(RoundValue(RatRoundDigits, GENERAL_ROUNDING_METHOD, GENERAL_ROUNDING_CALCULATION,
                              value));
    };
}

TdlgSecurityListing::TdlgSecurityListing(const QString &section, const QString &templateFile,
                                         const QString &title, std::vector<report::Column> columns,
                                         db::Dataset *dataset, QWidget *parent)
    : TdlgReport(parent), m_templateFile(templateFile), m_title(title), m_columns(std::move(columns))
{
    ListingCreate(section, TemplateFolder(LISTING, "Listing"), templateFile, dataset);
}

bool TdlgSecurityListing::CreateTemplateWhenMissing(const QString &defaultFile)
{
    // A shipped template wins; only when none could be installed is a plain listing built from the
    // title and columns and saved under the same path.
    const QFileInfo target(defaultFile);
    if (InstallShippedTemplate(target.path(), "Listing", target.fileName()))
        return true;
    report::Template tpl = report::defaultListing(m_title, m_columns);
    tpl.name = QFileInfo(m_templateFile).completeBaseName();
    report::saveTemplate(tpl, os::nativePath(defaultFile));
    return true;
}

void TCascadeDelete::Begin(const std::vector<db::Database> &connections, const QString &code,
                           const std::vector<std::pair<db::Query *, QString>> &statements)
{
    m_code = code;
    // The transaction opens before the first statement, so all of them fall under it. On an error
    // it is dropped before the message appears, and Abort keeps the caller from going on.
    try {
        m_transaction = std::make_unique<db::Transaction>(connections);
        for (const auto &[query, sql] : statements) {
            query->close();
            query->setSql(sql);
            query->execSql();
        }
    } catch (const db::DbError &e) {
        m_transaction.reset();
        ui::showError(e.text() + "\r\n" + RollBackMessage);
        throw db::Abort{};
    }
}

bool TCascadeDelete::Commit()
{
    try {
        // Without an open transaction there is nothing to commit and the answer is still true.
        // Either way the object ends up empty, ready for another Begin.
        if (m_transaction)
            m_transaction->commit();
        m_transaction.reset();
        return true;
    } catch (const db::DbError &e) {
        m_transaction.reset();
        ui::showError(e.text() + "\r\n" + RollBackMessage);
        return false;
    }
}
