// The rebuild of a day's finance and the finance of an order lot's receipt: a day carried
// long ago, removed and written again terminal by terminal, ends as the cycles left it
// (receivables, their finance lines and the treasury compared row by row), also when a
// server goes away in the middle; a user reviewing a terminal's treasury keeps its
// finance; the receipt of an order lot leaves its mark in its order's receivable once.

#include "pagamentos_teste.h"
#include "quedas.h"

#include "service/core/pedidos.h"
#include "service/finance/refaz_financeiro.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <memory>

using namespace dravo;
using namespace dravo::teste;

namespace {

// Point-of-sale code = referencia = payment key = entity.
constexpr int kDinheiro = 1;
constexpr int kCartao = 3;      // one receivable per instalment
constexpr int kCartaoAdm = 4;   // the administrator pays an instalment sale at once
constexpr int kSintetico = 5;   // one receivable per day

using Pagamento = PagamentoTeste;

struct LojaRefaz : LojaOnline {
    explicit LojaRefaz(const OpcoesLojaOnline& o = {}) : LojaOnline(o)
    {
        cadastrarMeios(*this, {{kDinheiro, 0, "N", "N", 1},
                               {kCartao, 1, "N", "N", 1},
                               {kCartaoAdm, 1, "S", "N", 1},
                               {kSintetico, 1, "N", "S", 1}});
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, FLG_NFCE) VALUES (1, 2, 'N')"));
    }

    // A receipt of the day on a terminal, its change on its last line.
    void vender(const QString& numero, const QList<Pagamento>& pagamentos, int pdv = 1, double troco = 0, int tipo = 1,
                int cupcancel = 0)
    {
        venderComPagamentos(*this, numero, pagamentos, troco, tipo, cupcancel, pdv);
    }
    // A receipt of another store of the point of sale, read long ago.
    void vendaDeOutraLoja(int nroloja, const QString& numero, double valor)
    {
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, total, "
                                               "FlagFimCupom, lvretaguarda) VALUES (?, '001', ?, ?, 1, ?, 1, 1)"),
                     {nroloja, hoje, numero, valor});
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO fpagtoCupom (nroloja, pdv, dataproc, nrocupom, sequencia, "
                                               "codfpagto, Valor, troco, lvretaguarda) VALUES (?, '001', ?, ?, 1, ?, ?, 0, 1)"),
                     {nroloja, hoje, numero, kCartao, valor});
    }

    // A day of two terminals, carried by a cycle: card instalments with cash and change,
    // the day's synthetic payments on both terminals, an administrator's instalment sale,
    // a sale cancelled by a later receipt; and receipts of other stores of the point of
    // sale (store 100 among them) on the same date.
    void diaDeVendas()
    {
        vender(QStringLiteral("000001"), {{kCartao, 90, 3}, {kDinheiro, 10}}, 1, 5);
        vender(QStringLiteral("000002"), {{kSintetico, 30}});
        vender(QStringLiteral("000003"), {{kCartaoAdm, 60, 2}, {kSintetico, 4}});
        vender(QStringLiteral("000004"), {{kSintetico, 25}, {kCartao, 15}}, 2);
        vender(QStringLiteral("000005"), {{kCartao, 50}, {kSintetico, 0.35}}, 2);
        vender(QStringLiteral("000006"), {{kDinheiro, 0}}, 1, 0, 12, 3);
        vendaDeOutraLoja(2, QStringLiteral("000007"), 99);
        vendaDeOutraLoja(100, QStringLiteral("000008"), 77);
        s->TimerMainTimer();
    }

    // The day's finance as the back office holds it: every column of every row (the
    // database's own row number left out), one text per row, in order.
    struct Financas {
        QStringList fluxo, cupomPdv, caixa, finalizadoras;
        bool operator==(const Financas&) const = default;
    };
    Financas financas()
    {
        const auto ler = [&](const QString& tabela) {
            QSqlQuery q(amb.bo());
            if (!q.exec(QStringLiteral("SELECT * FROM ") + tabela))
                throw std::runtime_error(q.lastError().text().toStdString());
            QStringList linhas;
            while (q.next()) {
                QStringList campos;
                for (int i = 0; i < q.record().count(); ++i) {
                    const QString nome = q.record().fieldName(i);
                    if (nome != QLatin1String("NUM_REGISTRO"))
                        campos << nome + QLatin1Char('=')
                                      + (q.value(i).isNull() ? QStringLiteral("null") : q.value(i).toString().trimmed());
                }
                linhas << campos.join(QLatin1Char(' '));
            }
            linhas.sort();
            return linhas;
        };
        return {ler(QStringLiteral("TAB_FLUXO")), ler(QStringLiteral("TAB_CUPOM_PDV")), ler(QStringLiteral("TAB_CAIXA_MOV_TEMP")),
                ler(QStringLiteral("TAB_CUPOM_FINALIZADORA"))};
    }
    // The removals asked of the back office: "store date terminal", in order.
    QStringList remocoes()
    {
        QSqlQuery q(amb.bo());
        if (!q.exec(QStringLiteral("SELECT COD_LOJA, DTA_MOVIMENTO, NUM_PDV FROM TST_CHAMADA_PROCEDURE WHERE NOM_PROCEDURE = "
                                   "'STP_DELETA_FINANCEIRO' ORDER BY COD_CHAMADA")))
            throw std::runtime_error(q.lastError().text().toStdString());
        QStringList l;
        while (q.next())
            l << QStringLiteral("%1 %2 %3").arg(q.value(0).toInt()).arg(q.value(1).toDate().toString(Qt::ISODate)).arg(
                     q.value(2).toInt());
        return l;
    }
    double sinteticoDoDia()
    {
        return amb.valor(amb.bo(), QStringLiteral("SELECT SUM(VAL_PARCELA) FROM TAB_FLUXO WHERE NUM_SEQ_FIN IS NULL AND "
                                                  "COD_ENTIDADE = 5"))
            .toDouble();
    }
};

std::string texto(const QStringList& linhas) { return linhas.join(QLatin1Char('\n')).toStdString(); }

void conferir(const LojaRefaz::Financas& obtidas, const LojaRefaz::Financas& esperadas)
{
    EXPECT_EQ(texto(obtidas.fluxo), texto(esperadas.fluxo));
    EXPECT_EQ(texto(obtidas.cupomPdv), texto(esperadas.cupomPdv));
    EXPECT_EQ(texto(obtidas.caixa), texto(esperadas.caixa));
    EXPECT_EQ(texto(obtidas.finalizadoras), texto(esperadas.finalizadoras));
}

// A day forty days back.
void diaAntigo(LojaRefaz& l) { l.hoje = QDate::currentDate().addDays(-40); }

}  // namespace

TEST(RefazFinanceiro, DiaLidoHaMuitoTempoTerminaComoOsCiclosODeixaram)
{
    DRAVO_EXIGE_BANCOS();
    LojaRefaz l;
    diaAntigo(l);
    l.diaDeVendas();
    ASSERT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    const LojaRefaz::Financas original = l.financas();
    // Not an empty day: 3 + 1 + 1 analytic receivables (the cancelled sale's gone) and one
    // synthetic row of what terminals 1 and 2 took, the cancelled receipt's left out.
    ASSERT_EQ(original.fluxo.size(), 6) << texto(original.fluxo);
    EXPECT_DOUBLE_EQ(l.sinteticoDoDia(), 55.35);

    // Removed terminal by terminal, once each, then written again; and again without
    // removing (nothing is written twice).
    for (const bool deleta : {true, false}) {
        SCOPED_TRACE(deleta ? "removido e refeito" : "refeito sem remover");
        QStringList memo;
        l.porta.informacoes.clear();
        ReprocessaFinanceiro(*l.s, l.hoje, deleta, [&](const QString& linha) { memo << linha; });
        EXPECT_TRUE(memo.isEmpty()) << texto(memo);
        EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
        conferir(l.financas(), original);
        const QString dia = l.hoje.toString(Qt::ISODate);
        EXPECT_EQ(l.remocoes(), (QStringList{QStringLiteral("1 %1 1").arg(dia), QStringLiteral("1 %1 2").arg(dia)}));
        EXPECT_EQ(l.porta.informacoes.value(0), QStringLiteral("...Carregando informações (Reprocessamento Financeiro)..."));
        EXPECT_EQ(l.porta.informacoes.value(l.porta.informacoes.size() - 1, QStringLiteral("?")), QString());
        EXPECT_EQ(l.porta.ultimoProgresso, 0);
    }
    // Nothing of it left a receipt to be undone by the next cycle.
    EXPECT_FALSE(l.s->estado.vEstornaCupom);
}

// A user reviewing a terminal's treasury keeps that terminal's finance (a line says who);
// a removal the back office refuses is told and recorded; both days end as before.
TEST(RefazFinanceiro, ConferenciaEmCursoERemocaoRecusada)
{
    DRAVO_EXIGE_BANCOS();
    LojaRefaz l;
    diaAntigo(l);
    l.diaDeVendas();
    const LojaRefaz::Financas original = l.financas();
    const QString dia = l.hoje.toString(Qt::ISODate);

    l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS, "
                                              "FLG_CONFERINDO, USU_CONFERINDO, COMPUTER_NAME) VALUES (1, 2, ?, 0, 'S', "
                                              "'MARIA', 'TESOURARIA-01')"),
                   {l.hoje});
    QStringList memo;
    ReprocessaFinanceiro(*l.s, l.hoje, true, [&](const QString& linha) { memo << linha; });
    EXPECT_EQ(memo, QStringList{QStringLiteral("O Financeiro desse caixa não pode ser excluído por que o mesmo está sendo "
                                               "conferido pelo usuário MARIA no computador TESOURARIA-01")});
    EXPECT_EQ(l.remocoes(), QStringList{QStringLiteral("1 %1 1").arg(dia)});
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    conferir(l.financas(), original);

    l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TAB_TESOURARIA_STATUS"));
    l.falha(QStringLiteral("DELETE TAB_FLUXO"), 1);
    memo.clear();
    ReprocessaFinanceiro(*l.s, l.hoje, true, [&](const QString& linha) { memo << linha; });
    ASSERT_EQ(memo.size(), 1) << texto(memo);
    EXPECT_TRUE(memo.first().startsWith(QStringLiteral("1 - Erro Reproc Financeiro : "))) << memo.first().toStdString();
    EXPECT_TRUE(memo.first().contains(QStringLiteral("Falha programada"))) << memo.first().toStdString();
    EXPECT_EQ(l.titulos(), QStringList{QStringLiteral("ReprocessaFinanceiro")}) << l.listaTitulos().toStdString();
    conferir(l.financas(), original);
}

// A server stopped in the middle of a rebuild, at the point given, and started again while
// the service waits for it: the piece under way is done again and the day ends complete.
TEST(RefazFinanceiro, QuedaDeCadaServidorNoMeioDaReconstrucao)
{
    DRAVO_EXIGE_BANCOS();
    if (!servidoresPropriosDisponiveis())
        DRAVO_SEM_SERVIDORES("DRAVO_TEST_FB_ROOT não definido: rode pelo scripts/test");
    const QString dia = QDate::currentDate().addDays(-40).toString(QStringLiteral("dd/MM/yyyy"));
    const struct {
        const char* nome;
        bool retaguarda;  // the back office's server, else the point of sale's
        QString traco;
        int vez;
    } casos[] = {
        // Before the second terminal's day is removed (its treasury review asked first).
        {"retaguarda: remoção do dia", true, QStringLiteral("ReprocessaFinanceiro - Deleta financeiro Loja 1 Data %1 PDV 2").arg(dia), 1},
        // The second instalment of the first receipt.
        {"retaguarda: recebíveis", true, QStringLiteral("592 - 3"), 2},
        // The day row of the synthetic payments, asked by the second terminal's first receipt.
        {"retaguarda: sintético", true, QStringLiteral("ProcessaFinSintetico - Loja: 1 Parceiro: 1 Entidade: 5 Data: %1").arg(dia), 2},
        // The payment lines of the second terminal's first receipt.
        {"ponto de venda: linhas de pagamento", false, QStringLiteral("ReprocessaFinanceiro - Cupom 000004 PDV 002"), 1},
        // The treasury's reading of the first receipt's payments.
        {"ponto de venda: tesouraria", false, QStringLiteral("1 - ProcessaTesouraria"), 1},
    };
    ServidorFirebirdProprio retaguarda;
    ServidorMariaDbProprio frente;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::unique_ptr<LojaRefaz> loja;
        if (c.retaguarda)
            loja = std::make_unique<NaRetaguardaPropria<LojaRefaz>>(retaguarda);
        else
            loja = comFrentePropria<LojaRefaz>(frente);
        LojaRefaz& l = *loja;
        diaAntigo(l);
        l.diaDeVendas();
        ASSERT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
        const LojaRefaz::Financas original = l.financas();
        l.s->intervaloReconexaoMs = 300;
        const auto esgotou = limitarReconexao(*l.s);
        {
            Queda queda(
                l, c.traco, c.vez,
                [&] {
                    if (c.retaguarda)
                        retaguarda.parar();
                    else
                        frente.parar();
                },
                [&] {
                    if (c.retaguarda)
                        retaguarda.iniciar();
                    else
                        frente.iniciar();
                });
            ReprocessaFinanceiro(*l.s, l.hoje, true, [](const QString&) {});
            ASSERT_TRUE(queda.caiu()) << "trace not met: " << c.traco.toStdString();
        }
        ASSERT_FALSE(esgotou()) << "the service did not get back to its server within 30 s of the outage";
        if (c.retaguarda) {
            reabrir(l.amb.bo());
        } else {
            reabrir(l.amb.mov());
            reabrir(l.amb.ctl());
        }
        conferir(l.financas(), original);
        EXPECT_FALSE(l.s->estado.vEstornaCupom);
    }
}

// ---------------------------------------------------------------------------------
// The receipt of an order lot
// ---------------------------------------------------------------------------------

namespace {

// The orders as a test tells them: every receipt belongs to lot 9, order 77 (the back
// office's order 500 of partner 60); the status writes are kept, and may be refused.
struct PedidosDoTeste : PedidosCupom {
    int loteDoCupom(Contexto&, const CupomFrente&) override { return 9; }
    PedidoCupom pedidoDoCupom(Contexto&, const CupomFrente&, int) override
    {
        return {.numPedido = 77, .loteEncontrado = true, .numPedidoRetaguarda = 500, .codParceiro = 60};
    }
    bool AtualizaStatusPedido(Contexto&, int pTIPO, LojaPraxal pLoja, int pPdv, int pCupom, int pPedido,
                              const QDateTime&) override
    {
        status << QStringLiteral("%1 %2 %3 %4 %5").arg(pTIPO).arg(pLoja.valor()).arg(pPdv).arg(pCupom).arg(pPedido);
        return !recusar;
    }
    QStringList status;
    bool recusar = false;
};

struct LojaLote : LojaRefaz {
    LojaLote()
    {
        s->definirPedidos(&pedidos);
        // The order's receivable, and another order's that must stay as it is.
        for (const int pedido : {500, 501})
            amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, COD_PARCEIRO, "
                                                  "NUM_PEDIDO, FLG_PEDIDO, VAL_PARCELA) VALUES (1, 1, 0, 60, ?, 'S', 100)"),
                         {pedido});
    }
    ~LojaLote() { s->definirPedidos(nullptr); }
    void observacao(const QVariant& texto)
    {
        amb.executar(amb.bo(), QStringLiteral("UPDATE TAB_FLUXO SET DES_OBSERVACAO = ? WHERE NUM_PEDIDO = 500"),
                     {texto.isValid() ? texto : QVariant(QMetaType(QMetaType::QString))});
    }
    QVariant observacao(int pedido = 500)
    {
        return amb.valor(amb.bo(), QStringLiteral("SELECT DES_OBSERVACAO FROM TAB_FLUXO WHERE NUM_PEDIDO = ?"), {pedido});
    }
    void reler(const QString& numero)
    {
        amb.executar(amb.mov(), QStringLiteral("UPDATE cupom SET lvretaguarda = 0 WHERE nrocupom = ?"), {numero});
        amb.executar(amb.bo(), QStringLiteral("DELETE FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = ?"), {numero.toInt()});
    }
    PedidosDoTeste pedidos;
};

}  // namespace

TEST(FinanceiroEmLote, ObservacaoDoPedidoRecebeOCupomUmaVez)
{
    DRAVO_EXIGE_BANCOS();
    const struct {
        const char* nome;
        QVariant antes;  // invalid: null
        const char* cupom;
        QString depois;
    } casos[] = {
        {"observação nula", QVariant(), "000005", QStringLiteral("Cupom 5 PDV 1")},
        {"observação vazia", QStringLiteral(""), "000005", QStringLiteral("Cupom 5 PDV 1")},
        {"outro cupom que começa pelo número", QStringLiteral("Cupom 123 PDV 1"), "000012",
         QStringLiteral("Cupom 123 PDV 1Cupom 12 PDV 1")},
        {"o mesmo número em outro PDV", QStringLiteral("Cupom 12 PDV 10"), "000012",
         QStringLiteral("Cupom 12 PDV 10Cupom 12 PDV 1")},
        {"já anotado", QStringLiteral("Pedido web Cupom 5 PDV 1Cupom 6 PDV 1"), "000005",
         QStringLiteral("Pedido web Cupom 5 PDV 1Cupom 6 PDV 1")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        LojaLote l;
        l.observacao(c.antes);
        // An order's receipt has no payment lines, receivables or treasury of its own.
        l.vender(QLatin1String(c.cupom), {{kCartao, 40}, {kDinheiro, 10}});
        l.s->TimerMainTimer();
        EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
        EXPECT_EQ(l.lido(QLatin1String(c.cupom)), 1);
        EXPECT_EQ(l.observacao().toString(), c.depois);
        EXPECT_TRUE(l.observacao(501).isNull());
        const QString status = QStringLiteral("2 1 1 %1 77").arg(QString::fromLatin1(c.cupom).toInt());
        EXPECT_EQ(l.pedidos.status, QStringList{status});
        EXPECT_EQ(l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO")), 2);
        EXPECT_EQ(l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA")), 0);
        EXPECT_EQ(l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP")), 0);

        // Read again: the token is there, the status written again.
        l.reler(QLatin1String(c.cupom));
        l.s->TimerMainTimer();
        EXPECT_EQ(l.observacao().toString(), c.depois);
        EXPECT_EQ(l.pedidos.status, (QStringList{status, status}));
    }
}

TEST(FinanceiroEmLote, FalhaDaObservacaoOuDoStatusDeixaOCupomParaOProximoCiclo)
{
    DRAVO_EXIGE_BANCOS();
    for (const bool falhaStatus : {false, true}) {
        SCOPED_TRACE(falhaStatus ? "status recusado" : "observação recusada");
        LojaLote l;
        l.vender(QStringLiteral("000005"), {{kCartao, 40}});
        if (falhaStatus)
            l.pedidos.recusar = true;
        else
            l.falha(QStringLiteral("UPDATE TAB_FLUXO"));
        l.s->TimerMainTimer();
        EXPECT_EQ(l.lido(QStringLiteral("000005")), 0);
        if (falhaStatus) {
            EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
            EXPECT_EQ(l.observacao().toString(), QStringLiteral("Cupom 5 PDV 1"));
            EXPECT_EQ(l.pedidos.status.size(), 1);
        } else {
            EXPECT_EQ(l.titulos(), QStringList{QStringLiteral("updateFinanceiroEmLote")}) << l.listaTitulos().toStdString();
            const auto& o = l.porta.ocorrencias.last();
            EXPECT_EQ(o.texto, QStringLiteral("Erro na procedure updateFinanceiroEmLote"));
            EXPECT_TRUE(o.excecao.startsWith(QStringLiteral("Erro : "))) << o.excecao.toStdString();
            EXPECT_TRUE(l.observacao().isNull());
            EXPECT_TRUE(l.pedidos.status.isEmpty());
        }
        l.pedidos.recusar = false;
        l.s->TimerMainTimer();
        EXPECT_EQ(l.lido(QStringLiteral("000005")), 1);
        EXPECT_EQ(l.observacao().toString(), QStringLiteral("Cupom 5 PDV 1"));
        EXPECT_EQ(l.pedidos.status.last(), QStringLiteral("2 1 1 5 77"));
    }
}
