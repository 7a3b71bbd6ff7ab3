#pragma once
// "Filteration" of the item entry screen: five ranges (brand, category,
// group, department, shelf) that narrow the listed items, remembered for
// the rest of the screen's use.
#include "SupplierItem.h"

#include "platform/ui/ModalDialog.h"

#include <array>

class QCheckBox;
class QComboBox;
class QPushButton;

// What the screen keeps between two openings of the filter.
struct FilterState {
    bool remembered = false;   // false until the first opening fills the bounds
    bool checked = false;      // "With Filteration"
    documents::FilterRanges values;
};

class TdlgFilteration : public ui::ModalDialog {
    Q_OBJECT
public:
    TdlgFilteration(documents::SupplierItem &list, FilterState &state, QWidget *parent = nullptr);

    // "With Filteration" ticked or not: the look-up boxes follow.
    void CheckBox1Click();
    // "View": applies the ranges (or clears them) and remembers them.
    void BitBtn1Click();

    QCheckBox *CheckBox1 = nullptr;
    std::array<QComboBox *, 5> From{}, To{};
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

private:
    documents::SupplierItem &m_list;
    FilterState &m_state;
};
