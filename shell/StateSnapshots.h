#pragma once
// The program's registries (document kinds, window factories and commands,
// open documents, item tools) live for the whole run. A caller that must
// leave them as it found them (a test, a command trying a setting out) takes
// a snapshot of all of them and restores it afterwards.
//
// Each registry adds itself once with AddStateSnapshot: a function that
// copies its state and gives back the function that puts the copy back.
#include <functional>
#include <vector>

using StateRestorer = std::function<void()>;
using StateSnapshot = std::function<StateRestorer()>;

// Adds a registry's snapshot; returns true so it can initialise a static.
bool AddStateSnapshot(StateSnapshot snapshot);

// Copies every registry; calling the result puts them all back.
StateRestorer TakeStateSnapshot();

// Registers the snapshot of a container kept in a function-local static:
// `registry` gives a reference to it.
template <class Registry>
bool AddRegistrySnapshot(Registry &(*registry)())
{
    return AddStateSnapshot([registry]() -> StateRestorer {
        auto copy = registry();
        return [registry, copy]() { registry() = copy; };
    });
}
