#pragma once
// What a run that commits ended with (db::failedRun, db::finishedRun), shown
// through the Dialogs service: its text as information when it went
// through, else as an error.
#include "platform/db/LostCommit.h"

namespace ui {

void showOutcome(const db::RunOutcome &outcome);

} // namespace ui
