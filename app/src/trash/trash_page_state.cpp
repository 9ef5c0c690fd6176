/*
 * Holds the list of trashed items for a page and runs the actions on it. Restoring and erasing go
 * through one shared loop that handles the items in turn; emptying is a single call. Each action
 * raises a running count, ends with a message and then reloads the list, whether it succeeded or
 * not. The coroutines check that the object still exists after each wait before touching it.
 */
#include "trash/trash_page_state.h"

#include "core/app_error.h"
#include "core/async.h"
#include "core/natural_order.h"
#include "platform/system_layer.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace pellara {

namespace {

QCoro::Task<TrashContents> readTrash()
{
    co_return co_await settled(systemLayer().contents());
}

QString quoted(const QString& name)
{
    return QStringLiteral("“") + name + QStringLiteral("”");
}

} // namespace

// Newest deletions come first, items without a valid date go last, and equal dates fall back to
// the natural order of names. Items deleted at 10:00, at 12:00 and with no date end up as 12:00,
// 10:00, no date.
void sortForTrash(QList<TrashedItem>& items)
{
    const NaturalOrder order;
    std::stable_sort(items.begin(), items.end(), [&](const TrashedItem& a, const TrashedItem& b) {
        if (a.deletedAt.isValid() != b.deletedAt.isValid())
            return a.deletedAt.isValid();
        if (a.deletedAt != b.deletedAt)
            return a.deletedAt > b.deletedAt;
        return order.compare(a.name(), b.name()) < 0;
    });
}

TrashPageState::TrashPageState(QObject* parent)
    : QObject(parent)
{
}

TrashPageState& TrashPageState::instance()
{
    // The application owns the object; the QPointer turns null when it is deleted, so a later call
    // makes a new one instead of returning a dangling reference.
    static QPointer<TrashPageState> state;
    if (!state)
        state = new TrashPageState(QCoreApplication::instance());
    return *state;
}

void TrashPageState::load()
{
    // The previous items stay in place while the read is pending and are replaced when it
    // succeeds.
    _load.state = LoadState::pending;
    Q_EMIT changed();
    detach(loadLatest(
        this, _load, readTrash(),
        [this](TrashContents contents) {
            sortForTrash(contents.items);
            _items = std::move(contents.items);
            _problems = std::move(contents.problems);
        },
        [this] { Q_EMIT changed(); }));
}

// Takes the items by value so that the coroutine's frame owns them: item and last point into that
// list across the waits.
template <typename Step, typename Done>
QCoro::Task<> TrashPageState::_each(QList<TrashedItem> items, Step step, Done done)
{
    QPointer self(this);
    ++_running;
    Q_EMIT changed();
    int count = 0;
    const TrashedItem* last = nullptr; // the latest item done: the one named when it is the only one
    QString failure;
    for (const TrashedItem& item : items) {
        try {
            co_await step(item);
            ++count;
            last = &item;
        } catch (...) {
            // Keeps the first error and goes on with the rest. If the second of three restores
            // fails, the message is "2 itens restaurados." followed by that error.
            if (failure.isEmpty())
                failure = errorText(std::current_exception());
        }
        if (!self)
            co_return;
    }
    // With no success, last is null and the text is just the error; an empty list gives no text,
    // so nothing is said but the list still reloads.
    QString text = last ? done(count, *last) : QString();
    if (!failure.isEmpty())
        text = text.isEmpty() ? failure : text + QStringLiteral(" ") + failure;
    // Lowered before _finish(), whose load() emits changed() and so announces the new count as
    // well.
    --_running;
    _finish(text);
}

void TrashPageState::_finish(const QString& text)
{
    if (!text.isEmpty())
        Q_EMIT said(text);
    load();
}

QCoro::Task<> TrashPageState::restore(QList<TrashedItem> items)
{
    return _each(
        std::move(items), [](const TrashedItem& item) { return settled(systemLayer().restore(item)); },
        [](int count, const TrashedItem& item) {
            return count == 1 ? quoted(item.name()) + QStringLiteral(" restaurado em ") + quoted(item.originalFolder())
                                    + QStringLiteral(".")
                              : QStringLiteral("%1 itens restaurados.").arg(count);
        });
}

QCoro::Task<> TrashPageState::erase(QList<TrashedItem> items)
{
    return _each(
        std::move(items), [](const TrashedItem& item) { return settled(systemLayer().erase(item)); },
        [](int count, const TrashedItem& item) {
            return count == 1 ? quoted(item.name()) + QStringLiteral(" excluído permanentemente.")
                              : QStringLiteral("%1 itens excluídos permanentemente.").arg(count);
        });
}

QCoro::Task<> TrashPageState::empty()
{
    QPointer self(this);
    ++_running;
    Q_EMIT changed();
    // Assumes success; the catch block replaces it with the error.
    QString text = QStringLiteral("Lixeira esvaziada.");
    try {
        co_await settled(systemLayer().empty());
    } catch (...) {
        text = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    --_running;
    _finish(text);
}

} // namespace pellara

#include "moc_trash_page_state.cpp"
