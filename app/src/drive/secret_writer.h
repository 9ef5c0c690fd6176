#pragma once
// Writes and deletes of App's secrets in the Secret Service (QtKeychain, under the service
// name the host reads them with). Reads go through the system layer's readSecret.

#include <QCoroTask>
#include <QString>

namespace pellara::drive {

// Fail with an AppError "Chaveiro: …" when the store refuses or does not answer in time.
QCoro::Task<> writeSecret(QString key, QString value);
// Deleting a key that is not there succeeds.
QCoro::Task<> deleteSecret(QString key);

} // namespace pellara::drive
