/*
 * Exports a document's lines as a dBase file for another store, or copies chosen exchange files
 * into the handheld folder. The Show methods and Prepare set kind, mode, file name and document,
 * and FormShow then fills both folder fields from the settings. OK branches on the mode: an import
 * copies the selected files, while an export collects the records, builds the file in a Trash
 * folder under the template folder and copies it to the target. An export needs SetDocument
 * beforehand; an import does not use the databases. Both ask before overwriting a file at the
 * destination.
 */
#include "dlg_ExportPdaFormat.h"

#include "HandheldFile.h"
#include "HandheldIni.h"
#include "dlg_PdaPalmFileList.h"

#include "documents/OpenDocuments.h"
#include "platform/files/DbfTable.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "shell/Session.h"
#include "shell/Settings.h"
#include "shell/uni_Common.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace stocktake {

// Points to the dialog constructed last and is null once that one is destroyed.
TdlgExportPdaFormat *dlgExportPdaFormat = nullptr;

namespace {

const QString Caption = QStringLiteral("Export To / Import From");
const QString SelectOneText = QStringLiteral("Please Select One From The List !");

QString user() { return CurrentSession().UserCode(); }

QString trimmedText(const QVariant &v) { return v.toString().trimmed(); }

// One trailing "\" (or "/") taken off a folder as typed.
QString withoutTrailingSeparator(const QString &folder)
{
    // Takes off one separator at most, so a folder typed with two at its end keeps one.
    if (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        return folder.left(folder.size() - 1);
    return folder;
}

// folder + "\" + name as the messages and the log show it.
QString shownPath(const QString &folder, const QString &name) { return folder + QStringLiteral("\\") + name; }

} // namespace

QString OverwriteQuestion(const QString &fullName)
{
    return fullName + QStringLiteral(" File Exists !\r\nWould you like to overwrite ?");
}

bool IsPlainFileName(const QString &name)
{
    // Separators and ":" could lead to another folder or drive, and ".." to the parent. The test
    // for ".." is a plain text search, so "A..B.#TO" is refused too.
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QStringLiteral("..")) && !name.contains(QLatin1Char(':'));
}

// Returns one record per document line in S_SEQNO order, without merging equal items. Kind "R"
// identifies an item by barcode or item code and carries cost and price; any other kind uses the
// link key and looks the description up in the item master.
std::vector<PdaExportRecord> PdaExportRecords(db::Database app, db::Database stk, const QString &kind,
                                              const QString &documentId)
{
    std::vector<PdaExportRecord> records;
    const auto lines = db::rows(stk,
                                "SELECT S_PLULINKID, S_PLUCODE, S_BARCODE, S_QTY, S_LOCALCOST, S_PRICE FROM STK_SLEDGER"
                                " WHERE S_ID = ? ORDER BY S_SEQNO",
                                {documentId});
    if (kind == QLatin1String("R")) {
        // A delivery has one remark in its header, which becomes the description of all its
        // records.
        const QString remark =
            trimmedText(db::scalar(stk, "SELECT S_REMARK FROM STK_MLEDGER WHERE S_ID = ?", {documentId}));
        for (const db::Row &l : lines) {
            PdaExportRecord r;
            const QString barcode = trimmedText(l.at(2));
            // The barcode wins; the item code stands in when the barcode is empty or blank.
            r.code = barcode.isEmpty() ? trimmedText(l.at(1)) : barcode;
            r.quantity = l.at(3).toDouble();
            r.descrip = remark;
            r.cost = l.at(4).toDouble();
            r.price = l.at(5).toDouble();
            records.push_back(r);
        }
        return records;
    }
    // transfer out: the item's description read by key, in slices (the item
    // master is in the other database)
    QStringList keys;
    // Collects distinct keys, so an item on several lines is looked up once.
    for (const db::Row &l : lines)
        if (!keys.contains(trimmedText(l.at(0))))
            keys << trimmedText(l.at(0));
    QHash<QString, QString> names;
    // Slices keep the number of bound values in a statement at 200 or below: 450 keys give three
    // queries with 200, 200 and 50. No keys means no query, which avoids an empty IN list.
    for (qsizetype from = 0; from < keys.size(); from += 200) {
        QStringList marks;
        QVariantList values;
        for (const QString &k : keys.mid(from, 200)) {
            marks << QStringLiteral("?");
            values << k;
        }
        // Only question marks are joined into the SQL text; the keys themselves are passed as
        // bound values, in the same order.
        for (const db::Row &u : db::rows(app,
                                         "SELECT M_PLULINKID, M_DESC FROM MAS_STOCK WHERE M_PLULINKID IN (" +
                                             marks.join(QStringLiteral(", ")) + ")",
                                         values))
            names.insert(trimmedText(u.at(0)), trimmedText(u.at(1)));
    }
    for (const db::Row &l : lines) {
        PdaExportRecord r;
        r.code = trimmedText(l.at(0));
        r.quantity = l.at(3).toDouble();
        // An item missing from the master gets an empty description, and its line is still
        // exported.
        r.descrip = names.value(r.code);
        records.push_back(r);
    }
    return records;
}

TdlgExportPdaFormat::TdlgExportPdaFormat(QWidget *parent) : ui::ModalDialog(parent)
{
    dlgExportPdaFormat = this;
    setObjectName(QStringLiteral("dlgExportPdaFormat"));
    setWindowTitle(Caption);

    Label1 = ui::makeLabel(this, QStringLiteral("Label1"),
                           QStringLiteral("Template File Directory (Template.dbf) / Copy To Directory"));
    DirectoryEdit1 = ui::makeEdit(this, QStringLiteral("DirectoryEdit1"));
    // The first folder is shown for information and comes from the settings; the user can change
    // the second one only.
    DirectoryEdit1->setReadOnly(true);
    Label2 = ui::makeLabel(this, QStringLiteral("Label2"), QStringLiteral("Target / Source Directory From"));
    DirectoryEdit2 = ui::makeEdit(this, QStringLiteral("DirectoryEdit2"));
    btnFolder = ui::makeButton(this, QStringLiteral("btnFolder"), QStringLiteral("..."));
    btnFolder->setFixedWidth(32);
    FileListBox1 = ui::make<QListWidget>(this, QStringLiteral("FileListBox1"));
    FileListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    BitBtn1 = ui::makeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("OK"));
    BitBtn2 = ui::makeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("Cancel"));
    BitBtn1->setDefault(true);

    // The folder is listed as it is typed; its trailing "\" is dropped once
    // the typing is done (dropping it at each key would eat every separator
    // typed), and it is never part of the folder used.
    connect(DirectoryEdit2, &QLineEdit::textChanged, this, [this] { DirectoryEdit2Change(); });
    connect(DirectoryEdit2, &QLineEdit::editingFinished, this, [this] { dropTrailingSeparator(); });
    connect(btnFolder, &QPushButton::clicked, this, [this] {
        const QString folder = ui::Dialogs::instance().chooseFolder(Label2->text(), DirectoryEdit2->text());
        // An empty answer, as from a cancelled chooser, leaves the typed folder alone.
        if (!folder.isEmpty())
            DirectoryEdit2->setText(folder);
    });
    // The copy and export steps report disk failures by throwing, so the click goes through
    // RunGuarded instead of letting an exception reach Qt's event loop.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    auto *folder2 = new QHBoxLayout;
    folder2->addWidget(DirectoryEdit2, 1);
    folder2->addWidget(btnFolder);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(DirectoryEdit1);
    layout->addWidget(Label2);
    layout->addLayout(folder2);
    layout->addWidget(FileListBox1, 1);
    layout->addLayout(ui::buttonRow({BitBtn1, BitBtn2}));
    resize(520, 420);

    // Used here for writing the chosen folders back; FormShow reads them through PdaPalmSettings
    // instead.
    m_ini = std::make_unique<ini::IniFile>(PdaPalmIniPath(AppPath));
}

TdlgExportPdaFormat::~TdlgExportPdaFormat()
{
    // A newer dialog may have taken over the global pointer, and destroying an older one must not
    // clear it.
    if (dlgExportPdaFormat == this)
        dlgExportPdaFormat = nullptr;
}

// Sets the dialog up as the two Show methods do, but calls FormShow itself and does not run exec,
// so the caller can go on working with the filled dialog. Kind "O" lists "*.#TO" files and any
// other kind "*.#DR".
void TdlgExportPdaFormat::Prepare(const QString &kind, const QString &mode, const QString &fileName,
                                  const QString &documentId)
{
    ExportKind = kind;
    ExportMode = mode;
    ExportFileName = fileName;
    DocumentId = documentId;
    m_mask = kind == QLatin1String("O") ? QStringLiteral("*.#TO") : QStringLiteral("*.#DR");
    FormShow();
}

// The fields are set before exec, which blocks until the dialog ends: FormShow reads the mode and
// file name, and RefreshList reads the mask.
void TdlgExportPdaFormat::ShowTransferOut(const QString &mode, const QString &fileName, const QString &documentId)
{
    ExportKind = QStringLiteral("O");
    ExportMode = mode;
    ExportFileName = fileName;
    DocumentId = documentId;
    m_mask = QStringLiteral("*.#TO");
    exec();
}

// Differs from ShowTransferOut in kind and mask. Kind "R" also makes the export write COST and
// PRICE.
void TdlgExportPdaFormat::ShowDelivery(const QString &mode, const QString &fileName, const QString &documentId)
{
    ExportKind = QStringLiteral("R");
    ExportMode = mode;
    ExportFileName = fileName;
    DocumentId = documentId;
    m_mask = QStringLiteral("*.#DR");
    exec();
}

// The comparison is exact, so any other text, including an empty one, means import.
bool TdlgExportPdaFormat::exportMode() const { return ExportMode == QLatin1String("EXPORT"); }

void TdlgExportPdaFormat::FormShow()
{
    // Lets FormClose log one "Close" for this showing, even if the same dialog was shown before.
    m_closedLogged = false;
    const PdaPalmSettings pda = PdaPalmSettings::read(AppPath);
    if (exportMode()) {
        setWindowTitle(QStringLiteral("Export To ") + ExportFileName);
        Label2->setText(QStringLiteral("Target Directory"));
        Label1->setText(QStringLiteral("Copy To Directory"));
        DirectoryEdit1->setText(pda.templateFilePath);
        DirectoryEdit2->setText(pda.exportTo);
        // On export the list just shows what the target folder already holds; there is nothing to
        // select.
        FileListBox1->setEnabled(false);
    } else {
        setWindowTitle(QStringLiteral("Import From"));
        Label2->setText(QStringLiteral("Source Directory From"));
        Label1->setText(QStringLiteral("Copy To Directory"));
        // The direction of the first folder differs by mode: here it is the destination of the
        // copies, while on export it is where the template lies.
        DirectoryEdit1->setText(CurrentPdaKind().HandheldFolder);
        DirectoryEdit2->setText(pda.importFrom);
        FileListBox1->setEnabled(true);
    }
    dropTrailingSeparator();
    // Needed although setting the folder text can refresh the list: QLineEdit emits no change
    // signal when the text stays the same, and the mask may have changed since.
    RefreshList();
    TryWriteStockLog(QStringLiteral("#2  "), user(), Caption, QStringLiteral("Activate"), AppPath, QString());
}

void TdlgExportPdaFormat::DirectoryEdit2Change() { RefreshList(); }

QString TdlgExportPdaFormat::secondFolder() const { return withoutTrailingSeparator(DirectoryEdit2->text()); }

void TdlgExportPdaFormat::dropTrailingSeparator()
{
    // Setting the text emits textChanged and so lists the folder again; comparing first avoids
    // that when there is nothing to drop.
    if (secondFolder() != DirectoryEdit2->text())
        DirectoryEdit2->setText(secondFolder());
}

void TdlgExportPdaFormat::RefreshList()
{
    FileListBox1->clear();
    const QString folder = os::findFile(secondFolder());
    // An empty field must not be looked up as a path. A folder that does not exist, as happens
    // halfway through typing, simply gives an empty list.
    if (!secondFolder().isEmpty() && QFileInfo(folder).isDir())
        FileListBox1->addItems(files::DbfTable::list(folder, m_mask));
}

QStringList TdlgExportPdaFormat::listedFiles() const
{
    QStringList names;
    for (int i = 0; i < FileListBox1->count(); ++i)
        names << FileListBox1->item(i)->text();
    return names;
}

// Copies one file and asks first if the target exists. Answering no returns normally with the old
// file untouched; a failed delete or copy throws.
void TdlgExportPdaFormat::copyAsked(const QString &source, const QString &target)
{
    const QString existing = os::findFile(target);
    if (QFileInfo(existing).isFile()) {
        if (!ui::confirm(OverwriteQuestion(QDir::toNativeSeparators(existing))))
            return;
        // QFile::copy refuses to replace an existing file, so the old one has to go first.
        if (!QFile::remove(existing))
            throw std::runtime_error(("Cannot write " + QDir::toNativeSeparators(existing)).toStdString());
        // Copies to the path that findFile returned, so the new file takes the place of the one
        // the question named.
        if (!QFile::copy(source, existing))
            throw std::runtime_error(("Cannot write " + QDir::toNativeSeparators(existing)).toStdString());
        return;
    }
    if (!QFile::copy(source, os::nativePath(target)))
        throw std::runtime_error(("Cannot write " + QDir::toNativeSeparators(os::nativePath(target))).toStdString());
}

void TdlgExportPdaFormat::BitBtn1Click()
{
    // Pressing Enter or OK can come before the field's own clean-up has run, so the separator is
    // dropped here as well.
    dropTrailingSeparator();
    if (exportMode())
        exportFile();
    else
        importFiles();
}

void TdlgExportPdaFormat::importFiles()
{
    // The names are gathered before any copying, so the loop below does not depend on the list
    // widget staying unchanged.
    QStringList chosen;
    for (int i = 0; i < FileListBox1->count(); ++i)
        if (FileListBox1->item(i)->isSelected())
            chosen << FileListBox1->item(i)->text();
    if (chosen.isEmpty()) {
        ui::showError(SelectOneText);
        return;
    }
    // Stores the result without closing the dialog; done() below does the closing.
    setResult(QDialog::Accepted);
    const QString source = secondFolder();
    const QString target = DirectoryEdit1->text();
    // Saved before the copying starts, so the folder is remembered even if a copy fails.
    m_ini->writeString(QStringLiteral("GENERAL"), QStringLiteral("IMPORT_FROM"), source);
    for (const QString &name : chosen) {
        // A failure throws out of the loop: files copied earlier stay, and the remaining names are
        // not tried.
        copyAsked(os::joinPath(os::findFile(source), name), os::joinPath(os::findFile(target), name));
        TryWriteStockLog(QStringLiteral("#3  "), user(), Caption, QStringLiteral("Import"), AppPath,
                         shownPath(source, name));
    }
    done(QDialog::Accepted);
}

// Runs its checks from cheap to costly: name, folders, template, open document, then field layout
// and code widths. Only after all of them pass is the data file built in Trash, closed and copied
// to the target. Failed checks on the user's input show a message and leave the dialog open for a
// correction.
void TdlgExportPdaFormat::exportFile()
{
    const QString templateFolder = DirectoryEdit1->text();
    const QString exportFolder = secondFolder();
    // The name comes from document fields (customer, stores, reference): it
    // must name a file in the export folder and nowhere else.
    if (!IsPlainFileName(ExportFileName)) {
        ui::showError(QStringLiteral("Invalid export file name !\r\n") + ExportFileName);
        return;
    }
    // An unset folder would make the staging folder "\Trash\" and the
    // target the program's own folder: the clerk is told which setting to set.
    if (templateFolder.trimmed().isEmpty()) {
        ui::showError(QStringLiteral("Template Folder Not Set !\r\nSet \"Template.dbf Path :\" in the Stock "
                                     "Setup (PdaPalm.ini [GENERAL] TEMPLATE_FILE_PATH)."));
        return;
    }
    if (exportFolder.trimmed().isEmpty()) {
        ui::showError(QStringLiteral("Target Directory Not Set !\r\nChoose the \"") + Label2->text() +
                      QStringLiteral("\" folder (PdaPalm.ini [GENERAL] EXPORT_TO)."));
        return;
    }
    // Both folders are remembered once neither is blank, even if a later step stops the export.
    m_ini->writeString(QStringLiteral("GENERAL"), QStringLiteral("TEMPLATE_FILE_PATH"), templateFolder);
    m_ini->writeString(QStringLiteral("GENERAL"), QStringLiteral("EXPORT_TO"), exportFolder);

    // Two forms of one folder: this one, with backslashes, is for the message, the next one is for
    // the file system.
    const QString trashShown = templateFolder + QStringLiteral("\\Trash\\");
    const QString trash = os::joinPath(os::findFile(templateFolder), QStringLiteral("Trash"));
    // mkpath also succeeds when the folder already exists, so repeated exports pass.
    if (templateFolder.isEmpty() || !QDir().mkpath(trash)) {
        ui::showError(QStringLiteral("Cannot create ") + trashShown);
        return;
    }
    const QString templ = files::DbfTable::findTemplate(os::findFile(templateFolder));
    if (templ.isEmpty()) {
        ui::showError(QStringLiteral("File Not File!\n\r") + templateFolder + QStringLiteral("\\Template.dbf"));
        return;
    }

    // Thrown rather than shown, because the user cannot correct it in this dialog: SetDocument has
    // to supply both databases first.
    if (!m_app.isValid() || !m_stk.isValid())
        throw std::runtime_error("No document is open to export");
    const std::vector<PdaExportRecord> records = PdaExportRecords(m_app, m_stk, ExportKind, DocumentId);

    // A key longer than the file's CODE would be cut and name no item, or
    // another one, at the receiving store: refused before anything is written.
    {
        // The block ends the life of this read-only table before the template is copied below.
        files::DbfTable layout(templ, files::DbfTable::Mode::ReadOnly);
        layout.requireFields({QStringLiteral("CODE"), QStringLiteral("QUANTITY"), QStringLiteral("UPDATED"),
                              QStringLiteral("DESCRIP")});
        // Asked for just on deliveries, so a template without COST and PRICE still serves
        // transfers out.
        if (ExportKind == QLatin1String("R"))
            layout.requireFields({QStringLiteral("COST"), QStringLiteral("PRICE")});
        const int width = layout.fieldWidth(QStringLiteral("CODE"));
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i].code.size() > width) {
                ui::showError(QStringLiteral("Line %1: the item code is longer than %2 characters !\r\n%3")
                                  .arg(i + 1)
                                  .arg(width)
                                  .arg(records[i].code));
                return;
            }
    }

    // the staging copy in Trash replaces an earlier export of the same name
    const QString built = os::joinPath(trash, ExportFileName);
    const QString earlier = os::findFile(built);
    // The earlier file is deleted first because QFile::copy does not overwrite. If there is none,
    // the delete is skipped.
    if ((QFileInfo(earlier).isFile() && !QFile::remove(earlier)) || !QFile::copy(templ, built))
        throw std::runtime_error(("Cannot write " + QDir::toNativeSeparators(built)).toStdString());
    // QFile::copy carries the template's permissions over, so a write-protected template would
    // give a copy that cannot be filled.
    QFile(built).setPermissions(QFile(built).permissions() | QFileDevice::WriteOwner);
    try {
        files::DbfTable table(built);
        for (const PdaExportRecord &r : records) {
            const int n = table.appendRecord();
            table.writeString(n, QStringLiteral("CODE"), r.code);
            table.writeNumber(n, QStringLiteral("QUANTITY"), r.quantity);
            // Marks the record with the exported state, not the New state that WriteDownloadedFile
            // gives to scanned records.
            table.writeString(n, QStringLiteral("UPDATED"), RecordState::Exported);
            table.writeString(n, QStringLiteral("DESCRIP"), r.descrip);
            if (ExportKind == QLatin1String("R")) {
                table.writeNumber(n, QStringLiteral("COST"), r.cost);
                table.writeNumber(n, QStringLiteral("PRICE"), r.price);
            }
        }
        // Closed before the file is copied to the target, and inside the try block so that an
        // error here removes the staging file too.
        table.close();
    } catch (...) {
        QFile::remove(built); // half a file is never left to be copied later
        throw;
    }
    setResult(QDialog::Accepted);
    // The finished file stays in Trash after the copy, until the next export under the same name
    // replaces it.
    const QString target = os::joinPath(os::findFile(exportFolder), ExportFileName);
    if (QFileInfo(built).isFile())
        copyAsked(built, target);
    TryWriteStockLog(QStringLiteral("#3  "), user(), Caption, QStringLiteral("Export"), AppPath,
                     shownPath(exportFolder, ExportFileName));
    done(QDialog::Accepted);
}

// Keeps both database handles for a later export, the item master's first and the stock ledger's
// second. Call it before OK is pressed in export mode.
void TdlgExportPdaFormat::SetDocument(db::Database app, db::Database stk)
{
    m_app = app;
    m_stk = stk;
}

void TdlgExportPdaFormat::FormClose(bool &canClose)
{
    (void)canClose;
    // Closing can be reported more than once; the flag, reset by FormShow, keeps it to one log
    // line per showing. The caller's canClose is left as it was.
    if (!m_closedLogged)
        TryWriteStockLog(QStringLiteral("#2  "), user(), Caption, QStringLiteral("Close"), AppPath, QString());
    m_closedLogged = true;
}

} // namespace stocktake
