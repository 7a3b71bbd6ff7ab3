/*
 * Merges the counts of several handheld source files into one target table and then deletes the
 * sources; a dialog starts this and can also fetch new source files from a Zebex terminal.
 * CombineCountFiles keeps a strict order: marks, checks, reading, merging in a work copy,
 * replacing the target, deleting the sources. The dialog lists both kinds of file by prefix and
 * reads the folder again after a combine or a download. CombineRefused is answered in the dialog
 * itself, while other failures travel on to the guarded click.
 */
#include "dlg_PdaPalmCombine.h"
#include "shell/NumberBounds.h"

#include "HandheldFile.h"
#include "HandheldPosting.h"
#include "ZebexDownload.h"

#include "platform/files/DbfTable.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "shell/Clock.h"
#include "shell/Settings.h"
#include "shell/frm_Dravlin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace stocktake {

// The dialog built last, while it lives; the constructor sets it and the destructor clears it.
TdlgPdaPalmCombine *dlgPdaPalmCombine = nullptr;

namespace {

const QString Caption = QStringLiteral("Combine");
// Sources and targets differ by extension alone, which is what sorts the files into the two lists.
const QString SourceExtension = QStringLiteral(".#dc");
const QString TargetExtension = QStringLiteral(".#dt");

// The decimals the table's header declares for the field; 0 when the field
// or the header cannot be read (the table itself says so when it is opened).
int fieldDecimals(const QString &path, const QString &field)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = f.read(32);
    if (head.size() < 32)
        return 0;
    // Bytes 8 and 9 of a DBF header hold its length, low byte first: 0x61 0x00 is 97, that is 32
    // for the fixed part, two fields of 32 and the end byte.
    const int headerLength = quint8(head.at(8)) | (quint8(head.at(9)) << 8);
    const QByteArray fields = f.read(headerLength - 32);
    // Each field takes 32 bytes, with the name zero-padded in the first 11 and the decimals in
    // byte 17; a carriage return ends the list. constData cuts the name at its first zero.
    for (int at = 0; at + 32 <= fields.size() && fields.at(at) != '\r'; at += 32) {
        const QString name = QString::fromLatin1(fields.mid(at, 11).constData()).trimmed();
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return quint8(fields.at(at + 17));
    }
    return 0;
}

// Half to the even number, at the given decimals.
double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // a value like 2.675 stored as 2.67499.. is taken as the text it shows
    const double nearest = std::round(scaled);
    double whole;
    // A fraction within 1e-9 of one half counts as a tie and goes to the even neighbour. At two
    // decimals 2.675 scales to about 267.5; 267 is odd, so it becomes 268 and gives 2.68, while
    // 2.665 stays at 266 and gives 2.66.
    if (std::abs(std::abs(scaled - std::trunc(scaled)) - 0.5) < 1e-9) {
        whole = std::trunc(scaled);
        // The step goes away from zero, so -3.5 at no decimals becomes -4; fmod keeps the sign,
        // hence the test against 0 and not 1.
        if (std::fmod(whole, 2.0) != 0)
            whole += scaled > 0 ? 1 : -1;
    } else {
        whole = nearest;
    }
    return whole / scale;
}

// A source row kept in memory with its quantity as read; rounding waits until the target's
// decimals are known.
struct SourceRecord {
    QString code;
    double quantity;
};

} // namespace

QString CombineInUseText(const QString &folder, const QString &user)
{
    QString text = QStringLiteral("File In Use !\r\n") + folder +
                   QStringLiteral(" is being combined in another Combine dialog");
    // The user is named only when the mark gave one.
    if (!user.trimmed().isEmpty())
        text += QStringLiteral(" (user ") + user.trimmed() + QStringLiteral(")");
    return text + QStringLiteral(". Nothing was combined; please try again when it is done.");
}

QString SourceGoneText(const QString &folder, const QString &source)
{
    return QStringLiteral("File Not Found !\r\n") + source + QStringLiteral(" is no longer in ") + folder +
           QStringLiteral(" (another combine took it). Nothing was combined; the lists show the folder as it is now.");
}

QString TargetIsSourceText(const QString &target)
{
    return QStringLiteral("The target file is one of the source files !\r\n") + target;
}

// Returns the source that is the target, spelled as in the list, or an empty string when there is
// none. Comparing the names catches a target that does not exist yet, and comparing the resolved
// paths catches another spelling of the same file.
QString SourceNamed(const QString &folder, const QStringList &sources, const QString &target)
{
    const QString dir = os::findFile(folder);
    const QString targetPath = QFileInfo(os::findFile(os::joinPath(dir, target))).absoluteFilePath();
    for (const QString &name : sources) {
        // names are found case-insensitively, so "s01-A.#DC" is "S01-a.#dc"
        if (name.compare(target, Qt::CaseInsensitive) == 0 ||
            QFileInfo(os::findFile(os::joinPath(dir, name))).absoluteFilePath() == targetPath)
            return name;
    }
    return QString();
}

QString CombineTargetName(const QString &prefix, const QDate &day)
{
    // Prefix "S01" on 5 March 2024 gives "S01-240305-(C).#dt". The name is the same all day, so a
    // second combine with it adds to the first one's file.
    return prefix + day.toString(QStringLiteral("-yyMMdd")) + QStringLiteral("-(C)") + TargetExtension;
}

QString CountFileName(const QString &prefix, const QDateTime &when)
{
    // Prefix "S01" on 5 March 2024 at 14:07:09 gives "S01-2403-140709.#dc". The day is not in the
    // name, so the caller has to check that the name is free.
    return prefix + when.toString(QStringLiteral("-yyMM-HHmmss")) + SourceExtension;
}

// Throws CombineRefused when the target is a source, a mark is held elsewhere or a source is gone,
// and runtime_error when a file cannot be copied, replaced or deleted. Both marks are locals, so
// they are given up on return and on a throw alike. Either progress callback may be left empty.
void CombineCountFiles(db::Database stk, const QString &user, const QString &folder, const QStringList &sources,
                       const QString &target, const CombineProgress &progress)
{
    const QString dir = os::findFile(folder);
    // The sources are deleted at the end: a target that is one of them would
    // go with them and the counts with it.
    if (!SourceNamed(dir, sources, target).isEmpty())
        throw CombineRefused(TargetIsSourceText(target).toStdString());
    // One combine at a time in a folder: two would read the same sources
    // (the counts twice) and share the work file. The mark names the
    // folder's count files, a name no file can have.
    QString heldBy;
    const auto folderMark =
        handheld::OpenFileLock::Acquire(stk, os::joinPath(dir, QStringLiteral("*") + SourceExtension), user, &heldBy);
    if (!folderMark)
        throw CombineRefused(CombineInUseText(folder, heldBy).toStdString());
    // A target a data dialog has open would be replaced under the records it
    // validated: its OK would import the old counts and mark the raised
    // records posted. Held until the combine ends, no dialog opens it meanwhile.
    const QString targetPath = os::findFile(os::joinPath(dir, target));
    const auto targetMark = handheld::OpenFileLock::Acquire(stk, targetPath, user, &heldBy);
    if (!targetMark)
        throw CombineRefused(handheld::FileInUseText(targetPath, heldBy).toStdString());
    // Checked under the folder mark: the caller's list may be older than a combine that has since
    // finished and deleted these files.
    for (const QString &name : sources)
        if (!QFileInfo(os::findFile(os::joinPath(dir, name))).isFile())
            throw CombineRefused(SourceGoneText(folder, name).toStdString());
    // Every source is read first: a source that does not read stops the
    // combine before anything is written.
    std::vector<std::vector<SourceRecord>> read;
    for (const QString &name : sources) {
        if (progress.extracting)
            progress.extracting(name);
        files::DbfTable source(os::joinPath(dir, name), files::DbfTable::Mode::ReadOnly);
        source.requireFields({HandheldField::Code, HandheldField::Quantity});
        const QVector<int> records = source.records();
        std::vector<SourceRecord> rows;
        rows.reserve(records.size());
        int n = 0;
        for (int r : records) {
            rows.push_back({source.readString(r, HandheldField::Code), source.readNumber(r, HandheldField::Quantity, bounds::Quantity())});
            if (progress.record)
                progress.record(++n, int(records.size()));
        }
        read.push_back(std::move(rows));
    }

    // The merge goes into a copy; the target is replaced only at the end.
    const QString work = targetPath + QStringLiteral(".combining");
    // A work file left by an interrupted run has to go first, because QFile::copy does not write
    // over an existing file.
    QFile::remove(work);
    // An existing target is copied with its records, so the new counts add to it; otherwise the
    // work file starts from the folder's template.
    if (QFileInfo(targetPath).isFile()) {
        if (!QFile::copy(targetPath, work))
            throw std::runtime_error(("Cannot write " + QDir::toNativeSeparators(work)).toStdString());
    } else {
        const QString templ = files::DbfTable::findTemplate(dir);
        if (templ.isEmpty())
            throw std::runtime_error(
                ("File Not File!\n\r" + folder + QStringLiteral("\\Template.DBF")).toStdString());
        if (!QFile::copy(templ, work))
            throw std::runtime_error(("Cannot write " + QDir::toNativeSeparators(work)).toStdString());
    }
    // QFile::copy takes the permissions along, so a read-only target or template would leave a
    // work file that cannot be written.
    QFile(work).setPermissions(QFile(work).permissions() | QFileDevice::WriteOwner);
    try {
        // Taken from the work copy, so the quantities are rounded to what the target's own field
        // can hold.
        const int decimals = fieldDecimals(work, HandheldField::Quantity);
        files::DbfTable table(work);
        table.requireFields({HandheldField::Code, HandheldField::Quantity, HandheldField::Updated});
        // the record each code adds to: its first one not yet posted
        QHash<QString, int> open;
        QSet<QString> seen;
        for (int r : table.records()) {
            const QString code = table.readString(r, HandheldField::Code);
            seen.insert(code);
            if (!open.contains(code) && table.readString(r, HandheldField::Updated) != RecordState::Posted)
                open.insert(code, r);
        }
        // The sources' quantities are summed per code in memory first, so
        // that each target record is written once rather than once per
        // source record (every write of the file is a seek and a write).
        QHash<QString, double> sums;
        // A QHash has no fixed order; this list makes new records follow the order in which the
        // sources first name their codes.
        QStringList order; // the codes as they first appear
        for (const auto &rows : read)
            for (const SourceRecord &s : rows) {
                // Rounded record by record, before adding: with no decimals 2.5 and 2.5 count as 2
                // + 2 = 4. Rounding the sum instead would change the totals.
                const double quantity = roundTo(s.quantity, decimals);
                const auto it = sums.find(s.code);
                if (it == sums.end()) {
                    sums.insert(s.code, quantity);
                    order << s.code;
                } else {
                    it.value() += quantity;
                }
            }
        for (const QString &code : order) {
            const double added = sums.value(code);
            const auto found = open.constFind(code);
            // A record holding 5 with 3 counted in the sources becomes 8.
            if (found != open.constEnd()) {
                const int r = found.value();
                table.writeNumber(r, HandheldField::Quantity, table.readNumber(r, HandheldField::Quantity, bounds::Quantity()) + added);
            } else {
                // Reached for a code the target lacks and for one whose records are all posted: a
                // posted quantity is not raised, the new count gets its own record.
                const int r = table.appendRecord();
                table.writeString(r, HandheldField::Code, code);
                table.writeNumber(r, HandheldField::Quantity, added);
                // Marked new, so a later combine finds the record open and adds to it.
                table.writeString(r, HandheldField::Updated, RecordState::New);
            }
        }
        // Closed before the rename, since Windows does not let an open file be replaced.
        table.close();
        std::error_code error;
        // Unlike QFile::rename this replaces an existing target. The error_code form does not
        // throw, so the message below can name the target.
        std::filesystem::rename(work.toStdString(), targetPath.toStdString(), error);
        if (error)
            throw std::runtime_error(("Cannot write " + QDir::toNativeSeparators(targetPath)).toStdString());
    } catch (...) {
        // Until the rename succeeds the target and the sources are as they were; dropping the work
        // copy undoes the merge. The table has left scope by now and no longer holds the file.
        QFile::remove(work);
        throw;
    }
    // The sources go only now that the target holds their counts; one that has already disappeared
    // is passed over.
    for (const QString &name : sources) {
        const QString path = os::findFile(os::joinPath(dir, name));
        if (QFileInfo(path).isFile() && !QFile::remove(path))
            throw std::runtime_error(("Cannot delete " + QDir::toNativeSeparators(path)).toStdString());
    }
}

TdlgPdaPalmCombine::TdlgPdaPalmCombine(QWidget *parent) : ui::ModalDialog(parent)
{
    dlgPdaPalmCombine = this;
    setObjectName(QStringLiteral("dlgPdaPalmCombine"));
    setWindowTitle(Caption);

    FileListBox1 = ui::make<QListWidget>(this, QStringLiteral("FileListBox1"));
    FileListBox2 = ui::make<QListWidget>(this, QStringLiteral("FileListBox2"));
    // This list is for looking at only; the target is chosen by its name in edtTarget.
    FileListBox2->setSelectionMode(QAbstractItemView::NoSelection);
    edtTarget = ui::makeEdit(this, QStringLiteral("edtTarget"));
    lblProgress1 = ui::makeLabel(this, QStringLiteral("lblProgress1"), QString());
    lblProgress2 = ui::makeLabel(this, QStringLiteral("lblProgress2"), QString());
    StatusBar1 = ui::make<QStatusBar>(this, QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    BitBtn5 = ui::makeButton(this, QStringLiteral("BitBtn5"), QStringLiteral("Z Download"));
    BitBtn6 = ui::makeButton(this, QStringLiteral("BitBtn6"), QStringLiteral("Combine >>"));
    BitBtn2 = ui::makeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("Close"));

    // The handlers can throw, and an exception must not leave a Qt slot, so both clicks run inside
    // RunGuarded.
    connect(BitBtn5, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn5Click(); }); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn6Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    auto *lists = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(ui::makeLabel(this, QStringLiteral("lblSources"), QStringLiteral("Source Files")));
    left->addWidget(FileListBox1, 1);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(BitBtn6);
    middle->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(ui::makeLabel(this, QStringLiteral("lblTargets"), QStringLiteral("Stock Take Files")));
    right->addWidget(FileListBox2, 1);
    lists->addLayout(left, 1);
    lists->addLayout(middle);
    lists->addLayout(right, 1);
    auto *targetRow = new QHBoxLayout;
    targetRow->addWidget(ui::makeLabel(this, QStringLiteral("lblTarget"), QStringLiteral("Target FileName: ")));
    targetRow->addWidget(edtTarget, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(targetRow);
    layout->addWidget(lblProgress1);
    layout->addWidget(lblProgress2);
    auto *buttons = ui::buttonRow({BitBtn5}, Qt::AlignLeft);
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    resize(640, 440);

    // The running number gives each dialog its own connection name, so closing one does not
    // disconnect another.
    static int serial = 0;
    m_connection = QStringLiteral("CoPdaPalmCombineStkDB") + QString::number(++serial);
    m_stk = db::connect(m_connection, QStringLiteral("POSSTK"));

    const PdaPalmSettings pda = PdaPalmSettings::read(AppPath);
    m_folder = pda.destinationDir;
    m_setup = std::make_unique<ini::IniFile>(os::joinPath(AppPath, QStringLiteral("Setup.ini")));
    m_zebex = ZebexLine::read(*m_setup);
}

TdlgPdaPalmCombine::~TdlgPdaPalmCombine()
{
    db::disconnect(m_connection);
    // A dialog built later may have taken the pointer over; then it is left alone.
    if (dlgPdaPalmCombine == this)
        dlgPdaPalmCombine = nullptr;
}

void TdlgPdaPalmCombine::Prepare(const QString &prefix)
{
    // Set before RefreshLists, which builds both file patterns from it.
    m_prefix = prefix;
    StatusBar1->showMessage(m_folder + QStringLiteral("\\") + prefix + QStringLiteral("*") + SourceExtension);
    edtTarget->setText(CombineTargetName(prefix, Now().date()));
    lblProgress1->clear();
    lblProgress2->clear();
    RefreshLists();
}

void TdlgPdaPalmCombine::ShowCombine(const QString &prefix)
{
    Prepare(prefix);
    exec();
}

void TdlgPdaPalmCombine::RefreshLists()
{
    // Cleared before the folder is checked, so an unset or missing folder shows two empty lists
    // and not the old names.
    FileListBox1->clear();
    FileListBox2->clear();
    const QString dir = os::findFile(m_folder);
    if (m_folder.isEmpty() || !QFileInfo(dir).isDir())
        return;
    FileListBox1->addItems(files::DbfTable::list(dir, m_prefix + QStringLiteral("*") + SourceExtension));
    FileListBox2->addItems(files::DbfTable::list(dir, m_prefix + QStringLiteral("*") + TargetExtension));
}

// Takes every listed file, whatever is selected: a combine works on the whole source list.
QStringList TdlgPdaPalmCombine::sources() const
{
    QStringList names;
    for (int i = 0; i < FileListBox1->count(); ++i)
        names << FileListBox1->item(i)->text();
    return names;
}

QStringList TdlgPdaPalmCombine::targets() const
{
    QStringList names;
    for (int i = 0; i < FileListBox2->count(); ++i)
        names << FileListBox2->item(i)->text();
    return names;
}

void TdlgPdaPalmCombine::BitBtn6Click()
{
    const QStringList names = sources();
    if (names.isEmpty())
        return;
    if (!ui::confirm(QStringLiteral("Are You Sure Want To Combine ?")))
        return;
    // The name is trimmed first, so one made of spaces is refused as empty below.
    const QString target = edtTarget->text().trimmed();
    // the target stays in the handheld folder
    if (target.isEmpty() || target.contains(QLatin1Char('/')) || target.contains(QLatin1Char('\\')) ||
        target.contains(QStringLiteral(".."))) {
        ui::showError(QStringLiteral("Invalid target file name !\r\n") + target);
        return;
    }
    CombineProgress progress;
    // The combine runs inside the click and keeps the event loop waiting; pumping here lets the
    // new text be painted.
    progress.extracting = [this](const QString &file) {
        lblProgress1->setText(QStringLiteral("Extracting... ") + file);
        ui::pumpUnderRun(this);
    };
    progress.record = [this](int record, int count) {
        // Every 200th record and the last one are shown: a file of 450 gives 200, 400 and 450.
        if (record % 200 == 0 || record == count) {
            lblProgress2->setText(QString::number(record) + QStringLiteral(" of ") + QString::number(count));
            ui::pumpUnderRun(this);
        }
    };
    try {
        // Ends with the try block, so the run is over before any message below is shown.
        ui::RunGuard run(this);
        // Without a main form the user is passed as empty.
        CombineCountFiles(m_stk, frmSystem ? frmSystem->UserCode : QString(), m_folder, names, target, progress);
    } catch (const CombineRefused &refused) {
        // another user's work: said, and the folder shown as it is now
        ui::showError(QString::fromUtf8(refused.what()));
        lblProgress1->clear();
        lblProgress2->clear();
        RefreshLists();
        return;
    } catch (...) {
        // Other failures tidy the dialog in the same way and are passed on to the guarded click.
        // The lists are read again because the folder may have changed before the failure.
        lblProgress1->clear();
        lblProgress2->clear();
        RefreshLists();
        throw;
    }
    ui::showInfo(QStringLiteral("PdaPalm Combine Done !"));
    lblProgress1->clear();
    lblProgress2->clear();
    RefreshLists();
}

void TdlgPdaPalmCombine::BitBtn5Click()
{
    // Checked before the terminal is asked, so a folder without a template stops here with nothing
    // fetched.
    if (files::DbfTable::findTemplate(os::findFile(m_folder)).isEmpty()) {
        ui::showError(QStringLiteral("File Not File!\n\r") + m_folder + QStringLiteral("\\Template.DBF"));
        return;
    }
    // Read once, so the log, the text file and the count file all carry the same moment.
    const QDateTime now = Now();
    for (const QString sub : {QStringLiteral("Log/Zebex"), QStringLiteral("Data/Zebex")})
        if (!QDir().mkpath(os::joinPath(AppPath, sub)))
            throw std::runtime_error(
                ("Cannot create " + QDir::toNativeSeparators(os::joinPath(AppPath, sub))).toStdString());
    // One log file a day; later downloads on that day name the same file.
    const QString logFile =
        os::joinPath(AppPath, QStringLiteral("Log/Zebex/") + now.toString(QStringLiteral("yyyyMMdd")) + ".txt");
    const QString textFile = os::joinPath(
        AppPath, QStringLiteral("Data/Zebex/") + TerminalTextName(m_prefix, QStringLiteral("T"), now));
    // Written before the driver is run, because it carries the line settings and the paths of the
    // text and log files for this download.
    WriteZebexDllIni(AppPath, {QStringLiteral("DOWNLOAD"), m_zebex, QDir::toNativeSeparators(textFile),
                               QDir::toNativeSeparators(logFile)});
    CurrentZebexDriver().ExecZebexDll(AppPath + QDir::separator());
    // Without a text file there is nothing to take over, and the folder stays as it is.
    if (!QFileInfo(textFile).isFile())
        return;
    // read and merged whole before anything is written
    const QVector<ScannedCode> codes = ReadZebexText(textFile);
    // a download never replaces a file: a taken name moves to the next free second
    const QString dir = os::findFile(m_folder);
    // A copy of the time to move on: if "S01-2403-140709.#dc" is taken, the next try is
    // "S01-2403-140710.#dc".
    QDateTime stamp = now;
    QString name = CountFileName(m_prefix, stamp);
    while (os::fileExists(os::joinPath(dir, name))) {
        stamp = stamp.addSecs(1);
        name = CountFileName(m_prefix, stamp);
    }
    // The name has the source extension, so the refresh below puts the download among the files to
    // combine.
    WriteDownloadedFile(codes, dir, name);
    RefreshLists();
}

// The dialog lives for this call; its database connection is closed when the function returns.
void ShowHandheldCombine(const QString &prefix, QWidget *parent)
{
    TdlgPdaPalmCombine dialog(parent);
    dialog.ShowCombine(prefix);
}

} // namespace stocktake
