/*
 * The undo history sits in two parallel lists, the entries and the operation that owns each, so
 * each append or removal changes both. Steps come in as a whole through push or one by one through
 * record, and undo awaits their reversal through the system layer.
 */
#include "files/undo_stack.h"

#include "core/async.h"
#include "files/file_ops.h"
#include "platform/system_layer.h"

namespace pellara {

UndoStack& UndoStack::instance()
{
    static UndoStack stack;
    return stack;
}

void UndoStack::push(const QList<UndoStep>& steps)
{
    if (steps.isEmpty())
        return;
    if (_entries.size() >= capacity) {
        _entries.removeFirst();
        _owners.removeFirst();
    }
    _entries.append(steps);
    _owners.append(0);
}

void UndoStack::record(quint64 operation, const UndoStep& step)
{
    if (operation != 0 && !_owners.isEmpty() && _owners.last() == operation) {
        _entries.last().append(step);
        return;
    }
    push({ step });
    // push stored owner 0; naming the operation here lets its next record join this entry.
    _owners.last() = operation;
}

qsizetype UndoStack::newestStepsOf(quint64 operation) const
{
    return operation != 0 && !_owners.isEmpty() && _owners.last() == operation ? _entries.last().size() : 0;
}

QCoro::Task<QString> UndoStack::undo()
{
    if (_entries.isEmpty())
        co_return QString();
    // Taken off before the first co_await, so a push made meanwhile cannot disturb these steps.
    const QList<UndoStep> steps = _entries.takeLast();
    _owners.removeLast();
    QString message;
    if (steps.size() == 1) {
        const UndoStep& only = steps.first();
        message = QStringLiteral("Desfeito: ") + baseName(only.before.value_or(only.after));
    } else {
        message = QStringLiteral("Desfeito: %1 itens").arg(steps.size());
    }
    // Later steps can rest on earlier ones: after a to b and b to c, c must return to b before b
    // returns to a.
    for (qsizetype i = steps.size() - 1; i >= 0; --i) {
        const UndoStep step = steps.at(i);
        const SystemLayer& system = systemLayer();
        if (!step.before)
            co_await settled(system.trash(step.after));
        else if (step.trashed)
            co_await settled(system.untrash(step.after, *step.before));
        else
            co_await settled(system.move(step.after, *step.before));
    }
    co_return message;
}

} // namespace pellara
