// The log list model: capacity, selection, clearing, and consistent model signals.
#include "check/log_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The text carries the order of adding, so a kept line shows how many were dropped before it.
QString numbered(int i) {
    return QStringLiteral("line %1").arg(i);
}

TEST(LogModel, FirstLineIsRowZeroAndSelected) {
    LogModel model;
    EXPECT_EQ(model.selectedRow(), -1);
    model.AddExec(QStringLiteral("[ /d/a.lzh ]"));
    EXPECT_EQ(model.count(), 1);
    EXPECT_EQ(model.selectedRow(), 0);
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(),
              QStringLiteral("[ /d/a.lzh ]"));
}

TEST(LogModel, KeepsTheNewestLinesUpToCapacity) {
    struct Row {
        int added;
        int count;
        int first; // number of the first line kept
    };
    const Row rows[] = {
        {30001, 30001, 0},
        {30002, 30002, 0},
        {30003, 30002, 1},
        {30010, 30002, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.added);
        LogModel model;
        for (int i = 0; i < row.added; ++i)
            model.AddExec(numbered(i));
        EXPECT_EQ(model.count(), row.count);
        EXPECT_EQ(model.rowCount(), row.count);
        EXPECT_EQ(model.line(0), numbered(row.first));
        EXPECT_EQ(model.line(model.count() - 1), numbered(row.added - 1));
        EXPECT_EQ(model.selectedRow(), row.count - 1) << "the newest line stays selected";
        EXPECT_EQ(model.dropped(), row.first) << "row 0 is the line numbered dropped()";
    }
}

// Lines appended in batches end as the same lines appended one by one, with one insertion (and
// at most one removal) a batch.
TEST(LogModel, BatchesKeepTheSameLines) {
    // Many small batches, a few large ones, and one that overflows the capacity by itself.
    for (const int batch : {7, 5000, LogModel::kCapacity + 3}) {
        SCOPED_TRACE(batch);
        LogModel single;
        LogModel batched;
        // The tester checks the whole model on every change: only for the few big batches.
        std::optional<QAbstractItemModelTester> tester;
        if (batch >= 5000)
            tester.emplace(&batched, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Attached before the first append, so it counts every insertion.
        QSignalSpy inserted(&batched, &QAbstractItemModel::rowsInserted);
        QStringList pending;
        const int total = LogModel::kCapacity + 10;
        for (int i = 0; i < total; ++i) {
            single.AddExec(numbered(i));
            pending << numbered(i);
            // The last batch is usually short and has to be flushed at the end: with 5000 a batch,
            // 30012 lines leave 12 over.
            if (pending.size() == batch || i == total - 1) {
                batched.append(pending);
                pending.clear();
            }
        }
        // The counts must agree before the lines are compared, or the loop could ask for rows that
        // batched lacks.
        ASSERT_EQ(batched.count(), single.count());
        for (int i = 0; i < single.count(); ++i)
            ASSERT_EQ(batched.line(i), single.line(i)) << i;
        EXPECT_EQ(batched.selectedRow(), single.selectedRow());
        EXPECT_EQ(batched.dropped(), single.dropped());
        // Total divided by batch, rounded up: 30012 lines make 7 insertions at 5000 a batch and 2
        // at 30005, so a batch larger than the capacity still inserts once.
        EXPECT_EQ(inserted.count(), (total + batch - 1) / batch);
    }
}

TEST(LogModel, SignalsStayConsistentPastCapacity) {
    LogModel model;
    // Filled before the tester and the spies are attached, which spares a whole-model check for
    // each line and leaves the spies counting just the two appends at capacity.
    for (int i = 0; i < LogModel::kCapacity; ++i)
        model.AddExec(numbered(i));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy selected(&model, &LogModel::selectedRowChanged);
    model.AddExec(QStringLiteral("newest"));
    model.AddExec(QStringLiteral("newer still"));
    EXPECT_EQ(removed.count(), 2);
    // The selected row has the same number before and after each append, yet the signal is
    // expected each time, because a different line now stands there. The assertion also guards
    // last(), which needs a non-empty list.
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected.last().at(0).toInt(), LogModel::kCapacity - 1);
    // The tester is still attached, so the signals of clearing and of the first append afterwards
    // are checked as well.
    model.clear();
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(model.selectedRow(), -1);
    model.AddExec(QStringLiteral("after clear"));
    EXPECT_EQ(model.selectedRow(), 0);
}

} // namespace
