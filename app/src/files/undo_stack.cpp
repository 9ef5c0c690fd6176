#include "files/undo_stack.h"

#include "core/async.h"
#include "files/file_ops.h"
#include "files/run_in_order.h"
#include "platform/system_layer.h"

#include <QCoreApplication>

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
    if (_entries.size() >= capacity)
        _entries.removeFirst();
    _entries.append(steps);
}

QFuture<QString> UndoStack::undo()
{
    if (_entries.isEmpty())
        return readyFuture(QString());
    const QList<UndoStep> steps = _entries.takeLast();
    QString message;
    if (steps.size() == 1) {
        const UndoStep& only = steps.first();
        message = QStringLiteral("Desfeito: ") + baseName(only.before.value_or(only.after));
    } else {
        message = QStringLiteral("Desfeito: %1 itens").arg(steps.size());
    }
    auto reverse = [steps](qsizetype i) -> QFuture<void> {
        const UndoStep& step = steps.at(steps.size() - 1 - i);
        const SystemLayer& system = systemLayer();
        if (!step.before)
            return system.trash(step.after).then([](const std::optional<QString>&) {});
        if (step.trashed)
            return system.untrash(step.after, *step.before);
        return system.move(step.after, *step.before);
    };
    return runInOrder(QCoreApplication::instance(), steps.size(), reverse).then([message] { return message; });
}

} // namespace pellara
