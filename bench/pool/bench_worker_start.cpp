// bench-worker-start: how long a fresh worker takes from its start to the answer for its first
// archive (start the program, load the libraries, confine itself, check one small archive),
// confined and, in the rounds between, as on a kernel without confinement
// (TESSARINE_SANDBOX_WITHOUT). Prints the median and the fastest of each, in milliseconds.
// Usage: bench-worker-start SETTINGS_FILE ARCHIVE ROUNDS
#include "app/settings.h"
#include "app/settings_store.h"
#include "check/worker_pool.h"
#include "check/worker_sandbox.h"
#include "util/file_name.h"
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// One worker's start and first archive, in milliseconds.
double firstAnswer(const PoolOptions& options, const Settings& settings, const QByteArray& path) {
    const auto start = std::chrono::steady_clock::now();
    WorkerPool pool(options, settings, 1);
    pool.check(0, path, 1);
    while (pool.next().kind != WorkerPool::Event::Done) {
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void print(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("worker start to first answer, %s: median %.2f ms, fastest %.2f ms\n", what,
                times[times.size() / 2], times.front());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = decodeArguments(argc, argv);
    if (args.size() != 3 || args[2].toInt() < 1) {
        std::fputs("usage: bench-worker-start SETTINGS_FILE ARCHIVE ROUNDS\n", stderr);
        return 2;
    }
    Settings settings;
    Setting_Load(settings, SettingsStore(args[0]));
    Archivers archivers;
    Dll_Check(settings, archivers, SysDir_Get());
    PoolOptions options = poolOptions(settings);
    options.libraries = libraryFiles(archivers);
    const QByteArray path = encodeFileName(args[1]);
    std::printf("%s\n", confinementText(offeredConfinement()).toUtf8().constData());
    std::vector<double> confined, unconfined;
    for (int round = 0; round < args[2].toInt(); ++round) {
        unsetenv("TESSARINE_SANDBOX_WITHOUT");
        confined.push_back(firstAnswer(options, settings, path));
        setenv("TESSARINE_SANDBOX_WITHOUT", "landlock seccomp", 1);
        unconfined.push_back(firstAnswer(options, settings, path));
    }
    print("confined", confined);
    print("unconfined", unconfined);
    return 0;
}
