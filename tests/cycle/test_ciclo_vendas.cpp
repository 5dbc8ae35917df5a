// The service's own cycle end to end (main-timer tick, tax binding check, cursor,
// cancellations, items) against real databases: what the back office holds afterwards.

#include "loja_online.h"

#include "common/cipher.h"
#include "service/data/consulta_preparada.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::teste;

TEST(CicloVendas, ItensChegamComSituacaoEEstoqueEAReleituraNaoDobra)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    l.cupom(QStringLiteral("000001"));
    l.item(QStringLiteral("000001"), 1, kEanA, 2, 20.0, "1");
    l.item(QStringLiteral("000001"), 2, kEanB, 1, 5.0, "I");
    l.item(QStringLiteral("000001"), 3, kEanC, 3, 9.0, "F");
    l.cupom(QStringLiteral("000002"));
    l.item(QStringLiteral("000002"), 1, kEanA, 1, 10.0, "1");

    l.s->TimerMainTimer();
    EXPECT_TRUE(l.s->estado.vOnline);
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    ASSERT_FALSE(l.porta.resumos.isEmpty());  // the cycle's summary reached the window
    EXPECT_EQ(l.porta.resumos.last().lidos, 2);
    EXPECT_EQ(l.porta.resumos.last().transferidos, 2);
    EXPECT_EQ(l.lido(QStringLiteral("000001")), 1);
    EXPECT_EQ(l.lido(QStringLiteral("000002")), 1);
    QSqlQuery q(l.amb.bo());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT NUM_CUPOM_FISCAL, COD_EAN, DES_SITUACAO_TRIB, VAL_ICMS, VAL_BC_ICMS, COD_TRIBUTACAO, "
                                      "VAL_TOTAL_PRODUTO FROM TAB_PRODUTO_PDV ORDER BY NUM_CUPOM_FISCAL, NUM_SEQ_ITEM")));
    const struct {
        int cupom;
        const QString& ean;
        const char* sit;
        double icms, base;
        int cod;
        double total;
    } esperados[] = {{1, kEanA, "T", 18, 20, 1, 20}, {1, kEanB, "I", 0, 0, 2, 5}, {1, kEanC, "F", 0, 0, 3, 9},
                     {2, kEanA, "T", 18, 10, 1, 10}};
    for (const auto& e : esperados) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), e.cupom);
        EXPECT_EQ(q.value(1).toString(), e.ean);
        EXPECT_EQ(q.value(2).toString().trimmed(), QLatin1String(e.sit));
        EXPECT_DOUBLE_EQ(q.value(3).toDouble(), e.icms);
        EXPECT_DOUBLE_EQ(q.value(4).toDouble(), e.base);
        EXPECT_EQ(q.value(5).toInt(), e.cod);
        EXPECT_DOUBLE_EQ(q.value(6).toDouble(), e.total);
    }
    EXPECT_FALSE(q.next());
    EXPECT_DOUBLE_EQ(l.estoque(kEanA), -3);
    EXPECT_DOUBLE_EQ(l.estoque(kEanC), -3);

    // Receipt 1 read again from scratch (its sequence row gone, marked unread, as a
    // reprocessing leaves it): the same items, the stock moved once.
    l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 1"));
    l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE cupom SET lvretaguarda = 0 WHERE nrocupom = '000001'"));
    l.s->TimerMainTimer();
    EXPECT_EQ(l.lido(QStringLiteral("000001")), 1);
    EXPECT_EQ(l.itens(1), 3);
    EXPECT_EQ(l.itens(2), 1);
    EXPECT_DOUBLE_EQ(l.estoque(kEanA), -3);
    EXPECT_DOUBLE_EQ(l.estoque(kEanB), -1);
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
}

TEST(CicloVendas, CancelamentoEstornaSoOCupomCancelado)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    l.cupom(QStringLiteral("000001"));
    l.item(QStringLiteral("000001"), 1, kEanA, 2, 20.0, "1");
    l.item(QStringLiteral("000001"), 2, kEanB, 1, 5.0, "I");
    l.cupom(QStringLiteral("000002"));
    l.item(QStringLiteral("000002"), 1, kEanA, 1, 10.0, "1");
    l.s->TimerMainTimer();
    ASSERT_EQ(l.itens(1), 2);
    ASSERT_DOUBLE_EQ(l.estoque(kEanA), -3);

    // Later the point of sale cancels sale 1 with receipt 3.
    l.cupom(QStringLiteral("000003"), 12, 1);
    l.s->TimerMainTimer();
    EXPECT_EQ(l.lido(QStringLiteral("000003")), 1);
    EXPECT_EQ(l.itens(1), 0);
    EXPECT_EQ(l.itens(2), 1);
    EXPECT_DOUBLE_EQ(l.estoque(kEanA), -1);
    EXPECT_DOUBLE_EQ(l.estoque(kEanB), 0);
    EXPECT_EQ(l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_CANCELADO WHERE NUM_SEQ = 1 AND TIPO_CUPOM = 0")), 1);
    EXPECT_EQ(l.amb.valor(l.amb.bo(), QStringLiteral("SELECT LIST(TRIM(FLG_CANCELADO)) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 1")).toString(),
              QStringLiteral("S"));
    EXPECT_EQ(l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 2 AND FLG_CANCELADO = 'N'")), 1);

    // Another cycle changes nothing.
    l.s->TimerMainTimer();
    EXPECT_EQ(l.itens(2), 1);
    EXPECT_DOUBLE_EQ(l.estoque(kEanA), -1);
    EXPECT_EQ(l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_CANCELADO")), 1);
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
}

TEST(CicloVendas, AmarracaoDivergenteDesligaEListaADivergencia)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    l.cupom(QStringLiteral("000001"));
    l.item(QStringLiteral("000001"), 1, kEanA, 1, 10.0, "1");
    // The point of sale now says 12 % where the back office says 18 %.
    l.amb.executar(l.amb.ctl(), QStringLiteral("UPDATE tributacoes SET percentual = 12 WHERE codigo = '1'"));

    l.s->TimerMainTimer();
    EXPECT_FALSE(l.s->estado.vOnline);
    EXPECT_EQ(l.lido(QStringLiteral("000001")), 0);  // no cycle ran
    EXPECT_EQ(l.itens(1), 0);
    ASSERT_FALSE(l.porta.listasTributacoes.isEmpty());
    const QList<TributacaoDivergente> lista = l.porta.listasTributacoes.last();
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista.first().COD_TRIB_INT_PRAXAL, QStringLiteral("1"));
    EXPECT_EQ(lista.first().COD_TRIB_PRAXAL, QStringLiteral("01"));
    EXPECT_EQ(lista.first().VAL_ICMS_RET, QStringLiteral("18"));
    EXPECT_EQ(lista.first().VAL_ICMS_FRNT, QStringLiteral("12"));
    EXPECT_EQ(l.porta.abasTributacao.last(), true);  // the tab shows once offline

    // Fixed at the point of sale: back online, the next tick carries the receipt.
    l.amb.executar(l.amb.ctl(), QStringLiteral("UPDATE tributacoes SET percentual = 18 WHERE codigo = '1'"));
    l.s->tsOnlineClick(true);
    l.s->TimerMainTimer();
    EXPECT_TRUE(l.s->estado.vOnline);
    EXPECT_TRUE(l.porta.listasTributacoes.last().isEmpty());
    EXPECT_EQ(l.lido(QStringLiteral("000001")), 1);
    EXPECT_EQ(l.itens(1), 1);
}

TEST(CicloVendas, PontosDeRastreioEEtapaDeUmCupomCarregado)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    l.cupom(QStringLiteral("000001"));
    l.item(QStringLiteral("000001"), 1, kEanA, 1, 10.0, "1");
    l.s->TimerMainTimer();
    ASSERT_EQ(l.lido(QStringLiteral("000001")), 1);
    // The driver's points of one carried receipt and of the passes after it, in order.
    const QStringList esperados{
        QStringLiteral("4 - 1"), QStringLiteral("4 - 2"), QStringLiteral("4 - 3"), QStringLiteral("4 - 4"),
        QStringLiteral("4 - 5"), QStringLiteral("4 - 6"), QStringLiteral("4 - 7"), QStringLiteral("4 - 8"),
        QStringLiteral("4 - 9"), QStringLiteral("4 - 91"), QStringLiteral("5"), QStringLiteral("6"),
        QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"),
        QStringLiteral("ExecutaFrenteRetaguarda: Atualização de flag LV e inserção na TAB_SEQ_CUPOM"),
        QStringLiteral("34"), QStringLiteral("35"), QStringLiteral("32"), QStringLiteral("33"), QStringLiteral("FIM - 37"),
        QStringLiteral("FIM - 48"), QStringLiteral("FIM - 50"), QStringLiteral("21"), QStringLiteral("22"),
        QStringLiteral("23"), QStringLiteral("Antes InsereCfe CodLoja1"), QStringLiteral("24"),
        QStringLiteral("Antes ReprocessaCupomSatSemChave"), QStringLiteral("25"),
        QStringLiteral("27 - Análise de críticas"), QStringLiteral("28 - Reprocessos agendados de cupom"),
        QStringLiteral("26"), QStringLiteral("FIM - 58")};
    qsizetype desde = 0;
    for (const QString& e : esperados) {
        const qsizetype i = l.tracos.indexOf(e, desde);
        ASSERT_GE(i, 0) << "ponto ausente ou fora de ordem: " << e.toStdString();
        desde = i + 1;
    }
    // The stage the sequence row named reached the driver (the text of an error of the receipt).
    EXPECT_EQ(l.ext->driver().Processo(), QStringLiteral("MARCANDO FLAG P/ CUPOM JÁ LIDO!"));

    // A receipt read again after it was carried: the existing-row points.
    l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE cupom SET lvretaguarda = 0"));
    l.tracos.clear();
    l.s->TimerMainTimer();
    EXPECT_TRUE(l.tracos.contains(QStringLiteral("1- existeTabSeqCupom :")));
    EXPECT_TRUE(l.tracos.contains(QStringLiteral("FIM - 47")));
    EXPECT_EQ(l.lido(QStringLiteral("000001")), 1);
}

// The marks of a carried receipt: the point of sale refusing its payment lines' mark
// leaves the receipt itself unread (never a receipt read with a line of it unread), and
// the next cycle finds it carried and marks it all, with nothing doubled.
TEST(CicloVendas, MarcaDoCupomEDasLinhasDePagamentoJuntas)
{
    DRAVO_EXIGE_BANCOS();
    // Whichever of the two marks the point of sale refuses, the receipt and its payment
    // lines stay unread together, and the next cycle carries them once.
    for (const auto& [tabela, rotina] : {std::pair{"fpagtoCupom", "insereTabSeqCupom"}, {"cupom", "updateCupomLido"}}) {
        SCOPED_TRACE(tabela);
        LojaOnline l;
        const QString numero = QStringLiteral("000001");
        l.cupom(numero);
        l.item(numero, 1, kEanA, 1, 10.0, "1");
        l.fpagtoCupom(numero, 1, 1, 15.0, 500);
        l.amb.executar(l.amb.mov(), QStringLiteral("CREATE TABLE tst_recusa_marca (n INT)"));
        l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO tst_recusa_marca VALUES (1)"));
        l.amb.executar(l.amb.mov(), QStringLiteral(
            "CREATE TRIGGER tst_recusa_marca_t BEFORE UPDATE ON %1 FOR EACH ROW BEGIN "
            "IF (SELECT COUNT(*) FROM tst_recusa_marca) > 0 THEN "
            "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'marca recusada'; END IF; END").arg(QLatin1String(tabela)));
        const auto linhaLida = [&] {
            return l.amb.contar(l.amb.mov(), QStringLiteral("SELECT lvretaguarda FROM fpagtoCupom WHERE nrocupom = ?"), {numero});
        };
        l.s->TimerMainTimer();
        EXPECT_EQ(l.lido(numero), 0);
        EXPECT_EQ(linhaLida(), 0);
        EXPECT_TRUE(l.titulos().contains(QLatin1String(rotina))) << l.listaTitulos().toStdString();

        l.amb.executar(l.amb.mov(), QStringLiteral("DELETE FROM tst_recusa_marca"));
        l.s->TimerMainTimer();
        EXPECT_EQ(l.lido(numero), 1) << l.listaTitulos().toStdString();
        EXPECT_EQ(linhaLida(), 1);
        EXPECT_EQ(l.itens(1), 1);
        EXPECT_EQ(l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA WHERE NUM_CUPOM_FISCAL = 1")),
                  1);
        EXPECT_EQ(l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 1")), 1);
    }
}

// Receipts 1 to 3 of terminal 1, one item each.
void tresCuponsDeUmItem(LojaOnline& l)
{
    for (const char* n : {"000001", "000002", "000003"}) {
        l.cupom(QLatin1String(n));
        l.item(QLatin1String(n), 1, kEanA, 1, 10.0, "1");
    }
}

TEST(CicloVendas, InicioDeDiaIlegivelRetemOsCuponsERegistraUmaVezPorCiclo)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    tresCuponsDeUmItem(l);
    l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = 'ilegível'"));
    l.porta.ocorrencias.clear();
    l.s->TimerMainTimer();
    l.s->TimerMainTimer();
    for (const char* n : {"000001", "000002", "000003"})
        EXPECT_EQ(l.lido(QLatin1String(n)), 0) << n;
    EXPECT_EQ(l.itens(1) + l.itens(2) + l.itens(3), 0);
    EXPECT_EQ(l.titulos().count(QStringLiteral("ValidaIniciodeDia")), 2) << l.listaTitulos().toStdString();

    // Opened again: the next cycle carries them.
    l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = ?"),
                   {Decrypt2(l.hoje.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 06:00:00"))});
    l.s->TimerMainTimer();
    EXPECT_EQ(l.itens(1) + l.itens(2) + l.itens(3), 3);
}

TEST(CicloVendas, FatosDaSessaoLidosUmaVezPorCiclo)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    int perguntasNfce = 0, perguntasVersao = 0;
    l.s->DM.gst().aoExecutar = [&](const QString& sql) {
        perguntasNfce += sql.contains(QLatin1String("COUNT(*) AS QUANTIDADE FROM TAB_PDV"));
    };
    l.s->DMVexa.controle().aoExecutar = [&](const QString& sql) {
        perguntasVersao += sql.contains(QLatin1String("versao"));
    };
    const auto carregar = [&](int primeiro) {
        for (int n = primeiro; n < primeiro + 5; ++n) {
            const QString numero = QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
            l.cupom(numero);
            l.item(numero, 1, kEanA, 1, 10.0, "1");
        }
        perguntasNfce = perguntasVersao = 0;
        l.s->TimerMainTimer();
    };
    carregar(1);
    EXPECT_EQ(l.itens(1) + l.itens(5), 2);
    // Asked once per store and terminal in the cycle, whatever the number of receipts.
    EXPECT_GE(perguntasNfce, 1);
    EXPECT_LE(perguntasNfce, 2);
    EXPECT_EQ(perguntasVersao, 1);
    // The next cycle asks again (a change made between cycles is seen).
    carregar(6);
    EXPECT_EQ(l.itens(10), 1);
    EXPECT_GE(perguntasNfce, 1);
    EXPECT_LE(perguntasNfce, 2);
    EXPECT_EQ(perguntasVersao, 1);
}

TEST(CicloVendas, CadastrosLidosUmaVezPorCiclo)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    Contexto& s = *l.s;
    const QString sql = QStringLiteral("SELECT DES_LOJA FROM TAB_LOJA WHERE COD_LOJA = :COD_LOJA");
    const QList<ParametroSql> loja{{QStringLiteral(":COD_LOJA"), 1}};
    const auto renomear = [&](const char* nome) {
        l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_LOJA SET DES_LOJA = ? WHERE COD_LOJA = 1"), {QLatin1String(nome)});
    };
    const auto ler = [&] { return s.valorDoCiclo(s.DM.gst(), sql, loja).toString(); };

    // Outside a cycle (a screen's action) every asking reads.
    renomear("A");
    EXPECT_EQ(ler(), QStringLiteral("A"));
    renomear("B");
    EXPECT_EQ(ler(), QStringLiteral("B"));
    {
        // A cycle takes the register as it first read it, until the service itself says
        // it changed it.
        const FatosSessao::Ciclo ciclo(s.fatos());
        EXPECT_EQ(ler(), QStringLiteral("B"));
        renomear("C");
        EXPECT_EQ(ler(), QStringLiteral("B"));
        s.esquecerDoCiclo(s.DM.gst(), sql, loja);
        EXPECT_EQ(ler(), QStringLiteral("C"));
        renomear("D");

        // A failed look-up leaves nothing behind: once the table is there it is read.
        const QString falta = QStringLiteral("SELECT N FROM TST_CADASTRO_TARDIO");
        EXPECT_THROW(s.valorDoCiclo(s.DM.gst(), falta, {}), std::exception);
        l.amb.executar(l.amb.bo(), QStringLiteral("CREATE TABLE TST_CADASTRO_TARDIO (N INTEGER)"));
        l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TST_CADASTRO_TARDIO VALUES (7)"));
        EXPECT_EQ(s.valorDoCiclo(s.DM.gst(), falta, {}).toInt(), 7);
    }
    // The next cycle reads again.
    const FatosSessao::Ciclo proximo(s.fatos());
    EXPECT_EQ(ler(), QStringLiteral("D"));
}

TEST(CicloVendas, DiaDeVendaRegistradoUmaVezComVariosCuponsNoCiclo)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    tresCuponsDeUmItem(l);
    l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TAB_LOG_VENDA"));
    l.porta.ocorrencias.clear();
    l.s->TimerMainTimer();
    for (const char* n : {"000001", "000002", "000003"})
        EXPECT_EQ(l.lido(QLatin1String(n)), 1) << n;
    EXPECT_EQ(l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_VENDA WHERE COD_LOJA = 1 AND DTA_VENDA = ?"),
                           {l.hoje}),
              1);
    EXPECT_FALSE(l.titulos().contains(QStringLiteral("verificaTabLogVenda"))) << l.listaTitulos().toStdString();
}

TEST(CicloVendas, NenhumaTransacaoDaRetaguardaSobreviveAoCiclo)
{
    DRAVO_EXIGE_BANCOS();
    // A query kept and run outside any transaction (as the start's and the screens' are)
    // reads in a transaction of the driver's own; left open, its snapshot would stop the
    // back office's garbage collection for as long as the service runs.
    LojaOnline l;
    QSqlQuery& q = l.s->DM.gst().mantida(QStringLiteral("SELECT COUNT(*) FROM TAB_LOJA")).executar();
    ASSERT_TRUE(q.next());
    q.finish();
    const auto transacoesDoServico = [&] {
        return l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE "
                                                       "MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
    };
    EXPECT_GE(transacoesDoServico(), 1);
    tresCuponsDeUmItem(l);
    l.s->TimerMainTimer();
    EXPECT_EQ(l.lido(QStringLiteral("000003")), 1);
    EXPECT_EQ(transacoesDoServico(), 0);
}
