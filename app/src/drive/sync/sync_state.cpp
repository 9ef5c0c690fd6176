/*
 * Keeps the synchronisation state (workspace folders, file entries and AI-excluded paths) in a
 * JSON file below the root, read by load and written by save. Reading tries a strict one-pass
 * reader for the exact text writeState produces and falls back to a SAX reader for other JSON.
 * Saving compares revision counters with those of the last load or save, streams the text in
 * chunks to a temporary file and renames it over the old one. The writer's layout, the strict
 * reader and the positions in the SAX reader describe one format, so a change to one needs the
 * others.
 */
#include "sync_state.h"

#include "drive/drive_errors.h"
#include "drive/sync/names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <limits>
#include <unistd.h>

namespace pellara::drive {

namespace {

// Callers pass errno as an argument, so it is read before building the strings here can change it.
[[noreturn]] void fail(const QString& path, int error)
{
    throw FileSystemError(QStringLiteral("não foi possível gravar o estado da sincronização"), path,
        QString::fromLocal8Bit(std::strerror(error)));
}

// A JSON text value, UTF-8, with only what JSON requires escaped.
void appendQuoted(std::string& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    for (const char c : utf8) {
        // As a signed char, a byte of a multi-byte character would be negative and pass for a
        // control character below 0x20.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char* hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendNumber(std::string& out, qint64 value)
{
    out += std::to_string(value);
}

// Reads the state file in one pass, without a document in memory, into what `load` then
// takes over: every section as far as it is well formed, and where it stopped being so.
class StateReader : public nlohmann::json_sax<nlohmann::json> {
public:
    struct Section {
        bool present = false;
        bool broken = false; // not of its kind, or an element that is not
    };
    Section workspaces, files, excluded;
    QList<std::pair<QString, QString>> workspacePairs;
    QList<std::pair<QString, SyncEntry>> entries;
    QStringList excludedPaths;

    bool null() override { return value(Kind::other); }
    bool boolean(bool) override { return value(Kind::other); }
    bool number_integer(number_integer_t n) override { return integer(n); }
    bool number_unsigned(number_unsigned_t n) override
    {
        // A number past the qint64 range would turn negative in the cast; passed on as another
        // kind, it breaks the section instead.
        return n > number_unsigned_t(std::numeric_limits<qint64>::max()) ? value(Kind::other) : integer(qint64(n));
    }
    bool number_float(number_float_t, const string_t&) override { return value(Kind::other); }
    bool binary(binary_t&) override { return value(Kind::other); }
    bool string(string_t& text) override
    {
        _text = QString::fromStdString(text);
        return value(Kind::text);
    }
    bool start_object(std::size_t) override
    {
        // open sees the depth of the container, before this object counts: 0 for the top value, 1
        // for a section, 2 for an element of one.
        const bool ok = open(true);
        ++_depth;
        return ok;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override
    {
        const bool ok = open(false);
        ++_depth;
        return ok;
    }
    bool end_array() override { return close(); }
    bool key(string_t& name) override
    {
        if (_depth == 1) {
            // Each key at this level leaves the section before it; an unknown name sets no
            // section, so its whole value is skipped. A repeated section starts empty again, so
            // the last one counts.
            _section = nullptr;
            if (name == "workspaces")
                begin(workspaces), workspacePairs.clear();
            else if (name == "files")
                begin(files), entries.clear();
            else if (name == "ai_excluded")
                begin(excluded), excludedPaths.clear();
        } else if (_depth == 2 && _section) {
            // Names deeper down are ignored, so this key still stands when close stores the entry.
            _key = QString::fromStdString(name);
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        // Returning false ends sax_parse with false, and _readAny then takes nothing, not even
        // from sections already read.
        return false;
    }
    bool topIsObject() const { return _topObject; }

private:
    enum class Kind { text, integer, other };

    void begin(Section& section)
    {
        section = Section { true, false };
        _section = &section;
    }
    bool integer(qint64 n)
    {
        _number = n;
        return value(Kind::integer);
    }
    // A value at `_depth`: the section itself (depth 1), one of its elements (2) or a part
    // of an entry (3).
    bool value(Kind kind)
    {
        // The answer is true even for a broken section: false would stop the parse and lose the
        // sections that follow.
        if (!_section || _section->broken)
            return true;
        if (_depth == 1) { // the section is a plain value
            _section->broken = true;
        } else if (_depth == 2) {
            if (_section == &workspaces && kind == Kind::text)
                workspacePairs.append({ _key, _text });
            else if (_section == &excluded && kind == Kind::text)
                excludedPaths.append(_text);
            else
                _section->broken = true;
        } else if (_depth == 3 && _section == &files) {
            part(kind);
        }
        return true;
    }
    void part(Kind kind)
    {
        // The position decides the field: 0 to 2 are texts, 3 to 6 integers. An eighth value, or
        // one of the wrong kind for its place, breaks the whole files section.
        const int at = _parts++;
        SyncEntry& e = _entry;
        if (at < 3 && kind == Kind::text)
            (at == 0 ? e.fileId : at == 1 ? e.workspaceId : e.checksum) = _text;
        else if (at >= 3 && at < 7 && kind == Kind::integer)
            (at == 3 ? e.size : at == 4 ? e.modified : at == 5 ? e.cloudSize : e.cloudModified) = _number;
        else
            files.broken = true;
    }
    bool open(bool object)
    {
        if (_depth == 0) {
            _topObject = object;
        } else if (_section && !_section->broken) {
            if (_depth == 1) {
                const bool wanted = _section == &excluded ? !object : object;
                if (!wanted)
                    _section->broken = true;
            } else if (_depth == 2 && _section == &files && !object) {
                // Starts from a fresh entry, so that one with only five values keeps the defaults
                // for cloudSize and cloudModified instead of the numbers of the entry before.
                _entry = SyncEntry {};
                _parts = 0;
                _inEntry = true;
            } else {
                _section->broken = true;
            }
        }
        return true;
    }
    bool close()
    {
        --_depth;
        // The depth is already that outside the closed value: 2 with _inEntry set means the entry
        // itself ended, while something nested in an entry closes at 3.
        if (_depth == 2 && _inEntry) {
            _inEntry = false;
            // Five values are an entry without the cloud pair, seven one with it; six would leave
            // half a pair.
            if (!files.broken && (_parts == 5 || _parts == 7))
                entries.append({ _key, _entry });
            else
                files.broken = true;
        }
        if (_depth == 1)
            _section = nullptr;
        return true;
    }

    // Number of objects and arrays open now: 1 inside the top object, 2 inside a section, 3 inside
    // an entry.
    int _depth = 0;
    bool _topObject = false;
    Section* _section = nullptr;
    QString _key;
    QString _text;
    qint64 _number = 0;
    SyncEntry _entry;
    int _parts = 0;
    bool _inEntry = false;
};


// The state file exactly as stateJson writes it, read in one pass over its bytes. Anything
// else (spaces, other keys or order, numbers that are not plain integers, text that is not
// strict UTF-8) makes it give up, and the general reader takes the file.
class WrittenReader {
public:
    WrittenReader(const char* begin, const char* end)
        : _at(begin)
        , _end(end)
    {
    }

    QList<std::pair<QString, QString>> workspaces;
    OrderedMap<SyncEntry> files;
    QStringList excluded;

    // Fills only this reader's own containers, so a false return halfway leaves the state
    // untouched for the general reader.
    bool read()
    {
        // One '[' opens each entry: the map gets its size at once instead of growing.
        files.reserve(qsizetype(std::count(_at, _end, '[')));
        if (!literal("{\"workspaces\":{"))
            return false;
        if (!peek('}'))
            do {
                QString id, folder;
                if (!text(id) || !expect(':') || !text(folder))
                    return false;
                workspaces.append({ id, folder });
            } while (take(','));
        if (!literal("},\"files\":{"))
            return false;
        if (!peek('}'))
            do {
                QString path;
                SyncEntry e;
                if (!text(path) || !literal(":[") || !text(e.fileId) || !expect(',') || !workspace(e.workspaceId)
                    || !expect(',') || !text(e.checksum) || !expect(',') || !integer(e.size) || !expect(',')
                    || !integer(e.modified))
                    return false;
                // The cloud pair comes whole or not at all: after the fifth value and a comma,
                // both numbers must follow.
                if (take(',') && !(integer(e.cloudSize) && expect(',') && integer(e.cloudModified)))
                    return false;
                if (!expect(']'))
                    return false;
                // A path listed twice keeps its first place and takes the last entry, as in the
                // general reader.
                files.insert(path, e);
            } while (take(','));
        if (!literal("},\"ai_excluded\":["))
            return false;
        if (!peek(']'))
            do {
                QString path;
                if (!text(path))
                    return false;
                excluded.append(path);
            } while (take(','));
        // Bytes after the closing brace, even a line break, also send the file to the general
        // reader.
        return literal("]}") && _at == _end;
    }

private:
    bool peek(char c) const { return _at < _end && *_at == c; }
    bool take(char c)
    {
        if (!peek(c))
            return false;
        ++_at;
        return true;
    }
    bool expect(char c) { return take(c); }
    bool literal(const char* text)
    {
        const size_t n = std::strlen(text);
        if (size_t(_end - _at) < n || std::memcmp(_at, text, n) != 0)
            return false;
        _at += n;
        return true;
    }
    // A workspace id: the same text as the entry before shares its storage.
    bool workspace(QString& out)
    {
        if (!text(out))
            return false;
        if (out == _lastWorkspace)
            out = _lastWorkspace;
        else
            _lastWorkspace = out;
        return true;
    }
    bool integer(qint64& out)
    {
        const bool negative = take('-');
        if (!(_at < _end && *_at >= '0' && *_at <= '9'))
            return false;
        if (*_at == '0' && _at + 1 < _end && _at[1] >= '0' && _at[1] <= '9')
            return false; // JSON has no leading zeros
        quint64 value = 0;
        while (_at < _end && *_at >= '0' && *_at <= '9') {
            // Tested before multiplying: up to 1844674407370955160, value * 10 + 9 still fits 64
            // bits. With a larger value any further digit is refused, so the number cannot wrap.
            if (value > (std::numeric_limits<quint64>::max() - 9) / 10)
                return false;
            value = value * 10 + quint64(*_at++ - '0');
        }
        if (_at < _end && (*_at == '.' || *_at == 'e' || *_at == 'E'))
            return false;
        // One limit for both signs keeps the negation below in range; the lowest qint64, one
        // further from zero, goes to the general reader.
        if (negative ? (value == 0 || value > quint64(std::numeric_limits<qint64>::max()))
                     : value > quint64(std::numeric_limits<qint64>::max()))
            return false; // -0 and what does not fit are left to the general reader
        out = negative ? -qint64(value) : qint64(value);
        return true;
    }
    // Length of a strict UTF-8 sequence at `p` (RFC 3629: no overlong forms, no surrogates,
    // nothing past U+10FFFF), 0 when there is none.
    static int sequence(const unsigned char* p, const unsigned char* end)
    {
        const unsigned char c = p[0];
        int n = 0;
        unsigned lowest = 0;
        // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only begin overlong forms,
        // and from 0xF5 on the code would pass U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF)
            n = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            n = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            n = 4;
        else
            return 0;
        if (end - p < n)
            return 0;
        // Keeps the payload bits of the lead byte: 5, 4 or 3 for n = 2, 3 or 4. For C3 A9 that
        // gives 3, and the loop makes 3 * 64 + 0x29 = 0xE9.
        unsigned code = c & (0x7F >> n);
        for (int i = 1; i < n; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return 0;
            code = (code << 6) | (p[i] & 0x3F);
        }
        lowest = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return 0;
        return n;
    }
    static int hexDigit(char c)
    {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    }
    // One escape after its backslash, appended as UTF-8; false for a surrogate escape (left to
    // the general reader) or anything JSON does not allow.
    bool escape(std::string& out)
    {
        if (_at >= _end)
            return false;
        const char c = *_at++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        if (_end - _at < 4)
            return false;
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(*_at++);
            if (d < 0)
                return false;
            code = code * 16 + unsigned(d);
        }
        if (code >= 0xD800 && code <= 0xDFFF)
            return false;
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
        return true;
    }
    bool text(QString& out)
    {
        if (!take('"'))
            return false;
        const char* start = _at;
        std::string decoded; // only for a text with escapes
        bool escaped = false;
        while (_at < _end && *_at != '"') {
            const auto c = static_cast<unsigned char>(*_at);
            if (c < 0x20)
                return false;
            if (c == '\\') {
                // The first escape copies all that came before it; from then on each character
                // goes through decoded. For a\"b that is a, then the bare quote, then b.
                if (!escaped)
                    decoded.assign(start, _at);
                escaped = true;
                ++_at;
                if (!escape(decoded))
                    return false;
                continue;
            }
            int n = 1;
            if (c >= 0x80) {
                // Checked here because QString::fromUtf8 would put replacement characters for bad
                // bytes without reporting it, and a path would change unnoticed.
                n = sequence(reinterpret_cast<const unsigned char*>(_at), reinterpret_cast<const unsigned char*>(_end));
                if (!n)
                    return false;
            }
            if (escaped)
                decoded.append(_at, size_t(n));
            _at += n;
        }
        if (_at >= _end)
            return false;
        out = escaped ? QString::fromStdString(decoded) : QString::fromUtf8(start, _at - start);
        ++_at; // the closing quote
        return true;
    }

    const char* _at;
    const char* _end;
    QString _lastWorkspace;
};

} // namespace

QString SyncState::_file() const
{
    // safeName puts "_" before a cloud name equal to .pellara, so the folder that folderFor picks
    // for a new workspace does not land on this one.
    return root + QStringLiteral("/.pellara/sync-state.json");
}

// A file that is missing, not a regular one or fails while being read gives an empty state, not an
// error.
SyncState SyncState::load(const QString& root)
{
    SyncState state(root);
    // Read in one piece of exactly the file's size (readAll would grow a buffer to twice it).
    const int fd = ::open(QFile::encodeName(state._file()).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st { };
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
        qsizetype done = 0;
        bool failed = false;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            // Zero bytes mean the file is shorter than fstat said; what was read still goes to the
            // readers, while an error discards it.
            if (n <= 0) {
                failed = n < 0;
                break;
            }
            done += n;
        }
        bytes.truncate(done);
        if (!failed)
            state._read(bytes);
    }
    if (fd >= 0)
        ::close(fd);
    // Taken after reading, because the inserts count as changes too: what came from the disk is
    // then regarded as saved, and changed() is false until the next change.
    state._saved = state._revisions();
    return state;
}

void SyncState::_read(const QByteArray& bytes)
{
    if (!_readWritten(bytes))
        _readAny(bytes);
}

void SyncState::_readAny(const QByteArray& bytes)
{
    StateReader reader;
    const bool parsed = nlohmann::json::sax_parse(bytes.constData(), bytes.constData() + bytes.size(), &reader);
    // Not JSON at all, or not an object: nothing is taken.
    if (!parsed || !reader.topIsObject() || !reader.workspaces.present)
        return;
    // Each section counts only when those before it are whole, and the files only when the
    // list of exclusions is whole too.
    for (const auto& [id, folder] : reader.workspacePairs)
        workspaces.insert(id, folder);
    // Workspaces read before a break stay. With files broken, the state ends up with workspaces
    // but neither files nor exclusions.
    if (reader.workspaces.broken || !reader.files.present || reader.files.broken)
        return;
    // Held apart, since a break in the exclusions drops all of it, while the excluded paths read
    // up to that break stay.
    OrderedMap<SyncEntry> read;
    read.reserve(reader.entries.size());
    for (const auto& [path, entry] : reader.entries)
        read.insert(path, entry);
    if (!reader.excluded.present)
        return;
    for (const QString& path : reader.excludedPaths)
        aiExcluded.insert(path);
    if (reader.excluded.broken)
        return;
    if (files.isEmpty())
        files = std::move(read);
    else
        for (const auto& [path, entry] : read)
            files.insert(path, entry);
}

bool SyncState::_readWritten(const QByteArray& bytes)
{
    WrittenReader reader(bytes.constData(), bytes.constData() + bytes.size());
    if (!reader.read())
        return false;
    for (const auto& [id, folder] : reader.workspaces)
        workspaces.insert(id, folder);
    if (files.isEmpty())
        files = std::move(reader.files);
    else
        for (const auto& [path, entry] : reader.files)
            files.insert(path, entry);
    for (const QString& path : reader.excluded)
        aiExcluded.insert(path);
    return true;
}

namespace {

// The state's JSON text, appended to `out`; `spill(out)` is called whenever it passes a chunk
// (it may empty `out`), so a large state need not be held whole.
template <typename Spill> void writeState(const SyncState& state, std::string& out, Spill spill)
{
    constexpr size_t chunk = 1 << 20;
    // Keys, order and lack of spaces match the literals in WrittenReader::read; the same JSON laid
    // out otherwise would still load, but only through the general reader.
    out += "{\"workspaces\":{";
    bool first = true;
    for (const auto& [id, folder] : state.workspaces) {
        if (!std::exchange(first, false))
            out += ',';
        appendQuoted(out, id);
        out += ':';
        appendQuoted(out, folder);
    }
    out += "},\"files\":{";
    first = true;
    for (const auto& [path, e] : state.files) {
        if (!std::exchange(first, false))
            out += ',';
        appendQuoted(out, path);
        out += ":[";
        appendQuoted(out, e.fileId);
        out += ',';
        appendQuoted(out, e.workspaceId);
        out += ',';
        appendQuoted(out, e.checksum);
        // The order matches positions 3 to 6 in StateReader::part.
        for (const qint64 n : { e.size, e.modified, e.cloudSize, e.cloudModified }) {
            out += ',';
            appendNumber(out, n);
        }
        out += ']';
        // Tested only between entries, so a chunk may pass the limit by what the last entry added.
        if (out.size() >= chunk)
            spill(out);
    }
    out += "},\"ai_excluded\":[";
    first = true;
    for (const QString& path : state.aiExcluded) {
        if (!std::exchange(first, false))
            out += ',';
        appendQuoted(out, path);
        if (out.size() >= chunk)
            spill(out);
    }
    out += "]}";
}

// A file written whole beside itself and then renamed over: readers see the old content or
// the new one. Throws FileSystemError.
class WholeFile {
public:
    explicit WholeFile(QString file)
        : _file(std::move(file))
    {
        const QString folder = QFileInfo(_file).path();
        if (!QDir().mkpath(folder))
            throw FileSystemError(QStringLiteral("não foi possível criar a pasta"), folder);
        _temporary = QFile::encodeName(_file + QStringLiteral(".tmp"));
        // O_TRUNC clears what an interrupted run left behind, and O_NOFOLLOW makes the open fail
        // when the temporary name is a symbolic link.
        _fd = ::open(_temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (_fd < 0)
            fail(_file, errno);
    }
    // Without a commit the target keeps its old content; the temporary file stays, and the next
    // write to the same target empties it.
    ~WholeFile()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    void write(const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(_fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                fail(_file, errno);
            done += size_t(n);
        }
    }
    // With `durable`, the file and its folder are fsynced on the way.
    void commit(bool durable)
    {
        // Synced before the rename, or a crash could leave the final name on content that did not
        // reach the disk.
        if (durable && ::fsync(_fd) != 0)
            fail(_file, errno);
        const int closed = ::close(_fd);
        // Cleared even when close failed, since Linux has released the descriptor by then and the
        // destructor must not close it again.
        _fd = -1;
        if (closed != 0)
            fail(_file, errno);
        if (::rename(_temporary.constData(), QFile::encodeName(_file).constData()) != 0)
            fail(_file, errno);
        if (!durable)
            return;
        // Syncing the folder makes the rename itself last through a crash. A failure here is
        // ignored; by now the new content is in place.
        const int dir = ::open(QFile::encodeName(QFileInfo(_file).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

private:
    QString _file;
    QByteArray _temporary;
    int _fd = -1;
};

} // namespace

std::string SyncState::stateJson() const
{
    std::string out;
    out.reserve(size_t(files.size()) * 160 + 256);
    writeState(*this, out, [](std::string&) {});
    return out;
}

bool SyncState::changed() const
{
    // Without recorded revisions, the state counts as changed.
    return !_saved || !(*_saved == _revisions());
}

void SyncState::save()
{
    // Recorded in _saved only at the end: when a write throws, the old revisions stay and the next
    // save tries again.
    const Revisions now = _revisions();
    if (_saved && *_saved == now)
        return;
    if (!_saved || _saved->workspaces != now.workspaces || _saved->files != now.files
        || _saved->excluded != now.excluded) {
        // Written as it is made, a chunk at a time: a large state is never held twice.
        WholeFile file(_file());
        std::string chunk;
        writeState(*this, chunk, [&](std::string& out) {
            file.write(out);
            out.clear();
        });
        file.write(chunk);
        file.commit(true);
    }
    const QString excludedFile = root + QStringLiteral("/.pellara/ai-excluded.json");
    // Also written when it is missing, even if the exclusions are the same as at the last save.
    if (!_saved || _saved->excluded != now.excluded || !QFileInfo::exists(excludedFile)) {
        std::string json = "{\"paths\":[";
        bool first = true;
        for (const QString& path : aiExcluded) {
            if (!std::exchange(first, false))
                json += ',';
            appendQuoted(json, path);
        }
        json += "]}";
        // Only for readers outside: whole or old after a crash, never worth an fsync.
        _write(excludedFile, json, false);
    }
    _saved = now;
}

void SyncState::_write(const QString& file, const std::string& json, bool durable)
{
    WholeFile whole(file);
    whole.write(json);
    whole.commit(durable);
}

QString SyncState::folderFor(const QString& workspaceId, const QString& label)
{
    // A known workspace keeps its folder whatever the label now says, so a new label does not move
    // the local folder.
    if (const QString* folder = workspaces.find(workspaceId))
        return *folder;
    // The set serves only this choice; workspaces holds the result. With Notas already in use, a
    // second workspace labelled Notas gets "Notas (2)".
    QSet<QString> taken;
    for (const auto& [id, folder] : workspaces)
        taken.insert(folder);
    const QString folder = uniqueName(safeName(label), taken);
    // The insert raises the revision, so the next save writes the choice and later loads find it
    // again.
    workspaces.insert(workspaceId, folder);
    return folder;
}

} // namespace pellara::drive
