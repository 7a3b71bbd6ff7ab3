#pragma once
// Waiting for the return to the lines that a new header or a header save
// starts: keys typed before it ends are held for the cell it opens, as a
// clerk's typed-ahead keys are. A test that then clicks into a header box
// and types, as a clerk does once the lines are open, waits for it first.
#include "documents/LineKeyHold.h"
#include "tests/support/KeyItems.h"
#include <QWidget>

namespace testsupport {

// Whether the window's line step is over (its held keys delivered), letting
// events run until it is.
inline bool LineStepEnded(QWidget &form)
{
    // (found by its name: the class has no meta-object of its own to find
    // it by its type)
    auto *hold = dynamic_cast<documents::LineKeyHold *>(form.findChild<QObject *>("LineKeyHold"));
    return hold != nullptr && WaitFor([hold] { return !hold->holding() && hold->held() == 0; });
}

} // namespace testsupport
