/*
 * Keeps the ordered list of terminals and announces changes through changed(). Tabs sit in _tabs
 * behind unique pointers, so a TerminalTab pointer stays valid while other tabs come and go;
 * methods that change a given tab look it up first and do nothing when it is gone. Each session is
 * a child of the manager and is disposed before it is deleted. addTab starts the refresh timer;
 * closing the last tab, or dispose, stops it.
 */
#include "terminal/terminal_manager.h"

#include <algorithm>

namespace pellara {

QString TerminalTab::title() const
{
    if (customName)
        return *customName;
    // The last section of "/" is empty, so the root is kept as it is; /home/ana gives ana, or vim
    // · ana while vim runs.
    const QString base = folder == QLatin1String("/") ? folder : folder.section(QLatin1Char('/'), -1);
    return program ? *program + QStringLiteral(" · ") + base : base;
}

TerminalManager::TerminalManager(QObject* parent)
    : QObject(parent)
{
    _refreshTimer.setInterval(2000);
    connect(&_refreshTimer, &QTimer::timeout, this, &TerminalManager::refreshPrograms);
}

TerminalManager::~TerminalManager()
{
    // Nobody is told: listeners may be going away with the page.
    blockSignals(true);
    dispose();
}

QList<TerminalTab*> TerminalManager::tabs() const
{
    QList<TerminalTab*> out;
    for (const auto& t : _tabs)
        out.append(t.get());
    return out;
}

int TerminalManager::activeIndex() const
{
    return _tabs.empty() ? 0 : std::clamp(_active, 0, int(_tabs.size()) - 1);
}

TerminalTab* TerminalManager::active() const
{
    return _tabs.empty() ? nullptr : _tabs[size_t(activeIndex())].get();
}

TerminalTab* TerminalManager::follower() const
{
    for (const auto& t : _tabs)
        if (t->followFolder)
            return t.get();
    return nullptr;
}

TerminalTab* TerminalManager::tab(int id) const
{
    for (const auto& t : _tabs)
        if (t->id == id)
            return t.get();
    return nullptr;
}

int TerminalManager::indexOf(const TerminalTab* tab) const
{
    for (size_t i = 0; i < _tabs.size(); ++i)
        if (_tabs[i].get() == tab)
            return int(i);
    return -1;
}

bool TerminalManager::contains(const TerminalTab* tab) const
{
    return tab && indexOf(tab) >= 0;
}

int TerminalManager::runningCount() const
{
    return int(std::count_if(_tabs.begin(), _tabs.end(), [](const auto& t) { return t->program.has_value(); }));
}

TerminalTab& TerminalManager::addTab(const QString& folder, std::optional<bool> followFolder)
{
    // Read before the tab is added: with the choice unset, a tab follows when the list was empty.
    // A new follower takes the role from the one before, which keeps at most one.
    const bool follows = followFolder.value_or(_tabs.empty());
    if (follows)
        for (auto& t : _tabs)
            t->followFolder = false;
    auto tab = std::make_unique<TerminalTab>();
    // Ids are not reused after a close, so an old id does not come to mean another tab.
    tab->id = _nextId++;
    tab->session = new TerminalSession(folder, 70, this);
    tab->folder = folder;
    tab->followFolder = follows;
    _tabs.push_back(std::move(tab));
    _active = int(_tabs.size()) - 1;
    if (!_refreshTimer.isActive())
        _refreshTimer.start();
    Q_EMIT changed();
    return *_tabs.back();
}

int TerminalManager::add(const QString& folder, std::optional<bool> followFolder)
{
    return addTab(folder, followFolder).id;
}

void TerminalManager::close(TerminalTab* tab)
{
    const int index = indexOf(tab);
    if (index < 0)
        return;
    std::unique_ptr<TerminalTab> removed = std::move(_tabs[size_t(index)]);
    _tabs.erase(_tabs.begin() + index);
    // Closing a tab to the left shifts the active one: with 2 active, closing 0 makes it 1, still
    // the same tab. Closing the active tab keeps the index, so its right neighbour takes over, or
    // the left one when it was last.
    if (index < _active || _active >= int(_tabs.size()))
        _active = std::max(0, _active - 1);
    if (removed->session) {
        removed->session->dispose();
        // Views may still hold it until they redraw.
        removed->session->deleteLater();
    }
    if (_tabs.empty())
        _refreshTimer.stop();
    Q_EMIT changed();
}

void TerminalManager::rename(TerminalTab* tab, const QString& text)
{
    if (!contains(tab))
        return;
    const QString name = text.trimmed();
    // Blank text takes the custom name away, and title() goes back to the program and folder.
    tab->customName = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    Q_EMIT changed();
}

void TerminalManager::rename(int terminal, const QString& name)
{
    rename(tab(terminal), name);
}

void TerminalManager::send(int terminal, const QString& text)
{
    if (TerminalTab* t = tab(terminal); t && t->session)
        t->session->send(text.toUtf8());
}

void TerminalManager::select(TerminalTab* tab)
{
    const int index = indexOf(tab);
    if (index < 0 || index == _active)
        return;
    _active = index;
    Q_EMIT changed();
}

void TerminalManager::toggleFollow(TerminalTab* tab, const QString& folder)
{
    if (!contains(tab))
        return;
    const bool value = !tab->followFolder;
    if (value)
        for (auto& t : _tabs)
            t->followFolder = false;
    tab->followFolder = value;
    Q_EMIT changed();
    // Turning it on also moves the shell at once if the session allows it; on a refusal the tab
    // stays the follower and keeps its old folder.
    if (value && tab->session && tab->session->follow(folder)) {
        tab->folder = folder;
        Q_EMIT changed();
    }
}

void TerminalManager::follow(const QString& folder)
{
    TerminalTab* tab = follower();
    if (!tab || !tab->session || !tab->session->follow(folder))
        return;
    tab->folder = folder;
    Q_EMIT changed();
}

void TerminalManager::refreshPrograms()
{
    bool anyChange = false;
    for (const auto& t : _tabs) {
        std::optional<QString> program;
        // An exited session is not asked, so its program is cleared. changed() goes out once after
        // the loop, and only for a real difference.
        if (t->session && !t->session->exited())
            program = t->session->foregroundProgram();
        if (program != t->program) {
            t->program = program;
            anyChange = true;
        }
    }
    if (anyChange)
        Q_EMIT changed();
}

void TerminalManager::dispose()
{
    _refreshTimer.stop();
    // Sessions are deleted on the spot here, while close() leaves that to the event loop. A second
    // call finds no tabs and emits nothing.
    for (auto& t : _tabs)
        if (t->session) {
            t->session->dispose();
            delete t->session;
        }
    const bool had = !_tabs.empty();
    _tabs.clear();
    if (had)
        Q_EMIT changed();
}

} // namespace pellara

#include "moc_terminal_manager.cpp"
