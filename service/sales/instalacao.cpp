#include "instalacao.h"

#include "cancelamentos.h"
#include "documentos_fiscais.h"
#include "itens.h"
#include "pedidos_ecommerce.h"
#include "tributacao.h"
#include "service/core/contexto.h"
#include "service/core/depuracao.h"
#include "service/core/quadro_passos.h"
#include "service/data/erros.h"

#include <memory>

namespace dravo {

namespace {

struct PecaVendas {
    explicit PecaVendas(Contexto& s)
        : trib(s), canc(s, apoio), itens(s, trib, canc, [&s](int pdv, LojaPraxal loja) { return VerificaNFCE(s, pdv, loja); })
    {
    }
    ApoioEtapa apoio;
    Tributacoes trib;
    Cancelamentos canc;
    ItensCupom itens;
};

}  // namespace

void instalarVendas(QuadroPassos& quadro, Contexto& s)
{
    // The e-commerce orders answer the whole service through the context (it lets go of
    // them when they go, with the table).
    PedidosEcommerce& pedidos = quadro.manter(std::make_unique<PedidosEcommerce>(s));
    s.definirPedidos(&pedidos);
    PecaVendas& v = quadro.manter(std::make_unique<PecaVendas>(s));
    quadro.aoLigar([&v, &pedidos] {
        pedidos.esquecer();
        v.trib.SetSQL();
        v.itens.SetSQL();
    });
    quadro.antesDoCiclo([&v, &pedidos] {
        // The orders' answers, and the tax answers of the items, are taken afresh by every cycle.
        pedidos.esquecer();
        v.itens.esquecerTributacoes();
        return v.trib.validaVinculoTributacoes();
    });
    quadro.registrar(PassoCupom::Cancelamento, [&v, &s](CupomEmCurso& c) {
        v.apoio.etapa = c.etapa;
        Depuracao& dep = s.depuracao();
        dep.ModoDepuracao(QStringLiteral("1 - Antes Cancelar Cupom -") + c.cupom.STATUS_CFE);
        const bool ok = v.canc.processaCancelamentoCupom(c.cupom);
        dep.ModoDepuracao(QStringLiteral("2 - Depois Cancelar Cupom -") + c.cupom.STATUS_CFE);
        return ok;
    });
    quadro.registrar(PassoCupom::Itens, [&v](CupomEmCurso& c) {
        // An item the back office refuses is recorded there and ends the walk; the receipt
        // goes on (a lock conflict that outlasts its attempts raises ErroRegistrado).
        v.itens.ProcessaItens(c.cupom, c.detalhes.itens, c.loja);
        return true;
    });
    quadro.aoDesfazerCupom([&v, &s](const CupomFrente& c) {
        // A receipt interrupted by a connection failure: everything it may have written goes,
        // its receivables and sequence rows too, so that it is carried again from scratch:
        // its items and sequence row from the store they were booked under, its money from
        // CodLoja. A store that cannot be told (recorded) leaves the undo undone.
        LojaPraxal loja;
        try {
            loja = s.pedidos().lojaDoCupom(s, c);
        } catch (const ErroRegistrado&) {
            return false;
        }
        return v.canc.cancelamentoVendaCOO(c.dataproc, loja, c.numeroPdv(), c.numeroCupom(), true, true, QString(),
                                           QStringLiteral("0"), 0, c.nroloja, s.estado.CodLoja);
    });
    quadro.registrar(PassoTrabalho::VarreduraCancelamentos,
                     [&v](LojaPraxal codLoja, const QDateTime& agora) { v.canc.ReprocessaCancelamento(codLoja, agora); });
}

}  // namespace dravo
