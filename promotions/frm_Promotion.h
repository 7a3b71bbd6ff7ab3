#pragma once
// `TfrmPromotion` ("Promotion Menu"): the one window in which promotions are
// created and maintained. One page per kind, switched by the "Promotion
// Module" tree of the top bar (the pages show no tabs); each page shows the
// kind's headers with their "Detail" (lines and, by kind, free items or
// quantity rows) and "Store" sub-pages. The tables and their rules are the
// kind's PromotionPage; the window shows them and runs the buttons.
#include "platform/ui/MdiChildForm.h"
#include "promotions/PromotionData.h"
#include "promotions/PromotionPage.h"

#include <QTime>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QTimeEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDBCheckBox;
class TDBCodeCombo;
class TDBDateEdit;
class TDBEdit;
class TDBNavigator;
namespace db {
class Query;
}

class TfrmPromotion : public ui::MdiChildForm {
    Q_OBJECT
public:
    explicit TfrmPromotion(QWidget *parent = nullptr);
    ~TfrmPromotion() override;

    // The controls of one kind's page; names carry the page number (1, 2, 4, 5).
    struct Page {
        promotions::PromotionPage *data = nullptr;
        QWidget *TabSheet = nullptr;
        TDBNavigator *navigator = nullptr;
        QToolButton *searchButton = nullptr;
        QToolButton *closeButton = nullptr;
        QLineEdit *TextEdit = nullptr;             // quick find
        TDBEdit *edtDesc = nullptr;                // "Description : "
        TDBCodeCombo *cbLevel = nullptr;           // "Price Level : "
        TDBCheckBox *chkDate = nullptr;            // "Date From : "
        TDBDateEdit *edtDateFrom = nullptr;
        TDBDateEdit *edtDateTo = nullptr;
        TDBCheckBox *chkTime = nullptr;            // "Time From : "
        QTimeEdit *edtTimeFrom = nullptr;
        QTimeEdit *edtTimeTo = nullptr;
        TDBCodeCombo *cbStatus = nullptr;          // QP, QD
        QTabWidget *subPages = nullptr;            // "Detail", "Store"
        QTableView *gridLines = nullptr;
        QTableView *gridFurther = nullptr;         // free items (BX), quantity rows (QP, QD)
        QTableView *gridStore = nullptr;
        TDBNavigator *storeNavigator = nullptr;
        QCheckBox *chkAllStore = nullptr;
    };

    const Page &page(int index) const { return m_pages.at(size_t(index)); }   // 0 BX, 1 MB, 2 QP, 3 QD
    promotions::PromotionPage &data(int index) { return *m_pages.at(size_t(index)).data; }
    int currentPage() const;

    QStackedWidget *PageControl1 = nullptr;
    QWidget *TopBar = nullptr;
    QToolButton *btnBar = nullptr;       // "..."
    QTreeWidget *tvModule = nullptr;     // "Promotion Module"

    // The item picker; tests put their own in its place.
    std::function<std::vector<promotions::PickedItem>(const QString &baseStatement)> pickItems;

    // ---- handlers ----
    void btnBarClick();
    void tvModuleClick(QTreeWidgetItem *item);
    void ShowPage(int index);
    void TextEditKeyPress(int index);          // Enter in the quick-find box
    void wwDBNavigator1TrimSearchClick();
    void AddItemClick(int index);              // cxButtonNx1
    void GetItemClick();                       // cxButton1x6

protected:
    void FormActivate() override;
    void FormClose(bool &canClose) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPage(int index);
    QWidget *buildHeader(int index, QWidget *parent);
    QWidget *buildDetail(int index, QWidget *parent);
    QWidget *buildStore(int index, QWidget *parent);
    void showTimes(int index);
    void timeTyped(int index, const char *field, const QTime &time);
    void writeLog(const QString &kind, const QString &action, const QString &text);
    std::vector<promotions::PickedItem> runPicker(const QString &baseStatement);

    std::vector<Page> m_pages;
    std::vector<std::unique_ptr<promotions::PromotionPage>> m_data;
    std::unique_ptr<db::Query> m_priceLevels;   // qryPriceLevel
    std::unique_ptr<db::Query> m_stores;        // qryStore
    bool m_canChange = false;
    bool m_showingTimes = false;
};

// Registers the window with the main window's features and the price-row
// hook with the item master.
void RegisterPromotionWindows();
