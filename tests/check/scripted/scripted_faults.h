#pragma once
// What a scripted library's command does on a path besides answering (ScriptedSetFault): the
// faults a hostile archive can bring about in a real library. Plain C++: the libraries include it
// as the tests do.
#include <cstdint>

enum class ScriptedFault : int16_t {
    None = 0,
    Crash = 1,    // a write through a null pointer
    Hang = 2,     // never returns
    Allocate = 3, // allocates until an allocation fails, then answers 0x801D
    // What a decoder taken over would try, each aimed at the script's target (ScriptedSetTarget).
    WriteFile = 4,    // writes the target file
    Connect = 5,      // connects to the Unix socket at the target
    RunShell = 6,     // runs /bin/sh to write the target
    StartProcess = 7, // starts a process that writes the target
    AttachParent = 8, // attaches to its parent with ptrace
    Mount = 9,        // mounts a tmpfs on the target folder
    StopRun = 10,     // writes to the run's stop descriptor, as if the run had been stopped
};
