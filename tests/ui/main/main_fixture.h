#pragma once
// What the main window's tests share: a window over a temporary settings file and a scripted
// prompter, a work folder for archives, and readable failure messages for texts.

#include "app/settings.h"
#include "app/settings_store.h"
#include "tests/support/fake_prompter.h"
#include "ui/main/frm_main.h"
#include "ui/main/source_browser.h"
#include "ui/widgets/folder_list.h"
#include "ui/widgets/twips.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Handles events until the condition holds; false after 10 s.
template <typename F> bool waitFor(F condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(1);
    }
    return true;
}

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline std::ostream& operator<<(std::ostream& os, const TwipsRect& r) {
    return os << '{' << r.left << ", " << r.top << ", " << r.width << ", " << r.height << '}';
}

class MainFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        QDir(temp.path()).mkpath("work");
        QDir(temp.path()).mkpath("nolibs");
        store = std::make_unique<SettingsStore>(iniPath());
    }
    void TearDown() override { window.reset(); }

    QString iniPath() const { return temp.filePath("TESSAR.INI"); }
    QString workDir() const { return QDir::cleanPath(temp.filePath("work")); }
    // A file in the work folder, with some bytes in it.
    QString makeFile(const QString& name, const QByteArray& bytes = "x") const {
        const QString path = workDir() + u'/' + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // A window loaded with the files as its command line; libraries from `archiverFolder`
    // (none by default). The store is re-read, as a new start would.
    frmMain& start(const QStringList& files = {}, const QString& archiverFolder = QString()) {
        window.reset();
        store = std::make_unique<SettingsStore>(iniPath());
        settings = Settings();
        window = std::make_unique<frmMain>(settings, *store, prompter,
                                           archiverFolder.isEmpty() ? temp.filePath("nolibs")
                                                                    : archiverFolder);
        window->load(files);
        return *window;
    }
    // Opens the work folder in the window's browser.
    void browseWork() { window->pnlLeft->dlbDirIn->setPath(workDir()); }

    QStringList entries() const {
        QStringList list;
        for (int i = 0; i < window->pnlLeft->ltbKaitouIn->count(); ++i)
            list << window->pnlLeft->ltbKaitouIn->item(i)->text();
        return list;
    }

    QTemporaryDir temp;
    std::unique_ptr<SettingsStore> store;
    Settings settings;
    FakePrompter prompter;
    std::unique_ptr<frmMain> window;
};
