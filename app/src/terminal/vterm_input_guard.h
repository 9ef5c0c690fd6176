#pragma once
// What the program's output may not hand to libvterm 0.1 as it stands. The guard follows the
// byte stream as libvterm reads it (escape sequences, control strings and UTF-8, across
// writes) and rewrites the few sequences libvterm mishandles or lacks; on the way it notes the
// modes that decide whether plain lines scroll the whole screen.

#include <QByteArray>
#include <QtGlobal>

namespace pellara {

class VtermInputGuard {
public:
    struct Modes {
        bool autowrap = true;
        bool origin = false;
        bool sideMargins = false;
        bool fullScrollRegion = true;
    };

    // The attributes libvterm 0.1 does not keep. The guard carries them in libvterm's font
    // attribute (SGR 10-19, which nothing here draws): font 0 is none of them, fonts 1-9 name
    // the pens of extras in use, reassigned oldest first.
    struct Extras {
        bool faint = false;
        bool conceal = false;
        bool overline = false;
        quint8 underlineStyle = 0; // 0: libvterm's own; dotted or dashed otherwise
        qint16 underlineColor = -1; // an xterm colour index, -1 the text's colour
        bool operator==(const Extras&) const = default;
    };
    static constexpr quint8 dottedUnderline = 4;
    static constexpr quint8 dashedUnderline = 5;
    static constexpr int extrasSlots = 9;

    explicit VtermInputGuard(int rows)
        : _rows(rows)
    {
    }

    // The bytes libvterm may read for `bytes`, the next piece of the stream.
    QByteArray guard(const QByteArray& bytes);

    // The screen's height, which decides whether a scroll region is the whole screen.
    void setRows(int rows) { _rows = rows; }
    const Modes& modes() const { return _modes; }
    // The extras carried by a cell's font attribute.
    Extras extras(int font) const { return font >= 1 && font <= extrasSlots ? _slots[font - 1] : Extras {}; }
    // Outside every escape sequence and control string.
    bool idle() const { return _csi == CsiScan::none; }

private:
    QByteArray _noteCsi(char final);
    QByteArray _sgr();
    int _slotOf(const Extras& extras);
    struct Saved {
        char g0 = 'B', g1 = 'B';
        bool shifted = false;
        Extras extras;
    };
    void _saveCursor() { _saved = Saved { _g0, _g1, _shifted, _extras }; }
    QByteArray _restoreCursor();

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
    int _scrollTop = 1; // the scroll region's first row, counted from 1
    bool _allow132 = false; // DECSET 40: the 80/132-column switch is honoured
    char _g0 = 'B', _g1 = 'B'; // designated character sets
    bool _shifted = false; // SO: G1 in use
    Saved _saved;
    Extras _extras; // the pen's now
    Extras _slots[extrasSlots];
    int _nextSlot = 0;
};

} // namespace pellara
