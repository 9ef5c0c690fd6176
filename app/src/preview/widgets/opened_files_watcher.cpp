/*
 * Registers for opened files once the event loop runs, then handles each batch in order. PDFs,
 * told by their extension alone, go to the reader and folders to the callback.
 */
#include "preview/widgets/opened_files_watcher.h"

#include "pdf/widgets/pdf_reader_page.h"
#include "platform/system_layer.h"

#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace pellara {

OpenedFilesWatcher::OpenedFilesWatcher(QWidget* page, OpenFolder openFolder, QObject* parent)
    : QObject(parent)
    , _page(page)
    , _openFolder(std::move(openFolder))
{
    // After the first frame, once: batches reach this watcher only while it lives.
    QTimer::singleShot(0, this, [this] {
        // The guarded pointer turns a batch that arrives after this object's destruction into a
        // no-op.
        QPointer<OpenedFilesWatcher> self(this);
        systemLayer().onFilesOpened([self](const QStringList& paths) {
            if (self)
                self->_open(paths);
        });
    });
}

void OpenedFilesWatcher::_open(const QStringList& paths)
{
    // The first batch uses up the flag even if it holds no folder. Given a.pdf, /x and /y, folder
    // /x gets true and /y false.
    bool first = std::exchange(_firstBatch, false);
    for (const QString& path : paths) {
        if (!_page)
            return;
        if (path.toLower().endsWith(QLatin1String(".pdf"))) {
            openPdfReader(_page, path.section(QLatin1Char('/'), -1), std::nullopt, path);
        } else if (_openFolder && QFileInfo(path).isDir()) {
            _openFolder(path, std::exchange(first, false));
        }
    }
}

} // namespace pellara

#include "moc_opened_files_watcher.cpp"
