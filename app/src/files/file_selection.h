#pragma once
// The explorer page's one selection, by absolute path, with the anchor of Shift ranges.

#include "core/file_entry.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <optional>

namespace pellara {

class FileSelection : public QObject {
    Q_OBJECT
public:
    explicit FileSelection(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    // The mouse and keyboard rule: a range from the anchor, a toggle, or the entry alone.
    void click(const QList<FileEntry>& list, const FileEntry& entry, bool range, bool toggle = false);
    // Exactly these paths; the anchor becomes the last one.
    void set(const QStringList& paths);
    void clear();

    bool contains(const FileEntry& entry) const { return _set.contains(entry.path); }
    bool containsPath(const QString& path) const { return _set.contains(path); }
    QList<FileEntry> of(const QList<FileEntry>& list) const;
    std::optional<FileEntry> single(const QList<FileEntry>& list) const;

    // Insertion order.
    const QStringList& paths() const { return _paths; }
    const std::optional<QString>& anchor() const { return _anchor; }
    const std::optional<FileEntry>& lastClicked() const { return _lastClicked; }
    bool isEmpty() const { return _paths.isEmpty(); }

Q_SIGNALS:
    void changed();

private:
    void _assign(QStringList paths);

    QStringList _paths;
    QSet<QString> _set;
    std::optional<QString> _anchor;
    std::optional<FileEntry> _lastClicked;
};

} // namespace pellara
