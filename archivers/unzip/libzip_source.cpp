#include "archivers/unzip/libzip_source.h"

#include <algorithm>
#include <memory>

namespace unzip {

namespace {

struct SourceState {
    arc::ByteSource& src;
    uint64_t pos = 0;
    zip_error_t error{};
};

zip_int64_t callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* state = static_cast<SourceState*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        state->pos = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        if (state->pos >= state->src.size()) return 0;
        const int64_t got = state->src.readSome(state->pos, data, len);
        if (got < 0) {
            zip_error_set(&state->error, ZIP_ER_READ, 0);
            return -1;
        }
        state->pos += static_cast<uint64_t>(got);
        return got;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        if (len < sizeof *st) return -1;
        zip_stat_init(st);
        st->size = state->src.size();
        st->valid |= ZIP_STAT_SIZE;
        return sizeof *st;
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&state->error, data, len);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&state->error);
        delete state;
        return 0;
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t to =
            zip_source_seek_compute_offset(state->pos, state->src.size(), data, len, &state->error);
        if (to < 0) return -1;
        state->pos = static_cast<uint64_t>(to);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(state->pos);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&state->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

zip_source_t* makeZipSource(arc::ByteSource& src, zip_error_t* error) {
    auto state = std::make_unique<SourceState>(SourceState{src});
    zip_error_init(&state->error);
    zip_source_t* source = zip_source_function_create(callback, state.get(), error);
    // Once created, the source owns its state and frees it on ZIP_SOURCE_FREE.
    if (source) state.release();
    return source;
}

int64_t MemberBytes::readSome(uint64_t offset, void* dst, size_t len) {
    if (offset != pos_) return -1;
    if (pos_ >= size_) return 0;
    len = static_cast<size_t>(std::min<uint64_t>(len, size_ - pos_));
    const zip_int64_t got = zip_fread(file_, dst, len);
    if (got < 0) return -1;
    pos_ += static_cast<uint64_t>(got);
    return got;
}

} // namespace unzip
