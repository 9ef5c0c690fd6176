/*
 * Answers the quicklook channel through the service, which calls back into _preview to show files
 * in a panel reused between previews.
 */
#include "quicklook_channel.h"

#include "platform/channels.h"
#include "platform/method_channel.h"

namespace host {

using pellara::MethodChannel;

QuickLookChannel::QuickLookChannel(QWidget* window)
    : _window(window)
    , _service([this](const QStringList& paths, int index) { return _preview(paths, index); })
{
    MethodChannel(pellara::channels::quicklook, MethodChannel::End::host).setMethodCallHandler(_service.handler());
}

QuickLookChannel::~QuickLookChannel()
{
    // The handler comes from _service, so it is removed before that member is destroyed.
    MethodChannel(pellara::channels::quicklook, MethodChannel::End::host).setMethodCallHandler({});
}

bool QuickLookChannel::_preview(const QStringList& paths, int index)
{
    if (!_window)
        return false;
    // Also true after a panel was destroyed.
    if (!_panel)
        _panel = new PreviewPanel(_window);
    _panel->showItems(paths, index);
    return true;
}

} // namespace host
