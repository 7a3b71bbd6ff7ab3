/*
 * Leads the user through four stacked pages: folder and kind, files, extracted lines, and the run.
 * BitBtn2Click is the engine: it looks at the current page, prepares the next one and shows it,
 * and from page 3 it starts runKind. ExtractLines fills CheckListBox2 and m_lines in step, and
 * runKind depends on that match when it turns ticks into a vector for exelutil::Run. m_running is
 * set while the run goes on, because the progress callback pumps events and a click or close could
 * arrive in the middle. The host supplies the databases and two callbacks into the item window.
 */
#include "pricetools/dlg_ExelUtil.h"
#include "platform/numbers/Numbers.h"

#include "items/dm_Stock.h"
#include "items/frm_Stock.h"
#include "platform/db/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"
#include "shell/Clock.h"
#include "shell/Session.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("EXCEL_SETUP");
const QString FolderKey = QStringLiteral("EXCEL_FILE_PATH");

QLabel *kindLabel(QWidget *parent, const QString &name)
{
    QLabel *label = ui::makeLabel(parent, name, QString());
    QFont f = label->font();
    f.setUnderline(true);
    f.setBold(true);
    label->setFont(f);
    return label;
}

QListWidget *list(QWidget *parent, const QString &name)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(name);
    l->setUniformItemSizes(true);
    return l;
}

// New rows start unticked; BitBtn2Click ticks them once a list is complete, so lines from an
// extraction that failed stay unticked.
void addChecked(QListWidget *list, const QString &text)
{
    auto *item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

void tickAll(QListWidget *list)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Checked);
}

} // namespace

ExelUtilHost ExelUtilHostOf(TfrmStock &form)
{
    // Both callbacks keep a reference to the form, which must outlive the dialog. They read the
    // form when called, so a run uses the tax settings of that moment.
    ExelUtilHost host;
    host.app = form.dm().CoStockDB;
    host.his = form.dm().CoStockHisDB;
    host.working = [&form] {
        exelutil::WorkingPrice w;
        // True just when the inclusive box is ticked and ProfitInclTax is off; a form without the
        // box gives false, one without EditGST a rate of 0.
        w.net = form.cbInclGST && form.cbInclGST->isChecked() && !form.ProfitInclTax;
        w.rate = form.EditGST ? numbers::read(form.EditGST->text(), nullptr, numbers::Allowed{-1, 0, 100}) : 0.0;
        return w;
    };
    host.moveToItem = [&form](const QString &code) {
        db::Table &items = *form.dm().tblStock;
        // A record being edited is left in place; the refresh and the jump would move away from
        // it.
        if (items.inEditMode())
            return;
        // Refreshed first so that an item the run has just added can be found.
        items.refresh();
        items.locate("M_PLUCODE", code);
    };
    return host;
}

TdlgExelUtil::TdlgExelUtil(ExelUtilHost host, QWidget *parent) : ui::ModalDialog(parent), m_host(std::move(host))
{
    setObjectName("dlgExelUtil");
    setWindowTitle("Exel Utilities");
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName("PageControl1");
    layout->addWidget(PageControl1, 1);

    // page 1: folder and kind
    auto *page1 = new QWidget(PageControl1);
    page1->setObjectName("TabSheet1");
    auto *g1 = new QGridLayout(page1);
    Edit1 = ui::makeEdit(page1, "Edit1");
    ListBox1 = list(page1, "ListBox1");
    // selectedKind uses the row number as an index into Kinds(), so keep this order and do not
    // sort the box.
    for (const exelutil::KindInfo &k : exelutil::Kinds())
        ListBox1->addItem(k.caption);
    g1->addWidget(ui::makeLabel(page1, "Label1", "Excel File Path : "), 0, 0);
    g1->addWidget(Edit1, 0, 1);
    g1->addWidget(ui::makeLabel(page1, "Label2", "Excel File Format : "), 1, 0, Qt::AlignTop);
    g1->addWidget(ListBox1, 1, 1);
    PageControl1->addWidget(page1);

    // page 2: files
    auto *page2 = new QWidget(PageControl1);
    page2->setObjectName("TabSheet2");
    auto *v2 = new QVBoxLayout(page2);
    lblKind2 = kindLabel(page2, "lblKind2");
    CheckListBox1 = list(page2, "CheckListBox1");
    Button1 = ui::makeButton(page2, "Button1", "TickAll");
    Label8 = ui::makeLabel(page2, "Label8", QString());
    QFont bold = Label8->font();
    bold.setBold(true);
    Label8->setFont(bold);
    v2->addWidget(lblKind2);
    v2->addWidget(ui::makeLabel(page2, "Label3", "Select File to Update"));
    v2->addWidget(CheckListBox1, 1);
    auto *row2 = new QHBoxLayout;
    row2->addWidget(Button1);
    row2->addWidget(Label8, 1);
    v2->addLayout(row2);
    PageControl1->addWidget(page2);

    // page 3: lines
    auto *page3 = new QWidget(PageControl1);
    page3->setObjectName("TabSheet3");
    auto *v3 = new QVBoxLayout(page3);
    lblKind3 = kindLabel(page3, "lblKind3");
    CheckListBox2 = list(page3, "CheckListBox2");
    ListBoxField = list(page3, "ListBoxField");
    ListBoxField->setMaximumWidth(200);
    Button2 = ui::makeButton(page3, "Button2", "TickAll");
    v3->addWidget(lblKind3);
    v3->addWidget(ui::makeLabel(page3, "Label4", "Extracted Information : "));
    auto *lists3 = new QHBoxLayout;
    lists3->addWidget(CheckListBox2, 1);
    lists3->addWidget(ListBoxField);
    v3->addLayout(lists3, 1);
    v3->addLayout(ui::buttonRow({Button2}, Qt::AlignLeft));
    PageControl1->addWidget(page3);

    // page 4: the run
    auto *page4 = new QWidget(PageControl1);
    page4->setObjectName("TabSheet4");
    auto *v4 = new QVBoxLayout(page4);
    lblKind4 = kindLabel(page4, "lblKind4");
    ListBox4 = list(page4, "ListBox4");
    v4->addWidget(lblKind4);
    v4->addWidget(ListBox4, 1);
    PageControl1->addWidget(page4);

    BitBtn1 = ui::makeButton(this, "BitBtn1", "Back");
    BitBtn2 = ui::makeButton(this, "BitBtn2", "Next");
    BitBtn3 = ui::makeButton(this, "BitBtn3", "Close");
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3, Button1, Button2})
        b->setAutoDefault(false);
    layout->addLayout(ui::buttonRow({BitBtn1, BitBtn2, BitBtn3}));
    resize(760, 520);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn2Click(); }); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BitBtn3Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { Button2Click(); }); });

    // creation: page 1, the folder from Setup.ini, the first kind
    showPage(1);
    Edit1->setText(ini::IniFile(SetupIni()).readString(Section, FolderKey, QString()));
    if (Edit1->text().trimmed().isEmpty())
        Edit1->setText(os::joinPath(AppPath, "Excel"));
    ListBox1->setCurrentRow(0);
}

int TdlgExelUtil::page() const
{
    return PageControl1->currentIndex() + 1;
}

void TdlgExelUtil::showPage(int page)
{
    PageControl1->setCurrentIndex(page - 1);
}

exelutil::Kind TdlgExelUtil::selectedKind() const
{
    // currentRow is -1 when nothing is selected, which becomes row 0.
    const int row = std::max(0, ListBox1->currentRow());
    return exelutil::Kinds().at(size_t(row)).kind;
}

QString TdlgExelUtil::folder() const
{
    return os::findFile(os::nativePath(Edit1->text().trimmed()));
}

void TdlgExelUtil::BitBtn2Click()
{
    if (m_running)
        return;
    const exelutil::KindInfo &kind = exelutil::Info(selectedKind());
    // Set again at each Next, as the user may have gone back and chosen another kind.
    for (QLabel *l : {lblKind2, lblKind3, lblKind4})
        l->setText(kind.caption);
    switch (page()) {
    case 1:
        ini::IniFile(SetupIni()).writeString(Section, FolderKey, Edit1->text());
        CheckListBox1->clear();
        ListFiles(kind.prefix);
        tickAll(CheckListBox1);
        showPage(2);
        break;
    case 2:
        if (!ui::underRun(this, [this] { return ExtractLines(); }))
            return;   // the file's error was shown; page 2 stays
        tickAll(CheckListBox2);
        showPage(3);
        break;
    case 3: {
        int ticked = 0;
        // Adds true as 1: with the first and third of three lines ticked the sum is 2. At 0 page 3
        // stays.
        for (int i = 0; i < CheckListBox2->count(); ++i)
            ticked += CheckListBox2->item(i)->checkState() == Qt::Checked;
        if (ticked == 0)
            return;
        ListBox4->clear();
        showPage(4);
        // Of the ways a run can end, a refusal alone enables these again; otherwise Close is what
        // remains.
        BitBtn1->setEnabled(false);
        BitBtn2->setEnabled(false);
        runKind();
        break;
    }
    default: break;
    }
}

void TdlgExelUtil::runKind()
{
    // Holds one flag per extracted line, by position: three lines with the middle one unticked
    // give true, false, true. A line without a list row would stay false.
    std::vector<bool> ticked(m_lines.size());
    for (int i = 0; i < CheckListBox2->count() && size_t(i) < m_lines.size(); ++i)
        ticked[size_t(i)] = CheckListBox2->item(i)->checkState() == Qt::Checked;

    exelutil::RunContext context;
    context.app = m_host.app;
    context.his = m_host.his;
    context.rounding = exelutil::Roundings::FromSettings();
    if (m_host.working)
        context.working = m_host.working();
    context.user = CurrentSession().UserCode();
    context.now = [] { return Now(); };

    const exelutil::Kind kind = selectedKind();
    // The field list belongs to this kind alone; it is emptied now and filled from the result
    // afterwards.
    if (kind == exelutil::Kind::Other)
        ListBoxField->clear();
    // Set before the first event can be pumped: FormClose and BitBtn2Click test it.
    m_running = true;
    BitBtn3->setEnabled(false);
    exelutil::RunResult result;
    try {
        ui::RunGuard run(this);
        result = exelutil::Run(kind, m_lines, ticked, context, [this](const QString &text) {
            ListBox4->addItem(text);
            ListBox4->scrollToBottom();
            ui::pumpUnderRun(this);   // the lists repaint as the run goes
        });
    } catch (...) {
        // Both must be undone here too, or the dialog could not be closed after an error. The
        // exception goes on to RunGuarded.
        m_running = false;
        BitBtn3->setEnabled(true);
        throw;
    }
    m_running = false;
    BitBtn3->setEnabled(true);
    if (kind == exelutil::Kind::Other) {
        ListBoxField->clear();
        ListBoxField->addItems(result.fields);
    }
    // Comes before the outcome is looked at, so a refused or uncertain run also moves the item
    // window if its result names a code.
    if (!result.lastItemCode.isEmpty() && m_host.moveToItem)
        m_host.moveToItem(result.lastItemCode);

    // A refusal returns to page 3 with the lines and ticks as they were, so the user can change
    // the choice and run again.
    if (result.end == exelutil::RunResult::End::Refused) {
        ui::showError(result.message);
        showPage(3);
        BitBtn1->setEnabled(true);
        BitBtn2->setEnabled(true);
        return;
    }
    // Whether the commit took effect is unknown, so Back and Next stay disabled and the same lines
    // cannot be run twice from this dialog.
    if (result.outcome == db::CommitOutcome::NotKnown) {
        ui::showError(result.message);
        return;
    }
    ui::Dialogs::instance().message(result.message, ui::MsgType::Information, ui::Ok);
}

void TdlgExelUtil::BitBtn1Click()
{
    // Going back discards nothing; the lists are rebuilt when Next is pressed again.
    if (page() > 1)
        showPage(page() - 1);
}

void TdlgExelUtil::BitBtn3Click()
{
    close();
}

void TdlgExelUtil::FormClose(bool &canClose)
{
    // Close is disabled during a run, but the window can still be asked to close in other ways.
    if (m_running)
        canClose = false;   // the run's transaction is still open
}

void TdlgExelUtil::Button1Click()
{
    tickAll(CheckListBox1);
}

void TdlgExelUtil::Button2Click()
{
    tickAll(CheckListBox2);
}

void TdlgExelUtil::ListFiles(const QString &prefix)
{
    for (const QString &name : sheetfiles::ListFiles(folder(), prefix))
        addChecked(CheckListBox1, name);
}

bool TdlgExelUtil::ExtractLines()
{
    CheckListBox2->clear();
    // Cleared together with the list so that row i and m_lines[i] stay the same line, across files
    // too: after 3 lines from one file, the next file starts at 3 in both.
    m_lines.clear();
    const QString dir = folder();
    for (int i = 0; i < CheckListBox1->count(); ++i) {
        if (CheckListBox1->item(i)->checkState() != Qt::Checked)
            continue;
        const QString name = CheckListBox1->item(i)->text();
        Label8->setText("Extracting " + name);
        ui::pumpUnderRun(this);
        std::vector<sheetfiles::InputLine> read;
        try {
            read = sheetfiles::ReadInputLines(os::joinPath(dir, name), true);
        } catch (const std::exception &e) {
            ui::showError(QString::fromUtf8(e.what()));
            return false;   // the lines already read stay listed
        }
        // Off while the rows go in, so a long file does not repaint the list per line.
        CheckListBox2->setUpdatesEnabled(false);
        for (sheetfiles::InputLine &line : read) {
            // The row text is taken before the line is moved, since the moved-from text is
            // unspecified.
            addChecked(CheckListBox2, line.text);
            m_lines.push_back(std::move(line));
        }
        CheckListBox2->setUpdatesEnabled(true);
    }
    Label8->setText("[done]");
    return true;
}
