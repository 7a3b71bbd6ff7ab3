/*
 * Lets the user choose a text file, shows it in a read-only box and returns the lines shown.
 * Typing a name and browsing for one both change the file box, and that change loads the file. OK
 * splits the text in the box instead of reading the file again, so the caller gets what the user
 * saw. PickImportLines is the entry point and runs a function set by tests, if there is one, in
 * place of the dialog.
 */
#include "items/dlg_PluExcel_Import.h"

#include "items/PriceImport.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Hands out a reference, so SetImportPickerForTests replaces the very function PickImportLines
// looks at. It starts empty, which means the dialog is used.
std::function<QStringList(QWidget *)> &pickerForTests()
{
    static std::function<QStringList(QWidget *)> picker;
    return picker;
}

} // namespace

TdlgPluExcel_Import::TdlgPluExcel_Import(QWidget *parent) : ui::ModalDialog(parent)
{
    setObjectName("dlgPluExcel_Import");
    setWindowTitle("CSV (Comma Delimited) Import");
    auto *layout = new QVBoxLayout(this);
    FilenameEdit1 = ui::makeEdit(this, "FilenameEdit1");
    btnBrowse = ui::makeButton(this, "btnBrowse", "...");
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(ui::makeLabel(this, "lblFile", "File :"));
    fileRow->addWidget(FilenameEdit1, 1);
    fileRow->addWidget(btnBrowse);
    layout->addLayout(fileRow);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Memo1, 1);
    cxButton1 = ui::makeButton(this, "cxButton1", "OK");
    cxButton2 = ui::makeButton(this, "cxButton2", "Cancel");
    // Enter in the file box loads the file; as auto-default buttons these two could be pressed by
    // the same key.
    cxButton1->setAutoDefault(false);
    cxButton2->setAutoDefault(false);
    layout->addLayout(ui::buttonRow({cxButton1, cxButton2}));
    resize(640, 420);

    connect(FilenameEdit1, &QLineEdit::textChanged, this, [this] { FilenameEdit1Change(); });
    // The text does not change on Enter, so this is how the same file is read again.
    connect(FilenameEdit1, &QLineEdit::returnPressed, this, [this] { FilenameEdit1Change(); });
    connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { cxButton2Click(); });
}

QStringList TdlgPluExcel_Import::Execute()
{
    // Closing the window by its frame does not pass through cxButton2Click, so lines() would still
    // give the previous run's lines.
    m_lines.clear();
    exec();
    return result() == QDialog::Accepted ? m_lines : QStringList();
}

void TdlgPluExcel_Import::FilenameEdit1Change()
{
    const QString name = FilenameEdit1->text();
    if (name.isEmpty() || !QFileInfo(name).isFile())
        return;   // a folder or a partial name loads nothing
    try {
        const QStringList lines = priceimport::ReadLines(name);
        Memo1->setPlainText(lines.join('\n'));
    } catch (const std::exception &) {
        // an unreadable file leaves the text shown as it was
    }
}

void TdlgPluExcel_Import::btnBrowseClick()
{
    const QString file = ui::Dialogs::instance().openFile(
        windowTitle(), QString(), QStringLiteral("CSV (Comma delimited) (*.csv);;All files (*.*)"));
    if (!file.isEmpty())
        FilenameEdit1->setText(file);
}

void TdlgPluExcel_Import::cxButton1Click()
{
    m_lines.clear();
    // With nothing loaded OK does nothing and the dialog stays open.
    if (Memo1->document()->isEmpty())
        return;
    // Blank lines are kept as empty entries: "a", a blank line and "b" give three lines.
    m_lines = Memo1->toPlainText().split('\n');
    accept();
}

void TdlgPluExcel_Import::cxButton2Click()
{
    m_lines.clear();
    reject();
}

QStringList PickImportLines(QWidget *parent)
{
    if (pickerForTests())
        return pickerForTests()(parent);
    TdlgPluExcel_Import dialog(parent);
    return dialog.Execute();
}

void SetImportPickerForTests(std::function<QStringList(QWidget *)> picker)
{
    pickerForTests() = std::move(picker);
}

bool HasImportLines(const QStringList &lines)
{
    // Joined without a separator, so blank lines add nothing: "" and "  " give false, "" and ","
    // give true.
    return !lines.join(QString()).trimmed().isEmpty();
}
