#pragma once
// Each decoder's state (window, tables, bit reader) lives in one fixed-size block taken from the
// heap, not the stack, so a decoder runs the same on a worker thread with a small stack.

#include "archivers/common/outcome.h"
#include "archivers/common/report.h"
#include <memory>
#include <new>
#include <utility>

namespace unzip {

// Builds the state from args and returns its run(); OutOfMemory when the block cannot be had. A
// run that ends before the member's compressed bytes do (more than the last byte's padding bits
// left in its bit reader `bits`) is broken data.
template <typename State, typename... Args> arc::Outcome runInWorkingArea(Args&&... args) {
    std::unique_ptr<State> state(new (std::nothrow) State(std::forward<Args>(args)...));
    if (!state) return arc::Outcome::OutOfMemory;
    const arc::Outcome outcome = state->run();
    if (outcome == arc::Outcome::Ok && state->bits.unusedBytes() != 0)
        return arc::fail(arc::Outcome::BrokenData, arc::Reason::StreamEndsInsideData,
                         {state->bits.unusedBytes()});
    return outcome;
}

} // namespace unzip
