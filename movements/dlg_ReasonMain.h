#pragma once
// "Reason Maintenance": the stock adjustment's reason list in a read-only
// grid, with one edit box for the text, a navigator and Close. Opened from
// the adjustment window's folder bar ("Others", "Reason").
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/ui/ModalDialog.h"

#include <memory>

class QPushButton;
class QTableView;
class TDBEdit;
class TDBNavigator;

class TdlgReasonMain : public ui::ModalDialog {
    Q_OBJECT
public:
    // app: the adjustment's application connection; user: the log lines' user.
    TdlgReasonMain(db::Database app, const QString &user, QWidget *parent = nullptr);
    ~TdlgReasonMain() override;

    db::Table &tblReason() { return *m_table; }
    QTableView *wwDBGrid1 = nullptr;
    TDBEdit *DBEdit2 = nullptr;
    TDBNavigator *wwDBNavigator1 = nullptr;
    QPushButton *BitBtn2 = nullptr;   // "Close"

    // A click on a column title orders the list by that column.
    void wwDBGrid1TitleButtonClick(const QString &fieldName);

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    QString m_user;
    std::unique_ptr<db::Table> m_table;
};

namespace movements {
// What the adjustment window's folder bar calls for its "Reason" item: the
// reason window, modal, over the window's application connection.
void OpenReasonMaintenance(db::Database app, const QString &user, QWidget *parent);
} // namespace movements
