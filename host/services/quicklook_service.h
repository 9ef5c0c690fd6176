#pragma once
// The host's end of "tech.pellara.explorer/quicklook" without its window: icon and
// thumbnail PNGs, "airdrop" (not available here), and "preview" handed to the function the
// host gives (its panel). The caller installs handler() on its channel end and removes it
// before the service goes away.

#include "platform/method_result.h"

#include <QStringList>
#include <QThreadPool>
#include <functional>

namespace host {

class QuickLookService {
public:
    // Shows `paths` from `index` on; false when nothing could be shown.
    using Preview = std::function<bool(const QStringList& paths, int index)>;

    explicit QuickLookService(Preview preview);
    // Waits for the thumbnails being made.
    ~QuickLookService();
    QuickLookService(const QuickLookService&) = delete;
    QuickLookService& operator=(const QuickLookService&) = delete;

    // Runs on the UI thread (icons are drawn there); thumbnails are made on a pool of their own.
    pellara::MethodHandler handler();

private:
    Preview _preview;
    QThreadPool _thumbnails;
};

} // namespace host
