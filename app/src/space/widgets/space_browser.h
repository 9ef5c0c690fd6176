#pragma once
// The space browser: a folder's items by the space they take, largest first, filled in as du
// measures them; rows of folders open, "Pasta acima" goes up, and for this computer "Abrir
// no Explorer" shows the folder in the files section. It draws a SpaceBrowserState.

#include "space/space_browser_state.h"
#include "ui/folder_browser_frame.h"

#include <QPointer>
#include <functional>

namespace pellara {

class PillButton;

class SpaceBrowser : public FolderBrowserFrame {
    Q_OBJECT
public:
    SpaceBrowser(SpaceBrowserState& state, std::function<void()> back, std::function<void(const QString&)> navigate,
        QWidget* parent = nullptr);

    PillButton* explorerButton() const { return _explorer; }
    bool measuringShown() const;

protected:
    void backRequested() override;
    void upRequested() override;
    void refreshRequested() override;

private:
    void _render();

    QPointer<SpaceBrowserState> _state;
    std::function<void()> _back;
    std::function<void(const QString&)> _navigate;
    PillButton* _explorer = nullptr;
    QWidget* _measuring;
};

} // namespace pellara
