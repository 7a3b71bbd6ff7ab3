/*
 * Reads item rows from a workbook or CSV file into an editable memo and hands them to the document
 * being filled. The memo text is the working copy: checking, converting to Sku Codes and OK each
 * parse it again, so edits made by hand count. The result travels through the shared list
 * documents::ImportRows(), which the constructor empties and OK fills, so after Cancel a caller
 * finds it empty. A second small dialog below lets the user pick one file name from a folder.
 */
#include "dlg_ExcelDoc.h"

#include "platform/files/Workbook.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

const QString TdlgExcelDoc::FileFilter = QStringLiteral(
    "CSV (MS DOS) (*.csv);;Excel Workbook (*.xlsx);;Excel 97-2003 Workbook (*.xls);;All Files (*.*)");

namespace {

const char *DescriptionText =
    "Column A holds the item code (Sku Code, barcode or ALU), column B the quantity; the later columns\n"
    "belong to the document being filled (unit cost, price ...). Reading stops at the first row whose\n"
    "column A is empty; row 1 is read like every other row.\n\n"
    "ChkError lists the rows whose item code no item has.\n"
    "All -> SKU replaces each code by the item's Sku Code (<ERROR> when none) and keeps the old code at\n"
    "the end of the row.\n"
    "A cell holding a comma is shown in quotes.";

// Wrapping is off so that each imported row stays on one visible line.
QPlainTextEdit *memo(QWidget *parent, const QString &name, bool readOnly)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setReadOnly(readOnly);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

} // namespace

// Takes the database that the code check and the conversion look items up in. Constructing the
// dialog already empties the shared row list, so a caller must take rows from an earlier import
// before opening another.
TdlgExcelDoc::TdlgExcelDoc(db::Database app, QWidget *parent) : ui::ModalDialog(parent), m_app(app)
{
    setWindowTitle("Read Excel OLE Document (MS Excel Install Require)");
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(ui::makeLabel(this, "Label1", "Excel workbook Filename:"));
    wwDBEdit1 = ui::makeEdit(this, "wwDBEdit1");
    top->addWidget(wwDBEdit1, 1);
    cxButton2 = ui::makeButton(this, "cxButton2", "XLS");
    cxButton2->setIcon(ui::themeIcon({"x-office-spreadsheet", "document-open"}, QStyle::SP_DialogOpenButton));
    cxButton7 = ui::makeButton(this, "cxButton7", "CSV");
    cxButton7->setIcon(ui::themeIcon({"text-x-generic", "document-open"}, QStyle::SP_FileIcon));
    top->addWidget(cxButton2);
    top->addWidget(cxButton7);
    layout->addLayout(top);

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName("cxPageControl1");
    Memo1 = memo(this, "Memo1", false);
    Memolog = memo(this, "Memolog", true);
    MemoDescription = memo(this, "MemoDescription", true);
    MemoDescription->setPlainText(DescriptionText);
    cxPageControl1->addTab(Memo1, "Data");
    cxPageControl1->addTab(Memolog, "ErrorLog");
    cxPageControl1->addTab(MemoDescription, "Description");
    layout->addWidget(cxPageControl1, 1);

    LabelChk = ui::makeLabel(this, "LabelChk", QString());
    layout->addWidget(LabelChk);
    cxButton3 = ui::makeButton(this, "cxButton3", "ChkError");
    cxButton3->setIcon(ui::themeIcon({"edit-find", "system-search"}, QStyle::SP_FileDialogContentsView));
    cxButton6 = ui::makeButton(this, "cxButton6", "All -> SKU");
    cxButton6->setIcon(ui::themeIcon({"view-refresh", "go-next"}, QStyle::SP_ArrowRight));
    CheckBox1 = ui::makeCheckBox(this, "CheckBox1", "Delete workbook after read");
    BitBtn1 = ui::makeButton(this, "BitBtn1", "OK");
    BitBtn1->setIcon(ui::themeIcon("emblem-ok-symbolic", QStyle::SP_DialogOkButton));
    BitBtn2 = makeCancelButton("BitBtn2", "Cancel");
    BitBtn2->setIcon(ui::themeIcon("window-close-symbolic", QStyle::SP_DialogCancelButton));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cxButton3);
    bottom->addWidget(cxButton6);
    bottom->addWidget(CheckBox1);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    layout->addLayout(bottom);

    connect(cxButton2, &QPushButton::clicked, this, [this] { cxButton2Click(); });
    connect(cxButton7, &QPushButton::clicked, this, [this] { cxButton7Click(); });
    connect(cxButton3, &QPushButton::clicked, this, [this] { cxButton3Click(); });
    connect(cxButton6, &QPushButton::clicked, this, [this] { cxButton6Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    resize(760, 520);

    // opening: the row list, the progress label and the memo start empty
    documents::ImportRows().clear();
}

// The button pressed, not the file's extension, decides which reader is used; both offer the same
// filter. The path is cleared first, so a cancelled choice leaves the field empty and the delete
// tick has nothing to remove, while the memo keeps its rows.
void TdlgExcelDoc::cxButton2Click()
{
    wwDBEdit1->clear();
    const QString path = ui::Dialogs::instance().openFile(windowTitle(), QString(), FileFilter);
    if (path.isEmpty())
        return;
    wwDBEdit1->setText(path);
    ReadWorkbook(path);
}

void TdlgExcelDoc::cxButton7Click()
{
    wwDBEdit1->clear();
    const QString path = ui::Dialogs::instance().openFile(windowTitle(), QString(), FileFilter);
    if (path.isEmpty())
        return;
    wwDBEdit1->setText(path);
    ReadCsv(path);
}

// Replaces the memo only after a complete read. A missing file, a read error or a No to the
// question about unread rows leaves the earlier rows in place.
void TdlgExcelDoc::ReadWorkbook(const QString &path)
{
    if (!QFile::exists(path))
        return;   // nothing is read
    try {
        int unread = 0;
        const std::vector<documents::ImportRow> rows = documents::ReadWorkbookRows(path, &unread);
        // rows beyond the limit are never dropped without a word: the user
        // hears of them before anything is taken and may stop here
        if (unread > 0
            && !ui::confirm(documents::RowsLeftUnreadText(documents::WorkbookRowLimit, unread)
                            + "\r\nGo on with the rows that were read?"))
            return;
        setMemoRows(rows);
    } catch (const files::FileError &e) {
        ui::showError(e.message());   // the memo stays as it was
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
    }
}

// Works as ReadWorkbook does, but the question names the number of rows actually read instead of
// the fixed workbook limit.
void TdlgExcelDoc::ReadCsv(const QString &path)
{
    if (!QFile::exists(path))
        return;
    try {
        int unread = 0;
        const std::vector<documents::ImportRow> rows = documents::ReadCsvRows(path, &unread);
        if (unread > 0
            && !ui::confirm(documents::RowsLeftUnreadText(int(rows.size()), unread)
                            + "\r\nGo on with the rows that were read?"))
            return;
        setMemoRows(rows);
    } catch (const files::FileError &e) {
        ui::showError(e.message());
    }
}

// Replaces the whole text, one row per line. Setting plain text also clears the memo's undo
// history, so a conversion cannot be undone with the keyboard.
void TdlgExcelDoc::setMemoRows(const std::vector<documents::ImportRow> &rows)
{
    QStringList texts;
    for (const documents::ImportRow &row : rows)
        texts << row.text();
    Memo1->setPlainText(texts.join('\n'));
}

// The counterpart of setMemoRows. Empty lines are skipped, so "A,1", an empty line and "B,2" give
// two rows; a line holding only spaces is still parsed.
std::vector<documents::ImportRow> TdlgExcelDoc::MemoRows() const
{
    std::vector<documents::ImportRow> rows;
    for (const QString &line : Memo1->toPlainText().split('\n'))
        if (!line.isEmpty())
            rows.push_back(documents::ImportRow::parse(line));
    return rows;
}

// Checks the rows as they stand in the memo and changes none of them. The log is cleared first, so
// after a failure it is empty instead of showing the previous check, and the ErrorLog page is
// brought forward either way.
void TdlgExcelDoc::cxButton3Click()
{
    Memolog->clear();
    LabelChk->setText("ChkError...");
    ui::RunGuarded([&] { Memolog->setPlainText(documents::CheckImportCodes(m_app, MemoRows()).join('\n')); });
    LabelChk->clear();
    cxPageControl1->setCurrentWidget(Memolog);
}

// The rows are converted in place in a local copy and then written back over the memo. The catch
// sits around the conversion alone, so the write-back and the clearing of the label happen in both
// cases.
void TdlgExcelDoc::cxButton6Click()
{
    std::vector<documents::ImportRow> rows = MemoRows();
    LabelChk->setText("Checking ...");
    try {
        documents::ConvertImportCodesToSku(m_app, rows);
    } catch (const std::exception &e) {
        ui::showError(QString::fromUtf8(e.what()));
    }
    setMemoRows(rows);   // also after an error: the rows done so far
    LabelChk->clear();
}

// Parses the memo once more and stores the result for the caller. If that fails the dialog stays
// open and the file is kept.
void TdlgExcelDoc::BitBtn1Click()
{
    if (!ui::RunGuarded([&] { documents::ImportRows() = documents::RowsForCallers(MemoRows()); }))
        return;
    // Comes after the rows are stored, so a file is never deleted while its rows are still
    // untaken. The file removed is the one named in the field at this moment.
    if (CheckBox1->isChecked() && !wwDBEdit1->text().isEmpty())
        QFile::remove(wwDBEdit1->text());
    accept();
}

// ---- file list -----------------------------------------------------------------

TdlgExcelDocFileList::TdlgExcelDocFileList(QWidget *parent) : ui::ModalDialog(parent)
{
    auto *layout = new QVBoxLayout(this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    layout->addWidget(ListBox1, 1);
    BitBtn1 = ui::makeButton(this, "BitBtn1", "OK");
    BitBtn1->setIcon(ui::themeIcon("emblem-ok-symbolic", QStyle::SP_DialogOkButton));
    BitBtn2 = makeCancelButton("BitBtn2", "Cancel");
    BitBtn2->setIcon(ui::themeIcon("window-close-symbolic", QStyle::SP_DialogCancelButton));
    layout->addLayout(ui::buttonRow({BitBtn1, BitBtn2}));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { OkClick(); });
    resize(420, 360);
}

// Lists plain files only, sorted by name, that match the single mask. The entries are bare names
// without the folder, which appears as the window title.
void TdlgExcelDocFileList::Prepare(const QString &folder, const QString &mask)
{
    setWindowTitle(folder);
    ListBox1->clear();
    ListBox1->addItems(QDir(folder).entryList({mask}, QDir::Files, QDir::Name));
}

// Serves both the OK button and a double click on an entry.
void TdlgExcelDocFileList::OkClick()
{
    if (!ListBox1->currentItem())
        return;   // nothing chosen: stays open
    FileName = ListBox1->currentItem()->text();
    accept();
}

// Gives the chosen name without its folder, so the caller has to join the two; an empty string
// means the user cancelled.
QString TdlgExcelDocFileList::Execute(const QString &folder, const QString &mask)
{
    TdlgExcelDocFileList dialog;
    dialog.Prepare(folder, mask);
    return dialog.exec() == QDialog::Accepted ? dialog.FileName : QString();
}
