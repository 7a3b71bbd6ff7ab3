/*
 * Builds the common pages of an exchange window, runs its transfer on a worker thread and saves
 * the log page when the window closes. The settings page and the message bars must be made before
 * loadSettings, which fills their widgets. A folder error found there waits in m_startError until
 * Start shows it. While m_busy is set, reject, done and closeEvent all refuse to close.
 */
#include "ExchangeDialog.h"

#include "StoreExchangeRun.h"

#include "platform/files/Workbook.h"   // FileError
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>

TExchangeDialog::TExchangeDialog(const QString &dayLogKind, QWidget *parent)
    : QDialog(parent), m_dayLogKind(dayLogKind)
{
}

QFormLayout *TExchangeDialog::makeSettingsPage()
{
    pageSettings = new QWidget;
    auto *form = new QFormLayout(pageSettings);
    edtFtpServer = ui::makeEdit(pageSettings, "edtFtpServer");
    edtFtpUser = ui::makeEdit(pageSettings, "edtFtpUser");
    edtFtpPwd = ui::makeEdit(pageSettings, "edtFtpPwd");
    edtFtpPwd->setEchoMode(QLineEdit::Password);
    edtFtpFolder = ui::makeEdit(pageSettings, "edtFtpFolder");
    cbPassive = ui::makeCheckBox(pageSettings, "cbPassive", "Passive Mode");
    form->addRow("Ftp Server", edtFtpServer);
    form->addRow("User Name", edtFtpUser);
    form->addRow("Password", edtFtpPwd);
    form->addRow("Ftp Folder", edtFtpFolder);
    form->addRow(QString(), cbPassive);
    return form;
}

QWidget *TExchangeDialog::makeLogPage()
{
    pageLog = new QWidget;
    auto *logLayout = new QVBoxLayout(pageLog);
    logLayout->setContentsMargins(0, 0, 0, 0);
    MemoLog = ui::make<QPlainTextEdit>(pageLog, "MemoLog");
    MemoLog->setReadOnly(true);
    logLayout->addWidget(MemoLog);
    return pageLog;
}

void TExchangeDialog::makeMessageBars()
{
    LabelMsg = ui::makeLabel(this, "LabelMsg", QString());
    StatusBar1 = ui::make<QStatusBar>(this, "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
}

void TExchangeDialog::loadSettings()
{
    m_settings = stocktake::ReadExchangeSettings(AppPath);
    edtFtpServer->setText(m_settings.server);
    edtFtpUser->setText(m_settings.user);
    edtFtpPwd->setText(m_settings.password);
    edtFtpFolder->setText(m_settings.folder);
    cbPassive->setChecked(m_settings.passive);
    StatusBar1->showMessage(QDir::toNativeSeparators(m_settings.templateFolder));
    const QString other = m_dayLogKind == "FTP_SEND" ? QStringLiteral("FTP_RECV") : QStringLiteral("FTP_SEND");
    // The folders of both kinds are made, but a failure skips the second call, so the first error
    // is the one kept.
    m_startError = stocktake::MakeExchangeFolders(AppPath, m_settings.templateFolder, m_dayLogKind);
    if (m_startError.isEmpty())
        m_startError = stocktake::MakeExchangeFolders(AppPath, m_settings.templateFolder, other);
}

bool TExchangeDialog::Start(const QString &letter)
{
    if (!m_startError.isEmpty()) {
        ui::showError(m_startError);
        return false;
    }
    DocumentKind = letter;
    // The suffix is added to the title as it stands, so the window has to set its own title before
    // Start.
    if (letter == "T")
        setWindowTitle(windowTitle() + " | Stock TAKE");
    return true;
}

void TExchangeDialog::AddLog(const QString &text)
{
    MemoLog->appendPlainText(stocktake::LogLine(text));
    ui::pumpUnderRun(this);
}

void TExchangeDialog::runTransfer(const std::function<void(const LogSink &log)> &work, const LogSink &show)
{
    QPointer<TExchangeDialog> self(this);
    // the wait lets messages through: under the window's run whoever calls
    ui::RunGuard run(this);
    QEventLoop wait;
    // Capturing work by reference holds because this function does not return before the thread
    // has ended.
    QThread *worker = QThread::create([&work, self, show] {
        work([self, show](const QString &text) {
            // Queued to qApp, so show runs on the application's thread and may touch widgets; self
            // is tested at delivery because the window may be gone by then.
            QMetaObject::invokeMethod(qApp, [self, show, text] {
                if (self)
                    show(text);
            }, Qt::QueuedConnection);
        });
    });
    // Connected before start, so even a transfer that ends at once still stops the loop below.
    connect(worker, &QThread::finished, &wait, &QEventLoop::quit);
    worker->start();
    wait.exec();
    // finished is emitted just before the thread really ends, and deleting a QThread that is still
    // running aborts the program.
    worker->wait();
    delete worker;
    ui::pumpUnderRun(this);   // the last log lines
}

void TExchangeDialog::reject()
{
    if (!m_busy)
        QDialog::reject();
}

// Accepting and rejecting a QDialog both end here, so the log is saved whichever way the window
// closes.
void TExchangeDialog::done(int result)
{
    if (m_busy)
        return;
    // the day's log gets the whole log page in one write
    try {
        const QString text = MemoLog ? MemoLog->toPlainText() : QString();
        if (!text.isEmpty())
            stocktake::AppendDayLog(stocktake::DayLogPath(AppPath, m_dayLogKind, QDate::currentDate()),
                                    QString(text).replace('\n', "\r\n") + "\r\n");
        // Cleared only after the append succeeded, so a second close does not write the same lines
        // again. After a FileError the text stays on the page, and the window still closes.
        if (MemoLog)
            MemoLog->clear();
    } catch (const files::FileError &e) {
        ui::showError(e.message());
    }
    QDialog::done(result);
}

void TExchangeDialog::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
