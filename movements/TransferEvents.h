#pragma once
// The transfer's entry rules on the open transfer's datasets: a code typed
// into a line fills it (or opens the colour-size entry, or is refused), a
// new quantity recomputes the line's totals, and a header saved with a new
// destination store asks whether to re-price the lines. Each handler chains
// to the one the data module had. The window gives the texts of its boxes
// and calls ItemPicked when its item list closes with a choice.
#include "TransferEntry.h"
#include "dm_Movements.h"

#include <functional>

namespace movements {

class TransferEvents {
public:
    // Attaches the rules to the data module's line and header datasets
    // (opened by the module's first folder); both must outlive this object's
    // use. The module's hooks get the entry for the re-pricing and its
    // switches for the posting.
    TransferEvents(TdmMovement &document, TransferEntry &entry);
    ~TransferEvents();
    TransferEvents(const TransferEvents &) = delete;
    TransferEvents &operator=(const TransferEvents &) = delete;

    // The destination box's text.
    std::function<QString()> destinationText;
    // Opens the colour-size entry for a typed colour-size parent code.
    std::function<void(const QString &code)> openMatrix;

    // The line's item list was dropped down for this line: the colour-size
    // position of the typed code is the list's current item's.
    void ListDroppedDown(int csRow, int csCol);
    // An item picked from the list (its row's extra barcode): fills the
    // current line, or cancels it when refused. True when filled.
    bool ItemPicked(const QString &plulinkid, const QString &barcode);
    // The line's output tax box closed on another code: the line takes the
    // code, its group and rate, and the tax on its price total.
    void TaxCodeChosen(const QString &symbol);

private:
    void attach();
    void fill(const LineValues &values, bool withPluCode);
    ItemEntry entryOfLine() const;

    TdmMovement &m_document;
    TransferEntry &m_entry;
    bool m_filling = false;
    bool m_reprice = false;
    bool m_droppedDown = false;
    int m_csRow = 0, m_csCol = 0;
};

} // namespace movements
