#pragma once
// Ctrl-C (SIGINT) or SIGTERM stops tessarine-check's run as 検査中断 stops the window's: the
// archives being checked finish, their move included, and the rest are left unchecked. A second
// one ends the program at once. Made first in main, before any other thread exists: every thread
// keeps the two signals blocked, and one thread of its own waits for them. The worker processes
// inherit them blocked, so the Ctrl-C that a terminal sends the whole process group does not end
// the archives being checked.

#include <stop_token>

class StopOnSignal {
  public:
    StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

    // The run's stop.
    std::stop_token token() const { return source_.get_token(); }
    // Standard output is closed: the run stops as on Ctrl-C, and the program will end by SIGPIPE,
    // as a writer to a closed pipe does.
    void stopForClosedOutput();
    // When a signal (or a closed standard output) stopped the run, ends the program by that
    // signal, so that a shell or a script sees an interrupted program; otherwise returns.
    void endIfStopped();

  private:
    std::stop_source source_;
};
