#pragma once
// The Docker screen: Docker's own report by category, images, volumes and build cache, with
// prune and build-cache prune after confirmation; Docker Desktop's virtual disk with its reset
// where there is one; what to run when the daemon is down. It draws DockerState.

#include <QList>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace pellara {

class DockerState;
class IconButton;
class InfoRow;
class PageButton;
class PageFrame;

class DockerPage : public QWidget {
    Q_OBJECT
public:
    // How long a load may take before the page says it is waiting for Docker.
    static inline int slowHintMs = 8000;

    DockerPage(DockerState& state, QWidget* parent = nullptr);

    // "pending", "message" (not installed, or a failure), "stopped" (the daemon does not
    // answer and there is no virtual disk) or "list".
    QString shownState() const;
    QString message() const;
    bool slowHintShown() const;
    QList<InfoRow*> rows() const;
    PageButton* pruneButton() const { return _prune; }
    // Null when there is no virtual disk.
    PageButton* resetButton() const { return _reset; }
    IconButton* pruneBuildCacheButton() const { return _pruneCache; }

    void _confirmPrune();
    void _confirmReset();
    void _confirmPruneBuildCache();

private:
    void _render();

    DockerState& _state;
    QLabel* _slowHint;
    QTimer _slowTimer;
    PageFrame* _frame;
    PageButton* _prune = nullptr;
    PageButton* _reset = nullptr;
    IconButton* _pruneCache = nullptr;
};

} // namespace pellara
