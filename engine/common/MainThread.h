#pragma once
// The one road by which engine events reach the main thread, and the message
// pumping that every wait of the main thread for a worker does meanwhile, so
// that windows repaint and answer during the wait.
#include <functional>

// Serves the pending main-thread calls and one window message of the
// calling thread (translated and dispatched); False when nothing was waiting.
// A quit message is held until PumpMessages ends, then posted again.
// Without AWithInput the user's keys and clicks stay queued for after the
// wait (where the keyboard and the pointer are then).
bool ProcessOneMessage(bool AWithInput = true);
// Serves pending calls and messages until none is left (at most 1024 messages
// a call: callers that wait pump again).
void PumpMessages();
// Runs AMethod in the main thread: directly there, through the platform's
// synchronisation from any other thread (the caller waits until it has run).
void RunInMainThread(const std::function<void()>& AMethod);
