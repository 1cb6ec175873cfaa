#include "archivers/unzip/zip_format.h"
#include "archivers/common/crc32.h"
#include "archivers/unzip/central_cursor.h"
#include "archivers/unzip/codecs.h"
#include "archivers/unzip/end_record.h"
#include "archivers/unzip/libzip_source.h"

#include <cstring>
#include <memory>
#include <zip.h>

namespace unzip {

namespace {

arc::Outcome outcomeOf(int zipError) {
    switch (zipError) {
    case ZIP_ER_NOZIP:
        return arc::Outcome::NotArchive;
    case ZIP_ER_MEMORY:
        return arc::Outcome::OutOfMemory;
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_EOF:
        return arc::Outcome::ReadError;
    case ZIP_ER_CRC:
        return arc::Outcome::MemberCrc;
    case ZIP_ER_COMPRESSED_DATA:
        return arc::Outcome::BrokenData;
    default:
        return arc::Outcome::BrokenHeader; // ZIP_ER_INCONS and the like
    }
}

// An archive opened by libzip, from the archive's own start within the file.
class Archive {
  public:
    // `flags` are extra zip_open flags (ZIP_CHECKCONS).
    arc::Outcome open(arc::ByteSource& file, int flags) {
        auto end = findEndRecord(file);
        if (!end) return noEndRecord(file);
        end_ = *end;
        window_ = arc::subSource(file, end_.shift, file.size() - end_.shift);
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = makeZipSource(*window_, &error);
        if (source) {
            zip_ = zip_open_from_source(source, ZIP_RDONLY | flags, &error);
            if (!zip_) zip_source_free(source);
        }
        const arc::Outcome outcome =
            zip_ ? arc::Outcome::Ok : outcomeOf(zip_error_code_zip(&error));
        zip_error_fini(&error);
        return outcome;
    }
    ~Archive() {
        if (zip_) zip_discard(zip_);
    }

    zip_t* zip() const { return zip_; }
    arc::ByteSource& window() const { return *window_; }
    const EndRecord& end() const { return end_; }

  private:
    // A file that begins like a ZIP but has no end record was cut short; anything else is no ZIP.
    static arc::Outcome noEndRecord(arc::ByteSource& file) {
        uint8_t head[4];
        if (file.readAt(0, head, 4) && std::memcmp(head, "PK\3\4", 4) == 0)
            return arc::Outcome::ReadError;
        return arc::Outcome::NotArchive;
    }

    EndRecord end_{};
    std::unique_ptr<arc::ByteSource> window_;
    zip_t* zip_ = nullptr;
};

bool recognise(arc::ByteSource& src) {
    Archive archive;
    return archive.open(src, 0) == arc::Outcome::Ok;
}

// libzip's consistency check reads every local header and compares it with the directory.
arc::Outcome checkStructure(arc::ByteSource& src) {
    Archive archive;
    return archive.open(src, ZIP_CHECKCONS);
}

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Decodes one member and compares it with the directory; Ok when it passed.
arc::Outcome testMember(zip_t* zip, zip_uint64_t index, const zip_stat_t& st, const Codec& codec,
                        uint16_t flags) {
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(zip, index, ZIP_FL_COMPRESSED));
    if (!file) return outcomeOf(zip_error_code_zip(zip_get_error(zip)));
    MemberBytes bytes(file.get(), st.comp_size);
    arc::InputStream in(bytes, 0, st.comp_size);
    arc::Crc32Sink sink;
    const MemberInfo member{st.comp_method, flags, st.comp_size, st.size};
    const arc::Outcome decoded = codec.decode(in, member, sink);
    if (decoded != arc::Outcome::Ok) return decoded;
    if (sink.length() != st.size || sink.crc() != st.crc) return arc::Outcome::MemberCrc;
    return arc::Outcome::Ok;
}

arc::TestResult test(arc::ByteSource& src, const arc::Command&) {
    arc::TestResult result;
    Archive archive;
    result.outcome = archive.open(src, ZIP_CHECKCONS);
    if (result.outcome != arc::Outcome::Ok) return result;

    CentralCursor cursor(archive.window(), archive.end());
    const zip_int64_t count = zip_get_num_entries(archive.zip(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        const auto flags = cursor.nextFlags();
        if (!flags || zip_stat_index(archive.zip(), index, 0, &st) != 0) {
            result.outcome = arc::Outcome::BrokenHeader;
            return result;
        }
        const Codec* codec = findCodec(st.comp_method);
        const bool encrypted = (*flags & 1) != 0 || st.encryption_method != ZIP_EM_NONE;
        if (encrypted || !codec) {
            ++result.skipped;
            continue;
        }
        result.outcome = testMember(archive.zip(), index, st, *codec, *flags);
        if (result.outcome != arc::Outcome::Ok) return result;
    }
    return result;
}

} // namespace

const arc::FormatDescriptor kZipFormat{100, recognise, checkStructure, test};

} // namespace unzip
