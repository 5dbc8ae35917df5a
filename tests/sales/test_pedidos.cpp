// E-commerce orders against real databases: the store a receipt of an order is booked
// to, its order number, classification and lot, through real cycles of the service's own
// pieces (items, sequence row, payment lines, receivables, treasury); the company rule;
// the cancellation and the undo of a receipt of the e-commerce store; every look-up that
// fails recorded and the receipt held; the order status written back.

#include "../reprocessing/loja_reprocesso.h"

#include "service/core/contexto.h"
#include "service/data/conexao.h"
#include "service/sales/pedidos_ecommerce.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <optional>

using namespace dravo;
using namespace dravo::teste;

namespace {

constexpr int kLojaVirtual = 7;  // the e-commerce store (TIPO_LOJA 3, the store's CNPJ)

// An online store whose company also runs an e-commerce store with its CNPJ; its sales
// (venda) sell 2 x item A and item B, paid by card and in cash.
struct LojaEcommerce : LojaReprocesso {
    LojaEcommerce()
    {
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, TIPO_LOJA, FLG_DESATIVADA) "
                                              "VALUES (?, 'LOJA VIRTUAL', ?, 3, 'N')"),
                     {kLojaVirtual, kCnpjLoja});
    }

    PedidosEcommerce& pedidos() { return dynamic_cast<PedidosEcommerce&>(s->pedidos()); }

    // A back-office order.
    void registrarPedido(int numPedSeq, int loja, const QVariant& lote, const QVariant& classif = {}, int tipoParceiro = 0)
    {
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_PEDIDO (NUM_PED_SEQ, COD_LOJA, NUM_PEDIDO, COD_LOTE, COD_PARCEIRO, "
                                              "TIPO_PARCEIRO, COD_CLASSIF_VENDA) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {numPedSeq, loja, numPedSeq + 8000, lote.isValid() ? lote : QVariant(QMetaType::fromType<int>()),
                      numPedSeq + 100, tipoParceiro, classif.isValid() ? classif : QVariant(QMetaType::fromType<int>())});
    }
    // The point of sale's link of a receipt to an order.
    void comanda(const QString& numero, int codigoComanda, int nroloja = 0, const QString& pdv = QStringLiteral("001"),
                 const QDate& dia = {})
    {
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO pocket_pedidos (nroloja, pdv, nrocupom, datavenda, codigo_comanda) "
                                               "VALUES (?, ?, ?, ?, ?)"),
                     {nroloja ? nroloja : opcoes.nrolojaFrente, pdv, numero, dia.isValid() ? dia : hoje, codigoComanda});
    }
    int contar(const QString& sql, const QVariantList& p = {}) { return amb.contar(amb.bo(), sql, p); }
    QString texto(const QString& sql, const QVariantList& p = {}) { return amb.valor(amb.bo(), sql, p).toString().trimmed(); }

    // Where the back office holds a receipt: the stores of its items and sequence row, its
    // items' order and classification, the stores of its payment lines, receivables and
    // treasury movements ("" when there is none).
    struct Onde {
        QString itens, seq, pedido, classif, finalizadoras, fluxo, caixa;
    };
    Onde onde(int cupom)
    {
        const auto lista = [&](const char* tabela, const char* coluna) {
            return texto(QStringLiteral("SELECT LIST(DISTINCT %1) FROM %2 WHERE NUM_CUPOM_FISCAL = ?")
                             .arg(QLatin1String(coluna), QLatin1String(tabela)),
                         {cupom});
        };
        return {lista("TAB_PRODUTO_PDV", "COD_LOJA"),
                texto(QStringLiteral("SELECT LIST(DISTINCT COD_LOJA) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = ?"), {cupom}),
                lista("TAB_PRODUTO_PDV", "NUM_PEDIDO"),
                lista("TAB_PRODUTO_PDV", "COD_CLASSIF_VENDA"),
                lista("TAB_CUPOM_FINALIZADORA", "COD_LOJA"),
                lista("TAB_FLUXO", "COD_LOJA"),
                lista("TAB_CAIXA_MOV_TEMP", "COD_LOJA")};
    }
    double estoqueDa(int loja)
    {
        return amb.valor(amb.bo(), QStringLiteral("SELECT COALESCE(SUM(QTD_ESTOQUE), 0) FROM TST_ESTOQUE WHERE COD_LOJA = ? "
                                                  "AND COD_EAN = ?"),
                         {loja, kEanA})
            .toDouble();
    }
};

CupomFrente chave(int cupom, const QDate& dia, int nroloja = 1)
{
    CupomFrente c;
    c.nroloja = LojaVexa(nroloja);
    c.pdv = QStringLiteral("001");
    c.nrocupom = QStringLiteral("%1").arg(cupom, 6, 10, QLatin1Char('0'));
    c.dataproc = dia;
    return c;
}

}  // namespace

TEST(PedidosEcommerce, CadaCupomVaiParaALojaDoSeuPedidoEOLoteDispensaODinheiro)
{
    DRAVO_EXIGE_BANCOS();
    LojaEcommerce l;
    l.registrarPedido(501, kLojaVirtual, {}, 15);      // e-commerce order without lot (null): its classification
    l.registrarPedido(502, kLojaVirtual, 9, 12);       // e-commerce order of lot 9
    l.registrarPedido(503, 1, {}, 21);                 // an order of the physical store
    l.registrarPedido(504, 8, 3, 30);                  // an order of a third store
    l.registrarPedido(505, kLojaVirtual, 4, 40, 1);    // an e-commerce order of another kind of partner
    l.registrarPedido(506, 1, 6, 22);                  // a lot of the physical store
    const struct {
        const char* numero;
        int comanda;  // -1: no pocket_pedidos row
        LojaEcommerce::Onde esperado;
        const char* porque;
    } casos[] = {
        {"000001", -1, {"1", "1", "0", "0", "1", "1", "1"}, "no order"},
        {"000002", 0, {"1", "1", "0", "0", "1", "1", "1"}, "codigo_comanda 0 is no order"},
        {"000003", 501, {"7", "7", "501", "15", "1", "1", "1"},
         "e-commerce order without lot: the e-commerce store's items and sequence row; its money where every receipt's is"},
        {"000004", 502, {"7", "7", "502", "12", "", "", ""}, "e-commerce order of a lot: no payment lines, receivables, treasury"},
        {"000005", 503, {"1", "1", "503", "21", "1", "1", "1"}, "the physical store's order stays with CodLoja"},
        {"000006", 504, {"1", "1", "504", "0", "1", "1", "1"}, "another store's order: CodLoja, no lot of this store"},
        {"000007", 505, {"7", "7", "505", "0", "1", "1", "1"}, "partner kind 1: the e-commerce store's, but not a lot"},
        {"000008", 506, {"1", "1", "506", "22", "", "", ""}, "a lot of the physical store"},
    };
    for (const auto& k : casos) {
        l.venda(QLatin1String(k.numero));
        if (k.comanda >= 0)
            l.comanda(QLatin1String(k.numero), k.comanda);
    }
    // Links that are not this receipt's: another point-of-sale store, another day.
    l.comanda(QStringLiteral("000001"), 501, 2);
    l.comanda(QStringLiteral("000002"), 502, 0, QStringLiteral("001"), l.hoje.addDays(-1));

    l.s->TimerMainTimer();
    ASSERT_FALSE(l.porta.resumos.isEmpty());
    EXPECT_EQ(l.porta.resumos.last().transferidos, int(std::size(casos)));
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    for (const auto& k : casos) {
        const int n = QString::fromLatin1(k.numero).toInt();
        const LojaEcommerce::Onde o = l.onde(n);
        const LojaEcommerce::Onde& e = k.esperado;
        EXPECT_EQ(l.lido(QLatin1String(k.numero)), 1) << k.porque;
        EXPECT_EQ(o.itens, e.itens) << k.porque;
        EXPECT_EQ(o.seq, e.seq) << k.porque;
        EXPECT_EQ(o.pedido, e.pedido) << k.porque;
        EXPECT_EQ(o.classif, e.classif) << k.porque;
        EXPECT_EQ(o.finalizadoras, e.finalizadoras) << k.porque;
        EXPECT_EQ(o.fluxo, e.fluxo) << k.porque;
        EXPECT_EQ(o.caixa, e.caixa) << k.porque;
    }
    EXPECT_DOUBLE_EQ(l.estoqueDa(kLojaVirtual), -6);  // receipts 3, 4, 7: 2 x item A each
    EXPECT_DOUBLE_EQ(l.estoqueDa(1), -10);

    // The trace of the lot receipt's look-ups, in order (each asked once per receipt).
    const QString dia = QLatin1Char('\'') + l.hoje.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    const QStringList pontos{QStringLiteral("1 - retornaLotePedido CodLojaVexa1"),
                             QStringLiteral("Parametros QryPedido, Loja: 1 PDV: 1 Data venda: ") + dia + QStringLiteral(" Cupom: 4"),
                             QStringLiteral("Numero Pedido: 502"),
                             QStringLiteral("2 - retornaLotePedido vPedido502"),
                             QStringLiteral("function trataLojaEcommerce"),
                             QStringLiteral("function trataLojaEcommerce - 1"),
                             QStringLiteral("function trataLojaEcommerce - 2"),
                             QStringLiteral("function trataLojaEcommerce - 3"),
                             QStringLiteral("trataLojaEcommerce - Loja: 7"),
                             QStringLiteral("3 - retornaLotePedido CodLoja7 vPedido:502"),
                             QStringLiteral("4 - retornaLotePedido CodLoja7 vPedido:502"),
                             QStringLiteral("5 - retornaLotePedido CodLoja7 vPedido:502"),
                             QStringLiteral("6 - retornaLotePedido Result9")};
    const qsizetype inicio = l.tracos.indexOf(pontos.at(1));
    ASSERT_GT(inicio, 0);
    for (qsizetype i = 0; i < pontos.size(); ++i)
        EXPECT_EQ(l.tracos.value(inicio - 1 + i), pontos.at(i)) << i;
    EXPECT_EQ(l.tracos.count(pontos.at(1)), 1);

    // An e-commerce receipt read again from scratch: its items reset under the e-commerce
    // store, the stock moved once.
    l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 3"));
    l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE cupom SET lvretaguarda = 0 WHERE nrocupom = '000003'"));
    l.s->TimerMainTimer();
    EXPECT_EQ(l.lido(QStringLiteral("000003")), 1);
    EXPECT_EQ(l.contar(QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE NUM_CUPOM_FISCAL = 3 AND COD_LOJA = 7")), 2);
    EXPECT_EQ(l.onde(3).seq, QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(l.estoqueDa(kLojaVirtual), -6);
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
}

TEST(PedidosEcommerce, RegraDaEmpresaELojaVirtualDecidemALoja)
{
    DRAVO_EXIGE_BANCOS();
    LojaEcommerce l;
    PedidosEcommerce& p = l.pedidos();
    l.registrarPedido(501, kLojaVirtual, {});
    l.registrarPedido(503, 1, {});
    l.comanda(QStringLiteral("000001"), 501);
    l.comanda(QStringLiteral("000002"), 503);
    l.comanda(QStringLiteral("3"), 501, 0, QStringLiteral("1"));  // written without leading zeros
    const CupomFrente virtual1 = chave(1, l.hoje), fisica2 = chave(2, l.hoje), virtual3 = chave(3, l.hoje);

    const auto loja7 = [&](const char* cnpj, int tipo, const char* desativada) {
        l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_LOJA SET NUM_CGC = ?, TIPO_LOJA = ?, FLG_DESATIVADA = ? "
                                                  "WHERE COD_LOJA = 7"),
                       {QLatin1String(cnpj), tipo, QLatin1String(desativada)});
    };
    const std::string cnpj = kCnpjLoja.toStdString();
    const struct {
        const char* cnpj;
        int tipo;
        const char* desativada;
        bool regra;
        int ecomm;
        int lojaVirtual;  // store of an e-commerce order's receipt
        const char* porque;
    } casos[] = {
        {cnpj.c_str(), 3, "N", true, 7, 7, "shared CNPJ, active e-commerce store"},
        {cnpj.c_str(), 3, "S", false, 7, 1, "the e-commerce store deactivated: no rule"},
        {cnpj.c_str(), 1, "N", true, 0, 1, "two active stores, none of the e-commerce kind"},
        {"99888777000166", 3, "N", false, 0, 1, "an e-commerce store of another CNPJ"},
    };
    for (const auto& k : casos) {
        loja7(k.cnpj, k.tipo, k.desativada);
        p.esquecer();
        bool falhou = true;
        EXPECT_EQ(p.verificaRegraEcomm(&falhou), k.regra) << k.porque;
        EXPECT_FALSE(falhou);
        EXPECT_EQ(p.buscaLojaEcomm(&falhou), LojaPraxal(k.ecomm)) << k.porque;
        EXPECT_FALSE(falhou);
        EXPECT_EQ(p.trataLojaEcommerce(virtual1, &falhou), LojaPraxal(k.lojaVirtual)) << k.porque;
        EXPECT_FALSE(falhou);
        EXPECT_EQ(p.trataLojaEcommerce(virtual3), LojaPraxal(k.lojaVirtual)) << k.porque;
        EXPECT_EQ(p.trataLojaEcommerce(fisica2), LojaPraxal(1)) << k.porque;
        EXPECT_EQ(p.regraEcommerce(*l.s), k.regra) << k.porque;
    }

    // The order of a receipt: the sale's day whatever the time, its own point-of-sale
    // store, and 0 for a receipt without link.
    const struct {
        int loja, pdv, cupom;
        QDateTime data;
        int pedido;
    } pedidos[] = {{1, 1, 1, QDateTime(l.hoje, QTime(15, 45, 10)), 501}, {1, 1, 3, QDateTime(l.hoje, QTime()), 501},
                   {1, 1, 1, QDateTime(l.hoje.addDays(1), QTime()), 0},  {2, 1, 1, QDateTime(l.hoje, QTime()), 0},
                   {1, 2, 1, QDateTime(l.hoje, QTime()), 0},             {1, 1, 9, QDateTime(l.hoje, QTime()), 0}};
    for (const auto& k : pedidos)
        EXPECT_EQ(p.FN_RetornaCodPedido(LojaVexa(k.loja), k.pdv, k.cupom, k.data), k.pedido)
            << k.loja << "/" << k.pdv << "/" << k.cupom << " " << k.data.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(p.retornaLojaPedido(501), LojaPraxal(kLojaVirtual));
    EXPECT_EQ(p.retornaLojaPedido(999), LojaPraxal());
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
}

TEST(PedidosEcommerce, CancelamentoEDesfazimentoAlcancamALojaVirtual)
{
    DRAVO_EXIGE_BANCOS();
    LojaEcommerce l;
    l.registrarPedido(501, kLojaVirtual, {});
    l.registrarPedido(507, kLojaVirtual, {});
    l.venda(QStringLiteral("000001"));
    l.comanda(QStringLiteral("000001"), 501);
    l.venda(QStringLiteral("000002"));
    l.venda(QStringLiteral("000004"));
    l.comanda(QStringLiteral("000004"), 507);
    l.s->TimerMainTimer();
    ASSERT_EQ(l.onde(1).itens, QStringLiteral("7"));
    ASSERT_EQ(l.onde(1).finalizadoras, QStringLiteral("1"));
    ASSERT_DOUBLE_EQ(l.estoqueDa(kLojaVirtual), -4);

    // Receipt 3 cancels the e-commerce sale 1.
    l.cupom(QStringLiteral("000003"), 12, 1);
    l.s->TimerMainTimer();
    EXPECT_EQ(l.lido(QStringLiteral("000003")), 1);
    const LojaEcommerce::Onde cancelada = l.onde(1);
    EXPECT_EQ(cancelada.itens, QString());
    EXPECT_EQ(cancelada.finalizadoras, QString());
    EXPECT_EQ(cancelada.fluxo, QString());
    EXPECT_EQ(cancelada.caixa, QString());
    EXPECT_EQ(cancelada.seq, QStringLiteral("7"));  // written again, as cancelled
    EXPECT_EQ(l.texto(QStringLiteral("SELECT LIST(FLG_CANCELADO) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 1")), QStringLiteral("S"));
    EXPECT_EQ(l.texto(QStringLiteral("SELECT LIST(COD_LOJA) FROM TAB_CUPOM_CANCELADO WHERE NUM_SEQ = 1")), QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(l.estoqueDa(kLojaVirtual), -2);  // receipt 4's items only
    EXPECT_EQ(l.onde(2).itens, QStringLiteral("1"));
    EXPECT_EQ(l.onde(2).finalizadoras, QStringLiteral("1"));
    EXPECT_EQ(l.onde(3).seq, QStringLiteral("1"));  // the cancelling receipt itself has no order

    // A receipt of the e-commerce store interrupted by a reconnection is undone where it
    // was booked: items and sequence row of the e-commerce store, money of CodLoja.
    EXPECT_TRUE(l.ext->quadro().desfazerCupom(chave(4, l.hoje)));
    const LojaEcommerce::Onde desfeita = l.onde(4);
    EXPECT_EQ(desfeita.itens, QString());
    EXPECT_EQ(desfeita.seq, QString());
    EXPECT_EQ(desfeita.finalizadoras, QString());
    EXPECT_EQ(desfeita.caixa, QString());
    EXPECT_DOUBLE_EQ(l.estoqueDa(kLojaVirtual), 0);
    EXPECT_EQ(l.onde(2).itens, QStringLiteral("1"));
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
}

TEST(PedidosEcommerce, ConsultaQueFalhaRegistraEReteOCupom)
{
    DRAVO_EXIGE_BANCOS();
    const QString coluna = QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TO %3");
    using Acao = std::function<void(LojaEcommerce&)>;
    const auto renomearColuna = [&](const char* tabela, const char* de, const char* para) -> Acao {
        return [=](LojaEcommerce& l) {
            l.amb.executar(l.amb.bo(), coluna.arg(QLatin1String(tabela), QLatin1String(de), QLatin1String(para)));
        };
    };
    const auto renomearFrente = [](const char* de, const char* para) -> Acao {
        return [=](LojaEcommerce& l) {
            l.amb.executar(l.amb.mov(), QStringLiteral("RENAME TABLE %1 TO %2").arg(QLatin1String(de), QLatin1String(para)));
        };
    };
    // The neutral answer of the routine itself, and its failure told apart.
    using Neutra = std::function<bool(PedidosEcommerce&, const CupomFrente&, bool*)>;
    const struct {
        const char* titulo;  // title the entry starts with
        const char* texto;
        bool erroCru;        // the message is the bare error text (no "Erro : ")
        Acao quebrar, consertar;
        Neutra neutra;
    } casos[] = {
        {"verificaLojaEcomm", "Erro na function verificaLojaEcomm", false,
         renomearColuna("TAB_LOJA", "FLG_DESATIVADA", "FLG_DESATIVADA_X"),
         renomearColuna("TAB_LOJA", "FLG_DESATIVADA_X", "FLG_DESATIVADA"),
         [](PedidosEcommerce& p, const CupomFrente&, bool* f) { return !p.verificaRegraEcomm(f); }},
        {"buscaLojaEcomm", "Erro na function buscaLojaEcomm", false, renomearColuna("TAB_LOJA", "TIPO_LOJA", "TIPO_LOJA_X"),
         renomearColuna("TAB_LOJA", "TIPO_LOJA_X", "TIPO_LOJA"),
         [](PedidosEcommerce& p, const CupomFrente&, bool* f) { return p.buscaLojaEcomm(f) == LojaPraxal(); }},
        {"ERRO NA ROTINA DE RETORNAR COD PEDIDO ", "FN_RetornaCodPedido", true, renomearFrente("pocket_pedidos", "pocket_fora"),
         renomearFrente("pocket_fora", "pocket_pedidos"),
         [](PedidosEcommerce& p, const CupomFrente& c, bool* f) {
             return p.FN_RetornaCodPedido(c.nroloja, 1, 1, QDateTime(c.dataproc, QTime()), f) == 0;
         }},
        {"retornaLojaPedido", "Erro na function retornaLojaPedido", false,
         renomearColuna("TAB_PEDIDO", "COD_LOJA", "COD_LOJA_X"), renomearColuna("TAB_PEDIDO", "COD_LOJA_X", "COD_LOJA"),
         [](PedidosEcommerce& p, const CupomFrente&, bool* f) { return p.retornaLojaPedido(502, f) == LojaPraxal(); }},
        {"retornaLotePedido", "Erro na function retornaLotePedido", false,
         renomearColuna("TAB_PEDIDO", "COD_LOTE", "COD_LOTE_X"), renomearColuna("TAB_PEDIDO", "COD_LOTE_X", "COD_LOTE"),
         [](PedidosEcommerce& p, const CupomFrente& c, bool* f) { return p.retornaLotePedido(c, f) == 0; }},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.titulo);
        LojaEcommerce l;
        PedidosEcommerce& p = l.pedidos();
        l.registrarPedido(502, kLojaVirtual, 9, 12);
        l.venda(QStringLiteral("000001"));
        l.comanda(QStringLiteral("000001"), 502);
        k.quebrar(l);
        l.porta.ocorrencias.clear();
        l.s->TimerMainTimer();

        // Held: nothing of it anywhere, neither under the physical store nor with payment
        // lines its lot replaces.
        EXPECT_EQ(l.lido(QStringLiteral("000001")), 0);
        const LojaEcommerce::Onde o = l.onde(1);
        EXPECT_EQ(o.itens + o.seq + o.finalizadoras + o.fluxo + o.caixa, QString());
        const OcorrenciaInfo* entrada = nullptr;
        for (const OcorrenciaInfo& oc : l.porta.ocorrencias)
            if (oc.titulo.startsWith(QLatin1String(k.titulo))) {
                entrada = &oc;
                break;
            }
        ASSERT_NE(entrada, nullptr) << l.listaTitulos().toStdString();
        // Recorded once, where it failed: the driver holds the receipt without a second entry.
        EXPECT_FALSE(std::any_of(l.porta.ocorrencias.cbegin(), l.porta.ocorrencias.cend(), [](const OcorrenciaInfo& oc) {
            return oc.texto == QLatin1String("Erro na leitura dos cupons");
        })) << l.listaTitulos().toStdString();
        EXPECT_EQ(entrada->texto, QLatin1String(k.texto));
        EXPECT_EQ(entrada->tipo, 2);
        EXPECT_FALSE(entrada->excecao.isEmpty());
        EXPECT_EQ(entrada->excecao.startsWith(QLatin1String("Erro : ")), !k.erroCru) << entrada->excecao.toStdString();
        if (k.erroCru) {  // the receipt the look-up was for
            EXPECT_EQ(entrada->pdv, 1);
            EXPECT_EQ(entrada->cupom, 1);
        }

        // The routine answers its neutral value and says it failed; so does the store
        // decision (CodLoja); the rule counts as holding for the daily sweep.
        const CupomFrente c = chave(1, l.hoje);
        p.esquecer();
        bool falhou = false;
        EXPECT_TRUE(k.neutra(p, c, &falhou));
        EXPECT_TRUE(falhou);
        // The store needs no lot: only its own look-ups make it fall back to CodLoja.
        const bool lojaFalha = std::string(k.titulo) != "retornaLotePedido";
        p.esquecer();
        falhou = !lojaFalha;
        EXPECT_EQ(p.trataLojaEcommerce(c, &falhou), LojaPraxal(lojaFalha ? 1 : kLojaVirtual));
        EXPECT_EQ(falhou, lojaFalha);
        EXPECT_TRUE(p.regraEcommerce(*l.s));

        // Mended: the next cycle carries it under the e-commerce store, as a lot.
        k.consertar(l);
        l.s->TimerMainTimer();
        EXPECT_EQ(l.lido(QStringLiteral("000001")), 1);
        const LojaEcommerce::Onde depois = l.onde(1);
        EXPECT_EQ(depois.itens, QStringLiteral("7"));
        EXPECT_EQ(depois.seq, QStringLiteral("7"));
        EXPECT_EQ(depois.finalizadoras + depois.fluxo + depois.caixa, QString());
    }
}

TEST(PedidosEcommerce, StatusDoPedidoGravaDataSoQuandoLiquidado)
{
    DRAVO_EXIGE_BANCOS();
    LojaEcommerce l;
    PedidosEcommerce& p = l.pedidos();
    Contexto& s = *l.s;
    l.registrarPedido(502, kLojaVirtual, 9);
    l.registrarPedido(503, kLojaVirtual, 9);
    const auto status = [&](int pedido) {
        QSqlQuery q(l.amb.bo());
        q.prepare(QStringLiteral("SELECT TIPO_RECEBIMENTO, DTA_EFETIVACAO FROM TAB_PEDIDO WHERE NUM_PED_SEQ = ?"));
        q.addBindValue(pedido);
        q.exec();
        q.next();
        return std::pair{q.value(0).toInt(), q.value(1).toDateTime()};
    };
    const QDateTime quando(l.hoje, QTime(14, 25, 36));

    // Settled: the status and the moment; a caller's open transaction is committed with it.
    {
        Conexao& gst = s.DM.gst();
        Transacao tr(gst);
        gst.executar(QStringLiteral("INSERT INTO TAB_LOG_VENDA (COD_LOJA, DTA_VENDA) VALUES (1, :D)"),
                     {{QStringLiteral(":D"), l.hoje.addDays(-40)}});
        EXPECT_TRUE(p.AtualizaStatusPedido(s, 2, LojaPraxal(1), 1, 45, 502, quando));
        EXPECT_EQ(l.contar(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_VENDA WHERE DTA_VENDA = ?"), {l.hoje.addDays(-40)}), 1);
    }
    EXPECT_EQ(status(502), std::pair(2, quando));
    EXPECT_EQ(status(503), std::pair(0, QDateTime()));
    // Back to open: no date.
    EXPECT_TRUE(p.AtualizaStatusPedido(s, 0, LojaPraxal(1), 1, 45, 502, quando));
    EXPECT_EQ(status(502), std::pair(0, QDateTime()));
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();

    // Refused: recorded with the receipt, nothing written, the caller told.
    const QString renomear = QStringLiteral("ALTER TABLE TAB_PEDIDO ALTER COLUMN %1 TO %2");
    l.amb.executar(l.amb.bo(), renomear.arg(QStringLiteral("TIPO_RECEBIMENTO"), QStringLiteral("TIPO_RECEBIMENTO_X")));
    EXPECT_FALSE(p.AtualizaStatusPedido(s, 2, LojaPraxal(1), 3, 46, 503, quando));
    l.amb.executar(l.amb.bo(), renomear.arg(QStringLiteral("TIPO_RECEBIMENTO_X"), QStringLiteral("TIPO_RECEBIMENTO")));
    ASSERT_EQ(l.titulos(), QStringList{QStringLiteral("Atualiza Status Pedido")});
    const OcorrenciaInfo& o = l.porta.ocorrencias.first();
    EXPECT_EQ(o.texto, QStringLiteral("Erro na rotina de Atualizar status de pedido"));
    EXPECT_TRUE(o.excecao.startsWith(QStringLiteral("Erro: "))) << o.excecao.toStdString();
    EXPECT_EQ(o.pdv, 3);
    EXPECT_EQ(o.cupom, 46);
    EXPECT_EQ(o.dataCupom, l.hoje);
    EXPECT_EQ(o.tipo, 2);
    EXPECT_EQ(status(503), std::pair(0, QDateTime()));
}
