#pragma once
// The application's own clipboard of copied or cut paths: one per process, shared by every
// tab and pane, kept only in memory and unrelated to the desktop's clipboard.

#include <QObject>
#include <QStringList>

namespace pellara {

class FileClipboard : public QObject {
    Q_OBJECT
public:
    static FileClipboard& instance();
    FileClipboard() = default;

    const QStringList& paths() const { return _paths; }
    // Whether the paths were cut (to be moved) rather than copied.
    bool cut() const { return _cut; }
    bool hasPaths() const { return !_paths.isEmpty(); }

    void set(const QStringList& paths, bool cut);
    // Drops these paths (those pasted after a cut).
    void remove(const QStringList& paths);

Q_SIGNALS:
    void changed();

private:
    QStringList _paths;
    bool _cut = false;
};

} // namespace pellara
