#pragma once
// "Data Detail": the preview of an import's work table. The user looks at
// all rows, the passing ones or the failing ones (in red), exports what is
// shown to a comma-separated file, and OK writes the rows of the current
// filter (a failing row is never written) once.
#include "items/PriceImport.h"
#include "platform/ui/ModalDialog.h"

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class WorkRowsModel;

class TdlgDataDetail : public ui::ModalDialog {
    Q_OBJECT
public:
    // Opens the work table the last run left in the folder; the writer runs
    // with the context given.
    TdlgDataDetail(const QString &workFolder, const priceimport::WriterContext &context, QWidget *parent = nullptr);
    ~TdlgDataDetail() override;

    // Run after the writer has written, so the caller can refresh its tables.
    std::function<void()> afterWrite;

    // Keeps the kind ("PRICE" or "WPRICE") and shows the dialog modally.
    int Execute(const QString &kind);
    // The kind set without showing (tests and pictures).
    void SetKind(const QString &kind);

    // ---- handlers ----
    void btnAllClick();
    void btnPassClick();
    void btnErrorClick();
    void btnExcelOutClick();
    void btnOKClick();
    // The export itself (the save dialog's answer).
    void ExportTo(const QString &file);

    QTableView *wwDBGrid1 = nullptr;
    QPushButton *btnAll = nullptr, *btnPass = nullptr, *btnError = nullptr, *btnExcelOut = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;
    QLabel *lblCount = nullptr, *lblStatus = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    priceimport::Filter filter() const { return m_filter; }
    int rowCount() const;

private:
    void showRows(priceimport::Filter filter);

    QString m_kind = QStringLiteral("PRICE");
    QString m_caption;
    priceimport::WriterContext m_context;
    std::unique_ptr<priceimport::WorkTable> m_work;
    priceimport::Filter m_filter = priceimport::Filter::All;
    WorkRowsModel *m_model = nullptr;
};
