#include "check/cli/stop_on_signal.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

// The signal that stopped the run, 0 while none has.
std::atomic<int> stoppedBy{0};

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

StopOnSignal::StopOnSignal() {
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Left to end with the program, which may be while it waits; its copy of the stop source
    // keeps the stop state alive until then.
    std::thread([set, source = source_]() mutable {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) return;
        stoppedBy = signal;
        source.request_stop();
        // The second signal takes its default effect here, the one thread that lets it in.
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        for (;;)
            pause();
    }).detach();
}

void StopOnSignal::stopForClosedOutput() {
    int none = 0;
    stoppedBy.compare_exchange_strong(none, SIGPIPE);
    source_.request_stop();
}

void StopOnSignal::endIfStopped() {
    const int signal = stoppedBy;
    if (signal == 0) return;
    std::signal(signal, SIG_DFL);
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
}
