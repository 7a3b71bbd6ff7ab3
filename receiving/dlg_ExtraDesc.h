#pragma once
// "Extra": the remark texts of one code (the receiving lines' "RECEIV"), in
// a grid typed in place with a navigator; each row is written when it is
// posted. It works on the program's own application connection.
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/ui/ModalDialog.h"

#include <memory>

class QTableView;
class QToolButton;
class TDBNavigator;

class TdlgExtraDesc : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgExtraDesc(db::Database app, QWidget *parent = nullptr);
    ~TdlgExtraDesc() override;

    // Prepares the texts of the code without showing the dialog.
    void Prepare(const QString &code);
    // Prepares and shows the dialog modally.
    void ShowCode(const QString &code);

    db::Table &wwTable1() { return *m_table; }
    QTableView *wwDBGrid1 = nullptr;
    TDBNavigator *wwDBNavigator1 = nullptr;
    QToolButton *btnPriorTen = nullptr, *btnNextTen = nullptr, *btnClose = nullptr;

private:
    void moveBy(int rows);
    std::unique_ptr<db::Table> m_table;
    QString m_code;
};
