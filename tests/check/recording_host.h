#pragma once
// A check host for tests: keeps the log lines, the busy messages, the results and the order of
// the driver's other calls, and lets a test act when the driver yields before entry i.
#include "check/check_host.h"
#include <QStringList>
#include <functional>
#include <vector>

class RecordingHost : public CheckHost {
  public:
    void AddExec(const QString& line) override { lines << line; }
    void clearLog() override {
        lines.clear();
        events << QStringLiteral("clear");
    }
    void selectAllEntries() override { events << QStringLiteral("select all"); }
    void scrollToEntry(int i) override {
        scrolled = i;
        events << QStringLiteral("scroll %1").arg(i);
    }
    void yieldToEvents() override {
        events << QStringLiteral("yield");
        if (onYield) onYield(scrolled);
    }
    void entryChecked(int i, int16_t verdict) override {
        events << QStringLiteral("checked %1 %2").arg(i).arg(verdict);
    }
    void entryUnchecked(int i) override { events << QStringLiteral("unchecked %1").arg(i); }
    void archiveReported(int i, const ArchiveResult& result) override {
        events << QStringLiteral("result %1").arg(i);
        results.push_back(result);
    }
    void removePassedEntries() override { events << QStringLiteral("remove passed"); }
    void showBusy(const QString& text) override {
        busy << text;
        lines << QStringLiteral("(busy box) ") + text; // keeps its place among the lines
    }

    QStringList lines;
    QStringList events;
    QStringList busy;
    std::vector<ArchiveResult> results;
    std::function<void(int entry)> onYield;

  private:
    int scrolled = -1;
};
