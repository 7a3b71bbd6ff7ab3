#pragma once
// "Data Details": one handheld data file validated against the open
// document of a kind, its records shown by state, and OK turning the passed
// ones into lines of that document.
#include "HandheldPosting.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class PdaRecordModel;

class TdlgPdaPalm : public QDialog {
    Q_OBJECT
public:
    explicit TdlgPdaPalm(QWidget *parent = nullptr,
                         std::shared_ptr<handheld::DataFileAccess> files = handheld::DbaseFiles());
    ~TdlgPdaPalm() override;

    // The validation entry of a document letter: the file locked, read,
    // every record given its state and the states written back at once.
    // False, with the message shown and nothing written, when the file is
    // open elsewhere, cannot be read, or the kind has no open document.
    bool Validate(const QString &letter, const QString &folder, const QString &fileName, bool showGst);
    // Validate, then show the dialog modally.
    int ValidateAndShow(const QString &letter, const QString &folder, const QString &fileName, bool showGst);

    // OK: posts the passed records; closes with OK when the run committed,
    // stays open with the message when it stopped.
    void BitBtn1Click();
    // ">>" beside a counter: the grid shows that state only ("" all).
    void ShowState(const QString &state);

    const handheld::Counters &counters() const { return m_outcome.counters; }
    handheld::PostingRun &run() { return m_run; }
    QString countText(const QString &state) const;
    bool counterShown(const QString &state) const;
    int shownRows() const;
    QCheckBox *cbDelete = nullptr;
    QCheckBox *cbPriceCost = nullptr;
    QCheckBox *cbGST = nullptr;
    QPushButton *BitBtn1 = nullptr;   // OK
    QPushButton *BitBtn2 = nullptr;   // Cancel
    QPushButton *BitBtn3 = nullptr;   // Print (hidden in the layout)
    // Print: the listing of the records as the grid shows them.
    void BitBtn3Click();
    // The state the grid shows ("" all).
    const QString &shownState() const { return m_shownState; }
    QTableView *wwDBGrid1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillCounters();
    // Reads and validates the file of the run (the states written back),
    // the hash of what is shown kept for OK; false with the message shown.
    bool readFile();
    void moveToTrash();
    QString iniPath() const;

    std::shared_ptr<handheld::DataFileAccess> m_files;
    std::unique_ptr<handheld::OpenFileLock> m_lock;
    handheld::ItemMaps m_maps;
    handheld::ValidationOutcome m_outcome;
    handheld::PostingRun m_run;
    const handheld::ValidationEntry *m_entry = nullptr;
    handheld::ValidationSettings m_settings;
    QString m_store;
    QString m_folder;
    PdaRecordModel *m_model = nullptr;
    QLabel *m_codeType = nullptr;
    QLabel *m_fileDate = nullptr;
    QLabel *LabelCount = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    struct Counter {
        QString state;
        QLabel *caption = nullptr;
        QLabel *count = nullptr;
        QPushButton *button = nullptr;
    };
    std::vector<Counter> m_counters;
    bool m_validated = false;
    bool m_keepFile = false;
    QString m_shownState;
};

