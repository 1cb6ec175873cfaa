#pragma once
// The lines of the log list lstExec: at most 30 002 while a run adds lines, the oldest dropped
// first, the newest selected. The window shows it in a list view; the copy and save commands read
// it through count() and line(). Lives on the user-interface thread like any model.

#include "check/log_sink.h"
#include <QAbstractListModel>
#include <deque>

class LogModel : public QAbstractListModel, public LogSink {
    Q_OBJECT
  public:
    static constexpr int kCapacity = 30002;

    using QAbstractListModel::QAbstractListModel;

    // Appends a line and selects it; past the capacity the first line goes first.
    void AddExec(const QString& line) override;
    // The same for many lines at once, as one insertion (a run's lines come in batches).
    void append(const QStringList& lines);
    void clear();
    int count() const { return static_cast<int>(lines_.size()); }
    const QString& line(int i) const { return lines_[static_cast<size_t>(i)]; }
    // The selected line: the newest one, or -1 when the list is empty.
    int selectedRow() const { return selected_; }
    // The lines dropped past the capacity since the list was last emptied: row r holds the line
    // added (r + dropped())-th since then, counting from 0.
    qsizetype dropped() const { return dropped_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  signals:
    void selectedRowChanged(int row);

  private:
    std::deque<QString> lines_; // deque: dropping the first line is as cheap as appending
    int selected_ = -1;
    qsizetype dropped_ = 0;
};
