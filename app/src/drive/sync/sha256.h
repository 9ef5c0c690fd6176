#pragma once
// SHA-256 fed piece by piece, through OpenSSL's EVP (several times faster than
// QCryptographicHash's own code on this kind of machine).

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace pellara::drive {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(QByteArrayView bytes);
    void reset();
    // Lower-case hexadecimal digest of what was added; the hash starts again afterwards.
    QString hex();

private:
    struct Context;
    std::unique_ptr<Context> _context;
};

} // namespace pellara::drive
