#pragma once
// The undo history: one per process, shared by every tab and pane, kept only in memory.
// Each entry holds the steps of one user operation; at most 50 entries are kept.

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

namespace pellara {

// One reversible change: where the item was (none when it did not exist before: created or
// copied) and where it is now. `trashed` marks a move into the Trash, whose undo also drops
// the item's Trash record.
struct UndoStep {
    std::optional<QString> before;
    QString after;
    bool trashed = false;

    bool operator==(const UndoStep&) const = default;
};

class UndoStack {
public:
    static constexpr qsizetype capacity = 50;

    static UndoStack& instance();
    UndoStack() = default;

    // Adds one entry; an empty list adds nothing, and the oldest entry goes when 50 are held.
    void push(const QList<UndoStep>& steps);
    // Adds one completed step of `operation` (not 0): to the newest entry when that entry is
    // the operation's own, else as a new entry. So what a running operation has done is
    // undoable step by step, whatever ends it.
    void record(quint64 operation, const UndoStep& step);
    // Reverses the newest entry, newest step first, and gives the message to show.
    // The entry is gone even when a step fails; the steps already reversed stay reversed.
    QCoro::Task<QString> undo();
    // The steps of the newest entry when it is `operation`'s (not 0), else none.
    qsizetype newestStepsOf(quint64 operation) const;
    bool isEmpty() const { return _entries.isEmpty(); }
    qsizetype size() const { return _entries.size(); }
    const QList<QList<UndoStep>>& entries() const { return _entries; }

private:
    QList<QList<UndoStep>> _entries;
    QList<quint64> _owners; // the operation of each entry, 0 for a whole push
};

} // namespace pellara
