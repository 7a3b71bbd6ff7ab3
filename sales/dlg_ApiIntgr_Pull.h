#pragma once
// "Api Integration - Pull": the kinds of master data the integration service
// offers (the MAS_SETTINGS rows of section "API_INTEGRATION" whose key name
// matches "Mas_%"), listed trimmed and all ticked, with Tick, Un-Tick, Pull
// and Close. Pull asks for confirmation and fetches nothing: what a pull
// brings for each ticked kind is not defined for this dialog, so it writes
// nothing.
#include "platform/db/Connection.h"
#include "platform/ui/ModalDialog.h"

#include <QStringList>

class QListWidget;
class QPushButton;

extern const QString PullQuestionText;   // "Are you sure to Start [ PULL ] ?"

class TdlgApiIntgr_Pull : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgApiIntgr_Pull(db::Database app, QWidget *parent = nullptr);

    QListWidget *CheckListBox1 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr;

    void BitBtn1Click();   // Tick
    void BitBtn2Click();   // Un-Tick
    void BitBtn3Click();   // Pull
    // The listed kinds and which are ticked.
    QStringList Items() const;
    QStringList Ticked() const;

private:
    void tickAll(bool ticked);
};

// Registers the dialog for the main window's "Api-Integration - Pull".
void RegisterIntegrationPull();
