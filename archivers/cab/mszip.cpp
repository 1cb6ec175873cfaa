#include "archivers/cab/mszip.h"

#include "archivers/cab/cab_header.h"
#include "archivers/common/report.h"

#include <algorithm>
#include <cstring>
#include <isa-l/igzip_lib.h>

namespace cab {

namespace {

using arc::fail;
using arc::llu;
using arc::Outcome;

constexpr uint32_t kWindow = 32768;

} // namespace

MszipDecoder::MszipDecoder()
    : state_(std::make_unique<inflate_state>()),
      // One byte more than a block gives: the room to see that a stream gives too many.
      history_(std::make_unique_for_overwrite<uint8_t[]>(kWindow + kMaxBlockUncompressed + 1)) {}

MszipDecoder::~MszipDecoder() = default;

Outcome MszipDecoder::block(const uint8_t* data, uint32_t size, uint32_t uncompressed,
                            uint16_t folder, uint64_t number) {
    if (size < 2 || data[0] != 'C' || data[1] != 'K')
        return fail(Outcome::BrokenData,
                    "folder %u, data block %llu: it does not begin with the MSZIP mark \"CK\"",
                    folder, llu(number));
    inflate_state& s = *state_;
    isal_inflate_init(&s);
    s.crc_flag = ISAL_DEFLATE;
    if (historyLen_ > 0 && isal_inflate_set_dict(&s, history_.get() + kWindow - historyLen_,
                                                 historyLen_) != ISAL_DECOMP_OK)
        return fail(Outcome::OutOfMemory, "the inflater takes no dictionary");
    uint8_t* out = history_.get() + kWindow;
    s.next_in = const_cast<uint8_t*>(data + 2);
    s.avail_in = size - 2;
    s.next_out = out;
    s.avail_out = uncompressed + 1;
    const int ret = isal_inflate(&s);
    const uint32_t produced = uncompressed + 1 - s.avail_out;
    if (ret < 0)
        return fail(Outcome::BrokenData,
                    "folder %u, data block %llu: its deflate data is broken after %u bytes "
                    "decoded",
                    folder, llu(number), produced);
    if (s.block_state != ISAL_BLOCK_FINISH || produced != uncompressed)
        return fail(Outcome::BrokenData,
                    "folder %u, data block %llu: it decodes to %s%u bytes, the block says %u",
                    folder, llu(number), produced > uncompressed ? "more than " : "", produced,
                    uncompressed);
    // The last 32 KiB of what came before and of this block, for the next block's matches.
    if (produced >= kWindow)
        std::memcpy(history_.get(), out + produced - kWindow, kWindow);
    else
        std::memmove(history_.get(), history_.get() + produced, kWindow);
    historyLen_ = std::min(kWindow, historyLen_ + produced);
    return Outcome::Ok;
}

} // namespace cab
