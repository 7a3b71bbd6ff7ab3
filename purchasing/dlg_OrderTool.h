#pragma once
// The store order tool: a four-page wizard that picks stores (all, none or
// a region's), the handheld folder that holds Template.dbf, and starts a
// job for them. The job does nothing yet.
#include "platform/db/Connection.h"
#include "platform/ui/ModalDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

extern const QString TickStoreText;   // "Please tick a store !"

class TdlgOrderTool : public ui::ModalDialog {
    Q_OBJECT
public:
    // sys: the program's system connection; appPath: where PdaPalm.ini lies.
    TdlgOrderTool(db::Database sys, const QString &appPath, QWidget *parent = nullptr);

    void cxButton1Click();   // "Tick All"
    void cxButton2Click();   // "Un-tick"
    void cxButton3Click();   // "Tick All Region"
    void cxButton4Click();   // "<< Back"
    void cxButton5Click();   // "Next >>"
    void Button1Click();     // "Stop"
    // The job of the ticked stores; returns at once.
    void RunJob();

    int CurrentPage() const;   // 1 to 4
    QStringList TickedStores() const;
    bool StopRequested = false;

    QTabWidget *PageControl = nullptr;
    QTreeWidget *ListViewStore = nullptr;
    QLineEdit *DirectoryEdit2 = nullptr;
    QPushButton *DirectoryButton = nullptr;
    QComboBox *wwDBLookupCombo1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *cxButton1 = nullptr, *cxButton2 = nullptr, *cxButton3 = nullptr;
    QPushButton *cxButton4 = nullptr, *cxButton5 = nullptr, *cxButton6 = nullptr, *Button1 = nullptr;

private:
    void showPage(int page);
    void setAllTicks(bool ticked);
};

namespace purchasing {
// The folder PdaPalm.ini's default handheld target names (DESTINATION_DIR of
// the section named by [GENERAL] DEFAULT_TARGET); empty when either is missing.
QString HandheldTemplateFolder(const QString &appPath);
// "File not found !\n\r" + folder + "\Template.dbf" when the folder lacks it; empty when there.
QString TemplateMissingText(const QString &folder);
} // namespace purchasing
