#pragma once
// What the explorer page asks of the terminal manager. The terminals themselves plug in
// behind this; until then the page holds a manager with no terminals.

#include <QString>
#include <optional>

namespace pellara {

class TerminalManagerInterface {
public:
    virtual ~TerminalManagerInterface() = default;
    // A new terminal in `folder`, made active; its id. `followFolder` unset: the manager's
    // default rule (the first terminal follows the explorer's folder).
    virtual int add(const QString& folder, std::optional<bool> followFolder) = 0;
    virtual void rename(int terminal, const QString& name) = 0;
    // Text typed into the terminal as input.
    virtual void send(int terminal, const QString& text) = 0;
    virtual int count() const = 0;
    virtual int runningCount() const = 0;
};

// A manager with no terminals: adding one does nothing yet.
class NoTerminals : public TerminalManagerInterface {
public:
    int add(const QString&, std::optional<bool>) override { return -1; }
    void rename(int, const QString&) override { }
    void send(int, const QString&) override { }
    int count() const override { return 0; }
    int runningCount() const override { return 0; }
};

} // namespace pellara
