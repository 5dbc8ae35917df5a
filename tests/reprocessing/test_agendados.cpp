// Reprocessing requests of TAB_FRENTE_REPROC carried out at the end of real cycles: a
// receipt carried without one of its items comes back whole, with its money as it was;
// a request the back office's state forbids is closed with its reason and changes
// nothing; one that cannot be carried out now stays pending and is carried out later.

#include "loja_reprocesso.h"

#include "common/cipher.h"
#include "service/util/xprocs.h"

#include <gtest/gtest.h>

#include <functional>

using namespace dravo;
using namespace dravo::teste;

namespace {

const QString kTitulo = QStringLiteral("Reprocesso de cupom agendado");

QString auditoriaDoPedido(const LojaOnline& l)
{
    return QStringLiteral("Reprocessamento automático: Reprocesso de cupom agendado - Cupom: 1, Data: ")
           + l.hoje.toString(QStringLiteral("dd/MM/yyyy"));
}

// Receipt 1 carried by a first cycle without item B (which reaches the point of sale
// afterwards), with its money; a request of another store and a request already done
// for the same receipt, which no cycle may touch.
struct Cenario {
    LojaReprocesso l;
    QStringList livros;
    int outraLoja = 0, feito = 0;
    Cenario()
    {
        l.venda(QStringLiteral("000001"), false);
        l.s->TimerMainTimer();
        livros = l.livros(1);
        l.itemB(QStringLiteral("000001"));
        outraLoja = l.pedido(1, 0, 2);
        feito = l.pedido(1, 0, 1, "S");
    }
    // The receipt as the first cycle left it.
    void comoEstava()
    {
        EXPECT_EQ(l.lido(QStringLiteral("000001")), 1);
        EXPECT_EQ(l.sequencias(1, l.hoje), 1);
        EXPECT_EQ(l.itens(1), 1);
        EXPECT_DOUBLE_EQ(l.estoque(kEanA), -2);
        EXPECT_EQ(l.livros(1), livros);
    }
    // The receipt carried whole, its money as one reading writes it.
    void inteiro()
    {
        EXPECT_EQ(l.lido(QStringLiteral("000001")), 1);
        EXPECT_EQ(l.sequencias(1, l.hoje), 1);
        EXPECT_EQ(l.itens(1), 2);
        EXPECT_DOUBLE_EQ(l.estoque(kEanA), -2);
        EXPECT_DOUBLE_EQ(l.estoque(kEanB), -1);
        EXPECT_EQ(l.livros(1).join(QLatin1Char('\n')).toStdString(), livros.join(QLatin1Char('\n')).toStdString());
        EXPECT_EQ(l.amb.contar(l.amb.mov(), QStringLiteral("SELECT COUNT(*) FROM fpagtoCupom WHERE lvretaguarda = 0")), 0);
    }
    void outrosIntactos()
    {
        EXPECT_EQ(l.estadoPedido(outraLoja), "N | ");
        EXPECT_EQ(l.estadoPedido(feito), "S | ");
    }
};

}  // namespace

TEST(Agendados, CupomSemUmItemVoltaInteiro)
{
    DRAVO_EXIGE_BANCOS();
    const struct {
        const char* nome;
        int tipo;  // TIPO_REPROC: 1 with its receivables
        bool tesourariaConferida;
        const char* motivo;
    } casos[] = {
        {"só o cupom", 0, false, "Cupom reprocessado com sucesso"},
        {"com o financeiro", 1, false, "Cupom reprocessado com sucesso"},
        {"com o financeiro, tesouraria conferida", 1, true,
         "Tesouraria já conferida para esta data e PDV, somente os itens foram reprocessados"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Cenario k;
        LojaReprocesso& l = k.l;
        ASSERT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
        ASSERT_EQ(l.itens(1), 1);
        ASSERT_EQ(k.livros.size(), 5) << k.livros.join(QStringLiteral(" / ")).toStdString();  // 2 lines, 1 receivable, cash and change
        if (c.tesourariaConferida)
            l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                                                      "VALUES (1, 1, ?, 1)"),
                           {l.hoje});
        const int pedido = l.pedido(1, c.tipo);

        // The request's cycle: cancelled in the back office, unread at the point of sale.
        l.s->TimerMainTimer();
        EXPECT_EQ(l.estadoPedido(pedido), std::string("S | ") + c.motivo + " | concluído");
        EXPECT_EQ(l.lido(QStringLiteral("000001")), 0);
        EXPECT_EQ(l.sequencias(1, l.hoje), 0);
        EXPECT_EQ(l.itens(1), 0);
        EXPECT_DOUBLE_EQ(l.estoque(kEanA), 0);
        EXPECT_EQ(l.auditoria(), QStringList{auditoriaDoPedido(l)});
        EXPECT_FALSE(l.s->estado.vbReprocAutomat);
        if (c.tesourariaConferida) {
            ASSERT_EQ(l.porta.ocorrencias.size(), 1) << l.listaTitulos().toStdString();
            const OcorrenciaInfo& o = l.porta.ocorrencias.first();
            EXPECT_EQ(o.titulo, kTitulo);
            EXPECT_EQ(o.texto, QStringLiteral("Tesouraria já conferida para esta data e PDV"));
            EXPECT_EQ(o.excecao, QStringLiteral("Somente os itens serão reprocessados"));
            EXPECT_EQ(o.tipo, int(TipoAvisoDravo));
            EXPECT_EQ(o.cupom, 1);
            // Its receivables and treasury stayed in the back office.
            EXPECT_EQ(l.livros(1), k.livros);
        } else {
            EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
        }

        // The next cycle carries it again, whole.
        l.s->TimerMainTimer();
        k.inteiro();
        k.outrosIntactos();
        EXPECT_EQ(l.porta.ocorrencias.size(), c.tesourariaConferida ? 1 : 0) << l.listaTitulos().toStdString();
    }
}

TEST(Agendados, PedidoRecusadoOuAdiado)
{
    DRAVO_EXIGE_BANCOS();
    const struct {
        const char* nome;
        std::function<void(LojaReprocesso&)> preparar;
        // Closed with this outcome and a warning of that text; empty: stays pending.
        QString motivo;
        QString aviso;
        QString erro;  // the failure recorded by the routine that failed (pending only)
        int lidoAdiado = 1;
        std::function<void(LojaReprocesso&)> liberar = {};
        bool semResposta = false;  // the service's back-office attachment ended at the trace point below
        const char* corteEm = "2 executaReprocessoCupomAgendado - Cupom: 1";  // before the treasury check
    } casos[] = {
        {"mapa conferido",
         [](LojaReprocesso& l) {
             l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_MR (COD_MR, COD_LOJA, NUM_PDV, DTA_LANCAMENTO, "
                                                       "FLG_CONFERIDO) VALUES (1, 1, 1, ?, 'S')"),
                            {l.hoje});
         },
         QStringLiteral("Mapa resumo do PDV e data conferido, reprocesso abortado"),
         QStringLiteral("Mapa resumo do PDV e data conferido")},
        {"estoque fechado",
         [](LojaReprocesso& l) {
             l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_LOJA SET DTA_FECH_EST = ?"),
                            {Decrypt2(l.hoje.addDays(1).toString(QStringLiteral("dd/MM/yyyy")))});
         },
         QStringLiteral("Data do cupom anterior ao último Fechamento de Estoque, reprocesso abortado"),
         QStringLiteral("Registro Bloqueado. Data do cupom anterior ao último Fechamento de Estoque.")},
        {"mês financeiro fechado",
         [](LojaReprocesso& l) {
             l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_FECHAMENTO (COD_LOJA, DTA_FECHAMENTO, TIPO_FECHA) "
                                                       "VALUES (1, ?, 2)"),
                            {UltimoDiaMes(l.hoje)});
         },
         QStringLiteral("Data do cupom anterior ao último Fechamento Financeiro, reprocesso abortado"),
         QStringLiteral("Registro Bloqueado. Data do cupom anterior ao último Fechamento Financeiro.")},
        // The treasury cannot be checked: nothing is decided on a guess.
        {"tesouraria sem resposta", [](LojaReprocesso&) {}, {}, {}, QStringLiteral("Verificação de tesouraria conferida"), 1, {},
         true},
        // Nor can the summary map.
        {"mapa sem resposta", [](LojaReprocesso&) {}, {}, {}, QStringLiteral("verificaMapaConferido"), 1, {}, true,
         "1 executaReprocessoCupomAgendado - Cupom: 1"},
        // The back office refuses to remove an item: nothing of it is removed; the receipt,
        // already unread at the point of sale, is marked read again by the next reading as
        // still carried.
        {"cancelamento recusado", [](LojaReprocesso& l) { l.falha(QStringLiteral("DELETE TAB_PRODUTO_PDV")); }, {}, {},
         QStringLiteral("cancelamentoVendaCOO"), 0},
        // The point of sale refuses to mark the receipt unread: the back office is not touched.
        {"frente recusa",
         [](LojaReprocesso& l) {
             l.amb.executar(l.amb.mov(), QStringLiteral("CREATE TRIGGER tst_recusa_fpagto BEFORE UPDATE ON fpagtoCupom FOR EACH "
                                                        "ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'recusa de teste'"));
         },
         {}, {}, QStringLiteral("atualizaLVfrenteCOO"), 1,
         [](LojaReprocesso& l) { l.amb.executar(l.amb.mov(), QStringLiteral("DROP TRIGGER tst_recusa_fpagto")); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Cenario k;
        LojaReprocesso& l = k.l;
        ASSERT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
        c.preparar(l);
        const int pedido = l.pedido(1, 1);
        {
            NoTraco corte(l, QLatin1String(c.corteEm), [&] {
                if (c.semResposta)
                    l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID "
                                                              "<> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"));
            });
            l.s->TimerMainTimer();
            EXPECT_EQ(corte.aconteceu(), c.motivo.isEmpty() || c.semResposta);
        }
        EXPECT_EQ(l.auditoria(), QStringList{auditoriaDoPedido(l)});
        k.outrosIntactos();
        if (!c.motivo.isEmpty()) {
            EXPECT_EQ(l.estadoPedido(pedido), "S | " + c.motivo.toStdString() + " | concluído");
            ASSERT_EQ(l.porta.ocorrencias.size(), 1) << l.listaTitulos().toStdString();
            const OcorrenciaInfo& o = l.porta.ocorrencias.first();
            EXPECT_EQ(o.titulo, kTitulo);
            EXPECT_EQ(o.texto, c.aviso);
            EXPECT_EQ(o.excecao, QStringLiteral("Reprocesso abortado"));
            EXPECT_EQ(o.tipo, int(TipoAvisoDravo));
            EXPECT_EQ(o.dataCupom, l.hoje);
            EXPECT_EQ(o.pdv, 1);
            EXPECT_EQ(o.cupom, 1);
            k.comoEstava();
            continue;
        }
        EXPECT_EQ(l.estadoPedido(pedido), "N | ");
        EXPECT_EQ(l.listaTitulos(), c.erro);
        EXPECT_EQ(l.lido(QStringLiteral("000001")), c.lidoAdiado);
        EXPECT_EQ(l.sequencias(1, l.hoje), 1);
        EXPECT_EQ(l.itens(1), 1);
        EXPECT_EQ(l.livros(1), k.livros);

        // Once the refusal is gone, the next cycle carries the request out and the one
        // after carries the receipt, whole.
        if (c.liberar)
            c.liberar(l);
        l.s->TimerMainTimer();
        EXPECT_EQ(l.estadoPedido(pedido), "S | Cupom reprocessado com sucesso | concluído");
        l.s->TimerMainTimer();
        k.inteiro();
        EXPECT_EQ(l.listaTitulos(), c.erro);
    }
}
