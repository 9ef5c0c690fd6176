/*
 * Maps a name's last extension to a category through a table that is built once on first use, or
 * ahead of time by prepareCategories, and only read afterwards.
 */
#include "categories.h"

#include <string>
#include <unordered_map>

namespace engine {

namespace {

const std::unordered_map<std::string, std::string>& table()
{
    static const std::unordered_map<std::string, std::string> map = [] {
        struct Row {
            const char* category;
            // The longest row uses nine of the ten slots; the unlisted ones are null.
            const char* exts[10]; // ends at the first null
        };
        static const Row rows[] = {
            { "installers", { ".dmg", ".pkg", ".iso", ".app" } },
            { "images", { ".jpg", ".jpeg", ".png", ".gif", ".webp", ".svg", ".heic" } },
            { "documents", { ".pdf", ".doc", ".docx", ".xls", ".xlsx", ".ppt", ".pptx", ".txt", ".md" } },
            { "archives", { ".zip", ".rar", ".7z", ".tar", ".gz" } },
        };
        std::unordered_map<std::string, std::string> m;
        for (const auto& row : rows)
            for (const char* ext : row.exts)
                if (ext)
                    m.emplace(ext, row.category);
        return m;
    }();
    return map;
}

} // namespace

void prepareCategories()
{
    (void)table();
}

std::string Categorize(std::string_view name, bool)
{
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension. "Foto.JPG" gives
    // ".jpg", so images; "x.tar.gz" gives ".gz", so archives.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot))
        return "others";
    std::string ext(name.substr(dot));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const auto it = table().find(ext);
    return it == table().end() ? "others" : it->second;
}

} // namespace engine
