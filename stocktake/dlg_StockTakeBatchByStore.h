#pragma once
// "Batch Update (Hold) By Store": the stores with held stock takes, ticked
// by the user, each then posted by the stock-take window's batch run.
#include "StockTakeBatch.h"

#include "platform/db/Connection.h"

#include <QDialog>
#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;

class TdlgStockTakeBatchUpateByStore : public QDialog {
public:
    // Lists the stores with held stock takes of the owner (all, by default).
    TdlgStockTakeBatchUpateByStore(db::Database stk, db::Database sys, QWidget *parent = nullptr,
                                   stocktake::DocumentOwner owner = {});

    QTreeWidget *lvStore = nullptr;
    QLabel *lblDisplay = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QPushButton *BitBtn9 = nullptr, *BitBtn10 = nullptr, *cxButton_Ok = nullptr, *cxButton_Cancel = nullptr;

    // Runs the batch of one store (the window shows the store, then posts).
    std::function<void(const QString &store)> runStore;
    // After the last store, also when one failed.
    std::function<void()> runEnded;

    void ListStore();
    void BitBtn9Click();    // Tick All
    void BitBtn10Click();   // Un-tick
    void cxButton_OkClick();
    void EnableButton(bool enabled);
    // Ticks the row of a store; false when it is not listed.
    bool Tick(const QString &store, bool ticked = true);
    QStringList Listed() const;

private:
    db::Database m_stk, m_sys;
    stocktake::DocumentOwner m_owner;
};
