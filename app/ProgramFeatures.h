#pragma once
// Every subsystem's windows and document kinds, registered with the main
// window's registries: the program does it at start, and the tests that go
// through all of the program's windows do the same.
void RegisterProgramFeatures();
