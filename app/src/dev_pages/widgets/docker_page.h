#pragma once
// The Docker screen: the virtual disk's space, Docker's own report by category, images,
// volumes and build cache, with prune and reset after confirmation. It draws DockerState.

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

    // "pending", "message" or "list".
    QString shownState() const;
    QString message() const;
    bool slowHintShown() const;
    QList<InfoRow*> rows() const;
    PageButton* pruneButton() const { return _prune; }
    PageButton* resetButton() const { return _reset; }

    void _confirmPrune();
    void _confirmReset();

private:
    void _render();

    DockerState& _state;
    QLabel* _slowHint;
    QTimer _slowTimer;
    PageFrame* _frame;
    PageButton* _prune = nullptr;
    PageButton* _reset = nullptr;
};

} // namespace pellara
