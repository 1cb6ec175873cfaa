#pragma once
// A member's blocks at work as a scripted budget answers (the decoders that split a member into
// blocks on threads: bzip2, xz).

#include "archivers/common/piece_threads.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace unzip_test {

// Blocks at work as a budget answers that moves while the stream is decoded: each ask gets the
// next of `answers`, round and round (no more than the decoder wants). The blocks begun are
// counted: never more at once than the latest answer, nor than memory was held for.
class ScriptedThreads final : public arc::PieceThreads {
  public:
    explicit ScriptedThreads(std::vector<unsigned> answers) : answers_(std::move(answers)) {}
    unsigned allowed(unsigned wanted) override {
        EXPECT_GE(wanted, 1u);
        latest_ = std::min(wanted, answers_[asks_++ % answers_.size()]);
        return latest_;
    }
    void grow(unsigned threads) override { grown_ = std::max(grown_, threads); }
    void begun() override {
        ++atWork_;
        most_ = std::max(most_, atWork_);
        EXPECT_LE(atWork_, latest_) << "ask " << asks_;
        EXPECT_LE(atWork_, grown_);
    }
    void ended() override { --atWork_; }
    unsigned most() const { return most_; }

  private:
    std::vector<unsigned> answers_;
    size_t asks_ = 0;
    unsigned latest_ = 0, grown_ = 0, atWork_ = 0, most_ = 0;
};

} // namespace unzip_test
