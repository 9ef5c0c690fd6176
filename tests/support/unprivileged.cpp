/*
 * Repeats a test case in a child process that has given up root. rerunUnprivileged() asks
 * GoogleTest for the case's name, makes a home and passes the command to run(), which collects the
 * exit status and both output streams through one pipe. In the child the effective user is no
 * longer root, so the same function returns false there and the case body runs, which also ends
 * the recursion.
 */
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace pellara::test {

namespace {

constexpr uid_t ordinaryUser = 65534;

std::string selfPath()
{
    char path[PATH_MAX];
    // readlink() adds no terminating zero, so the returned length marks the end of the path.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    return std::string(path, size_t(n));
}

// The environment with HOME moved to `home` and root's runtime folder left out.
std::vector<std::string> childEnvironment(const std::string& home)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // Matches only at the start of the entry, "=" included, so HOMEPAGE=x stays. The old HOME
        // must go, or the child would have two.
        if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_RUNTIME_DIR=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    return env;
}

// Runs argv with env, giving its exit status (-1 when it could not start) and its output.
int run(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::string& output)
{
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child; the copies made by dup2 on
    // stdout and stderr do not inherit the flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    std::vector<char*> args, vars;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& v : env)
        vars.push_back(const_cast<char*>(v.c_str()));
    vars.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), vars.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        // posix_spawnp() returns the error number instead of setting errno.
        output = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
        return -1;
    }
    char buffer[4096];
    ssize_t n;
    // Drained to the end before waiting, as a child blocked on a full pipe would never exit. An
    // interrupted read is retried.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            output.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

bool rerunUnprivileged()
{
    if (::geteuid() != 0)
        return false;
    // Null outside a running test, so this function must be called from a test body.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();

    // A home of its own: root's is not the ordinary user's to write.
    char home[] = "/tmp/pellara-user-XXXXXX";
    // mkdtemp() fills in the X's in place and creates the folder for root alone, hence the change
    // of owner.
    if (!::mkdtemp(home) || ::chown(home, ordinaryUser, ordinaryUser) != 0) {
        ADD_FAILURE() << "cannot make a home for user " << ordinaryUser;
        return true;
    }
    const std::string id = std::to_string(ordinaryUser);
    std::string output;
    const int status = run({ "setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--", selfPath(),
                               "--gtest_filter=" + name, "--gtest_color=no" },
        childEnvironment(home), output);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);

    // Exit status 0 is not enough, as a filter that matches nothing also succeeds. The trailing
    // space keeps a longer name with the same beginning from matching.
    const bool passed = output.find("[       OK ] " + name + " ") != std::string::npos;
    EXPECT_TRUE(status == 0 && passed) << "as user " << ordinaryUser << " (exit status " << status
                                       << "; the executable and its folders must be readable by that user):\n"
                                       << output;
    return true;
}

} // namespace pellara::test
