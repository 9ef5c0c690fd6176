#pragma once
// A file descriptor closed when its owner goes away. Move-only; -1 is "none".

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace common {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept
        : _fd(fd)
    {
    }
    UniqueFd(UniqueFd&& other) noexcept
        : _fd(other.release())
    {
    }
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const noexcept { return _fd; }
    bool valid() const noexcept { return _fd >= 0; }
    explicit operator bool() const noexcept { return valid(); }

    // Gives the descriptor up without closing it.
    int release() noexcept { return std::exchange(_fd, -1); }
    // Closes the held descriptor (if any) and holds `fd` instead.
    void reset(int fd = -1) noexcept
    {
        if (_fd >= 0)
            ::close(_fd);
        _fd = fd;
    }
    // Closes now and reports it: false with errno set when the close failed (a write the
    // kernel could not finish shows up here). EINTR counts as closed.
    bool close() noexcept
    {
        if (_fd < 0)
            return true;
        const int rc = ::close(std::exchange(_fd, -1));
        return rc == 0 || errno == EINTR;
    }

private:
    int _fd = -1;
};

} // namespace common
