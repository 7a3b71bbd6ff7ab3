#pragma once
// What the user-group and user windows share: building their grids and
// data-aware edits, the texts of the maintenance pattern, and the listing
// base that writes its own default layout when no template is installed.
#include "platform/db/Dataset.h"
#include "platform/report/Report.h"
#include "platform/ui/DatasetModel.h"
#include "shell/dlg_Report.h"
#include "shell/frm_FileMain.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <memory>
#include <utility>
#include <vector>

class QTableView;

inline const QString CodeExistsMessage = QStringLiteral("Found !\r\nCode already exist.");
inline const QString DeleteDeniedText = QStringLiteral("Delete Denied !\n\rUser not allow delete record.");
inline const QString RollBackMessage = QStringLiteral("The database will be roll back.");

// A master row deleted together with its dependent rows in one transaction:
// Begin, from the row's BeforeDelete, opens the transaction and deletes the
// dependent rows; Commit, from AfterDelete, makes it all final; Rollback (or a
// new Begin) undoes it when the row's own delete failed.
class TCascadeDelete {
public:
    // Shows the error and throws db::Abort when a dependent delete fails.
    void Begin(const std::vector<db::Database> &connections, const QString &code,
               const std::vector<std::pair<db::Query *, QString>> &statements);
    // False, with the error shown, when the commit failed (nothing was deleted).
    bool Commit();
    void Rollback() { m_transaction.reset(); }
    const QString &code() const { return m_code; }

private:
    std::unique_ptr<db::Transaction> m_transaction;
    QString m_code;
};

// A read-only grid over the dataset on `parent`, with bold titles and
// alternating rows; the model is owned by the grid.
QTableView *MakeBrowseGrid(QWidget *parent, const QString &name, db::Dataset &dataset,
                           std::vector<ui::GridColumn> columns, bool editable = false);
// The model of such a grid.
ui::DatasetModel *GridModel(QTableView *grid);

TDBEdit *MakeDBEdit(QWidget *parent, const QString &name, db::Dataset &dataset, const QString &field,
                    bool upperCase = false);

// A typed rate (discount or commission percentage) stored rounded to the
// rate digits and shown with the rate picture.
void SetRateField(db::Field &field);

// Listing of a security window: section name, template file in the LISTING
// folder, and the title and columns of the default layout.
class TdlgSecurityListing : public TdlgReport {
    Q_OBJECT
public:
    TdlgSecurityListing(const QString &section, const QString &templateFile, const QString &title,
                        std::vector<report::Column> columns, db::Dataset *dataset,
                        QWidget *parent = nullptr);

protected:
    bool CreateTemplateWhenMissing(const QString &defaultFile) override;

private:
    QString m_templateFile, m_title;
    std::vector<report::Column> m_columns;
};
