#pragma once
// "Batch Progress": the window a batch posting keeps open while it walks
// the documents of a folder, showing the document being posted (store,
// reference number, how far the batch is, its remark) and, for postings that
// walk their items, the item being posted. Not modal: the batch repaints it
// after each change and frees it when it ends; a batch that stops early
// leaves it open for the user to close.
#include <QDialog>

class QLabel;
class QPushButton;

class TdlgBatchProgress : public QDialog {
    Q_OBJECT
public:
    explicit TdlgBatchProgress(QWidget *parent = nullptr);

    // The document being posted; count: "k / n".
    void ShowDocument(const QString &store, const QString &refNo, const QString &count, const QString &remark);
    // The item being posted.
    void ShowItem(const QString &skuCode, const QString &description);

    QLabel *lblStore = nullptr, *lblRefNo = nullptr, *lblCount = nullptr, *lblRemark = nullptr;
    QLabel *lblSkuCode = nullptr, *lblDescription = nullptr;
    QLabel *lblHeading = nullptr;   // "Batch Running Progress"; lblCount at its right
    QPushButton *btnClose = nullptr;

private:
    void repaintNow();
};
