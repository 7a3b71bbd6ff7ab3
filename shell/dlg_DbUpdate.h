#pragma once
// Database Upgrade: runs the upgrade lists over the ten databases of this
// machine (application, history, stock, system and temporary, the four empty
// template databases and the trading database), logging every step in its
// window and, at the end of each run, in the day's upgrade log file.
#include "platform/ui/ModalDialog.h"

#include <QList>
#include <vector>

#include "DbUpgrade.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;
class TSideBar;

class TdlgDbUpdate : public ui::ModalDialog {
    Q_OBJECT
public:
    // The lists are read from schemaDir (the program folder's "schema" by
    // default). Throws std::runtime_error "Cannot create " + folder when the
    // log folder cannot be made.
    explicit TdlgDbUpdate(const QString &schemaDir = QString());
    ~TdlgDbUpdate() override;

    TSideBar *PanelSide = nullptr;
    QStackedWidget *PageControl1 = nullptr;
    QPlainTextEdit *MemoLog = nullptr;     // the log page
    QList<QListWidget *> ItemLists;        // one page per database, in upgrade order
    QList<QLabel *> LocationPanels;        // the location under each list

    // Side-bar panels: the five visible databases and "Upgrade [LOG]" show
    // their page; "Start [UPGRADE]" and "Close" run or close.
    void PanelLogClick(const QString &panel);
    void PanelStartClick(const QString &panel);

    QString LogFileName() const { return m_logFile; }
    bool Running() const { return m_running; }
    const std::vector<UpgradeTarget> &Targets() const { return m_targets; }

protected:
    void FormClose(bool &canClose) override;

private:
    void panelClicked(int index);
    void writeLog(const QString &line);
    void runUpgrade();
    void appendLogFile();

    QString m_schemaDir;
    QString m_logFile;
    std::vector<UpgradeTarget> m_targets;
    bool m_running = false;
    int m_logged = 0;   // characters of the memo already in the log file
};

extern TdlgDbUpdate *dlgDbUpdate;
