/*
 * Shows the upgrade lists of the databases on stacked pages beside a side bar, and runs the
 * upgrade with a log. The constructor loads the targets and builds a page and a side-bar entry for
 * each, in the same order, because pages are later found by position. A click goes through
 * panelClicked either to a page change or to start and close. During a run the upgrader's lines
 * pass through writeLog into MemoLog, which also pumps events, so m_running guards against a
 * second start or a close. The log file is written at the end of a run, from the memo's text.
 */
#include "dlg_DbUpdate.h"

#include "Clock.h"
#include "Settings.h"
#include "SideBar.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextCursor>
#include <QVBoxLayout>
#include <stdexcept>

TdlgDbUpdate *dlgDbUpdate = nullptr;

namespace {
// Side-bar panels of the five visible databases, then the hidden ones, in
// upgrade order; the page of target i is i + 1 (page 0 is the log).
const char *const TargetPanels[] = {"PanelApp", "PanelHis", "PanelStk", "PanelSys", "PanelTmp",
                                    "PanelZeroApp", "PanelZeroHis", "PanelZeroStk", "PanelZeroSys", "PanelTrading"};
} // namespace

TdlgDbUpdate::TdlgDbUpdate(const QString &schemaDir)
    : m_schemaDir(schemaDir.isEmpty() ? os::joinPath(AppPath, QStringLiteral("schema")) : schemaDir)
{
    dlgDbUpdate = this;
    setObjectName("dlgDbUpdate");
    setWindowTitle("Database Upgrade");

    PanelSide = new TSideBar(TSideBar::Style::Panels, this);
    PanelSide->setTitle("Database Upgrade");
    PanelSide->setFixedWidth(190);
    PageControl1 = ui::make<QStackedWidget>(this, "PageControl1");

    MemoLog = ui::make<QPlainTextEdit>(this, "MemoLog");
    MemoLog->setReadOnly(true);
    MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    PageControl1->addWidget(MemoLog);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 8);
    layout->addWidget(PanelSide);
    layout->addWidget(PageControl1, 1);
    setFixedClientSize(900, 560);

    // 1. The log file of the day the dialog was opened.
    const QString folder = os::joinPath(AppPath, QStringLiteral("Data/LOG/DbUpgrade"));
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create " + folder).toStdString());
    // The name holds two digits each of year, month and day and is fixed here, so a run that
    // passes midnight still writes to the file of the day of opening. Dialogs opened on the same
    // day append to one file.
    m_logFile = os::joinPath(folder, "Log_" + Now().toString("yyMMdd") + ".txt");
    MemoLog->clear();
    writeLog("Welcome to Kivo Database Upgrade.");
    writeLog(DbUpgrader::timeStamp());

    // 3. The databases, their lists and locations.
    QStringList faults;
    // Faults in the lists are written to the log and do not stop the dialog from opening.
    m_targets = UpgradeTargets(AppPath, m_schemaDir, &faults);
    for (const QString &fault : faults)
        writeLog("- " + fault);
    if (!QFileInfo(m_schemaDir).isDir())
        writeLog("- Upgrade lists not found: " + m_schemaDir);

    // Target i takes its names from TargetPanels[i], so UpgradeTargets must give its targets in
    // that order and no more of them than the array has names.
    for (size_t i = 0; i < m_targets.size(); ++i) {
        const UpgradeTarget &t = m_targets[i];
        auto *page = new QWidget(this);
        // Adding 5 skips the word Panel: PanelApp gives lstApp here and lblLocationApp below.
        auto *list = ui::make<QListWidget>(page, QStringLiteral("lst%1").arg(TargetPanels[i] + 5));
        list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // simplified() folds line breaks and runs of blanks, so a statement of several lines takes
        // one row of the list.
        for (const UpgradeItem &item : t.items)
            list->addItem(item.number + "^" + item.statement.simplified());
        auto *location = ui::make<QLabel>(page, QStringLiteral("lblLocation%1").arg(TargetPanels[i] + 5));
        location->setText(t.location);
        location->setFrameShape(QFrame::StyledPanel);
        location->setMinimumHeight(26);
        location->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto *box = new QVBoxLayout(page);
        box->setContentsMargins(0, 8, 0, 0);
        box->addWidget(list, 1);
        box->addWidget(location);
        PageControl1->addWidget(page);
        ItemLists << list;
        LocationPanels << location;

        QLabel *panel = PanelSide->addEntry(TargetPanels[i], t.panel);
        // A hidden target still gets its entry and page, which keeps the indexes of entries, pages
        // and targets in step.
        panel->setVisible(t.visible);
    }
    PanelSide->addGap();
    PanelSide->addEntry("PanelLog", "Upgrade [LOG]");
    PanelSide->addGap();
    PanelSide->addEntry("PanelStart", "Start [UPGRADE]");
    PanelSide->addEntry("PanelClose", "Close");
    connect(PanelSide, &TSideBar::clicked, this, &TdlgDbUpdate::panelClicked);

    // 2. The log page first.
    PageControl1->setCurrentWidget(MemoLog);
    // The log, start and close entries are the last three, and gaps are not counted: with ten
    // targets there are 13 entries, and 13 - 3 = 10 is the one after targets 0 to 9.
    PanelSide->mark(PanelSide->count() - 3);   // "Upgrade [LOG]"
}

TdlgDbUpdate::~TdlgDbUpdate()
{
    if (dlgDbUpdate == this)
        dlgDbUpdate = nullptr;
}

// Start and Close are commands without a page, so they do not take the mark.
void TdlgDbUpdate::panelClicked(int index)
{
    const QString name = PanelSide->entry(index)->objectName();
    if (name == "PanelStart" || name == "PanelClose")
        PanelStartClick(name);
    else
        PanelLogClick(name);
}

void TdlgDbUpdate::PanelLogClick(const QString &panel)
{
    QLabel *entry = PanelSide->entry(panel);
    if (!entry)
        return;
    if (panel == "PanelLog") {
        PageControl1->setCurrentWidget(MemoLog);
    } else {
        // Page 0 is the log, so PanelStk at position 2 shows page 3.
        for (int i = 0; i < int(std::size(TargetPanels)); ++i)
            if (panel == TargetPanels[i])
                PageControl1->setCurrentIndex(i + 1);
    }
    // mark takes an index while the caller has a name, so the entry's position is looked up.
    for (int i = 0; i < PanelSide->count(); ++i)
        if (PanelSide->entry(i) == entry)
            PanelSide->mark(i);
}

void TdlgDbUpdate::PanelStartClick(const QString &panel)
{
    // Events are pumped while the upgrade runs, so this can be entered again before the first call
    // has returned.
    if (m_running)
        return;
    if (panel == "PanelClose") {
        reject();
        return;
    }
    if (ui::Dialogs::instance().message("Are you sure want to Start [UPGRADE] ?", ui::MsgType::Confirmation,
                                        ui::Yes | ui::No) != ui::Yes)
        return;
    m_running = true;
    PageControl1->setCurrentWidget(MemoLog);
    {
        ui::RunGuard run(this);
        runUpgrade();
    }
    m_running = false;
}

void TdlgDbUpdate::runUpgrade()
{
    {
        // One upgrader serves the targets in order; an exception that leaves upgrade skips the
        // targets after it, and disconnect still follows.
        DbUpgrader upgrader([this](const QString &line) { writeLog(line); });
        try {
            for (const UpgradeTarget &target : m_targets)
                upgrader.upgrade(target);
        } catch (const std::exception &e) {
            // Anything but a database error ends the run, said in the log.
            writeLog("- " + QString::fromUtf8(e.what()));
        }
        upgrader.disconnect();
    }
    writeLog("<");
    writeLog("<  End <" + DbUpgrader::timeStamp());
    MemoLog->moveCursor(QTextCursor::End);
    MemoLog->ensureCursorVisible();
    // Comes last so that the closing lines reach the file too.
    appendLogFile();
}

void TdlgDbUpdate::writeLog(const QString &line)
{
    MemoLog->appendPlainText(line);
    // The window follows the run as it goes; clicks wait until it ends.
    ui::pumpUnderRun(this);
}

void TdlgDbUpdate::appendLogFile()
{
    // Only what the file does not hold yet: a second run in the same window
    // does not write the first run's lines again.
    const QString text = MemoLog->toPlainText();
    // m_logged counts the characters of the memo already in the file. If "a\nb" was written,
    // m_logged is 3; after "c" is added the text is "a\nb\nc", the rest is "\nc", and the leading
    // break goes because the file already ends its last line.
    QString fresh = text.mid(m_logged);
    if (fresh.startsWith('\n'))
        fresh.remove(0, 1);
    QFile file(m_logFile);
    // On failure m_logged stays as it was, so the next run in this window tries these lines again.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        writeLog("- Cannot write " + m_logFile);
        return;
    }
    file.write((fresh.replace('\n', "\r\n") + "\r\n").toUtf8());
    // Taken from the memo's own text, where a line break is one character, and not from fresh,
    // which has grown by the carriage returns.
    m_logged = int(text.size());
}

void TdlgDbUpdate::FormClose(bool &canClose)
{
    // A close request can arrive while a run pumps events; the run still writes to this dialog's
    // widgets, so it must stay open.
    if (m_running)
        canClose = false;
}
