#pragma once
// The host's end of "tech.pellara.explorer/quicklook": preview (the preview panel on the
// main window), airdrop (not available here), icon and thumbnail PNGs.

#include "linux/preview_panel.h"

#include <QPointer>
#include <QThreadPool>
#include <QWidget>

namespace host {

class QuickLookChannel {
public:
    // `window` is the main window; the panel is its child window. Not owned.
    explicit QuickLookChannel(QWidget* window);
    ~QuickLookChannel();

    // The panel, once a preview has made it.
    PreviewPanel* panel() const { return _panel; }

private:
    QPointer<QWidget> _window;
    QPointer<PreviewPanel> _panel;
    QThreadPool _thumbnails;
};

} // namespace host
