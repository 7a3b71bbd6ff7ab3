#pragma once
// `TdlgActivateStock`: the wizard that gives the current item a balance row
// in every chosen store that has none yet. Its pages follow a fixed path:
// selection (department and store groups), candidates (ticked stores),
// confirmation, log. The run is one transaction: every chosen store gets its
// row, or on an error none does.
#include "platform/ui/ModalDialog.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class TdmStock;

class TdlgActivateStock : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TdlgActivateStock(TdmStock &dm, QWidget *parent = nullptr);
    ~TdlgActivateStock() override;

    enum Page { Selection, Candidates, Confirmation, Log };
    Page page() const;

    // ---- handlers ----
    void btnNextClick();
    void btnBackClick();
    void btnTickAllClick();     // "Tick All"
    void btnUnTickClick();      // "Un-Tick"
    void btnChkCountClick();    // "Chk Count"
    void btnGroupFilterClick(); // "..."

    // The candidate stores ("code,description,region,group") of the last "Next".
    const QStringList &candidates() const { return m_candidates; }
    // The ticked rows' store codes of a list.
    static QStringList tickedStores(const QTreeWidget *list);

    // ---- controls ----
    QLabel *lbTitle = nullptr;
    QToolButton *imgClose = nullptr;
    QStackedWidget *PageControl1 = nullptr;
    QComboBox *wwDBLookupCombo1 = nullptr;   // store department (blank: every store)
    QListWidget *CheckListBox1 = nullptr;    // store groups, ticked
    QTreeWidget *ListView1 = nullptr, *ListView2 = nullptr;
    QCheckBox *cbGroup = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QPushButton *btnGroupFilter = nullptr, *btnTickAll = nullptr, *btnUnTick = nullptr, *btnChkCount = nullptr;
    QPlainTextEdit *MemoLog = nullptr;
    QPushButton *btnBack = nullptr, *btnNext = nullptr, *btnCancel = nullptr;

private:
    QWidget *buildSelection();
    QWidget *buildCandidates();
    QWidget *buildConfirmation();
    QWidget *buildLog();
    void fillCandidates(bool byGroup);
    void start();

    TdmStock &m_dm;
    QStringList m_candidates;
    bool m_started = false;
};

// The wizard while it is open, else nullptr.
extern TdlgActivateStock *dlgActivateStock;
