// The items of a carried receipt: the rules of an item row, and the walk against real
// databases (values, tax situation, stock, re-reading, the back office's refusals).

#include "loja_vendas.h"

#include "service/data/erros.h"
#include "service/sales/cancelamentos.h"
#include "service/sales/documentos_fiscais.h"
#include "service/sales/itens.h"
#include "service/sales/tributacao.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::vendas;

// Tests how a front-end receipt's items become back-office item rows, first through the pure rules
// for a single row and then against real databases. The LojaItens fixture binds front tax codes to
// back-office tax records, registers terminal 1 and builds an ItensCupom. Each test inserts raw
// items into the front's `itens` table and reads them back the way the receipt cursor does,
// leaving out voided items. It passes them to ProcessaItens and checks the TAB_PRODUTO_PDV rows,
// the stock in TST_ESTOQUE and the recorded occurrences. Programmed failures in
// TST_FALHA_PROGRAMADA make the back office refuse a chosen item or reset, so the retry and abort
// paths are exercised.
TEST(ItensRegras, ValoresDaLinha)
{
    // Product code.
    EXPECT_EQ(codigoProdutoItem(QStringLiteral("2000000012345"), QStringLiteral("777")), QStringLiteral("0000000000777"));
    // A 13-digit code that does not start with 2 is kept as the product code, and the internal
    // code is ignored.
    EXPECT_EQ(codigoProdutoItem(QStringLiteral("7891234567895"), QStringLiteral("777")), QStringLiteral("7891234567895"));
    // A short code is left-padded with zeros to 13 digits: "123" becomes "0000000000123".
    EXPECT_EQ(codigoProdutoItem(QStringLiteral("123"), QString()), QStringLiteral("0000000000123"));
    // Surrounding spaces are trimmed, and a 14-digit code is kept at its own length rather than
    // cut to 13.
    EXPECT_EQ(codigoProdutoItem(QStringLiteral(" 78912345678951 "), QString()), QStringLiteral("78912345678951"));
    // The 12-digit code starts with 2 but is padded to 13 instead of being replaced by the
    // internal code "9", unlike the 13-digit case above.
    EXPECT_EQ(codigoProdutoItem(QStringLiteral("200000001234"), QStringLiteral("9")), QStringLiteral("0200000001234"));  // 12 long: its own

    // Prices: no division by a quantity of 0; half away from zero.
    EXPECT_EQ(precoVendaItem(10.0, 0), 0.0);
    // 10 / 3 = 3.3333… rounds to two places, and the negative case below mirrors it.
    EXPECT_DOUBLE_EQ(precoVendaItem(10.0, 3), 3.33);
    EXPECT_DOUBLE_EQ(precoVendaItem(-10.0, 3), -3.33);
    EXPECT_DOUBLE_EQ(precoVendaItem(0.125, 1), 0.13);
    // A quantity of 0 yields 0 whatever the values are.
    EXPECT_EQ(vendaPdvItem(4.5, 9.0, 0), 0.0);
    EXPECT_DOUBLE_EQ(vendaPdvItem(4.5, 9.0, 2), 4.5);
    // With a first argument of 0, the result is the second divided by the quantity, and it stays
    // unrounded.
    EXPECT_DOUBLE_EQ(vendaPdvItem(0, 10.0, 3), 10.0 / 3);  // not rounded

    // The seconds are dropped, leaving hours and minutes without the colon.
    EXPECT_EQ(desHoraItem(QStringLiteral("14:35:10")), QStringLiteral("1435"));
    // Two-digit month followed by the four-digit year; December shows the month needs no extra
    // padding.
    EXPECT_EQ(dtaMensalItem(QDate(2024, 7, 15)), QStringLiteral("072024"));
    EXPECT_EQ(dtaMensalItem(QDate(2024, 12, 1)), QStringLiteral("122024"));

    // Seller: the item's, else the tail of a 22-character bar code when it is digits.
    EXPECT_EQ(vendedorItem(12, QStringLiteral("2000000000000000012345")), 12);
    // The bar code is 22 digits long, so its tail read as a number gives seller 12345.
    EXPECT_EQ(vendedorItem(0, QStringLiteral("2000000000000000012345")), 12345);
    EXPECT_EQ(vendedorItem(0, QStringLiteral("200000000000000001234")), 0);   // 21 long
    EXPECT_EQ(vendedorItem(0, QStringLiteral("20000000000000000A2345")), 0);  // not digits
    EXPECT_EQ(vendedorItem(0, QString()), 0);

    // TIPO_IND_3_11.
    EXPECT_EQ(tipoInd311(899999, QStringLiteral("11222333000181"), 1, false), 0);
    EXPECT_EQ(tipoInd311(900000, QStringLiteral("11222333000181"), 1, false), 3);
    // At 900000 the third argument decides for this document number: 7 gives 0, while 1 on the
    // next line gives 3.
    EXPECT_EQ(tipoInd311(900000, QStringLiteral("91000000000303"), 7, false), 0);
    EXPECT_EQ(tipoInd311(900000, QStringLiteral("91000000000303"), 1, false), 3);
    EXPECT_EQ(tipoInd311(950000, QStringLiteral("91000000000404"), 4, false), 0);
    // A true last argument turns a case that would give 3 into 0.
    EXPECT_EQ(tipoInd311(900000, QStringLiteral("11222333000181"), 1, true), 0);

    // Classification.
    EXPECT_EQ(classifVendaItem(PedidoCupom{55, true, 12}, QStringLiteral("91000000000505")), 12);
    EXPECT_EQ(classifVendaItem(PedidoCupom{55, false, 12}, QStringLiteral("91000000000505")), 39);
    EXPECT_EQ(classifVendaItem(PedidoCupom{}, QStringLiteral("11222333000181")), 0);
}

namespace {

// A store with tax codes bound on both sides: "T1" taxed 18 %, "T2" taxed 12 % with a
// base reduction row, "I1" exempt, "F1" substitution; terminal 1 a sales terminal.
struct LojaItens : LojaVendas {
    // Declared before `itens`, and members are built in declaration order, so both exist before
    // ItensCupom receives them.
    Tributacoes trib{s()};
    Cancelamentos canc{s()};
    // The callback asks per terminal whether it is an NFC-e terminal, which decides TIPO_IND_3_11
    // (see TerminalDeVendaEIndicador311).
    ItensCupom itens{s(), trib, canc, [this](int pdv, LojaPraxal loja) { return VerificaNFCE(s(), pdv, loja); }};

    LojaItens()
    {
        // "N" registers terminal 1 as a non-NFC-e sales terminal; TerminalDeVendaEIndicador311
        // re-registers it with "S".
        pdv(1, 1, QStringLiteral("N"));
        // Adds a back-office tax record: back-office code, the code the terminal uses, type and
        // ICMS rate.
        const auto tributo = [&](int cod, const char* pdvCod, int tipo, double icms) {
            executar(bo(), QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, COD_TRIBUTACAO_PDV, DES_TRIBUTACAO, "
                                          "TIPO_TRIBUTACAO, VAL_ICMS, COD_BC_MR) VALUES (?, ?, ?, ?, ?, 1)"),
                     {cod, QLatin1String(pdvCod), QStringLiteral("TRIB %1").arg(cod), tipo, icms});
        };
        // Expected chain: front "T1" → codTrib "01" → COD_TRIBUTACAO 10; likewise "I1" → 20 and
        // "F1" → 30 in the expectations below.
        tributo(10, "01", 0, 18);
        tributo(11, "02", 0, 12);
        tributo(20, "03", 1, 0);
        tributo(30, "04", 3, 0);
        // Adds a front tax code with its rate and identification letter, and binds it for store 1
        // to the back-office terminal code.
        const auto frente = [&](const char* codigo, const char* codTrib, double perc, const char* ident) {
            executar(ctl(), QStringLiteral("INSERT INTO tributacoes (codigo, percentual, Identificacao) VALUES (?, ?, ?)"),
                     {QLatin1String(codigo), perc, QLatin1String(ident)});
            executar(ctl(), QStringLiteral("INSERT INTO converteTributacao (nroloja, tributacao, codTrib, tiporetag) "
                                           "VALUES (1, ?, ?, 16)"),
                     {QLatin1String(codigo), QLatin1String(codTrib)});
        };
        frente("T1", "01", 18, "T");
        frente("T2", "02", 12, "T");
        frente("I1", "03", 0, "I");
        frente("F1", "04", 0, "F");
        // Both SetSQL calls run only after every tax row above exists.
        trib.SetSQL();
        itens.SetSQL();
    }

    // Inserts one front item; a non-zero `estornado` marks it voided, so itensDe leaves it out.
    void itemFrente(const QString& nrocupom, int seq, const QString& codigo, double qtd, double valor,
                    const QString& tributaca, const QString& barras = {}, int vendedor = 0, int estornado = 0)
    {
        // Fixed values drive the expectations: codinterno 555 becomes the EAN of a "2…" code,
        // valordesc 0.5 becomes VAL_DESCONTO, and JuroCartao 0.25 + JuroCheque 0.15 = 0.40 becomes
        // VAL_ACRESCIMO and is added to the total.
        executar(mov(), QStringLiteral("INSERT INTO itens (nroloja, pdv, dataproc, nrocupom, item, codigo, codinterno, barras, "
                                       "quantidade, valor, valororiginal, valorunitario, valordesc, tributaca, vendedor, "
                                       "horaminseg, JuroCartao, JuroCheque, Estornado) VALUES (1, '001', ?, ?, ?, ?, 555, ?, "
                                       "?, ?, ?, 0, 0.5, ?, ?, '14:35:10', 0.25, 0.15, ?)"),
                 {kDia, nrocupom, seq, codigo, barras, qtd, valor, valor, tributaca, vendedor, estornado});
    }
    // Registers the receipt header and returns its key (store 1, terminal "001", the test day),
    // which itensDe and ProcessaItens use.
    CupomFrente cupomFrente(const QString& nrocupom)
    {
        cupom(1, QStringLiteral("001"), kDia, nrocupom);
        CupomFrente c;
        c.nroloja = LojaVexa(1);
        c.pdv = QStringLiteral("001");
        c.nrocupom = nrocupom;
        c.dataproc = kDia;
        return c;
    }
    // The item set as the receipt cursor reads it.
    QList<QSqlRecord> itensDe(const CupomFrente& c)
    {
        QList<QSqlRecord> l;
        // Only items with Estornado = 0 are returned, in item order, so voided lines never reach
        // ProcessaItens.
        QSqlQuery q = s().DMVexa.vexa().executar(
            QStringLiteral("select * from itens where itens.Estornado = 0 and itens.nrocupom = :nrocupom and itens.pdv = :pdv "
                           "and itens.nroloja = :nroloja and itens.dataproc = :dataproc order by itens.item"),
            {{QStringLiteral(":nrocupom"), c.nrocupom}, {QStringLiteral(":pdv"), c.pdv},
             {QStringLiteral(":nroloja"), c.nroloja}, {QStringLiteral(":dataproc"), c.dataproc}});
        while (q.next())
            l << q.record();
        return l;
    }
    // Every call re-reads the items, so calling it twice simulates a reprocessing of the same
    // receipt.
    bool processar(const CupomFrente& c) { return itens.ProcessaItens(c, itensDe(c), LojaPraxal(1)); }
    int linhas(const QString& extra = {})
    {
        // `extra` is appended after the WHERE clause, so it must begin with " AND".
        return contar(bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE COD_LOJA = 1") + extra);
    }
    double estoque(const QString& ean)
    {
        // Sums every stock movement of the EAN; an EAN that was never moved gives 0.
        return valor(bo(), QStringLiteral("SELECT COALESCE(SUM(QTD_ESTOQUE), 0) FROM TST_ESTOQUE WHERE COD_LOJA = 1 AND COD_EAN = ?"),
                     {ean})
            .toDouble();
    }
    // Makes TAB_PRODUTO_PDV writes fail for one EAN, `vezes` times; a null count means every time.
    void falha(const char* tipo, const QVariant& ean, const QVariant& vezes)
    {
        executar(bo(), QStringLiteral("INSERT INTO TST_FALHA_PROGRAMADA (NOM_TABELA, TIPO_FALHA, COD_EAN, QTD_FALHAS) "
                                      "VALUES ('TAB_PRODUTO_PDV', ?, ?, ?)"),
                 {QLatin1String(tipo), ean, vezes});
    }
};

const QString kEan1 = QStringLiteral("7891000000011");
const QString kEan2 = QStringLiteral("7891000000028");
const QString kEan3 = QStringLiteral("7891000000035");

}  // namespace

TEST(Itens, LinhasComValoresTributacaoEEstoque)
{
    DRAVO_EXIGE_BANCOS();
    LojaItens l;
    const CupomFrente c = l.cupomFrente(QStringLiteral("104233"));
    // 10.00 total over 3 units, taxed at 18 % with the full 10.40 as base.
    l.itemFrente(c.nrocupom, 1, kEan1, 3, 10.0, QStringLiteral("T1"));
    // Becomes EAN "0000000000555" from codinterno; the 22-digit bar code supplies seller 54321;
    // price 4.60 / 0.5 = 9.20, terminal price 4.2 / 0.5 = 8.4.
    l.itemFrente(c.nrocupom, 2, QStringLiteral("2000000012345"), 0.5, 4.2, QStringLiteral("I1"), QStringLiteral("2000000000000000054321"));
    // The item's own seller 8 is kept.
    l.itemFrente(c.nrocupom, 3, kEan3, 1, 7.0, QStringLiteral("F1"), {}, 8);
    l.itemFrente(c.nrocupom, 4, kEan3, 1, 99.0, QStringLiteral("T1"), {}, 0, 1);  // voided on the terminal
    // Quantity 0 gives price 0 and terminal price 0, and the total is still 1.00 + 0.40.
    l.itemFrente(c.nrocupom, 5, kEan2, 0, 1.0, QStringLiteral("ZZ"));            // no binding: taxed, rate 0

    ASSERT_TRUE(l.processar(c));
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << l.titulosOcorrencias().join(QStringLiteral(" / ")).toStdString();
    // Five items were inserted, but the voided one is filtered out.
    EXPECT_EQ(l.linhas(), 4);

    QSqlQuery q(l.bo());
    ASSERT_TRUE(q.exec(QStringLiteral(
        "SELECT NUM_SEQ_ITEM, COD_EAN, NUM_IDENT, NUM_PDV, TIPO_IND_3_11, QTD_TOTAL_PRODUTO, VAL_TOTAL_PRODUTO, VAL_PRECO_VENDA, "
        "VAL_VENDA_PDV, DES_HORA, VAL_ICMS, VAL_BC_ICMS, DES_SITUACAO_TRIB, COD_VENDEDOR, VAL_DESCONTO, VAL_ACRESCIMO, TIPO_SINC, "
        "TIM_HORA, DTA_MENSAL, NUM_PEDIDO, COD_TRIBUTACAO, COD_CLASSIF_VENDA, DTA_SAIDA FROM TAB_PRODUTO_PDV ORDER BY NUM_SEQ_ITEM")));
    // Only the columns that vary per item; the others are checked as constants in the loop.
    struct Esperado {
        int seq;
        const char* ean;
        double qtd, total, preco, vendaPdv, icms, base;
        const char* sit;
        int vendedor, codTrib;
    } esperados[] = {
        // 10.00 + 0.15 + 0.25 = 10.40; / 3 = 3.47 (3.4666…)
        {1, "7891000000011", 3, 10.40, 3.47, 3.3333, 18, 10.40, "T", 0, 10},
        {2, "0000000000555", 0.5, 4.60, 9.20, 8.4, 0, 0, "I", 54321, 20},
        {3, "7891000000035", 1, 7.40, 7.40, 7.0, 0, 0, "F", 8, 30},
        {5, "7891000000028", 0, 1.40, 0, 0, 0, 1.40, "T", 0, 0},
    };
    for (const Esperado& e : esperados) {
        ASSERT_TRUE(q.next());
        SCOPED_TRACE(e.seq);
        EXPECT_EQ(q.value(0).toInt(), e.seq);
        EXPECT_EQ(q.value(1).toString(), QLatin1String(e.ean));
        // NUM_IDENT is the receipt number read as an integer.
        EXPECT_EQ(q.value(2).toInt(), 104233);
        EXPECT_EQ(q.value(3).toInt(), 1);
        // 0 because 104233 is below 900000.
        EXPECT_EQ(q.value(4).toInt(), 0);
        EXPECT_NEAR(q.value(5).toDouble(), e.qtd, 1e-9);
        EXPECT_NEAR(q.value(6).toDouble(), e.total, 1e-9);
        EXPECT_NEAR(q.value(7).toDouble(), e.preco, 1e-9);
        // Looser tolerance because the terminal price is unrounded (10 / 3 against 3.3333).
        EXPECT_NEAR(q.value(8).toDouble(), e.vendaPdv, 1e-4);
        EXPECT_EQ(q.value(9).toString(), QStringLiteral("1435"));
        EXPECT_NEAR(q.value(10).toDouble(), e.icms, 1e-9);
        EXPECT_NEAR(q.value(11).toDouble(), e.base, 1e-9);
        EXPECT_EQ(q.value(12).toString().trimmed(), QLatin1String(e.sit));
        EXPECT_EQ(q.value(13).toInt(), e.vendedor);
        // Every row carries the item's valordesc 0.5 and the 0.25 + 0.15 surcharge.
        EXPECT_NEAR(q.value(14).toDouble(), 0.5, 1e-9);
        EXPECT_NEAR(q.value(15).toDouble(), 0.40, 1e-9);
        EXPECT_EQ(q.value(16).toInt(), 1);
        EXPECT_EQ(q.value(17).toTime(), QTime(14, 35, 10));
        EXPECT_EQ(q.value(18).toString().trimmed(), QStringLiteral("072024"));
        EXPECT_EQ(q.value(19).toInt(), 0);
        EXPECT_EQ(q.value(20).toInt(), e.codTrib);
        EXPECT_EQ(q.value(21).toInt(), 0);
        EXPECT_EQ(q.value(22).toDate(), kDia);
    }
    // The stock moved out once per item.
    EXPECT_DOUBLE_EQ(l.estoque(kEan1), -3);
    // The "2…" item's stock moves under its internal-code EAN.
    EXPECT_DOUBLE_EQ(l.estoque(QStringLiteral("0000000000555")), -0.5);
    EXPECT_DOUBLE_EQ(l.estoque(kEan3), -1);
    // Progress text counts the four items read; the voided one is not among them.
    EXPECT_TRUE(l.porta.informacoes.contains(QStringLiteral("001/004. Incluindo itens. Cupom: (104233)")));
    EXPECT_TRUE(l.porta.informacoes.last().isEmpty());

    // Read again (a reprocessing, a reconnection): the same rows, the stock moved once.
    ASSERT_TRUE(l.processar(c));
    EXPECT_EQ(l.linhas(), 4);
    EXPECT_DOUBLE_EQ(l.estoque(kEan1), -3);
    EXPECT_DOUBLE_EQ(l.estoque(kEan3), -1);
}

TEST(Itens, TerminalDeVendaEIndicador311)
{
    DRAVO_EXIGE_BANCOS();
    LojaItens l;
    // TIPO_PDV 1 makes terminal 1 something other than a sales terminal, so processing refuses and
    // writes nothing.
    l.executar(l.bo(), QStringLiteral("UPDATE TAB_PDV SET TIPO_PDV = 1 WHERE COD_PDVINT = 1"));
    const CupomFrente c = l.cupomFrente(QStringLiteral("000010"));
    l.itemFrente(c.nrocupom, 1, kEan1, 1, 10.0, QStringLiteral("T1"));
    EXPECT_FALSE(l.processar(c));
    EXPECT_EQ(l.linhas(), 0);

    // A terminal without a TAB_PDV row is a sales terminal; receipts from 900000 on get
    // TIPO_IND_3_11 3 unless the terminal is an NFC-e terminal.
    l.executar(l.bo(), QStringLiteral("DELETE FROM TAB_PDV"));
    const CupomFrente alto = l.cupomFrente(QStringLiteral("900001"));
    l.itemFrente(alto.nrocupom, 1, kEan1, 1, 10.0, QStringLiteral("T1"));
    ASSERT_TRUE(l.processar(alto));
    // contar reads the single TIPO_IND_3_11 value of that receipt's row.
    EXPECT_EQ(l.contar(l.bo(), QStringLiteral("SELECT TIPO_IND_3_11 FROM TAB_PRODUTO_PDV WHERE NUM_CUPOM_FISCAL = 900001")), 3);
    // "S" re-registers terminal 1 as an NFC-e terminal, which turns the same high receipt number
    // back to 0.
    l.pdv(1, 1, QStringLiteral("S"));
    const CupomFrente nfce = l.cupomFrente(QStringLiteral("900002"));
    l.itemFrente(nfce.nrocupom, 1, kEan1, 1, 10.0, QStringLiteral("T1"));
    ASSERT_TRUE(l.processar(nfce));
    EXPECT_EQ(l.contar(l.bo(), QStringLiteral("SELECT TIPO_IND_3_11 FROM TAB_PRODUTO_PDV WHERE NUM_CUPOM_FISCAL = 900002")), 0);
}

// The back office refusing an item: what is written, what is recorded, how the walk ends.
TEST(Itens, RecusasDaRetaguarda)
{
    DRAVO_EXIGE_BANCOS();
    struct Caso {
        const char* nome;
        const char* tipo;
        QVariant vezes;         // null: always
        bool resultado;         // ProcessaItens's answer (when it does not raise)
        bool levanta;           // raises ErroRegistrado: the receipt stays unread
        int linhas;             // item rows written
        QStringList titulos;    // occurrences, in order
        int tipoUltima;
    } casos[] = {
        {"produto diversos", "PROD_DIVERSOS", {}, false, false, 1,
         {QStringLiteral("PRODUTO NÃO CADASTRADO."), QStringLiteral("processaItens")}, 2},
        {"sem histórico", "REGISTRO_NAO_EXISTE", {}, false, false, 1,
         {QStringLiteral("PRODUTO NÃO EXISTE NA TAB_PRODUTO_HISTORICO."), QStringLiteral("processaItens")}, 2},
        {"conflito duas vezes", "CONFLITO", 2, true, false, 3,
         {QStringLiteral("Conflito na inclusão de itens."), QStringLiteral("Conflito na inclusão de itens.")}, 1},
        {"deadlock sempre", "DEADLOCK", {}, false, true, 1,
         {QStringLiteral("Conflito na inclusão de itens."), QStringLiteral("Conflito na inclusão de itens."),
          QStringLiteral("Erro inclusão TAB_PRODUTO_PDV."), QStringLiteral("processaItens")}, 2},
        {"access violation uma vez", "ACCESS_VIOLATION", 1, true, false, 3,
         {QStringLiteral("Erro na inclusão dos itens do cupom.")}, 1},
        {"outro erro", "ERRO", {}, false, false, 1,
         {QStringLiteral("Erro inclusão TAB_PRODUTO_PDV."), QStringLiteral("processaItens")}, 2},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A fresh store per case, so the failures and rows of one case never reach the next.
        LojaItens l;
        const CupomFrente c = l.cupomFrente(QStringLiteral("000123"));
        l.itemFrente(c.nrocupom, 1, kEan1, 1, 10.0, QStringLiteral("T1"));
        l.itemFrente(c.nrocupom, 2, kEan2, 2, 5.0, QStringLiteral("T2"));
        l.itemFrente(c.nrocupom, 3, kEan3, 1, 3.0, QStringLiteral("I1"));
        // The failure targets the second item, so item 1 is always written first and item 3 only
        // when item 2 eventually succeeds.
        l.falha(caso.tipo, kEan2, caso.vezes);
        bool resultado = false, levantou = false;
        try {
            resultado = l.processar(c);
        } catch (const ErroRegistrado&) {
            levantou = true;
        }
        EXPECT_EQ(levantou, caso.levanta);
        // When it raises, resultado keeps its initial false and is not compared.
        if (!caso.levanta) {
            EXPECT_EQ(resultado, caso.resultado);
        }
        EXPECT_EQ(l.linhas(), caso.linhas);
        EXPECT_EQ(l.titulosOcorrencias(), caso.titulos);
        ASSERT_FALSE(l.porta.ocorrencias.isEmpty());
        EXPECT_EQ(l.porta.ocorrencias.last().tipo, caso.tipoUltima);
        // Entries about the item carry the receipt's key so the staff can find it.
        const OcorrenciaInfo& primeira = l.porta.ocorrencias.first();
        EXPECT_EQ(primeira.pdv, 1);
        // "000123" is recorded as the integer 123.
        EXPECT_EQ(primeira.cupom, 123);
        EXPECT_EQ(primeira.dataCupom, kDia);
        if (QLatin1String(caso.tipo) == QLatin1String("PROD_DIVERSOS")) {
            // The text quotes item 2's `valor` of 5, without the 0.40 surcharge.
            EXPECT_EQ(primeira.texto, QStringLiteral("INCLUINDO ITEM TAB_PRODUTO_PDV. EAN: 7891000000028 Prod: 7891000000028, Valor Total: 5"));
            EXPECT_EQ(primeira.excecao, QStringLiteral("Parametro na Regra da Empresa Marcado Para Não Inserir Produtos como Diversos"));
            EXPECT_TRUE(primeira.sql.endsWith(QStringLiteral(" - PRODUTO NÃO INSERIDO COMO DIVERSOS"))) << primeira.sql.toStdString();
        }
        // Nothing half-done: stock moved only for the rows written.
        EXPECT_DOUBLE_EQ(l.estoque(kEan1), -1);
        // kEan2 moves only in the cases that wrote all three rows.
        EXPECT_DOUBLE_EQ(l.estoque(kEan2), caso.linhas == 3 ? -2 : 0);
    }
}

// A reset that fails leaves the receipt's earlier rows: they are not written twice.
TEST(Itens, ReleituraSemResetNaoDobraItens)
{
    DRAVO_EXIGE_BANCOS();
    LojaItens l;
    const CupomFrente c = l.cupomFrente(QStringLiteral("000200"));
    l.itemFrente(c.nrocupom, 1, kEan1, 1, 10.0, QStringLiteral("T1"));
    l.itemFrente(c.nrocupom, 2, kEan2, 2, 5.0, QStringLiteral("T2"));
    // The first pass writes both rows and moves the stock once.
    ASSERT_TRUE(l.processar(c));
    // No EAN and no count: every DELETE on TAB_PRODUTO_PDV fails, so the reset before re-reading
    // cannot clear the earlier rows.
    l.executar(l.bo(), QStringLiteral("INSERT INTO TST_FALHA_PROGRAMADA (NOM_TABELA, TIPO_FALHA) VALUES ('DELETE TAB_PRODUTO_PDV', 'ERRO')"));
    // Cleared so the checks below see only the second pass's occurrences.
    l.porta.ocorrencias.clear();

    // The pass still succeeds and skips the already written items instead of adding them twice.
    EXPECT_TRUE(l.processar(c));
    EXPECT_EQ(l.linhas(), 2);
    EXPECT_DOUBLE_EQ(l.estoque(kEan1), -1);  // the failed reset gave nothing back
    EXPECT_DOUBLE_EQ(l.estoque(kEan2), -2);
    // One entry for the failed cancellation, then one validation entry per item found already
    // written.
    EXPECT_EQ(l.titulosOcorrencias(),
              (QStringList{QStringLiteral("Procedure de cancelamento de Itens"), QStringLiteral("Validação de itens do cupom"),
                           QStringLiteral("Validação de itens do cupom")}));
    EXPECT_EQ(l.porta.ocorrencias.at(2).excecao, QStringLiteral("Item duplicado na leitura do cupom. Sequencial: 2"));
    EXPECT_EQ(l.porta.ocorrencias.at(2).tipo, 1);
}

TEST(Itens, TributacaoQueNaoPodeSerLidaDaTributadoAliquotaZero)
{
    DRAVO_EXIGE_BANCOS();
    LojaItens l;
    // A back-office record whose reduced rate cannot be computed (numeric overflow): the
    // look-up fails, and the item goes as an item without record would, taxed at 0.
    l.executar(l.bo(), QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, COD_TRIBUTACAO_PDV, DES_TRIBUTACAO, "
                                      "TIPO_TRIBUTACAO, VAL_ICMS, VAL_REDUCAO_BASE_CALCULO, COD_BC_MR) "
                                      "VALUES (90, '09', 'QUEBRADA', 2, 9999999999999, 9999999999999, 1)"));
    l.executar(l.ctl(), QStringLiteral("INSERT INTO tributacoes (codigo, percentual, Identificacao) VALUES ('T9', 18, 'T')"));
    l.executar(l.ctl(), QStringLiteral("INSERT INTO converteTributacao (nroloja, tributacao, codTrib, tiporetag) "
                                       "VALUES (1, 'T9', '09', 16)"));
    const CupomFrente c = l.cupomFrente(QStringLiteral("104300"));
    // Quantity 2 at 10.00 with the 0.40 surcharge gives a 10.40 total.
    l.itemFrente(c.nrocupom, 1, kEan1, 2, 10.0, QStringLiteral("T9"));
    ASSERT_TRUE(l.processar(c));
    // The failed look-up is recorded, yet processing still returns true.
    EXPECT_TRUE(l.titulosOcorrencias().contains(QStringLiteral("AtribuiTributacao")))
        << l.titulosOcorrencias().join(QStringLiteral(" / ")).toStdString();
    QSqlQuery q(l.bo());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT DES_SITUACAO_TRIB, VAL_ICMS, VAL_BC_ICMS, VAL_TOTAL_PRODUTO FROM TAB_PRODUTO_PDV")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString().trimmed(), QStringLiteral("T"));
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 0);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), q.value(3).toDouble());  // a taxed item's base is its net value
}
