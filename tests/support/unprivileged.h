#pragma once
// Permission failures never happen to root, and CI runs the suite as root. A test case that
// needs them calls rerunUnprivileged() first: under root it runs itself again, alone, in a
// child of the same executable as user and group 65534 with no supplementary groups.

namespace pellara::test {

// Under root: runs the current test case again as user 65534, adds a failure to it unless
// the child ran it and it passed, and returns true (the caller returns at once). Otherwise
// returns false and the caller goes on with the case itself.
bool rerunUnprivileged();

} // namespace pellara::test
