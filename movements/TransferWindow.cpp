// The transfer window's own parts: the entry rules on its datasets (items
// typed or picked, destination prices, the re-pricing question) and the
// transfer tools (clone, FOC, Excel In, handheld export), living as long as
// the window.
#include "TransferEntry.h"
#include "TransferEvents.h"
#include "TransferWindowTools.h"
#include "frm_Movement.h"

#include "documents/dlg_AttrSizeInput.h"
#include "platform/ui/DBControls.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace movements {
namespace {

class TransferWindowParts : public QObject {
public:
    explicit TransferWindowParts(TfrmMovement &form)
        : QObject(&form),
          m_entry(form.dmMovement().sys(), form.dmMovement().app(), form.dmMovement().stk(), form.dmMovement().Store,
                  TransferSettings::FromProgram()),
          m_events(form.dmMovement(), m_entry),
          m_tools(std::make_unique<TransferWindowTools>(form, m_entry))
    {
        QPointer<TfrmMovement> window(&form);
        const auto destination = [window]() -> QString {
            return window && window->PartyEdit ? window->PartyEdit->text().trimmed() : QString();
        };
        m_events.destinationText = destination;
        m_events.openMatrix = [window](const QString &code) {
            // After the refused code has left the line, as the other kinds do.
            QTimer::singleShot(0, window, [window, code] {
                if (window)
                    TdlgAttrSizeInput::Show(window->dmMovement(), window->dmMovement().CurrentId, code, window);
            });
        };
        m_tools->destinationText = destination;
        m_tools->storeText = [window] { return window ? window->dmMovement().Store : QString(); };
        m_tools->refNoText = [window] {
            return window && window->DBEdit2 ? window->DBEdit2->text().trimmed() : QString();
        };
        // The from store follows the window's store box.
        connect(&form.dmMovement().tblMLedger(), &db::Dataset::currentRowChanged, this,
                [this, window] {
                    if (window)
                        m_entry.SetStore(window->dmMovement().Store);
                });
    }

private:
    TransferEntry m_entry;
    TransferEvents m_events;
    std::unique_ptr<TransferWindowTools> m_tools;
};

} // namespace

void RegisterTransferWindow()
{
    MovementWindowExtras extras;
    extras.onCreate = [](TfrmMovement &form) { new TransferWindowParts(form); };
    RegisterMovementWindowExtras("O", std::move(extras));
}

} // namespace movements
