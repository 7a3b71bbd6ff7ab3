/*
 * Turns comma-separated text files into DBF count files through a three-page wizard. NextClick
 * drives it: LoadLines checks the ticked files and keeps each line with its temporary file name in
 * m_loaded, WriteTmpFiles regroups those lines into files in a private folder, and WriteTables
 * copies the template once per temporary file and fills in the counts. The steps must run in that
 * order, since each reads what the one before left: m_loaded, then the temporary folder and the
 * names shown in MemoTmp. The source files move to the backup folder after all outputs are
 * written.
 */
#include "dlg_Z9000FileList.h"
#include "shell/NumberBounds.h"

#include "HandheldFile.h"

#include "platform/files/DbfTable.h"
#include "platform/files/TextFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QVBoxLayout>

#include <stdexcept>

namespace stocktake {

TdlgZ9000FileList *dlgZ9000FileList = nullptr;

const QString NothingToConvertText = QStringLiteral("Nothing To Convert !\r\nThe ticked files hold no line.");

namespace {

void breathe(const QWidget *window) { ui::pumpUnderRun(window); }

// A text file's lines: UTF-8 (a byte-order mark skipped), a lone CR ending
// a line as LF does. files::FileError naming the file and line for text
// that is no valid UTF-8 or holds a control character.
QStringList fileLines(const QString &path) { return files::readTextFileLines(path); }

// The output of a temporary file: its name without the ".Tmp" it was given,
// so that shelves "1.5" and "1.6" keep names of their own.
QString outputBase(const QString &tmp)
{
    // Cuts exactly the four characters of the suffix and leaves inner dots alone: "COUNT#1.5.Tmp"
    // becomes "COUNT#1.5", where cutting at the first dot would give "COUNT#1" for shelf 1.6 as
    // well.
    return tmp.endsWith(QStringLiteral(".Tmp"), Qt::CaseInsensitive) ? tmp.chopped(4) : tmp;
}

// Why a shelf cannot be part of a file name; empty when it can.
QString shelfProblem(const QString &shelf)
{
    if (shelf.isEmpty())
        return QStringLiteral("the shelf is empty");
    // Windows allows none of these characters in a file name, and a slash would also point into
    // another folder.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : shelf)
        if (forbidden.contains(c))
            return QStringLiteral("the shelf \"%1\" cannot be part of a file name").arg(shelf);
    // Both names pass the character test above but stand for the current and the parent folder.
    if (shelf == QLatin1String(".") || shelf == QLatin1String(".."))
        return QStringLiteral("the shelf \"%1\" cannot be part of a file name").arg(shelf);
    return QString();
}

// Fields count from 0 and lose their outer blanks, so " 4711 , 5" gives "4711" and "5". A code is
// therefore compared and stored without padding.
QString field(const QString &line, int index) { return GetField(line, QStringLiteral(","), index).trimmed(); }

} // namespace

// Builds the three pages and registers the dialog in dlgZ9000FileList. A dialog built later takes
// over that pointer.
TdlgZ9000FileList::TdlgZ9000FileList(QWidget *parent) : ui::ModalDialog(parent)
{
    dlgZ9000FileList = this;
    setObjectName(QStringLiteral("dlgZ9000FileList"));
    setWindowTitle(QStringLiteral("Z9000 FileList | "));

    Tabs = ui::make<QTabBar>(this, QStringLiteral("Tabs"));
    Tabs->addTab(QStringLiteral("FileName:"));
    Tabs->addTab(QStringLiteral("DataFile:"));
    Tabs->addTab(QStringLiteral("OutputFile:"));
    // The tab bar is disabled and serves as a heading; pages change through Back and Next, so no
    // step can be skipped by a click on a tab.
    Tabs->setEnabled(false);
    Pages = ui::make<QStackedWidget>(this, QStringLiteral("Pages"));
    auto *page1 = new QWidget;
    auto *p1 = new QVBoxLayout(page1);
    CheckListBox1 = ui::make<QListWidget>(page1, QStringLiteral("CheckListBox1"));
    cbConsolidate = ui::makeCheckBox(page1, QStringLiteral("cbConsolidate"), QStringLiteral("File Consolidate"));
    p1->addWidget(CheckListBox1, 1);
    p1->addWidget(cbConsolidate);
    MemoLog = ui::make<QPlainTextEdit>(this, QStringLiteral("MemoLog"));
    MemoTmp = ui::make<QPlainTextEdit>(this, QStringLiteral("MemoTmp"));
    for (QPlainTextEdit *m : {MemoLog, MemoTmp}) {
        m->setReadOnly(true);
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    Pages->addWidget(page1);
    Pages->addWidget(MemoLog);
    Pages->addWidget(MemoTmp);

    auto *panel = ui::make<QGroupBox>(this, QStringLiteral("Panel1"));
    panel->setEnabled(false);
    lblTemplate = ui::makeLabel(panel, QStringLiteral("lblTemplate"), QString());
    lblPrefix = ui::makeLabel(panel, QStringLiteral("lblPrefix"), QString());
    lblExtension = ui::makeLabel(panel, QStringLiteral("lblExtension"), QString());
    auto *pl = new QVBoxLayout(panel);
    pl->addWidget(lblTemplate);
    pl->addWidget(lblPrefix);
    pl->addWidget(lblExtension);
    auto *panel2 = ui::make<QGroupBox>(this, QStringLiteral("Panel2"));
    // The shelf tick sits in a disabled panel: the user sees it, but its state comes from Prepare.
    panel2->setEnabled(false);
    cbShelf = ui::makeCheckBox(panel2, QStringLiteral("cbShelf"), QStringLiteral("Enter SHELF Rack"));
    (new QVBoxLayout(panel2))->addWidget(cbShelf);
    lblFolder = ui::makeLabel(this, QStringLiteral("lblFolder"), QString());
    lblStep = ui::makeLabel(this, QStringLiteral("lblStep"), QString());
    lblRecord = ui::makeLabel(this, QStringLiteral("lblRecord"), QString());

    btnBack = ui::makeButton(this, QStringLiteral("btnBack"), QStringLiteral("<< Back"));
    btnNext = ui::makeButton(this, QStringLiteral("btnNext"), QStringLiteral("Next >>"));
    btnCancel = ui::makeButton(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"));
    btnNext->setDefault(true);
    connect(btnBack, &QPushButton::clicked, this, [this] { BackClick(); });
    // The steps behind Next throw when a folder or file cannot be written, so this handler goes
    // through RunGuarded.
    connect(btnNext, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { NextClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    auto *top = new QHBoxLayout;
    top->addWidget(panel, 1);
    top->addWidget(panel2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lblFolder);
    layout->addWidget(Tabs);
    layout->addWidget(Pages, 1);
    layout->addWidget(lblStep);
    layout->addWidget(lblRecord);
    layout->addLayout(ui::buttonRow({btnBack, btnNext, btnCancel}));
    resize(560, 480);
    showPage(0);
}

TdlgZ9000FileList::~TdlgZ9000FileList()
{
    // Cleared only when it still points here, so destroying an older dialog does not wipe the
    // pointer to a newer one.
    if (dlgZ9000FileList == this)
        dlgZ9000FileList = nullptr;
}

void TdlgZ9000FileList::showPage(int index)
{
    Pages->setCurrentIndex(index);
    Tabs->setCurrentIndex(index);
    // Hides all tabs but the current page's, so the bar shows a single caption.
    for (int i = 0; i < Tabs->count(); ++i)
        Tabs->setTabVisible(i, i == index);
}

int TdlgZ9000FileList::page() const { return Pages->currentIndex(); }

// Takes over the caller's settings and lists the folder, without showing the window. LoadLines and
// the two write steps read these members, so this has to come before them.
void TdlgZ9000FileList::Prepare(const QString &prefix, const QString &dataFolder, const QString &templateFile,
                                const QString &extension, const QString &withShelf)
{
    Prefix = prefix;
    TemplateFile = templateFile;
    Extension = extension;
    lblTemplate->setText(templateFile);
    lblPrefix->setText(prefix);
    lblExtension->setText(extension);
    // The separator is added for display and for users of DataFolder; the methods below cut this
    // one character off again before they look the folder up.
    DataFolder = dataFolder + QStringLiteral("\\");
    lblFolder->setText(DataFolder);
    ListTextFiles(dataFolder);
    cbShelf->setChecked(withShelf == QLatin1String("T"));
}

void TdlgZ9000FileList::ShowFiles(const QString &prefix, const QString &dataFolder, const QString &templateFile,
                                  const QString &extension, const QString &withShelf)
{
    Prepare(prefix, dataFolder, templateFile, extension, withShelf);
    exec();
}

// Refills the list from scratch with all files ticked, so earlier unticking is lost. DataFolder is
// not changed here; the later steps read the files from DataFolder, so both must name the same
// folder.
void TdlgZ9000FileList::ListTextFiles(const QString &folder)
{
    CheckListBox1->clear();
    for (const QString &name : files::DbfTable::list(os::findFile(folder), QStringLiteral("*.txt"))) {
        auto *item = new QListWidgetItem(name, CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

QStringList TdlgZ9000FileList::ticked() const
{
    QStringList names;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked && !CheckListBox1->item(i)->text().trimmed().isEmpty())
            names << CheckListBox1->item(i)->text();
    return names;
}

QString TdlgZ9000FileList::tmpFolder() const { return m_tmp ? m_tmp->path() : QString(); }

// Checks and groups the ticked files' lines in memory. Returns true with m_loaded filled, or false
// after a message with m_loaded empty. Nothing is written to disk, so it can be repeated after the
// user corrects a file or changes the ticks.
bool TdlgZ9000FileList::LoadLines()
{
    // The outputs are named after the first file in the list, ticked or not, up to its first dot:
    // "COUNT.01.txt" gives "COUNT". Lines of several ticked files thus meet in the same outputs.
    const QString base = CheckListBox1->count() ? CheckListBox1->item(0)->text().section(QLatin1Char('.'), 0, 0)
                                                : QString();
    const bool shelf = cbShelf->isChecked();
    const bool consolidate = cbConsolidate->isChecked();
    const QString dir = os::findFile(DataFolder.left(DataFolder.size() - 1));
    // The template's fields, when it can be read: a code or a quantity that
    // the data file cannot hold is named here rather than cut or lost later.
    std::unique_ptr<files::DbfTable> templ;
    // A template that cannot be opened and one without the two fields end alike: templ is empty
    // and the field checks below are skipped, while the other checks still run.
    try {
        templ = std::make_unique<files::DbfTable>(os::findFile(TemplateFile), files::DbfTable::Mode::ReadOnly);
        templ->requireFields({HandheldField::Code, HandheldField::Quantity});
    } catch (const files::DbfError &) {
        templ.reset();   // page 3 refuses a missing template
    }
    // Returns false so that a check can report and leave LoadLines in one statement.
    const auto refuse = [this](const QString &text) {
        ui::showError(QStringLiteral("Invalid Line !\r\n") + text);
        lblStep->clear();
        return false;
    };
    // Every line is checked before the log is made: a line that cannot be
    // converted stops here, naming the file, the line and why, and nothing
    // is written.
    m_loaded.clear();
    // Emptied before the checks, so a refused load leaves no lines of an earlier one for page 2 to
    // write.
    MemoLog->clear();
    QStringList log;
    std::vector<LoadedLine> loaded;
    QHash<QString, QString> outputs;   // output name (any case) -> its temporary file
    int count = 0;
    for (const QString &name : ticked()) {
        lblStep->setText(QStringLiteral("Loading ... ") + name);
        QStringList lines;
        try {
            lines = fileLines(os::joinPath(dir, name));
        } catch (const files::FileError &e) {
            return refuse(e.message());
        }
        for (int i = 0; i < lines.size(); ++i) {
            const QString &line = lines[i];
            // Blank lines are passed over but still counted, so the line number in a message
            // matches the one an editor shows.
            if (line.trimmed().isEmpty())
                continue;
            // With shelves a line reads rack,code,quantity; without them it reads code,quantity
            // and the rack becomes "ALL". WriteTmpFiles splits the same lines and must use the
            // same positions.
            const QString rack = shelf ? field(line, 0) : QStringLiteral("ALL");
            const QString code = field(line, shelf ? 1 : 0);
            const QString quantity = field(line, shelf ? 2 : 1);
            // Holds no value for an empty, an unreadable and an out-of-range quantity alike. The
            // chain below tells these apart, and an empty quantity is accepted.
            const std::optional<double> number = files::fileNumber(quantity, bounds::Quantity());
            // The first reason found wins, and the order matters: the range message dereferences
            // numbers::parse, which is reached only after the branch before it has ruled out text
            // that does not parse. The shelf is tested last, and only when it becomes part of a
            // file name.
            QString why;
            if (code.isEmpty())
                why = QStringLiteral("the code is empty");
            else if (!quantity.isEmpty() && !numbers::parse(quantity))
                why = QStringLiteral("the quantity \"%1\" is not a number").arg(quantity);
            else if (!quantity.isEmpty() && !number)
                why = QStringLiteral("the quantity %1 does not fit the field %2: %3")
                          .arg(quantity, HandheldField::Quantity,
                               numbers::refusal(numbers::check(*numbers::parse(quantity), bounds::Quantity()),
                                                quantity, HandheldField::Quantity, bounds::Quantity()));
            else if (templ && !templ->textProblem(HandheldField::Code, code).isEmpty())
                why = QStringLiteral("the code ") + templ->textProblem(HandheldField::Code, code);
            else if (templ && number && !templ->fitsNumber(HandheldField::Quantity, *number))
                why = QStringLiteral("the quantity %1 does not fit the field %2").arg(quantity, HandheldField::Quantity);
            else if (shelf && !consolidate)
                why = shelfProblem(rack);
            if (!why.isEmpty())
                return refuse(QStringLiteral("%1 line %2: %3\r\n%4")
                                  .arg(name)
                                  .arg(i + 1)
                                  .arg(line.size() > 80 ? line.left(80) + QStringLiteral("...") : line, why));
            ++count;
            // With base "COUNT" and rack "A1" the line goes to "COUNT#A1.Tmp", when consolidated
            // to "COUNT#ALL.Tmp", and without shelves to "COUNT.Tmp".
            QString tmp;
            if (shelf && consolidate)
                tmp = base + QStringLiteral("#ALL.Tmp");
            else if (shelf)
                tmp = base + QStringLiteral("#") + rack + QStringLiteral(".Tmp");
            else
                tmp = base + QStringLiteral(".Tmp");
            // two shelves whose files would share a name (on a file system
            // that ignores case) are refused before anything is written
            const QString output = (outputBase(tmp) + Extension).toUpper();
            // The key is the upper-cased output name. Shelves "a1" and "A1" give the same key with
            // different temporary names and are refused; a second line of shelf "A1" finds its own
            // temporary name and passes.
            const auto taken = outputs.constFind(output);
            if (taken != outputs.constEnd() && *taken != tmp)
                return refuse(QStringLiteral("%1 line %2: the shelves \"%3\" and \"%4\" would both be written to %5")
                                  .arg(name)
                                  .arg(i + 1)
                                  .arg(outputBase(*taken).section(QLatin1Char('#'), 1), rack,
                                       outputBase(tmp) + Extension));
            outputs.insert(output, tmp);
            lblRecord->setText(line);
            log << tmp + QStringLiteral(",") + line;
            loaded.push_back({tmp, line});
            breathe(this);
        }
    }
    // Reached when the ticked files are empty or hold blank lines alone; the user stays on page 1.
    if (loaded.empty()) {
        ui::showError(NothingToConvertText);
        lblStep->clear();
        return false;
    }
    // Handed over only now that all lines have passed, so m_loaded never holds part of a load.
    m_loaded = std::move(loaded);
    MemoLog->setPlainText(log.join(QLatin1Char('\n')));
    lblStep->setText(QStringLiteral("Loading ... [NORMAL END]"));
    lblRecord->setText(QStringLiteral("Total item ") + QString::number(count));
    return true;
}

// Destroying the QTemporaryDir also deletes the folder and the files in it.
void TdlgZ9000FileList::DeleteTmpFiles() { m_tmp.reset(); }

// Writes m_loaded out as one text file per output and lists the names in MemoTmp. Throws when the
// folder or a file cannot be made; NextClick then does not reach the change to page 3. A second
// call starts over with a new folder.
void TdlgZ9000FileList::WriteTmpFiles()
{
    // This run's temporary files live in a folder of their own, so that two
    // runs on one data folder never read or delete each other's.
    DeleteTmpFiles();
    const QString dir = os::findFile(DataFolder.left(DataFolder.size() - 1));
    // Qt replaces the XXXXXX with random characters, which gives the run a folder name not yet in
    // use.
    m_tmp = std::make_unique<QTemporaryDir>(os::joinPath(dir, QStringLiteral("Z9000-XXXXXX")));
    if (!m_tmp->isValid())
        throw std::runtime_error(("Cannot create " + QDir::toNativeSeparators(dir)).toStdString());
    const bool shelf = cbShelf->isChecked();
    // The hash collects the lines per file and has no order of its own; the list beside it
    // remembers the order in which the files first appeared.
    QHash<QString, QStringList> files;
    QStringList order;
    for (const LoadedLine &loaded : m_loaded) {
        const QString &tmp = loaded.tmp;
        const QString &line = loaded.line;
        const QString rack = shelf ? field(line, 0) : QStringLiteral("ALL");
        const QString code = field(line, shelf ? 1 : 0);
        const QString quantity = field(line, shelf ? 2 : 1);
        if (!files.contains(tmp))
            order << tmp;
        // The rack moves to the end, so WriteTables finds code and quantity at 0 and 1 for both
        // layouts: "A1,4711,5" with shelves becomes "4711,5,A1", and "4711,5" without them becomes
        // "4711,5,ALL".
        files[tmp] << code + QStringLiteral(",") + quantity + QStringLiteral(",") + rack;
        lblStep->setText(QStringLiteral("Writing ... ") + tmp);
        lblRecord->setText(line);
    }
    for (const QString &tmp : order) {
        QFile f(os::joinPath(tmpFolder(), tmp));
        // The file's lines go out in a single write, with a line end after the last one too. A
        // failed open and a write result below 0 are both reported as errors.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append) ||
            f.write((files.value(tmp).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()) < 0)
            throw std::runtime_error(("Cannot write " + QDir::toNativeSeparators(f.fileName())).toStdString());
        breathe(this);
    }
    // the half second the terminal's files are given to settle
    const QDeadlineTimer settle(500);
    // Waits in slices of 20 ms with breathe between them, where one long sleep would stop the
    // window for the whole half second.
    while (!settle.hasExpired()) {
        breathe(this);
        QThread::msleep(20);
    }
    // This text is more than display: WriteTables reads the file names back from it, one per line,
    // so nothing else may be put into this box.
    MemoTmp->setPlainText(files::DbfTable::list(tmpFolder(), QStringLiteral("*.tmp")).join(QLatin1Char('\n')));
}

// Works in three stages: refuse if an output name is taken, write all outputs, then move the
// sources to the backup. False means a message was shown and the sources are untouched; a failure
// while moving them is thrown instead, with the outputs already in place.
bool TdlgZ9000FileList::WriteTables()
{
    // The outputs are written beside the template, not into the data folder.
    const QString templ = os::findFile(TemplateFile);
    const QString outFolder = QFileInfo(templ).absolutePath();
    const QStringList tmps = MemoTmp->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto outputOf = [this](const QString &tmp) { return outputBase(tmp) + Extension; };
    // A count file is never replaced: an output whose name is taken stops
    // the finish before anything is written.
    for (const QString &tmp : tmps) {
        // All names are tested before the first copy, so a clash on the last output does not leave
        // the earlier ones behind.
        const QString existing = os::findFile(os::joinPath(outFolder, outputOf(tmp)));
        if (QFileInfo(existing).exists()) {
            ui::showError(QStringLiteral("File Exists !\r\n") + QDir::toNativeSeparators(existing));
            return false;
        }
    }
    // Every output is written, or none stays: the text files move to the
    // backup only when all their counts are in data files.
    QStringList written, failures;
    for (const QString &tmp : tmps) {
        const QString out = os::joinPath(outFolder, outputOf(tmp));
        QString item;
        // A failure is noted and the loop goes on to the next output, so the user sees the
        // problems of all outputs in one message.
        try {
            if (!QFile::copy(templ, out))
                throw std::runtime_error(("Cannot write " + QDir::toNativeSeparators(out)).toStdString());
            // Noted after the copy has succeeded, so the clean-up below deletes only files this
            // run made. QFile::copy does not overwrite, and a file that appeared in the meantime
            // is left alone.
            written << out;
            // The copy takes over the template's permissions; a read-only template would otherwise
            // give a table that cannot be filled.
            QFile(out).setPermissions(QFile(out).permissions() | QFileDevice::WriteOwner);
            files::DbfTable table(out);
            table.requireFields({HandheldField::Code, HandheldField::Quantity, HandheldField::Updated});
            // Maps a code to its record in this output, so a code that comes again adds to its
            // record and gets no second one.
            QHash<QString, int> records;
            // the temporary file is read a line at a time
            files::forEachTextFileLine(os::joinPath(tmpFolder(), tmp), [&](const QString &line, int) {
                lblStep->setText(QStringLiteral("Write table ") + line + QStringLiteral(" ..."));
                if (line.trimmed().isEmpty())
                    return;
                const QString code = field(line, 0);
                const QString quantity = field(line, 1);
                // Remembered for the failure message, which then names the item being written. It
                // is cleared after the loop, so an error while closing is not blamed on the last
                // code.
                item = code;
                int r = records.value(code, -1);
                if (r < 0) {
                    r = table.appendRecord();
                    records.insert(code, r);
                }
                table.writeString(r, HandheldField::Code, code);
                // An empty quantity adds nothing, but the code still gets its record. With lines
                // "4711,5" and "4711,3" the second one reads 5 and writes 8.
                if (!quantity.isEmpty()) {
                    // a code counted on several lines: its sum is bounded as one figure
                    const double sum = table.readNumber(r, HandheldField::Quantity, bounds::Quantity()) +
                                       files::fileNumber(quantity, bounds::Quantity()).value_or(0);
                    const numbers::Fault fault = numbers::check(sum, bounds::Quantity());
                    if (fault != numbers::Fault::None)
                        throw std::runtime_error(
                            (QStringLiteral("File %1, record %2: ").arg(QDir::toNativeSeparators(out)).arg(r + 1) +
                             numbers::refusal(fault, QString::number(sum, 'f', 3), HandheldField::Quantity,
                                              bounds::Quantity()))
                                .toStdString());
                    table.writeNumber(r, HandheldField::Quantity, sum);
                }
                table.writeString(r, HandheldField::Updated, RecordState::New);
                lblRecord->setText(QStringLiteral("Write item ") + code + QStringLiteral(" ..."));
                breathe(this);
            });
            item.clear();
            table.close();
        } catch (const std::exception &e) {
            failures << (item.isEmpty() ? QString() : QStringLiteral("Write item ") + item + QStringLiteral(": "))
                            + QString::fromUtf8(e.what());
        }
    }
    // One failed output takes back the others as well. The temporary files and MemoTmp stay, so
    // Next can be pressed again once the cause is gone.
    if (!failures.isEmpty()) {
        for (const QString &out : written)
            QFile::remove(out);
        ui::showError(failures.join(QStringLiteral("\r\n")) +
                      QStringLiteral("\r\n\r\nNo data file was written; the text files stay in ") +
                      QDir::toNativeSeparators(os::findFile(DataFolder.left(DataFolder.size() - 1))) +
                      QStringLiteral("."));
        return false;
    }
    for (const QString &tmp : tmps)
        Written << outputOf(tmp);
    const QString dir = os::findFile(DataFolder.left(DataFolder.size() - 1));
    const QString backup = os::joinPath(AppPath, QStringLiteral("Data/ZebexBkp"));
    // mkpath creates missing parent folders and also succeeds when the folder is already there.
    if (!QDir().mkpath(backup))
        throw std::runtime_error(("Cannot create " + QDir::toNativeSeparators(backup)).toStdString());
    for (const QString &name : ticked()) {
        const QString target = os::joinPath(backup, name);
        // QFile::copy fails on an existing target, so an older backup of the same name has to go
        // first.
        QFile::remove(target);
        // Copy first, remove second: a source file is deleted only when its backup exists.
        if (!QFile::copy(os::joinPath(dir, name), target) || !QFile::remove(os::joinPath(dir, name)))
            throw std::runtime_error(("Cannot move " + QDir::toNativeSeparators(os::joinPath(dir, name))).toStdString());
        breathe(this);
    }
    // The temporary folder is dropped after the sources have moved; an earlier return or exception
    // leaves it in place.
    DeleteTmpFiles();
    return true;
}

// Goes back a page without undoing anything. Next from page 1 loads the files anew and Next from
// page 2 replaces the temporary folder, so what an earlier pass left is not mixed in.
void TdlgZ9000FileList::BackClick()
{
    lblStep->clear();
    lblRecord->clear();
    if (page() > 0)
        showPage(page() - 1);
}

// Runs the step that belongs to the current page and moves on when it succeeds. Where a step has
// nothing to work on, the click does nothing and shows no message.
void TdlgZ9000FileList::NextClick()
{
    switch (page()) {
    case 0:
        if (ticked().isEmpty())
            return;
        // A refused load keeps page 1 open, where the ticks can be changed.
        if (ui::underRun(this, [this] { return LoadLines(); }))
            showPage(1);
        return;
    case 1:
        if (m_loaded.empty())
            return;
        ui::underRun(this, [this] { WriteTmpFiles(); });
        showPage(2);
        return;
    default:
        // The template is looked up again here, since LoadLines carries on without one. No
        // temporary names, or no template file, means no finish.
        if (MemoTmp->toPlainText().trimmed().isEmpty() || !QFileInfo(os::findFile(TemplateFile)).isFile())
            return;
        // On false the dialog stays open on page 3; Accepted is returned only after WriteTables
        // has finished completely.
        if (!ui::underRun(this, [this] { return WriteTables(); }))
            return;
        ui::showInfo(QStringLiteral("Done."));
        done(QDialog::Accepted);
    }
}

} // namespace stocktake
