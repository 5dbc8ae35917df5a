#pragma once
// The e-commerce orders of the receipts: questions that several subsystems ask (the
// sequence row, the items, the finance and the treasury all book a receipt of an order
// to the e-commerce store, and the order's lot decides which transfers run). One service
// of the context answers them; the orders piece puts its own in place. Until it is there,
// no receipt has an order: every receipt belongs to the store served, no lot, order
// number 0, the store's default classification.

#include "cupom_frente.h"

#include <QDateTime>

namespace dravo {

class Contexto;

struct PedidoCupom {
    int numPedido = 0;            // FN_RetornaCodPedido (the order's NUM_PED_SEQ); 0 without order
    bool loteEncontrado = false;  // retornaLotePedido found the order row
    int codClassifVenda = 0;      // the order row's COD_CLASSIF_VENDA (0 when it has none)
    int numPedidoRetaguarda = 0;  // the order row's NUM_PEDIDO
    int codParceiro = 0;          // the order row's COD_PARCEIRO
};

class PedidosCupom {
public:
    virtual ~PedidosCupom() = default;
    // The questions below are asked of a receipt by its key (point-of-sale store, terminal,
    // number, date). A service that cannot answer one records why and raises
    // ErroRegistrado: the receipt is then held, never booked on a guess.
    // Back-office store the receipt is booked to (trataLojaEcommerce).
    virtual LojaPraxal lojaDoCupom(Contexto& s, const CupomFrente& c);
    // Order lot of the receipt (retornaLotePedido; 0 or less: none).
    virtual int loteDoCupom(Contexto& /*s*/, const CupomFrente& /*c*/) { return 0; }
    // The order of the receipt's items of a terminal.
    virtual PedidoCupom pedidoDoCupom(Contexto& /*s*/, const CupomFrente& /*c*/, int /*pdv*/) { return {}; }
    // The order's status written back (AtualizaStatusPedido: TIPO_RECEBIMENTO pTIPO, the
    // date); pLoja is not used, terminal and receipt name the log entry. False when it
    // could not be written (recorded): the caller leaves the receipt to be read again.
    // Until the orders piece is there, nothing is written.
    virtual bool AtualizaStatusPedido(Contexto& /*s*/, int /*pTIPO*/, LojaPraxal /*pLoja*/, int /*pPdv*/, int /*pCupom*/,
                                      int /*pPedido*/, const QDateTime& /*pData*/)
    {
        return true;
    }
    // The company rule (verificaRegraEcomm): more than one active back-office store shares
    // the store's CNPJ. Until the orders piece answers it, no store is under the rule.
    virtual bool regraEcommerce(Contexto& /*s*/) { return false; }
};

}  // namespace dravo
