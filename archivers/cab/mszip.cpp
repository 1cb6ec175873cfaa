/*
 * Inflates a folder's MSZIP blocks one after another into a single buffer, where the output of
 * earlier blocks serves as history for the next. Blocks must therefore come in folder order, with
 * reset() before each new folder. A block counts only if its stream ends and gives exactly the
 * promised size.
 */
#include "archivers/cab/mszip.h"

#include "archivers/cab/cab_header.h"
#include "archivers/common/report.h"

#include <algorithm>
#include <cstring>
#include <isa-l/igzip_lib.h>

namespace cab {

namespace {

using arc::fail;
using arc::Outcome;
using arc::Reason;

constexpr uint32_t kWindow = 32768;
constexpr size_t kDecoded = 256 * 1024;

} // namespace

MszipDecoder::MszipDecoder()
    : state_(std::make_unique<inflate_state>()),
      decoded_(std::make_unique_for_overwrite<uint8_t[]>(kDecoded)) {}

// Defined here because the header only declares inflate_state, and unique_ptr needs the full type
// to delete it.
MszipDecoder::~MszipDecoder() = default;

Outcome MszipDecoder::block(const uint8_t* data, uint32_t size, uint32_t uncompressed,
                            uint16_t folder, uint64_t number) {
    if (size < 2 || data[0] != 'C' || data[1] != 'K')
        return fail(Outcome::BrokenData, Reason::CabMszipMarkMissing, {folder, number});
    // Room behind the history for a block and one byte more, to see a stream that gives more.
    if (end_ + kMaxBlockUncompressed + 1 > kDecoded) {
        std::memmove(decoded_.get(), decoded_.get() + end_ - kWindow, kWindow);
        end_ = kWindow;
    }
    inflate_state& s = *state_;
    isal_inflate_init(&s);
    s.crc_flag = ISAL_DEFLATE;
    // Early in a folder there is less than a window: `end_` 10000 gives 10000 bytes, 100000 gives
    // the 32768 from 67232 on.
    const uint32_t history = static_cast<uint32_t>(std::min<size_t>(end_, kWindow));
    if (history > 0 &&
        isal_inflate_set_dict(&s, decoded_.get() + end_ - history, history) != ISAL_DECOMP_OK)
        return fail(Outcome::OutOfMemory, Reason::CabInflaterNoDictionary);
    s.next_in = const_cast<uint8_t*>(data + 2);
    s.avail_in = size - 2;
    s.next_out = decoded_.get() + end_;
    // For 100 promised bytes there is room for 101: a longer stream produces 101 and is caught
    // below.
    s.avail_out = uncompressed + 1;
    const int ret = isal_inflate(&s);
    const uint32_t produced = uncompressed + 1 - s.avail_out;
    if (ret < 0)
        return fail(Outcome::BrokenData, Reason::CabDeflateBroken, {folder, number, produced});
    if (s.block_state != ISAL_BLOCK_FINISH || produced != uncompressed)
        return fail(Outcome::BrokenData,
                    produced > uncompressed ? Reason::CabBlockDecodesToMore
                                            : Reason::CabBlockDecodesToFewer,
                    {folder, number, produced, uncompressed});
    // Advanced only on success, so a failed block's output never becomes history.
    end_ += produced;
    return Outcome::Ok;
}

} // namespace cab
