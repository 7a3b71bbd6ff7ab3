#pragma once
// "Price Preset Stock Preview": the items the presetting's settings select,
// before anything is written.
#include "platform/ui/ModalDialog.h"
#include "pricetools/PricePreset.h"

class QLabel;
class QPushButton;
class QTableWidget;

class TdlgPreviewPrice : public ui::ModalDialog {
    Q_OBJECT
public:
    TdlgPreviewPrice(const std::vector<pricepreset::PreviewItem> &items, QWidget *parent = nullptr);
    QLabel *lblTotal = nullptr;
    QTableWidget *wwDBGrid1 = nullptr;
    QPushButton *btnClose = nullptr;
};
