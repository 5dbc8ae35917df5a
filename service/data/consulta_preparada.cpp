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
    // On Firebird a prepared statement belongs to the transaction it was prepared in:
    // prepare again when the connection was reopened or the transaction state changed.
    // A query run outside a transaction reads in a transaction of its own that the
    // driver ends only when the statement is prepared again: a kept query would read
    // that old snapshot for ever.
    const bool firebird = m_conexao.driver() == QLatin1String("QIBASE");
    const bool mudouTransacao = firebird && m_transacao != m_conexao.numeroTransacao();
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
        // preparing again ends it.
        m_geracao = -1;
        throw;
    }
    ++g_execucoes;
    m_leituraAvulsa = q.isSelect() && !m_conexao.emTransacao();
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
