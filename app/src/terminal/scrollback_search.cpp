/*
 * Finds the needle's occurrences in a terminal's logical lines and keeps them in screen order, up
 * to maxMatches. refresh() rebuilds the list from the emulator, while the stepping methods and
 * inMatch() work on that list alone. A new needle or changed terminal content therefore shows no
 * effect until refresh() runs again.
 */
#include "terminal/scrollback_search.h"

#include <algorithm>

namespace pellara {

void ScrollbackSearch::clear()
{
    _needle.clear();
    _matches.clear();
    _current = -1;
}

void ScrollbackSearch::refresh(const TerminalEmulator& terminal)
{
    const std::optional<TerminalRange> was = current();
    _matches.clear();
    _current = -1;
    if (_needle.isEmpty())
        return;
    for (int l = 0; l < terminal.lineCount() && int(_matches.size()) < maxMatches;) {
        const LogicalLine line = logicalLineFrom(terminal, l);
        // The search resumes after the whole match, so matches never overlap: "aa" is found once
        // in "aaa".
        for (qsizetype at = line.text.indexOf(_needle, 0, Qt::CaseInsensitive); at >= 0;
             at = line.text.indexOf(_needle, at + _needle.size(), Qt::CaseInsensitive)) {
            _matches.push_back(line.range(at, at + _needle.size()));
            if (int(_matches.size()) >= maxMatches)
                break;
        }
        // Jumps over the rows this logical line covered; the max with l makes the loop advance in
        // any case.
        l = std::max(line.last, l) + 1;
    }
    if (_matches.empty())
        return;
    if (!was) {
        _current = int(_matches.size()) - 1;
        return;
    }
    // The last match that starts at or before the old one.
    const auto after = std::upper_bound(_matches.begin(), _matches.end(), was->from,
        [](TerminalPoint p, const TerminalRange& m) { return p < m.from; });
    _current = after == _matches.begin() ? 0 : int(after - _matches.begin()) - 1;
}

std::optional<TerminalRange> ScrollbackSearch::current() const
{
    if (_current < 0 || _current >= int(_matches.size()))
        return std::nullopt;
    return _matches[size_t(_current)];
}

void ScrollbackSearch::next()
{
    if (_matches.empty())
        return;
    _current = _current <= 0 ? int(_matches.size()) - 1 : _current - 1;
}

void ScrollbackSearch::previous()
{
    if (_matches.empty())
        return;
    _current = _current + 1 >= int(_matches.size()) ? 0 : _current + 1;
}

bool ScrollbackSearch::inMatch(TerminalPoint p) const
{
    const auto after = std::upper_bound(
        _matches.begin(), _matches.end(), p, [](TerminalPoint q, const TerminalRange& m) { return q < m.from; });
    return after != _matches.begin() && std::prev(after)->contains(p);
}

} // namespace pellara
