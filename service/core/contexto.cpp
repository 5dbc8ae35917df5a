/*
 * Builds the context and implements its per-cycle look-up cache. consultaDoCiclo reads rows
 * through a prepared statement kept by the connection. While a FatosSessao::Ciclo is alive, it
 * also stores those rows under a key made of the connection name, the SQL and the typed parameter
 * values. esquecerDoCiclo drops one such entry, and valorDoCiclo reduces a look-up to its first
 * value. RetornaVersaoVexa reads the point-of-sale version every time, and versaoFrente reuses the
 * value kept in the session facts.
 */
#include "contexto.h"

#include "service/data/consulta_preparada.h"
#include "service/data/erros.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace dravo {

namespace {
Contexto::Relogio relogioOuSistema(Contexto::Relogio r)
{
    // An empty clock is replaced by the system clock, so agora() can always call m_agora.
    if (r)
        return r;
    return [] { return QDateTime::currentDateTime(); };
}
}  // namespace

// m_log is declared after DM, estado, m_agora and m_maquina, so it receives them already built.
// Moving it above them in the class would hand it unbuilt members.
Contexto::Contexto(PortaJanela& porta, Depuracao& depuracao, Relogio agora, IdentidadeMaquina maquina,
                   const QString& sufixoConexao)
    : DM(sufixoConexao),
      DMVexa(sufixoConexao),
      m_porta(porta),
      m_depuracao(depuracao),
      m_agora(relogioOuSistema(std::move(agora))),
      m_maquina(std::move(maquina)),
      m_log(DM, estado, depuracao, porta, m_agora, m_maquina)
{
}

Contexto::~Contexto() = default;

// Default answer: every receipt is booked to the store served, whatever the receipt holds.
LojaPraxal PedidosCupom::lojaDoCupom(Contexto& s, const CupomFrente& /*c*/) { return s.estado.CodLoja; }

namespace {
QString chaveConsulta(const Conexao& conexao, const QString& sql, const QList<ParametroSql>& parametros)
{
    // The control characters 0x1e, 0x1f and 0x1d separate the parts so they cannot run together. A
    // null value gets its own mark, so null differs from an empty string. The type id keeps int 1
    // and string "1" apart.
    QString chave = conexao.nome() + QChar(0x1e) + sql;
    for (const auto& [nome, valor] : parametros) {
        chave += QChar(0x1f) + nome + QLatin1Char('=');
        if (valor.isNull())
            chave += QChar(0x1d);
        else
            chave += QString::number(valor.metaType().id()) + QLatin1Char(':') + valor.toString();
    }
    return chave;
}
}  // namespace

void Contexto::esquecerDoCiclo(const Conexao& conexao, const QString& sql, const QList<ParametroSql>& parametros)
{
    m_fatos.consultas.remove(chaveConsulta(conexao, sql, parametros));
}

QList<QVariantList> Contexto::consultaDoCiclo(Conexao& conexao, const QString& sql,
                                             const QList<ParametroSql>& parametros)
{
    // Outside a cycle nothing is looked up or stored, so a screen's action always reads fresh
    // rows.
    const bool manter = m_fatos.ciclosEmCurso > 0;
    const QString chave = manter ? chaveConsulta(conexao, sql, parametros) : QString();
    if (manter)
        if (const auto achado = m_fatos.consultas.constFind(chave); achado != m_fatos.consultas.cend())
            return *achado;
    QList<QVariantList> linhas;
    ConsultaPreparada& consulta = conexao.mantida(sql);
    QSqlQuery& q = consulta.executar(parametros);
    while (proximaLinha(q)) {  // a failed fetch raises: nothing is kept
        QVariantList linha;
        const int colunas = consulta.colunas();
        linha.reserve(colunas);
        for (int i = 0; i < colunas; ++i)
            linha.append(q.value(i));
        linhas.append(std::move(linha));
    }
    // finish releases the result set, so the kept prepared statement can run again.
    q.finish();
    if (manter)
        m_fatos.consultas.insert(chave, linhas);
    return linhas;
}

QVariant Contexto::valorDoCiclo(Conexao& conexao, const QString& sql, const QList<ParametroSql>& parametros)
{
    const QList<QVariantList> linhas = consultaDoCiclo(conexao, sql, parametros);
    // An empty result, or a first row with no columns, gives an invalid QVariant.
    return linhas.isEmpty() || linhas.first().isEmpty() ? QVariant() : linhas.first().first();
}

int Contexto::RetornaVersaoVexa()
{
    const QString sql = QStringLiteral("select coalesce(versao,0) as VERSAO from pf_loja");
    try {
        QSqlQuery q = DMVexa.controle().executar(sql);
        // No pf_loja row gives 0; a null versao is already 0 through coalesce.
        const int versao = q.next() ? q.value(0).toInt() : 0;
        // A 0 read from an empty table is kept too, so versaoFrente does not ask again until the
        // facts are forgotten.
        m_fatos.versaoFrente = versao;
        return versao;
    } catch (const std::exception& e) {
        m_log.registrar({.data = agora(),
                         .titulo = QStringLiteral("RetornaVersaoVexa"),
                         .texto = QStringLiteral("Erro na function RetornaVersaoVexa"),
                         .mensagem = QStringLiteral("Erro : ") + RegistroOcorrencias::textoExcecao(e),
                         .instrucao = sql});
        // On error nothing is kept, so the next versaoFrente reads again.
        return 0;
    }
}

int Contexto::versaoFrente()
{
    // The test is on has_value, so a kept 0 counts as known.
    if (m_fatos.versaoFrente)
        return *m_fatos.versaoFrente;
    return RetornaVersaoVexa();
}

}  // namespace dravo
