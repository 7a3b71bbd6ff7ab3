#pragma once
// Ending the program on SIGTERM and Ctrl+C (SIGINT).
//
// Firebird's client library installs handlers of its own for both signals on
// its first attachment; they only cancel running requests, so the program
// would no longer end. Every attachment therefore takes the two signals back.
// With a handler installed the signal is turned into a call on the main
// thread (the program rolls its open work back and closes its connections
// there); without one the signal ends the process as it would without the
// library.
#include <functional>

namespace db {

// `onTerminate` runs on the thread that called this (which needs a running
// Qt event loop) once per signal. A second signal while the first is being
// handled ends the process at once.
void installTerminationHandler(std::function<void()> onTerminate);
void removeTerminationHandler();

// For a program whose database work runs off the main thread (the first-run
// step): called by its termination handler, it cancels the statements
// running, gives up a wait for the engine, and refuses every further call,
// so the work ends at once with its connections closed by their owners.
void stopDatabaseWork();

// Puts this layer's handlers back in place (done after every attachment).
// Without a handler installed they end the process at once; called first
// thing in main(), before the client library's first attachment, they are
// also the ones the library's own handlers pass the signals on to.
void reclaimTerminationSignals();

// At exit, whatever the way out (a return from main(), exit() from any
// thread, with or without the application object), the connections still
// open are closed (their open work rolled back) and every handle of the
// engine let go of, before the engine's own clean-up runs: that clean-up
// frees what the handles point to, and a handle passed to the engine after
// it would corrupt the heap. Done by the client layer after each call that
// may load a part of the engine (handlers registered at exit run in reverse
// order, so it is registered again after every new library the engine loads).
void armExitCleanup();

// Makes every way out of the process end within `seconds`: the windowing
// system ends the program with exit() when its display goes away, and the
// client library's own clean-up at exit can spin for ever holding the
// engine's lock, so that no other process on the machine can open the
// databases. Past `seconds` the process ends without the remaining clean-up.
// Call once, early in main().
void boundExit(int seconds);

} // namespace db
