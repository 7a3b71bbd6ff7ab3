#pragma once
// One kind's tables of the promotion window and their handlers, without
// widgets: the header table (the kind's rows of MAS_PROMOTION), its store
// rows, its lines and, by kind, its free items or quantity rows. The window
// shows them; tests drive them directly.
//
// Rules kept here:
//   - a new header shows the kind's next code before insert, then takes its
//     code from the kind's counter row (held until the header is saved, in
//     one transaction), is filled with its defaults and saved at once, then
//     put back into edit (an error of the counter's write is shown and the
//     save goes on);
//   - every header save carries its terms into its rows and stamped items;
//   - headers are never deleted;
//   - without CHGMAS headers and store rows cannot be inserted, changed or
//     deleted (lines, free items and quantity rows stay editable);
//   - a saved store row makes the header "F" (not every store), deleting the
//     last makes it "T" again;
//   - key violations and missing values show "Record duplicated !" and
//     "Field missing !" and abandon the save.
#include "platform/db/Table.h"
#include "promotions/PromotionData.h"

#include <QObject>
#include <functional>
#include <memory>

namespace promotions {

class PromotionPage : public QObject {
    Q_OBJECT
public:
    struct Connections {
        db::Database sys, app, stk;
    };
    PromotionPage(const Kind &kind, Connections connections, bool canChange, QString defaultLevel,
                  QObject *parent = nullptr);
    ~PromotionPage() override;

    const Kind &kind() const { return m_kind; }
    bool canChange() const { return m_canChange; }
    // Opens the tables; with a store list the store rows get the store's
    // description (STORE_DESC) beside the code.
    void open(db::Dataset *storeList = nullptr);

    // ---- tables ----
    db::Table &header() { return *m_header; }   // wwTableTabSheetN
    db::Table &store() { return *m_store; }     // wwTableTabSheetNStore
    db::Table &lines() { return *m_lines; }     // wwTableTabSheetNGroup
    // wwTableTabSheet1Plu (BX), wwTableTabSheetNPrice (QP, QD); nullptr for MB.
    db::Table *further() { return m_further.get(); }

    QString NewCode;             // the code of the header being inserted
    QString DefaultLevel;        // the level of new headers
    // Set by the window: focus "Description : ", and the activity log.
    std::function<void()> focusDescription;
    std::function<void(const QString &kind, const QString &action, const QString &text)> writeLog;

    // The current header as saved values.
    Header currentHeader() const;
    bool hasHeader() const;

    // ---- header and store handlers ----
    void BeforeInsert();
    void AfterInsert();
    void BeforePost();
    void AfterPost();
    void BeforeDelete();
    db::ErrorAction PostError(const db::DbError &error);
    void StoreBeforePost();
    void StoreAfterPost();
    void StoreAfterDelete();
    // Enter in the quick-find box: false (and "Record not found !") when absent.
    bool QuickFind(const QString &text);

    // ---- line tools; each shows its own messages ----
    // "Add Item" / "Get Item" with the items the picker returned.
    void AddItems(const std::vector<PickedItem> &picked);
    void GetFreeItems(const std::vector<PickedItem> &picked);
    void DeleteLineClick();
    void ClearLinesClick();
    void DeleteFreeItemClick();
    void ClearFreeItemsClick();
    void AddQtyRowClick();
    void SaveQtyRowClick();
    void DeleteQtyRowClick();
    void ClearQtyRowsClick();
    void ValidateClick();
    void ActivateClick();

private:
    void log(const QString &kind, const QString &action, const QString &text);
    void refuseWhenReadOnly();
    // The new header's fields from its defaults.
    void fill(const Header &h);
    void refreshLines();
    bool deleteAllowed();
    LineRef currentLine(db::Table &table) const;

    const Kind &m_kind;
    Connections m_db;
    bool m_canChange;
    std::unique_ptr<db::Table> m_header, m_store, m_lines, m_further;
};

} // namespace promotions
