#pragma once
// The scripted archiver libraries, for tests only: four shared objects named like the real ones
// (UNLHA.DLL, UNZIP.DLL, UNARJ.DLL, CAB.DLL) in scriptedDir(), each exporting the five calls of
// its format. Instead of reading archives they give the answers a test sets per archive path, and
// record every call. Dll_Check(settings, archivers, scriptedDir()) binds them like the real ones;
// a test steers the same loaded copy in-process through ScriptedArchiver below, and with it the
// copies its run's worker processes load (they share one script, in a temporary file).
//
// The control calls each library exports besides its five:
//   void ScriptedReset(void)             forget answers and calls; idle, version as built, no hold,
//                                        none held
//   void ScriptedSetAnswer(const char* path, int16_t check0, int16_t check2, int16_t command)
//                                        CheckArchive(path, 0) / (path, 2) and the command on path
//                                        return these; a path never set answers 0, 0, 0x8018
//   void ScriptedSetFault(const char* path, int16_t fault)
//                                        the command on path does the fault (scripted_faults.h);
//                                        of the acts of a decoder taken over, one that goes
//                                        through answers 0, one refused the command's answer
//   void ScriptedSetTarget(const char* target)
//                                        what the faults 4 to 9 aim at
//   void ScriptedSetBusy(int16_t busy)   what GetRunning answers (0 idle)
//   void ScriptedSetVersion(int16_t v)   what GetVersion answers
//   void ScriptedHoldCommands(int hold)  nonzero: every command waits until released by 0
//   int ScriptedHeldCommands(void)       how many commands are waiting now
//   int ScriptedThreads(void)            the latest count SetThreads was given, 0 before any;
//                                        while a command is held, the holder's latest count
//                                        (LZH, ZIP and ARJ have the optional SetThreads; CAB not)
//   int ScriptedCommandThreads(void)     the count SetThreads had given the process whose
//                                        command began last, when it began (0: none yet)
//   int ScriptedCallCount(void)
//   int ScriptedCall(int i, char* buffer, int size)
//                                        call i as text, zero-terminated, cut to size:
//                                        "GetRunning", "CheckArchive 0 PATH", "SetBackGroundMode
//                                        -1", "GetVersion", "Command LINE"; returns its full length
//
// UNZIP.DLL in scriptedNoCommandDir() lacks its command symbol (UnZip), for the binding's tests.

#include "check/archiver.h"
#include "scripted_faults.h"
#include "tests/support/paths.h"
#include <QLibrary>
#include <QStringList>
#include <stdexcept>

inline QString scriptedDir() {
    return buildDir() + QStringLiteral("/tests/check/scripted");
}
inline QString scriptedNoCommandDir() {
    return buildDir() + QStringLiteral("/tests/check/scripted-nocommand");
}

struct ScriptedAnswer {
    int16_t check0 = 0;  // CheckArchive(path, 0): exactly 1 recognises a self-extractor
    int16_t check2 = 0;  // CheckArchive(path, 2): 0 failed, other values passed
    int16_t command = 0; // the result code of the test command
};

class ScriptedArchiver {
  public:
    explicit ScriptedArchiver(Format format, const QString& folder = scriptedDir())
        : lib_(folder + u'/' + QString::fromLatin1(kArchiverNames[format].file)) {
        if (!lib_.load()) throw std::runtime_error(lib_.errorString().toStdString());
        reset_ = resolve<void (*)()>("ScriptedReset");
        setAnswer_ = resolve<void (*)(const char*, int16_t, int16_t, int16_t)>("ScriptedSetAnswer");
        setFault_ = resolve<void (*)(const char*, int16_t)>("ScriptedSetFault");
        setBusy_ = resolve<void (*)(int16_t)>("ScriptedSetBusy");
        setTarget_ = resolve<void (*)(const char*)>("ScriptedSetTarget");
        setVersion_ = resolve<void (*)(int16_t)>("ScriptedSetVersion");
        hold_ = resolve<void (*)(int)>("ScriptedHoldCommands");
        held_ = resolve<int (*)()>("ScriptedHeldCommands");
        threads_ = resolve<int (*)()>("ScriptedThreads");
        commandThreads_ = resolve<int (*)()>("ScriptedCommandThreads");
        callCount_ = resolve<int (*)()>("ScriptedCallCount");
        call_ = resolve<int (*)(int, char*, int)>("ScriptedCall");
    }

    void reset() { reset_(); }
    void setAnswer(const QString& path, ScriptedAnswer a) {
        setAnswer_(path.toUtf8().constData(), a.check0, a.check2, a.command);
    }
    void setFault(const QString& path, ScriptedFault fault) {
        setFault_(path.toUtf8().constData(), int16_t(fault));
    }
    void setBusy(int16_t busy) { setBusy_(busy); }
    void setTarget(const QString& target) { setTarget_(target.toUtf8().constData()); }
    void setVersion(int16_t version) { setVersion_(version); }
    void holdCommands(bool hold) { hold_(hold ? 1 : 0); }
    int heldCommands() { return held_(); }
    int threads() { return threads_(); }
    int commandThreads() { return commandThreads_(); }
    QStringList calls() {
        QStringList list;
        for (int i = 0, n = callCount_(); i < n; ++i) {
            QByteArray text(call_(i, nullptr, 0) + 1, '\0');
            call_(i, text.data(), static_cast<int>(text.size()));
            list << QString::fromUtf8(text.constData());
        }
        return list;
    }

  private:
    template <typename F> F resolve(const char* name) {
        auto f = reinterpret_cast<F>(lib_.resolve(name));
        if (!f) throw std::runtime_error(name);
        return f;
    }

    QLibrary lib_;
    void (*reset_)();
    void (*setAnswer_)(const char*, int16_t, int16_t, int16_t);
    void (*setFault_)(const char*, int16_t);
    void (*setBusy_)(int16_t);
    void (*setTarget_)(const char*);
    void (*setVersion_)(int16_t);
    void (*hold_)(int);
    int (*held_)();
    int (*threads_)();
    int (*commandThreads_)();
    int (*callCount_)();
    int (*call_)(int, char*, int);
};
