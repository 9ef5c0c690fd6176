/*
 * Chooses a preview from the name alone, without opening the file. The lowercased name is tried as
 * an environment file, then as a whole known name, then by its last extension, and the first match
 * wins; no match means no preview.
 */
#include "preview/preview_kind.h"

#include "core/file_entry.h"

#include <QSet>

namespace pellara {

namespace {

const QSet<QString>& wholeTextNames()
{
    static const QSet<QString> names {
        QStringLiteral("dockerfile"),
        QStringLiteral("makefile"),
        QStringLiteral("license"),
        QStringLiteral("readme"),
        QStringLiteral("procfile"),
        QStringLiteral("gemfile"),
        QStringLiteral("podfile"),
        QStringLiteral("go.mod"),
        QStringLiteral("go.sum"),
    };
    return names;
}

const QSet<QString>& textExtensions()
{
    static const QSet<QString> extensions = [] {
        QSet<QString> set;
        for (const char* x :
            { "txt", "text", "md", "markdown", "log", "yaml", "yml", "json", "jsonl", "toml", "ini", "conf", "cfg",
                "properties", "xml", "html", "htm", "css", "scss", "js", "mjs", "ts", "tsx", "jsx", "dart", "go",
                "java", "kt", "py", "rb", "rs", "php", "c", "h", "cpp", "hpp", "m", "swift", "sh", "zsh", "bash", "sql",
                "gradle", "graphql", "graphqls", "lock", "gitignore", "dockerignore", "editorconfig", "plist" })
            set.insert(QString::fromLatin1(x));
        return set;
    }();
    return extensions;
}

} // namespace

std::optional<PreviewKind> previewKindOf(const QString& name, bool isDir)
{
    if (isDir)
        return std::nullopt;
    const QString n = name.toLower();
    // Goes first so that ".env.json" is treated as an environment file and not as plain JSON text;
    // "prod.env" matches too.
    if (n == QLatin1String(".env") || n.startsWith(QLatin1String(".env.")) || n.endsWith(QLatin1String(".env")))
        return PreviewKind::env;
    if (wholeTextNames().contains(n))
        return PreviewKind::text;
    // Only the last dot counts: "a.tar.gz" gives "gz" and no preview, while ".gitignore" gives
    // "gitignore", which is why such names stand among the extensions.
    const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    const QString x = n.mid(dot + 1);
    if (x == QLatin1String("pdf"))
        return PreviewKind::pdf;
    if (x == QLatin1String("csv") || x == QLatin1String("tsv"))
        return PreviewKind::csv;
    if (textExtensions().contains(x))
        return PreviewKind::text;
    return std::nullopt;
}

std::optional<PreviewKind> previewKindOf(const FileEntry& entry)
{
    return previewKindOf(entry.name, entry.isDir);
}

} // namespace pellara
