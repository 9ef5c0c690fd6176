#include "terminal/vterm_input_guard.h"

#include <QChar>
#include <QList>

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
    // - DECALN (ESC # 8, the alignment test) leaves a screen that a later resize and erase
    //   crash on: it becomes ESC # 0, which means nothing.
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
    // The byte after an ESC.
    const auto afterEscape = [this](unsigned char b) {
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
            _modes = {}; // a full reset
            _repeatable = false;
        } else if (b == 0x1b) {
            _csi = CsiScan::escape;
        } else {
            _csi = CsiScan::none;
        }
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char ch = bytes[i];
        const auto b = static_cast<unsigned char>(ch);
        bool drop = false;
        const char* instead = nullptr;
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
                afterEscape(b);
                break;
            case CsiScan::escapeIntermediate:
                if (b == 0x1b) {
                    _csi = CsiScan::escape;
                } else if (b == '[') {
                    // libvterm reads on as a CSI sequence: cap its arguments as well.
                    afterEscape(b);
                } else if (b >= 0x30 && b <= 0x7e) {
                    _csi = CsiScan::none;
                    if (_escIntermediate == '#' && b == '8')
                        instead = "0"; // DECALN breaks libvterm's screen at the next resize
                }
                break;
            case CsiScan::arguments:
                if (b >= 0x30 && b <= 0x3f) {
                    if (b == ';' || b == ':')
                        ++_csiSeparators;
                    if (_csiSeparators >= 16)
                        drop = true;
                    else if (_csiParams.size() < 64)
                        _csiParams.append(ch);
                } else if (b >= 0x20 && b <= 0x2f) {
                    _csiIntermediate = true;
                } else if (b >= 0x40 && b <= 0x7e) {
                    _csi = CsiScan::none;
                    const bool leader = !_csiParams.isEmpty() && _csiParams[0] >= 0x3c;
                    if (b == 'b' && !leader && !_csiIntermediate && !_repeatable)
                        instead = "/z"; // an intermediate and a final with no meaning
                    _noteCsi(char(b));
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
                    afterEscape(b);
                break;
            }
        }
        if (drop || instead) {
            keep(i);
            if (instead)
                out.append(instead);
        } else if (copying) {
            out.append(ch);
        }
    }
    return copying ? out : bytes;
}

void VtermInputGuard::_noteCsi(char final)
{
    // The few modes that decide whether plain lines scroll the whole screen.
    if (_csiParams.startsWith('?') && (final == 'h' || final == 'l')) {
        for (const QByteArray& n : _csiParams.mid(1).split(';')) {
            const bool on = final == 'h';
            if (n == "7")
                _modes.autowrap = on;
            else if (n == "6")
                _modes.origin = on;
            else if (n == "69")
                _modes.sideMargins = on;
        }
    } else if (final == 'r' && !_csiParams.startsWith('?')) {
        const QList<QByteArray> args = _csiParams.split(';');
        const int top = args.value(0).toInt();
        const int bottom = args.size() > 1 ? args.at(1).toInt() : 0;
        _modes.fullScrollRegion = top <= 1 && (bottom == 0 || bottom >= _rows);
    }
}

} // namespace pellara
