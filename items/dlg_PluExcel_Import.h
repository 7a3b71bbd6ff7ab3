#pragma once
// "CSV (Comma Delimited) Import": the user picks a comma-separated file, sees
// its text, and OK hands its lines to the caller, who reads them itself (the
// first line is the heading). The list is returned by value, so it stays
// valid after the dialog is gone.
#include "platform/ui/ModalDialog.h"

#include <QStringList>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TdlgPluExcel_Import : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgPluExcel_Import(QWidget *parent = nullptr);

    // Shows the dialog modally: every line of the file shown (in file order,
    // not trimmed) after OK; an empty list after Cancel or closing.
    QStringList Execute();

    // ---- handlers ----
    void FilenameEdit1Change();   // on every change of the file box, and Enter in it
    void btnBrowseClick();
    void cxButton1Click();        // "OK"
    void cxButton2Click();        // "Cancel"

    QStringList lines() const { return m_lines; }

    QLineEdit *FilenameEdit1 = nullptr;
    QPushButton *btnBrowse = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *cxButton1 = nullptr, *cxButton2 = nullptr;

private:
    QStringList m_lines;
};

// The lines the user picked through the dialog (empty when cancelled).
QStringList PickImportLines(QWidget *parent);
// Tests put a function in place of the dialog (an empty one goes back).
void SetImportPickerForTests(std::function<QStringList(QWidget *)> picker);
// Whether the lines hold anything but blanks.
bool HasImportLines(const QStringList &lines);
