#include "conexao.h"

#include "consulta_preparada.h"
#include "dialeto.h"
#include "erros.h"

#include <QSqlError>

#include <utility>

namespace dravo {

Conexao::Conexao(const QString& nome, const QString& driver)
    : m_nome(nome), m_db(QSqlDatabase::addDatabase(driver, nome))
{
}

Conexao::~Conexao()
{
    m_porTexto.clear();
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
    descartarTransacao();
    if (!m_db.isValid()) {
        if (erro)
            *erro = QStringLiteral("Driver de banco de dados indisponível nesta instalação.");
        return false;
    }
    if (m_db.open()) {
        ++m_geracao;
        encerrarAnexoAnterior();
        lembrarAnexo();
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
    for (ConsultaPreparada* c : std::as_const(m_mantidas))
        c->liberar();
    descartarTransacao();
    if (m_db.isOpen()) {
        m_db.close();
        m_anexoAnterior = m_anexo;
        m_anexo = QVariant();
    }
}

ConsultaPreparada& Conexao::mantida(const QString& sql)
{
    auto& lugar = m_porTexto[sql];
    if (!lugar)
        lugar = std::make_unique<ConsultaPreparada>(*this, sql);
    return *lugar;
}

void Conexao::encerrarLeiturasAvulsas()
{
    for (ConsultaPreparada* c : std::as_const(m_mantidas))
        c->encerrarLeituraAvulsa();
}

void Conexao::registrar(ConsultaPreparada* consulta) { m_mantidas.append(consulta); }
void Conexao::desregistrar(ConsultaPreparada* consulta) { m_mantidas.removeAll(consulta); }

void Conexao::lembrarAnexo()
{
    const QString sql = consultaAnexoAtual(driver());
    if (sql.isEmpty())
        return;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (q.exec(sql) && q.next()) {
        m_anexo = q.value(0);
        m_bancoDoAnexo = m_db.hostName() + QLatin1Char('|') + QString::number(m_db.port()) + QLatin1Char('|')
                         + m_db.databaseName();
    }
    q.finish();
    q = QSqlQuery();  // its own transaction ends with it
}

void Conexao::encerrarAnexoAnterior()
{
    // A statement object still alive somewhere (a result being walked when an error made
    // the connection close) keeps a transaction of its own on the old attachment, and the
    // server refuses to detach it: it would stay on the server with its locks and its old
    // snapshot. The new attachment ends it, as an administrator would.
    const QString sql = comandoEncerrarAnexo(driver());
    if (sql.isEmpty() || !m_anexoAnterior.isValid())
        return;
    const QVariant anterior = std::exchange(m_anexoAnterior, QVariant());
    // Only an attachment of this same database (an id means nothing in another one).
    const QString banco = m_db.hostName() + QLatin1Char('|') + QString::number(m_db.port()) + QLatin1Char('|')
                          + m_db.databaseName();
    if (banco != m_bancoDoAnexo)
        return;
    if (!m_db.transaction())
        return;
    QSqlQuery q(m_db);
    q.prepare(sql);
    q.bindValue(0, anterior);
    const bool ok = q.exec();
    q = QSqlQuery();
    if (ok)
        m_db.commit();
    else
        m_db.rollback();
}

void Conexao::descartarTransacao()
{
    if (!m_emTransacao)
        return;
    if (m_db.isOpen())
        m_db.rollback();  // a dead server answers with an error; the handle is released all the same
    m_emTransacao = false;
    ++m_numeroTransacao;
    ++m_perdas;
    if (m_escopos > 0)
        m_perdaEmEscopo = true;
}

void Conexao::conferirTransacaoPerdida(const QString& sql) const
{
    if (m_perdaEmEscopo && !m_emTransacao)
        throw ErroBanco(QStringLiteral("A transação em andamento foi desfeita por uma reconexão ao banco de dados; "
                                       "as gravações desta etapa não foram confirmadas."),
                        sql);
}

bool Conexao::testar(QString* erro)
{
    if (!m_db.isOpen()) {
        if (erro)
            *erro = QStringLiteral("Conexão %1 fechada.").arg(m_nome);
        return false;
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (q.exec(consultaTesteConexao(driver())) && q.next())
        return true;
    if (erro)
        *erro = textoErroSql(q.lastError());
    return false;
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
    const Cronometro c(*this, QStringLiteral("COMMIT"));
    if (!m_db.commit())
        throw ErroBanco(m_db.lastError(), QStringLiteral("COMMIT"));
    m_ultimaEscrita = QDateTime::currentDateTime();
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
    conferirTransacaoPerdida(sql);
    if (aoExecutar)
        aoExecutar(sql);
    const Cronometro c(*this, sql);
    QSqlQuery q = novaConsulta();
    if (parametros.isEmpty()) {
        // Nothing to bind: run as is (DDL and DESCRIBE need no prepared form).
        if (!q.exec(sql))
            throw ErroBanco(q.lastError(), sql);
        conferirConfirmacaoPropria(q);
        anotarEscrita(q);
        return q;
    }
    if (!q.prepare(sql))
        throw ErroBanco(q.lastError(), sql);
    for (const auto& [nome, valor] : parametros)
        q.bindValue(nome.startsWith(QLatin1Char(':')) ? nome : QLatin1Char(':') + nome, valor);
    if (!q.exec())
        throw ErroBanco(q.lastError(), sql);
    conferirConfirmacaoPropria(q);
    anotarEscrita(q);
    return q;
}

void Conexao::executar(QSqlQuery& consulta)
{
    conferirTransacaoPerdida(consulta.lastQuery());
    if (aoExecutar)
        aoExecutar(consulta.lastQuery());
    const Cronometro c(*this, consulta.lastQuery());
    if (!consulta.exec())
        throw ErroBanco(consulta.lastError(), consulta.lastQuery());
    conferirConfirmacaoPropria(consulta);
    anotarEscrita(consulta);
}

void Conexao::conferirConfirmacaoPropria(const QSqlQuery& q)
{
    // Firebird's driver commits the transaction of its own of a write run outside any
    // transaction right after the run, but a refused commit does not make the run fail:
    // it only leaves its error on the statement. The write is not in the database then,
    // and that transaction stays open on the server with no handle left to end it: the
    // connection is opened again (the new attachment ends the old one, and with it that
    // transaction; see encerrarAnexoAnterior) and the run fails.
    if (m_emTransacao || q.isSelect() || !q.lastError().isValid() || driver() != QLatin1String("QIBASE"))
        return;
    const QSqlError erro = q.lastError();
    fechar();
    abrir(nullptr);
    throw ErroBanco(erro, QStringLiteral("COMMIT"));
}

void Conexao::anotarEscrita(const QSqlQuery& q)
{
    if (!m_emTransacao && !q.isSelect())
        m_ultimaEscrita = QDateTime::currentDateTime();
}

Transacao::Transacao(Conexao& conexao) : m_conexao(conexao), m_perdasInicio(conexao.m_perdas)
{
    if (!m_conexao.emTransacao()) {
        m_conexao.iniciarTransacao();
        m_propria = true;
    }
    ++m_conexao.m_escopos;
}

Transacao::~Transacao()
{
    if (!m_encerrada)
        desfazer();
    if (--m_conexao.m_escopos == 0)
        m_conexao.m_perdaEmEscopo = false;
}

void Transacao::confirmar()
{
    m_encerrada = true;
    if (m_conexao.m_perdas != m_perdasInicio)
        throw ErroBanco(QStringLiteral("A transação em andamento foi desfeita por uma reconexão ao banco de dados; "
                                       "as gravações desta etapa não foram confirmadas."),
                        QStringLiteral("COMMIT"));
    m_conexao.confirmarTransacao();
}

void Transacao::desfazer()
{
    m_encerrada = true;
    if (m_propria)
        m_conexao.desfazerTransacao();
}

}  // namespace dravo
