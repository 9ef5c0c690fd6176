#pragma once
// Takes the files the desktop asks the application to open (those waiting at start and each
// later batch): PDFs open in the reader, one window each, the last on top; folders open in a
// tab (`first` marks the first folder of the first batch, which may take the start tab);
// anything else is ignored.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace pellara {

class OpenedFilesWatcher : public QObject {
    Q_OBJECT
public:
    // `page` (not owned) hosts the reader windows; `openFolder` opens a folder in a tab.
    using OpenFolder = std::function<void(const QString& folder, bool first)>;
    OpenedFilesWatcher(QWidget* page, OpenFolder openFolder, QObject* parent = nullptr);

    // One batch, in order.
    void _open(const QStringList& paths);

private:
    QPointer<QWidget> _page;
    OpenFolder _openFolder;
    bool _firstBatch = true;
};

} // namespace pellara
