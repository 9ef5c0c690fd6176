#pragma once
// Takes the files the desktop asks the application to open (those waiting at start and each
// later batch): PDFs open in the reader, one window each, the last on top; folders open in a
// new tab; anything else is ignored.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace pellara {

class OpenedFilesWatcher : public QObject {
    Q_OBJECT
public:
    // `page` (not owned) hosts the reader windows; `openFolder` opens a folder in a tab.
    OpenedFilesWatcher(QWidget* page, std::function<void(const QString& folder)> openFolder, QObject* parent = nullptr);

    // One batch, in order.
    void _open(const QStringList& paths);

private:
    QPointer<QWidget> _page;
    std::function<void(const QString&)> _openFolder;
};

} // namespace pellara
