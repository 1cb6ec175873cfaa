#pragma once
// MSZIP, our own on ISA-L: each data block is "CK" and a deflate stream of its own whose matches
// may reach back into the 32 KiB decoded before it, so the folder's last 32 KiB are carried from
// block to block and given to the inflater as its dictionary.

#include "archivers/common/outcome.h"

#include <cstdint>
#include <memory>

struct inflate_state;

namespace cab {

class MszipDecoder {
  public:
    MszipDecoder();
    ~MszipDecoder();
    MszipDecoder(const MszipDecoder&) = delete;
    MszipDecoder& operator=(const MszipDecoder&) = delete;

    // A new folder: nothing decoded before it.
    void reset() { historyLen_ = 0; }
    // Decodes one block of `size` bytes, which must give exactly `uncompressed` bytes; `folder`
    // and `number` name it in reasons.
    arc::Outcome block(const uint8_t* data, uint32_t size, uint32_t uncompressed, uint16_t folder,
                       uint64_t number);

  private:
    std::unique_ptr<inflate_state> state_;
    // The last 32 KiB decoded end at kWindow; a block is decoded behind them.
    std::unique_ptr<uint8_t[]> history_;
    uint32_t historyLen_ = 0;
};

} // namespace cab
