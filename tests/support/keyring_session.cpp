/*
 * Gives a test program a private session bus and home by running it twice. The first pass creates
 * the home, points the environment at it and replaces itself with dbus-run-session on the same
 * arguments; the second sees the marker variable, runs the tests and deletes the home.
 */
#include "keyring_session.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellara::test {

namespace {

constexpr const char* insideSession = "PELLARA_KEYRING_SESSION";
constexpr const char* sessionHome = "PELLARA_KEYRING_HOME";

// A non-zero return stops nftw, so the walk ends at the first entry that cannot be removed.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

} // namespace

int runInKeyringSession(int argc, char** argv, const std::function<int()>& runTests)
{
    const char* inside = std::getenv(insideSession);
    if (!inside || !*inside) {
        // A private bus and home for this run; the daemon ends with the bus.
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp replaces the X's in place, so it needs this writable string.
        std::string home = std::string(tmp && *tmp ? tmp : "/tmp") + "/pellara-keyring-XXXXXX";
        if (!::mkdtemp(home.data()) || ::mkdir((home + "/run").c_str(), 0700) != 0) {
            std::perror("keyring home");
            return 1;
        }
        ::setenv(insideSession, "1", 1);
        ::setenv(sessionHome, home.c_str(), 1);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
        std::vector<char*> args = { const_cast<char*>("dbus-run-session"), const_cast<char*>("--") };
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        // execvp finds the end of the arguments by this null.
        args.push_back(nullptr);
        ::execvp("dbus-run-session", args.data());
        // Reached only when execvp failed, since success replaces the process.
        std::perror("dbus-run-session");
        return 1;
    }
    const int status = runTests();
    // FTW_DEPTH visits contents before their folder, which remove needs empty; FTW_PHYS keeps the
    // walk from following links out of the home.
    if (const char* home = std::getenv(sessionHome); home && *home)
        ::nftw(home, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return status;
}

std::string startUnlockedKeyring()
{
    FILE* daemon = ::popen("printf pw | gnome-keyring-daemon --unlock --components=secrets 2>&1", "r");
    if (!daemon)
        return std::string("popen: ") + std::strerror(errno);
    std::string said;
    char chunk[512];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, daemon)) > 0;)
        said.append(chunk, n);
    const int status = ::pclose(daemon);
    if (status == 0)
        return {};
    // pclose gives a wait status, so exit code 1 reads as 256 here.
    return "gnome-keyring-daemon (status " + std::to_string(status) + "): " + said;
}

} // namespace pellara::test
