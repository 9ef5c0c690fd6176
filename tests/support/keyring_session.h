#pragma once
// A real Secret Service for one test program: the program runs itself again inside
// dbus-run-session with a temporary home (HOME, the XDG folders, a 0700 runtime folder), where
// gnome-keyring-daemon can hold an unlocked login collection. The home goes when the tests end.

#include <functional>
#include <string>

namespace pellara::test {

// Called by main. Outside a session: sets up the home and runs the program again inside one
// (returns only when that cannot start). Inside: runs the tests, removes the home and
// returns the tests' status.
int runInKeyringSession(int argc, char** argv, const std::function<int()>& runTests);

// Starts gnome-keyring-daemon on the session's bus with an unlocked login collection (under
// a password: an empty one makes none). Empty when it did, else what went wrong.
std::string startUnlockedKeyring();

} // namespace pellara::test
