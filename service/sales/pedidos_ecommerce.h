#pragma once
// The e-commerce orders of the receipts. A company may run its online shop as a second
// back-office store (TAB_LOJA.TIPO_LOJA 3) with the CNPJ of the physical store; a receipt
// of the physical store's terminals belongs to an order when the point of sale links it
// in pocket_pedidos (codigo_comanda = TAB_PEDIDO.NUM_PED_SEQ). From that link follow the
// store the receipt is booked to, the order number of its items, its order lot (a lot
// replaces the payment lines, the receivables and the treasury of the receipt) and the
// order status written back once the receipt is carried.
//
// The receipt is always looked up with its own point-of-sale store (nroloja), like every
// point-of-sale condition of a receipt. Every value reaches the databases bound.
//
// Two layers:
// - the routines under their own names answer their neutral value on error (false, 0,
//   CodLoja) after recording it, and say through *falhou that they could not answer;
// - the context's orders service (PedidosCupom) answers the cycle and the transfers from
//   what those routines found, kept per receipt, and raises ErroRegistrado when a look-up
//   failed: a receipt whose store or lot cannot be told is held and read again, never
//   booked under the physical store, nor with payment lines its order lot replaces.
// The kept answers are forgotten at switch-on and before every cycle (esquecer).

#include "service/core/pedidos.h"
#include "service/data/conexao.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace dravo {

class Contexto;

class PedidosEcommerce : public PedidosCupom {
public:
    explicit PedidosEcommerce(Contexto& s);
    // Puts the context back on its default service when this one is in place there.
    ~PedidosEcommerce() override;
    PedidosEcommerce(const PedidosEcommerce&) = delete;
    PedidosEcommerce& operator=(const PedidosEcommerce&) = delete;

    // The context's orders service (the context given is the one this object serves).
    LojaPraxal lojaDoCupom(Contexto& s, const CupomFrente& c) override;
    int loteDoCupom(Contexto& s, const CupomFrente& c) override;
    PedidoCupom pedidoDoCupom(Contexto& s, const CupomFrente& c, int pdv) override;
    bool AtualizaStatusPedido(Contexto& s, int pTIPO, LojaPraxal pLoja, int pPdv, int pCupom, int pPedido,
                              const QDateTime& pData) override;
    // The company rule for the daily sweep: a rule that cannot be read counts as holding
    // (recorded), so the sweep waits for a cycle that can read it.
    bool regraEcommerce(Contexto& s) override;

    // The company rule: more than one active back-office store has the store's CNPJ.
    bool verificaRegraEcomm(bool* falhou = nullptr);
    // The e-commerce store: the first (lowest code) store with the store's CNPJ and
    // TIPO_LOJA 3; 0 when there is none.
    LojaPraxal buscaLojaEcomm(bool* falhou = nullptr);
    // The back-office store the receipt is booked to: the e-commerce store when the
    // company rule holds and the receipt's order belongs to that store, else CodLoja.
    LojaPraxal trataLojaEcommerce(const CupomFrente& c, bool* falhou = nullptr);
    // The order (codigo_comanda) linked to receipt pCupom of terminal pPdv, point-of-sale
    // store pLoja, on the day of pData; 0 when none.
    int FN_RetornaCodPedido(LojaVexa pLoja, int pPdv, int pCupom, const QDateTime& pData, bool* falhou = nullptr);
    // COD_LOJA of the back-office order NUM_PED_SEQ = pCodPedido; 0 when none.
    LojaPraxal retornaLojaPedido(int pCodPedido, bool* falhou = nullptr);
    // The lot of the receipt's order (TIPO_PARCEIRO 0, of the store the receipt is booked
    // to); 0 without order or lot. The order row found is kept for the receipt's items and
    // the receivables of its lot (pedidoDoCupom).
    int retornaLotePedido(const CupomFrente& c, bool* falhou = nullptr);

    // Forgets what was kept (the store's rule and e-commerce store, the receipts' answers).
    void esquecer();

private:
    struct LotePedido {
        int lote = 0;
        bool encontrado = false;
        int codClassifVenda = 0;
        int numPedido = 0;
        int codParceiro = 0;
    };
    struct RespostasCupom {
        std::optional<int> pedido;        // FN_RetornaCodPedido
        std::optional<LojaPraxal> loja;   // trataLojaEcommerce
        std::optional<LotePedido> lote;   // retornaLotePedido and its row
    };

    // Kept answers: nullopt when the look-up failed (recorded; nothing is kept then).
    std::optional<bool> regra();
    std::optional<LojaPraxal> lojaEcomm();
    std::optional<LojaPraxal> lojaDoPedido(int pedido);
    std::optional<int> pedidoDe(const CupomFrente& c, int pdv);
    std::optional<LojaPraxal> lojaDe(const CupomFrente& c);
    std::optional<LotePedido> loteDe(const CupomFrente& c);
    RespostasCupom& respostas(const CupomFrente& c, int pdv);
    // The first row's integer of a one-parameter back-office look-up (0 without row); on
    // error the standard entry of rotina, *falhou set, and 0.
    int valorRetaguarda(const QString& sql, const ParametroSql& parametro, const QString& rotina, bool* falhou);
    QVariant cnpjDaLoja() const;
    void traco(const QString& texto);

    Contexto& m_s;
    std::optional<bool> m_regra;
    std::optional<LojaPraxal> m_lojaEcomm;
    QHash<int, std::optional<LojaPraxal>> m_lojaDoPedido;
    QHash<QString, RespostasCupom> m_cupons;
};

}  // namespace dravo
