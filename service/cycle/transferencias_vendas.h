#pragma once
// The cycle's transfers with the sales documents in place: tax codes, cancellations and
// items on top of the electronic documents and read markers (the finance, treasury,
// orders and closings keep the do-nothing defaults until their pieces land).

#include "transferencias_documentos.h"
#include "service/sales/cancelamentos.h"
#include "service/sales/itens.h"
#include "service/sales/tributacao.h"

namespace dravo {

class TransferenciasVendas : public TransferenciasDocumentos {
public:
    explicit TransferenciasVendas(Contexto& s);

    void SetSQL() override;
    bool validaVinculoTributacoes() override;
    void ReprocessaCancelamento(int pCodLoja, const QDateTime& pData) override;
    bool cancelamentoVendaCOO(const CupomFrente& c) override;
    bool processaCancelamentoCupom(const CupomFrente& c) override;
    void ProcessaItens(const CupomFrente& c, int loja) override;

    Tributacoes& tributacoes() { return m_trib; }
    Cancelamentos& cancelamentos() { return m_canc; }
    ItensCupom& itens() { return m_itens; }

private:
    Contexto& m_s;
    Tributacoes m_trib;
    Cancelamentos m_canc;
    ItensCupom m_itens;
};

}  // namespace dravo
