/*
 * Drives the wizard through one button: Next on page 1 checks the chosen name and fills the
 * preview grid, and Next on page 2 asks for a Yes and then imports. The file is read again for the
 * import, so what gets written comes from the file as it stands then and not from the grid. Both
 * long loops pump events, and m_running, the disabled buttons and ui::RunGuard are what hold off
 * other actions meanwhile. A failed import still fills the report page before its error is shown.
 */
#include "pricetools/dlg_PluExcel.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "pricetools/PluExcel.h"
#include "shell/Clock.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Builds one of the two report boxes. Wrapping is off so that a long statement stays on one row
// and is read by scrolling sideways.
QPlainTextEdit *memo(QWidget *parent, const QString &name)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return m;
}

} // namespace

// Builds the pages in the order the rest of the class counts on, as page numbers are just the
// stack's index plus one. Qt's parent links own the widgets, so the member pointers must not be
// deleted.
TdlgPluExcel::TdlgPluExcel(db::Database app, QWidget *parent) : ui::ModalDialog(parent), m_app(app)
{
    setObjectName("dlgPluExcel");
    setWindowTitle("Excel migrate-import-data");
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName("PageControl1");
    layout->addWidget(PageControl1, 1);

    auto *page1 = new QWidget(PageControl1);
    auto *v1 = new QVBoxLayout(page1);
    v1->addWidget(ui::makeLabel(page1, "Label1",
                                "This wizard will allow you to import data from external file.\n"
                                "To begin, choose the file you want to import."));
    EditFileName1 = ui::makeEdit(page1, "EditFileName1");
    dxButton4 = ui::makeButton(page1, "dxButton4", "Browse...");
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(EditFileName1, 1);
    fileRow->addWidget(dxButton4);
    v1->addLayout(fileRow);
    v1->addStretch(1);
    PageControl1->addWidget(page1);

    auto *page2 = new QWidget(PageControl1);
    auto *v2 = new QVBoxLayout(page2);
    v2->addWidget(ui::makeLabel(page2, "Label2",
                                "The table below contains all of the fields and datas that will import to the stock "
                                "maintenance.\nPlease be sure to map to all of the required fields."));
    LabelTableName = ui::makeLabel(page2, "LabelTableName", QString());
    QFont bold = LabelTableName->font();
    bold.setBold(true);
    LabelTableName->setFont(bold);
    LabelTableName->setStyleSheet("color: blue");
    v2->addWidget(LabelTableName);
    StringGrid1 = new QTableWidget(page2);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setWordWrap(false);
    v2->addWidget(StringGrid1, 1);
    PageControl1->addWidget(page2);

    auto *page3 = new QWidget(PageControl1);
    auto *v3 = new QVBoxLayout(page3);
    Label3 = ui::makeLabel(page3, "Label3", QString());
    Label4 = ui::makeLabel(page3, "Label4", QString());
    v3->addWidget(Label3);
    v3->addWidget(Label4);
    auto *memos = new QWidget(page3);
    // The two boxes share one place and only the current one shows. MemoLog goes in first, which
    // makes it the one in view until cbLog is toggled.
    auto *stack = new QStackedLayout(memos);
    MemoLog = memo(memos, "MemoLog");
    MemoLog->setStyleSheet("color: red");
    Memo1 = memo(memos, "Memo1");
    stack->addWidget(MemoLog);
    stack->addWidget(Memo1);
    v3->addWidget(memos, 1);
    cbLog = ui::makeCheckBox(page3, "cbLog", "Log");
    v3->addWidget(cbLog);
    PageControl1->addWidget(page3);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    layout->addWidget(ProgressBar1);
    dxButton1 = ui::makeButton(this, "dxButton1", "Back");
    dxButton2 = ui::makeButton(this, "dxButton2", "Next");
    dxButton3 = ui::makeButton(this, "dxButton3", "Close");
    // A push button in a QDialog is auto-default unless told otherwise, and Enter in the file name
    // box would then press one of these.
    for (QPushButton *b : {dxButton1, dxButton2, dxButton3, dxButton4})
        b->setAutoDefault(false);
    layout->addLayout(ui::buttonRow({dxButton1, dxButton2, dxButton3}));
    resize(760, 520);

    connect(dxButton1, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { dxButton1Click(); }); });
    connect(dxButton2, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { dxButton2Click(); }); });
    connect(dxButton3, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { dxButton3Click(); }); });
    connect(dxButton4, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { dxButton4Click(); }); });
    connect(cbLog, &QCheckBox::toggled, this, [this] { ui::RunGuarded([this] { cbLogClick(); }); });

    showPage(1);
    ProgressBar1->setValue(0);
}

int TdlgPluExcel::page() const
{
    return PageControl1->currentIndex() + 1;
}

void TdlgPluExcel::showPage(int page)
{
    PageControl1->setCurrentIndex(page - 1);
}

void TdlgPluExcel::dxButton4Click()
{
    const QString file =
        ui::Dialogs::instance().openFile(windowTitle(), QString(), "CSV (MS-DOS) (*.csv);;All Files (*.*)");
    if (!file.isEmpty())
        EditFileName1->setText(file);
}

void TdlgPluExcel::dxButton2Click()
{
    // The handler is public and can be called without the button, so a disabled dxButton2 alone
    // would not keep a second import from starting inside the first one's event pumping.
    if (m_running)
        return;
    switch (page()) {
    case 1: {
        const QString name = EditFileName1->text().trimmed();
        // A blank name, a path that is no existing file or a name IsImportFile() refuses leaves
        // page 1 as it is, without a message.
        if (name.isEmpty() || !QFileInfo(name).isFile() || !pluexcel::IsImportFile(name.toUpper()))
            return;
        // The last three characters decide, in either case: "stock.csv" gives "CSV". Both branches
        // end in preview().
        if (name.right(3).toUpper() == QLatin1String("CSV"))
            PreviewCsv(EditFileName1->text());
        else
            PreviewWorkbook(EditFileName1->text());
        // An exception from the preview skips this line, so page 1 stays in view with the name
        // still there to correct.
        showPage(2);
        break;
    }
    case 2:
        // Any answer but Yes keeps page 2 and its preview, with nothing written.
        if (ui::Dialogs::instance().message(pluexcel::ConfirmText, ui::MsgType::Information, ui::Yes | ui::No) !=
            ui::Yes)
            return;
        ImportFile(EditFileName1->text().trimmed());
        showPage(3);
        // These two must follow ImportFile(), which switches dxButton2 back on as it ends. With
        // both off, page 3 is the last stop and the wizard cannot step back to import the same
        // file again.
        dxButton1->setEnabled(false);
        dxButton2->setEnabled(false);
        break;
    default: break;
    }
}

void TdlgPluExcel::dxButton1Click()
{
    // The enabled state is tested as well, so that a direct call cannot leave the report page
    // after an import either.
    if (page() > 1 && dxButton1->isEnabled())
        showPage(page() - 1);
}

void TdlgPluExcel::dxButton3Click()
{
    close();
}

void TdlgPluExcel::FormClose(bool &canClose)
{
    if (m_running)
        canClose = false;   // the import's transaction is still open
}

void TdlgPluExcel::cbLogClick()
{
    // The cast is unchecked and relies on the constructor having put Memo1 straight into a widget
    // laid out by a QStackedLayout. Moving the box elsewhere means changing this line too.
    auto *stack = static_cast<QStackedLayout *>(Memo1->parentWidget()->layout());
    stack->setCurrentWidget(cbLog->isChecked() ? static_cast<QWidget *>(Memo1) : MemoLog);
}

void TdlgPluExcel::PreviewCsv(const QString &fileName)
{
    preview(fileName);
}

void TdlgPluExcel::PreviewWorkbook(const QString &fileName)
{
    preview(fileName);   // a workbook's first sheet, read as its cells show
}

void TdlgPluExcel::preview(const QString &fileName)
{
    // clear() empties cells and headers but keeps the grid's dimensions, so both counts are zeroed
    // as well. Otherwise a file without lines would show an empty grid of the previous file's
    // size.
    StringGrid1->clear();
    StringGrid1->setRowCount(0);
    StringGrid1->setColumnCount(0);
    LabelTableName->setText(pluexcel::TableOfFile(fileName.trimmed()));
    dxButton2->setEnabled(false);
    // Puts Next and the progress bar back on each way out: the early return for an empty file, the
    // normal end and an exception.
    struct Restore {
        TdlgPluExcel *d;
        ~Restore()
        {
            d->dxButton2->setEnabled(true);
            d->ProgressBar1->hide();
        }
    } restore{this};
    const std::vector<sheetfiles::InputLine> lines = pluexcel::ReadFile(fileName.trimmed());
    if (lines.empty())
        return;
    // The first line only supplies the columns, which is why the loop below starts at 1.
    const QStringList columns = pluexcel::PreviewColumns(lines.front());
    StringGrid1->setColumnCount(int(columns.size()));
    StringGrid1->setHorizontalHeaderLabels(columns);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    const int count = int(lines.size());
    // the rows that will import: a row without its key writes nothing, so
    // the grid leaves it out too (a far cell would give a million of them)
    int shown = 0;
    ui::RunGuard run(this);
    for (int i = 1; i < count; ++i) {
        if (pluexcel::BlankKey(lines[size_t(i)]))
            continue;
        StringGrid1->setRowCount(shown + 1);
        for (int c = 0; c < columns.size(); ++c)
            StringGrid1->setItem(shown, c, new QTableWidgetItem(lines[size_t(i)].field(c)));
        ++shown;
        // Progress follows the line index, skipped lines included. With a header and three data
        // lines the last step is 3 / 4, so the bar reaches 75 and is then hidden.
        ProgressBar1->setValue(int(std::lround(double(i) / count * 100.0)));
        ui::pumpUnderRun(this);
    }
}

void TdlgPluExcel::ImportFile(const QString &fileName)
{
    const QString table = pluexcel::TableOfFile(fileName);
    LabelTableName->setText(table);
    dxButton2->setEnabled(false);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    Memo1->clear();
    // Set before the file is read, so FormClose() already refuses during the reading.
    m_running = true;
    dxButton3->setEnabled(false);
    pluexcel::ImportResult result;
    // If reading or importing throws, result is never assigned, and this keeps the table's name in
    // the report.
    result.table = table;
    QString error;
    try {
        const std::vector<sheetfiles::InputLine> lines = pluexcel::ReadFile(fileName);
        // No percentage equals -1, so the first call sets the bar. After that only a changed
        // figure does, while events are pumped on every call.
        int shownPercent = -1;
        ui::RunGuard run(this);
        result = pluexcel::ImportLines(m_app, table, lines, [this, &shownPercent](int percent) {
            if (percent != shownPercent)
                ProgressBar1->setValue(shownPercent = percent);
            ui::pumpUnderRun(this);
        });
        // A failure can arrive as text in the result or as an exception; both end in error and are
        // shown by the same call below.
        error = result.failure;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    m_running = false;
    dxButton3->setEnabled(true);
    // the report is written whatever ended the import
    Memo1->setPlainText(result.statementLog.join('\n'));
    Label3->setText(pluexcel::TotalText(result));
    Label4->setText(pluexcel::CountsText(result) +
                    (result.blank > 0 ? QStringLiteral(" ") + pluexcel::BlankText(result) : QString()));
    // Appended, whereas Memo1 is cleared at the start: a further call would add its report below
    // this one.
    MemoLog->appendPlainText(pluexcel::ReportLines(result, Now()).join('\n'));
    ProgressBar1->hide();
    dxButton2->setEnabled(true);
    // Comes last so that the report is filled in, the buttons are back and m_running is off before
    // the message appears.
    if (!error.isEmpty())
        ui::showError(error);
}
