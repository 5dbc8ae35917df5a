#include "transferencias_vendas.h"

#include "cursor_cupons.h"
#include "service/core/depuracao.h"
#include "service/core/contexto.h"

namespace dravo {

TransferenciasVendas::TransferenciasVendas(Contexto& s)
    : m_s(s), m_trib(s), m_canc(s, m_apoio),
      m_itens(s, m_trib, m_canc, [this](int pdv, int loja) { return VerificaNFCE(pdv, loja); })
{
    contexto = &s;
}

void TransferenciasVendas::SetSQL()
{
    m_trib.SetSQL();
    m_itens.SetSQL();
}

bool TransferenciasVendas::validaVinculoTributacoes()
{
    // The tax answers of the items are taken afresh after every check.
    m_itens.esquecerTributacoes();
    return m_trib.validaVinculoTributacoes();
}

void TransferenciasVendas::ReprocessaCancelamento(int pCodLoja, const QDateTime& pData)
{
    m_canc.ReprocessaCancelamento(pCodLoja, pData);
}

bool TransferenciasVendas::cancelamentoVendaCOO(const CupomFrente& c)
{
    // A receipt interrupted by a connection failure: everything it may have written goes,
    // its receivables and sequence rows too, so that it is carried again from scratch.
    return m_canc.cancelamentoVendaCOO(c.dataproc, m_s.estado.CodLoja, c.numeroPdv(), c.numeroCupom(), true, true, QString(),
                                QStringLiteral("0"), 0, c.nroloja);
}

bool TransferenciasVendas::processaCancelamentoCupom(const CupomFrente& c)
{
    Depuracao& dep = m_s.depuracao();
    dep.ModoDepuracao(QStringLiteral("1 - Antes Cancelar Cupom -") + c.STATUS_CFE);
    const bool ok = m_canc.processaCancelamentoCupom(c);
    dep.ModoDepuracao(QStringLiteral("2 - Depois Cancelar Cupom -") + c.STATUS_CFE);
    return ok;
}

void TransferenciasVendas::ProcessaItens(const CupomFrente& c, int loja)
{
    static const QList<QSqlRecord> nenhum;
    m_itens.ProcessaItens(c, cursor ? cursor->detalhes().itens : nenhum, loja);
}

}  // namespace dravo
