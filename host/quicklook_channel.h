#pragma once
// The quicklook channel's host end on the main window: the service's answers, with
// "preview" shown in the preview panel, a child window made on the first preview.

#include "linux/preview_panel.h"
#include "services/quicklook_service.h"

#include <QPointer>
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
    bool _preview(const QStringList& paths, int index);

    QPointer<QWidget> _window;
    QPointer<PreviewPanel> _panel;
    QuickLookService _service;
};

} // namespace host
