/*
 * Lists a store's posted documents, writes the ticked ones as exchange files and sends them by
 * FTP. Prepare has to set the kind and StoreCode before FillList, because the query binds both.
 * The rows of the list are the only record of what is chosen: Ticked reads the ids back from them,
 * WriteDocumentFile turns each id into a file under FTP_SEND/WinRAR, and RunSend then does the
 * transfer. m_busy refuses a second send, while the run guard keeps the commands off.
 */
#include "dlg_FTPSend.h"

#include "StoreExchangeRun.h"

#include "platform/db/Errors.h"
#include "platform/db/Sql.h"
#include "platform/files/DbfTable.h"
#include "platform/files/Workbook.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The window height doubles as the state of the Extra button: exactly TallHeight means the search
// row is open. A window dragged to 400 counts as closed, so the next click asks for 472 and the
// one after that for 364.
constexpr int ShortHeight = 364;
constexpr int TallHeight = 472;

} // namespace

TdlgFTPSend::TdlgFTPSend(db::Database stk, QWidget *parent) : TExchangeDialog("FTP_SEND", parent), m_stk(stk)
{
    setObjectName("dlgFTPSend");
    setWindowTitle("FTP Send");
    auto *layout = new QVBoxLayout(this);
    pages = ui::make<QStackedWidget>(this, "PageControl1");

    pageList = new QWidget;
    auto *listLayout = new QVBoxLayout(pageList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    ListViewFtpSend = ui::make<QTreeWidget>(pageList, "ListViewFtpSend");
    // The column order is shared with FillList, which fills the cells by index, and with Ticked,
    // which reads S_ID from column 1. Column 0 is headed "Selected" but holds S_REFNO beside the
    // check box.
    ListViewFtpSend->setColumnCount(7);
    ListViewFtpSend->setHeaderLabels({"Selected", "S_ID", "Store", "Date", "FtpStatus", "TotlQty", "Remark"});
    ListViewFtpSend->setRootIsDecorated(false);
    const int widths[] = {125, 175, 50, 85, 75, 60, 120};
    for (int i = 0; i < 7; ++i)
        ListViewFtpSend->header()->resizeSection(i, widths[i]);
    listLayout->addWidget(ListViewFtpSend);
    pages->addWidget(pageList);

    pages->addWidget(makeLogPage());

    QFormLayout *form = makeSettingsPage();
    ListBoxDir = ui::make<QListWidget>(pageSettings, "ListBoxDir");
    form->addRow(ListBoxDir);
    pages->addWidget(pageSettings);
    layout->addWidget(pages, 1);

    makeMessageBars();
    layout->addWidget(LabelMsg);
    btnTick = ui::makeButton(this, "btnTick", "Tick");
    btnUntick = ui::makeButton(this, "btnUntick", "Un-tick");
    bbtnSend = ui::makeButton(this, "bbtnSend", "FtpSend");
    bbtnLog = ui::makeButton(this, "bbtnLog", "Log");
    bbtnExtra = ui::makeButton(this, "bbtnExtra", "Extra");
    bbtnClose = ui::makeButton(this, "bbtnClose", "Close");
    auto *row = new QHBoxLayout;
    row->addLayout(ui::buttonRow({btnTick, btnUntick}, Qt::AlignLeft));
    row->addLayout(ui::buttonRow({bbtnSend, bbtnLog, bbtnExtra, bbtnClose}));
    layout->addLayout(row);

    // below the visible part until Extra makes the window taller
    auto *search = new QHBoxLayout;
    DateTimePicker1 = ui::make<QDateEdit>(this, "DateTimePicker1");
    DateTimePicker2 = ui::make<QDateEdit>(this, "DateTimePicker2");
    for (QDateEdit *d : {DateTimePicker1, DateTimePicker2}) {
        d->setDisplayFormat("dd/MM/yyyy");
        d->setCalendarPopup(true);
        // Both dates start at today, so a search with untouched dates covers just the current day.
        d->setDate(QDate::currentDate());
    }
    bbtnSearch = ui::makeButton(this, "bbtnSearch", "Search");
    search->addWidget(ui::makeLabel(this, "lblFrom", "Date From"));
    search->addWidget(DateTimePicker1);
    search->addWidget(ui::makeLabel(this, "lblTo", "To"));
    search->addWidget(DateTimePicker2);
    search->addWidget(bbtnSearch);
    search->addStretch();
    auto *searchBox = new QWidget(this);
    searchBox->setObjectName("pnlSearch");
    searchBox->setLayout(search);
    searchBox->setVisible(false);
    layout->addWidget(searchBox);

    layout->addWidget(StatusBar1);
    resize(760, ShortHeight);

    connect(bbtnSend, &QPushButton::clicked, this, [this] { bbtnSendClick(); });
    connect(bbtnLog, &QPushButton::clicked, this, [this] { bbtnLogClick(); });
    // The resize has to come first, because the visibility of the search row is read from the
    // resulting height.
    connect(bbtnExtra, &QPushButton::clicked, this, [this, searchBox] {
        bbtnExtraClick();
        searchBox->setVisible(height() == TallHeight);
    });
    connect(bbtnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(btnTick, &QPushButton::clicked, this, [this] { Tick(true); });
    connect(btnUntick, &QPushButton::clicked, this, [this] { Tick(false); });
    connect(bbtnSearch, &QPushButton::clicked, this, [this] { bbtnSearchClick(); });

    loadSettings();
}

bool TdlgFTPSend::Prepare(const QString &letter, const QString &store)
{
    if (!Start(letter))
        return false;
    StoreCode = store;
    // An invalid end date leaves the range open, so the first list holds the unsent documents of
    // the last 30 days and any dated later.
    FillList(QDate::currentDate().addDays(-30), QDate(), true);
    return true;
}

void TdlgFTPSend::ShowSend(const QString &letter, const QString &store)
{
    if (Prepare(letter, store))
        exec();
}

void TdlgFTPSend::FillList(const QDate &from, const QDate &to, bool notSentOnly)
{
    ListViewFtpSend->clear();
    // The cells below read the result by position, so a change in this column order must be
    // repeated there.
    QString sql = "SELECT S_REFNO, S_ID, S_STORE_FROM, S_DATE, S_TOARSYS, S_QTY, S_REMARK FROM STK_MLEDGER"
                  " WHERE S_DATE >= ?";
    QVariantList values{QDateTime(from, QTime(0, 0))};
    // A readable copy of the query for the log, with the values written in; it is never executed.
    // The statement that runs takes its values as parameters, so each condition has to be added to
    // both texts.
    QString shown = "Select * From Stk_MLedger Where S_Date>=" + db::quoted(from.toString("MM/dd/yyyy"));
    // The upper limit is midnight after the last day, exclusive, so documents with a time of day
    // are kept. For an end date of 31 March the test is S_DATE < 1 April 00:00, which still takes
    // in 31 March 18:45.
    if (to.isValid()) {
        sql += " AND S_DATE < ?";
        values << QDateTime(to.addDays(1), QTime(0, 0));
        shown += " And S_Date<=" + db::quoted(to.toString("MM/dd/yyyy"));
    }
    sql += " AND S_STORE_FROM = ? AND S_DOCUMENT = ? AND S_STATUS = 'P'";
    // Values must be appended in the order of the question marks: start date, end date if there is
    // one, store, kind.
    values << StoreCode << DocumentKind;
    shown += " And S_Store_From=" + db::quoted(StoreCode) + " And S_Document=" + db::quoted(DocumentKind)
             + " And S_Status='P'";
    if (notSentOnly) {
        sql += " AND S_TOARSYS = 'F'";
        shown += " And S_TOARSYS='F'";
    }
    sql += " ORDER BY S_REFNO";
    shown += " Order by S_Refno";
    // Logged before the query runs, so a failing query can be found in the log too.
    AddLog(shown.trimmed());
    try {
        for (const db::Row &r : db::rows(m_stk, sql, values)) {
            auto *item = new QTreeWidgetItem(ListViewFtpSend);
            item->setText(0, r[0].toString());
            item->setText(1, r[1].toString());
            item->setText(2, r[2].toString());
            item->setText(3, r[3].toDateTime().toString("dd/MM/yyyy"));
            // Any value other than "F", a blank included, reads as SentOut. The unsent filter
            // above tests for the same "F".
            item->setText(4, r[4].toString() != "F" ? "SentOut" : "NoSend");
            // Rounded to a whole number for display, halves away from zero: 12.5 shows as 13.
            item->setText(5, QString::number(std::llround(r[5].toDouble())));
            item->setText(6, r[6].toString());
            // Rows start ticked, so FtpSend without any un-ticking takes the whole list. Setting a
            // state is also what makes the check box appear.
            item->setCheckState(0, Qt::Checked);
        }
    } catch (const db::DbError &e) {
        // The list was cleared before the query, so the rows of the previous search are gone after
        // an error.
        ui::showError(e.text());
    }
}

bool TdlgFTPSend::WriteDocumentFile(const QString &sid)
{
    // The clean-up at the end deletes by this name, so it has to match the name under which the
    // exchange file is written.
    const QString name = stocktake::ExchangeFileName(sid, DocumentKind);
    AddLog("Loading... > " + name);
    try {
        QString remark;
        // The lines are read before the file is begun, so a database error at this point leaves no
        // new file behind.
        const auto lines = stocktake::ReadDocumentLines(m_stk, sid, &remark);
        // The callback shows the current item and lets window events through while the file is
        // written. Clicks could arrive then, which is why bbtnSendClick holds its run guard around
        // this call.
        stocktake::WriteExchangeFile(m_settings.templateFolder, m_settings.templateFolder + "/FTP_SEND/WinRAR", sid,
                                     DocumentKind, remark, lines, QtyDecimals,
                                     [this, &sid](const stocktake::ExchangeLine &l) {
                                         LabelMsg->setText("DataOut ... " + sid + " ... " + l.plucode);
                                         ui::pumpUnderRun(this);
                                     });
        return true;
    } catch (const db::DbError &e) {
        AddLog(e.text());
        ui::showError(e.text());
    } catch (const files::DbfError &e) {
        AddLog(e.text());
        ui::showError(e.text());
    } catch (const files::FileError &e) {
        AddLog(e.message());
        ui::showError(e.message());
    }
    // a half-written file must not travel
    QFile::remove(m_settings.templateFolder + "/FTP_SEND/WinRAR/" + name);
    // Reached after any of the caught errors. The removal above also takes a file of the same name
    // left by an earlier send, and does nothing when there is none.
    return false;
}

QStringList TdlgFTPSend::Ticked() const
{
    QStringList ids;
    // Reads the live check boxes on every call, so the answer can change between two calls while
    // events are being handled.
    for (int i = 0; i < ListViewFtpSend->topLevelItemCount(); ++i)
        if (ListViewFtpSend->topLevelItem(i)->checkState(0) == Qt::Checked)
            ids << ListViewFtpSend->topLevelItem(i)->text(1);
    return ids;
}

void TdlgFTPSend::Tick(bool ticked)
{
    for (int i = 0; i < ListViewFtpSend->topLevelItemCount(); ++i)
        ListViewFtpSend->topLevelItem(i)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void TdlgFTPSend::bbtnSendClick()
{
    const QString tpl = m_settings.templateFolder;
    // These cases return without a message and before the question: a job already running, no DBF
    // template in the folder, or no ticked row.
    if (m_busy || files::DbfTable::findTemplate(tpl).isEmpty() || Ticked().isEmpty())
        return;
    if (!ui::confirm("Are you sure want to [FtpSend] ?"))
        return;
    m_busy = true;
    ui::RunGuard run(this);   // the commands are off until the send ends
    pages->setCurrentWidget(pageLog);
    // The ticked ids are collected once for the whole loop. A document that fails has already
    // shown its message and lost its file, so the loop simply goes on with the next one.
    for (const QString &sid : Ticked())
        WriteDocumentFile(sid);

    stocktake::SendJob job;
    // Starts from the loaded settings, then takes the connection values from the fields, so edits
    // count for this send while m_settings stays as it was. The password is not trimmed, because a
    // space may belong to it.
    job.settings = m_settings;
    job.settings.server = edtFtpServer->text().trimmed();
    job.settings.user = edtFtpUser->text().trimmed();
    job.settings.password = edtFtpPwd->text();
    job.settings.folder = edtFtpFolder->text().trimmed();
    job.settings.passive = cbPassive->isChecked();
    job.appPath = AppPath;
    job.store = StoreCode;
    job.letter = DocumentKind;
    job.now = QDateTime::currentDateTime();
    job.timeoutSeconds = timeoutSeconds;
    stocktake::SendResult result;
    // job and result are borrowed by reference, so both must outlive the work, and result may be
    // read only after runTransfer has returned.
    runTransfer([&result, &job](const LogSink &log) { result = stocktake::RunSend(job, log); },
                [this](const QString &text) { AddLog(text); });

    // Filled before the outcome is tested, so a failed send also shows whatever listing it brought
    // back.
    ListBoxDir->clear();
    ListBoxDir->addItems(result.listing);
    // The run guard lives until the method returns, so the commands are still off while the
    // closing message is up.
    m_busy = false;
    if (!result.delivered) {
        // the window stays on the log page; the files wait for the next send
        ui::showError(result.error.isEmpty() ? QStringLiteral("FtpSend failed") : result.error);
        return;
    }
    // The list is not queried again here: the rows keep their ticks and FtpStatus text until the
    // next fill.
    pages->setCurrentWidget(pageList);
    LabelMsg->setText("+End");
    ui::showInfo("FtpSend [Done]");
}

void TdlgFTPSend::bbtnSearchClick()
{
    // Unlike the first fill, a search has both date limits and includes documents already sent.
    FillList(DateTimePicker1->date(), DateTimePicker2->date(), false);
}

void TdlgFTPSend::bbtnLogClick()
{
    // Every page other than the log counts as "not log", so the first click always leads to the
    // log and the next one to the list. Extra, FtpSend and Close are off while the log is shown
    // this way.
    const bool toLog = pages->currentWidget() != pageLog;
    pages->setCurrentWidget(toLog ? pageLog : pageList);
    for (QPushButton *b : {bbtnExtra, bbtnSend, bbtnClose})
        b->setEnabled(!toLog);
}

void TdlgFTPSend::bbtnExtraClick()
{
    resize(width(), height() == TallHeight ? ShortHeight : TallHeight);
}

