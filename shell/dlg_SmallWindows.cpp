/*
 * Builds small dialogs for showing a job's state, showing a fixed note and editing text. Each
 * constructor passes through plainDialog for its name, caption and fixed size, then lays out its
 * own controls. The status line and the log hand control to ui::pumpUnderRun after a new text, so
 * the job calling them lets the window repaint. The note and the log delete themselves on closing;
 * the text editor does not, because its content is read after it has closed.
 */
#include "shell/dlg_SmallWindows.h"

#include "platform/ui/Layout.h"
#include "platform/ui/RunGuard.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

QPointer<TdlgStatusBar> dlgStatusBar;
QPointer<TdlgProgressBar> dlgProgressBar;
QPointer<TdlgNote> dlgNote;
QPointer<TdlgMemo> dlgMemo;
QPointer<TdlgMemoLog> dlgMemoLog;

namespace {

void centreOnScreen(QWidget *w)
{
    // Both centres are in whole pixels: on a free area of 1920 by 1040 the centre is (959, 519), a
    // 360 by 219 window has its own at (179, 109), and so its corner goes to (780, 410). The size
    // must be fixed before this call. Without a screen the window is not moved.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        w->move(s->availableGeometry().center() - w->rect().center());
}

QDialog &plainDialog(QDialog &d, const QString &name, const QString &caption, int width, int height)
{
    d.setObjectName(name);
    d.setWindowTitle(caption);
    // Setting the flags hides a window that is already visible, so this belongs in the
    // constructor. Naming them in full leaves out the minimise, maximise and help buttons.
    d.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    d.setFixedSize(width, height);
    return d;
}

QPlainTextEdit *makeMemo(QWidget *parent, bool fixedFont)
{
    auto *memo = ui::make<QPlainTextEdit>(parent, QStringLiteral("Memo1"));
    if (fixedFont)
        memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return memo;
}

} // namespace

// ---- status line -----------------------------------------------------------------

TdlgStatusBar::TdlgStatusBar(QWidget *parent) : QDialog(parent)
{
    plainDialog(*this, QStringLiteral("dlgStatusBar"), QStringLiteral("Status"), 199, 46);
    // it shows a run's step: the user cannot close it while the run goes on
    ui::markAsRunDisplay(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    Panel1 = ui::makeLabel(this, QStringLiteral("Panel1"), QString());
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);
    Panel1->setAlignment(Qt::AlignCenter);
    layout->addWidget(Panel1);
}

void TdlgStatusBar::ShowStatus(const QString &text)
{
    Panel1->setText(text);
    // Shown before events run, so the first call already paints the window with its text.
    show();
    ui::pumpUnderRun(this);
}

// ---- progress gauge ----------------------------------------------------------------

TdlgProgressBar::TdlgProgressBar(QWidget *parent) : QDialog(parent)
{
    plainDialog(*this, QStringLiteral("dlgProgressBar"), QStringLiteral("Progress"), 375, 74);
    // a gauge without a Cancel: closing it would not stop the run it shows
    ui::markAsRunDisplay(this);
    auto *layout = new QVBoxLayout(this);
    auto *panel = ui::make<QFrame>(this, QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1 = panel;
    auto *inner = new QVBoxLayout(panel);
    Gauge1 = ui::make<QProgressBar>(panel, QStringLiteral("Gauge1"));
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    // Qt replaces %p with the percentage and the last sign stays as it is, so a value of 40 reads
    // "40%".
    Gauge1->setFormat(QStringLiteral("%p%"));
    inner->addWidget(Gauge1);
    layout->addWidget(panel);
}

// ---- note ----------------------------------------------------------------------------

QStringList TdlgNote::NoteLines()
{
    return {
        "All Task Functions",
        "  - For qty [1] of qty [1] items only.",
        "",
        "Set Unit Price By %",
        "  - Zero unit price will be ignore.",
        "",
        "Set Mark-Up Margin %",
        "  - Zero unit cost will be ignore.",
        "",
        "Set Fixed Unit Price",
        "  - None.",
        "",
        "Set Offer Price By %",
        "  - Zero unit price will be ignore.",
        "",
        "Set Offer Price By -",
        "  - Zero unit price will be ignore.",
        "",
        "Set Fixed Offer Price",
        "  - Zero unit price will be ignore.",
    };
}

TdlgNote::TdlgNote(QWidget *parent) : QDialog(parent)
{
    plainDialog(*this, QStringLiteral("dlgNote"), QStringLiteral("Note"), 360, 219);
    // Closing or Cancel deletes the object, so it must be created with new and not used
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    Memo1 = makeMemo(this, true);
    Memo1->setReadOnly(true);
    Memo1->setPlainText(NoteLines().join(QLatin1Char('\n')));
    btnCancel = ui::makeButton(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(Memo1, 1);
    layout->addLayout(ui::buttonRow({btnCancel}));
    centreOnScreen(this);
}

// ---- memo ------------------------------------------------------------------------------

TdlgMemo::TdlgMemo(QWidget *parent) : QDialog(parent)
{
    plainDialog(*this, QStringLiteral("dlgMemo"), QStringLiteral("Memo"), 429, 257);
    auto *layout = new QVBoxLayout(this);
    Memo1 = makeMemo(this, false);
    Memo1->clear();
    btnOK = ui::makeButton(this, QStringLiteral("btnOK"), QStringLiteral("OK"));
    btnCancel = ui::makeButton(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"));
    // Neither button may become the default by itself, so Enter is not taken as a click on OK or
    // Cancel.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(Memo1, 1);
    layout->addLayout(ui::buttonRow({btnOK, btnCancel}));
    centreOnScreen(this);
}

// The caller's text is written only after OK. Line ends come back as single newlines, whatever
// went in: "a\r\nb" returns as "a\nb" even if nothing was edited.
bool TdlgMemo::Execute(QObject *, QString &text)
{
    Memo1->setPlainText(text);
    if (exec() != QDialog::Accepted)
        return false;
    text = Memo1->toPlainText();
    return true;
}

// ---- running log ---------------------------------------------------------------------

TdlgMemoLog::TdlgMemoLog(QWidget *parent) : QDialog(parent)
{
    plainDialog(*this, QStringLiteral("dlgMemoLog"), QString(), 513, 284);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Memo1 = makeMemo(this, false);
    // Keeps each log line on one row; long ones scroll sideways.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->clear();
    layout->addWidget(Memo1);
    centreOnScreen(this);
}

void TdlgMemoLog::AddLine(const QString &text)
{
    // Starts a new paragraph by itself, so the caller passes the text without a line end.
    Memo1->appendPlainText(text);
    ui::pumpUnderRun(this);
    show();
}
