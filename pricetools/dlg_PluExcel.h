#pragma once
// "Excel migrate-import-data": a three-page wizard that loads a file named
// after a table of the application database into that table. Page 1 picks
// the file, page 2 previews it, page 3 reports the import (the refused lines,
// and under "Log" every statement).
#include "platform/db/Connection.h"
#include "platform/ui/ModalDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;

class TdlgPluExcel : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgPluExcel(db::Database app, QWidget *parent = nullptr);

    // ---- handlers ----
    void dxButton1Click();   // "Back"
    void dxButton2Click();   // "Next"
    void dxButton3Click();   // "Close"
    void dxButton4Click();   // "Browse..."
    void cbLogClick();
    void PreviewCsv(const QString &fileName);
    void PreviewWorkbook(const QString &fileName);
    void ImportFile(const QString &fileName);

    int page() const;   // 1 .. 3
    bool running() const { return m_running; }

    QStackedWidget *PageControl1 = nullptr;
    QLineEdit *EditFileName1 = nullptr;
    QLabel *LabelTableName = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    QTableWidget *StringGrid1 = nullptr;
    QPlainTextEdit *MemoLog = nullptr, *Memo1 = nullptr;
    QCheckBox *cbLog = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *dxButton1 = nullptr, *dxButton2 = nullptr, *dxButton3 = nullptr, *dxButton4 = nullptr;

protected:
    void FormClose(bool &canClose) override;

private:
    void showPage(int page);
    void preview(const QString &fileName);
    db::Database m_app;
    bool m_running = false;
};
