#pragma once
// "Copy Price Range": copies the price row selected in the item window's
// price grid to the price levels the user ticks (all ticked at first).
#include "platform/ui/ModalDialog.h"
#include "pricetools/CopyPriceRange.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class TdmStock;

class TdlgCopyPriceRange : public ui::ModalDialog {
    Q_OBJECT
public:
    // The source row is the price grid's current row; an item without price
    // rows has none, and OK then does nothing.
    explicit TdlgCopyPriceRange(TdmStock &dm, QWidget *parent = nullptr);

    // ---- handlers ----
    void BitBtn1Click();   // "Tick All"
    void BitBtn2Click();   // "Un-Tick"
    void BitBtn3Click();   // "OK"

    bool hasSource() const { return m_hasSource; }
    QStringList tickedLevels() const;

    QLabel *lblHeader = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr;

private:
    void tickAll(bool on);
    TdmStock &m_dm;
    copyprice::Source m_source;
    bool m_hasSource = false;
};
