#pragma once
// What the program's output may not hand to libvterm 0.1 as it stands. The guard follows the
// byte stream as libvterm reads it (escape sequences, control strings and UTF-8, across
// writes) and rewrites the few sequences libvterm mishandles; on the way it notes the modes
// that decide whether plain lines scroll the whole screen.

#include <QByteArray>

namespace pellara {

class VtermInputGuard {
public:
    struct Modes {
        bool autowrap = true;
        bool origin = false;
        bool sideMargins = false;
        bool fullScrollRegion = true;
    };

    explicit VtermInputGuard(int rows)
        : _rows(rows)
    {
    }

    // The bytes libvterm may read for `bytes`, the next piece of the stream.
    QByteArray guard(const QByteArray& bytes);

    // The screen's height, which decides whether a scroll region is the whole screen.
    void setRows(int rows) { _rows = rows; }
    const Modes& modes() const { return _modes; }
    // Outside every escape sequence and control string.
    bool idle() const { return _csi == CsiScan::none; }

private:
    void _noteCsi(char final);

    int _rows;
    enum class CsiScan { none, escape, escapeIntermediate, arguments, controlString, controlStringEscape };
    CsiScan _csi = CsiScan::none;
    int _csiSeparators = 0;
    bool _csiIntermediate = false;
    char _escIntermediate = 0; // of an ESC sequence
    QByteArray _csiParams;
    int _utf8Left = 0; // continuation bytes still to come
    char32_t _utf8Code = 0;
    bool _repeatable = false; // the last thing drawn is surely a glyph at least one column wide
    Modes _modes;
};

} // namespace pellara
