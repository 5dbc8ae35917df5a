#include "consulta_preparada.h"

#include "erros.h"

#include <QSqlError>

namespace dravo {

ConsultaPreparada::ConsultaPreparada(Conexao& conexao, QString sql) : m_conexao(conexao), m_sql(std::move(sql)) {}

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
        m_consulta = m_conexao.novaConsulta();
        if (!m_consulta.prepare(m_sql))
            throw ErroBanco(m_consulta.lastError(), m_sql);
        m_geracao = m_conexao.geracao();
        m_transacao = m_conexao.numeroTransacao();
        ++m_preparacoes;
        m_leituraAvulsa = false;
    }
    return m_consulta;
}

QSqlQuery& ConsultaPreparada::executar(const QList<ParametroSql>& parametros)
{
    QSqlQuery& q = preparar();
    for (const auto& [nome, valor] : parametros)
        q.bindValue(nome.startsWith(QLatin1Char(':')) ? nome : QLatin1Char(':') + nome, valor);
    m_conexao.executar(q);
    m_leituraAvulsa = q.isSelect() && !m_conexao.emTransacao();
    return q;
}

}  // namespace dravo
