#pragma once
// The preview lists of the preparation: the items a run would take
// ("Stock Preparation List", mode "P") or the items whose empty codes
// block every preparation ("Stock Error Listing", mode "V").
#include "stocktake/dm_Preparation.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

class TdlgStkPreview : public QDialog {
public:
    TdlgStkPreview(TdmPreparation &dm, QWidget *parent = nullptr);
    ~TdlgStkPreview() override;

    QString PreviewMode;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    QTableWidget *wwDBGrid1 = nullptr;   // the selection
    QTableWidget *wwDBGrid2 = nullptr;   // the blocking items
    QPushButton *BitBtn1 = nullptr;      // Cancel

    // Fills the window for the mode (what FormShow does); StartShow also shows it modally.
    void Prepare(const QString &mode);
    void StartShow(const QString &mode);

private:
    TdmPreparation &m_dm;
};
