/*
 * Picks a listing's template variant and sends it to preview, print or the designer, with the
 * variant names and the default choice held in Report.ini. A derived dialog calls ListingCreate
 * first, because the section, template path and prefix set there are what the later steps read.
 * FillReportList turns the ini section into combo rows, so a row's index is also the variant's
 * number, and VariantFile turns that number into a file. The preview and print buttons share one
 * path that loads the template, fills the report and hands it to the current ReportOutput. Saving
 * a name writes Report.ini and then rebuilds the rows from it.
 */
#include "shell/dlg_Report.h"
#include "platform/numbers/Numbers.h"

#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"
#include "shell/Settings.h"
#include "shell/frm_Dravlin.h"
#include "shell/frm_FileMain.h"
#include "shell/uni_Common.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

// ---- Report.ini and variant files ------------------------------------------------------

// The most variants a listing keeps: the list a user picks from, read one
// key at a time.
constexpr int ReportVariantsMost = 999;

QString ReportIni(const QString &folder, const QString &section, const QString &key,
                  const QString &value, const QString &mode)
{
    const QString path = os::joinPath(folder, "Report.ini");
    // Even a read creates the file, so modes "R" and "RC" can throw as well when the folder cannot
    // be written.
    if (!os::fileExists(path)) {
        // Opening for writing is what creates the empty file. The handle closes at the end of this
        // block, before IniFile opens the same path.
        QFile file(os::nativePath(path));
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error(("Cannot create " + QDir::toNativeSeparators(file.fileName()) + ": " +
                                      file.errorString()).toStdString());
    }
    ini::IniFile ini(path);
    if (mode == "R")
        return ini.readString(section, key, QString());
    // A missing key reads as "0", so callers that expect a number get a valid one from a new or
    // empty section.
    if (mode == "RC")
        return ini.readString(section, key, "0");
    if (mode == "W")
        ini.writeString(section, key, value);
    return QString();
}

bool CopyDefaultReport(const QString &defaultFile, const QString &newFile)
{
    if (!os::fileExists(defaultFile)) {
        ui::showError("Default Report Not Exists !\r\nNo additional report to be create.\r\n" + defaultFile);
        return false;
    }
    // True here lets SaveVariant list a file that is already on disk. With REPORT_COUNT=2 and a
    // leftover variant 3 file, New keeps that file's layout and gives it the new name.
    if (os::fileExists(newFile)) {
        ui::showInfo("Report Exists ! \r\nThe existing report will be use.\r\n" + newFile);
        return true;
    }
    const QString target = os::nativePath(newFile);
    // QFile::copy does not create folders, so the target's folder has to exist before the copy.
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!QFile::copy(os::findFile(defaultFile), target)) {
        // the variant would be listed without a file behind it
        ui::showError("Report Not Created !\r\nThe default report could not be copied to\r\n" + newFile);
        return false;
    }
    return true;
}

QString TemplateFolder(const QString &setting, const QString &kind)
{
    // A setting made up of blanks counts as unset and falls through to the program folder.
    if (!setting.trimmed().isEmpty())
        return os::nativePath(setting.trimmed());
    return os::joinPath(os::joinPath(AppPath, "reports"), kind);
}

bool InstallShippedTemplate(const QString &folder, const QString &kind, const QString &fileName)
{
    // A file already in the folder is left as it is, so a template the user has redesigned is not
    // replaced by the shipped one.
    const QString target = os::joinPath(folder, fileName);
    if (os::fileExists(target))
        return true;
    const QString shipped = os::joinPath(os::joinPath(os::joinPath(AppPath, "reports"), kind), fileName);
    if (!os::fileExists(shipped))
        return false;
    // The folder may be configured but not yet made, and the copy would fail without it.
    QDir().mkpath(os::nativePath(folder));
    return QFile::copy(os::findFile(shipped), os::nativePath(target));
}

// ---- outputs -------------------------------------------------------------------------------

namespace {
// Null means the engine's own output. The pointer is not owned: install() deletes nothing, so
// whoever installs an output keeps it alive until another install() replaces it.
ReportOutput *installedOutput = nullptr;
}

void ReportOutput::preview(report::Report &report, QWidget *parent)
{
    report.preview(parent);
}

bool ReportOutput::print(report::Report &report)
{
    // The print dialog offers the printers and a PDF file; a cancelled
    // dialog is no failure.
    return report.printWithDialog(QApplication::activeWindow()) != report::Report::PrintResult::Failed;
}

bool ReportOutput::design(const QString &templateFile, QWidget *parent, const QStringList &fields)
{
    return report::designTemplate(templateFile, parent, fields);
}

ReportOutput &ReportOutput::instance()
{
    // Built on the first call and kept for the rest of the program. The pointer is tested on each
    // call, so an install() takes effect from the next output onwards.
    static ReportOutput engineOutput;
    return installedOutput ? *installedOutput : engineOutput;
}

void ReportOutput::install(ReportOutput *output)
{
    installedOutput = output;
}

bool OpenReportDesigner(const QString &templateFile, QWidget *parent, const QStringList &fields,
                        const std::optional<report::Template> &builtIn)
{
    if (!UserHasAccess("SDESIG")) {
        ui::showInfo(LevelDeniedText);
        return false;
    }
    // A file on disk wins over the built-in layout, so earlier redesigns survive. The layout is
    // written out just once, to give the designer a file to open.
    if (builtIn && !os::fileExists(templateFile)) {
        try {
            report::saveTemplate(*builtIn, templateFile);
        } catch (const report::ReportError &e) {
            // Without a saved file there is nothing to design, so the designer is not opened.
            ui::showError(e.message());
            return false;
        }
    }
    return ReportOutput::instance().design(templateFile, parent, fields);
}

// ---- the dialog ------------------------------------------------------------------------------

namespace {
QToolButton *variantButton(QWidget *parent, const QString &name, const QString &hint, const QString &text,
                           const QString &icon, QStyle::StandardPixmap fallback)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setText(text);
    b->setIcon(ui::themeIcon(icon, fallback));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}
} // namespace

TdlgReport::TdlgReport(QWidget *parent) : ui::ModalDialog(parent)
{
    setObjectName("dlgReport");
    setWindowTitle("Listing");
    buildWindow();
    // Gives a dialog that has not yet run ListingCreate one chosen document type, so
    // documentIndex() is 0, the value PreviewClick takes as the listing itself.
    setDocumentItems({"Listing"});
    setDocumentIndex(0);
}

TdlgReport::~TdlgReport() = default;

void TdlgReport::buildWindow()
{
    auto *outer = new QVBoxLayout(this);

    rgDocument = new QGroupBox("Document Type", this);
    rgDocument->setObjectName("rgDocument");
    // Constructing the layout with the group box as parent installs it there; setDocumentItems
    // later adds its buttons through rgDocument->layout().
    new QVBoxLayout(rgDocument);
    outer->addWidget(rgDocument);

    auto *variants = new QHBoxLayout;
    CBoxReport = ui::make<QComboBox>(this, "CBoxReport");
    CBoxReport->setEditable(false);
    CBoxReport->setMinimumWidth(220);
    edtReport = ui::makeEdit(this, "edtReport");
    edtReport->setMinimumWidth(220);
    // The explicit hidden flag is what inEditMode() tests, so hiding the box here starts the
    // dialog outside edit mode.
    edtReport->hide();
    SBtnSave = variantButton(this, "SBtnSave", "Save", "Save", "document-save", QStyle::SP_DialogSaveButton);
    SBtnCancel = variantButton(this, "SBtnCancel", "Cancel", "Cancel", "edit-undo", QStyle::SP_DialogCancelButton);
    SBtnDefault = variantButton(this, "SBtnDefault", "Default", "Default", "emblem-default",
                                QStyle::SP_DialogApplyButton);
    SBtnRename = variantButton(this, "SBtnRename", "Rename", "Rename", "accessories-text-editor",
                               QStyle::SP_FileDialogDetailedView);
    SBtnNew = variantButton(this, "SBtnNew", "New Report", "New", "document-new", QStyle::SP_FileIcon);
    SBtnSave->setEnabled(false);
    SBtnCancel->setEnabled(false);
    variants->addWidget(CBoxReport, 1);
    variants->addWidget(edtReport, 1);
    for (QToolButton *b : {SBtnSave, SBtnCancel, SBtnDefault, SBtnRename, SBtnNew}) {
        variants->addWidget(b);
        // The button pointer is captured by value, so each connection passes its own button as the
        // sender.
        connect(b, &QToolButton::clicked, this, [this, b] { SBtnNewClick(b); });
    }
    outer->addLayout(variants);

    cbDesign = ui::makeCheckBox(this, "cbDesign", "Report Designer");
    outer->addWidget(cbDesign);
    connect(cbDesign, &QCheckBox::clicked, this, [this] { cbDesignClick(); });

    BitBtn1 = ui::makeButton(this, "BitBtn1", "Preview");
    BitBtn3 = ui::makeButton(this, "BitBtn3", "Print");
    BitBtn2 = ui::makeButton(this, "BitBtn2", "Cancel");
    BitBtn1->setIcon(ui::themeIcon("document-print-preview", QStyle::SP_FileDialogContentsView));
    BitBtn3->setIcon(ui::themeIcon("document-print", QStyle::SP_DialogSaveButton));
    BitBtn2->setIcon(ui::themeIcon("window-close", QStyle::SP_DialogCancelButton));
    BitBtn1->setDefault(true);
    outer->addLayout(ui::buttonRow({BitBtn1, BitBtn3, BitBtn2}));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });

    // Gives the combo a current row 0 before FillReportList has run, rather than the -1 of an
    // empty combo.
    CBoxReport->addItem("Default Format");
    CBoxReport->setCurrentIndex(0);
    // Ties the window to its layout's size hint: it resizes itself when radio buttons are added or
    // the name box replaces the list, and the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// ---- document types ------------------------------------------------------------------------

void TdlgReport::setDocumentItems(const QStringList &items)
{
    // Deleting a button also takes it out of the group's layout. The list must then be cleared,
    // since it would still hold the deleted pointers.
    qDeleteAll(m_documents);
    m_documents.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), rgDocument);
        b->setObjectName(QStringLiteral("rgDocument%1").arg(i));
        rgDocument->layout()->addWidget(b);
        m_documents << b;
    }
}

QStringList TdlgReport::documentItems() const
{
    QStringList items;
    for (const QRadioButton *b : m_documents)
        items << b->text();
    return items;
}

int TdlgReport::documentIndex() const
{
    // The position in m_documents is the document type's index. Radio buttons with the same parent
    // exclude one another, so the first checked one is the choice.
    for (int i = 0; i < m_documents.size(); ++i)
        if (m_documents.at(i)->isChecked())
            return i;
    return -1;
}

void TdlgReport::setDocumentIndex(int index)
{
    // An index out of range is ignored and the earlier choice stays.
    if (index >= 0 && index < m_documents.size())
        m_documents.at(index)->setChecked(true);
}

QString TdlgReport::DocumentType() const
{
    const int i = documentIndex();
    return i >= 0 ? m_documents.at(i)->text() : QString();
}

// ---- the listing ---------------------------------------------------------------------------

void TdlgReport::ListingCreate(const QString &section, const QString &folder, const QString &fileName,
                               db::Dataset *dataset)
{
    // the master window's grid must not follow the report through the rows
    m_dataset = dataset;
    if (dataset)
        m_controlsOff = std::make_unique<db::DisableControls>(*dataset);

    if (!UserHasAccess("SDESIG")) {
        cbDesign->setEnabled(false);
        SBtnNew->setEnabled(false);
        SBtnRename->setEnabled(false);
    }

    setDocumentItems({section});
    setDocumentIndex(0);
    m_section = section;
    m_defaultTemplate = os::joinPath(folder, fileName);
    // completeBaseName() drops just the last suffix, and the blank separates the number.
    // "Stock.List.rtm" gives a prefix ending in "Stock.List ", so variant 2 is "Stock.List 2.rtm".
    m_prefix = os::joinPath(folder, QFileInfo(fileName).completeBaseName() + " ");

    // Runs last because filling the list reads m_section, which has just been set.
    RunGuarded([&] { FillReportList("D"); });
}

QString TdlgReport::VariantFile(int index) const
{
    // Row 0 has no number in its file name and no name key in Report.ini; numbered files start at
    // 1.
    if (index == 0)
        return m_defaultTemplate;
    return m_prefix + QString::number(index) + ".rtm";
}

void TdlgReport::FillReportList(const QString &mode)
{
    CBoxReport->clear();
    CBoxReport->addItem("Default Format");
    // a listing's variants are a short list a user picks from; a count
    // beyond it (a hand-edited file) reads as none
    const int count = numbers::setting("Report.ini " + m_section + " REPORT_COUNT",
                                       ReportIni(AppPath, m_section, "REPORT_COUNT", QString(), "RC"), 0, 0,
                                       ReportVariantsMost);
    // Row n must be variant n, so a row is added even when its name reads as empty; skipping one
    // would shift the later rows onto the wrong files. REPORT_COUNT=2 gives three rows, 0 to 2.
    for (int n = 1; n <= count; ++n)
        CBoxReport->addItem(ReportIni(AppPath, m_section, QString::number(n), QString(), "R"));
    int index;
    if (mode == "L")
        index = CBoxReport->count() - 1;
    else if (mode == "D")
        index = numbers::setting("Report.ini " + m_section + " DEFAULT_REPORT",
                                 ReportIni(AppPath, m_section, "DEFAULT_REPORT", QString(), "RC"), 0, 0,
                                 ReportVariantsMost);
    else
        index = numbers::setting("Report variant", mode, 0, 0, ReportVariantsMost);
    // A DEFAULT_REPORT naming a variant that is not listed (Report.ini edited
    // by hand or copied from another folder) falls back to the default
    // template rather than to a template file that does not exist.
    if (index < 0 || index >= CBoxReport->count())
        index = 0;
    CBoxReport->setCurrentIndex(index);
}

bool TdlgReport::inEditMode() const
{
    // isHidden() reports the box's own flag, so the answer holds even while the dialog itself is
    // not on screen; isVisible() would be false then in either mode.
    return !edtReport->isHidden();
}

// ---- handlers --------------------------------------------------------------------------------

void TdlgReport::WriteLog(const QString &kind, const QString &caption, const QString &action,
                          const QString &text)
{
    // A log line that cannot be written is shown as an error and goes no further, so the action
    // being logged still continues. Before frmSystem exists, the user code is empty.
    try {
        WriteActivityLog(kind, frmSystem ? frmSystem->UserCode : QString(), caption, action, AppPath, text);
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
    }
}

void TdlgReport::FormShow()
{
    WriteLog("#2  ", windowTitle(), "Activate");
}

void TdlgReport::FormClose(bool &canClose)
{
    WriteLog("#2  ", windowTitle(), "Close");
    // Ends the hold on the dataset's controls at closing time instead of waiting for the dialog to
    // be destroyed. A listing that overrides FormClose has to call this one to keep that.
    m_controlsOff.reset();
}

void TdlgReport::BitBtn1Click()
{
    PreviewClick(false);
}

void TdlgReport::BitBtn3Click()
{
    PreviewClick(true);
}

void TdlgReport::BitBtn2Click()
{
    reject();
}

void TdlgReport::cbDesignClick()
{
    WriteLog("#3  ", DocumentType(), "Design", cbDesign->isChecked() ? "Tick" : "Un-Tick");
}

void TdlgReport::PreviewClick(bool toPrinter)
{
    const int variant = CBoxReport->currentIndex();
    // Tested before the log line, so a refused design leaves no Print or Preview entry. Variants
    // from 1 up may be designed whatever the setting says.
    if (!m_printStepForBoth && DEFAULT_REPORT_DESIGN == "F" && cbDesign->isChecked() && variant == 0) {
        ui::showInfo("Default Report Not Allow To Design !");
        return;
    }
    WriteLog("#3  ", DocumentType(), toPrinter || m_printStepForBoth ? "Print" : "Preview");

    const QString file = VariantFile(variant);
    // Just the default template can be laid out on demand. The result is not checked here: if the
    // file is still missing, the load below reports it.
    if (variant == 0 && !os::fileExists(file))
        RunGuarded([&] { CreateTemplateWhenMissing(file); });
    std::optional<report::Template> tpl;
    try {
        // Loaded before the branches, so an unreadable template also stops the designer and the
        // other document types. Each click loads it again, which is how a saved redesign shows up
        // in the next preview.
        tpl = report::loadTemplate(os::findFile(file));
    } catch (const report::ReportError &e) {
        ui::showError(e.message());
        return;
    }

    // Item 0 is the listing itself. Other items go to the derived dialog, and since this comes
    // before the design tick is tested, the tick does not open the designer for them here.
    if (documentIndex() != 0) {
        PrintDocument(documentIndex(), toPrinter);
        return;
    }
    if (cbDesign->isChecked()) {
        OpenReportDesigner(os::findFile(file), this, DesignerFields());
        return;
    }

    RunGuarded([&] {
        report::Report report(*tpl, m_dataset);
        report.setTitle(tpl->name.isEmpty() ? m_section : tpl->name);
        report.setPrinterName(DEFAULT_PRINTER.trimmed());
        report.setCachePages(CACHE_PAGE == "T");
        report.setLabel("ppLblName", LICENSEE_NAME + " " + LICENSEE_REG);
        if (frmSystem)
            report.setLabel("ppLblUser", "* [ " + frmSystem->UserGroup + " ] " + frmSystem->UserName + " *");
        // Called after the common title, printer and labels, so a listing can replace them, and
        // before the output, so its changes are included.
        PrepareReport(report);
        if (!toPrinter) {
            ReportOutput::instance().preview(report, this);
        } else if (!ReportOutput::instance().print(report)) {
            ui::showError("Print Failed !\r\nThe report could not be printed.");
        }
    });
}

void TdlgReport::setEditMode(bool editing)
{
    CBoxReport->setVisible(!editing);
    edtReport->setVisible(editing);
    SBtnSave->setEnabled(editing);
    SBtnCancel->setEnabled(editing);
    // The right is looked up again here, so leaving edit mode does not switch New and Rename back
    // on for a user without SDESIG. Default needs no such right.
    const bool designer = !editing && UserHasAccess("SDESIG");
    SBtnNew->setEnabled(designer);
    SBtnRename->setEnabled(designer);
    SBtnDefault->setEnabled(!editing);
    if (editing)
        edtReport->setFocus();
    else
        CBoxReport->setFocus();
}

void TdlgReport::SBtnNewClick(QObject *sender)
{
    if (sender == SBtnNew) {
        edtReport->clear();
        // The tool tip carries the pending action to SaveVariant: "N" adds a variant, "R" renames
        // the selected one, and empty does nothing.
        edtReport->setToolTip("N");
        setEditMode(true);
    } else if (sender == SBtnRename) {
        if (CBoxReport->currentIndex() == 0) {
            ui::showInfo("Default Report Not Allow To Rename !");
            return;
        }
        edtReport->setText(CBoxReport->currentText());
        edtReport->setToolTip("R");
        setEditMode(true);
    } else if (sender == SBtnSave) {
        // Leaving edit mode first restores the list and buttons whatever the save does. It does
        // not touch the name box's text or tool tip, which SaveVariant reads next.
        setEditMode(false);
        RunGuarded([this] { SaveVariant(); });
    } else if (sender == SBtnCancel) {
        edtReport->clear();
        edtReport->setToolTip(QString());
        setEditMode(false);
    } else if (sender == SBtnDefault) {
        // The row index is stored as it stands, so choosing row 0 makes "Default Format" the
        // default again.
        const int index = CBoxReport->currentIndex();
        if (ui::confirm(CBoxReport->currentText() + " Set As Default Report ?"))
            RunGuarded([&] { ReportIni(AppPath, m_section, "DEFAULT_REPORT", QString::number(index), "W"); });
    }
}

void TdlgReport::SaveVariant()
{
    const QString name = edtReport->text();
    if (edtReport->toolTip() == "N") {
        // The count includes the "Default Format" row, so it equals the next free number: one
        // default and two variants make 3 rows, and the new variant is 3.
        const int n = CBoxReport->count();
        // With 998 variants n is 999 and is still accepted; with 999 variants n is 1000 and is
        // refused, as FillReportList would not accept that count.
        if (n > ReportVariantsMost) {
            ui::showError(QStringLiteral("A listing keeps at most %1 formats.").arg(ReportVariantsMost));
            return;
        }
        if (!os::fileExists(m_defaultTemplate))
            CreateTemplateWhenMissing(m_defaultTemplate);
        // The file is made before Report.ini is changed, so a failed copy leaves the count and
        // names as they were.
        if (CopyDefaultReport(m_defaultTemplate, VariantFile(n))) {
            ReportIni(AppPath, m_section, "REPORT_COUNT", QString::number(n), "W");
            ReportIni(AppPath, m_section, QString::number(n), name, "W");
            FillReportList("L");
        }
    } else if (edtReport->toolTip() == "R") {
        // The list is hidden while a name is edited but keeps its current row, so this is still
        // the variant Rename was pressed on. Only its name changes; the file keeps its number.
        const int index = CBoxReport->currentIndex();
        ReportIni(AppPath, m_section, QString::number(index), name, "W");
        FillReportList(QString::number(index));
    }
}
