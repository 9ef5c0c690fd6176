/*
 * Checks a downloaded release, unpacks it beside its archive and leaves the swap to a detached
 * shell script that waits for the application to end. install() sets the order: stageNow()
 * verifies and unpacks, the versions are compared, prepareReplacement() writes the notes the
 * script will read, and archive and unpacked tree are checked once more before the script starts.
 * A failed step throws AppError, and the steps after it don't run. The C++ code and the script
 * share no memory, only the arguments and fixed file names in the work folder. clearLeftovers()
 * later removes work folders that no script holds locked.
 */
#include "platform/updater.h"

#include "common/unique_fd.h"
#include "core/app_error.h"
#include "core/path_bytes.h"
#include "core/version.h"
#include "platform/install_manifest.h"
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

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellara {

namespace {

const QString signatureText = QStringLiteral("a assinatura do app baixado não é a do Pellara Explorer");
const QString unpackText = QStringLiteral("não consegui abrir o pacote");
const QString contentText = QStringLiteral("o pacote não traz o Pellara Explorer");
const QString keyText = QStringLiteral("o pacote não traz a chave que o assinou (%1), e sem ela a versão nova "
                                       "recusaria as próximas atualizações")
                            .arg(install_layout::updateKey);
// makeWorkFolder() names folders with this prefix and clearLeftoversIn() finds them by it.
const QString workPrefix = QStringLiteral("pellara-atualizacao-");
// The file in a download folder that a replacement script holds locked while it works.
const QString inUse = QStringLiteral(".em-uso");
// Beside the fresh folder: the install's files before the update, one per line, and, when
// the install has its folder to itself, a mark that the folder may be swapped whole.
const QString currentList = QStringLiteral("manifesto-anterior");
// This name and the two above are written out again inside the shell script, so renaming one means
// changing both places.
const QString ownFolder = QStringLiteral("pasta-propria");

// Only bounds the read of the ".sig" file; verifySignature() then accepts exactly 64 bytes.
constexpr qint64 signatureLimitBytes = 1024;
constexpr qint64 chunkBytes = 1 << 20;

// The key as configured: either a whole PEM block or its base64 body.
QByteArray pemOf(QByteArray key)
{
    // An empty key stays empty, so ed25519Key() can refuse it before parsing. A whole block passes
    // through unchanged, so applying this twice, as the constructors and ed25519Key() do, gives
    // the same text.
    key = key.trimmed();
    if (key.isEmpty() || key.startsWith("-----BEGIN"))
        return key;
    return "-----BEGIN PUBLIC KEY-----\n" + key + "\n-----END PUBLIC KEY-----\n";
}

using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Null for an empty key, unreadable PEM or a key of another type; the callers treat null as a
// refusal.
KeyPointer ed25519Key(const QByteArray& publicKeyPem)
{
    const QByteArray pem = pemOf(publicKeyPem);
    KeyPointer none(nullptr, EVP_PKEY_free);
    if (pem.isEmpty())
        return none;
    // The BIO reads `pem` in place without copying it, so `pem` has to outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
    if (!bio)
        return none;
    KeyPointer key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return none;
    return key;
}

// At most `limit` bytes of a small file; none when it is missing or larger.
std::optional<QByteArray> readSmall(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than allowed is asked for, so a larger file shows itself: with a limit of
    // 1024, a result of 1025 bytes is refused and one of 1024 passes. An empty file gives empty
    // bytes, not none.
    const QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

// The archive's digest checked against its signature; throws when they do not match.
QByteArray verifiedDigest(const QString& archive, const QByteArray& publicKeyPem)
{
    const QByteArray digest = Updater::fileDigest(archive);
    if (digest.isEmpty())
        throw AppError(unpackText);
    // The signature is expected beside the archive, as "x.tar.gz.sig" for "x.tar.gz". It covers
    // the digest's hexadecimal text, not the 32 raw bytes. A missing file and a wrong signature
    // give the same message.
    const auto signature = readSmall(archive + QStringLiteral(".sig"), signatureLimitBytes);
    if (!signature || !Updater::verifySignature(digest, *signature, publicKeyPem))
        throw AppError(signatureText);
    return digest;
}

// Runs tar reading `archive` on its standard input; its output, or none when it failed.
std::optional<QByteArray> tarOutput(const QStringList& args, const QString& archive)
{
    QProcess p;
    p.setStandardInputFile(archive);
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(toolPath(QStringLiteral("tar")), args);
    // Waits without a time limit, so this belongs on a worker thread. Output from a tar that ended
    // with an error is dropped, as the listing could be partial.
    if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

// Feeds `archive` to tar with `args` chunk by chunk, hashing exactly what tar is given; the
// digest (lower-case hexadecimal) of those bytes, or none when tar failed.
std::optional<QByteArray> tarFedHashing(const QStringList& args, const QString& archive)
{
    QFile in(archive);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(toolPath(QStringLiteral("tar")), args);
    if (!p.waitForStarted())
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(chunkBytes, Qt::Uninitialized);
    bool fed = true;
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n <= 0) {
            // read() gives 0 at the end of the file and -1 on an error; only the first counts as a
            // complete feed.
            fed = n == 0;
            break;
        }
        hash.addData(QByteArrayView(buffer.constData(), n));
        // One chunk at a time: QProcess would otherwise keep everything not yet written.
        if (p.write(buffer.constData(), n) != n) {
            fed = false;
            break;
        }
        while (p.bytesToWrite() > 0 && p.waitForBytesWritten(-1)) { }
        // The wait above ends either with nothing left to write or with a failed write; bytes
        // still waiting mean the second.
        if (p.bytesToWrite() > 0) {
            fed = false;
            break;
        }
    }
    // Closing the pipe is what tells tar that its input has ended; without it the wait below could
    // last forever.
    p.closeWriteChannel();
    // After a broken feed tar is killed rather than left to finish on part of the archive.
    if (!fed)
        p.kill();
    p.waitForFinished(-1);
    if (!fed || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    // Same form as fileDigest(), so stageNow() can compare the two directly.
    return hash.result().toHex();
}

// A member name that stays inside the folder it is unpacked into.
bool safeName(const QString& name)
{
    // Refusing backslashes also refuses names that tar had to quote, such as one with a line feed,
    // which keeps the listing at one name per line.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    // Whole pieces are compared: "bin/../x" is refused, "a..b" is not.
    for (const QString& piece : name.split(QLatin1Char('/')))
        if (piece == QLatin1String(".."))
            return false;
    return true;
}

// Every member is a file, folder or link with a safe name (tar quotes unusual bytes with a
// backslash, which safeName refuses).
void checkMembers(const QString& archive)
{
    // Two listings are needed: the plain one gives the bare names, the long one shows each
    // member's type as its first character. They are matched line by line.
    const auto names = tarOutput({ QStringLiteral("-tzf"), QStringLiteral("-") }, archive);
    const auto verbose = tarOutput({ QStringLiteral("-tvzf"), QStringLiteral("-") }, archive);
    if (!names || !verbose)
        throw AppError(unpackText);
    const QStringList nameLines = QString::fromUtf8(*names).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList typeLines = QString::fromUtf8(*verbose).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The loop indexes both lists with the same number, so their lengths must agree. An empty
    // archive is refused here too.
    if (nameLines.isEmpty() || nameLines.size() != typeLines.size())
        throw AppError(contentText);
    for (int i = 0; i < nameLines.size(); ++i) {
        // A line such as "-rwxr-xr-x …" gives "-", a regular file. Hard links ("h"), devices and
        // pipes fall outside the three accepted letters. Empty lines were skipped above, so there
        // is a first character.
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
    // The iterator lists links to folders but does not enter them, so the walk stays inside
    // `root`.
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (!info.isSymLink())
            continue;
        const QByteArray link = QFile::encodeName(info.filePath());
        char buffer[4096];
        // Reads the target as stored; QFile::symLinkTarget() would make it absolute and hide
        // whether the link itself was.
        const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
        if (n <= 0 || buffer[0] == '/')
            throw AppError(contentText);
        // The target is resolved as text from the link's folder: in /w/app, a link lib/x to
        // "../../etc" becomes /w/etc and is refused.
        const QString resolved
            = QDir::cleanPath(info.absolutePath() + QLatin1Char('/') + QFile::decodeName(QByteArray(buffer, int(n))));
        // The added slash keeps /w/app2 from passing as a path inside /w/app.
        if (resolved != base && !resolved.startsWith(base + QLatin1Char('/')))
            throw AppError(contentText);
    }
}

// The staged release carries the key that signed it, so that it accepts the next release.
void checkCarriedKey(const QString& fresh, const QByteArray& publicKeyPem)
{
    // A missing or oversized key file becomes empty bytes, then a null key, and is refused below.
    const auto carried = readSmall(fresh + QLatin1Char('/') + install_layout::updateKey, 16 * 1024);
    const KeyPointer signer = ed25519Key(publicKeyPem);
    const KeyPointer release = ed25519Key(carried.value_or(QByteArray()));
    // The parsed keys are compared, not their text, so a whole PEM block matches the bare base64
    // body of the same key.
    if (!signer || !release || EVP_PKEY_eq(signer.get(), release.get()) != 1)
        throw AppError(keyText);
}

// Waits for the old process, then puts the fresh release in place of the install's files.
// A target marked as the install's own folder that still holds nothing but the files its
// manifest lists is swapped whole through target.novo and target.anterior; any other (a
// prefix shared with other programs) has only the manifest's files replaced, each through
// FILE.novo and FILE.anterior, and the files the new release no longer has removed. A
// failure puts back what was there. Then the download folder goes and the opener starts
// the install.
const QString script = QStringLiteral(R"SH(pid=$1 fresh=$2 target=$3 opener=$4 tries=${5:-120}
work=${fresh%/*} list=share/pellara-explorer/manifest
current=$work/manifesto-anterior
command exec 9>>"$work/.em-uso" 2>/dev/null && flock -n 9 2>/dev/null
n=0
while kill -0 "$pid" 2>/dev/null; do
  n=$((n + 1))
  if [ "$n" -ge "$tries" ]; then exit 1; fi
  sleep 0.5
done

only_the_install() {
  [ -f "$work/pasta-propria" ] && [ -f "$current" ] || return 1
  empty=$(find "$target" -type d -empty -print) && [ -z "$empty" ] || return 1
  files=$(cd "$target" && find . ! -type d -print) || return 1
  [ "$(printf '%s\n' "$files" | sed 's|^\./||' | LC_ALL=C sort)" = "$(LC_ALL=C sort -- "$current")" ]
}

swap_folder() {
  rm -rf -- "$target.novo" "$target.anterior"
  if cp -a -- "$fresh" "$target.novo" && mv -T -- "$target" "$target.anterior"; then
    if mv -T -- "$target.novo" "$target"; then
      rm -rf -- "$target.anterior"
    else
      mv -T -- "$target.anterior" "$target"
    fi
  fi
  rm -rf -- "$target.novo"
}

put_files() {
  [ -f "$fresh/$list" ] && printf '' >"$work/trocados" || return 1
  while IFS= read -r f; do
    rm -f -- "$target/$f.novo" "$target/$f.anterior"
    mkdir -p -- "$(dirname -- "$target/$f")" && cp -aT -- "$fresh/$f" "$target/$f.novo" || return 1
  done <"$fresh/$list"
  while IFS= read -r f; do
    if [ -e "$target/$f" ] || [ -L "$target/$f" ]; then
      mv -fT -- "$target/$f" "$target/$f.anterior" || return 1
    fi
    printf '%s\n' "$f" >>"$work/trocados" || return 1
    mv -fT -- "$target/$f.novo" "$target/$f" || return 1
  done <"$fresh/$list"
}

put_back() {
  if [ -f "$work/trocados" ]; then
    while IFS= read -r f; do
      if [ -e "$target/$f.anterior" ] || [ -L "$target/$f.anterior" ]; then
        mv -fT -- "$target/$f.anterior" "$target/$f"
      else
        rm -f -- "$target/$f"
      fi
    done <"$work/trocados"
  fi
  if [ -f "$fresh/$list" ]; then
    while IFS= read -r f; do rm -f -- "$target/$f.novo"; done <"$fresh/$list"
  fi
}

drop_old() {
  while IFS= read -r f; do rm -f -- "$target/$f.anterior"; done <"$fresh/$list"
  while IFS= read -r f; do
    grep -Fxq -- "$f" "$fresh/$list" && continue
    rm -f -- "$target/$f"
    d=$(dirname -- "$f")
    while [ "$d" != . ] && rmdir -- "$target/$d" 2>/dev/null; do d=$(dirname -- "$d"); done
  done <"$current"
}

if only_the_install; then
  swap_folder
elif put_files; then
  drop_old
else
  put_back
fi
rm -rf -- "$work"
exec 9>&-
"$opener" "$target/bin/Pellara_Explorer" </dev/null >/dev/null 2>&1 &
exit 0
)SH");

} // namespace

Updater::Updater()
    : _executable(QCoreApplication::applicationFilePath())
{
    // settings() finds the install folder through _executable, so that member must be set first.
    // Outside an install folder the key stays empty and every release is refused.
    _publicKey = pemOf(settings().publicKeyPem);
}

Updater::Updater(QByteArray publicKeyPem, QString executable)
    : _publicKey(pemOf(std::move(publicKeyPem)))
    , _executable(std::move(executable))
{
}

std::optional<QString> Updater::bundlePath() const
{
    // Links are resolved first, so a program started through a link elsewhere still finds the
    // folder it is installed in. The canonical path of a missing file is empty and fails the next
    // test.
    const QFileInfo exe(QFileInfo(_executable).canonicalFilePath());
    if (!exe.exists() || exe.dir().dirName() != QLatin1String("bin"))
        return std::nullopt;
    QDir root = exe.dir();
    root.cdUp();
    const QString path = root.absolutePath();
    // The program must sit in an install layout with its marker and library. A folder that carries
    // the packaging mark gives none, which makes install() refuse it.
    if (exe.fileName() != QFileInfo(install_layout::host).fileName()
        || !QFileInfo::exists(path + QLatin1Char('/') + install_layout::marker)
        || !QFileInfo::exists(path + QLatin1Char('/') + install_layout::library)
        || QFileInfo::exists(path + QLatin1Char('/') + install_layout::packagedBy))
        return std::nullopt;
    return path;
}

bool Updater::packageManaged() const
{
    const QFileInfo exe(QFileInfo(_executable).canonicalFilePath());
    if (!exe.exists() || exe.dir().dirName() != QLatin1String("bin"))
        return false;
    // Looks only at the packaging mark beside bin/. bundlePath() gives none both for a packaged
    // install and for a program outside any install; this tells the two apart.
    return QFileInfo::exists(exe.dir().absoluteFilePath(QStringLiteral("../") + install_layout::packagedBy));
}

std::optional<QString> Updater::appVersion() const
{
    const std::optional<QString> folder = bundlePath();
    if (!folder)
        return std::nullopt;
    QFile marker(*folder + QLatin1Char('/') + install_layout::marker);
    if (!marker.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Trimming drops the marker's line end; a marker with nothing but white space counts as no
    // version.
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

bool Updater::verifySignature(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKeyPem)
{
    const KeyPointer key = ed25519Key(publicKeyPem);
    // An Ed25519 signature is always 64 bytes long.
    if (!key || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so the digest argument stays null and the message is given in
    // a single call below. That message is the short digest text, not the archive.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // The call gives 1 for a match, 0 for a mismatch and possibly a negative number for an error,
    // so the result is compared with 1 and not used as a truth value.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
               size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
               size_t(message.size()))
        == 1;
}

QByteArray Updater::fileDigest(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // An empty result means the file could not be opened or read; a real digest has 64 characters,
    // even for an empty file.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex();
}

QByteArray Updater::treeDigest(const QString& root)
{
    QStringList entries;
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next();
    // The iterator promises no order, and the same tree must give the same digest each time.
    entries.sort();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& path : entries) {
        const QFileInfo info(path);
        hash.addData(QFile::encodeName(path.mid(root.size())));
        // A NUL cannot occur in a path, so it marks where the name ends and the content begins.
        hash.addData(QByteArray(1, '\0'));
        // Links are tested first because isDir() follows them: a link to a folder would otherwise
        // be hashed as a folder and a change of its target missed.
        if (info.isSymLink()) {
            hash.addData("l" + QFile::encodeName(QFile::symLinkTarget(path)));
        } else if (info.isDir()) {
            hash.addData("d");
        } else {
            QFile file(path);
            // An unreadable file stops the digest instead of being left out of it unnoticed.
            if (!file.open(QIODevice::ReadOnly))
                throw AppError(contentText);
            // The permissions are part of the digest, so a file that only became executable also
            // changes it.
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
    // The signature signs the archive's digest, so the archive is read in chunks, never whole.
    const QByteArray digest = verifiedDigest(archive, publicKeyPem);
    // Comes before unpacking, so an archive with a refused member writes nothing to the folder.
    checkMembers(archive);

    const QString fresh = folder + QStringLiteral("/Pellara Explorer");
    // Files left from an earlier attempt would otherwise mix with the new release.
    QDir(fresh).removeRecursively();
    if (!QDir().mkpath(fresh))
        throw AppError(unpackText);
    // Removes the unpacked files before throwing, so a refused release does not stay on disk. The
    // declared return type only lets callers write `return fail(...)`.
    auto fail = [&fresh](const QString& text) -> StagedRelease {
        QDir(fresh).removeRecursively();
        throw AppError(text);
    };
    // What is unpacked is what was verified: tar gets the bytes hashed on their way to it.
    const auto unpacked = tarFedHashing(
        { QStringLiteral("-xzf"), QStringLiteral("-"), QStringLiteral("-C"), fresh, QStringLiteral("--no-same-owner"),
            QStringLiteral("--no-same-permissions"), QStringLiteral("--no-overwrite-dir") },
        archive);
    if (!unpacked)
        return fail(unpackText);
    // Differs when the archive's file changed between the signature check and the unpacking.
    if (*unpacked != digest)
        return fail(signatureText);
    // Any AppError in this block is reported with the one general text; the key check below has
    // its own block so that its message reaches the user.
    try {
        checkLinks(fresh);
        for (const QString& part :
            { install_layout::host, install_layout::engine, install_layout::library, install_layout::marker })
            if (!QFileInfo(fresh + QLatin1Char('/') + part).isFile())
                throw AppError(contentText);
        checkTreeIsManifest(fresh, readManifest(fresh));
    } catch (const AppError&) {
        return fail(contentText);
    }
    try {
        checkCarriedKey(fresh, publicKeyPem);
    } catch (const AppError& e) {
        return fail(e.message());
    }
    const QString version
        = QString::fromUtf8(readSmall(fresh + QLatin1Char('/') + install_layout::marker, 256).value_or(QByteArray()))
              .trimmed();
    // Mode 0755: when the script swaps the whole folder it copies this one with its mode, and
    // other users must still be able to enter the install.
    QFile::setPermissions(fresh,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    return { fresh, treeDigest(fresh), version };
}

QFuture<StagedRelease> Updater::stage(const QString& archive, const QString& folder) const
{
    const QByteArray key = _publicKey;
    // The task holds copies and not `this`, so the Updater may be destroyed while it runs.
    return runAsync([archive, folder, key] { return stageNow(archive, folder, key); });
}

void Updater::prepareReplacement(const QString& fresh, const QString& target, const QString& version)
{
    // Both checks run before anything is written, so a refusal leaves no notes for the script.
    const QStringList current = manifestToReplace(target, version);
    checkReplaceable(target, current, readManifest(fresh), version);
    const QString work = QFileInfo(fresh).absolutePath() + QLatin1Char('/');
    QFile out(work + currentList);
    QByteArray text;
    for (const QString& entry : current)
        text += encodePath(entry) + '\n';
    // The script removes old files by this list and compares the install against it, so a list cut
    // short by a full disk must count as a failure.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size() || !out.flush())
        throw AppError(unpackText);
    // A mark from an earlier attempt would allow a whole swap that the test below might now deny.
    QFile::remove(work + ownFolder);
    const QString parent = QFileInfo(target).absolutePath();
    // A whole swap renames the target inside its parent, so that folder must be writable too. An
    // install in /opt/x that the user owns, under an /opt that he can't write to, is replaced file
    // by file.
    if (holdsOnlyManifest(target, current) && ::access(encodePath(parent).constData(), W_OK | X_OK) == 0) {
        // Only the file's existence counts; it stays empty.
        QFile mark(work + ownFolder);
        if (!mark.open(QIODevice::WriteOnly))
            throw AppError(unpackText);
    }
}

QFuture<void> Updater::install(const QString& archive, const QString& version) const
{
    // Read before the task starts, because the task does not hold `this`.
    const std::optional<QString> target = bundlePath();
    const std::optional<QString> running = appVersion();
    const QByteArray key = _publicKey;
    return runAsync([archive, version, key, target, running] {
        if (!target || !running)
            throw AppError(QStringLiteral("o app não está rodando de uma pasta de instalação"));
        // The archive's folder becomes the work folder, which the script deletes whole at the end.
        // The archive must therefore lie in a folder of its own, such as one from
        // makeWorkFolder().
        const StagedRelease staged = stageNow(archive, QFileInfo(archive).absolutePath(), key);
        // The feed's version is not signed; the release's own marker is.
        if (staged.version != version)
            throw AppError(QStringLiteral("o pacote baixado é da versão %1, não da %2 oferecida")
                               .arg(staged.version.isEmpty() ? QStringLiteral("?") : staged.version, version));
        // A valid signature alone is not enough: an older release was signed as well. With 1.4.0
        // running, a signed 1.3.0 is refused, and so is 1.4.0 again.
        if (!isNewer(staged.version, *running))
            throw AppError(QStringLiteral("o pacote baixado é da versão %1, que não é mais nova que a %2 instalada")
                               .arg(staged.version, *running));
        prepareReplacement(staged.path, *target, staged.version);
        // Checked again just before the swap: the archive's signature, and the unpacked copy
        // unchanged since it was unpacked from the verified bytes.
        verifiedDigest(archive, key);
        // Covers the time since stageNow() took its digest; a file added, removed or altered in
        // between changes the result.
        if (treeDigest(staged.path) != staged.treeDigest)
            throw AppError(signatureText);
        // After "-c" and the script, "atualizar" becomes $0, then come $1 the process to wait for,
        // $2 the fresh folder, $3 the install and $4 the opener. The fifth is left out, so the
        // script tries 120 times, half a second apart: it gives up, with nothing replaced, if the
        // application is still running after about 60 seconds.
        const QStringList args { QStringLiteral("-c"), script, QStringLiteral("atualizar"),
            QString::number(QCoreApplication::applicationPid()), staged.path, *target,
            toolPath(QStringLiteral("setsid"), QStringLiteral("/usr/bin/setsid")) };
        // Detached, so that the script outlives the application. Success here means only that the
        // script started; the swap waits until the caller ends the application.
        if (!QProcess::startDetached(toolPath(QStringLiteral("sh")), args))
            throw AppError(QStringLiteral("não consegui iniciar a troca da versão"));
    });
}

const QString& Updater::replacementScript()
{
    // The same text that install() passes to "sh -c". In the file-by-file path it first copies
    // every new file to FILE.novo, so a failed copy shows before any installed file is moved. Each
    // path is noted in "trocados" before its new file moves in, and put_back() goes by that list:
    // it moves FILE.anterior back, or removes the file when there was none before.
    return script;
}

QString Updater::makeWorkFolder()
{
    // mkdtemp() overwrites the six X in this buffer with the name it chose, so the buffer must be
    // writable and afterwards holds the result. The folder is created for the user alone (0700).
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + workPrefix) + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw AppError(QStringLiteral("não consegui criar a pasta temporária"));
    return QFile::decodeName(pattern);
}

QFuture<void> Updater::clearLeftovers() const
{
    // A program that does not run from an install folder leaves the temporary folder untouched.
    if (!bundlePath())
        return QtFuture::makeReadyFuture();
    return runAsync([folder = QDir::tempPath()] { clearLeftoversIn(folder); });
}

void Updater::clearLeftoversIn(const QString& tempFolder)
{
    const QStringList names
        = QDir(tempFolder).entryList({ workPrefix + QLatin1Char('*') }, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QString folder = tempFolder + QLatin1Char('/') + name;
        struct stat st;
        // The temporary folder is shared between users, so only real folders owned by this user
        // are considered. lstat() looks at a link itself, not at what it points to.
        if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            continue;
        // Held while a replacement script works in it; the lock ends with the script.
        const common::UniqueFd lock(::open(
            QFile::encodeName(folder + QLatin1Char('/') + inUse).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        // LOCK_NB makes a held lock skip the folder at once instead of waiting for the script. A
        // folder that no script has entered has no lock file and goes without this test.
        if (lock && ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        QDir(folder).removeRecursively();
    }
}

} // namespace pellara
