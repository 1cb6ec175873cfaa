#include "check/nested_descent.h"

#include "archivers/common/reasons.h"
#include "archivers/common/report_record.h"

#include "archivers/common/result_codes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t kMiB = 1u << 20;
constexpr uint64_t kOneRun = kMiB;
// The room for an inner archive's report: its failure line and warnings are all that is used.
constexpr int16_t kReportSize = 32 * 1024 - 1;

constexpr const char* kFormatNames[kFormatCount] = {"LZH", "ZIP", "ARJ", "CAB"};

std::atomic<MemoryFileHook> memoryFileHook{nullptr};

// `text` into the caller's buffer of `size` bytes, cut to fit: whole lines, where it has several.
void put(char* out, int16_t size, std::string_view text) {
    if (out == nullptr || size <= 0) return;
    size_t len = std::min(text.size(), size_t(size) - 1);
    if (len < text.size() && len > 0) {
        const size_t line = text.rfind('\n', len - 1);
        if (line != std::string_view::npos) len = line + 1;
    }
    std::memcpy(out, text.data(), len);
    out[len] = '\0';
}

// A record of a report: its kind word and fields as the report writes them.
std::string line(const arc::ReportRecord& record) {
    std::string text = record.kind;
    for (const auto& [key, value] : record.fields)
        arc::appendField(text, key, value);
    return text + '\n';
}

// A record (archivers/common/member_tap.h) with a reason and its parameters.
arc::ReportRecord noted(std::string kind, arc::Reason reason,
                        const std::vector<std::string>& params = {}) {
    arc::ReportRecord record{std::move(kind), {{"reason", arc::reasonInfo(reason).id}}};
    for (const std::string& param : params)
        record.fields.emplace_back("arg", param);
    return record;
}

// A tap's record of something not looked into, and why.
std::string warning(arc::Reason reason, const std::vector<std::string>& params = {}) {
    return line(noted("warning", reason, params));
}

// An inner archive's bytes as they are kept: on the heap, or in a memory file mapped to be read.
class Bytes {
  public:
    Bytes(const std::vector<uint8_t>& memory, int memfd, uint64_t size) : size_(size) {
        if (memfd < 0) {
            data_ = memory.data();
            return;
        }
        void* mapped = mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, memfd, 0);
        if (mapped != MAP_FAILED) {
            mapped_ = mapped;
            data_ = static_cast<const uint8_t*>(mapped);
        }
    }
    ~Bytes() {
        if (mapped_) munmap(mapped_, size_t(size_));
    }
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    const uint8_t* data() const { return data_; }

  private:
    const uint8_t* data_ = nullptr;
    void* mapped_ = nullptr;
    uint64_t size_;
};

} // namespace

struct NestedDescent::Level {
    NestedDescent& descent;
    int depth;           // 1: the members of the top-level archive
    const Level* parent; // the archive holding this one; nullptr for the top-level archive
    const uint8_t* bytes = nullptr; // this archive's bytes; none for the top-level file
    uint64_t size = 0;
    ArcMemberTap tap{};

    Level(NestedDescent& descent, int depth, const Level* parent, const uint8_t* bytes,
          uint64_t size);

    // Whether an archive of these bytes holds this one or one holding it.
    bool holds(const uint8_t* data, uint64_t length) const {
        for (const Level* level = this; level; level = level->parent) {
            if (level->bytes && level->size == length &&
                std::memcmp(level->bytes, data, length) == 0)
                return true;
        }
        return false;
    }
};

struct NestedDescent::Capture {
    const Level& level;
    std::vector<Format> formats; // the libraries to try, in order
    bool claimed = false;        // its first bytes begin an archive of formats.front()
    std::string refusal;         // an archive not looked into, and why; empty: looked into
    bool dropped = false;        // a program too large to look into: nothing is said of it
    std::vector<uint8_t> memory;
    int memfd = -1;
    uint64_t size = 0;

    explicit Capture(const Level& level) : level(level) {}
    ~Capture() {
        if (memfd >= 0) ::close(memfd);
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Too large (`limit` bytes) to be looked into.
    void tooLarge(uint64_t limit) {
        if (!claimed) {
            dropped = true;
            return;
        }
        refusal = warning(arc::Reason::NestedSize, {std::to_string(limit / kMiB)});
    }

    bool append(const uint8_t* data, size_t len) {
        if (memfd < 0 && size + len <= kInMemoryBound) {
            memory.insert(memory.end(), data, data + len);
            size += len;
            return true;
        }
        if (memfd < 0) {
            // Anonymous: no name in any file system, gone with the last descriptor, whatever
            // becomes of the worker.
            memfd = memfd_create("tessarine-inner-archive", MFD_CLOEXEC);
            if (memfd < 0 || !writeAll(memory.data(), memory.size())) return noRoom();
            std::vector<uint8_t>().swap(memory);
            if (const MemoryFileHook hook = memoryFileHook.load()) hook(memfd);
        }
        if (!writeAll(data, len)) return noRoom();
        size += len;
        return true;
    }

  private:
    bool writeAll(const uint8_t* data, size_t len) {
        while (len > 0) {
            const ssize_t n = ::write(memfd, data, len);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            len -= size_t(n);
        }
        return true;
    }
    bool noRoom() {
        refusal = warning(arc::Reason::NestedNoMemoryToKeep);
        return false;
    }
};

namespace {

using Level = NestedDescent::Level;
using Capture = NestedDescent::Capture;

} // namespace

// The tap's four calls, for the members of the archive `context` (a Level) holds. Nothing may
// leave them but their results: an exception becomes "not looked into".
struct NestedTap {
    static int16_t start(void* context, uint64_t declaredSize, char* why, int16_t whySize) {
        auto& level = *static_cast<Level*>(context);
        // The top-level archive's members are decoded by its test anyway.
        if (level.depth == 1) return 0;
        NestedDescent& descent = level.descent;
        const NestedLimits& limits = descent.settings_.nested;
        if (descent.members_.fetch_add(1, std::memory_order_relaxed) >= uint64_t(limits.members)) {
            put(why, whySize,
                warning(arc::Reason::NestedMembers, {std::to_string(limits.members)}));
            return 1;
        }
        const uint64_t bytesLimit = uint64_t(limits.megabytes) * kMiB;
        const uint64_t before = descent.bytes_.fetch_add(declaredSize, std::memory_order_relaxed);
        if (declaredSize > bytesLimit || before > bytesLimit - declaredSize) {
            put(why, whySize,
                warning(arc::Reason::NestedBytes, {std::to_string(limits.megabytes)}));
            return 1;
        }
        return 0;
    }

    static void* lead(void* context, const uint8_t* bytes, size_t len, uint64_t declaredSize) {
        try {
            return offer(*static_cast<Level*>(context), bytes, len, declaredSize);
        } catch (...) {
            return nullptr;
        }
    }

    static int write(void* handle, const uint8_t* data, size_t len) {
        auto& capture = *static_cast<Capture*>(handle);
        if (!capture.refusal.empty() || capture.dropped) return 0;
        const uint64_t limit =
            uint64_t(capture.level.descent.settings_.nested.archiveMegabytes) * kMiB;
        if (capture.size + len > limit) {
            capture.tooLarge(limit);
            return 0;
        }
        try {
            return capture.append(data, len) ? 1 : 0;
        } catch (...) {
            capture.refusal = warning(arc::Reason::NestedNoMemoryToKeep);
            return 0;
        }
    }

    static int16_t end(void* handle, int sound, int16_t threads, char* why, int16_t whySize) {
        const std::unique_ptr<Capture> capture(static_cast<Capture*>(handle));
        // A member that failed its own checks is that failure; a dropped one is no archive we
        // could tell.
        if (!sound || capture->dropped) return 0;
        if (!capture->refusal.empty()) {
            put(why, whySize, capture->refusal);
            return 1;
        }
        try {
            return lookInto(*capture, threads, why, whySize);
        } catch (...) {
            put(why, whySize, warning(arc::Reason::NestedNoMemoryToTest));
            return 1;
        }
    }

  private:
    // Which libraries are to look at a member whose first bytes are these; a capture of it, or
    // nullptr when it is no archive of a format the run checks.
    static Capture* offer(const Level& level, const uint8_t* bytes, size_t len,
                          uint64_t declaredSize) {
        const NestedDescent& descent = level.descent;
        auto capture = std::make_unique<Capture>(level);
        std::vector<Format> programs;
        for (Format f : {LZH, ZIP, ARJ, CAB}) {
            if (!descent.usable(f)) continue;
            const int16_t lead =
                descent.archivers_[f].testMemory(bytes, len, 0, 1, nullptr, nullptr, 0);
            const FormatRecord& record = descent.settings_[f];
            if (lead == 1) capture->formats.push_back(f);
            // A program is tried as a self-extractor where its format's are probed.
            if (lead == 2 && (record.exe || (f == LZH && record.x))) programs.push_back(f);
        }
        capture->claimed = !capture->formats.empty();
        if (!capture->claimed) capture->formats = programs;
        if (capture->formats.empty()) return nullptr;
        const NestedLimits& limits = descent.settings_.nested;
        if (level.depth > limits.depth) {
            // A program may hold no archive at all: nothing to warn of.
            if (!capture->claimed) return nullptr;
            capture->refusal = warning(arc::Reason::NestedDepth,
                                       {std::to_string(level.depth), std::to_string(limits.depth)});
        }
        const uint64_t limit = uint64_t(limits.archiveMegabytes) * kMiB;
        if (capture->refusal.empty() && declaredSize > limit) {
            capture->tooLarge(limit);
            if (capture->dropped) return nullptr;
        }
        return capture.release();
    }

    static int16_t lookInto(Capture& capture, int16_t threads, char* why, int16_t whySize) {
        const Level& level = capture.level;
        const Bytes bytes(capture.memory, capture.memfd, capture.size);
        if (!bytes.data()) {
            put(why, whySize, warning(arc::Reason::NestedNoMemoryToRead));
            return 1;
        }
        if (level.holds(bytes.data(), capture.size)) {
            put(why, whySize, warning(arc::Reason::NestedSelf));
            return 1;
        }
        Level inner(level.descent, level.depth + 1, &level, bytes.data(), capture.size);
        // The member pool hands members out in runs of up to a MiB of packed bytes: a smaller
        // archive is tested by one thread whatever the budget, and starting the others for it
        // cost more than its test (a bomb's thousands of small archives took seven times as long).
        const int16_t innerThreads =
            capture.size < kOneRun ? int16_t(1) : std::max<int16_t>(threads, 1);
        std::vector<char> report(size_t(kReportSize) + 1);
        for (Format f : capture.formats) {
            report[0] = '\0';
            const int16_t code =
                level.descent.archivers_[f].testMemory(bytes.data(), capture.size, 1, innerThreads,
                                                       &inner.tap, report.data(), kReportSize);
            // A program without an archive of this format: the next one's.
            if (code == arc::returned(arc::kNotArchive) && !capture.claimed) continue;
            return found(code, kFormatNames[f], report.data(), why, whySize);
        }
        return 0;
    }

    // What the test of an inner archive of format `format` found, for the member holding it:
    // each warning of its report, or its failure, as a record of the way down to it: the
    // format, the inner member the record names and the way below that.
    static int16_t found(int16_t code, const char* format, std::string_view report, char* why,
                         int16_t whySize) {
        if (code == 0) return 0;
        std::string warnings;
        std::string failure;
        for (size_t start = 0; start < report.size();) {
            const size_t end = std::min(report.find('\n', start), report.size());
            const arc::ReportRecord record = arc::readRecord(report.substr(start, end - start));
            start = end + 1;
            if (record.kind != "warning" && record.kind != "fail") continue;
            (record.kind == "fail" ? failure : warnings) += below(record, format);
        }
        if (code < 0) {
            put(why, whySize,
                failure.empty() ? below(noted("fail", arc::Reason::NestedNoReason), format)
                                : failure);
            return code;
        }
        if (warnings.empty())
            warnings =
                below(noted("warning", arc::Reason::NestedSkipped, {std::to_string(code)}), format);
        put(why, whySize, warnings);
        return code;
    }

    // `record` of an inner archive's report one level further down: below an archive of
    // `format`, its member (name=) the first of the members on the way.
    static std::string below(const arc::ReportRecord& record, const char* format) {
        arc::ReportRecord moved{record.kind, {{"holds", format}}};
        for (const std::string& holds : record.values("holds"))
            moved.fields.emplace_back("holds", holds);
        if (const std::optional<std::string> name = record.value("name"))
            moved.fields.emplace_back("inner", *name);
        for (const std::string& inner : record.values("inner"))
            moved.fields.emplace_back("inner", inner);
        for (const auto& [key, value] : record.fields)
            if (key == "reason" || key == "arg") moved.fields.emplace_back(key, value);
        return line(moved);
    }
};

void setMemoryFileHook(MemoryFileHook hook) {
    memoryFileHook.store(hook);
}

NestedDescent::Level::Level(NestedDescent& descent, int depth, const Level* parent,
                            const uint8_t* bytes, uint64_t size)
    : descent(descent), depth(depth), parent(parent), bytes(bytes), size(size) {
    tap = ArcMemberTap{this, NestedTap::start, NestedTap::lead, NestedTap::write, NestedTap::end};
}

NestedDescent::NestedDescent(const Settings& settings, const Archivers& archivers)
    : settings_(settings), archivers_(archivers),
      top_(std::make_unique<Level>(*this, 1, nullptr, nullptr, 0)) {}

NestedDescent::~NestedDescent() = default;

const ArcMemberTap* NestedDescent::tap() const {
    return &top_->tap;
}

bool NestedDescent::usable(Format f) const {
    const FormatRecord& record = settings_[f];
    return record.enabled && record.available && archivers_[f].loaded() && archivers_[f].canTap();
}
