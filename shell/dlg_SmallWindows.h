#pragma once
// Six small windows that long jobs and editors share: a borderless wait
// message, a status line, a progress gauge, a note, a text editor and a
// running log. Each has a program-wide instance variable named after it that
// empties itself when the window is freed, so the next use creates it again.
// The windows that show progress let pending events run whenever their text
// changes, so the program stays responsive during the job.
#include <QDialog>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// Status line window ("Status"): Panel1's caption is the status text.
class TdlgStatusBar : public QDialog {
    Q_OBJECT
public:
    explicit TdlgStatusBar(QWidget *parent = nullptr);
    QLabel *Panel1 = nullptr;
    // Sets the text, shows the window and lets pending events run.
    void ShowStatus(const QString &text);
};

// Progress window ("Progress"): Gauge1 shows 0 to 100 per cent.
class TdlgProgressBar : public QDialog {
    Q_OBJECT
public:
    explicit TdlgProgressBar(QWidget *parent = nullptr);
    QWidget *Panel1 = nullptr;
    QProgressBar *Gauge1 = nullptr;
};

// The bulk price tool's note ("Note"), shown modally; frees itself on close.
class TdlgNote : public QDialog {
    Q_OBJECT
public:
    explicit TdlgNote(QWidget *parent = nullptr);
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *btnCancel = nullptr;
    static QStringList NoteLines();
};

// A text editor ("Memo") with OK and Cancel.
class TdlgMemo : public QDialog {
    Q_OBJECT
public:
    explicit TdlgMemo(QWidget *parent = nullptr);
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    // Shows text in the memo modally; on OK text becomes the memo's text and
    // the result is true; on Cancel text stays as it was.
    bool Execute(QObject *sender, QString &text);
};

// A running log without caption: each added line shows at once while the
// job goes on. Frees itself when closed.
class TdlgMemoLog : public QDialog {
    Q_OBJECT
public:
    explicit TdlgMemoLog(QWidget *parent = nullptr);
    QPlainTextEdit *Memo1 = nullptr;
    // Appends the line, lets pending events run and shows the window.
    void AddLine(const QString &text);
};

extern QPointer<TdlgStatusBar> dlgStatusBar;
extern QPointer<TdlgProgressBar> dlgProgressBar;
extern QPointer<TdlgNote> dlgNote;
extern QPointer<TdlgMemo> dlgMemo;
extern QPointer<TdlgMemoLog> dlgMemoLog;

