#pragma once
// The Trash page's state: every item in the user's Trash folders, newest deletion first, and
// restoring, removing for good and emptying, each ending with a reload. Process-wide, so an
// action keeps going while the page is rebuilt.

#include "core/latest_load.h"
#include "platform/system_trash.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>

namespace pellara {

// Newest deletion first, items without a readable date last; equal dates by name.
void sortForTrash(QList<TrashedItem>& items);

class TrashPageState : public QObject {
    Q_OBJECT
public:
    explicit TrashPageState(QObject* parent = nullptr);
    static TrashPageState& instance();

    // The page was built: read the Trash again.
    void open() { load(); }
    void load();

    LoadState state() const { return _load.state; }
    const QString& error() const { return _load.error; }
    const QList<TrashedItem>& items() const { return _items; }
    // The Trash folders that could not be read, a sentence each.
    const QStringList& problems() const { return _problems; }
    // An action is under way.
    bool busy() const { return _running > 0; }

    // One item after the other; the first failure is said beside the count of those done.
    QCoro::Task<> restore(QList<TrashedItem> items);
    QCoro::Task<> erase(QList<TrashedItem> items);
    QCoro::Task<> empty();

Q_SIGNALS:
    void changed();
    void said(const QString& text);

private:
    // Runs `step` for each item, then says `done(count, an item done)` (and the first failure)
    // and reloads.
    template <typename Step, typename Done> QCoro::Task<> _each(QList<TrashedItem> items, Step step, Done done);
    void _finish(const QString& text);

    LoadSlot _load;
    QList<TrashedItem> _items;
    QStringList _problems;
    int _running = 0;
};

} // namespace pellara
