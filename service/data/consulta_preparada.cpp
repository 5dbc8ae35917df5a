#include "consulta_preparada.h"

#include "erros.h"

#include <QSqlError>

#include <atomic>

namespace dravo {

namespace {
std::atomic<qint64> g_preparacoes{0};
std::atomic<qint64> g_execucoes{0};
}  // namespace

qint64 ConsultaPreparada::totalPreparacoes() { return g_preparacoes.load(); }
qint64 ConsultaPreparada::totalExecucoes() { return g_execucoes.load(); }

ConsultaPreparada::ConsultaPreparada(Conexao& conexao, QString sql) : m_conexao(conexao), m_sql(std::move(sql))
{
    m_conexao.registrar(this);
}

ConsultaPreparada::~ConsultaPreparada() { m_conexao.desregistrar(this); }

void ConsultaPreparada::liberar()
{
    m_consulta = QSqlQuery();
    m_geracao = -1;
    m_livre = false;
}

void ConsultaPreparada::encerrarLeituraAvulsa()
{
    if (m_leituraAvulsa && m_conexao.driver() == QLatin1String("QIBASE")) {
        liberar();
        m_leituraAvulsa = false;
    }
}

QSqlQuery& ConsultaPreparada::preparar()
{
    // Firebird's driver ties a prepared statement to the transaction it was last run in:
    // prepare again when the connection was reopened or the transaction state changed,
    // unless its last run was a write outside any transaction (the driver ended that
    // transaction with the run, and the next run takes whichever is open then).
    // A query run outside a transaction reads in a transaction of its own that the
    // driver ends only when the statement is prepared again: a kept query would read
    // that old snapshot for ever.
    const bool firebird = m_conexao.driver() == QLatin1String("QIBASE");
    const bool mudouTransacao = firebird && !m_livre && m_transacao != m_conexao.numeroTransacao();
    const bool leituraAvulsa = firebird && m_leituraAvulsa;
    if (m_geracao != m_conexao.geracao() || mudouTransacao || leituraAvulsa) {
        const Cronometro c(m_conexao, m_conexao.aoConcluir ? QStringLiteral("PREPARE ") + m_sql : QString());
        m_consulta = m_conexao.novaConsulta();
        if (!m_consulta.prepare(m_sql))
            throw ErroBanco(m_consulta.lastError(), m_sql);
        m_geracao = m_conexao.geracao();
        m_transacao = m_conexao.numeroTransacao();
        ++m_preparacoes;
        ++g_preparacoes;
        m_leituraAvulsa = false;
        m_livre = false;
    }
    return m_consulta;
}

QSqlQuery& ConsultaPreparada::executar(const QList<ParametroSql>& parametros)
{
    QSqlQuery& q = preparar();
    for (const auto& [nome, valor] : parametros)
        q.bindValue(nome.startsWith(QLatin1Char(':')) ? nome : QLatin1Char(':') + nome, valor);
    try {
        m_conexao.executar(q);
    } catch (...) {
        // A refused run may leave the driver's own transaction of the statement open:
        // letting the statement go ends it.
        liberar();
        throw;
    }
    ++g_execucoes;
    const bool avulsa = !m_conexao.emTransacao();
    m_leituraAvulsa = avulsa && q.isSelect();
    m_livre = avulsa && !q.isSelect() && m_conexao.driver() == QLatin1String("QIBASE");
    m_transacao = m_conexao.numeroTransacao();
    return q;
}

QSqlQuery& ConsultaPreparada::executarConfirmando(const QList<ParametroSql>& parametros)
{
    // Outside any transaction only where no writer's scope is alive: a writer whose
    // transaction was lost must not see its later writes committed one by one.
    // A procedure call keeps the driver's transaction open after its run: it commits here.
    if (m_conexao.driver() == QLatin1String("QIBASE") && !m_conexao.emTransacao() && m_conexao.escoposAbertos() == 0
        && !preparar().isSelect())
        return executar(parametros);
    Transacao tr(m_conexao);
    QSqlQuery& q = executar(parametros);
    tr.confirmar();
    return q;
}

int ConsultaPreparada::colunas()
{
    if (m_geracaoColunas != m_conexao.geracao()) {
        if (!m_consulta.isActive())
            return int(m_consulta.record().count());  // not run yet: nothing to keep
        m_colunas = m_consulta.record();
        m_colunas.clearValues();
        m_geracaoColunas = m_conexao.geracao();
    }
    return int(m_colunas.count());
}

QSqlRecord ConsultaPreparada::linha()
{
    const int n = colunas();
    QSqlRecord r = m_colunas;
    if (m_consulta.isValid())
        for (int i = 0; i < n; ++i)
            r.setValue(i, m_consulta.value(i));
    return r;
}

}  // namespace dravo
