/*
 * Builds the receive window and runs its two jobs: fetching archives over FTP and importing the
 * exchange files that wait in the template folder. FtpRecv runs the transfer and then
 * ImportWaiting; Data In runs ImportWaiting alone. Both handlers hold m_busy for the whole job,
 * and ImportWaiting neither tests nor sets it, so a new caller has to do that itself.
 */
#include "dlg_FTPRecv.h"

#include "StoreExchangeRun.h"

#include "platform/files/Workbook.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>

TdlgFTPRecv::TdlgFTPRecv(db::Database stk, db::Database app, const QString &userCode, QWidget *parent)
    : TExchangeDialog("FTP_RECV", parent), m_stk(stk), m_app(app), m_userCode(userCode)
{
    setObjectName("dlgFTPRecv");
    setWindowTitle("FTP Receive");
    auto *layout = new QVBoxLayout(this);
    auto *split = new QSplitter(Qt::Horizontal, this);
    pages = ui::make<QStackedWidget>(split, "PageControl1");

    QFormLayout *form = makeSettingsPage();
    // Display only here: bbtnRecvClick passes m_settings to the job and does not read these
    // fields, so an edit would have no effect.
    for (QWidget *w : QList<QWidget *>{edtFtpServer, edtFtpUser, edtFtpPwd, edtFtpFolder, cbPassive})
        w->setEnabled(false);
    Memo_Ftp = ui::make<QPlainTextEdit>(pageSettings, "Memo_Ftp");
    Memo_Ftp->setReadOnly(true);
    form->addRow(Memo_Ftp);
    pages->addWidget(pageSettings);
    pages->addWidget(makeLogPage());

    ListBox_FileList = ui::make<QListWidget>(split, "ListBox_FileList");
    split->addWidget(pages);
    split->addWidget(ListBox_FileList);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    makeMessageBars();
    layout->addWidget(LabelMsg);
    bbtnRecv = ui::makeButton(this, "bbtnRecv", "FtpRecv");
    bbtnDataIn = ui::makeButton(this, "bbtnDataIn", "Data In");
    bbtnLog = ui::makeButton(this, "bbtnLog", "Log");
    bbtnClose = ui::makeButton(this, "bbtnClose", "Close");
    layout->addLayout(ui::buttonRow({bbtnRecv, bbtnDataIn, bbtnLog, bbtnClose}));
    layout->addWidget(StatusBar1);
    resize(760, 420);

    connect(bbtnRecv, &QPushButton::clicked, this, [this] { bbtnRecvClick(); });
    connect(bbtnDataIn, &QPushButton::clicked, this, [this] { bbtnDataInClick(); });
    connect(bbtnLog, &QPushButton::clicked, this, [this] { bbtnLogClick(); });
    connect(bbtnClose, &QPushButton::clicked, this, &QDialog::close);

    loadSettings();
}

bool TdlgFTPRecv::Prepare(const QString &letter, const QString &)
{
    // The store argument is ignored, since the receive handles the waiting files by kind and not
    // by store.
    return Start(letter);
}

void TdlgFTPRecv::ShowReceive(const QString &letter, const QString &store)
{
    if (Prepare(letter, store))
        exec();
}

void TdlgFTPRecv::ImportWaiting()
{
    const QString tpl = m_settings.templateFolder;
    // The names are taken once, before the loop, so a file that arrives during the import waits
    // for the next run.
    const QStringList names = stocktake::ReceivedFiles(tpl, DocumentKind);
    ListBox_FileList->clear();
    ListBox_FileList->addItems(names);
    if (!names.isEmpty())
        pages->setCurrentWidget(pageLog);
    stocktake::ImportContext ctx;
    ctx.stk = m_stk;
    ctx.app = m_app;
    ctx.defaultStore = DEFAULT_STORE;
    ctx.userCode = m_userCode;
    // Timed messages go through AddLog; the others are appended to the memo exactly as they come.
    ctx.log = [this](const QString &text, bool timed) {
        if (timed)
            AddLog(text);
        else
            MemoLog->appendPlainText(text);
    };
    // The import occupies the window's own thread, so it needs this callback to let window events
    // through.
    ctx.step = [this] { ui::pumpUnderRun(this); };
    ui::RunGuard run(this);
    for (const QString &name : names) {
        LabelMsg->setText(name);
        // Set again for each file, so a long batch does not give its last file the start time of
        // the first.
        ctx.now = QDateTime::currentDateTime();
        stocktake::ImportReceivedFile(ctx, tpl, DocumentKind, name);
    }
    LabelMsg->setText(QString());
    // the guard gives the commands back as the import ends
}

void TdlgFTPRecv::bbtnRecvClick()
{
    if (m_busy || !ui::confirm("Are you sure want to [FtpRecv] ?"))
        return;
    m_busy = true;
    // Stays alive until the method returns, so it also spans ImportWaiting, which puts a second
    // guard on the same window.
    ui::RunGuard run(this);
    Memo_Ftp->clear();
    ListBox_FileList->clear();
    pages->setCurrentWidget(pageLog);

    stocktake::ReceiveJob job;
    job.settings = m_settings;
    job.appPath = AppPath;
    job.letter = DocumentKind;
    job.timeoutSeconds = timeoutSeconds;
    stocktake::ReceiveResult result;
    // The work borrows job and result by reference, and result is read below, so runTransfer must
    // not return before the work has ended. The text callback touches widgets and therefore has to
    // run on the window's thread.
    runTransfer([&result, &job](const LogSink &log) { result = stocktake::RunReceive(job, log); },
                [this](const QString &text) {
                    AddLog(text);
                    Memo_Ftp->appendPlainText(text);
                });

    // Runs even when the connection failed, so files left from an earlier receive are still
    // imported; the connection error is shown afterwards.
    ImportWaiting();
    m_busy = false;
    if (!result.connected)
        ui::showError(result.error);
}

void TdlgFTPRecv::bbtnDataInClick()
{
    if (m_busy || !ui::confirm("Are you sure want to [Data In]?"))
        return;
    m_busy = true;
    ImportWaiting();
    m_busy = false;
}

void TdlgFTPRecv::bbtnLogClick()
{
    pages->setCurrentWidget(pages->currentWidget() == pageLog ? pageSettings : pageLog);
}

