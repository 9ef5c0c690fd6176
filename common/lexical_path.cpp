/*
 * Walks path text element by element, without touching the disk, so links are not resolved.
 */
#include "lexical_path.h"

namespace common {

std::string cleanLexical(std::string_view path)
{
    std::string out = "/";
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/')
            ++i;
        size_t j = i;
        while (j < path.size() && path[j] != '/')
            ++j;
        const std::string_view elem = path.substr(i, j - i);
        i = j;
        if (elem.empty() || elem == ".")
            continue;
        if (elem == "..") {
            // Drops the last element but keeps the root slash: "/a/b" becomes "/a", "/a" becomes
            // "/", and "/" stays.
            if (out.size() > 1)
                out.erase(out.rfind('/') == 0 ? 1 : out.rfind('/'));
            continue;
        }
        if (out.size() > 1)
            out += '/';
        out.append(elem);
    }
    return out;
}

std::string parentOf(const std::string& path)
{
    // Expects no trailing slash: "/a/" would give "/a".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace common
