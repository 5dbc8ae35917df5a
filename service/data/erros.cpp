/*
 * Builds the service's exceptions and the helpers that turn driver errors, integer texts and
 * failed fetches into them. textoErroSql composes the text an ErroBanco carries. instrucaoDe
 * recovers its statement from any caught std::exception. proximaLinha raises ErroBanco where a
 * failed fetch would otherwise end a row loop quietly.
 */
#include "erros.h"

namespace dravo {

// what() answers the message converted to a UTF-8 std::string; mensagem() gives back the QString
// as it was passed.
ErroDravo::ErroDravo(const QString& mensagem)
    : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem)
{
}

ErroBanco::ErroBanco(const QSqlError& erro, const QString& instrucao)
    : ErroDravo(textoErroSql(erro)), m_erro(erro), m_instrucao(instrucao)
{
}

ErroBanco::ErroBanco(const QString& mensagem, const QString& instrucao)
    : ErroDravo(mensagem), m_instrucao(instrucao)
{
}

// Example: database text "lock conflict" and driver text "Unable to fetch row" give "lock conflict
// Unable to fetch row"; a database text that already contains the driver's is returned alone, and
// an empty database text leaves only the driver's (possibly empty).
QString textoErroSql(const QSqlError& erro)
{
    const QString banco = erro.databaseText().trimmed();
    const QString driver = erro.driverText().trimmed();
    if (banco.isEmpty())
        return driver;
    if (driver.isEmpty() || banco.contains(driver))
        return banco;
    return banco + QLatin1Char(' ') + driver;
}

QString instrucaoDe(const std::exception& e)
{
    if (const auto* b = dynamic_cast<const ErroBanco*>(&e))
        return b->instrucao();
    return {};
}

bool contemMarcador(const QString& texto, QStringView marcador)
{
    return texto.contains(marcador, Qt::CaseInsensitive);
}

// Example: " 42 " gives 42, while "", "4x" or a number beyond int range leave ok false and throw.
int paraInteiro(const QString& texto, const QString& origem)
{
    bool ok = false;
    const int valor = texto.trimmed().toInt(&ok);
    if (!ok) {
        QString msg = QStringLiteral("'%1' não é um valor inteiro válido").arg(texto);
        if (!origem.isEmpty())
            msg += QStringLiteral(" (%1)").arg(origem);
        throw ErroConversao(msg);
    }
    return valor;
}

bool proximaLinha(QSqlQuery& q)
{
    // next() answers false both at the last row and on a failed fetch; only lastError tells the
    // two apart.
    if (q.next())
        return true;
    if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError)
        throw ErroBanco(q.lastError(), q.lastQuery());
    return false;
}

}  // namespace dravo
