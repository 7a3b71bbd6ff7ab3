#pragma once
// "Packing status info": the held delivery orders of a store with their
// packing state, narrowed to one state on request, coloured by it.
#include "platform/db/Connection.h"
#include "platform/ui/ModalDialog.h"

#include <QColor>
#include <QString>
#include <vector>

class QComboBox;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace sales {
// A held document of the packing list.
struct PackingListRow {
    QString refNo, date, customer, customerDesc, remark, status, packStatus, user, lastUpdate;
    double qty = 0, total = 0;
    QString settle;   // the code: N, R, L, C
};
// The store's held documents of the letter ordered by number; `settle`
// empty: every packing state.
std::vector<PackingListRow> PackingList(db::Database stk, db::Database app, const QString &letter,
                                        const QString &store, const QString &settle = QString());
// The row colour of a packing state: R blue, L red, C gray; invalid (the
// normal colour) otherwise.
QColor PackingColour(const QString &settle);
} // namespace sales

class TdlgIntrBillNoteInfo : public ui::ModalDialog {
    Q_OBJECT
public:
    TdlgIntrBillNoteInfo(db::Database stk, db::Database app, QWidget *parent = nullptr);
    // Lists the held documents of the letter ("D") and store; `show` shows modally.
    void ShowList(const QString &kind, const QString &storeCode, bool show = true);
    void SBtnRenameClick();

    QTabWidget *PageControl1 = nullptr;
    QTableWidget *wwDBGrid2 = nullptr;
    QComboBox *wwDBComboBox1 = nullptr, *wwDBComboBox2 = nullptr;
    QPushButton *SBtnRename = nullptr, *cxButton2 = nullptr;

private:
    void fill();
    db::Database m_stk, m_app;
    QString m_kind, m_store, m_settle;
};
