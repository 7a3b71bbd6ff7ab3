#pragma once
// The terms window, shown at start-up until the terms have been accepted once.
#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class TfrmTerm : public QDialog {
    Q_OBJECT
public:
    TfrmTerm();
    ~TfrmTerm() override;

    QPlainTextEdit *mmTerm = nullptr;
    QPushButton *BitBtn1 = nullptr;   // "OK": accepts the terms
    QCheckBox *CheckBox1 = nullptr;   // ticked once the terms are accepted (never shown)

    void FormShow();
    void BitBtn1Click();
    // Runs once however the window closes (OK or the close box).
    void FormClose();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    bool m_closed = false;
};

extern TfrmTerm *frmTerm;

// Whether the terms window must be shown: until the terms were accepted.
bool TermsNeedShowing();
