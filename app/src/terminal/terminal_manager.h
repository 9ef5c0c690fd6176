#pragma once
// The ordered terminals of the explorer page: which one is active, which one follows the
// explorer's folder (at most one), and the program running in each, refreshed every 2 s
// while any terminal exists. Owns the sessions: closing a tab or disposing the manager ends
// its shell.

#include "terminal/terminal_manager_interface.h"
#include "terminal/terminal_session.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

namespace pellara {

struct TerminalTab {
    int id = -1;
    QPointer<TerminalSession> session; // owned by the manager
    QString folder;
    bool followFolder = false;
    std::optional<QString> program;
    std::optional<QString> customName;

    // customName, else the folder's last part ("/" for the root), prefixed by "program · ".
    QString title() const;
};

class TerminalManager : public QObject, public TerminalManagerInterface {
    Q_OBJECT
public:
    explicit TerminalManager(QObject* parent = nullptr);
    ~TerminalManager() override;

    QList<TerminalTab*> tabs() const;
    int activeIndex() const;
    TerminalTab* active() const;
    TerminalTab* follower() const;
    TerminalTab* tab(int id) const;
    bool contains(const TerminalTab* tab) const;
    int indexOf(const TerminalTab* tab) const;
    bool refreshing() const { return _refreshTimer.isActive(); }

    TerminalTab& addTab(const QString& folder, std::optional<bool> followFolder = std::nullopt);
    void close(TerminalTab* tab);
    void rename(TerminalTab* tab, const QString& text);
    // Makes `tab` the active one; nothing when it is gone or already active.
    void select(TerminalTab* tab);
    void toggleFollow(TerminalTab* tab, const QString& folder);
    // The explorer's folder changed: the follower goes there when it can.
    void follow(const QString& folder);
    void refreshPrograms();
    // Ends every shell; the manager is empty afterwards.
    void dispose();

    // TerminalManagerInterface
    int add(const QString& folder, std::optional<bool> followFolder) override;
    void rename(int terminal, const QString& name) override;
    void send(int terminal, const QString& text) override;
    int count() const override { return int(_tabs.size()); }
    int runningCount() const override;

Q_SIGNALS:
    void changed();

private:
    std::vector<std::unique_ptr<TerminalTab>> _tabs;
    int _active = 0;
    int _nextId = 0;
    QTimer _refreshTimer;
};

} // namespace pellara
