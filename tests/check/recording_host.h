#pragma once
// A check host for tests: keeps the log lines, the busy messages, the results and the order of
// the driver's other calls, and lets a test act when the driver yields before entry i or writes a
// line; gives the driver further rounds of entries.
#include "check/check_host.h"
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

class RecordingHost : public CheckHost {
  public:
    void AddExec(const QString& line) override {
        lines << line;
        if (onLine) onLine(line);
    }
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
    QStringList nextEntries() override {
        events << QStringLiteral("next");
        if (rounds.empty()) return {};
        QStringList next = rounds.front();
        rounds.pop_front();
        return next;
    }
    void showBusy(const QString& text) override {
        busy << text;
        lines << QStringLiteral("(busy box) ") + text; // keeps its place among the lines
    }

    QStringList lines;
    QStringList events;
    QStringList busy;
    std::vector<ArchiveResult> results;
    std::function<void(int entry)> onYield;
    std::function<void(const QString& line)> onLine;
    std::deque<QStringList> rounds; // what nextEntries gives, round by round

  private:
    int scrolled = -1;
};
