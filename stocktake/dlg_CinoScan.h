#pragma once
// The CINO scanner's text (one "<code>,<quantity>" line per scan, pasted,
// typed or loaded into the memo) written as a new handheld data file of the
// file chooser's kind in its handheld folder.
#include "platform/ui/ModalDialog.h"

#include <QDateTime>
#include <QString>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace stocktake {

class TdlgCINOSCAN : public ui::ModalDialog {
public:
    explicit TdlgCINOSCAN(QWidget *parent = nullptr);

    QPlainTextEdit *Memo1 = nullptr;
    QLabel *Label1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QPushButton *BitBtn1 = nullptr; // OK
    QPushButton *BitBtn2 = nullptr; // Cancel
    QPushButton *BitBtn3 = nullptr; // Load FileName
    QMenu *PopupMenu1 = nullptr;    // Prior Rec, Edit Rec (hidden)

    // Data\Log\Cino.txt under the program folder: the text of the last OK.
    QString CinoLogFile;
    // The file the last OK wrote (a bare name), "" before.
    QString WrittenFile;

    void BitBtn1Click(); // OK
    void BitBtn3Click(); // Load FileName
    void PriorRecClick();
    void EditRecClick();

private:
    QString folder() const;
};

} // namespace stocktake
