#pragma once
// What a worker may still do once it has loaded the libraries: read files and talk to its run. A
// hostile archive that takes a decoder over gets a process that cannot write, create, rename or
// delete a file, open a network connection or a socket of its own, start a program or another
// process, trace one, or change what is mounted. The main process does every move.
//
// Three layers, each where the kernel offers it (ARCHITECTURE.md, "Workers confine themselves"):
// no new privileges; Landlock, a view of the file system that reads anywhere the user can and
// changes nothing; a seccomp filter, an allow-list of system calls, any other of which ends the
// worker (the run sees it die: -5, as for a crash). Where the kernel offers neither, a worker runs
// as it would without them; a run goes on either way.
//
// TESSARINE_SANDBOX_WITHOUT (a list naming landlock, seccomp or both) makes the worker and the
// answer below act as on a kernel without them: for the tests of that path and for measuring what
// confinement costs.

#include <QString>

struct WorkerConfinement {
    int landlockAbi = 0;  // the Landlock version in force; 0: none
    bool seccomp = false; // the system-call filter is in force
    bool confined() const { return landlockAbi > 0 || seccomp; }
    bool operator==(const WorkerConfinement&) const = default;
};

// What confinement a worker started now gets, from what the kernel offers.
WorkerConfinement offeredConfinement();

// Confines this process for good and says how far it got. Call it before any other thread starts:
// Landlock holds for the calling thread and the threads it starts later.
WorkerConfinement confineWorker();

// One line for a person: "workers confined: Landlock ABI 7, system-call filter", or that they are
// not and why.
QString confinementText(const WorkerConfinement& confinement);
