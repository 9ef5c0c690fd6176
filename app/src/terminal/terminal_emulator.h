#pragma once
// The terminal emulator model over libvterm: screen buffers (main and alternate), 10,000
// lines of scrollback, the pen's colours resolved to RGB, damage reported as a row range,
// the title and the OSC 7 folder, and the input side (keys, text, paste, mouse) whose bytes
// go to the output callback. No widget: the view reads cells and draws them.

#include "terminal/vterm_input_guard.h"

#include <QByteArray>
#include <QObject>
#include <QRgb>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace pellara {

struct TerminalPalette {
    QRgb cursor = 0xAAAEAFAD;
    QRgb selection = 0xAAAEAFAD;
    QRgb foreground = 0xFFCCCCCC;
    QRgb background = 0xFF1E1E1E;
    QRgb ansi[16] = { 0xFF000000, 0xFFCD3131, 0xFF0DBC79, 0xFFE5E510, 0xFF2472C8, 0xFFBC3FBC, 0xFF11A8CD, 0xFFE5E5E5,
        0xFF666666, 0xFFF14C4C, 0xFF23D18B, 0xFFF5F543, 0xFF3B8EEA, 0xFFD670D6, 0xFF29B8DB, 0xFFFFFFFF };
};

struct TerminalCell {
    enum Flag : quint16 {
        bold = 1,
        italic = 2,
        underline = 4,
        reverse = 8,
        strike = 16,
        defaultBackground = 32,
        blink = 64,
        faint = 128,
        conceal = 256,
        overline = 512,
    };
    // How the underline is drawn (with `underline` set).
    enum UnderlineStyle : quint8 { single, doubled, curly, dotted, dashed };
    // The line's size (DECDWL, DECDHL): every cell of a line carries it.
    enum LineSize : quint8 { normalSize, doubleWidth, doubleHeightTop, doubleHeightBottom };
    static constexpr int underlineStyleShift = 10; // three bits
    static constexpr int lineSizeShift = 13; // two bits

    char32_t ch = 0; // 0: blank
    QRgb fg = 0;
    QRgb bg = 0;
    quint8 width = 1; // 2 for a wide character, 0 for the cell it covers
    // The underline's colour as an xterm colour index plus one; 0: the text's colour.
    quint8 underlineColor = 0;
    quint16 flags = defaultBackground;

    bool has(Flag f) const { return flags & f; }
    UnderlineStyle underlineStyle() const { return UnderlineStyle((flags >> underlineStyleShift) & 7); }
    LineSize lineSize() const { return LineSize((flags >> lineSizeShift) & 3); }
    bool operator==(const TerminalCell&) const = default;
};

struct TerminalLine {
    std::vector<TerminalCell> cells; // trailing blanks left out in the scrollback
    // Combining characters after a cell's base character, by column (rare).
    std::vector<std::pair<int, std::u32string>> combining;

    // The cell's characters as text (base and combining).
    QString textAt(int column) const;
};

class TerminalEmulator : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultColumns = 80;
    static constexpr int defaultRows = 24;
    static constexpr int maxColumns = 2000;
    static constexpr int maxRows = 1000;

    explicit TerminalEmulator(int scrollbackLimit = 10000, QObject* parent = nullptr);
    ~TerminalEmulator() override;

    const TerminalPalette& palette() const { return _palette; }
    // Plain lines that only pass through the screen go straight to the scrollback (on by
    // default; off to compare with libvterm doing all of it).
    bool fastScroll = true;
    // Writes longer than this may take that path; shorter ones always go through libvterm.
    static constexpr qsizetype fastScrollMinBytes = 4096;

    // Bytes from the program: escape sequences and UTF-8 (split characters are joined across
    // writes, malformed ones become U+FFFD).
    void write(const QByteArray& bytes);
    void write(const QString& text) { write(text.toUtf8()); }

    // Every text for the program: typed keys, pastes, mouse reports, answers to queries.
    void setOutputCallback(std::function<void(const QByteArray&)> callback) { _onOutput = std::move(callback); }
    // Called with the new size after every resize.
    void setResizeCallback(std::function<void(int columns, int rows)> callback) { _onResize = std::move(callback); }

    int columns() const { return _columns; }
    int rows() const { return _rows; }
    void resize(int columns, int rows);

    // A key as the keyboard gives it (Qt key code and modifiers, the text it types); false
    // when the key means nothing to a terminal.
    bool key(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);
    // Text typed as it stands (input methods, dropped paths).
    void typeText(const QString& text);
    // Bracketed when the program asked for it; line ends become carriage returns and ESC is
    // dropped, so no end-of-paste mark can be pasted.
    void paste(const QString& text);
    // Mouse reports, sent only while the program asked for them. Buttons 1-3, 4/5 the wheel.
    void mouseMove(int row, int column, Qt::KeyboardModifiers modifiers);
    void mouseButton(int row, int column, int button, bool pressed, Qt::KeyboardModifiers modifiers);
    bool mouseReporting() const { return _mouseMode != 0; }
    void focus(bool in);

    // Lines are counted from the oldest scrollback line: 0 … scrollbackSize() + rows() - 1;
    // the screen's row r is line scrollbackSize() + r.
    int scrollbackSize() const { return int(_scrollback.size()); }
    int lineCount() const { return scrollbackSize() + _rows; }
    TerminalLine line(int index) const;
    TerminalCell cell(int row, int column) const; // a screen cell
    // The screen's row as text, trailing blanks removed.
    QString rowText(int row) const;
    // Text from (line, column) up to but excluding (endLine, endColumn); lines joined by "\n".
    QString text(int line, int column, int endLine, int endColumn) const;

    int cursorRow() const { return _cursorRow; }
    int cursorColumn() const { return _cursorColumn; }
    bool cursorVisible() const { return _cursorVisible; }
    // The cursor as the program asked for it (DECSCUSR).
    enum class CursorShape { block, underline, bar };
    CursorShape cursorShape() const { return _cursorShape; }
    bool cursorBlinks() const { return _cursorBlink; }
    // The RGB of an xterm colour index (0-255) as this terminal shows it.
    QRgb xtermColor(int index) const;
    bool altScreen() const { return _altScreen; }
    const QString& title() const { return _title; }
    // The folder the shell reported through OSC 7, empty until it does.
    const QString& folder() const { return _folder; }

    // A hyperlink the program marked with OSC 8, over the cells written while it was open
    // (lines counted like line()), and the text it covered then.
    struct Hyperlink {
        int line = 0;
        int column = 0;
        int endLine = 0;
        int endColumn = 0; // exclusive
        QString uri;
        QString text;
    };
    static constexpr int maxHyperlinks = 2000;
    static constexpr int maxHyperlinkLength = 4096;
    // The link over the cell, if its cells still show the text they had.
    std::optional<Hyperlink> hyperlinkAt(int line, int column) const;

    // Damaged screen rows, [first, last) ; first == last when none, and the number of lines
    // that went into the scrollback meanwhile.
    struct Damage {
        int first = 0;
        int last = 0;
        int scrolled = 0;
        bool any() const { return first < last || scrolled > 0; }
        // Both together.
        void add(const Damage& other);
    };

Q_SIGNALS:
    // The screen changed where `damage` tells, once per write or resize. Every view of the
    // terminal gathers the damage on its own.
    void changed(const pellara::TerminalEmulator::Damage& damage);
    void titleChanged(const QString& title);
    void folderChanged(const QString& folder);
    // The program rang the bell (BEL).
    void bell();

private:
    friend struct TerminalCallbacks;
    bool _penIsDefault() const;
    void _pushScrollback(TerminalLine&& line);
    qsizetype _scrollPlainLines(const QByteArray& bytes);
    void _damageRows(int first, int last);
    void _flushOutput();
    void _hyperlink(const QByteArray& params);
    TerminalCell _convert(const void* screenCell) const;
    QRgb _rgb(const void* color, bool foreground) const;
    quint16 _lineSizeBits(int row) const;

    TerminalPalette _palette;
    VTerm* _vt = nullptr;
    VTermScreen* _screen = nullptr;
    VTermState* _state = nullptr;
    int _columns = defaultColumns;
    int _rows = defaultRows;
    int _scrollbackLimit;
    std::deque<TerminalLine> _scrollback;
    std::function<void(const QByteArray&)> _onOutput;
    std::function<void(int, int)> _onResize;
    QByteArray _outBuffer;
    Damage _damage; // since the last changed()
    void _emitChanged();
    int _cursorRow = 0;
    int _cursorColumn = 0;
    bool _cursorVisible = true;
    CursorShape _cursorShape = CursorShape::block;
    bool _cursorBlink = false;
    bool _altScreen = false;
    int _mouseMode = 0;
    bool _bellRung = false;
    QString _title;
    QString _folder;
    VtermInputGuard _guard { defaultRows };
    // Hyperlinks keep lines counted from the first line ever written, so that lines leaving
    // the scrollback do not move them.
    struct StoredLink {
        qint64 line, endLine;
        int column, endColumn;
        QString uri, text;
    };
    std::deque<StoredLink> _links;
    std::optional<StoredLink> _openLink;
    qint64 _droppedLines = 0;
};

} // namespace pellara
