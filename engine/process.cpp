/*
 * Starts a command-line tool with posix_spawnp, drains its two output pipes together and turns its
 * end into a ToolResult. runTool() sets one deadline for the whole run: the read loop works
 * against it first, then exitsBy() spends what is left waiting for the process itself. Only after
 * that is the child reaped, so its pid stays valid for the kill of its group. onSearchPath()
 * stands apart and answers from $PATH and the file system, starting nothing.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace engine {

namespace {

// Bound for each of the two streams, tested before an append, so a stream can end up to one
// 65536-byte read above it.
constexpr size_t kMaxOutput = size_t(64) << 20;
constexpr size_t kMaxErrorText = 2048;

std::string trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return "";
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Whether `pid` ends before `deadline` (it is reaped afterwards either way).
bool exitsBy(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0)); // glibc 2.36's wrapper lacks C linkage in C++
    if (fd < 0)
        return true; // no way to wait with a limit: as before, wait for it
    pollfd p { fd, POLLIN, 0 };
    int n = 0;
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                  .count();
        // Waits are cut to one second and the time left is computed afresh each round; with none
        // left, poll is skipped and n becomes 0.
        n = left > 0 ? ::poll(&p, 1, int(std::min<long long>(left, 1000))) : 0;
        if (n != 0 && !(n < 0 && errno == EINTR))
            break;
        if (left <= 0)
            break;
    }
    ::close(fd);
    return n != 0;
}

} // namespace

bool onSearchPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    if (!path || program.empty() || program.find('/') != std::string::npos)
        return false;
    const std::string all = path;
    // For "/usr/bin:/bin" the entries start at 0 and 9; i then becomes 14, past the size of 13,
    // and the loop ends.
    for (size_t i = 0; i <= all.size();) {
        const size_t j = std::min(all.find(':', i), all.size());
        const std::string folder = all.substr(i, j - i);
        i = j + 1;
        if (folder.empty() || folder[0] != '/')
            continue; // a relative entry depends on where the engine happens to run
        const std::string candidate = folder + "/" + program;
        struct stat st { };
        // A folder can carry the execute bit as well, so the regular-file test is needed beside
        // access().
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

ToolResult runTool(
    const std::string& program, const std::vector<std::string>& args, std::chrono::milliseconds limit, const char* workdir)
{
    ToolResult result;
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        result.error = std::strerror(errno);
        return result;
    }
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        result.error = std::strerror(errno);
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // dup2 clears close-on-exec on the copies, so 1 and 2 survive the exec while the pipes' own
    // descriptors do not.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3); // no sockets of the server leak into tools
    if (workdir)
        posix_spawn_file_actions_addchdir_np(&actions, workdir);
    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    // argv points into the strings of `words`, so `words` has to be complete before this and
    // outlive the spawn.
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0); // its own group, so what it starts is killed with it
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (rc != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        result.error = rc == ENOENT ? "exec: \"" + program + "\": executable file not found in $PATH"
                                    : "exec: \"" + program + "\": " + std::strerror(rc);
        return result;
    }
    std::string err;
    // Both pipes are polled together: reading one to its end first could leave the tool blocked on
    // the other, full one.
    pollfd fds[2] = { { outPipe[0], POLLIN, 0 }, { errPipe[0], POLLIN, 0 } };
    int open = 2;
    char buf[65536];
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool late = false;
    // Ends when both pipes reach end of file, which needs every write end closed: the parent's
    // copies above, and those of the tool and whatever it started. A child left holding one keeps
    // the loop going until the deadline.
    while (open > 0) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                  .count();
        if (left <= 0) {
            late = true;
            break;
        }
        if (::poll(fds, 2, int(std::min<long long>(left, 1000))) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                std::string& into = i == 0 ? result.out : err;
                // Output past the bound is read and dropped; left in the pipe it would block the
                // tool.
                if (into.size() < kMaxOutput)
                    into.append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll ignores a negative descriptor, so a closed stream can stay in the array
                // without waking it.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0)
            ::close(f.fd);
    if (!late) // it may still run with its output closed
        late = !exitsBy(pid, deadline);
    // The minus sign addresses the whole group. This comes before waitpid because the unreaped
    // child keeps its pid from being reused.
    if (late)
        ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (late) {
        result.error = "\"" + program + "\" não terminou em " + std::to_string(limit.count() / 1000) + " s";
        return result;
    }
    // What a successful tool wrote to standard error is discarded.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        result.ok = true;
        return result;
    }
    result.error = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                     : "signal: " + std::to_string(WTERMSIG(status));
    const std::string detail = trimmed(err.substr(0, kMaxErrorText));
    if (!detail.empty())
        result.error += ": " + detail;
    return result;
}

} // namespace engine
