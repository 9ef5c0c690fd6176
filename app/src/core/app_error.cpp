/*
 * Turns a stored exception into text to show; AppError is caught before its base so its own
 * message wins, and null gives the fixed text.
 */
#include "core/app_error.h"

namespace pellara {

QString errorText(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AppError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Erro desconhecido.");
}

} // namespace pellara
