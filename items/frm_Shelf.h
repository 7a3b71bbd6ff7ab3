#pragma once
// `TdlgShelfMain`, "Stock Shelf Maintenance": the shelf catalogue (code,
// description, other description) with a navigator. Closing it refreshes
// the item window's shelf list.
#include "platform/db/Table.h"
#include "platform/ui/ModalDialog.h"

class QTableView;
class TDBNavigator;
class TdmStock;

class TdlgShelfMain : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgShelfMain(TdmStock &dm, QWidget *parent = nullptr);
    ~TdlgShelfMain() override;

    db::Table &tblShelf() const { return *m_shelf; }
    QTableView *wwDBGrid1 = nullptr;
    TDBNavigator *wwDBNavigator1 = nullptr;

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    void log(const QString &kind, const QString &action, const QString &text);
    TdmStock &m_dm;
    db::Table *m_shelf = nullptr;
    QString m_deleting;
};
