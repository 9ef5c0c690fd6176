#pragma once
// Paths handed to the application (command line, a second launch) wait here until App
// takes them over "tech.pellara.explorer/open": "available" tells App, "take" empties the list.

#include <QStringList>

namespace host {

class OpenedFiles {
public:
    static OpenedFiles& shared();

    // Installs the "take" handler; from now on add() tells App with "available".
    void attach();
    // Appends the paths; tells App when attached. Nothing is dropped except by "take".
    void add(const QStringList& paths);
    const QStringList& pending() const { return _pending; }

private:
    QStringList _pending;
    bool _attached = false;
};

} // namespace host
