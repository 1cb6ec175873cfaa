#pragma once
// Each decoder's state (window, tables, bit reader) lives in one fixed-size block taken from the
// heap, not the stack, so a decoder runs the same on a worker thread with a small stack.

#include "archivers/common/outcome.h"
#include <memory>
#include <new>
#include <utility>

namespace unzip {

// Builds the state from args and returns its run(); OutOfMemory when the block cannot be had.
template <typename State, typename... Args> arc::Outcome runInWorkingArea(Args&&... args) {
    std::unique_ptr<State> state(new (std::nothrow) State(std::forward<Args>(args)...));
    if (!state) return arc::Outcome::OutOfMemory;
    return state->run();
}

} // namespace unzip
