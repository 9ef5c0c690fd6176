#pragma once
// The short text of a sync failure in the reports.

#include <QString>

#include <exception>

namespace pellara::drive {

// File-system errors: their message (+ " (" + the system's text + ")"); format errors: their
// message; time-outs: "o servidor demorou demais"; others: the text form without its first
// "Exception: ".
QString describeError(const std::exception& error);
QString describeError(const std::exception_ptr& error);

} // namespace pellara::drive
