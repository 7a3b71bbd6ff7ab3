#pragma once
// "Other Cost Per Unit": the other cost of every line of one receiving note,
// typed per unit or as the line's total, in one database transaction that
// OK commits (with the lines' tax and the header totals brought up to date)
// and Cancel or the close box rolls back. While it is open the note's lines
// are held: a posting of the note from elsewhere waits, then fails.
#include "platform/db/Table.h"
#include "platform/ui/ModalDialog.h"

#include <memory>
#include <set>

class QPushButton;
class QTableView;
class TdmReceiving;

class TdlgOtherCostUnit : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgOtherCostUnit(TdmReceiving &dm, QWidget *parent = nullptr);
    ~TdlgOtherCostUnit() override;

    // Shows the lines of the note modally inside one transaction; true when
    // OK committed the changes.
    bool ShowDocument(const QString &id);

    db::Table &Table1() { return *m_table; }
    QTableView *wwDBGrid1 = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;
    // A button (not the close box) closed the dialog.
    bool ClosedByButton = false;

    void btnOKClick();
    void btnCancelClick();
    // Ctrl+Delete in the grid: the current line goes, with its serials.
    void DeleteCurrentLine();

private:
    void wireFields();
    TdmReceiving &m_dm;
    QString m_id;
    std::unique_ptr<db::Table> m_table;
    std::set<int> m_changed;   // lines whose figures changed
    bool m_writing = false;    // one field handler writes the other's field
};
