#include "conexao.h"

#include "erros.h"

#include <QSqlError>

namespace dravo {

Conexao::Conexao(const QString& nome, const QString& driver)
    : m_nome(nome), m_db(QSqlDatabase::addDatabase(driver, nome))
{
}

Conexao::~Conexao()
{
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_nome);
}

void Conexao::trocarDriver(const QString& driver)
{
    if (m_db.driverName() == driver)
        return;
    fechar();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_nome);
    m_db = QSqlDatabase::addDatabase(driver, m_nome);
}

bool Conexao::abrir(QString* erro)
{
    m_emTransacao = false;
    if (!m_db.isValid()) {
        if (erro)
            *erro = QStringLiteral("Driver de banco de dados indisponível nesta instalação.");
        return false;
    }
    if (m_db.open()) {
        ++m_geracao;
        return true;
    }
    if (erro) {
        *erro = textoErroSql(m_db.lastError());
        if (erro->isEmpty())
            *erro = QStringLiteral("Não foi possível abrir a conexão %1.").arg(m_nome);
    }
    return false;
}

void Conexao::fechar()
{
    m_emTransacao = false;
    if (m_db.isOpen())
        m_db.close();
}

void Conexao::iniciarTransacao()
{
    if (m_emTransacao)
        return;
    ++m_numeroTransacao;
    if (!m_db.transaction())
        throw ErroBanco(m_db.lastError(), QStringLiteral("BEGIN TRANSACTION"));
    m_emTransacao = true;
}

void Conexao::confirmarTransacao()
{
    if (!m_emTransacao)
        return;
    m_emTransacao = false;
    ++m_numeroTransacao;
    if (!m_db.commit())
        throw ErroBanco(m_db.lastError(), QStringLiteral("COMMIT"));
}

void Conexao::desfazerTransacao()
{
    if (!m_emTransacao)
        return;
    m_emTransacao = false;
    ++m_numeroTransacao;
    m_db.rollback();
}

QSqlQuery Conexao::novaConsulta()
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    return q;
}

QSqlQuery Conexao::executar(const QString& sql, std::initializer_list<ParametroSql> parametros)
{
    return executar(sql, QList<ParametroSql>(parametros));
}

QSqlQuery Conexao::executar(const QString& sql, const QList<ParametroSql>& parametros)
{
    if (aoExecutar)
        aoExecutar(sql);
    QSqlQuery q = novaConsulta();
    if (parametros.isEmpty()) {
        // Nothing to bind: run as is (DDL and DESCRIBE need no prepared form).
        if (!q.exec(sql))
            throw ErroBanco(q.lastError(), sql);
        return q;
    }
    if (!q.prepare(sql))
        throw ErroBanco(q.lastError(), sql);
    for (const auto& [nome, valor] : parametros)
        q.bindValue(nome.startsWith(QLatin1Char(':')) ? nome : QLatin1Char(':') + nome, valor);
    if (!q.exec())
        throw ErroBanco(q.lastError(), sql);
    return q;
}

void Conexao::executar(QSqlQuery& consulta)
{
    if (aoExecutar)
        aoExecutar(consulta.lastQuery());
    if (!consulta.exec())
        throw ErroBanco(consulta.lastError(), consulta.lastQuery());
}

Transacao::Transacao(Conexao& conexao) : m_conexao(conexao)
{
    if (!m_conexao.emTransacao()) {
        m_conexao.iniciarTransacao();
        m_propria = true;
    }
}

Transacao::~Transacao()
{
    if (!m_encerrada)
        desfazer();
}

void Transacao::confirmar()
{
    m_encerrada = true;
    m_conexao.confirmarTransacao();
}

void Transacao::desfazer()
{
    m_encerrada = true;
    if (m_propria)
        m_conexao.desfazerTransacao();
}

}  // namespace dravo
