/*
 * Takes a downloaded archive from raw bytes to a checked folder, then leaves the exchange of the
 * install folder to a shell process that waits for this one to end. stageNow() does the blocking
 * work in a fixed order: signature, member list, unpacking, links, required files, digest; a
 * failed step throws AppError. The version, the settings and the install target all derive from
 * bundlePath(), so outside an install folder a default-constructed Updater has an empty key and
 * refuses archives.
 */
#include "platform/updater.h"

#include "core/app_error.h"
#include "platform/run_async.h"
#include "platform/tool_path.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include <unistd.h>

namespace pellara {

namespace {

const QString signatureText = QStringLiteral("a assinatura do app baixado não é a do Pellara Explorer");
const QString unpackText = QStringLiteral("não consegui abrir o pacote");
const QString contentText = QStringLiteral("o pacote não traz o Pellara Explorer");

// The key as configured: either a whole PEM block or its base64 body.
QByteArray pemOf(QByteArray key)
{
    // An empty key stays empty, which verifySignature() refuses, and a whole block comes back
    // unwrapped, so applying this twice (constructor, then verifySignature) changes nothing.
    key = key.trimmed();
    if (key.isEmpty() || key.startsWith("-----BEGIN"))
        return key;
    return "-----BEGIN PUBLIC KEY-----\n" + key + "\n-----END PUBLIC KEY-----\n";
}

QByteArray readAll(const QString& path, const QString& failure)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(failure);
    return file.readAll();
}

// Runs tar with `input` on its standard input; its output, or none when it failed.
std::optional<QByteArray> tar(const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(toolPath(QStringLiteral("tar")), args);
    if (!p.waitForStarted())
        return std::nullopt;
    p.write(input);
    // Marks the end of the input once the written bytes are out; without it tar could wait for
    // more, and the wait below has no time limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

// A member name that stays inside the folder it is unpacked into.
bool safeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    // Compares whole pieces, so "lib/a..b" passes and "lib/../../x" does not.
    for (const QString& piece : name.split(QLatin1Char('/')))
        if (piece == QLatin1String(".."))
            return false;
    return true;
}

// Every member is a file, folder or link with a safe name (tar quotes unusual bytes with a
// backslash, which safeName refuses).
void checkMembers(const QByteArray& archive)
{
    // One listing gives bare names, the other starts each line with the member's type; line i of
    // both describes the same member, hence the equal counts required below.
    const auto names = tar({ QStringLiteral("-tzf"), QStringLiteral("-") }, archive);
    const auto verbose = tar({ QStringLiteral("-tvzf"), QStringLiteral("-") }, archive);
    if (!names || !verbose)
        throw AppError(unpackText);
    const QStringList nameLines = QString::fromUtf8(*names).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList typeLines = QString::fromUtf8(*verbose).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (nameLines.isEmpty() || nameLines.size() != typeLines.size())
        throw AppError(contentText);
    for (int i = 0; i < nameLines.size(); ++i) {
        // The first character is the type as in ls: "-" file, "d" folder, "l" symbolic link. Hard
        // links ("h") and devices are refused. Empty lines were skipped, so at(0) exists.
        const QChar type = typeLines[i].at(0);
        if (type != QLatin1Char('-') && type != QLatin1Char('d') && type != QLatin1Char('l'))
            throw AppError(contentText);
        if (!safeName(nameLines[i]))
            throw AppError(contentText);
    }
}

// No link in the unpacked tree points outside it.
void checkLinks(const QString& root)
{
    const QString base = QDir::cleanPath(root);
    // Links to folders are listed but not entered, and QDir::System brings in links whose target
    // is missing.
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (!info.isSymLink())
            continue;
        const QByteArray link = QFile::encodeName(info.filePath());
        char buffer[4096];
        // Reads the target as stored, since Qt's symLinkTarget() would make it absolute and hide
        // which kind it was. readlink adds no terminating zero, so only n bytes count.
        const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
        if (n <= 0 || buffer[0] == '/')
            throw AppError(contentText);
        // Resolved by text alone: under root R, the link R/lib/a to "../bin/x" gives R/bin/x and
        // passes, while "../../x" gives a path beside R and fails. The "/" added to the base keeps
        // a sibling such as R2 from matching.
        const QString resolved
            = QDir::cleanPath(info.absolutePath() + QLatin1Char('/') + QFile::decodeName(QByteArray(buffer, int(n))));
        if (resolved != base && !resolved.startsWith(base + QLatin1Char('/')))
            throw AppError(contentText);
    }
}

// Tests for the process every half second and gives up after about a minute by default, with the
// target untouched. The new tree is first copied beside the target, so a failed copy leaves the
// old version in place and the exchange itself is two moves; if the second fails, the old folder
// is moved back. Whichever version ends up at the target is then started through the opener.
const QString script = QStringLiteral(R"SH(pid=$1 fresh=$2 target=$3 opener=$4 tries=${5:-120}
n=0
while kill -0 "$pid" 2>/dev/null; do
  n=$((n + 1))
  if [ "$n" -ge "$tries" ]; then exit 1; fi
  sleep 0.5
done
rm -rf -- "$target.novo" "$target.anterior"
if cp -a -- "$fresh" "$target.novo" && mv -- "$target" "$target.anterior"; then
  if mv -- "$target.novo" "$target"; then
    rm -rf -- "$target.anterior"
  else
    mv -- "$target.anterior" "$target"
  fi
fi
rm -rf -- "$target.novo"
"$opener" "$target/bin/Pellara_Explorer" </dev/null >/dev/null 2>&1 &
exit 0
)SH");

} // namespace

Updater::Updater()
    : _executable(QCoreApplication::applicationFilePath())
{
    // Read in the body because settings() needs _executable, which is declared after _publicKey
    // and so is initialised later.
    _publicKey = pemOf(settings().publicKeyPem);
}

Updater::Updater(QByteArray publicKeyPem, QString executable)
    : _publicKey(pemOf(std::move(publicKeyPem)))
    , _executable(std::move(executable))
{
}

std::optional<QString> Updater::bundlePath() const
{
    // Resolves symbolic links, so starting the app through a link elsewhere still finds its real
    // folder; a missing file gives an empty path and ends in none.
    const QFileInfo exe(QFileInfo(_executable).canonicalFilePath());
    if (!exe.exists() || exe.dir().dirName() != QLatin1String("bin"))
        return std::nullopt;
    QDir root = exe.dir();
    root.cdUp();
    const QString path = root.absolutePath();
    // A folder called "bin" is not enough: the executable's name, the marker and the library must
    // match too.
    if (exe.fileName() != QFileInfo(install_layout::host).fileName()
        || !QFileInfo::exists(path + QLatin1Char('/') + install_layout::marker)
        || !QFileInfo::exists(path + QLatin1Char('/') + install_layout::library))
        return std::nullopt;
    return path;
}

std::optional<QString> Updater::appVersion() const
{
    const std::optional<QString> folder = bundlePath();
    if (!folder)
        return std::nullopt;
    QFile marker(*folder + QLatin1Char('/') + install_layout::marker);
    if (!marker.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString version = QString::fromUtf8(marker.read(256)).trimmed();
    if (version.isEmpty())
        return std::nullopt;
    return version;
}

UpdateSettings Updater::settings() const
{
    const std::optional<QString> folder = bundlePath();
    return folder ? UpdateSettings::read(*folder) : UpdateSettings {};
}

bool Updater::verifySignature(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKeyPem)
{
    const QByteArray pem = pemOf(publicKeyPem);
    // A raw Ed25519 signature is exactly 64 bytes; text encodings of it fail here.
    if (pem.isEmpty() || signature.size() != 64)
        return false;
    // The BIO reads pem's memory without copying it, so pem has to outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // No digest is named because Ed25519 hashes the message itself; for the same reason the data
    // goes in whole, in one call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
               size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()))
        == 1;
}

QByteArray Updater::treeDigest(const QString& root)
{
    QStringList entries;
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next();
    // Folder listings come in no guaranteed order, and the digest must be the same for the same
    // tree.
    entries.sort();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& path : entries) {
        const QFileInfo info(path);
        // Only the part below root counts: with root "/a/x", "/a/x/bin" enters as "/bin". The zero
        // byte after it cannot occur in a path, so it marks the name's end.
        hash.addData(QFile::encodeName(path.mid(root.size())));
        hash.addData(QByteArray(1, '\0'));
        // Tested before isDir(), which follows links and would take a link to a folder for a
        // folder.
        if (info.isSymLink()) {
            hash.addData("l" + QFile::encodeName(QFile::symLinkTarget(path)));
        } else if (info.isDir()) {
            hash.addData("d");
        } else {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw AppError(contentText);
            // Permissions are part of the digest, so a changed executable bit shows as well as
            // changed content.
            hash.addData("f" + QByteArray::number(int(info.permissions())));
            if (!hash.addData(&file))
                throw AppError(contentText);
        }
        hash.addData(QByteArray(1, '\0'));
    }
    return hash.result();
}

StagedRelease Updater::stageNow(const QString& archive, const QString& folder, const QByteArray& publicKeyPem)
{
    // What is verified is what gets unpacked: the bytes read once go to tar on its input.
    const QByteArray bytes = readAll(archive, unpackText);
    // A missing signature file is reported like a wrong one.
    QFile sig(archive + QStringLiteral(".sig"));
    if (!sig.open(QIODevice::ReadOnly) || !verifySignature(bytes, sig.readAll(), publicKeyPem))
        throw AppError(signatureText);
    // Runs before anything is written, so a refused member list leaves the disk as it was.
    checkMembers(bytes);

    const QString fresh = folder + QStringLiteral("/Pellara Explorer");
    // Leftovers of an earlier attempt would otherwise mix with the new files and enter the digest.
    QDir(fresh).removeRecursively();
    if (!QDir().mkpath(fresh))
        throw AppError(unpackText);
    // Never returns normally; its return type only lets callers write `return fail(...)`. It
    // removes the partly checked tree before throwing.
    auto fail = [&fresh](const QString& text) -> StagedRelease {
        QDir(fresh).removeRecursively();
        throw AppError(text);
    };
    if (!tar({ QStringLiteral("-xzf"), QStringLiteral("-"), QStringLiteral("-C"), fresh,
                 QStringLiteral("--no-same-owner"), QStringLiteral("--no-same-permissions"),
                 QStringLiteral("--no-overwrite-dir") },
            bytes))
        return fail(unpackText);
    try {
        checkLinks(fresh);
    } catch (const AppError& e) {
        return fail(e.message());
    }
    for (const QString& part :
        { install_layout::host, install_layout::engine, install_layout::library, install_layout::marker })
        if (!QFileInfo(fresh + QLatin1Char('/') + part).isFile())
            return fail(contentText);
    // Sets mode 755 on the top folder, which cp -a later carries into the installation. The digest
    // covers only entries below it.
    QFile::setPermissions(fresh,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    return { fresh, treeDigest(fresh) };
}

QFuture<StagedRelease> Updater::stage(const QString& archive, const QString& folder) const
{
    // Copied so that the task does not depend on this object still existing.
    const QByteArray key = _publicKey;
    return runAsync([archive, folder, key] { return stageNow(archive, folder, key); });
}

QFuture<void> Updater::install(const QString& archive) const
{
    const std::optional<QString> target = bundlePath();
    const QByteArray key = _publicKey;
    return runAsync([archive, key, target] {
        if (!target)
            throw AppError(QStringLiteral("o app não está rodando de uma pasta de instalação"));
        // The script creates, renames and deletes siblings of the target, which takes write
        // permission on the parent folder.
        if (!QFileInfo(QFileInfo(*target).absolutePath()).isWritable())
            throw AppError(QStringLiteral("não tenho permissão para trocar a pasta de instalação"));
        const StagedRelease staged = stageNow(archive, QFileInfo(archive).absolutePath(), key);
        // Checked again just before the swap: the archive's signature, and the unpacked copy
        // unchanged since it was unpacked from the verified bytes.
        QFile sig(archive + QStringLiteral(".sig"));
        if (!sig.open(QIODevice::ReadOnly) || !verifySignature(readAll(archive, unpackText), sig.readAll(), key)
            || treeDigest(staged.path) != staged.treeDigest)
            throw AppError(signatureText);
        // With `sh -c`, the argument after the script becomes $0, so the process id is $1. The
        // fifth argument is left out, which selects 120 tries.
        const QStringList args { QStringLiteral("-c"), script, QStringLiteral("atualizar"),
            QString::number(QCoreApplication::applicationPid()), staged.path, *target,
            toolPath(QStringLiteral("setsid"), QStringLiteral("/usr/bin/setsid")) };
        // Success means only that the shell started; the swap waits until this process is gone.
        if (!QProcess::startDetached(toolPath(QStringLiteral("sh")), args))
            throw AppError(QStringLiteral("não consegui iniciar a troca da versão"));
    });
}

const QString& Updater::replacementScript()
{
    return script;
}

} // namespace pellara
