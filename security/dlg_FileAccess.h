#pragma once
// The access-rights editor of one user group. The rights are data (a
// TGroupRights of the group): the lists show them as ticks, a tick changes
// them, and Save rewrites the group's whole set of rights in one
// transaction: a failure anywhere leaves the rights as they were.
//
// It reads the group's rows through the group window's query `qryusr` (opened
// on the group by the caller) and writes through the group window's
// `tblUserGroupAccess`; the reading query stays what it is.
#include "AccessCatalogue.h"
#include "dm_UserGroupAccess.h"
#include "platform/ui/ModalDialog.h"

#include <QHash>
#include <QString>
#include <vector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;
namespace db {
class Query;
class Table;
}

class TdlgFileAccess : public ui::ModalDialog {
    Q_OBJECT
public:
    TdlgFileAccess(db::Query &qryusr, db::Table &tblUserGroupAccess, const QString &groupCode,
                   QWidget *parent = nullptr);
    ~TdlgFileAccess() override;

    QTabWidget *PageControl1 = nullptr;
    QLabel *lblStatus = nullptr;
    QPlainTextEdit *Memo1 = nullptr;        // on the "Read/Write Log " page
    QListWidget *lbOtherAreas = nullptr;    // on the "+" page
    QWidget *tsLog = nullptr;
    QWidget *tsOther = nullptr;
    QPushButton *BitBtn1 = nullptr;         // Save
    QPushButton *BitBtn3 = nullptr;         // Tick All
    QPushButton *BitBtn4 = nullptr;         // Un-Tick
    QPushButton *BitBtn2 = nullptr;         // Close

    // The list of a catalogue list name ("lvFMStore"), the tab of a page.
    QListWidget *list(const QString &listName) const;
    QWidget *page(AccessPage page) const;
    // The category button of a page's panel, by its position.
    QToolButton *categoryButton(AccessPage page, int index) const;
    // The list shown on a page now.
    QListWidget *activeList(AccessPage page) const;

    // Reads the rights and shows the editor modally on an area.
    void ShowSystemArea();
    void ShowPosArea();
    void ShowReportingArea();
    // The steps of a Show method before the modal showing.
    void PrepareArea(AccessArea area);
    AccessArea area() const { return m_area; }

    void FormCreate();
    void LoadRights();
    void CategoryClick(AccessPage page, int index);
    // Tick All (sender BitBtn3) or Un-Tick (sender BitBtn4).
    void BitBtn3Click(QPushButton *sender);
    void BitBtn1Click();

    // The rights being edited, and the codes held now, in catalogue order.
    const TGroupRights &rights() const { return m_rights; }
    QStringList TickedCodes() const { return m_rights.codes(); }
    // Lines of the memo.
    QStringList MemoLines() const;

    // Pause after each status update. None by default: a save of every
    // right is over in well under a second, and a pause per list made it
    // last seconds for nothing.
    static inline int StatusPauseMs = 0;

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    struct PageControls {
        QWidget *tab = nullptr;
        QStackedWidget *stack = nullptr;
        std::vector<QToolButton *> categories;
        std::vector<QListWidget *> lists;
        int active = 0;
    };
    void buildControls();
    PageControls &pageControls(AccessPage page);
    const PageControls &pageControls(AccessPage page) const;
    void addMemo(const QString &line);
    void setStatus(const QString &text);
    void fillOtherAreas();
    void ItemChanged(QListWidgetItem *item);

    db::Query &m_qryusr;
    db::Table &m_tblUserGroupAccess;
    TGroupRights m_rights;
    QString m_group;
    AccessArea m_area = AccessArea::System;
    std::vector<PageControls> m_pages;
    QHash<QString, QListWidget *> m_lists;
};

// The caption of the group-window button that opens an area.
QString AccessAreaButtonCaption(AccessArea area);
