#include "terminal/vterm_input_guard.h"

#include <QChar>
#include <QList>

#include <algorithm>
#include <cstdlib>

namespace pellara {

namespace {

// Whether libvterm 0.1 surely draws the code point as a glyph at least one column wide (its
// own width table is not exported): letters, digits, punctuation and symbols, less the Hangul
// vowel and final jamo it draws zero wide. Everything else counts as zero wide here.
bool drawnWide(char32_t c)
{
    if ((c >= 0x1160 && c <= 0x11ff) || (c >= 0xd7b0 && c <= 0xd7ff))
        return false;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

QByteArray VtermInputGuard::guard(const QByteArray& bytes)
{
    // Faults of libvterm 0.1 kept away from it, across writes:
    // - it overruns its argument array on a CSI sequence with more than 16 arguments: the
    //   arguments past the 16th are dropped;
    // - REP (CSI n b) repeats the last glyph by its width, forever when that is 0 (nothing
    //   drawn yet, or a zero-width character): unless the last thing drawn was surely a
    //   glyph at least one column wide, the sequence is turned into one libvterm ignores;
    // and what libvterm 0.1 lacks, added after the sequence it belongs to:
    // - DECALN (ESC # 8) fills the screen but keeps the margins and the cursor: both reset;
    // - DECCOLM (CSI ? 3 h/l, while DECSET 40 allows it) clears the screen and resets the
    //   margins (the width stays the view's);
    // - DECRC (ESC 8, CSI ? 1048/1049 l) restores the character sets saved with the cursor;
    // - the cursor-position report (CSI 6 n, CSI ? 6 n) counts from the scroll region's top
    //   in origin mode: it becomes CSI > 6 ; top $ n, which the emulator answers;
    // - SGR attributes libvterm does not keep (faint, concealed, overline, dotted and dashed
    //   underline, underline colour) are taken out and carried in the font attribute.
    // To know what was drawn it follows the stream as libvterm reads it: escape sequences,
    // control strings (OSC, DCS, APC, PM, SOS) and UTF-8.
    QByteArray out;
    bool copying = false; // `out` holds the input so far (only once something changed)
    const auto keep = [&](qsizetype upTo) {
        if (!copying) {
            out = bytes.left(upTo);
            copying = true;
        }
    };
    // The byte after an ESC, and what goes after it.
    const auto afterEscape = [this](unsigned char b) -> QByteArray {
        if (b == '[') {
            _csi = CsiScan::arguments;
            _csiSeparators = 0;
            _csiIntermediate = false;
            _csiParams.clear();
        } else if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_') {
            _csi = CsiScan::controlString;
        } else if (b >= 0x20 && b <= 0x2f) {
            _csi = CsiScan::escapeIntermediate;
            _escIntermediate = char(b);
        } else if (b == 'c') {
            _csi = CsiScan::none;
            // A full reset. The extras' pens stay: cells on screen may name them still.
            _modes = {};
            _repeatable = false;
            _scrollTop = 1;
            _allow132 = false;
            _g0 = _g1 = 'B';
            _shifted = false;
            _saved = {};
            _extras = {};
            return "\x1b[2 q"; // libvterm's reset cursor blinks; ours is a steady block
        } else if (b == 0x1b) {
            _csi = CsiScan::escape;
        } else {
            _csi = CsiScan::none;
            if (b == '7')
                _saveCursor();
            else if (b == '8')
                return _restoreCursor();
        }
        return {};
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char ch = bytes[i];
        const auto b = static_cast<unsigned char>(ch);
        bool drop = false;
        QByteArray instead; // for this byte
        QByteArray after; // after this byte
        if ((b == 0x0e || b == 0x0f) && _csi != CsiScan::controlString && _csi != CsiScan::controlStringEscape)
            _shifted = b == 0x0e; // SO, SI
        if (b == 0x18 || b == 0x1a) {
            _csi = CsiScan::none; // CAN, SUB: any sequence ends
            _utf8Left = 0;
        } else if (_csi != CsiScan::none && _csi != CsiScan::controlString && b != 0x1b && (b < 0x20 || b > 0x7e)) {
            // Inside an escape sequence, controls are carried out and other bytes skipped;
            // the sequence goes on.
        } else {
            switch (_csi) {
            case CsiScan::none:
                if (b == 0x1b) {
                    _csi = CsiScan::escape;
                    _utf8Left = 0;
                } else if (b < 0x20 || b == 0x7f) {
                    _utf8Left = 0;
                } else if (b < 0x80) {
                    _utf8Left = 0;
                    _repeatable = true;
                } else if (b >= 0xc2 && b <= 0xf4) {
                    _utf8Left = b < 0xe0 ? 1 : b < 0xf0 ? 2 : 3;
                    _utf8Code = b & (b < 0xe0 ? 0x1f : b < 0xf0 ? 0x0f : 0x07);
                } else if (b >= 0x80 && b <= 0xbf && _utf8Left > 0) {
                    _utf8Code = (_utf8Code << 6) | (b & 0x3f);
                    if (--_utf8Left == 0)
                        _repeatable = drawnWide(_utf8Code);
                } else {
                    _utf8Left = 0;
                    _repeatable = false; // malformed: whatever libvterm makes of it
                }
                break;
            case CsiScan::escape:
                after = afterEscape(b);
                break;
            case CsiScan::escapeIntermediate:
                if (b == 0x1b) {
                    _csi = CsiScan::escape;
                } else if (b == '[') {
                    // libvterm reads on as a CSI sequence: cap its arguments as well, and
                    // leave its meaning to libvterm.
                    afterEscape(b);
                    _csiIntermediate = true;
                } else if (b >= 0x30 && b <= 0x7e) {
                    _csi = CsiScan::none;
                    if (_escIntermediate == '#' && b == '8') {
                        after = "\x1b[r\x1b[s"; // DECALN: margins reset, cursor home
                        _scrollTop = 1;
                        _modes.fullScrollRegion = true;
                    } else if ((_escIntermediate == '(' || _escIntermediate == ')')
                        && (b == '0' || b == 'A' || b == 'B')) {
                        (_escIntermediate == '(' ? _g0 : _g1) = char(b);
                    }
                }
                break;
            case CsiScan::arguments:
                if (b >= 0x30 && b <= 0x3f) {
                    if (b == ';' || b == ':')
                        ++_csiSeparators;
                    if (_csiSeparators >= 16)
                        drop = true;
                    else if (_csiParams.size() < 256)
                        _csiParams.append(ch);
                } else if (b >= 0x20 && b <= 0x2f) {
                    _csiIntermediate = true;
                } else if (b >= 0x40 && b <= 0x7e) {
                    _csi = CsiScan::none;
                    const bool leader = !_csiParams.isEmpty() && _csiParams[0] >= 0x3c;
                    if (b == 'b' && !leader && !_csiIntermediate && !_repeatable)
                        instead = "/z"; // an intermediate and a final with no meaning
                    else
                        instead = _noteCsi(char(b));
                } else if (b == 0x1b) {
                    _csi = CsiScan::escape;
                }
                break;
            case CsiScan::controlString:
                if (b == 0x07)
                    _csi = CsiScan::none;
                else if (b == 0x1b)
                    _csi = CsiScan::controlStringEscape;
                break;
            case CsiScan::controlStringEscape:
                // ESC \ ends the string; any other escape sequence ends it and starts.
                if (b == '\\')
                    _csi = CsiScan::none;
                else
                    after = afterEscape(b);
                break;
            }
        }
        if (drop || !instead.isEmpty() || !after.isEmpty()) {
            keep(i);
            if (!instead.isEmpty())
                out.append(instead);
            else if (!drop)
                out.append(ch);
            out.append(after);
        } else if (copying) {
            out.append(ch);
        }
    }
    return copying ? out : bytes;
}

QByteArray VtermInputGuard::_restoreCursor()
{
    _g0 = _saved.g0;
    _g1 = _saved.g1;
    _shifted = _saved.shifted;
    _extras = _saved.extras; // libvterm restores the font attribute with the pen
    return QByteArray("\x1b(") + _g0 + "\x1b)" + _g1 + (_shifted ? '\x0e' : '\x0f');
}

QByteArray VtermInputGuard::_noteCsi(char final)
{
    // What replaces the final byte (empty: it stays). The modes that decide whether plain
    // lines scroll the whole screen are noted here too.
    if (_csiIntermediate)
        return {};
    if (_csiParams.startsWith('?') && (final == 'h' || final == 'l')) {
        const bool on = final == 'h';
        QByteArray after;
        for (const QByteArray& n : _csiParams.mid(1).split(';')) {
            if (n == "7") {
                _modes.autowrap = on;
            } else if (n == "6") {
                _modes.origin = on;
            } else if (n == "69") {
                _modes.sideMargins = on;
            } else if (n == "40") {
                _allow132 = on;
            } else if (n == "3" && _allow132) {
                after += "\x1b[r\x1b[s\x1b[2J"; // DECCOLM
                _scrollTop = 1;
                _modes.fullScrollRegion = true;
            } else if (n == "1048" || n == "1049") {
                if (on)
                    _saveCursor();
                else
                    after += _restoreCursor();
            }
        }
        return after.isEmpty() ? QByteArray() : final + after;
    }
    if (final == 'r' && !_csiParams.startsWith('?')) {
        const QList<QByteArray> args = _csiParams.split(';');
        const int top = std::max(1, args.value(0).toInt());
        const int bottom = args.size() > 1 && args.at(1).toInt() > 0 ? std::min(args.at(1).toInt(), _rows) : _rows;
        if (bottom <= top) { // refused: the whole screen
            _scrollTop = 1;
            _modes.fullScrollRegion = true;
        } else {
            _scrollTop = top;
            _modes.fullScrollRegion = top <= 1 && bottom >= _rows;
        }
        return {};
    }
    if (final == 'n' && (_csiParams == "6" || _csiParams == "?6") && _modes.origin) {
        // Neutralised, and a query only the emulator answers.
        return "/z\x1b[>6;" + QByteArray::number(_scrollTop) + (_csiParams == "?6" ? ";1" : "") + "$n";
    }
    if (final == 'm' && (_csiParams.isEmpty() || _csiParams[0] < 0x3c))
        return _sgr();
    return {};
}

namespace {

// The xterm colour nearest to an RGB one: the 6×6×6 cube or the grey ramp.
int nearestXtermColor(int r, int g, int b)
{
    static constexpr int levels[] = { 0, 95, 135, 175, 215, 255 };
    const auto level = [](int v) {
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (std::abs(levels[i] - v) < std::abs(levels[best] - v))
                best = i;
        return best;
    };
    const int ri = level(r), gi = level(g), bi = level(b);
    const auto distance = [&](int cr, int cg, int cb) {
        return (cr - r) * (cr - r) + (cg - g) * (cg - g) + (cb - b) * (cb - b);
    };
    const int cube = 16 + 36 * ri + 6 * gi + bi;
    const int cubeDistance = distance(levels[ri], levels[gi], levels[bi]);
    const int grey = std::clamp(((r + g + b) / 3 - 8 + 5) / 10, 0, 23);
    const int v = 8 + 10 * grey;
    return distance(v, v, v) < cubeDistance ? 232 + grey : cube;
}

} // namespace

QByteArray VtermInputGuard::_sgr()
{
    // The SGR parameters libvterm keeps stay; the extras are noted and carried in the font.
    const QList<QByteArray> groups = _csiParams.split(';');
    Extras e = _extras;
    QList<QByteArray> kept;
    bool dropped = false;
    const auto colorFrom = [](const QList<QByteArray>& v, qsizetype at, bool subParameters) -> int {
        // v[at] is the colour space: 5 an index, 2 RGB; as sub-parameters, RGB may come after
        // a colour-space id.
        if (v.value(at) == "5")
            return std::clamp(v.value(at + 1).toInt(), 0, 255);
        if (v.value(at) == "2") {
            const qsizetype from = subParameters && v.size() - at - 1 >= 4 ? at + 2 : at + 1;
            return nearestXtermColor(std::clamp(v.value(from).toInt(), 0, 255),
                std::clamp(v.value(from + 1).toInt(), 0, 255), std::clamp(v.value(from + 2).toInt(), 0, 255));
        }
        return -1;
    };
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QByteArray& group = groups[i];
        const QList<QByteArray> subs = group.split(':');
        const int n = subs[0].toInt();
        switch (n) {
        case 0:
            e = {};
            kept.append(group);
            break;
        case 2:
            e.faint = true;
            dropped = true;
            break;
        case 22:
            e.faint = false;
            kept.append(group);
            break;
        case 8:
        case 28:
            e.conceal = n == 8;
            dropped = true;
            break;
        case 53:
        case 55:
            e.overline = n == 53;
            dropped = true;
            break;
        case 4: {
            const int style = subs.size() > 1 ? subs[1].toInt() : 1;
            e.underlineStyle = style == dottedUnderline || style == dashedUnderline ? quint8(style) : 0;
            if (e.underlineStyle) {
                kept.append("4");
                dropped = true;
            } else {
                kept.append(group);
            }
            break;
        }
        case 21:
        case 24:
            e.underlineStyle = 0;
            kept.append(group);
            break;
        case 38:
        case 48:
            kept.append(group);
            if (subs.size() == 1) { // the colour in the arguments that follow
                const int more = groups.value(i + 1) == "5" ? 2 : groups.value(i + 1) == "2" ? 4 : 0;
                for (int k = 1; k <= more && i + 1 < groups.size(); ++k)
                    kept.append(groups[++i]);
            }
            break;
        case 58:
            if (subs.size() > 1) {
                e.underlineColor = qint16(colorFrom(subs, 1, true));
            } else {
                e.underlineColor = qint16(colorFrom(groups, i + 1, false));
                i += groups.value(i + 1) == "5" ? 2 : groups.value(i + 1) == "2" ? 4 : 0;
            }
            dropped = true;
            break;
        case 59:
            e.underlineColor = -1;
            dropped = true;
            break;
        default:
            if (n >= 10 && n <= 19)
                dropped = true; // fonts: the font attribute carries the extras
            else
                kept.append(group);
            break;
        }
    }
    if (!dropped && e == _extras)
        return {};
    _extras = e;
    // Neutralised, then what libvterm keeps and the extras' font: two sequences, so that
    // neither has more arguments than the original.
    QByteArray out = "/z";
    if (!kept.isEmpty())
        out += "\x1b[" + kept.join(';') + 'm';
    out += "\x1b[1" + QByteArray::number(_slotOf(e)) + 'm';
    return out;
}

int VtermInputGuard::_slotOf(const Extras& extras)
{
    if (extras == Extras {})
        return 0;
    for (int i = 0; i < extrasSlots; ++i)
        if (_slots[i] == extras)
            return i + 1;
    const int slot = _nextSlot;
    _slots[slot] = extras;
    _nextSlot = (_nextSlot + 1) % extrasSlots;
    return slot + 1;
}

} // namespace pellara
