/*
 * Runs a terminal on top of libvterm and turns its state into lines, cells and signals. Program
 * output enters through write(), passes the input guard and then the parser, whose callbacks
 * record damage, cursor, scrollback and replies in the emulator's members; write() afterwards
 * flushes them outwards. Keys, pastes, mouse and focus events travel the other way, through
 * _outBuffer to the output handler. Readers address lines by one index, scrollback first and
 * screen rows after it. Hyperlinks use that index plus _droppedLines, so their positions hold when
 * old lines are dropped.
 */
#include "terminal/terminal_emulator.h"

#include <QChar>
#include <QUrl>

#include <algorithm>
#include <vterm.h>

namespace pellara {

namespace {

VTermColor rgbColor(QRgb c)
{
    VTermColor v;
    vterm_color_rgb(&v, quint8(qRed(c)), quint8(qGreen(c)), quint8(qBlue(c)));
    return v;
}

// Shift, Alt and Ctrl are carried over; other Qt modifiers, such as Meta and the keypad flag, are
// dropped. key() tests the keypad flag itself.
VTermModifier modifiersOf(Qt::KeyboardModifiers m)
{
    int mod = VTERM_MOD_NONE;
    if (m & Qt::ShiftModifier)
        mod |= VTERM_MOD_SHIFT;
    if (m & Qt::AltModifier)
        mod |= VTERM_MOD_ALT;
    if (m & Qt::ControlModifier)
        mod |= VTERM_MOD_CTRL;
    return VTermModifier(mod);
}

// VTERM_KEY_NONE makes key() try specialKey() next, which is how the keypad's Enter and its arrows
// still work.
VTermKey keypadKey(int key)
{
    switch (key) {
    case Qt::Key_0:
        return VTERM_KEY_KP_0;
    case Qt::Key_1:
        return VTERM_KEY_KP_1;
    case Qt::Key_2:
        return VTERM_KEY_KP_2;
    case Qt::Key_3:
        return VTERM_KEY_KP_3;
    case Qt::Key_4:
        return VTERM_KEY_KP_4;
    case Qt::Key_5:
        return VTERM_KEY_KP_5;
    case Qt::Key_6:
        return VTERM_KEY_KP_6;
    case Qt::Key_7:
        return VTERM_KEY_KP_7;
    case Qt::Key_8:
        return VTERM_KEY_KP_8;
    case Qt::Key_9:
        return VTERM_KEY_KP_9;
    case Qt::Key_Asterisk:
        return VTERM_KEY_KP_MULT;
    case Qt::Key_Plus:
        return VTERM_KEY_KP_PLUS;
    case Qt::Key_Comma:
        return VTERM_KEY_KP_COMMA;
    case Qt::Key_Minus:
        return VTERM_KEY_KP_MINUS;
    case Qt::Key_Period:
        return VTERM_KEY_KP_PERIOD;
    case Qt::Key_Slash:
        return VTERM_KEY_KP_DIVIDE;
    case Qt::Key_Equal:
        return VTERM_KEY_KP_EQUAL;
    default:
        return VTERM_KEY_NONE;
    }
}

VTermKey specialKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VTERM_KEY_ENTER;
    case Qt::Key_Tab:
    // Backtab is Shift+Tab under a key code of its own; key() adds the Shift bit so that the two
    // can be told apart.
    case Qt::Key_Backtab:
        return VTERM_KEY_TAB;
    case Qt::Key_Backspace:
        return VTERM_KEY_BACKSPACE;
    case Qt::Key_Escape:
        return VTERM_KEY_ESCAPE;
    case Qt::Key_Up:
        return VTERM_KEY_UP;
    case Qt::Key_Down:
        return VTERM_KEY_DOWN;
    case Qt::Key_Left:
        return VTERM_KEY_LEFT;
    case Qt::Key_Right:
        return VTERM_KEY_RIGHT;
    case Qt::Key_Insert:
        return VTERM_KEY_INS;
    case Qt::Key_Delete:
        return VTERM_KEY_DEL;
    case Qt::Key_Home:
        return VTERM_KEY_HOME;
    case Qt::Key_End:
        return VTERM_KEY_END;
    case Qt::Key_PageUp:
        return VTERM_KEY_PAGEUP;
    case Qt::Key_PageDown:
        return VTERM_KEY_PAGEDOWN;
    default:
        // libvterm numbers function keys from 1, so F5, four after Key_F1, becomes
        // VTERM_KEY_FUNCTION(5).
        if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
            return VTermKey(VTERM_KEY_FUNCTION(key - Qt::Key_F1 + 1));
        return VTERM_KEY_NONE;
    }
}

} // namespace

// An empty or out-of-range column reads as a space, but the right half of a wide character (width
// 0) as an empty string, so that joining columns gives no stray space after it. Combining marks
// are kept apart from the cells and are looked up by column here.
QString TerminalLine::textAt(int column) const
{
    if (column < 0 || column >= int(cells.size()) || cells[size_t(column)].ch == 0)
        return column >= 0 && column < int(cells.size()) && cells[size_t(column)].width == 0 ? QString()
                                                                                             : QStringLiteral(" ");
    std::u32string all(1, cells[size_t(column)].ch);
    for (const auto& [c, extra] : combining)
        if (c == column)
            all += extra;
    return QString::fromStdU32String(all);
}

// libvterm's callbacks, routed to the emulator.
struct TerminalCallbacks {
    // The user pointer is the emulator itself, registered in the constructor.
    static TerminalEmulator& of(void* user) { return *static_cast<TerminalEmulator*>(user); }

    static int damage(VTermRect rect, void* user)
    {
        of(user)._damageRows(rect.start_row, rect.end_row);
        return 1;
    }
    static int moverect(VTermRect dest, VTermRect src, void* user)
    {
        // Both the place the rows left and the place they reached need drawing: moving rows 1 to
        // 24 up to 0 to 23 damages 0 to 24, the end being exclusive.
        of(user)._damageRows(std::min(dest.start_row, src.start_row), std::max(dest.end_row, src.end_row));
        return 1;
    }
    static int movecursor(VTermPos pos, VTermPos old, int visible, void* user)
    {
        TerminalEmulator& e = of(user);
        // The cursor must vanish from its old row and appear on the new one, so both are redrawn
        // even though no cell changed.
        e._damageRows(old.row, old.row + 1);
        e._damageRows(pos.row, pos.row + 1);
        e._cursorRow = pos.row;
        e._cursorColumn = pos.col;
        e._cursorVisible = visible;
        return 1;
    }
    static int settermprop(VTermProp prop, VTermValue* val, void* user)
    {
        TerminalEmulator& e = of(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE:
            e._cursorVisible = val->boolean;
            e._damageRows(e._cursorRow, e._cursorRow + 1);
            break;
        case VTERM_PROP_ALTSCREEN:
            e._altScreen = val->boolean;
            // The two screens share no content, so a switch redraws all rows.
            e._damageRows(0, e._rows);
            break;
        case VTERM_PROP_TITLE: {
            const QString title = QString::fromUtf8(val->string ? val->string : "");
            if (title != e._title) {
                e._title = title;
                // Emitted while libvterm is still parsing, so a directly connected slot runs
                // before write() has flushed the damage and the replies.
                Q_EMIT e.titleChanged(title);
            }
            break;
        }
        case VTERM_PROP_MOUSE:
            // Stays 0 until a program asks for mouse reports; mouseMove() and mouseButton() send
            // nothing while it is 0.
            e._mouseMode = val->number;
            break;
        case VTERM_PROP_CURSORSHAPE:
            e._cursorShape = val->number == VTERM_PROP_CURSORSHAPE_UNDERLINE ? TerminalEmulator::CursorShape::underline
                : val->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT             ? TerminalEmulator::CursorShape::bar
                                                                             : TerminalEmulator::CursorShape::block;
            e._damageRows(e._cursorRow, e._cursorRow + 1);
            break;
        case VTERM_PROP_CURSORBLINK:
            e._cursorBlink = val->boolean;
            e._damageRows(e._cursorRow, e._cursorRow + 1);
            break;
        default:
            break;
        }
        return 1;
    }
    static int bell(void* user)
    {
        // Just noted here. write() emits bell() once after the whole input, however many bells it
        // held.
        of(user)._bellRung = true;
        return 1;
    }
    static int resize(int, int, void*) { return 1; }
    // Takes the row that scrolled off the top into the scrollback.
    static int pushline(int cols, const VTermScreenCell* cells, void* user)
    {
        TerminalEmulator& e = of(user);
        if (e._scrollbackLimit <= 0)
            return 1;
        TerminalLine line;
        int used = cols;
        // Trailing cells are cut when they would look blank anyway: no character, default
        // background, not reversed. A row holding just "ls" on 80 columns keeps 2 cells, while a
        // coloured bar reaching the right edge keeps all 80.
        while (used > 0 && cells[used - 1].chars[0] == 0 && VTERM_COLOR_IS_DEFAULT_BG(&cells[used - 1].bg)
            && !cells[used - 1].attrs.reverse)
            --used;
        line.cells.reserve(size_t(used));
        for (int c = 0; c < used; ++c) {
            line.cells.push_back(e._convert(&cells[c]));
            // chars[0] is the base character, which _convert() stores in the cell; the marks after
            // it go to line.combining under the column. 0xFFFFFFFF is the right half of a wide
            // character and has none.
            if (cells[c].chars[0] && cells[c].chars[0] != 0xFFFFFFFFu && cells[c].chars[1]) {
                std::u32string extra;
                for (int k = 1; k < VTERM_MAX_CHARS_PER_CELL && cells[c].chars[k]; ++k)
                    extra += char32_t(cells[c].chars[k]);
                line.combining.emplace_back(c, std::move(extra));
            }
        }
        e._pushScrollback(std::move(line));
        return 1;
    }
    // Gives the newest scrollback line back when libvterm needs rows to fill a taller screen; 0
    // tells it there is none. _droppedLines stays as it is, since the line leaves the scrollback's
    // end and not its front.
    static int popline(int cols, VTermScreenCell* cells, void* user)
    {
        TerminalEmulator& e = of(user);
        if (e._scrollback.empty())
            return 0;
        const TerminalLine line = std::move(e._scrollback.back());
        e._scrollback.pop_back();
        VTermColor fg, bg;
        vterm_state_get_default_colors(e._state, &fg, &bg);
        for (int c = 0; c < cols; ++c) {
            VTermScreenCell& out = cells[c];
            // All cols cells must be filled, because stored lines were trimmed. Cells past the
            // stored end stay blank in the default colours.
            out = VTermScreenCell {};
            out.fg = fg;
            out.bg = bg;
            out.width = 1;
            if (c >= int(line.cells.size()))
                continue;
            const TerminalCell& in = line.cells[size_t(c)];
            out.chars[0] = in.ch;
            out.width = char(in.width == 0 ? 1 : in.width);
            out.attrs.bold = in.has(TerminalCell::bold);
            out.attrs.italic = in.has(TerminalCell::italic);
            out.attrs.underline = in.has(TerminalCell::underline) ? 1 : 0;
            out.attrs.reverse = in.has(TerminalCell::reverse);
            out.attrs.strike = in.has(TerminalCell::strike);
            out.attrs.blink = in.has(TerminalCell::blink);
            // A cell stores plain RGB, so a foreground equal to the palette's is taken as the
            // default one and keeps libvterm's default mark. The background needs no such
            // comparison, as it has a flag of its own.
            if (in.fg != e._palette.foreground)
                out.fg = rgbColor(in.fg);
            if (!in.has(TerminalCell::defaultBackground))
                out.bg = rgbColor(in.bg);
        }
        return 1;
    }
    // Handles the OSC commands libvterm leaves over: 8 for hyperlinks and 7 for the shell's
    // folder. Returning 0 reports a command as not handled.
    static int osc(const char* command, size_t length, void* user)
    {
        TerminalEmulator& e = of(user);
        const QByteArray text(command, qsizetype(length));
        if (text.startsWith("8;")) {
            e._hyperlink(text.mid(2));
            return 1;
        }
        if (!text.startsWith("7;"))
            return 0;
        const QUrl url(QString::fromUtf8(text.mid(2)));
        // Another scheme counts as handled but changes nothing. The host in the URL is not looked
        // at: a file URL with the path /srv/data sets the folder to /srv/data whatever host it
        // names.
        if (url.scheme() != QLatin1String("file"))
            return 1;
        const QString folder = url.path();
        if (!folder.isEmpty() && folder != e._folder) {
            e._folder = folder;
            Q_EMIT e.folderChanged(folder);
        }
        return 1;
    }
    // The cursor-position report in origin mode, which the input guard hands over as
    // CSI > 6 ; top [; 1] $ n: rows counted from the scroll region's top.
    static int csi(const char* leader, const long args[], int argcount, const char* intermed, char command, void* user)
    {
        // All the marks of the guard's own form must be there; a different sequence goes back to
        // libvterm as not handled.
        if (command != 'n' || !leader || qstrcmp(leader, ">") != 0 || !intermed || qstrcmp(intermed, "$") != 0
            || argcount < 2 || CSI_ARG(args[0]) != 6)
            return 0;
        TerminalEmulator& e = of(user);
        const long top = CSI_ARG_OR(args[1], 1);
        // _cursorRow counts from 0 while top and the report count from 1. With the cursor on row 9
        // and the region's top at 5, the report says 9 + 2 - 5 = 6. A cursor above the region
        // reports 1.
        const int row = int(std::max<long>(1, e._cursorRow + 2 - top));
        const bool dec = argcount > 2 && CSI_ARG(args[2]) == 1;
        // Goes into the same buffer as libvterm's own answers, so that replies leave in the order
        // the program asked for them.
        e._outBuffer += QByteArrayLiteral("\x1b[") + (dec ? "?" : "") + QByteArray::number(row) + ';'
            + QByteArray::number(e._cursorColumn + 1) + 'R';
        return 1;
    }
    // Bytes for the program are gathered, not sent, since this runs inside libvterm;
    // _flushOutput() hands them over once the call has returned.
    static void output(const char* s, size_t length, void* user) { of(user)._outBuffer.append(s, qsizetype(length)); }
};

namespace {

// The entries are matched by position, so their order must stay that of libvterm's struct.
// libvterm keeps the pointer, which is why the table lives as long as the program.
const VTermScreenCallbacks screenCallbacks = {
    &TerminalCallbacks::damage,
    &TerminalCallbacks::moverect,
    &TerminalCallbacks::movecursor,
    &TerminalCallbacks::settermprop,
    &TerminalCallbacks::bell,
    &TerminalCallbacks::resize,
    &TerminalCallbacks::pushline,
    &TerminalCallbacks::popline,
};

// Also matched by position: the csi and osc slots are filled, and a null slot leaves that kind of
// sequence unhandled.
const VTermParserCallbacks fallbacks = {
    nullptr,
    nullptr,
    nullptr,
    &TerminalCallbacks::csi,
    &TerminalCallbacks::osc,
    nullptr,
    nullptr,
};

} // namespace

TerminalEmulator::TerminalEmulator(int scrollbackLimit, QObject* parent)
    : QObject(parent)
    , _scrollbackLimit(scrollbackLimit)
{
    _vt = vterm_new(_rows, _columns);
    vterm_set_utf8(_vt, 1);
    vterm_output_set_callback(_vt, &TerminalCallbacks::output, this);
    _state = vterm_obtain_state(_vt);
    _screen = vterm_obtain_screen(_vt);
    // The callbacks are in place before the reset below, so the state it announces reaches the
    // members.
    vterm_screen_set_callbacks(_screen, &screenCallbacks, this);
    vterm_screen_set_unrecognised_fallbacks(_screen, &fallbacks, this);
    // libvterm now holds damage back and merges it until vterm_screen_flush_damage(). Code that
    // feeds it must flush before _emitChanged(), or the last changes would not be announced.
    vterm_screen_set_damage_merge(_screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_enable_altscreen(_screen, 1);
    const VTermColor fg = rgbColor(_palette.foreground);
    const VTermColor bg = rgbColor(_palette.background);
    vterm_state_set_default_colors(_state, &fg, &bg);
    for (int i = 0; i < 16; ++i) {
        const VTermColor c = rgbColor(_palette.ansi[i]);
        vterm_state_set_palette_color(_state, i, &c);
    }
    // Bold text in colours 0 to 7 is drawn in their bright versions, 8 to 15.
    vterm_state_set_bold_highbright(_state, 1);
    vterm_screen_reset(_screen, 1);
    // A steady block until the program asks for another (libvterm starts blinking).
    VTermValue steady;
    steady.boolean = 0;
    vterm_state_set_termprop(_state, VTERM_PROP_CURSORBLINK, &steady);
}

TerminalEmulator::~TerminalEmulator()
{
    // Frees the state and the screen as well; _state and _screen are borrowed from _vt and must
    // not be freed on their own.
    vterm_free(_vt);
}

// Rows run from first up to but not including last. Clamping discards rows that no longer exist:
// on a 24-row screen, 30 to 31 becomes 24 to 24 and is ignored.
void TerminalEmulator::_damageRows(int first, int last)
{
    first = std::clamp(first, 0, _rows);
    last = std::clamp(last, 0, _rows);
    if (first >= last)
        return;
    _damage.add(Damage { first, last, 0 });
}

// Keeps a single span covering both: rows 2 to 4 and 10 to 12 become 2 to 12, which may redraw too
// much but never too little. An empty span adds no rows, though its scrolled count still adds up.
void TerminalEmulator::Damage::add(const Damage& other)
{
    if (other.first < other.last) {
        if (first >= last) {
            first = other.first;
            last = other.last;
        } else {
            first = std::min(first, other.first);
            last = std::max(last, other.last);
        }
    }
    scrolled += other.scrolled;
}

void TerminalEmulator::_emitChanged()
{
    if (!_damage.any())
        return;
    // Emptied before the signal, so that damage caused by a slot starts a new record and is not
    // lost when this one ends.
    const Damage d = std::exchange(_damage, {});
    Q_EMIT changed(d);
}

bool TerminalEmulator::_penIsDefault() const
{
    VTermValue v;
    // The font belongs here because _convert() reads faint, conceal, overline and the underline
    // extras from its number; text written with them must not take the plain path. On and off
    // values and numbers share one int in libvterm's union, so v.number serves for both.
    for (VTermAttr a : { VTERM_ATTR_BOLD, VTERM_ATTR_UNDERLINE, VTERM_ATTR_ITALIC, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE,
             VTERM_ATTR_STRIKE, VTERM_ATTR_FONT }) {
        if (vterm_state_get_penattr(_state, a, &v) && v.number != 0)
            return false;
    }
    if (vterm_state_get_penattr(_state, VTERM_ATTR_FOREGROUND, &v) && !VTERM_COLOR_IS_DEFAULT_FG(&v.color))
        return false;
    if (vterm_state_get_penattr(_state, VTERM_ATTR_BACKGROUND, &v) && !VTERM_COLOR_IS_DEFAULT_BG(&v.color))
        return false;
    return true;
}

// Adds a line at the end and drops the oldest one at the limit. _droppedLines plus an index stays
// constant for a line: when the first drop moves index 500 to 499, the sum is still 500.
void TerminalEmulator::_pushScrollback(TerminalLine&& line)
{
    if (_scrollbackLimit <= 0)
        return;
    if (int(_scrollback.size()) >= _scrollbackLimit) {
        _scrollback.pop_front();
        ++_droppedLines;
    }
    _scrollback.push_back(std::move(line));
    ++_damage.scrolled;
}

// Returns how many bytes it consumed, or 0 when the input has to be drawn as usual. Every check
// comes before the first change, so a 0 leaves the terminal untouched.
qsizetype TerminalEmulator::_scrollPlainLines(const QByteArray& bytes)
{
    // A flood of plain lines (`cat` of a log): the lines that would only pass through the
    // screen on their way to the scrollback go there directly, and libvterm draws the last
    // screenful. Only in the state where both give the same cells: main screen, cursor at the
    // start of the last row, default pen, autowrap, the full scroll region, printable ASCII.
    const VtermInputGuard::Modes& modes = _guard.modes();
    if (!fastScroll || _altScreen || _cursorColumn != 0 || _cursorRow != _rows - 1 || !modes.autowrap || modes.origin
        || modes.sideMargins || !modes.fullScrollRegion || !_guard.idle())
        return 0;
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype lines = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // Tabs, escapes and the bytes of multi-byte UTF-8 characters fall outside the range and
        // end the attempt, which is what lets the copy below take one byte as one cell. A carriage
        // return passes only directly before a newline, as elsewhere it would overwrite the line.
        const auto c = static_cast<unsigned char>(p[i]);
        if (c == '\n')
            ++lines;
        else if (c == '\r') {
            if (i + 1 >= n || p[i + 1] != '\n')
                return 0;
        } else if (c < 0x20 || c > 0x7e)
            return 0;
    }
    // Lines that leave the screen before the last screenful.
    const qsizetype bypass = lines - _rows;
    // With 1000 newlines on 24 rows, 976 lines skip the screen and the last 24 are left for
    // libvterm. The pen is checked last, as that means asking libvterm for each attribute.
    if (bypass <= 0 || !_penIsDefault())
        return 0;
    // The cursor's row must be blank: the first line is drawn there. The rows above it scroll
    // off first.
    for (int c = 0; c < _columns; ++c) {
        const TerminalCell cell = this->cell(_rows - 1, c);
        if (cell.ch != 0 || !cell.has(TerminalCell::defaultBackground) || cell.has(TerminalCell::reverse))
            return 0;
    }
    // The rows are copied out before any is pushed, because each push can change scrollbackSize()
    // and with it the index line() expects for a screen row.
    std::vector<TerminalLine> screen;
    screen.reserve(size_t(_rows));
    for (int r = 0; r < _rows - 1; ++r) {
        TerminalLine l = line(scrollbackSize() + r);
        // The same trimming as in pushline(), so that both ways leave equal lines.
        while (!l.cells.empty() && l.cells.back().ch == 0 && l.cells.back().has(TerminalCell::defaultBackground)
            && !l.cells.back().has(TerminalCell::reverse))
            l.cells.pop_back();
        screen.push_back(std::move(l));
    }
    for (TerminalLine& l : screen)
        _pushScrollback(std::move(l));
    const TerminalCell blank { 0, _palette.foreground, _palette.background, 1, 0, TerminalCell::defaultBackground };
    qsizetype at = 0;
    for (qsizetype k = 0; k < bypass; ++k) {
        qsizetype end = at;
        // Needs no bounds check: bypass is smaller than the number of newlines counted above, so
        // another one lies ahead.
        while (p[end] != '\n')
            ++end;
        qsizetype textEnd = end > at && p[end - 1] == '\r' ? end - 1 : end;
        // Wrapped at the width, as the screen would.
        qsizetype from = at;
        do {
            // At 80 columns a line of 200 characters becomes pieces of 80, 80 and 40. One of
            // exactly 80 makes a single piece, and an empty line still makes one empty row, since
            // the body runs before the test.
            const qsizetype piece = std::min<qsizetype>(_columns, textEnd - from);
            TerminalLine l;
            l.cells.resize(size_t(piece), blank);
            for (qsizetype c = 0; c < piece; ++c)
                l.cells[size_t(c)].ch = char32_t(p[from + c]);
            _pushScrollback(std::move(l));
            from += piece;
        } while (from < textEnd);
        at = end + 1;
    }
    // An empty screen with the cursor home, ready for the rest; a space drawn first and
    // cleared, as the lines skipped here would have left a glyph to repeat (VtermInputGuard).
    static const char clear[] = "\x1b[H \x1b[H\x1b[2J";
    vterm_input_write(_vt, clear, sizeof clear - 1);
    _damageRows(0, _rows);
    // The offset just past the last skipped line, where write() goes on.
    return at;
}

// Feeds the program's output through the guard to libvterm, then flushes damage, replies and
// signals in that order. Slots of changed() therefore see the finished screen, with the answers
// already passed on.
void TerminalEmulator::write(const QByteArray& input)
{
    if (input.isEmpty())
        return;
    QByteArray bytes = _guard.guard(input);
    // Shorter input goes straight to libvterm, without the scan for plain lines.
    if (fastScroll && bytes.size() > fastScrollMinBytes) {
        // Reads end anywhere in a line: finish that line first, the rest may skip the screen.
        const qsizetype firstEnd = bytes.indexOf('\n') + 1;
        // indexOf() gives -1 without a newline, making firstEnd 0; with a sole newline at the very
        // end there is nothing left to skip. Both cases take the normal way.
        if (firstEnd > 0 && firstEnd < bytes.size()) {
            vterm_input_write(_vt, bytes.constData(), size_t(firstEnd));
            bytes.remove(0, firstEnd);
        }
        if (const qsizetype done = _scrollPlainLines(bytes))
            bytes.remove(0, done);
    }
    vterm_input_write(_vt, bytes.constData(), size_t(bytes.size()));
    // Brings out the damage libvterm held back for merging, which _emitChanged() needs.
    vterm_screen_flush_damage(_screen);
    _flushOutput(); // answers to status queries
    _emitChanged();
    if (std::exchange(_bellRung, false))
        Q_EMIT bell();
}

void TerminalEmulator::_hyperlink(const QByteArray& params)
{
    // "params;URI" opens a link at the cursor, an empty URI closes it where the cursor is.
    const qsizetype semicolon = params.indexOf(';');
    if (semicolon < 0)
        return;
    const QByteArray uri = params.mid(semicolon + 1);
    // Counted from the first line the terminal ever kept, so that it stays right as the scrollback
    // drops lines.
    const qint64 cursorLine = _droppedLines + scrollbackSize() + _cursorRow;
    // A new link closes the one before it, even without a closing sequence between them. Taking it
    // out of _openLink first means it stays closed when the new URI is refused below.
    if (std::optional<StoredLink> open = std::exchange(_openLink, std::nullopt)) {
        open->endLine = cursorLine;
        open->endColumn = _cursorColumn;
        if (std::make_pair(open->endLine, open->endColumn) > std::make_pair(open->line, open->column)) {
            // The text is remembered so that hyperlinkAt() can tell whether the link's cells have
            // been written over since.
            open->text = text(int(open->line - _droppedLines), open->column, int(open->endLine - _droppedLines),
                open->endColumn);
            if (int(_links.size()) >= maxHyperlinks)
                _links.pop_front();
            _links.push_back(std::move(*open));
        }
    }
    if (uri.isEmpty() || uri.size() > maxHyperlinkLength)
        return;
    // A URI with control characters opens no link.
    for (const char c : uri)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return;
    _openLink = StoredLink { cursorLine, cursorLine, _cursorColumn, _cursorColumn, QString::fromUtf8(uri), {} };
}

// Goes from the newest link back, so that where links overlap the later one decides, even if its
// text has changed and the answer is none. The end is exclusive: a link over columns 10 to 14 is
// found at 13 but not at 14.
std::optional<TerminalEmulator::Hyperlink> TerminalEmulator::hyperlinkAt(int line, int column) const
{
    const qint64 at = _droppedLines + line;
    for (auto it = _links.rbegin(); it != _links.rend(); ++it) {
        const auto p = std::make_pair(at, column);
        if (p < std::make_pair(it->line, it->column) || !(p < std::make_pair(it->endLine, it->endColumn)))
            continue;
        // The link's start has left the scrollback, so its index would be negative and its text
        // could no longer be compared.
        if (it->line < _droppedLines)
            return std::nullopt;
        Hyperlink link { int(it->line - _droppedLines), it->column, int(it->endLine - _droppedLines), it->endColumn,
            it->uri, it->text };
        // Cells written over since (a cleared screen, a redrawn prompt) no longer carry it.
        if (text(link.line, link.column, link.endLine, link.endColumn) != it->text)
            return std::nullopt;
        return link;
    }
    return std::nullopt;
}

void TerminalEmulator::_flushOutput()
{
    if (_outBuffer.isEmpty())
        return;
    // Emptied before the call, so that a handler which leads back here does not send the same
    // bytes twice. Without a handler the bytes are dropped.
    const QByteArray out = std::exchange(_outBuffer, {});
    if (_onOutput)
        _onOutput(out);
}

void TerminalEmulator::resize(int columns, int rows)
{
    columns = std::clamp(columns, 2, maxColumns);
    rows = std::clamp(rows, 1, maxRows);
    if (columns != _columns || rows != _rows) {
        // The members and the guard take the new size before libvterm does, because
        // vterm_set_size() runs callbacks that clamp to _rows and may move lines to or from the
        // scrollback.
        _columns = columns;
        _rows = rows;
        _guard.setRows(rows);
        vterm_set_size(_vt, rows, columns);
        vterm_screen_flush_damage(_screen);
        VTermPos pos;
        vterm_state_get_cursorpos(_state, &pos);
        if (pos.row < 0) {
            // libvterm 0.1 moves the cursor up with the lines it pushes into the scrollback
            // when fewer rows remain, above the screen when it stood near the top: the next
            // erase there writes out of bounds. It goes to the first row, as when its line
            // is the one that left.
            const bool origin = _guard.modes().origin;
            // Origin mode would count row 1 from the scroll region's top, so it is switched off
            // around the move and then restored. The column goes from counting at 0 to counting at
            // 1: 7 is sent as 8.
            const QByteArray home = (origin ? QByteArrayLiteral("\x1b[?6l") : QByteArray()) + "\x1b[1;"
                + QByteArray::number(std::clamp(pos.col, 0, columns - 1) + 1) + 'H'
                + (origin ? QByteArrayLiteral("\x1b[?6h") : QByteArray());
            vterm_input_write(_vt, home.constData(), size_t(home.size()));
            vterm_screen_flush_damage(_screen);
            vterm_state_get_cursorpos(_state, &pos);
        }
        _cursorRow = pos.row;
        _cursorColumn = pos.col;
        _damageRows(0, _rows);
        _emitChanged();
    }
    // Called even when the size is unchanged, with the clamped values and not the ones asked for.
    if (_onResize)
        _onResize(columns, rows);
}

// Sends a key press to the program and returns false if it has no meaning for the terminal,
// leaving it to the caller. Named keys are tried first, then Ctrl combinations, then the text Qt
// supplied.
bool TerminalEmulator::key(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text)
{
    VTermModifier mod = modifiersOf(modifiers);
    VTermKey k = VTERM_KEY_NONE;
    if (modifiers & Qt::KeypadModifier)
        k = keypadKey(qtKey);
    if (k == VTERM_KEY_NONE)
        k = specialKey(qtKey);
    if (qtKey == Qt::Key_Backtab)
        mod = VTermModifier(mod | VTERM_MOD_SHIFT);
    if (k != VTERM_KEY_NONE) {
        vterm_keyboard_key(_vt, k, mod);
    } else if ((modifiers & Qt::ControlModifier) && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        // With Ctrl held, Qt's text may already be a control character, so the letter is rebuilt
        // from the key code: Ctrl+C goes in as 'c' with the Ctrl bit.
        vterm_keyboard_unichar(_vt, uint32_t('a' + (qtKey - Qt::Key_A)), mod);
    } else if ((modifiers & Qt::ControlModifier)
        && (qtKey == Qt::Key_Space || qtKey == Qt::Key_At || qtKey == Qt::Key_BracketLeft || qtKey == Qt::Key_Backslash
            || qtKey == Qt::Key_BracketRight || qtKey == Qt::Key_AsciiCircum || qtKey == Qt::Key_Underscore)) {
        // Indexed by the choice below: Ctrl+Space and Ctrl+@ give NUL, Ctrl+[ gives ESC, and
        // Ctrl+_ gives 0x1f. These bytes are queued directly, so the ESC prefix for Alt has to be
        // added by hand.
        static constexpr char controls[] = { '\0', '\0', '\x1b', '\x1c', '\x1d', '\x1e', '\x1f' };
        const int index = qtKey == Qt::Key_Space ? 0
            : qtKey == Qt::Key_At                ? 1
            : qtKey == Qt::Key_BracketLeft       ? 2
            : qtKey == Qt::Key_Backslash         ? 3
            : qtKey == Qt::Key_BracketRight      ? 4
            : qtKey == Qt::Key_AsciiCircum       ? 5
                                                 : 6;
        if (mod & VTERM_MOD_ALT)
            _outBuffer.append('\x1b');
        _outBuffer.append(controls[index]);
    } else if (!text.isEmpty() && !text.at(0).isNonCharacter() && text.at(0).unicode() >= 0x20
        && text.at(0).unicode() != 0x7f) {
        // Goes by code points, so that a character outside the 16-bit range is sent whole and not
        // as two surrogates. Ctrl is masked out to make libvterm send the character itself.
        for (char32_t c : text.toStdU32String())
            vterm_keyboard_unichar(_vt, uint32_t(c), VTermModifier(mod & ~VTERM_MOD_CTRL));
    } else {
        return false;
    }
    _flushOutput();
    return true;
}

// Sends the text as if typed without modifiers. Unlike paste(), it adds no paste marks and
// converts no line ends.
void TerminalEmulator::typeText(const QString& text)
{
    for (char32_t c : text.toStdU32String())
        vterm_keyboard_unichar(_vt, uint32_t(c), VTERM_MOD_NONE);
    _flushOutput();
}

void TerminalEmulator::paste(const QString& text)
{
    QString t = text;
    // Line ends become CR, the byte the Enter key sends. The pair has to go first: replacing
    // single newlines before it would turn one CR LF into two CRs.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    // Pasted text carries no ESC: an end-of-paste mark, however nested among other bytes,
    // would let the rest run as typed commands, and outside bracketed mode an escape would be
    // read as keys. No text a user means to paste holds one.
    t.remove(QChar(0x1b));
    vterm_keyboard_start_paste(_vt);
    const QByteArray bytes = t.toUtf8();
    // In bracketed mode the start mark is waiting in _outBuffer. The text goes to the handler
    // directly, so the mark must leave before it, and the end mark is flushed after it.
    _flushOutput();
    if (_onOutput && !bytes.isEmpty())
        _onOutput(bytes);
    vterm_keyboard_end_paste(_vt);
    _flushOutput();
}

void TerminalEmulator::mouseMove(int row, int column, Qt::KeyboardModifiers modifiers)
{
    // libvterm would report even while no program asked for it.
    if (_mouseMode == 0)
        return;
    // A drag may leave the widget, so the position is held to the nearest cell on the screen.
    vterm_mouse_move(_vt, std::clamp(row, 0, _rows - 1), std::clamp(column, 0, _columns - 1), modifiersOf(modifiers));
    _flushOutput();
}

void TerminalEmulator::mouseButton(int row, int column, int button, bool pressed, Qt::KeyboardModifiers modifiers)
{
    if (_mouseMode == 0)
        return;
    // libvterm reports a button at the last position it was told, so the move has to come first.
    vterm_mouse_move(_vt, std::clamp(row, 0, _rows - 1), std::clamp(column, 0, _columns - 1), modifiersOf(modifiers));
    vterm_mouse_button(_vt, button, pressed, modifiersOf(modifiers));
    _flushOutput();
}

// libvterm sends the report only if the program has asked for focus events.
void TerminalEmulator::focus(bool in)
{
    if (in)
        vterm_state_focus_in(_state);
    else
        vterm_state_focus_out(_state);
    _flushOutput();
}

namespace {

// A line's size (libvterm's DECDWL / DECDHL marks: 1 the top half, 2 the bottom) as flag bits.
quint16 lineSizeBits(bool doubleWidth, int doubleHeight)
{
    // Height counts only on a double-width line; without that mark the size is normal whatever
    // doubleHeight says.
    const TerminalCell::LineSize size = !doubleWidth ? TerminalCell::normalSize
        : doubleHeight == 1                          ? TerminalCell::doubleHeightTop
        : doubleHeight == 2                          ? TerminalCell::doubleHeightBottom
                                                     : TerminalCell::doubleWidth;
    return quint16(size << TerminalCell::lineSizeShift);
}

} // namespace

// Does not check the row itself; cell() and line() do so before calling.
quint16 TerminalEmulator::_lineSizeBits(int row) const
{
    const VTermLineInfo* info = vterm_state_get_lineinfo(_state, row);
    return info ? lineSizeBits(info->doublewidth, info->doubleheight) : lineSizeBits(false, 0);
}

// The first 16 colours come from the palette, the rest from libvterm's table. Larger numbers are
// held to 255, so 300 gives the same colour as 255.
QRgb TerminalEmulator::xtermColor(int index) const
{
    if (index >= 0 && index < 16)
        return _palette.ansi[index];
    VTermColor c;
    vterm_color_indexed(&c, uint8_t(std::clamp(index, 0, 255)));
    vterm_screen_convert_color_to_rgb(_screen, &c);
    return qRgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

QRgb TerminalEmulator::_rgb(const void* color, bool foreground) const
{
    // Works on a copy, as the conversion below rewrites the colour in place.
    VTermColor c = *static_cast<const VTermColor*>(color);
    // Default colours are recognised by their mark, not their value, and so follow the palette.
    if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&c))
        return _palette.foreground;
    if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&c))
        return _palette.background;
    if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16)
        return _palette.ansi[c.indexed.idx];
    vterm_screen_convert_color_to_rgb(_screen, &c);
    return qRgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

// Turns a libvterm cell into one of ours, with colours resolved to RGB and attributes packed into
// flags. Combining marks are left out; callers that need them read the raw cell.
TerminalCell TerminalEmulator::_convert(const void* screenCell) const
{
    const VTermScreenCell& in = *static_cast<const VTermScreenCell*>(screenCell);
    TerminalCell out;
    // The right half of a wide character holds (uint32_t)-1.
    const bool covered = in.chars[0] == 0xFFFFFFFFu;
    out.ch = covered ? 0 : in.chars[0];
    out.width = covered ? 0 : quint8(in.width < 0 ? 1 : in.width);
    out.fg = _rgb(&in.fg, true);
    out.bg = _rgb(&in.bg, false);
    quint16 flags = 0;
    if (in.attrs.bold)
        flags |= TerminalCell::bold;
    if (in.attrs.italic)
        flags |= TerminalCell::italic;
    if (in.attrs.blink)
        flags |= TerminalCell::blink;
    // The font number is how the guard passes attributes through libvterm that it has no field
    // for; extras() looks them up again.
    const VtermInputGuard::Extras extras = _guard.extras(in.attrs.font);
    if (in.attrs.underline) {
        flags |= TerminalCell::underline;
        TerminalCell::UnderlineStyle style = in.attrs.underline == VTERM_UNDERLINE_DOUBLE ? TerminalCell::doubled
            : in.attrs.underline == VTERM_UNDERLINE_CURLY                                ? TerminalCell::curly
                                                                                         : TerminalCell::single;
        // Dotted and dashed come from the guard and take precedence over the style libvterm knows.
        if (extras.underlineStyle == VtermInputGuard::dottedUnderline)
            style = TerminalCell::dotted;
        else if (extras.underlineStyle == VtermInputGuard::dashedUnderline)
            style = TerminalCell::dashed;
        flags |= quint16(style << TerminalCell::underlineStyleShift);
        if (extras.underlineColor >= 0)
            out.underlineColor = quint8(extras.underlineColor + 1);
    }
    if (extras.faint)
        flags |= TerminalCell::faint;
    if (extras.conceal)
        flags |= TerminalCell::conceal;
    if (extras.overline)
        flags |= TerminalCell::overline;
    flags |= lineSizeBits(in.attrs.dwl, in.attrs.dhl);
    if (in.attrs.reverse)
        flags |= TerminalCell::reverse;
    if (in.attrs.strike)
        flags |= TerminalCell::strike;
    // Keeps a default background apart from the same colour set on purpose. The trimming of
    // trailing blanks and popline() both rely on the flag.
    if (VTERM_COLOR_IS_DEFAULT_BG(&in.bg))
        flags |= TerminalCell::defaultBackground;
    out.flags = flags;
    return out;
}

// Takes a screen row, not a line index. A position off the screen gives a blank cell in the
// default colours.
TerminalCell TerminalEmulator::cell(int row, int column) const
{
    VTermScreenCell c;
    if (row < 0 || row >= _rows || column < 0 || column >= _columns
        || !vterm_screen_get_cell(_screen, VTermPos { row, column }, &c))
        return TerminalCell { 0, _palette.foreground, _palette.background, 1, 0, TerminalCell::defaultBackground };
    TerminalCell out = _convert(&c);
    // The line's size is taken from the terminal state, replacing the two bits that came with the
    // cell.
    out.flags = quint16((out.flags & ~(3 << TerminalCell::lineSizeShift)) | _lineSizeBits(row));
    // The cell right of a wide character reports no character and width 1.
    if (column > 0 && out.ch == 0) {
        VTermScreenCell left;
        if (vterm_screen_get_cell(_screen, VTermPos { row, column - 1 }, &left) && left.width == 2)
            out.width = 0;
    }
    return out;
}

// With 100 lines of scrollback, index 99 is the newest of them and 100 the top screen row.
// Scrollback lines may be shorter than the screen, a screen row has a cell for each column, and an
// index outside both gives an empty line.
TerminalLine TerminalEmulator::line(int index) const
{
    if (index >= 0 && index < scrollbackSize())
        return _scrollback[size_t(index)];
    TerminalLine line;
    const int row = index - scrollbackSize();
    if (row < 0 || row >= _rows)
        return line;
    line.cells.reserve(size_t(_columns));
    const quint16 size = _lineSizeBits(row);
    for (int c = 0; c < _columns; ++c) {
        VTermScreenCell raw;
        if (!vterm_screen_get_cell(_screen, VTermPos { row, c }, &raw)) {
            line.cells.push_back(cell(row, c));
            continue;
        }
        TerminalCell out = _convert(&raw);
        out.flags = quint16((out.flags & ~(3 << TerminalCell::lineSizeShift)) | size);
        // The same rule as in cell(), but using the left neighbour already converted, which saves
        // fetching it again.
        if (out.ch == 0 && c > 0 && line.cells.back().width == 2)
            out.width = 0;
        line.cells.push_back(out);
        if (raw.chars[0] && raw.chars[0] != 0xFFFFFFFFu && raw.chars[1]) {
            std::u32string extra;
            for (int k = 1; k < VTERM_MAX_CHARS_PER_CELL && raw.chars[k]; ++k)
                extra += char32_t(raw.chars[k]);
            line.combining.emplace_back(c, std::move(extra));
        }
    }
    return line;
}

QString TerminalEmulator::rowText(int row) const
{
    // Ending at column 0 of the next line takes the whole row without a trailing newline. On the
    // last row that line does not exist, and text() simply stops.
    return text(scrollbackSize() + row, 0, scrollbackSize() + row + 1, 0);
}

QString TerminalEmulator::text(int startLine, int startColumn, int endLine, int endColumn) const
{
    QString out;
    for (int l = std::max(0, startLine); l <= endLine && l < lineCount(); ++l) {
        if (l == endLine && endColumn <= 0)
            break;
        const TerminalLine ln = line(l);
        const int from = l == startLine ? startColumn : 0;
        const int to = l == endLine ? std::min<int>(endColumn, int(ln.cells.size())) : int(ln.cells.size());
        QString piece;
        for (int c = std::max(0, from); c < to; ++c) {
            const TerminalCell& cell = ln.cells[size_t(c)];
            // The right half of a wide character, whose text was added with its left half.
            if (cell.width == 0)
                continue;
            piece += cell.ch ? ln.textAt(c) : QStringLiteral(" ");
        }
        while (piece.endsWith(QLatin1Char(' ')))
            piece.chop(1);
        // Looks at the line number as well as at out, so that leading blank lines count: an empty
        // first line followed by "a" gives a newline and then "a".
        if (!out.isEmpty() || l > std::max(0, startLine))
            out += QLatin1Char('\n');
        out += piece;
    }
    return out;
}

} // namespace pellara

#include "moc_terminal_emulator.cpp"
