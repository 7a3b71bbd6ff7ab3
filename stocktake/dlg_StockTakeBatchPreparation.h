#pragma once
// "Stock Take Batch Preparation": the stores of a month with their
// preparation state; OK prepares every ticked store in turn through the
// open preparation window, without questions or message boxes.
#include <QDate>
#include <QDialog>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class TdlgPreparation;

class TdlgStockTakeBatchPreparation : public QDialog {
public:
    explicit TdlgStockTakeBatchPreparation(TdlgPreparation &preparation, QWidget *parent = nullptr);

    enum Column { ColStore, ColDesc, ColPrepared };

    QGroupBox *GroupMonth = nullptr, *GroupStores = nullptr;
    QDateEdit *DateTimePicker2 = nullptr;
    QPushButton *btnSearch = nullptr;
    QCheckBox *chkboxExclude = nullptr;
    QTreeWidget *lvStore = nullptr;
    QLabel *lblDisplay = nullptr;
    QPushButton *BitBtn9 = nullptr, *BitBtn10 = nullptr, *cxButton_Ok = nullptr, *cxButton_Cancel = nullptr;

    void btnSearchClick();
    void BitBtn9Click();    // Tick All
    void BitBtn10Click();   // Un-tick
    void cxButton_OkClick();

    // The month end the last search used.
    QDate MonthEnd() const { return m_monthEnd; }
    bool Tick(const QString &store, bool ticked = true);
    QStringList Listed() const;

private:
    TdlgPreparation &m_preparation;
    QDate m_monthEnd;
};
