#pragma once
// The installation's on-hand warning switches, set for a test and given
// back as it ends (they are program-wide and outlive the test otherwise).
#include "shell/Settings.h"

class OnHandSwitches {
public:
    // PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH and NOT_ACCEPT_THE_ITEM.
    OnHandSwitches(const QString &prompt, const QString &notAccept)
    {
        PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = prompt;
        NOT_ACCEPT_THE_ITEM = notAccept;
    }
    ~OnHandSwitches()
    {
        PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH = m_prompt;
        NOT_ACCEPT_THE_ITEM = m_notAccept;
    }
    OnHandSwitches(const OnHandSwitches &) = delete;
    OnHandSwitches &operator=(const OnHandSwitches &) = delete;

private:
    QString m_prompt = PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH, m_notAccept = NOT_ACCEPT_THE_ITEM;
};
