/*
 * Lets a document window pick a file from the handheld folder, after producing one from a terminal
 * if need be. ChooseHandheldFile sets the document kind, which goes into the program-level state
 * returned by CurrentPdaKind, and then runs the dialog modally. FormShow selects the first file
 * format, and a format click turns the kind state into a list mask, a folder and a set of enabled
 * buttons before the list is filled. The kind therefore has to be set before the dialog is shown.
 * OK stores the folder and file name for the caller, while the terminal buttons create files and
 * refresh the list.
 */
#include "dlg_PdaPalmFileList.h"

#include "HandheldFile.h"
#include "ZebexDownload.h"

#include "platform/files/DbfTable.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/os/Process.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Clock.h"
#include "shell/FeatureRegistry.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>

#include <stdexcept>

namespace stocktake {

TdlgPdaPalmFileList *dlgPdaPalmFileList = nullptr;

const QString ConversionProgramName = QStringLiteral("HandheldConvert");

PdaKindState &CurrentPdaKind()
{
    // Built on the first call, so it exists whenever other code asks for it, whatever order the
    // program's globals are initialised in. It outlives the dialogs: the last kind and folder stay
    // readable after the chooser has closed.
    static PdaKindState state;
    return state;
}

HandheldAcquisition &HandheldAcquisitionDialogs()
{
    // The hooks start out empty, and calling an empty std::function throws, so the button handlers
    // test a hook before they call it.
    static HandheldAcquisition dialogs;
    return dialogs;
}

namespace {

const QString Caption = QStringLiteral("File List");
const QString SelectOneText = QStringLiteral("Please Select One From The List !");
const QString NotAvailableHereText = QStringLiteral("Not Available !");
const QString FileNotFileText = QStringLiteral("File Not File!\n\r");

QString user()
{
    return CurrentSession().UserCode();
}

// Enter on the list acts as OK.
class FileList : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void()> onEnter;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Return and keypad Enter are both taken here and not passed on. QListWidget would leave
        // the key unhandled, and it could then reach the dialog's default button and run OK a
        // second time.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onEnter) {
            onEnter();
            return;
        }
        QListWidget::keyPressEvent(e);
    }
};

} // namespace

TdlgPdaPalmFileList::TdlgPdaPalmFileList(QWidget *parent) : ui::ModalDialog(parent)
{
    dlgPdaPalmFileList = this;
    setObjectName(QStringLiteral("dlgPdaPalmFileList"));
    setWindowTitle(Caption);
    build();

    // FormCreate 1: the handheld folder, the import hint and the extra format.
    const PdaPalmSettings pda = PdaPalmSettings::read(AppPath);
    // The folder goes into the shared state as well as the member, because a format click takes
    // m_folder from the state again.
    CurrentPdaKind().HandheldFolder = pda.destinationDir;
    m_folder = pda.destinationDir;
    BitBtn3->setToolTip(QStringLiteral("Import From ") + pda.importFrom);
    m_pattern = pda.asciiFilePattern;
    // "None" in the settings means no extra format. Any other pattern becomes a sixth radio button
    // with the pattern as its caption, placed below the five fixed ones. The cast relies on
    // build() having given the group box a grid layout, so build() has to run first.
    if (m_pattern != QLatin1String("None")) {
        auto *item = ui::make<QRadioButton>(rgFileFormat, QStringLiteral("rbFormat5"));
        item->setText(m_pattern);
        FormatGroup->addButton(item, Pattern);
        static_cast<QGridLayout *>(rgFileFormat->layout())->addWidget(item, 1, 0);
    }
    // FormCreate 2: Setup.ini stays open with the dialog.
    m_setup = std::make_unique<ini::IniFile>(os::joinPath(AppPath, QStringLiteral("Setup.ini")));
    // The line settings are copied once, so Z Download and Z Delete work from this copy and a
    // later edit of Setup.ini shows up with the next dialog.
    m_zebex = ZebexLine::read(*m_setup);
}

TdlgPdaPalmFileList::~TdlgPdaPalmFileList()
{
    // A dialog created later takes over the pointer, so it is cleared only when it still refers to
    // this one.
    if (dlgPdaPalmFileList == this)
        dlgPdaPalmFileList = nullptr;
}

void TdlgPdaPalmFileList::build()
{
    rgFileFormat = ui::make<QGroupBox>(this, QStringLiteral("rgFileFormat"));
    rgFileFormat->setTitle(QStringLiteral("File Format"));
    auto *formats = new QGridLayout(rgFileFormat);
    FormatGroup = new QButtonGroup(this);
    const QStringList items{"PDA Palm", "Internal Note", "DT930", "Zebex", "Z9000"};
    // The button ids are the positions in this list and must agree with the Format enum and with
    // the row table in rgFileFormatClick. Inserting or moving an item means changing all three.
    for (int i = 0; i < items.size(); ++i) {
        auto *item = ui::make<QRadioButton>(rgFileFormat, QStringLiteral("rbFormat%1").arg(i));
        item->setText(items[i]);
        FormatGroup->addButton(item, i);
        formats->addWidget(item, 0, i);
    }
    // idClicked is emitted for a user's click but not for setChecked, which is why selectFormat
    // calls the handler itself.
    connect(FormatGroup, &QButtonGroup::idClicked, this, [this](int id) { rgFileFormatClick(id); });

    auto *list = ui::make<FileList>(this, QStringLiteral("FileListBox1"));
    list->onEnter = [this] { BitBtn1Click(); };
    FileListBox1 = list;
    FileListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    FileListBox1->setAutoFillBackground(true);
    connect(FileListBox1, &QListWidget::itemDoubleClicked, this, [this] { BitBtn1Click(); });

    StatusBar1 = ui::make<QStatusBar>(this, QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    cxButton2 = ui::makeButton(this, QStringLiteral("cxButton2"), QStringLiteral("Cino Scanner"));
    BitBtn5 = ui::makeButton(this, QStringLiteral("BitBtn5"), QStringLiteral("Z Download"));
    BitBtn6 = ui::makeButton(this, QStringLiteral("BitBtn6"), QStringLiteral("Z Delete"));
    BitBtn3 = ui::makeButton(this, QStringLiteral("BitBtn3"), QStringLiteral("Import From"));
    BitBtn4 = ui::makeButton(this, QStringLiteral("BitBtn4"), QStringLiteral("Convert To"));
    BitBtn9 = ui::makeButton(this, QStringLiteral("BitBtn9"), QStringLiteral("Z9000 Data"));
    BitBtn10 = ui::makeButton(this, QStringLiteral("BitBtn10"), QStringLiteral("Z9000 +SHELF"));
    BitBtn1 = ui::makeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("OK"));
    BitBtn2 = ui::makeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("Cancel"));
    BitBtn1->setDefault(true);
    // These wait for a format click to enable the ones that suit the format. The Cino Scanner
    // button is left out and stays usable in all formats.
    for (QPushButton *b : {BitBtn5, BitBtn6, BitBtn3, BitBtn4, BitBtn9, BitBtn10})
        b->setEnabled(false);

    // Handlers such as BitBtn9Click throw std::runtime_error, and Qt does not support exceptions
    // passing through its signal dispatch, so these clicks run through ui::RunGuarded. The inner
    // lambda holds its own copy of the function and stays valid after this one returns.
    auto guarded = [](std::function<void()> f) { return [f] { ui::RunGuarded(f); }; };
    connect(BitBtn1, &QPushButton::clicked, this, guarded([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(BitBtn3, &QPushButton::clicked, this, guarded([this] { BitBtn3Click(); }));
    connect(BitBtn4, &QPushButton::clicked, this, guarded([this] { BitBtn4Click(); }));
    connect(BitBtn5, &QPushButton::clicked, this, guarded([this] { BitBtn5Click(true); }));
    connect(BitBtn6, &QPushButton::clicked, this, guarded([this] { BitBtn5Click(false); }));
    connect(BitBtn9, &QPushButton::clicked, this, guarded([this] { BitBtn9Click(false); }));
    connect(BitBtn10, &QPushButton::clicked, this, guarded([this] { BitBtn9Click(true); }));
    connect(cxButton2, &QPushButton::clicked, this, guarded([this] { cxButton2Click(); }));

    auto *terminals = ui::buttonRow({cxButton2, BitBtn5, BitBtn6, BitBtn9, BitBtn10}, Qt::AlignLeft);
    auto *actions = ui::buttonRow({BitBtn3, BitBtn4});
    actions->addSpacing(24);
    actions->addWidget(BitBtn1);
    actions->addWidget(BitBtn2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rgFileFormat);
    layout->addWidget(FileListBox1, 1);
    layout->addLayout(terminals);
    layout->addLayout(actions);
    layout->addWidget(StatusBar1);
    resize(620, 460);
}

// ---- kinds ---------------------------------------------------------------------------

void TdlgPdaPalmFileList::setKindState(const QString &letter, const QString &prefix)
{
    // The letter must be one that HandheldKindOf knows, because the result is used without a test.
    // SetKind tests it first, and the other entries pass fixed letters.
    const HandheldKind *kind = HandheldKindOf(letter);
    PdaKindState &state = CurrentPdaKind();
    state.PdaPrefix = prefix;
    state.PdaTextMask = kind->textMask;
    state.PdaDataMask = kind->dataMask;
    state.PdaExtension = kind->extension;
    state.PdaKind = kind->letter;
    m_mask = prefix + kind->dataMask;
    showStatus();
}

// These entries differ only in the document letter. They change the mask and the status line but
// do not refill the list, which happens at the next format click or RefreshList.
void TdlgPdaPalmFileList::SetStockTake(const QString &prefix) { setKindState("T", prefix); }
void TdlgPdaPalmFileList::SetPurchase(const QString &prefix) { setKindState("P", prefix); }
void TdlgPdaPalmFileList::SetReceiving(const QString &prefix) { setKindState("R", prefix); }
void TdlgPdaPalmFileList::SetReturn(const QString &prefix) { setKindState("E", prefix); }
void TdlgPdaPalmFileList::SetSupplierReturn(const QString &prefix) { setKindState("N", prefix); }
void TdlgPdaPalmFileList::SetTransferOut(const QString &prefix) { setKindState("O", prefix); }
void TdlgPdaPalmFileList::SetSalesOrder(const QString &prefix) { setKindState("S", prefix); }

// Here the prefix is put together from store and customer. A caller that comes through SetKind
// with "D" supplies the finished prefix itself.
void TdlgPdaPalmFileList::SetDelivery(const QString &store, const QString &customer)
{
    setKindState("D", DeliveryPrefix(store, customer));
}

// An unknown letter leaves the shared kind state and the mask as they were.
bool TdlgPdaPalmFileList::SetKind(const QString &letter, const QString &prefix)
{
    if (!HandheldKindOf(letter))
        return false;
    setKindState(letter, prefix);
    return true;
}

// ---- formats and the list -----------------------------------------------------------

int TdlgPdaPalmFileList::format() const
{
    // Gives -1 while no format is checked, as before the dialog is first shown.
    return FormatGroup->checkedId();
}

// Checks the button and then does the work of a click. An index without a button, such as Pattern
// when the settings name none, is ignored.
void TdlgPdaPalmFileList::selectFormat(int index)
{
    if (QAbstractButton *b = FormatGroup->button(index)) {
        b->setChecked(true);
        rgFileFormatClick(index);
    }
}

// Applies one row of the table to the mask, the list colour and the buttons. For example, Zebex
// (3) lists prefix plus data mask and enables Z Download and Z Delete, while DT930 (2) lists "*.*"
// on the button colour and enables only Convert To. The range test also keeps the index inside the
// five rows, so a click on the extra format leaves the previous format's mask and buttons in
// force.
void TdlgPdaPalmFileList::rgFileFormatClick(int index)
{
    // The extra item of ASCII_FILE_PATTERN changes nothing.
    if (index < PdaPalm || index > Z9000)
        return;
    const PdaKindState &state = CurrentPdaKind();
    struct Row {
        QString mask;
        QPalette::ColorRole colour;
        bool import, convert, zebex, z9000;
    };
    // The rows stand in the order of the Format enum, since the format id is the index.
    const Row rows[] = {
        {state.PdaPrefix + state.PdaDataMask, QPalette::Base, false, false, false, false},
        {state.PdaPrefix + state.PdaTextMask, QPalette::Base, true, false, false, false},
        {QStringLiteral("*.*"), QPalette::Button, false, true, false, false},
        {state.PdaPrefix + state.PdaDataMask, QPalette::Base, false, false, true, false},
        {state.PdaPrefix + state.PdaDataMask, QPalette::Base, false, false, false, true},
    };
    const Row &row = rows[index];
    m_mask = row.mask;
    QPalette p = FileListBox1->palette();
    p.setColor(QPalette::Base, palette().color(row.colour));
    FileListBox1->setPalette(p);
    BitBtn3->setEnabled(row.import);
    BitBtn4->setEnabled(row.convert);
    BitBtn5->setEnabled(row.zebex);
    BitBtn6->setEnabled(row.zebex);
    BitBtn9->setEnabled(row.z9000);
    BitBtn10->setEnabled(row.z9000);
    BitBtn1->setText(QStringLiteral("OK"));
    BitBtn1->setToolTip(QString());
    // Taken from the shared state each time, so a folder changed there comes into use at the next
    // format click.
    m_folder = state.HandheldFolder;
    RefreshList();
}

void TdlgPdaPalmFileList::RefreshList()
{
    // The name is copied before clear() deletes the items, so the same file can be selected again
    // afterwards. If it is no longer listed, nothing is reselected.
    const QString current = FileListBox1->currentItem() ? FileListBox1->currentItem()->text() : QString();
    FileListBox1->clear();
    // An empty handheld folder lists nothing rather than the program's current folder.
    if (!m_folder.isEmpty())
        FileListBox1->addItems(files::DbfTable::list(m_folder, m_mask));
    if (!current.isEmpty())
        selectFile(current);
    showStatus();
}

QStringList TdlgPdaPalmFileList::listedFiles() const
{
    QStringList names;
    for (int i = 0; i < FileListBox1->count(); ++i)
        names << FileListBox1->item(i)->text();
    return names;
}

// Compares the whole name including its case. In single selection mode setCurrentRow also selects
// the row, which BitBtn1Click requires.
bool TdlgPdaPalmFileList::selectFile(const QString &name)
{
    for (int i = 0; i < FileListBox1->count(); ++i) {
        if (FileListBox1->item(i)->text() == name) {
            FileListBox1->setCurrentRow(i);
            return true;
        }
    }
    return false;
}

void TdlgPdaPalmFileList::showStatus()
{
    StatusBar1->showMessage(QDir::toNativeSeparators(m_folder) + QDir::separator() + m_mask);
}

// ---- showing and closing ------------------------------------------------------------

void TdlgPdaPalmFileList::FormShow()
{
    TryWriteStockLog("#2  ", user(), Caption, "Activate", AppPath, QString());
    // This first fills the list, because the kind entries set no more than the mask.
    selectFormat(PdaPalm);
}

void TdlgPdaPalmFileList::FormClose(bool &canClose)
{
    // A refused close must keep Setup.ini open, and the flag keeps a repeated call from logging
    // "Close" twice. Setup.ini is released here and does not wait for the destructor.
    if (!canClose || m_closedLogged)
        return;
    m_closedLogged = true;
    TryWriteStockLog("#2  ", user(), Caption, "Close", AppPath, QString());
    m_setup.reset();
}

// ---- buttons ------------------------------------------------------------------------

void TdlgPdaPalmFileList::BitBtn1Click()
{
    // An item can be current without being selected, for instance after Ctrl+click has deselected
    // it, so both are tested.
    QListWidgetItem *item = FileListBox1->currentItem();
    if (!item || !item->isSelected()) {
        ui::showError(SelectOneText);
        return;
    }
    // In the DT930 format the list is for looking at: OK, Enter and double click leave the dialog
    // open.
    if (format() == DT930)
        return;
    // Both results are set before done(), because ChooseHandheldFile reads them as soon as exec()
    // returns. After Cancel they are still empty.
    PdaFolder = os::findFile(m_folder);
    PdaFileName = item->text();
    done(QDialog::Accepted);
}

void TdlgPdaPalmFileList::BitBtn3Click()
{
    if (format() != InternalNote)
        return;
    // Transfer out is the one kind with an import; the others get a message.
    if (CurrentPdaKind().PdaKind == QLatin1String("O")) {
        if (HandheldAcquisitionDialogs().importTransferOut)
            HandheldAcquisitionDialogs().importTransferOut(this);
        else
            ui::showInfo(NotAvailableText);
    } else {
        ui::showInfo(NotAvailableHereText);
    }
    BitBtn3->setToolTip(QStringLiteral("Import From ") + PdaPalmSettings::read(AppPath).importFrom);
    // Ends on Internal Note again with the folder read afresh. Passing through PDA Palm means a
    // selection survives only if the file name fits the masks of both formats.
    selectFormat(PdaPalm);
    selectFormat(InternalNote);
}

void TdlgPdaPalmFileList::BitBtn4Click()
{
    // Nothing happens when the program is not found. It is started without waiting, so the list is
    // not refreshed for files it produces later.
    const QString program = os::findFile(os::joinPath(AppPath, ConversionProgramName));
    if (QFileInfo(program).isFile())
        os::startDetached(program, QString());
}

bool TdlgPdaPalmFileList::checkTemplate()
{
    // Both terminal handlers ask this first, so a missing template stops them before a folder is
    // made or a terminal is addressed. The message is shown here and the callers just return.
    if (!files::DbfTable::findTemplate(CurrentPdaKind().HandheldFolder).isEmpty())
        return true;
    ui::showError(FileNotFileText + CurrentPdaKind().HandheldFolder + QStringLiteral("\\Template.DBF"));
    return false;
}

void TdlgPdaPalmFileList::makeProgramFolder(const QString &sub)
{
    // mkpath creates missing parent folders and also succeeds when the folder exists, so it can be
    // called before each transfer.
    if (!QDir().mkpath(os::joinPath(AppPath, sub)))
        throw std::runtime_error(("Cannot create " + QDir::toNativeSeparators(os::joinPath(AppPath, sub))).toStdString());
}

void TdlgPdaPalmFileList::BitBtn5Click(bool download)
{
    if (!checkTemplate())
        return;
    const PdaKindState &state = CurrentPdaKind();
    // Read once, so the log name, the text name and the first try at a data file name all come
    // from the same moment, even if the transfer takes long.
    const QDateTime now = Now();
    const QString logFile =
        os::joinPath(AppPath, QStringLiteral("Log/Zebex/") + now.toString(QStringLiteral("yyyyMMdd")) + ".txt");
    const QString textFile =
        os::joinPath(AppPath, QStringLiteral("Data/Zebex/") + TerminalTextName(state.PdaPrefix, state.PdaKind, now));
    makeProgramFolder(QStringLiteral("Log/Zebex"));
    makeProgramFolder(QStringLiteral("Data/Zebex"));

    // The driver call below is given only the program folder. The command, the line settings and
    // both paths are in this file, so it has to be written first.
    WriteZebexDllIni(AppPath, {download ? QStringLiteral("DOWNLOAD") : QStringLiteral("DELETE"), m_zebex,
                               QDir::toNativeSeparators(textFile), QDir::toNativeSeparators(logFile)});
    CurrentZebexDriver().ExecZebexDll(AppPath + QDir::separator());
    // Z Delete ends here, and so does a download that left no text file, since there is nothing to
    // convert.
    if (!download || !QFileInfo(textFile).isFile())
        return;

    // The whole text is read and merged before anything is written: a line
    // that does not read leaves no data file behind.
    const QVector<ScannedCode> codes = ReadZebexText(textFile);
    // A download never replaces a file: a taken name moves to the next free second.
    QDateTime stamp = now;
    QString name = DownloadFileName(state.PdaPrefix, state.PdaExtension, stamp);
    // addSecs carries into minutes, hours and the date: with the names for 23:59:58 and 23:59:59
    // taken, the name for 00:00:00 of the next day is tried.
    while (os::fileExists(os::joinPath(state.HandheldFolder, name))) {
        stamp = stamp.addSecs(1);
        name = DownloadFileName(state.PdaPrefix, state.PdaExtension, stamp);
    }
    WriteDownloadedFile(codes, state.HandheldFolder, name);
    // The list has to be refilled first, because selectFile finds only listed names.
    RefreshList();
    selectFile(name);
}

void TdlgPdaPalmFileList::BitBtn9Click(bool shelf)
{
    if (!checkTemplate())
        return;
    const PdaKindState &state = CurrentPdaKind();
    makeProgramFolder(QStringLiteral("Log/Zebex"));
    makeProgramFolder(QStringLiteral("Data/Zebex"));
    makeProgramFolder(QStringLiteral("Data/ZebexBkp"));
    const QString textFile = QDir::toNativeSeparators(
        os::joinPath(AppPath, QStringLiteral("Data/Zebex/") + TerminalTextName(state.PdaPrefix, state.PdaKind, Now())));

    const QString settings = os::findFile(os::joinPath(AppPath, QStringLiteral("Z9000/Data Transfer.ini")));
    if (!QFileInfo(settings).isFile()) {
        ui::showError(FileNotFileText + QDir::toNativeSeparators(settings));
        return;
    }
    QFile file(settings);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("File " + settings + " cannot be read: " + file.errorString()).toStdString());
    // Latin-1 maps each byte to one character, so the lines that are not changed are written back
    // byte for byte.
    QString text = QString::fromLatin1(file.readAll());
    file.close();
    // Keeps the file's own line ending: "\n" when it has only bare line feeds, otherwise "\r\n",
    // which also serves a file without any line break.
    const QString lineEnd = text.contains(QLatin1String("\r\n")) || !text.contains('\n') ? QStringLiteral("\r\n")
                                                                                         : QStringLiteral("\n");
    QStringList lines = text.split(lineEnd);
    // A closing line end leaves an empty last element. It is dropped here and put back on writing,
    // so the file does not grow by a line each time.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Makes sure the third line exists. For example, "a\r\nb\r\n" gives two lines, is padded to
    // three and is written as a, b and the text file's path. An empty file becomes two empty lines
    // and the path.
    while (lines.size() < 3)
        lines << QString();
    lines[2] = textFile;
    // Opening truncates the file, so its contents must have been read completely by now.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write((lines.join(lineEnd) + lineEnd).toLatin1()) < 0)
        throw std::runtime_error(("File " + settings + " cannot be written: " + file.errorString()).toStdString());
    // Closing flushes the new path to the file before the transfer program starts.
    file.close();

    RunAndWait(os::findFile(os::joinPath(AppPath, QStringLiteral("Z9000/Data Transfer.exe"))), QString(), 1);
    QThread::msleep(1000);

    // Looked up again because checkTemplate only answers yes or no, and the wizard needs the path.
    const QString templateFile = files::DbfTable::findTemplate(state.HandheldFolder);
    if (HandheldAcquisitionDialogs().z9000Wizard)
        HandheldAcquisitionDialogs().z9000Wizard(this, state.PdaPrefix, os::joinPath(AppPath, "Data/Zebex"),
                                                 templateFile, state.PdaExtension.toUpper(),
                                                 shelf ? QStringLiteral("T") : QStringLiteral("F"));
    else
        ui::showInfo(NotAvailableText);
    RefreshList();
}

void TdlgPdaPalmFileList::cxButton2Click()
{
    if (HandheldAcquisitionDialogs().cinoScanner)
        HandheldAcquisitionDialogs().cinoScanner(this);
    else
        ui::showInfo(NotAvailableText);
    // The list keeps the mask of the current format, so a new file appears only if its name fits
    // that mask.
    RefreshList();
}

// ---- the document windows' way in ---------------------------------------------------

bool ChooseHandheldFile(const QString &letter, const QString &prefix, QWidget *parent, QString &folder,
                        QString &file)
{
    // The dialog lives on the stack, so dlgPdaPalmFileList is cleared again on return. With an
    // unknown letter nothing is shown. In both cases that return false, folder and file keep the
    // caller's values.
    TdlgPdaPalmFileList dialog(parent);
    if (!dialog.SetKind(letter, prefix))
        return false;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    folder = dialog.PdaFolder;
    file = dialog.PdaFileName;
    return true;
}

} // namespace stocktake
