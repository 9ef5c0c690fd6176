#pragma once
// Links in a terminal: the hyperlinks a program marks (OSC 8) and the web and file addresses
// in the text, found across the rows a long line wrapped over. Only http, https and file
// links open: a link comes from whatever a program printed, and no other scheme may start
// a program.

#include "terminal/terminal_lines.h"

#include <QUrl>
#include <optional>
#include <vector>

namespace pellara {

struct TerminalLink {
    TerminalRange range;
    QUrl url;
};

bool openableLink(const QUrl& url);
// The addresses written in the line's text (http://, https://, file://), closing punctuation
// left out.
std::vector<TerminalLink> linksIn(const LogicalLine& line);
// The openable link over the cell: a marked hyperlink first, else an address in the text.
std::optional<TerminalLink> linkAt(const TerminalEmulator& terminal, TerminalPoint point);

} // namespace pellara
