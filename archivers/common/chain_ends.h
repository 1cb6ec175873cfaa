#pragma once
// The ends of chains of linked blocks, each block ending with the size of the next (LZH's level-1
// extended headers), as the candidate checks of one search walk them. Two chains that meet go on
// as one, so a walk that comes to a block end seen before takes the end found then: however many
// candidates lead into a chain, the search walks each of its blocks about once.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace arc {

class ChainEnds {
  public:
    struct End {
        uint64_t at; // sound: where the last block ends
        bool sound;  // false: a block of the chain is too small or runs past the file
    };

    // The end of the chain through the block that ends at `blockEnd`, if a walk passed there.
    std::optional<End> find(uint64_t blockEnd) const;

    // Tells the chains that a walk passed `blockEnd`: every kStride-th block end passed is kept,
    // so a later walk that joins the chain between them walks at most kStride blocks of it.
    // finish() gives the kept ones the walk's end.
    void pass(uint64_t blockEnd);
    void finish(End end);

  private:
    static constexpr unsigned kStride = 16;
    std::unordered_map<uint64_t, End> ends_;
    std::vector<uint64_t> walk_; // the block ends kept by the walk under way
    unsigned passed_ = 0;
};

} // namespace arc
