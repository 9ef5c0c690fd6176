/*
 * Maps errno values to user-facing text through one switch, with no state of its own.
 */
#include "errno_text.h"

#include <cerrno>
#include <cstring>

namespace common {

std::string errnoText(int error)
{
    switch (error) {
    // Both codes can report an occupied destination, so they share one text.
    case EEXIST:
    case ENOTEMPTY:
        return "Já existe um item com esse nome no destino";
    case ENOENT:
        return "O item não existe";
    case EACCES:
    case EPERM:
        return "Permissão negada";
    case ENOSPC:
        return "Não há espaço suficiente no disco";
    case EROFS:
        return "O disco é somente leitura";
    case ENOTDIR:
        return "Uma parte do caminho não é uma pasta";
    case EINVAL:
        return "Operação inválida para esse item";
    case ENAMETOOLONG:
        return "O nome é longo demais";
    // Codes outside the table get strerror's wording, which need not be Portuguese.
    default:
        return std::strerror(error);
    }
}

} // namespace common
