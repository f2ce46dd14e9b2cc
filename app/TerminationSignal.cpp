/*
 * The handler only stores to a volatile sig_atomic_t, a write allowed inside a signal handler;
 * Requested polls that flag, which stays set once raised.
 */
#include "app/TerminationSignal.h"

#include <csignal>

namespace blockfall::TerminationSignal {
namespace {

volatile std::sig_atomic_t requested = 0;

extern "C" void OnTerminationSignal(int) {
    requested = 1;
}

}  // namespace

void Install() {
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool Requested() {
    return requested != 0;
}

}  // namespace blockfall::TerminationSignal
