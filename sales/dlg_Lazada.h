#pragma once
// The marketplace order manager of one store: downloads the store's
// marketplace orders through the parser service, finds and ticks item
// lines, turns ticked orders into held delivery orders, reports fulfilment,
// prints marketplace documents and exports ticked order numbers.
//
// While it is open the store's marketplace mark (M_CONNECT) is "T", taken by
// one conditional update; every way the window closes releases it, and a
// mark left by a killed program is free again.
#include "sales/MarketplaceClient.h"
#include "sales/MarketplaceOrders.h"

#include "platform/db/Connection.h"

#include "platform/ui/ColumnBands.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;

namespace ui {
class RunGuard;
}

namespace db {
class Table;
}

namespace sales {


extern const QString StoreNotFoundText;   // "StoreError.Not Found - "
extern const QString DownloadDoneText;    // "Download done."
extern const QString DeleteQuestionText;  // "Are you sure want to DELETE selected record?"
extern const QString SettingsSavedText;   // "Settings Save."
extern const QString ExcelOutFileName;    // "RESULT_Lazada.csv"

class TdlgLazada : public QDialog {
    Q_OBJECT
public:
    TdlgLazada(db::Database sys, db::Database app, db::Database stk, QWidget *parent = nullptr);
    ~TdlgLazada() override;

    // Takes the store's mark and fills the window: false (the message shown)
    // when another user works the store; the window is then not to be shown.
    bool OpenStore(const QString &store);
    // OpenStore, then shown modally.
    int ShowStore(const QString &store);

    // ---- state the commands share ----
    QString StoreCode;
    QString ApiUrl;
    QString LogFileName;
    QString DownloadDirectory;
    MarketplaceSearch search() const;
    MarketplaceLogin login() const { return m_login; }
    db::Database sys() const { return m_sys; }
    db::Database app() const { return m_app; }
    db::Database stk() const { return m_stk; }
    db::Table &items() { return *m_items; }
    bool pendingChoice() const;
    void AddLog(const QString &text);
    // Refreshes the item grid and its count.
    void RefreshItems();
    // MemoOrderNum (and MemoOrderId) filled with the ticked orders.
    std::vector<TickedOrder> CollectTickedOrders();

    // The browser timer: every tick (Timer1, a second) adds one to
    // TimerCount and shows it in lblTimer; on reaching 10 it closes the
    // browsers handed a request (CloseBrowserWindows) and stops. A waited
    // request starts it from its start value (0: closed after 10 s, -5 after
    // 15 s, -50 after 60 s).
    int TimerCount = 0;
    QTimer *Timer1 = nullptr;
    void StartBrowserTimer(int start);
    void Timer1Timer();
    void CloseBrowserWindows();
    // A client of the service for the store, handing its requests to the
    // browser of the settings page (Http_GET) when there is one.
    MarketplaceClient client(ui::RunGuard &run);

    // ---- handlers ----
    void btnSearchClick();
    void wwDBEditSearchKeyPress();   // Enter in the search edit
    void btnTickClick(bool tick);
    void Label15Click();
    void btnTickCountClick();
    void btnExcel_OUTClick();
    void cbDataGrid_LockClick();
    void LabelSaveClick();
    void BtnDownloadClick();
    void BtnPostingClick();
    void btnPrintINVCClick();
    void BtnPrintShipClick();
    void BtnDesignerClick();
    void BtnPackedByMarketPlaceClick();
    void btnReadyToShipClick();

    // ---- controls ----
    QTabWidget *PageControl1 = nullptr;
    QLabel *lblStore = nullptr;
    QComboBox *cbStatus = nullptr;
    QCheckBox *cbDate = nullptr;
    QDateEdit *DateFrom = nullptr;
    QDateEdit *DateTo = nullptr;
    QPushButton *btnSearch = nullptr;
    QLineEdit *wwDBEditSearch = nullptr;
    QCheckBox *cbTrackingNum = nullptr;
    QCheckBox *cbDelivered = nullptr;   // ticked: the download asks for delivered orders
    QCheckBox *cbDataGrid_Lock = nullptr;
    QLabel *lblCount = nullptr;
    QLabel *lblOrderItemId = nullptr;
    QLabel *lblInvoiceNum = nullptr;
    QLabel *lblCreate = nullptr;
    QLabel *lblChange = nullptr;
    QPlainTextEdit *RichName = nullptr;
    QTableView *gridItems = nullptr;
    ui::ColumnBands *gridItemsBands = nullptr;   // "Customer Order", "Shipping", "Voucher"
    QPushButton *BtnDownload = nullptr;
    QPushButton *BtnPosting = nullptr;
    QPushButton *BtnPackedByMarketPlace = nullptr;
    QPushButton *btnReadyToShip = nullptr;
    QPushButton *BtnClose = nullptr;   // the window's own way out, beside the title bar's
    QPushButton *btnPrintINVC = nullptr;
    QPushButton *BtnPrintShip = nullptr;
    QCheckBox *cbLazadaInvC = nullptr;
    QPushButton *btnTickAll = nullptr;
    QPushButton *btnUnTick = nullptr;
    QPushButton *Label15 = nullptr;
    QPushButton *btnTickCount = nullptr;
    QPushButton *btnExcel_OUT = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *lblTimer = nullptr;
    QPlainTextEdit *MemoOrderNum = nullptr;
    QPlainTextEdit *MemoOrderId = nullptr;
    QPlainTextEdit *MemoLog = nullptr;
    QLineEdit *EditEmail = nullptr;
    QLineEdit *EditPassword = nullptr;
    QLineEdit *EditApiKey = nullptr;
    QLineEdit *EditDownloadDir = nullptr;
    QLineEdit *EditHttpGet = nullptr;
    QLineEdit *EditCustomer = nullptr;
    QPushButton *LabelSave = nullptr;
    QLineEdit *Edit1 = nullptr;   // the last request addresses (key masked)
    QLineEdit *Edit2 = nullptr;
    QPushButton *BtnDesigner = nullptr;

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    void buildItemsPage(QWidget *page);
    void buildLogPage(QWidget *page);
    void buildSettingsPage(QWidget *page);
    void showCurrentLine();
    void runImport(const QString &answerFile, bool orders);
    void fetchDocument(const QString &itemIds, const QString &documentType);
    void showFulfilment(const struct FulfilmentOutcome &outcome);

    db::Database m_sys, m_app, m_stk;
    std::unique_ptr<db::Table> m_items;
    MarketplaceSearch m_shown;   // the search the item grid shows
    MarketplaceLogin m_login;
    bool m_markTaken = false;
    bool m_closed = false;
};

// Registers the manager for CreateFeature("TdlgLazada"): made for the store
// of the open delivery document.
void RegisterMarketplaceManager();

} // namespace sales
