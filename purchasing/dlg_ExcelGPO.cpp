/*
 * Turns a workbook into text lines the user may edit, then turns those lines into rows for the
 * import. The file chooser only fills in the name; a second button reads the file into the memo.
 * OK parses the memo, not the file, so edits and pasted lines count. The rows travel through the
 * shared list behind ImportRows(), which the constructor empties, so the caller must look at it
 * after this dialog has closed.
 */
#include "dlg_ExcelGPO.h"

#include "PurchaseImports.h"

#include "documents/ExcelDoc.h"
#include "platform/files/Workbook.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Layout.h"

#include <QCheckBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Entries are separated by ";;" and the chooser starts with the first, so .xlsx files are offered
// unless the user picks another type.
const QString TdlgExcelGPO::FileFilter = QStringLiteral(
    "Excel Workbook (*.xlsx);;Excel 97-2003 Workbook (*.xls);;CSV (MS DOS) (*.csv);;All Files (*.*)");

TdlgExcelGPO::TdlgExcelGPO(QWidget *parent) : ui::ModalDialog(parent)
{
    setWindowTitle("Read Excel Document [Purchase Order]");
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(ui::makeLabel(this, "Label1", "Excel workbook Filename:"));
    wwDBEdit1 = ui::makeEdit(this, "wwDBEdit1");
    top->addWidget(wwDBEdit1, 1);
    cxButton1 = ui::makeButton(this, "cxButton1", "XLS");
    cxButton1->setIcon(ui::themeIcon({"x-office-spreadsheet", "document-open"}, QStyle::SP_DialogOpenButton));
    cxButton2 = ui::makeButton(this, "cxButton2", ">>");
    cxButton2->setToolTip("Read the workbook");
    top->addWidget(cxButton1);
    top->addWidget(cxButton2);
    layout->addLayout(top);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Memo1, 1);

    CheckBox1 = ui::makeCheckBox(this, "CheckBox1", "Delete workbook after read");
    BitBtn1 = ui::makeButton(this, "BitBtn1", "OK");
    BitBtn1->setIcon(ui::themeIcon("emblem-ok-symbolic", QStyle::SP_DialogOkButton));
    BitBtn2 = makeCancelButton("BitBtn2", "Cancel");
    BitBtn2->setIcon(ui::themeIcon("window-close-symbolic", QStyle::SP_DialogCancelButton));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(CheckBox1);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    layout->addLayout(bottom);

    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { cxButton2Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    resize(760, 520);

    // Clears what an earlier import left behind. After Cancel, or OK with an empty memo, the
    // caller therefore finds no rows instead of old ones.
    documents::ImportRows().clear();
}

void TdlgExcelGPO::cxButton1Click()
{
    const QString path = ui::Dialogs::instance().openFile(windowTitle(), QString(), FileFilter);
    // An empty path means the chooser was cancelled, and the name already in the box stays.
    if (!path.isEmpty())
        wwDBEdit1->setText(path);
}

void TdlgExcelGPO::cxButton2Click()
{
    // Trimmed because the name may be typed or pasted with blanks around it; BitBtn1Click trims it
    // the same way before deleting.
    const QString path = wwDBEdit1->text().trimmed();
    if (path.isEmpty() || !QFile::exists(path))
        return;   // a missing file does nothing
    try {
        int unread = 0;
        const QStringList lines = purchasing::ReadGpoLines(path, &unread);
        // rows beyond the limit are never dropped without a word: the user
        // hears of them before anything is written and may stop here
        if (unread > 0
            && !ui::confirm(purchasing::RowsLeftUnreadMessage(purchasing::GpoRowLimit, unread)
                            + "\r\nGo on with the rows that were read?"))
            return;
        // Replaces the memo's text, so reading a second workbook does not add to the first. It is
        // the last step, so a failed read or a No to the question keeps the text that was there.
        Memo1->setPlainText(lines.join('\n'));
    } catch (const files::FileError &e) {
        // A FileError brings its text as a QString, while other exceptions below have plain bytes
        // that must be decoded first. Both messages name the file.
        ui::showError("Cannot read the workbook " + QDir::toNativeSeparators(path) + ":\r\n" + e.message());
    } catch (const std::exception &e) {
        ui::showError("Cannot read the workbook " + QDir::toNativeSeparators(path) + ":\r\n"
                      + QString::fromLocal8Bit(e.what()));
    }
}

void TdlgExcelGPO::BitBtn1Click()
{
    QStringList lines;
    // Empty lines are dropped, so "A,1", an empty line and "B,2" give two rows. A line of blanks
    // is not empty and goes on to the parser.
    for (const QString &line : Memo1->toPlainText().split('\n'))
        if (!line.isEmpty())
            lines << line;
    if (!lines.isEmpty())
        documents::ImportRows() = purchasing::GpoRowsFromLines(lines);
    // The rows were taken from the memo above, so removing the file can't affect them. The result
    // of the removal is not checked, and the dialog closes either way.
    if (CheckBox1->isChecked() && !wwDBEdit1->text().trimmed().isEmpty())
        QFile::remove(wwDBEdit1->text().trimmed());
    accept();
}
