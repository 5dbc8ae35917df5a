#pragma once
// The service's own exceptions. Each names its class (recorded as the title of some
// occurrences), and database errors keep the driver's texts, where the back office's
// marker words ("EXC_EXISTE_CUPOM", "PK_TAB_SEQ_CUPOM", …) are looked for.

#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <stdexcept>

namespace dravo {

class ErroDravo : public std::runtime_error {
public:
    explicit ErroDravo(const QString& mensagem);
    QString mensagem() const { return m_mensagem; }
    virtual QString nomeClasse() const { return QStringLiteral("ErroDravo"); }

private:
    QString m_mensagem;
};

// A statement or connection refused by a database.
class ErroBanco : public ErroDravo {
public:
    ErroBanco(const QSqlError& erro, const QString& instrucao = {});
    explicit ErroBanco(const QString& mensagem, const QString& instrucao = {});
    QString nomeClasse() const override { return QStringLiteral("ErroBancoDados"); }
    const QString& instrucao() const { return m_instrucao; }
    const QSqlError& erroSql() const { return m_erro; }

private:
    QSqlError m_erro;
    QString m_instrucao;
};

// Moves to the next row of a query; a row the server could not give (an error while
// fetching, such as a numeric overflow in a computed column) throws ErroBanco instead of
// reading as the end of the rows.
bool proximaLinha(QSqlQuery& q);

// A text that should hold a number does not.
class ErroConversao : public ErroDravo {
public:
    using ErroDravo::ErroDravo;
    QString nomeClasse() const override { return QStringLiteral("ErroConversao"); }
};

// An operation the service refuses to go on with (after telling the operator why).
class ErroAbortado : public ErroDravo {
public:
    ErroAbortado() : ErroDravo(QStringLiteral("Operação abortada.")) {}
    QString nomeClasse() const override { return QStringLiteral("ErroAbortado"); }
};

// A failure already recorded where it happened: whoever catches it only has to leave
// the work unfinished (a receipt unread), without recording it again.
class ErroRegistrado : public ErroDravo {
public:
    using ErroDravo::ErroDravo;
    QString nomeClasse() const override { return QStringLiteral("ErroRegistrado"); }
};

// Text of a driver error as the service records it and looks for marker words in:
// the database's own text followed by the driver's, without repeating one in the other.
QString textoErroSql(const QSqlError& erro);

// The statement a database error came from (empty for any other error).
QString instrucaoDe(const std::exception& e);

// True when the error text carries the marker word (case-insensitive).
bool contemMarcador(const QString& texto, QStringView marcador);

// Strict integer conversion: surrounding blanks allowed, anything else refused with
// "'<texto>' não é um valor inteiro válido" (+ the name of what was being read).
int paraInteiro(const QString& texto, const QString& origem = {});

}  // namespace dravo
