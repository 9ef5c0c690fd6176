#pragma once
// The expandable tree of one files pane: which folders are open, their children as last
// loaded, and the depth of every entry of the last flattened list.

#include "core/file_entry.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

template <typename T> class QPromise;

namespace pellara {

class TreeExpansion : public QObject {
    Q_OBJECT
public:
    using Loader = std::function<QFuture<QList<FileEntry>>(const QString& path)>;

    TreeExpansion(Loader loader, std::function<void()> changed, QObject* parent = nullptr);

    bool isOpen(const FileEntry& entry) const;
    int depthOf(const FileEntry& entry) const;
    // Opens a closed folder (loading its children; a failed load opens it empty) or closes
    // an open one with every open folder below it. Files do nothing.
    QFuture<void> toggle(const FileEntry& entry);
    // The listing with open folders' children right under them, depth first.
    QList<FileEntry> flatten(const QList<FileEntry>& listing, bool showHidden);
    // Reloads every open folder, one at a time; a folder whose reload fails is closed.
    QFuture<void> refresh();

    QStringList openFolders() const { return _order; }

private:
    void _walk(const QList<FileEntry>& entries, int depth, bool showHidden, QList<FileEntry>& out, QSet<QString>& seen);
    void _store(const QString& path, QList<FileEntry> children);
    void _close(const QString& path);
    void _changed();
    QCoro::Task<> _reload(std::shared_ptr<QPromise<void>> done);

    Loader _loader;
    std::function<void()> _onChange;
    QStringList _order; // open folders, in the order they were opened
    QHash<QString, QList<FileEntry>> _children; // open folder → children
    QHash<QString, int> _depths;
    QSet<QString> _loading;
};

} // namespace pellara
