#pragma once
// What the explorer page asks of its terminals: add one in a folder, name it, type into it,
// count them. TerminalManager implements it; the page's state holds only this, so it is
// tested with a recording stand-in.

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

} // namespace pellara
