#pragma once
// SIGTERM and SIGINT ask the program to stop: the frame loop sees the request at its next frame
// and leaves as a window close does, so saves are written and a recording is finished.
namespace blockfall::TerminationSignal {

// Installs the handlers (before the window opens, so the window library keeps them).
void Install();
// A termination signal has arrived since Install.
bool Requested();

}  // namespace blockfall::TerminationSignal
