/*
 * Checks one handheld data file against the open document of a kind, shows its records coloured
 * and counted by state, and posts the run on OK. Validate has to succeed first: it takes the mark
 * on the file, fills m_run and has readFile load the records, states, keys and maps. The grid
 * model reads that same m_run, the counters read m_outcome, and BitBtn1Click hands the run to
 * PostFile. Closing goes through done, which sees to the Trash copy after an accepted run and only
 * then gives up the mark.
 */
#include "dlg_PdaPalm.h"

#include "HandheldFile.h"
#include "dlg_PdaDataDetail.h"

#include "documents/DocumentKind.h"
#include "documents/OpenDocuments.h"
#include "documents/dm_StkMain.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitWindow.h"
#include "shell/FeatureRegistry.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace handheld;

namespace {
// The grid text and the counter rows share these colours. A state without a case of its own, such
// as StatePassed, falls through to navy.
QColor stateColour(const QString &state)
{
    if (state == StateNotFound)
        return Qt::red;
    if (state == StateNew)
        return Qt::blue;
    if (state == StatePosted)
        return QColor(0, 128, 128);   // teal
    if (state == StateInactive)
        return QColor(0, 128, 0);     // green
    if (state == StateNotEnough)
        return QColor(128, 0, 128);   // purple
    return QColor(0, 0, 128);         // navy
}
} // namespace

// The file's records with their states; a filter shows one state only.
class PdaRecordModel : public QAbstractTableModel {
public:
    PdaRecordModel(QObject *parent, const PostingRun &run) : QAbstractTableModel(parent), m_run(run) { setFilter({}); }
    // m_rows maps grid rows to record numbers. With the states passed, posted, passed and the
    // filter on passed it becomes {0, 2}, so grid row 1 shows record 2. The states must run
    // parallel to the records, one for each.
    void setFilter(const QString &state)
    {
        beginResetModel();
        m_rows.clear();
        for (size_t i = 0; i < m_run.records.size(); ++i)
            if (state.isEmpty() || m_run.states[i] == state)
                m_rows.push_back(int(i));
        endResetModel();
    }
    void refresh() { setFilter(m_state); }
    // A valid parent gives 0 rows because the table is flat; Qt asks this of models without
    // children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const size_t n = size_t(m_rows[size_t(index.row())]);
        const Record &r = m_run.records[n];
        const QString &state = m_run.states[n];
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            case 0: return r.code;
            case 1: return QString::number(r.quantity, 'f', QtyDecimals());
            default: return stocktake::RecordStateText(state);
            }
        }
        if (role == Qt::ForegroundRole)
            return stateColour(state);
        if (role == Qt::TextAlignmentRole && index.column() == 1)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // The vertical header gets no text from here, nor does any role but the display one.
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // One title for each column of columnCount; a new column needs its title here and its case
        // in data.
        static const char *titles[] = {"CODE", " QUANTITY", "UPDATED"};
        return QString::fromLatin1(titles[section]);
    }
    // the decimals of QTY_PICTURE ("0.000": 3), else those of the quantity rounding
    static int QtyDecimals()
    {
        const qsizetype dot = QTY_PICTURE.indexOf('.');
        if (dot >= 0)
            return int(QTY_PICTURE.size() - dot - 1);
        // Without a decimal point in the picture the rounding digits decide: -2 means two
        // decimals, and 0 or a positive value means none.
        return std::max(0, -QtyRoundDigits);
    }

private:
    // Held by reference, so the model sees the dialog's run as it changes. Whoever replaces the
    // records must call setFilter before the grid reads again, because m_rows holds indexes into
    // them.
    const PostingRun &m_run;
    std::vector<int> m_rows;
    QString m_state;
};

// The model is built on a run that is still empty, so the grid has no rows until Validate has
// filled m_run and set the filter.
TdlgPdaPalm::TdlgPdaPalm(QWidget *parent, std::shared_ptr<DataFileAccess> files)
    : QDialog(parent), m_files(std::move(files))
{
    setObjectName("dlgPdaPalm");
    setWindowTitle("Data Details");
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    m_codeType = new QLabel(this);
    m_fileDate = new QLabel(this);
    top->addWidget(m_codeType);
    top->addStretch();
    top->addWidget(m_fileDate);
    layout->addLayout(top);

    auto *middle = new QHBoxLayout;
    m_model = new PdaRecordModel(this, m_run);
    wwDBGrid1 = new QTableView(this);
    wwDBGrid1->setObjectName("wwDBGrid1");
    wwDBGrid1->setModel(m_model);
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    wwDBGrid1->verticalHeader()->setDefaultSectionSize(22);
    wwDBGrid1->setMinimumSize(420, 300);
    // The dialog sees the grid's key presses first, which is how Enter in the grid reaches OK.
    wwDBGrid1->installEventFilter(this);
    middle->addWidget(wwDBGrid1, 1);

    auto *counters = new QGridLayout;
    const std::vector<std::pair<QString, QString>> rows = {
        {"", "Record # :"}, {StatePassed, "Pass # :"}, {StatePosted, "Updated # :"}, {StateNotFound, "NPlu # :"},
        {StateInactive, "Inactive # :"}, {StateNotEnough, "NEnough # :"}, {StateNew, "NPrepare # :"}};
    for (const auto &[state, caption] : rows) {
        Counter c;
        c.state = state;
        c.caption = new QLabel(caption, this);
        c.count = new QLabel("0", this);
        c.count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        c.count->setMinimumWidth(70);
        c.button = new QPushButton(">>", this);
        c.button->setFixedWidth(36);
        // The total row has the empty state, which stateColour would paint navy like a passed
        // record, so it is set to black here.
        const QColor colour = state.isEmpty() ? QColor(Qt::black) : stateColour(state);
        const QString css = QString("color: %1;").arg(colour.name());
        c.caption->setStyleSheet(css);
        c.count->setStyleSheet(css);
        // The counters added so far give the grid row: 0 for the total, 1 for the passed records
        // and so on.
        const int r = int(m_counters.size());
        counters->addWidget(c.caption, r, 0);
        counters->addWidget(c.count, r, 1);
        counters->addWidget(c.button, r, 2);
        // The init capture gives each button its own copy of the state; the loop's structured
        // binding is gone once the constructor ends.
        connect(c.button, &QPushButton::clicked, this, [this, state = state] { ShowState(state); });
        m_counters.push_back(c);
    }
    // The empty row below the last counter takes the spare height, which keeps the counters
    // together at the top.
    counters->setRowStretch(int(rows.size()), 1);
    middle->addLayout(counters);
    layout->addLayout(middle, 1);

    cbDelete = new QCheckBox("Delete", this);
    cbDelete->setChecked(true);
    cbPriceCost = new QCheckBox("Cost = Price", this);
    cbPriceCost->hide();
    cbGST = new QCheckBox("GST", this);
    // The user cannot change this box; Validate ticks it for the kinds that have the switch.
    cbGST->setEnabled(false);
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(cbDelete);
    boxes->addWidget(cbPriceCost);
    boxes->addWidget(cbGST);
    boxes->addStretch();
    layout->addLayout(boxes);

    auto *bottom = new QHBoxLayout;
    LabelCount = new QLabel(this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->hide();
    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton("Cancel", this);
    BitBtn2->setObjectName("BitBtn2");
    bottom->addWidget(LabelCount);
    bottom->addWidget(ProgressBar1, 1);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    BitBtn3 = new QPushButton("Print", this);
    BitBtn3->setObjectName("BitBtn3");
    BitBtn3->hide();
    bottom->addWidget(BitBtn3);
    connect(BitBtn3, &QPushButton::clicked, this, &TdlgPdaPalm::BitBtn3Click);
    layout->addLayout(bottom);
    connect(BitBtn1, &QPushButton::clicked, this, &TdlgPdaPalm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    resize(720, 520);
}

TdlgPdaPalm::~TdlgPdaPalm() = default;

QString TdlgPdaPalm::iniPath() const
{
    return AppPath + "/PdaPalm.ini";
}

bool TdlgPdaPalm::Validate(const QString &letter, const QString &folder, const QString &fileName, bool showGst)
{
    // Both the entry of the letter and its open document are needed, and this is settled before
    // any mark is taken on the file.
    const ValidationEntry *entry = FindValidationEntry(letter);
    TdmStkMain *doc = documents::OpenDocumentOf(letter);
    if (!entry || !doc) {
        ui::showError(NotAvailableText);
        return false;
    }
    m_folder = folder;
    const QString path = QDir(folder).filePath(fileName);
    QString heldBy;
    // The mark is taken before the file is read, so a file held elsewhere is refused before its
    // records are touched. It stays with the dialog until done, or until a failed read below.
    m_lock = OpenFileLock::Acquire(doc->stk(), path, doc->UserCode(), &heldBy);
    if (!m_lock) {
        ui::showError(FileInUseText(path, heldBy));
        return false;
    }
    const documents::LedgerHeader header = doc->Header(doc->CurrentId);
    const ini::IniFile pdaIni(iniPath());
    m_run = PostingRun();
    m_run.document = doc;
    m_run.id = doc->CurrentId;
    // A document with an empty status is expected to be at "H" when the run is posted.
    m_run.expectedStatus = header.status.isEmpty() ? QStringLiteral("H") : header.status;
    m_run.letter = letter;
    m_run.path = path;
    m_run.fileName = fileName;
    m_run.extension = stocktake::UpperExtension(fileName);
    // "P" applies when the ini has no entry; trimming and upper case make " p" count as "P".
    m_run.codeKind = pdaIni.readString("GENERAL", "SOURCE_ITEMS_OUTPUT", "P").trimmed().toUpper();
    m_run.targetCode = TargetCode(*entry, fileName, doc->Store, &m_run.fileRemark);
    m_run.captionCode = stocktake::CaptionCode(fileName);

    ValidationSettings settings;
    settings.codeKind = m_run.codeKind;
    settings.notAllowInactive = NOT_ALLOW_KEY_INACTIVE_ITEM.trimmed().toUpper() == "T";
    settings.promptNotEnough = PROMPT_ALERT_MESSAGE_QTY_NOT_ENOUGH.trimmed().toUpper() == "T";
    settings.subDocument = header.subDocument.trimmed();
    settings.extension = m_run.extension;
    m_entry = entry;
    m_settings = settings;
    // The header's own source store goes first; the document's store stands in when that is empty.
    m_store = header.storeFrom.isEmpty() ? doc->Store : header.storeFrom;
    // A file that cannot be validated gives its mark back at once, so it can be opened again.
    if (!readFile()) {
        m_lock.reset();
        return false;
    }

    setWindowTitle(entry->caption + fileName);
    cbDelete->setText("Delete " + fileName);
    if (entry->gstSwitch)
        cbGST->setChecked(showGst);
    cbPriceCost->setVisible(entry->showPriceCost);
    // Set even while the box is hidden: OK writes the box back to the ini, so a kind that does not
    // show it leaves the stored choice as it was.
    cbPriceCost->setChecked(pdaIni.readString("GENERAL", "RECEIVE_COST_PRICE", "F").trimmed().toUpper() == "T");
    m_codeType->setText("Code Type : " + stocktake::CodeKindLabel(stocktake::CodeKindOf(m_run.codeKind)));
    m_fileDate->setText("File's Date : " + QFileInfo(path).lastModified().toString("MM/dd/yyyy hh:mm:ss"));
    // Which counters apply depends on the kind and the settings: the not-prepared row is for
    // letter "T", the inactive row for the setting that refuses inactive items.
    for (Counter &c : m_counters) {
        bool shown = true;
        if (c.state == StateNew)
            shown = letter == "T";
        else if (c.state == StateInactive)
            shown = settings.notAllowInactive;
        c.caption->setVisible(shown);
        c.count->setVisible(shown);
        c.button->setVisible(shown || c.state == StateNotEnough);
        if (c.state == StateNotEnough) {
            // The not-enough figures need a kind that tests stock, a letter other than "R" and the
            // prompt setting. The row's ">>" button stays visible without them.
            const bool notEnough = entry->stockTest && entry->letter != "R" && settings.promptNotEnough;
            c.caption->setVisible(notEnough);
            c.count->setVisible(notEnough);
        }
    }
    fillCounters();
    m_model->setFilter({});
    // Set last, since OK and done act on the run only when this is true.
    m_validated = true;
    return true;
}

// Used by Validate and again by BitBtn1Click when the file has changed. It relies on m_entry,
// m_settings, m_store and m_run.path being set. When validation throws, the records, states and
// hash of the last good read stay in place.
bool TdlgPdaPalm::readFile()
{
    TdmStkMain *doc = m_run.document;
    try {
        // shown while the file is checked, gone on every way out
        ui::WaitWindow wait(this);
        // The window lives inside the try block, so it is already gone when the catch below shows
        // its message.
        wait.setObjectName(QStringLiteral("dlgVerification"));
        wait.setText(QStringLiteral("Verification..."));
        wait.showNow();
        FileValidation v = ValidateFile(*m_entry, doc->app(), doc->stk(), m_store, m_run.path, m_settings, *m_files);
        m_run.records = std::move(v.records);
        m_maps = std::move(v.maps);
        m_outcome = std::move(v.outcome);
        m_run.validatedHash = v.contentHash;
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
        return false;
    }
    // Copied rather than moved, because m_outcome stays the source of the counters.
    m_run.states = m_outcome.states;
    m_run.keys = m_outcome.keys;
    // The run only points at the maps; they belong to the dialog and live as long as the run does.
    m_run.maps = &m_maps;
    return true;
}

int TdlgPdaPalm::ValidateAndShow(const QString &letter, const QString &folder, const QString &fileName, bool showGst)
{
    if (!Validate(letter, folder, fileName, showGst))
        return QDialog::Rejected;
    return exec();
}

void TdlgPdaPalm::fillCounters()
{
    for (Counter &c : m_counters)
        c.count->setText(countText(c.state));
}

QString TdlgPdaPalm::countText(const QString &state) const
{
    const Counters &n = m_outcome.counters;
    // The total is the starting value, so the empty state, or one without a case below, gives the
    // number of records.
    int v = n.records;
    if (state == StatePassed)
        v = n.passed;
    else if (state == StatePosted)
        v = n.posted;
    else if (state == StateNotFound)
        v = n.notFound;
    else if (state == StateInactive)
        v = n.inactive;
    else if (state == StateNotEnough)
        v = n.notEnough;
    else if (state == StateNew)
        v = n.notPrepared;
    return QString::number(v);
}

bool TdlgPdaPalm::counterShown(const QString &state) const
{
    // Asks isHidden and not isVisible, because a label of a dialog that is not on screen yet is
    // not visible even when its row applies.
    for (const Counter &c : m_counters)
        if (c.state == state)
            return !c.count->isHidden();
    return false;
}

int TdlgPdaPalm::shownRows() const
{
    return m_model->rowCount();
}

void TdlgPdaPalm::ShowState(const QString &state)
{
    // Remembered so that the same filter can be put back after a changed file has been read again.
    m_shownState = state;
    m_model->setFilter(state);
}

void TdlgPdaPalm::BitBtn3Click()
{
    TdlgPdaDataDetail listing(m_run.records, m_run.states, m_shownState);
    listing.exec();
}

void TdlgPdaPalm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog shown without a validated document has no user to log, so the entry is left out.
    if (m_run.document)
        TryWriteStockLog("#2  ", m_run.document->UserCode(), windowTitle(), "Activate", AppPath, QString());
}

bool TdlgPdaPalm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == wwDBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A click on a disabled button does nothing, so Enter cannot start a second run while
            // one is posting.
            BitBtn1->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TdlgPdaPalm::BitBtn1Click()
{
    // Without a validated file there is no run to post.
    if (!m_validated)
        return;
    ini::IniFile pdaIni(iniPath());
    // The choice is stored before posting and so is kept even when the run fails.
    pdaIni.writeString("GENERAL", "RECEIVE_COST_PRICE", cbPriceCost->isChecked() ? "T" : "F");
    m_run.priceCost = cbPriceCost->isChecked();
    m_run.gst = cbGST->isChecked();
    ProgressBar1->setMaximum(int(m_run.records.size()));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    // Updates every 200 records and at the end: 450 records show 200, 400 and 450. The bar is
    // repainted directly, without waiting for the event loop.
    m_run.progress = [this](int position, int maximum) {
        if (position % 200 != 0 && position != maximum)
            return;
        ProgressBar1->setMaximum(maximum);
        ProgressBar1->setValue(position);
        LabelCount->setText(QString::number(position) + " / " + QString::number(maximum));
        ProgressBar1->repaint();
    };
    // Both buttons stay off while PostFile runs, so the run can be neither started twice nor
    // cancelled halfway.
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
    const PostOutcome outcome = PostFile(m_run, *m_files, windowTitle());
    BitBtn2->setEnabled(true);
    ProgressBar1->hide();
    ProgressBar1->setValue(0);
    m_model->refresh();
    if (!outcome.ok) {
        // nothing was written: the dialog stays open with the message
        BitBtn1->setEnabled(true);
        if (!outcome.error.isEmpty())
            ui::showError(outcome.error);
        if (outcome.fileChanged) {
            // the file as it stands now, validated again under the mark
            // this dialog holds; OK then takes what it shows
            if (readFile()) {
                fillCounters();
                m_model->setFilter(m_shownState);
                m_fileDate->setText("File's Date : " +
                                    QFileInfo(m_run.path).lastModified().toString("MM/dd/yyyy hh:mm:ss"));
            }
        }
        return;
    }
    // A run that went through can still bring a message; it is shown before the dialog closes.
    if (!outcome.error.isEmpty())
        ui::showError(outcome.error);
    // a kind whose posting is not there yet took nothing: its file stays listed
    m_keepFile = !outcome.branch;
    // Leads to done and from there to moveToTrash, so m_keepFile must be set by now.
    accept();
}

void TdlgPdaPalm::moveToTrash()
{
    const QString trash = QDir(m_folder).filePath("Trash");
    // The folder is made even when the file is to stay; the delete box and m_keepFile are looked
    // at afterwards.
    if (!QDir().mkpath(trash)) {
        ui::showError("Cannot create " + m_folder + "\\Trash\\");
        return;
    }
    if (!cbDelete->isChecked() || m_keepFile)
        return;
    const QString target = QDir(trash).filePath(m_run.fileName);
    // never over an older copy; the original goes only once its copy is there
    if (QFile::exists(target) || !QFile::copy(m_run.path, target))
        return;
    QFile::remove(m_run.path);
}

void TdlgPdaPalm::done(int result)
{
    // OK, Cancel and the window's close button all end here. Clearing m_validated makes a second
    // call skip the log, the move and the mark.
    if (m_validated) {
        if (m_run.document)
            TryWriteStockLog("#2  ", m_run.document->UserCode(), windowTitle(), "Close", AppPath, QString());
        if (result == QDialog::Accepted)
            moveToTrash();
        // Released after the move, so no other dialog can open the file while it is being copied
        // and removed.
        m_lock.reset();
        m_validated = false;
    }
    QDialog::done(result);
}

