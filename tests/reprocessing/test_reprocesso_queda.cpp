// A real outage of each server in the middle of a reprocessing (the daily sweep's reset of
// a receipt that did not arrive, a request's reset and cancellation) leaves the receipt
// as it was or as it is meant to become, never removed from the back office while it
// stays read at the point of sale; and it ends whole once the server is back.

#include "loja_reprocesso.h"
#include "quedas.h"

#include "service/reprocessing/reprocessos.h"

#include <QSqlError>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

using namespace dravo;
using namespace dravo::teste;

namespace {

// Receipt 1 as an earlier failure left it, then each outage in turn: during the daily
// sweep's reset of the receipt (after the point-of-sale update, before either side
// commits), then during a request's reset or cancellation.
void reprocessarComQuedas(LojaReprocesso& l, const QString& tracoDoPedido, const std::function<void()>& parar,
                          const std::function<void()>& iniciar, const std::function<void()>& reabrirTeste)
{
    l.s->intervaloReconexaoMs = 300;
    const auto esgotou = limitarReconexao(*l.s);
    // Never removed from the back office while still read at the point of sale.
    const auto nuncaPerdido = [&] {
        EXPECT_FALSE(l.sequencias(1, l.hoje) == 0 && l.lido(QStringLiteral("000001")) == 1);
    };
    l.cupom(QStringLiteral("000001"));
    l.item(QStringLiteral("000001"), 1, kEanA, 2, 20, "1");
    l.itemB(QStringLiteral("000001"));
    l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE cupom SET lvretaguarda = 1"));
    l.sequencia(1, l.hoje);

    {
        Queda queda(l, QStringLiteral("Cupons que não subiram, QryAtualizaLVCupom - RowsAffected: 1"), parar, iniciar);
        l.s->TimerMainTimer();
        ASSERT_TRUE(queda.caiu());
    }
    ASSERT_FALSE(esgotou()) << "the service did not get back to its server within 30 s of the outage";
    reabrirTeste();
    nuncaPerdido();
    // As it was (still carried without items), or carried afresh by the cycle's reading
    // (a reconnection makes the reading undo the first receipt it meets and read it again).
    EXPECT_EQ(l.sequencias(1, l.hoje), 1);
    EXPECT_EQ(l.lido(QStringLiteral("000001")), 1);
    const int itens = l.itens(1);
    EXPECT_TRUE(itens == 0 || itens == 2) << itens;
    EXPECT_TRUE(l.titulos().contains(QStringLiteral("1 - Erro no Reprocesso Automático de Cupom que não foi processado.")))
        << l.listaTitulos().toStdString();
    if (itens == 0) {
        // Found again (the reprocessing screen's call), carried by the next cycle.
        EXPECT_TRUE(PR_Reproc_Cupom_Nao_Subiu(*l.s, l.hoje));
        l.s->TimerMainTimer();
    }
    EXPECT_EQ(l.itens(1), 2);
    EXPECT_DOUBLE_EQ(l.estoque(kEanA), -2);

    const int pedido = l.pedido(1, 1);
    {
        Queda queda(l, tracoDoPedido, parar, iniciar);
        l.s->TimerMainTimer();
        ASSERT_TRUE(queda.caiu()) << "trace not met: " << tracoDoPedido.toStdString();
    }
    ASSERT_FALSE(esgotou());
    reabrirTeste();
    nuncaPerdido();
    EXPECT_EQ(l.estadoPedido(pedido), "N | ");
    EXPECT_EQ(l.sequencias(1, l.hoje), 1);
    EXPECT_EQ(l.itens(1), 2);
    EXPECT_DOUBLE_EQ(l.estoque(kEanA), -2);
    // The request is carried out by the next cycle, the receipt carried by the one after.
    for (int i = 0; i < 2; ++i) {
        l.s->TimerMainTimer();
        nuncaPerdido();
    }
    EXPECT_EQ(l.estadoPedido(pedido), "S | Cupom reprocessado com sucesso | concluído");
    EXPECT_EQ(l.lido(QStringLiteral("000001")), 1);
    EXPECT_EQ(l.sequencias(1, l.hoje), 1);
    EXPECT_EQ(l.itens(1), 2);
    EXPECT_DOUBLE_EQ(l.estoque(kEanA), -2);
    EXPECT_DOUBLE_EQ(l.estoque(kEanB), -1);
}

}  // namespace

TEST(ReprocessoQueda, QuedaDaRetaguarda)
{
    DRAVO_EXIGE_BANCOS();
    if (!servidoresPropriosDisponiveis())
        DRAVO_SEM_SERVIDORES("DRAVO_TEST_FB_ROOT não definido: rode pelo scripts/test");
    ServidorFirebirdProprio retaguarda;
    NaRetaguardaPropria<LojaReprocesso> l(retaguarda);
    // Inside the cancellation's transaction: the items removed, the sequence row not yet.
    reprocessarComQuedas(
        l, QStringLiteral("cancelamentoVendaCOO - Deleta o Cupom Fiscal da TAB_SEQ_CUPOM"), [&] { retaguarda.parar(); },
        [&] { retaguarda.iniciar(); }, [&] { reabrir(l.amb.bo()); });
}

TEST(ReprocessoQueda, QuedaDoPontoDeVenda)
{
    DRAVO_EXIGE_BANCOS();
    if (!servidoresPropriosDisponiveis())
        DRAVO_SEM_SERVIDORES("DRAVO_TEST_FB_ROOT não definido: rode pelo scripts/test");
    ServidorMariaDbProprio frente;
    std::unique_ptr<LojaReprocesso> l = comFrentePropria<LojaReprocesso>(frente);
    // Inside the point-of-sale reset: the receipt's row updated, the next table not yet.
    reprocessarComQuedas(
        *l, QStringLiteral("atualizaLVfrenteCOO - Atualizando LV como lido: Aberturas"), [&] { frente.parar(); },
        [&] { frente.iniciar(); },
        [&] {
            reabrir(l->amb.mov());
            reabrir(l->amb.ctl());
        });
}
