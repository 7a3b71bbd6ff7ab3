#pragma once
// `TfrmStock_PWP`, "Purchase With Purchase": the offers (receipt amount
// range, date and time windows) and, under them, the items each offer sells
// at a special price per price level with a maximum quantity; beside them the
// single-unit prices of the current offer item for reference.
#include "items/PwpRules.h"
#include "platform/ui/ModalDialog.h"

#include <memory>

class QTableView;
class QPushButton;
class TDBNavigator;
class TLookupComboDg;

class TfrmStock_PWP : public ui::ModalDialog {
    Q_OBJECT
public:
    explicit TfrmStock_PWP(db::Database app, QWidget *parent = nullptr);
    ~TfrmStock_PWP() override;

    PwpRules &rules() { return *m_rules; }

    QTableView *wwDBGrid1 = nullptr, *wwDBGrid2 = nullptr, *wwDBGrid3 = nullptr;
    TDBNavigator *wwDBNavigator1 = nullptr, *wwDBNavigator2 = nullptr;
    TLookupComboDg *LookupComboDg1 = nullptr;
    QPushButton *BitBtn1 = nullptr;

    // The pick list: dropped down, then closed with (or without) a choice.
    void LookupComboDg1DropDown();
    void LookupComboDg1CloseUp(bool chosen);

protected:
    void FormShow() override;
    void FormClose(bool &canClose) override;

private:
    void log(const QString &action);
    std::unique_ptr<PwpRules> m_rules;
};

// Opens the window over the application connection (one at a time).
void ShowPurchaseWithPurchase(db::Database app, QWidget *parent);
