#pragma once
// "Receiving Transit Log": the sends and reverses of receiving notes into
// transit, by the day they happened, the user and the kind of action.
#include "ReceivingTransit.h"

#include "platform/ui/ModalDialog.h"

class QComboBox;
class QDateEdit;
class QPushButton;
class QTableWidget;

class TdlgTransitLog : public ui::ModalDialog {
public:
    // stk: where the log is; app: the users offered.
    TdlgTransitLog(db::Database stk, db::Database app, QWidget *parent = nullptr);

    // ---- handlers ----
    void BitBtn1Click();   // "OK": the filter of the controls

    // ---- controls ----
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QComboBox *cbUser = nullptr;     // "Transit By": empty or a user code
    QComboBox *cbType = nullptr;     // "Transit Type": empty, "SEND TRANSIT", "REVERSE TRANSIT"
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
    QTableWidget *wwDBGrid1 = nullptr;

    const std::vector<receiving::TransitLogRow> &rows() const { return m_rows; }

private:
    db::Database m_stk;
    std::vector<receiving::TransitLogRow> m_rows;
};
