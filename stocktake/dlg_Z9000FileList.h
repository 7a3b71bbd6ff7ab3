#pragma once
// "Z9000 FileList | ": the Z9000 terminal's text files turned into handheld
// data files in three pages: the text files to take, their lines grouped by
// output file (one file, or one per shelf), and the output files written.
#include "platform/ui/ModalDialog.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTemporaryDir;

namespace stocktake {

class TdlgZ9000FileList : public ui::ModalDialog {
public:
    explicit TdlgZ9000FileList(QWidget *parent = nullptr);
    ~TdlgZ9000FileList() override;

    // Shows the template, prefix and extension, lists the data folder's text
    // files and ticks "Enter SHELF Rack" when withShelf is "T"; shows the
    // wizard modally.
    void ShowFiles(const QString &prefix, const QString &dataFolder, const QString &templateFile,
                   const QString &extension, const QString &withShelf);
    // The same without showing.
    void Prepare(const QString &prefix, const QString &dataFolder, const QString &templateFile,
                 const QString &extension, const QString &withShelf);

    void ListTextFiles(const QString &folder);
    bool LoadLines();
    void WriteTmpFiles();
    bool WriteTables();

    void BackClick();  // << Back
    void NextClick();  // Next >>
    int page() const;

    QTabBar *Tabs = nullptr;
    QStackedWidget *Pages = nullptr;
    QListWidget *CheckListBox1 = nullptr; // page 1: the text files
    QCheckBox *cbConsolidate = nullptr;   // File Consolidate
    QCheckBox *cbShelf = nullptr;         // Enter SHELF Rack (set by the caller)
    QPlainTextEdit *MemoLog = nullptr;    // page 2
    QPlainTextEdit *MemoTmp = nullptr;    // page 3
    QLabel *lblTemplate = nullptr, *lblPrefix = nullptr, *lblExtension = nullptr, *lblFolder = nullptr;
    QLabel *lblStep = nullptr, *lblRecord = nullptr;
    QPushButton *btnBack = nullptr, *btnNext = nullptr, *btnCancel = nullptr;

    QString DataFolder; // with a trailing separator
    QString TemplateFile, Prefix, Extension;
    // The files the finish wrote (bare names).
    QStringList Written;

private:
    void showPage(int index);
    QString tmpFolder() const;
    void DeleteTmpFiles();
    QStringList ticked() const;

    std::unique_ptr<QTemporaryDir> m_tmp; // this run's temporary files
    // The lines loaded, each beside the temporary file it goes to: the
    // file's name is carried apart, never read back out of the shown log
    // (a data file's name may hold the log's comma).
    struct LoadedLine {
        QString tmp, line;
    };
    std::vector<LoadedLine> m_loaded;
};

// Said when the ticked files hold no line (empty files).
extern const QString NothingToConvertText;

// The wizard in use, nullptr while none is open.
extern TdlgZ9000FileList *dlgZ9000FileList;

} // namespace stocktake
