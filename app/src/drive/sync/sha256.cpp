/*
 * Computes SHA-256 over bytes handed in pieces, with the OpenSSL context kept out of the header.
 * Construction starts a hash, add feeds it, and hex ends it and starts the next, so one object can
 * hash several inputs in turn.
 */
#include "sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace pellara::drive {

struct Sha256::Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256()
    : _context(std::make_unique<Context>())
{
    if (!_context->ctx)
        throw std::bad_alloc();
    reset();
}

Sha256::~Sha256() = default;

void Sha256::reset()
{
    EVP_DigestInit_ex(_context->ctx, EVP_sha256(), nullptr);
}

void Sha256::add(QByteArrayView bytes)
{
    EVP_DigestUpdate(_context->ctx, bytes.data(), size_t(bytes.size()));
}

QString Sha256::hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(_context->ctx, digest, &length);
    // A finalised context takes no more data until it is initialised again.
    reset();
    static const char* digits = "0123456789abcdef";
    QString out(int(length) * 2, Qt::Uninitialized);
    QChar* at = out.data();
    for (unsigned int i = 0; i < length; ++i) {
        *at++ = QLatin1Char(digits[digest[i] >> 4]);
        *at++ = QLatin1Char(digits[digest[i] & 15]);
    }
    return out;
}

} // namespace pellara::drive
