#pragma once
// "Item Entry Screen - All Code": a receiving keyed quickly by any code of
// an item (item code, ALU, barcode, extra barcode or item key) with its
// quantity and cost, in a work table of the user's own, before the rows go
// into the note at once. OK writes the rows that name an item into the
// user's hand-over file and closes; Cancel closes and hands nothing over.
// The work table is removed when the dialog goes.
#include "AllCodeEntry.h"

#include "platform/db/LocalTable.h"
#include "platform/ui/ModalDialog.h"

#include <array>
#include <memory>

class QLabel;
class QPushButton;
class QStatusBar;
class QTableView;
class TDBNavigator;

class TdlgEnterPluDetails : public ui::ModalDialog {
    Q_OBJECT
public:
    // app: where items are searched. workFolder: where the user's work file
    // goes, the user's work folder when empty; userCode: whose screen it is,
    // the logged-in user's when empty. std::runtime_error "Cannot create " +
    // folder when the work folder cannot be made.
    explicit TdlgEnterPluDetails(db::Database app, QWidget *parent = nullptr, const QString &workFolder = QString(),
                                 const QString &userCode = QString());
    ~TdlgEnterPluDetails() override;

    // Writes the status bar's five panels (document key, store, supplier,
    // price text, cost kind "UNITCOST" or "LOCALCOST") and shows the dialog
    // modally.
    int ShowEntry(const QString &documentKey, const QString &store, const QString &costKind,
                  const QString &priceText, const QString &supplier);
    // The same without showing (tests, pictures).
    void PrepareEntry(const QString &documentKey, const QString &store, const QString &costKind,
                      const QString &priceText, const QString &supplier);

    void BitBtn1Click();          // OK
    void BitBtn2Click();          // Cancel
    void lnkDeleteAllClick();     // "Delete All"
    void lnkDeleteClick();        // "Delete" (hidden)
    void reject() override;

    db::LocalTable &table() { return *m_table; }
    receiving::AllCodeWorkTable &workTable() { return *m_work; }
    const QString &HandOverFile() const { return m_handOver; }
    // "Record : " + the rows of the table.
    void ShowRecordCount();

    QTableView *wwDBGrid1 = nullptr;
    TDBNavigator *DBNavigator1 = nullptr;
    QLabel *Label1 = nullptr;   // "Record : n"
    QPushButton *lnkDelete = nullptr, *lnkDeleteAll = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    std::array<QLabel *, 5> Panels{};

private:
    void ENTERCODEValidate(db::Field &field);
    void cancelPendingRow();

    db::Database m_app;
    documents::ItemLinks m_links;
    QString m_handOver;
    std::unique_ptr<receiving::AllCodeWorkTable> m_work;
    std::unique_ptr<db::LocalTable> m_table;
};
