#pragma once
// "Batch Excel Import & Update": a workbook of return rows checked whole,
// then raised as returns and posted one after another, with a log of every
// step that can be saved as a text file.
#include "BatchReturn.h"

#include "platform/ui/ModalDialog.h"

#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TdmMovement;

class TdlgBatchReturn : public ui::ModalDialog {
public:
    // dm: the return window's data module; showInBox: the window lists its
    // In Box folder again once the documents are made.
    TdlgBatchReturn(TdmMovement &dm, std::function<void()> showInBox, QWidget *parent = nullptr);

    // ---- handlers ----
    void cxBtnXlsClick();      // "..."
    void cxBtnUploadClick();   // "Import"
    void cxBtnClearClick();    // "Clear All"

    // ---- controls ----
    QLineEdit *edtFileName = nullptr;
    QPushButton *cxBtnXls = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPlainTextEdit *memLog = nullptr;
    QStringList DataLines;      // the hidden data page
    QCheckBox *cbDeleteFile = nullptr, *cbWriteLog = nullptr;
    QPushButton *cxBtnUpload = nullptr, *cxBtnClear = nullptr, *cxBtnCancel = nullptr;

    QStringList logLines() const;
    QString lastLogFile() const { return m_logFile; }

protected:
    void FormClose(bool &canClose) override;

private:
    void addLog(const QString &text, bool timed);

    TdmMovement &m_dm;
    std::function<void()> m_showInBox;
    QString m_logFile;
};
