#pragma once
// The runs of the maintenance page ("Manutenção" of the processes tab). One press of
// "Executar" runs one action, in this precedence:
//
// - "SAT/NFCe": the document columns of the back office's sequence rows (TAB_SEQ_CUPOM)
//   brought up to date from the latest emission of each receipt at the point of sale,
//   every point-of-sale store, from the date on; only the rows that differ are written;
// - else "CFe (NFCe)": the documents of the read cancellation receipts registered in
//   TAB_CUPOM_CANCELADO under the receipt they cancel, then the cancelled and voided
//   documents of each day from the date to today (InsereCfe, read rows and then unread);
// - else the marking: every point-of-sale row of the service's store dated on or before
//   the date marked read, for the ticked groups ("Mapa-Resumo", "Produtos",
//   "Financeiro", "Total"), each table once. Only offline, with the back office connected.
//
// A run never waits for the operator: a confirmation not in the request is asked
// (SaidaTela::pergunta) before anything changes, and the run ends there.

#include "service/core/telas_processos.h"

#include <exception>

namespace dravo {

class Contexto;

// The action a request runs.
enum class AcaoManutencao { AtualizacaoDocumentos, RegistroCancelamentos, MarcacaoProcessados };
AcaoManutencao acaoManutencao(const PedidoManutencao& pedido);

class ManutencaoTela {
public:
    ManutencaoTela(Contexto& s, SaidaTela& saida) : m_s(s), m_saida(saida) {}
    // btnExeManClick: true when the run ended with "Processo concluído com sucesso!".
    bool btnExeManClick(const PedidoManutencao& pedido);

private:
    bool atualizaDocumentos(const PedidoManutencao& pedido);
    bool registraCancelamentos(const PedidoManutencao& pedido);
    bool marcaProcessados(const PedidoManutencao& pedido);
    void registraAtividade(const PedidoManutencao& pedido);
    // A refusal told to the operator; the run ends without changing anything.
    bool recusa(const QString& texto);
    // An error that ends a document action: recorded and shown; the run ends unfinished.
    bool falhou(const QString& rotina, const std::exception& e);
    bool concluido();

    Contexto& m_s;
    SaidaTela& m_saida;
};

}  // namespace dravo
