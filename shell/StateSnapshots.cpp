/*
 * Keeps the snapshot functions in a list created on first use, so registries can add themselves
 * from the static initialisers of other source files, in whatever order those run.
 */
#include "StateSnapshots.h"

namespace {
std::vector<StateSnapshot> &snapshots()
{
    static std::vector<StateSnapshot> all;
    return all;
}
} // namespace

bool AddStateSnapshot(StateSnapshot snapshot)
{
    snapshots().push_back(std::move(snapshot));
    return true;
}

StateRestorer TakeStateSnapshot()
{
    std::vector<StateRestorer> restorers;
    for (const StateSnapshot &take : snapshots())
        restorers.push_back(take());
    return [restorers]() {
        // in reverse, as they were taken
        for (auto it = restorers.rbegin(); it != restorers.rend(); ++it)
            (*it)();
    };
}
