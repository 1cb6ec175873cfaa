/*
 * Runs libmspack over a folder without giving it a real file. decode() first walks the folder's
 * blocks and notes where each would lie in a one-folder cabinet, then builds that cabinet's
 * header, and only then lets libmspack open and extract it. From there control comes back through
 * the callbacks of System: reads are answered from the header or from blocks fetched on demand,
 * and writes are only counted and reported to the progress. The callbacks find this state through
 * a thread-local pointer that decode() sets for the length of the run.
 */
#include "archivers/cab/mspack_folder.h"

#include "archivers/common/report.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mspack.h>

namespace cab {

namespace {

using arc::fail;
using arc::Outcome;
using arc::Reason;

// Little-endian, as cabinets store numbers: 0x1234 becomes 34 12. Bits above the low 16 are
// dropped, so a count must be checked against 0xFFFF before it comes here.
void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

// The made-up cabinet: header, one folder, one file named "f", then the blocks.
constexpr uint32_t kFolderAt = kFixedHeaderSize;
constexpr uint32_t kFileAt = kFolderAt + 8;
// An 8-byte folder entry and a 16-byte file entry come first, then the 2 bytes of the name: "f"
// and its NUL. The first block therefore starts 26 bytes after the fixed header.
constexpr uint32_t kBlocksAt = kFileAt + 16 + 2;

// Why a folder's stream broke, from libmspack's error (none: it gave too few bytes).
Reason breakReason(int error) {
    // MSPACK_ERR_OK is a case of its own because decode() also asks when libmspack reports success
    // but the bytes written do not add up to the folder's length.
    switch (error) {
    case MSPACK_ERR_OK:
        return Reason::CabStreamEndsEarly;
    case MSPACK_ERR_DECRUNCH:
        return Reason::CabStreamDoesNotDecode;
    case MSPACK_ERR_DATAFORMAT:
        return Reason::CabStreamBreaksFormat;
    case MSPACK_ERR_READ:
        return Reason::CabStreamEndsTooSoon;
    default:
        return Reason::CabDecoderFailed;
    }
}

// libmspack's warnings are not ours to print: a library of the program writes nothing.
void dropMessage(mspack_file*, const char*, ...) {}

} // namespace

struct MspackDecoder::System {
    mspack_system sys{};
    struct File {
        // Must stay the first member: libmspack hands back a pointer to it, and file() casts that
        // pointer to the File around it.
        mspack_file base{};
        bool output = false;
        uint64_t pos = 0;
    };
    File cabinet, output;

    // The folder being decoded.
    const Span* span = nullptr;
    const std::vector<arc::ByteSource*>* sources = nullptr;
    uint16_t folder = 0;
    FileProgress* progress = nullptr;
    std::vector<Block> blocks;
    std::vector<uint64_t> starts; // each block's header in the made-up cabinet
    uint8_t header[kBlocksAt] = {};
    uint64_t size = 0;
    // The block whose data was read last, checked.
    size_t cached = SIZE_MAX;
    std::unique_ptr<uint8_t[]> data = std::make_unique_for_overwrite<uint8_t[]>(kMaxBlockData);
    uint64_t written = 0;
    Outcome failure = Outcome::Ok; // a failure of ours while libmspack read
    size_t lastBlock = 0;

    static File& file(mspack_file* f) { return *reinterpret_cast<File*>(f); }
    // Each pass copies from one region only (cabinet header, a block's header or a block's data)
    // and moves on, so a read may cross any number of them. It returns fewer than `bytes` only at
    // the end of the cabinet, and -1 when a block cannot be read, with the cause left in
    // `failure`.
    int read(File& f, uint8_t* dst, int bytes) {
        int done = 0;
        while (done < bytes && f.pos < size) {
            const uint64_t pos = f.pos;
            size_t n;
            if (pos < kBlocksAt) {
                n = std::min<uint64_t>(kBlocksAt - pos, static_cast<size_t>(bytes - done));
                std::memcpy(dst + done, header + pos, n);
            } else {
                // `starts` ascends from kBlocksAt, so a block at or before `pos` exists. With
                // starts 100 and 400, position 399 gives block 0 and position 400 gives block 1.
                const size_t i = static_cast<size_t>(
                    std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin() - 1);
                const Block& block = blocks[i];
                const uint64_t in = pos - starts[i];
                lastBlock = i;
                if (in < kDataHeaderSize) {
                    // The checksum field stays zero, which libmspack takes as no checksum. The
                    // header is rebuilt on each pass, since a read may begin in the middle of it.
                    uint8_t h[kDataHeaderSize] = {};
                    put16(h + 4, block.size);
                    put16(h + 6, block.uncompressed());
                    n = std::min<uint64_t>(kDataHeaderSize - in, static_cast<size_t>(bytes - done));
                    std::memcpy(dst + done, h + in, n);
                } else {
                    if (cached != i) {
                        // A block is fetched and checked when its data is first touched, then
                        // kept, so several small reads of it cost one fetch. `cached` names it
                        // only after success.
                        failure = readBlock(block, *sources, *span, folder, data.get());
                        if (failure != Outcome::Ok) return -1;
                        cached = i;
                    }
                    const uint64_t at = in - kDataHeaderSize;
                    n = std::min<uint64_t>(block.size - at, static_cast<size_t>(bytes - done));
                    std::memcpy(dst + done, data.get() + at, n);
                }
            }
            f.pos += n;
            done += static_cast<int>(n);
        }
        return done;
    }

    System() {
        output.output = true;
        // libmspack keeps copies of this table, so the callbacks find the decoder by `current`.
        sys.open = [](mspack_system*, const char* name, int mode) -> mspack_file* {
            System& s = *current;
            File& f = std::strcmp(name, "out") == 0 ? s.output : s.cabinet;
            // "out" opens only for writing and the cabinet only for reading; any other pairing is
            // refused.
            if ((&f == &s.output) != (mode == MSPACK_SYS_OPEN_WRITE)) return nullptr;
            f.pos = 0;
            return &f.base;
        };
        sys.close = [](mspack_file*) {};
        sys.read = [](mspack_file* f, void* buffer, int bytes) -> int {
            File& file = System::file(f);
            if (file.output || bytes < 0) return -1;
            return current->read(file, static_cast<uint8_t*>(buffer), bytes);
        };
        sys.write = [](mspack_file* f, void* /*buffer*/, int bytes) -> int {
            File& file = System::file(f);
            if (!file.output || bytes < 0) return -1;
            // The count is raised first, so the progress is told a position that includes these
            // bytes. The bytes themselves are not looked at.
            current->written += static_cast<uint64_t>(bytes);
            current->progress->reached(current->written);
            return bytes;
        };
        sys.seek = [](mspack_file* f, off_t offset, int mode) -> int {
            File& file = System::file(f);
            const int64_t base = mode == MSPACK_SYS_SEEK_START ? 0
                                 : mode == MSPACK_SYS_SEEK_CUR
                                     ? static_cast<int64_t>(file.pos)
                                     : static_cast<int64_t>(current->size);
            // The end itself is a valid position, anything beyond is not: with size 1000 and
            // position 900, an offset of 100 succeeds and 101 is refused.
            const int64_t to = base + offset;
            if (to < 0 || static_cast<uint64_t>(to) > current->size) return -1;
            file.pos = static_cast<uint64_t>(to);
            return 0;
        };
        sys.tell = [](mspack_file* f) -> off_t { return static_cast<off_t>(System::file(f).pos); };
        sys.message = dropMessage;
        sys.alloc = [](mspack_system*, size_t bytes) -> void* { return std::malloc(bytes); };
        sys.free = [](void* p) { std::free(p); };
        // libmspack passes the source first, memmove takes the destination first.
        sys.copy = [](void* src, void* dst, size_t bytes) { std::memmove(dst, src, bytes); };
        sys.null_ptr = nullptr;
    }

    // libmspack's callbacks get only the file, so they reach the folder being decoded on this
    // thread through here; one decoder runs on a thread at a time.
    static thread_local System* current;
};

thread_local MspackDecoder::System* MspackDecoder::System::current = nullptr;

MspackDecoder::MspackDecoder() : system_(std::make_unique<System>()) {}
MspackDecoder::~MspackDecoder() = default;

Outcome MspackDecoder::decode(const Span& span, const std::vector<arc::ByteSource*>& sources,
                              uint16_t folder, uint64_t length, FileProgress& progress) {
    System& s = *system_;
    const Folder& type = span.front().part->cab.folders[span.front().folder];
    s.span = &span;
    s.sources = &sources;
    s.folder = folder;
    s.progress = &progress;
    // One decoder serves many folders, so what the last one left must go; a stale `cached` would
    // hand out the previous folder's data for the same block index.
    s.blocks.clear();
    s.starts.clear();
    s.cached = SIZE_MAX;
    s.written = 0;
    s.failure = Outcome::Ok;
    s.lastBlock = 0;

    BlockWalker walker(span, sources, folder);
    Block block;
    Outcome walked;
    uint64_t at = kBlocksAt;
    while (walker.next(block, walked)) {
        // Only sizes are noted here, no block data is kept. Two blocks of 100 and 50 bytes start
        // at kBlocksAt and at kBlocksAt + kDataHeaderSize + 100.
        s.blocks.push_back(block);
        s.starts.push_back(at);
        at += kDataHeaderSize + block.size;
    }
    if (walked != Outcome::Ok) return walked;
    // The made-up header holds the block count in 16 bits and the cabinet's size in 32; larger
    // values would be cut off silently by put16() and put32().
    if (s.blocks.size() > 0xFFFF || at > 0xFFFFFFFFu)
        return fail(Outcome::BrokenHeader, Reason::CabFolderBlocksOverBound,
                    {folder, s.blocks.size()});
    s.size = at;
    // The zeros are used too: they end the name "f" and place the file at offset 0 of folder 0.
    std::memset(s.header, 0, sizeof s.header);
    std::memcpy(s.header, kSignature, sizeof kSignature);
    put32(s.header + 8, static_cast<uint32_t>(at));
    put32(s.header + 16, kFileAt);
    s.header[24] = 3;
    s.header[25] = 1;
    put16(s.header + 26, 1);
    put16(s.header + 28, 1);
    put32(s.header + kFolderAt, kBlocksAt);
    put16(s.header + kFolderAt + 4, static_cast<uint32_t>(s.blocks.size()));
    // Copied as stored, so libmspack chooses the decoder and its parameters from the folder's own
    // value.
    put16(s.header + kFolderAt + 6, type.compression);
    put32(s.header + kFileAt, static_cast<uint32_t>(length));
    s.header[kFileAt + 16] = 'f';

    // Must come before the first call that opens or reads, as those callbacks go through
    // `current`.
    System::current = &s;
    struct Reset {
        // Declared before `destroy`, so it runs after it: `current` is still set while libmspack
        // tears down.
        ~Reset() { System::current = nullptr; }
    } reset;
    mscab_decompressor* cabd = mspack_create_cab_decompressor(&s.sys);
    if (!cabd)
        return fail(Outcome::OutOfMemory, Reason::CabDecoderOutOfMemory,
                    {methodName(type.method())});
    struct Destroy {
        mscab_decompressor* d;
        ~Destroy() { mspack_destroy_cab_decompressor(d); }
    } destroy{cabd};
    cabd->set_param(cabd, MSCABD_PARAM_DECOMPBUF, 65536);
    mscabd_cabinet* cab = cabd->open(cabd, "cab");
    // Our own failure goes first: libmspack would only know that a read failed, not why.
    if (!cab && s.failure != Outcome::Ok) return s.failure;
    if (!cab)
        return fail(Outcome::BrokenData, Reason::CabDecoderRefusesFolder,
                    {folder, methodName(type.method())});
    const int error = cabd->extract(cabd, cab->files, "out");
    cabd->close(cabd, cab);
    if (s.failure != Outcome::Ok) return s.failure;
    if (error == MSPACK_ERR_NOMEMORY) return fail(Outcome::OutOfMemory, Reason::OutOfMemory);
    // Success alone is not enough, the whole length must have been written. The reason names the
    // block libmspack last read from, which `lastBlock` tracks.
    if (error != MSPACK_ERR_OK || s.written != length)
        return fail(Outcome::BrokenData, breakReason(error),
                    {folder, methodName(type.method()), s.blocks[s.lastBlock].number,
                     s.blocks.size(), s.written, length});
    return Outcome::Ok;
}

} // namespace cab
