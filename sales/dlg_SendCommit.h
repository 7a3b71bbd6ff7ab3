#pragma once
// "Send Commit": rebuilds the outgoing commitments of the machine's default
// store (RebuildCommitOut) after a question, writing its running log.
#include "platform/db/Connection.h"
#include "platform/ui/ModalDialog.h"

#include <QDateTime>
#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace sales {
extern const QString StartQuestion;   // "Are you sure want to START ?"
}

class TdlgSendCommit : public ui::ModalDialog {
    Q_OBJECT
public:
    TdlgSendCommit(db::Database sys, db::Database stk, QWidget *parent = nullptr);
    void BtnStartClick();

    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *BtnStart = nullptr;
    // the clock of the log's end line (tests); empty: the system's
    std::function<QDateTime()> clock;

private:
    db::Database m_sys, m_stk;
};
