#include "check/log_model.h"

#include <algorithm>

void LogModel::AddExec(const QString& line) {
    append(QStringList{line});
}

// The selected line is always the last one: the list cannot be clicked during a run.
void LogModel::append(const QStringList& lines) {
    if (lines.isEmpty()) return;
    const qsizetype kept = std::min<qsizetype>(lines.size(), kCapacity);
    const qsizetype drop = std::min<qsizetype>(count(), count() + kept - kCapacity);
    dropped_ += std::max<qsizetype>(drop, 0) + lines.size() - kept;
    if (drop > 0) {
        beginRemoveRows({}, 0, int(drop - 1));
        lines_.erase(lines_.begin(), lines_.begin() + drop);
        endRemoveRows();
    }
    const int first = count();
    beginInsertRows({}, first, first + int(kept) - 1);
    lines_.insert(lines_.end(), lines.end() - kept, lines.end());
    endInsertRows();
    selected_ = count() - 1;
    emit selectedRowChanged(selected_);
}

void LogModel::clear() {
    beginResetModel();
    lines_.clear();
    selected_ = -1;
    dropped_ = 0;
    endResetModel();
    emit selectedRowChanged(selected_);
}

int LogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant LogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    if (role == Qt::DisplayRole) return line(index.row());
    return {};
}
