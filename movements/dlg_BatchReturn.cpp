/*
 * Lets the user choose a workbook of return rows, checks all of it and, if no error is found,
 * raises and posts the returns while logging each step. The upload handler drives everything: the
 * sheet is read into rows, the rows are checked into batch lines, and the lines go to the batch
 * run, which reports back through two callbacks for log text and progress. A failed check stops
 * before any document is made. Whatever the outcome of an upload, the log is saved if wanted and
 * the file name is cleared. The two tick boxes are remembered in Setup.ini between openings.
 */
#include "dlg_BatchReturn.h"

#include "dm_Movements.h"

#include "platform/db/Errors.h"
#include "platform/files/Workbook.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace movements;

TdlgBatchReturn::TdlgBatchReturn(TdmMovement &dm, std::function<void()> showInBox, QWidget *parent)
    : ui::ModalDialog(parent), m_dm(dm), m_showInBox(std::move(showInBox))
{
    setObjectName("dlgBatchReturn");
    setWindowTitle(BatchCaption);
    auto *layout = new QVBoxLayout(this);

    auto *file = new QHBoxLayout;
    file->addWidget(new QLabel("Excel workbook Filename:", this));
    edtFileName = ui::makeEdit(this, "edtFileName");
    file->addWidget(edtFileName, 1);
    cxBtnXls = ui::makeButton(this, "cxBtnXls", "...");
    cxBtnXls->setMaximumWidth(cxBtnXls->fontMetrics().averageCharWidth() * 6);
    file->addWidget(cxBtnXls);
    layout->addLayout(file);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setMaximumHeight(8);
    // The bar runs from 0 to 100 because the batch run reports its progress as a percentage.
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);

    memLog = new QPlainTextEdit(this);
    memLog->setObjectName("memLog");
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The style hint makes Qt pick another typewriter font where "Monospace" is not installed,
    // which keeps the log's columns aligned.
    QFont mono("Monospace");
    mono.setStyleHint(QFont::TypeWriter);
    memLog->setFont(mono);
    layout->addWidget(memLog, 1);

    auto *bottom = new QHBoxLayout;
    cbDeleteFile = ui::makeCheckBox(this, "cbDeleteFile", "Delete workbook after read");
    cbWriteLog = ui::makeCheckBox(this, "cbWriteLog", "Write to log file");
    bottom->addWidget(cbDeleteFile);
    bottom->addWidget(cbWriteLog);
    bottom->addStretch();
    cxBtnUpload = ui::makeButton(this, "cxBtnUpload", "Import");
    cxBtnUpload->setIcon(ui::themeIcon("document-import", QStyle::SP_ArrowDown));
    cxBtnClear = ui::makeButton(this, "cxBtnClear", "Clear All");
    cxBtnClear->setIcon(ui::themeIcon("edit-clear", QStyle::SP_DialogResetButton));
    cxBtnCancel = ui::makeButton(this, "cxBtnCancel", "Cancel");
    cxBtnCancel->setIcon(ui::themeIcon("window-close", QStyle::SP_DialogCancelButton));
    bottom->addWidget(cxBtnUpload);
    bottom->addWidget(cxBtnClear);
    bottom->addWidget(cxBtnCancel);
    layout->addLayout(bottom);

    connect(cxBtnXls, &QPushButton::clicked, this, [this] { cxBtnXlsClick(); });
    connect(cxBtnUpload, &QPushButton::clicked, this, [this] { cxBtnUploadClick(); });
    connect(cxBtnClear, &QPushButton::clicked, this, [this] { cxBtnClearClick(); });
    connect(cxBtnCancel, &QPushButton::clicked, this, [this] { reject(); });

    // These are the settings FormClose writes. Without an entry, the workbook is kept and the log
    // is written.
    const ini::IniFile setup(os::joinPath(AppPath, "Setup.ini"));
    cbDeleteFile->setChecked(setup.readBool("GENERAL", "BATCH_STKRETURN_DELETE_FILE", false));
    cbWriteLog->setChecked(setup.readBool("GENERAL", "BATCH_STKRETURN_WRITE_LOG", true));
    resize(fontMetrics().averageCharWidth() * 110, 460);
}

QStringList TdlgBatchReturn::logLines() const
{
    const QString text = memLog->toPlainText();
    // Splitting an empty text would give a list with one empty string, so an empty log is answered
    // with an empty list instead.
    return text.isEmpty() ? QStringList() : text.split('\n');
}

void TdlgBatchReturn::addLog(const QString &text, bool timed)
{
    // Timed lines mark the steps of the run. The check's error lines go in without a time, as
    // plain results.
    memLog->appendPlainText(timed ? BatchLogTime(QDateTime::currentDateTime()) + text : text);
}

void TdlgBatchReturn::cxBtnXlsClick()
{
    // The old name goes before the dialog opens, so the box afterwards holds just what the dialog
    // returned.
    edtFileName->clear();
    edtFileName->setText(ui::Dialogs::instance().openFile(
        "Open", QString(),
        "Excel Workbook (*.xlsx);;CSV (MS DOS) (*.csv);;Excel 97-2003 Workbook (*.xls);;All Files (*.*)"));
}

void TdlgBatchReturn::cxBtnClearClick()
{
    // Only the data and the log are emptied; a file name already chosen stays ready for import.
    DataLines.clear();
    memLog->clear();
}

void TdlgBatchReturn::cxBtnUploadClick()
{
    const QString path = edtFileName->text().trimmed();
    if (path.isEmpty())
        return;   // nothing chosen
    ui::RunGuard run(this);   // the controls are off until the upload ends
    auto keepResponsive = [&run] { run.pump(); };
    // An empty marker type, thrown once the user has seen the message. It skips the rest of the
    // import, and its empty handler lets control go on to the log and the clean-up without a
    // second message.
    struct AlreadyShown {};
    try {
        std::vector<QStringList> rows;
        try {
            rows = ReadBatchSheet(path);
        } catch (const files::FileError &e) {
            // a workbook that cannot be read is said so, not taken for an empty one
            ui::showError(e.message());
            throw AlreadyShown{};
        }
        DataLines.clear();
        memLog->clear();
        addLog(" >> Checking Error ....", true);
        // The whole sheet is checked before anything is raised, so one bad row keeps the good ones
        // from being imported too.
        const BatchCheck check = CheckBatchRows(m_dm.sys(), m_dm.app(), rows, m_dm.stk());
        for (const QString &line : check.errorLines)
            addLog(line, false);
        if (!check.failed()) {
            for (const BatchLine &line : check.lines)
                DataLines << line.text();
            addLog(" >> Inserting Data ....", true);
            if (!check.lines.empty()) {
                // Each log text is followed by a pump of the run guard, so the dialog goes on
                // repainting during a long run.
                BatchOutcome outcome = RunBatchReturn(
                    m_dm, check.lines, BatchSettings::FromProgram(), [&](const QString &text) {
                        addLog(text, true);
                        keepResponsive();
                    },
                    [&](int percent) { ProgressBar1->setValue(percent); });
                // Called before the outcome is looked at, so that returns made before a stop are
                // listed in the In Box as well.
                if (m_showInBox)
                    m_showInBox();
                if (outcome.stopped) {
                    ui::showError(outcome.error);
                    throw AlreadyShown{};
                }
            }
            addLog(" =========== COMPLETED ===========", true);
            ui::showInfo(BatchCompletedText);
            // Reached only when the check passed and the run was not stopped; after any failure
            // the workbook stays on disk for another try.
            if (cbDeleteFile->isChecked())
                QFile::remove(path);
        }
    } catch (const AlreadyShown &) {
    } catch (...) {
        // whatever else went wrong is shown the program's way and never
        // leaves the click (the transactions it was in are rolled back)
        const std::exception_ptr failure = std::current_exception();
        // Rethrowing inside the guard gives it the original exception with its own type, so it can
        // be shown like any other error.
        ui::RunGuarded([&] { std::rethrow_exception(failure); });
    }
    // always: the log saved and the name cleared; the guard gives the controls back
    if (cbWriteLog->isChecked()) {
        // A log that cannot be saved is reported here, and m_logFile keeps its former value. The
        // clean-up below still runs.
        try {
            m_logFile = SaveBatchLog(logLines(), QDateTime::currentDateTime());
        } catch (const std::runtime_error &e) {
            ui::showError(QString::fromStdString(e.what()));
        }
    }
    ProgressBar1->setValue(0);
    edtFileName->clear();
}

// The close flag is not touched, so this handler never holds the dialog open. The ticks are stored
// however the dialog was left, Cancel included.
void TdlgBatchReturn::FormClose(bool &)
{
    ini::IniFile setup(os::joinPath(AppPath, "Setup.ini"));
    setup.writeBool("GENERAL", "BATCH_STKRETURN_DELETE_FILE", cbDeleteFile->isChecked());
    setup.writeBool("GENERAL", "BATCH_STKRETURN_WRITE_LOG", cbWriteLog->isChecked());
}
