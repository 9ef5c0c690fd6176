/*
 * One switch turns a Qt network error into a short Portuguese phrase. Codes that mean the same to
 * the user share a phrase, and codes too vague for one leave the switch for a fallback that
 * carries the number.
 */
#include "platform/network_error_text.h"

namespace pellara {

QString networkErrorText(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    // There is no default label, so a compiler that checks enum switches can point out an
    // enumerator without a case.
    switch (error) {
    case E::NoError:
        return QStringLiteral("sem erro");
    case E::ConnectionRefusedError:
        return QStringLiteral("conexão recusada");
    case E::RemoteHostClosedError:
        return QStringLiteral("a conexão foi encerrada antes da resposta");
    case E::HostNotFoundError:
        return QStringLiteral("servidor não encontrado");
    case E::TimeoutError:
        return QStringLiteral("tempo de conexão esgotado");
    case E::OperationCanceledError:
        return QStringLiteral("operação cancelada");
    case E::SslHandshakeFailedError:
        return QStringLiteral("falha na conexão segura");
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
        return QStringLiteral("falha temporária de rede");
    // Both mean that Qt stopped following redirects: the chain was too long, or it led from https
    // to an unencrypted address.
    case E::TooManyRedirectsError:
    case E::InsecureRedirectError:
        return QStringLiteral("redirecionamento recusado");
    // A proxy that asks for a login is grouped here too, so it is not mistaken for the server's
    // own "acesso negado" below.
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
    case E::ProxyAuthenticationRequiredError:
    case E::UnknownProxyError:
        return QStringLiteral("falha no proxy");
    // HTTP 403 and 401 in turn.
    case E::ContentAccessDenied:
    case E::AuthenticationRequiredError:
        return QStringLiteral("acesso negado");
    case E::ContentOperationNotPermittedError:
        return QStringLiteral("operação não permitida");
    case E::ContentNotFoundError:
        return QStringLiteral("endereço não encontrado");
    case E::ContentReSendError:
        return QStringLiteral("não foi possível reenviar o pedido");
    case E::ContentConflictError:
        return QStringLiteral("conflito com o estado do servidor");
    case E::ContentGoneError:
        return QStringLiteral("o conteúdo não existe mais");
    case E::ProtocolUnknownError:
        return QStringLiteral("protocolo desconhecido");
    case E::ProtocolInvalidOperationError:
        return QStringLiteral("operação inválida para o protocolo");
    case E::ProtocolFailure:
        return QStringLiteral("resposta malformada");
    case E::InternalServerError:
        return QStringLiteral("erro interno do servidor");
    case E::OperationNotImplementedError:
        return QStringLiteral("operação não suportada pelo servidor");
    case E::ServiceUnavailableError:
        return QStringLiteral("serviço indisponível");
    // Qt's catch-all codes say nothing a user could act on, so they take the numbered phrase
    // below.
    case E::UnknownNetworkError:
    case E::UnknownContentError:
    case E::UnknownServerError:
        break;
    }
    // Also reached by a value that matches no case. UnknownNetworkError is 99 in Qt, which gives
    // "falha de rede (código 99)".
    return QStringLiteral("falha de rede (código %1)").arg(int(error));
}

} // namespace pellara
