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
    void reset() { end_ = 0; }
    // Decodes one block of `size` bytes, which must give exactly `uncompressed` bytes; `folder`
    // and `number` name it in reasons.
    arc::Outcome block(const uint8_t* data, uint32_t size, uint32_t uncompressed, uint16_t folder,
                       uint64_t number);

  private:
    std::unique_ptr<inflate_state> state_;
    // What the folder decoded so far, up to `end_`: each block is decoded behind the one before,
    // so the last 32 KiB are always right in front of it, and they are moved to the start only
    // when the buffer is full (once every few dozen blocks).
    std::unique_ptr<uint8_t[]> decoded_;
    size_t end_ = 0;
};

} // namespace cab
