#include "contexto.h"

#include "service/data/erros.h"

#include <QSqlQuery>

namespace dravo {

namespace {
Contexto::Relogio relogioOuSistema(Contexto::Relogio r)
{
    if (r)
        return r;
    return [] { return QDateTime::currentDateTime(); };
}
}  // namespace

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

LojaPraxal PedidosCupom::lojaDoCupom(Contexto& s, const CupomFrente& /*c*/) { return s.estado.CodLoja; }

int Contexto::RetornaVersaoVexa()
{
    const QString sql = QStringLiteral("select coalesce(versao,0) as VERSAO from pf_loja");
    try {
        QSqlQuery q = DMVexa.controle().executar(sql);
        const int versao = q.next() ? q.value(0).toInt() : 0;
        m_fatos.versaoFrente = versao;
        return versao;
    } catch (const std::exception& e) {
        m_log.registrar({.data = agora(),
                         .titulo = QStringLiteral("RetornaVersaoVexa"),
                         .texto = QStringLiteral("Erro na function RetornaVersaoVexa"),
                         .mensagem = QStringLiteral("Erro : ") + RegistroOcorrencias::textoExcecao(e),
                         .instrucao = sql});
        return 0;
    }
}

int Contexto::versaoFrente()
{
    if (m_fatos.versaoFrente)
        return *m_fatos.versaoFrente;
    return RetornaVersaoVexa();
}

}  // namespace dravo
