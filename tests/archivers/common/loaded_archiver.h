#pragma once
// An archiver library loaded from the build tree as the program loads it (dlopen of its file in
// lib/tessarine), with its five calls resolved by their exported names.

#include "check/archiver.h"
#include "tests/support/paths.h"

#include <cstdint>
#include <dlfcn.h>
#include <string>

namespace arc::test {

class LoadedArchiver {
  public:
    explicit LoadedArchiver(const ArchiverNames& names) {
        const std::string path = (archiverDir() + "/" + names.file).toStdString();
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            error_ = dlerror();
            return;
        }
        resolve(getRunning, names.getRunning);
        resolve(checkArchive, names.checkArchive);
        resolve(setBackGroundMode, names.setBackGroundMode);
        resolve(getVersion, names.getVersion);
        resolve(command, names.command);
    }
    ~LoadedArchiver() {
        if (handle_) dlclose(handle_);
    }
    LoadedArchiver(const LoadedArchiver&) = delete;
    LoadedArchiver& operator=(const LoadedArchiver&) = delete;

    // Empty when the file loaded and all five calls were found; otherwise what went wrong.
    const std::string& error() const { return error_; }

    int16_t (*getRunning)() = nullptr;
    int16_t (*checkArchive)(const char* path, int16_t mode) = nullptr;
    int16_t (*setBackGroundMode)(int16_t flag) = nullptr;
    int16_t (*getVersion)() = nullptr;
    int16_t (*command)(const char* line, char* output, int16_t size) = nullptr;

  private:
    template <typename Function> void resolve(Function& function, const char* name) {
        function = reinterpret_cast<Function>(dlsym(handle_, name));
        if (!function && error_.empty()) error_ = std::string("missing symbol ") + name;
    }

    void* handle_ = nullptr;
    std::string error_;
};

} // namespace arc::test
