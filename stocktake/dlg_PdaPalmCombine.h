#pragma once
// "Combine": the count files (".#dc") several terminals produced for one
// store merged into one stock-take data file (".#dt") in the handheld
// folder, and a Zebex terminal downloaded into a new count file.
#include "stocktake/HandheldIni.h"

#include "platform/db/Connection.h"
#include "platform/ui/ModalDialog.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;

namespace ini {
class IniFile;
}

namespace stocktake {

// What a combine reports while it runs: the file being read, then record
// `record` (from 1) of `count`.
struct CombineProgress {
    std::function<void(const QString &file)> extracting;
    std::function<void(int record, int count)> record;
};

// A combine that another user's work holds back; nothing was read or
// written. The text is the message to show.
class CombineRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Merges the sources (names in folder) into the target (a name in folder):
// quantities of equal codes added, each source quantity first rounded to the
// decimals of the target's QUANTITY (halves to the even number). A code's
// first record not posted ("Y") is raised; a code without one gets a new
// record with "N". Every source is read before anything is written; the
// merge goes into a copy of the target (of "Template.dbf" for a new target)
// that replaces it after the last source, and only then are the sources
// deleted. Throws (naming the file and the record) when a source or the
// target cannot be read or written; target and sources are then as they were.
//
// Refused (CombineRefused) before anything is read or written: a target that
// is one of the sources (TargetIsSourceText); a folder another combine is
// working in (CombineInUseText: one combine at a time per folder, held on
// the stock database `stk` for the whole combine, here or at another
// workstation); a target open in a data dialog ("File In Use !", the mark
// the dialog takes, which the combine holds in its turn so that no dialog
// opens the target meanwhile); a listed source no longer in the folder
// (SourceGoneText: another combine took it).
void CombineCountFiles(db::Database stk, const QString &user, const QString &folder, const QStringList &sources,
                       const QString &target, const CombineProgress &progress = {});

QString CombineInUseText(const QString &folder, const QString &user);
QString SourceGoneText(const QString &folder, const QString &source);

// The source (as listed) that the target names, the way files are found in
// folder (any case); empty when the target is none of them.
QString SourceNamed(const QString &folder, const QStringList &sources, const QString &target);
QString TargetIsSourceText(const QString &target);

// The preset target name: prefix + "-YYMMDD-(C).#dt".
QString CombineTargetName(const QString &prefix, const QDate &day);
// A count file downloaded from a terminal: prefix + "-YYMM-HHNNSS.#dc".
QString CountFileName(const QString &prefix, const QDateTime &when);

class TdlgPdaPalmCombine : public ui::ModalDialog {
public:
    // On its own connection to the stock database, where the combine's
    // marks are kept.
    explicit TdlgPdaPalmCombine(QWidget *parent = nullptr);
    ~TdlgPdaPalmCombine() override;

    // Lists the prefix's count and stock-take files, presets the target name
    // and shows the dialog modally.
    void ShowCombine(const QString &prefix);
    // The same without showing.
    void Prepare(const QString &prefix);

    QListWidget *FileListBox1 = nullptr; // sources: <prefix>*.#dc
    QListWidget *FileListBox2 = nullptr; // stock-take files: <prefix>*.#dt
    QLineEdit *edtTarget = nullptr;
    QLabel *lblProgress1 = nullptr;
    QLabel *lblProgress2 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QPushButton *BitBtn5 = nullptr; // Z Download
    QPushButton *BitBtn6 = nullptr; // Combine >>
    QPushButton *BitBtn2 = nullptr; // Close

    QString folder() const { return m_folder; }
    QStringList sources() const;
    QStringList targets() const;

    void BitBtn5Click(); // Z Download
    void BitBtn6Click(); // Combine >>
    void RefreshLists();

private:
    QString m_folder;
    QString m_prefix;
    ZebexLine m_zebex;
    std::unique_ptr<ini::IniFile> m_setup; // held while the dialog is open
    QString m_connection;
    db::Database m_stk;
};

// The dialog in use, nullptr while none is open.
extern TdlgPdaPalmCombine *dlgPdaPalmCombine;

// The stock-take window's "Import Details Combine..." for the store.
void ShowHandheldCombine(const QString &prefix, QWidget *parent);

} // namespace stocktake
