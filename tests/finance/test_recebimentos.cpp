// Account receipts through real cycles of the service's own pieces: payments of titles
// taken at the till settle the customer's open titles in TAB_FLUXO in full or in part
// (with the remainder as a new title), each with its own bordero number; a payment whose
// title is missing, whose title is in no state to settle, or whose document is no receipt
// number is told and marked read; a payment that fails waits alone; and a payment read
// again (its read mark lost, or a real outage of either server in the middle of its
// settlement) settles nothing twice.

#include "loja_online.h"
#include "quedas.h"

#include "service/data/dialeto.h"
#include "service/finance/recebimentos.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace dravo;
using namespace dravo::teste;

namespace {

constexpr int kCliente = 50;  // the customer, at the point of sale and in the back office
constexpr int kBorderoInicial = 10;

// A title of the customer in the back office (TAB_FLUXO), open unless settled, emitted
// 40 days ago.
struct TituloRetaguarda {
    const char* doc;
    int parcela, quantidade;
    double valor;
    int vencimentoDias;  // due date, days from today
    int cupom;           // NUM_CUPOM_FISCAL of the sale it came from (its document number)
    bool quitado = false;
};

// A payment taken at the till (receb_diversos) with the point of sale's copy of its title
// (titulos): the title's value, interest and state, what was paid and the document value.
struct PagamentoFrente {
    const char* nrocupom;
    int item;
    const char* doc;
    double valorTitulo, juros;
    const char* status;
    double pago, valorDoc;
};

struct LojaRecebimentos : LojaOnline {
    explicit LojaRecebimentos(const OpcoesLojaOnline& o = {}) : LojaOnline(o) { semear(); }

    QDate emissao() const { return hoje.addDays(-40); }

    void semear()
    {
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, FLG_ENVIA_CODIGO) "
                                              "VALUES (?, 'MARIA DA SILVA', '12345678909', 'S')"),
                     {kCliente});
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_PROXIMO_CODIGO (CAMPO, COD_LOJA, PROXIMO_VALOR) VALUES "
                                              "('COD_BORDERO', 1, ?)"),
                     {kBorderoInicial});
    }
    void titulo(const TituloRetaguarda& t)
    {
        amb.executar(amb.bo(),
                     QStringLiteral("INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, COD_PARCEIRO, DES_PARCEIRO, "
                                    "NUM_CGC_CPF, COD_ENTIDADE, DTA_EMISSAO, DTA_ENTRADA, DTA_VENCIMENTO, NUM_DOCTO, NUM_PDV, "
                                    "NUM_CUPOM_FISCAL, VAL_PARCELA, NUM_PARCELA, QTD_PARCELA, FLG_QUITADO, FLG_LEITURA_VDA, "
                                    "HRA_MOV, COD_OPERADOR, VAL_TOTAL_NF, COD_CATEGORIA) VALUES (1, 1, 0, ?, 'MARIA DA SILVA', "
                                    "'12345678909', 6, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, 'S', '11:12:13', 5, 200, 4)"),
                     {kCliente, emissao(), emissao(), hoje.addDays(t.vencimentoDias), QLatin1String(t.doc), t.cupom, t.valor,
                      t.parcela, t.quantidade, t.quitado ? QStringLiteral("S") : QStringLiteral("N")});
    }
    void pagamento(const PagamentoFrente& p)
    {
        if (amb.contar(amb.mov(), QStringLiteral("SELECT COUNT(*) FROM titulos WHERE codcliente = ? AND nrodocumento = ?"),
                       {kCliente, QLatin1String(p.doc)})
            == 0)
            amb.executar(amb.mov(), QStringLiteral("INSERT INTO titulos (codcliente, nrodocumento, dtemissao, valor, juros, "
                                                   "valorrecebido, status) VALUES (?, ?, ?, ?, ?, 0, ?)"),
                         {kCliente, QLatin1String(p.doc), emissao(), p.valorTitulo, p.juros, QLatin1String(p.status)});
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO receb_diversos (nroloja, Pdv, dataproc, NroCupom, Item, codcliente, "
                                               "barras, Valor, valor_doc, desconto, dtvencimento, codreceb, confirmada) VALUES "
                                               "(1, '001', ?, ?, ?, ?, ?, ?, ?, 0, ?, 4, 1)"),
                     {hoje, QLatin1String(p.nrocupom), p.item, kCliente, QLatin1String(p.doc), p.pago, p.valorDoc,
                      hoje.addDays(5)});
    }
    // Title 1001 paid in full, title 1003 paid 60.00 of 100.00.
    void totalEParcial()
    {
        titulo({"1001", 1, 1, 100.00, 10, 1001});
        titulo({"1003", 1, 1, 100.00, 5, 1003});
        pagamento({"000101", 1, "1001", 100, 0, "R", 100, 100});
        pagamento({"000103", 1, "1003", 100, 0, "P", 60, 100});
    }
    // One cycle, carried by a new receipt (the payments are carried with any receipt).
    void ciclo()
    {
        cupom(QStringLiteral("%1").arg(++m_recibo, 6, 10, QLatin1Char('0')));
        s->TimerMainTimer();
    }
    int naoLidos() { return amb.contar(amb.mov(), QStringLiteral("SELECT COUNT(*) FROM receb_diversos WHERE lvretaguarda <> 1")); }
    int bordero()
    {
        return amb.contar(amb.bo(), QStringLiteral("SELECT PROXIMO_VALOR FROM TAB_PROXIMO_CODIGO WHERE CAMPO = 'COD_BORDERO'"));
    }
    // A date as days from today ("h+10", "h"), "-" when null.
    QString dia(const QVariant& v) const
    {
        if (v.isNull())
            return QStringLiteral("-");
        const qint64 d = hoje.daysTo(v.toDate());
        return d == 0 ? QStringLiteral("h") : QStringLiteral("h%1%2").arg(d > 0 ? QStringLiteral("+") : QString()).arg(d);
    }
    // Each title of the customer: "doc parcela/qtd value settled settled-on paid-on interest
    // bordero due kind(Q settled at the till, R remainder, - other) type".
    QStringList fluxo()
    {
        QSqlQuery q(amb.bo());
        EXPECT_TRUE(q.exec(QStringLiteral(
            "SELECT NUM_DOCTO, NUM_PARCELA, QTD_PARCELA, VAL_PARCELA, FLG_QUITADO, DTA_QUITADA, DTA_PGTO, VAL_JUROS, "
            "NUM_BORDERO, DTA_VENCIMENTO, DES_OBSERVACAO, COD_TIPO FROM TAB_FLUXO ORDER BY NUM_DOCTO, NUM_PARCELA")));
        QStringList r;
        while (q.next()) {
            const QString obs = q.value(10).toString();
            const QString tipoObs = obs == QStringLiteral("Titulo Quitado Parcialmente no PDV") ? QStringLiteral("Q")
                                    : obs == QStringLiteral("Título Gerado Apartir De Uma Quitação Parcial Feita No PDV.")
                                        ? QStringLiteral("R")
                                        : QStringLiteral("-");
            r << QStringLiteral("%1 %2/%3 %4 %5 %6 %7 %8 %9 %10 %11 %12")
                     .arg(q.value(0).toString())
                     .arg(q.value(1).toInt())
                     .arg(q.value(2).toInt())
                     .arg(q.value(3).toDouble(), 0, 'f', 2)
                     .arg(q.value(4).toString().trimmed(), dia(q.value(5)), dia(q.value(6)))
                     .arg(q.value(7).isNull() ? QStringLiteral("-") : QString::number(q.value(7).toDouble(), 'f', 2))
                     .arg(q.value(8).toInt())
                     .arg(dia(q.value(9)), tipoObs)
                     .arg(q.value(11).isNull() ? QStringLiteral("-") : q.value(11).toString());
        }
        return r;
    }
    // The remainder title's copy of its title's data: "partner name document entity
    // emission entry receipt terminal time operator total category import payment-form".
    QString copiaRestante(const QString& doc)
    {
        QSqlQuery q(amb.bo());
        q.prepare(QStringLiteral("SELECT COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, COD_PARCEIRO, DES_PARCEIRO, NUM_CGC_CPF, "
                                 "COD_ENTIDADE, DTA_EMISSAO, DTA_ENTRADA, NUM_CUPOM_FISCAL, NUM_PDV, HRA_MOV, COD_OPERADOR, "
                                 "VAL_TOTAL_NF, COD_CATEGORIA, FLG_IMPORT, NUM_FORMA_PGTO_PDV, FLG_LEITURA_VDA FROM TAB_FLUXO "
                                 "WHERE NUM_DOCTO = ?"));
        q.addBindValue(doc);
        EXPECT_TRUE(q.exec());
        if (!q.next())
            return {};
        QStringList r;
        for (int i = 0; i < 18; ++i)
            r << (q.value(i).metaType().id() == QMetaType::QDate ? dia(q.value(i)) : q.value(i).toString().trimmed());
        return r.join(QLatin1Char(' '));
    }

private:
    int m_recibo = 0;
};

std::string texto(const QStringList& l) { return l.join(QStringLiteral(" | ")).toStdString(); }

// Titles, payments and what the back office holds after one cycle.
const TituloRetaguarda kTitulos[] = {
    {"1001", 1, 1, 100.00, 10, 1001},
    {"1002", 1, 1, 50.00, 10, 1002},
    {"1003", 1, 1, 100.00, 5, 1003},
    {"1004", 1, 1, 100.00, -10, 1004},
    // Two open instalments with equal value and document.
    {"1005", 1, 2, 80.00, 10, 1005},
    {"1005", 2, 2, 80.00, 40, 1005},
    {"1007", 1, 1, 100.00, 10, 1007},
    // Receipt 2001: its first instalment, and the remainder of an earlier partial payment.
    {"2001", 1, 2, 40.00, 20, 2001},
    {"P2001", 2, 2, 40.00, 20, 2001},
};
const PagamentoFrente kPagamentos[] = {
    // A document that is no receipt number once its P is gone (no title by value and
    // document): first of all, it blocks nothing.
    {"000050", 1, "P300/2", 100, 0, "P", 10, 100},
    // Settled in full ("R", paid = due): the document value.
    {"000101", 1, "1001", 100, 0, "R", 100, 100},
    // Paid = title + interest: in full, the value paid less the interest.
    {"000102", 1, "1002", 50, 2.5, "P", 52.5, 50},
    // 60.00 of 100.00: settled at 60.00, 40.00 left, due on the old due date.
    {"000103", 1, "1003", 100, 0, "P", 60, 100},
    // 60.01 of 100.00 past due: 39.99 left, due on the payment date.
    {"000104", 1, "1004", 100, 0, "P", 60.01, 100},
    // One payment for one of the twins: the one found (highest instalment) only.
    {"000105", 1, "1005", 80, 0, "R", 80, 80},
    // No such title in the back office.
    {"000106", 1, "1006", 30, 0, "R", 30, 30},
    // Paid less than due, in a state that is neither "R" nor "P": nothing to settle.
    {"000107", 1, "1007", 100, 0, "A", 20, 100},
    // A second partial payment on a remainder, whose document value is not its value:
    // found by receipt number (2001) once the P is removed.
    {"000108", 1, "P2001", 40, 0, "P", 15, 100},
};
// Title 1001 settled in full with bordero 11, title 1003 in part with the bordero given
// and its remainder.
const QString k1001Quitado = QStringLiteral("1001 1/1 100.00 S h h 0.00 11 h+10 Q -");
QString quitado1003(int bordero) { return QStringLiteral("1003 1/2 60.00 S h h 0.00 %1 h+5 Q -").arg(bordero); }
const QString kRestante1003 = QStringLiteral("P1003 2/2 40.00 N - - - 0 h+5 R 3");

const QStringList kEsperado{
    k1001Quitado,
    QStringLiteral("1002 1/1 50.00 S h h 2.50 12 h+10 Q -"),
    quitado1003(13),
    QStringLiteral("1004 1/2 60.01 S h h 0.00 14 h-10 Q -"),
    QStringLiteral("1005 1/2 80.00 N - - - 0 h+10 - -"),
    QStringLiteral("1005 2/2 80.00 S h h 0.00 15 h+40 Q -"),
    QStringLiteral("1007 1/1 100.00 N - - - 0 h+10 - -"),
    QStringLiteral("2001 1/2 40.00 N - - - 0 h+20 - -"),
    kRestante1003,
    QStringLiteral("P1004 2/2 39.99 N - - - 0 h R 3"),
    QStringLiteral("P2001 2/3 15.00 S h h 0.00 16 h+20 Q -"),
    QStringLiteral("PP2001 3/3 25.00 N - - - 0 h+20 R 3"),
};

}  // namespace

TEST(Recebimentos, BuscaDoTituloEmCadaTipoDeBanco)
{
    const QString colunas = QStringLiteral(
        "NUM_REGISTRO, COD_LOJA, TIPO_PARCEIRO, TIPO_CONTA, COD_PARCEIRO, DES_PARCEIRO, NUM_CGC_CPF, DTA_ENTRADA, DTA_EMISSAO, "
        "DTA_VENCIMENTO, VAL_PARCELA, NUM_PARCELA, QTD_PARCELA, COD_BANCO, NUM_DOCTO, FLG_QUITADO, DTA_QUITADA, COD_CONVENIO, "
        "COD_ENTIDADE, COD_BANCO_PGTO, DES_CC, NUM_PDV, NUM_NF, NUM_SERIE_NF, VAL_TOTAL_NF, NUM_CONDICAO, COD_CONDICAO, "
        "COD_CATEGORIA, COD_SUBCATEGORIA, VAL_JUROS, FLG_LEITURA_VDA, DES_USUARIO_QUIT, NUM_CUPOM_FISCAL, COD_CHAVE_CTB, "
        "COD_OPERADOR, COD_ENTIDADE_PDV, COD_TIPO, FLG_IMPORT, VAL_TESOURARIA, HRA_MOV, COD_CHAVE");
    const QString de = QStringLiteral("FROM TAB_FLUXO WHERE TIPO_CONTA = 1 AND TIPO_PARCEIRO = 0 AND COD_PARCEIRO = :COD_PARCEIRO "
                                      "AND DTA_EMISSAO = :DTA_EMISSAO AND ");
    const QString porValor = QStringLiteral("VAL_PARCELA = :VAL_PARCELA AND NUM_DOCTO = :NUM_DOCTO");
    const QString porCupom = QStringLiteral("NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL");
    const QString aberto = QStringLiteral(" AND FLG_QUITADO = 'N'");
    const struct {
        int bd, tipo;
        QString esperado;
    } casos[] = {
        {BdFirebird, 0, QStringLiteral("SELECT FIRST 1 ") + colunas + QLatin1Char(' ') + de + porValor + aberto
                            + QStringLiteral(" ORDER BY NUM_PARCELA DESC")},
        {BdSqlServer, 1, QStringLiteral("SELECT TOP 1 ") + colunas + QLatin1Char(' ') + de + porCupom + aberto
                             + QStringLiteral(" ORDER BY NUM_PARCELA DESC")},
        // Oracle numbers its rows before ordering them: the order goes inside, so the
        // title found is the same as on the other kinds (the highest instalment).
        {BdOracle, 0, QStringLiteral("SELECT * FROM (SELECT ") + colunas + QLatin1Char(' ') + de + porValor + aberto
                          + QStringLiteral(" ORDER BY NUM_PARCELA DESC NULLS LAST) WHERE ROWNUM = 1")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.bd);
        const ConsultasTitulo t = textosBuscaTitulo(1, c.tipo, Dialeto(c.bd));
        EXPECT_EQ(t.busca, c.esperado);
        // The settlement touches the row found, whatever else shares its value and document.
        EXPECT_TRUE(t.quitacaoParcial.endsWith(QStringLiteral("AND NUM_REGISTRO = :NUM_REGISTRO")));
        EXPECT_TRUE(t.quitacaoParcial.contains(c.tipo == 0 ? porValor : porCupom));
        EXPECT_TRUE(textosBuscaTitulo(0, c.tipo, Dialeto(c.bd)).quitacaoParcial.isEmpty());
    }
    EXPECT_TRUE(textoQuitacaoTotal().endsWith(QStringLiteral("AND NUM_REGISTRO = :NUM_REGISTRO")));
}

TEST(Recebimentos, QuitacoesTotaisParciaisETitulosNaoEncontrados)
{
    DRAVO_EXIGE_BANCOS();
    LojaRecebimentos l;
    for (const auto& t : kTitulos)
        l.titulo(t);
    for (const auto& p : kPagamentos)
        l.pagamento(p);
    // Another store's payment in the same point-of-sale database: not this service's.
    l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO receb_diversos (nroloja, Pdv, dataproc, NroCupom, Item, codcliente, "
                                               "barras, Valor, valor_doc, codreceb, confirmada) VALUES (2, '001', ?, '000900', 1, "
                                               "?, '1007', 100, 100, 4, 1)"),
                   {l.hoje, kCliente});
    l.ciclo();

    EXPECT_EQ(l.fluxo(), kEsperado) << texto(l.fluxo());
    // One bordero per settlement, the counter advanced as many times.
    EXPECT_EQ(l.bordero(), 16);
    EXPECT_EQ(l.naoLidos(), 1);  // the other store's
    // The remainder copies its title (store served, partner, document, entity, dates,
    // receipt, terminal, time, operator, total, category); never imported, paid at the till.
    EXPECT_EQ(l.copiaRestante(QStringLiteral("P1003")).toStdString(),
              "1 1 0 50 MARIA DA SILVA 12345678909 6 h-40 h-40 1003 1 11:12:13.000 5 200 4 N S S");

    // Told, each with the payment's own date, terminal and receipt.
    const struct {
        const char* titulo;
        int tipo, cupom;
    } avisos[] = {
        {"Erro no PROCESSANDO RECEBIMENTO PDV.", 4, 50},
        {"TÍTULO NÃO ENCONTRADO NO PRAXAL", 1, 106},
        {"RECEBIMENTO NÃO QUITADO NO PRAXAL", 1, 107},
    };
    ASSERT_EQ(l.porta.ocorrencias.size(), std::size(avisos)) << l.listaTitulos().toStdString();
    for (qsizetype i = 0; i < l.porta.ocorrencias.size(); ++i) {
        const OcorrenciaInfo& o = l.porta.ocorrencias[i];
        SCOPED_TRACE(avisos[i].titulo);
        EXPECT_EQ(o.titulo, QString::fromUtf8(avisos[i].titulo));
        EXPECT_EQ(o.tipo, avisos[i].tipo);
        EXPECT_EQ(o.dataCupom, l.hoje);
        EXPECT_EQ(o.pdv, 1);
        EXPECT_EQ(o.cupom, avisos[i].cupom);
        EXPECT_TRUE(o.gravada);
    }
    EXPECT_TRUE(l.porta.ocorrencias[0].excecao.contains(QStringLiteral("'300/2'"))) << l.porta.ocorrencias[0].excecao.toStdString();
    EXPECT_TRUE(l.porta.ocorrencias[1].texto.contains(QStringLiteral("Documento: 1006"))) << l.porta.ocorrencias[1].texto.toStdString();

    // Every payment read again (read marks lost): nothing is settled twice, no bordero taken.
    l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE receb_diversos SET lvretaguarda = 0 WHERE nroloja = 1"));
    l.ciclo();
    EXPECT_EQ(l.fluxo(), kEsperado) << texto(l.fluxo());
    EXPECT_EQ(l.bordero(), 16);
    EXPECT_EQ(l.naoLidos(), 1);
}

TEST(Recebimentos, PagamentosIguaisQuitamUmTituloCadaUmUmaVez)
{
    DRAVO_EXIGE_BANCOS();
    LojaRecebimentos l;
    l.titulo({"3001", 1, 2, 70.00, 10, 601});
    l.titulo({"3001", 2, 2, 70.00, 40, 601});
    // Two equal payments the same day, at two terminals' receipts: one twin each.
    l.pagamento({"000201", 1, "3001", 70, 0, "R", 70, 70});
    l.pagamento({"000202", 1, "3001", 70, 0, "R", 70, 70});
    l.ciclo();
    const QStringList ambos{QStringLiteral("3001 1/2 70.00 S h h 0.00 12 h+10 Q -"),
                            QStringLiteral("3001 2/2 70.00 S h h 0.00 11 h+40 Q -")};
    EXPECT_EQ(l.fluxo(), ambos) << texto(l.fluxo());
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << l.listaTitulos().toStdString();

    // Read again, both: nothing more. A third equal payment finds no open title left.
    l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE receb_diversos SET lvretaguarda = 0"));
    l.pagamento({"000203", 1, "3001", 70, 0, "R", 70, 70});
    l.ciclo();
    EXPECT_EQ(l.fluxo(), ambos) << texto(l.fluxo());
    EXPECT_EQ(l.bordero(), 12);
    EXPECT_EQ(l.naoLidos(), 0);
    EXPECT_EQ(l.listaTitulos().toStdString(), "TÍTULO NÃO ENCONTRADO NO PRAXAL");
}

TEST(Recebimentos, FalhaDeUmPagamentoEsperaSozinhaERegistradaUmaVez)
{
    DRAVO_EXIGE_BANCOS();
    LojaRecebimentos l;
    l.totalEParcial();
    l.titulo({"1005", 1, 1, 80.00, 10, 1005});
    l.pagamento({"000105", 1, "1005", 80, 0, "R", 80, 80});
    // The remainder of the partial payment is refused twice: its whole settlement goes
    // back (title, bordero) and waits; the payments after it go on.
    l.falha(QStringLiteral("TAB_FLUXO"), 2);
    l.ciclo();
    EXPECT_EQ(l.fluxo(), (QStringList{k1001Quitado, QStringLiteral("1003 1/1 100.00 N - - - 0 h+5 - -"),
                                        QStringLiteral("1005 1/1 80.00 S h h 0.00 12 h+10 Q -")}))
        << texto(l.fluxo());
    EXPECT_EQ(l.bordero(), 12);
    EXPECT_EQ(l.naoLidos(), 1);
    const QString erro = QStringLiteral("Erro no PROCESSANDO RECEBIMENTO PDV.");
    ASSERT_EQ(l.titulos().filter(erro).size(), 1) << l.listaTitulos().toStdString();
    const OcorrenciaInfo o = *std::find_if(l.porta.ocorrencias.cbegin(), l.porta.ocorrencias.cend(),
                                           [&](const OcorrenciaInfo& i) { return i.titulo == erro; });
    EXPECT_EQ(o.tipo, 2);
    EXPECT_EQ(o.cupom, 103);
    EXPECT_EQ(o.dataCupom, l.hoje);
    EXPECT_EQ(o.texto, QStringLiteral("PROCESSANDO RECEBIMENTO PDV: , Valor Parcela: 0"));
    EXPECT_TRUE(o.excecao.contains(QStringLiteral("Falha programada"))) << o.excecao.toStdString();

    // Refused alike again: not told again. Then carried.
    l.ciclo();
    EXPECT_EQ(l.naoLidos(), 1);
    EXPECT_EQ(l.titulos().filter(erro).size(), 1) << l.listaTitulos().toStdString();
    l.ciclo();
    EXPECT_EQ(l.naoLidos(), 0);
    EXPECT_EQ(l.fluxo(), (QStringList{k1001Quitado, quitado1003(13), QStringLiteral("1005 1/1 80.00 S h h 0.00 12 h+10 Q -"),
                                      kRestante1003}))
        << texto(l.fluxo());
    EXPECT_EQ(l.bordero(), 13);
}

namespace {

// A full and a partial payment, a server stopped in the middle of the partial one's
// settlement and started again while the service waits: both titles end settled once.
void quitarComQueda(LojaRecebimentos& l, const QString& traco, const std::function<void()>& parar,
                    const std::function<void()>& iniciar, const std::function<void()>& reabrirTeste)
{
    l.totalEParcial();
    l.s->intervaloReconexaoMs = 300;
    const auto esgotou = limitarReconexao(*l.s);
    {
        Queda queda(l, traco, parar, iniciar);
        l.ciclo();
        ASSERT_TRUE(queda.caiu()) << "trace not met: " << traco.toStdString();
    }
    ASSERT_FALSE(esgotou()) << "the service did not get back to its server within 30 s of the outage";
    reabrirTeste();
    l.ciclo();
    l.ciclo();
    // Read again after the outage, the partial payment finds its title settled (and does
    // not take the remainder, of the same receipt, for its title).
    EXPECT_TRUE(l.titulos().filter(QStringLiteral("TÍTULO NÃO ENCONTRADO NO PRAXAL")).isEmpty()) << l.listaTitulos().toStdString();
    EXPECT_EQ(l.fluxo(), (QStringList{k1001Quitado, quitado1003(12), kRestante1003}))
        << texto(l.fluxo());
    EXPECT_EQ(l.bordero(), 12);
    EXPECT_EQ(l.naoLidos(), 0);
}

}  // namespace

TEST(Recebimentos, QuedaDeCadaServidorNoMeioDaQuitacao)
{
    DRAVO_EXIGE_BANCOS();
    if (!servidoresPropriosDisponiveis())
        DRAVO_SEM_SERVIDORES("DRAVO_TEST_FB_ROOT não definido: rode pelo scripts/test");
    {
        SCOPED_TRACE("retaguarda: antes de confirmar a quitação parcial e o título restante");
        ServidorFirebirdProprio retaguarda;
        NaRetaguardaPropria<LojaRecebimentos> l(retaguarda);
        quitarComQueda(
            l, QStringLiteral("421 -  ProcessaRecebimento"), [&] { retaguarda.parar(); }, [&] { retaguarda.iniciar(); },
            [&] { reabrir(l.amb.bo()); });
    }
    {
        SCOPED_TRACE("ponto de venda: quitação confirmada, antes da marca de lido");
        ServidorMariaDbProprio frente;
        std::unique_ptr<LojaRecebimentos> l;
        {
            const FrentePropria ambiente(frente);
            l = std::make_unique<LojaRecebimentos>();
        }
        const QString traco = QStringLiteral("57 -  ProcessaRecebimento DATA %1 1 0 000103 001 1")
                                  .arg(l->hoje.toString(QStringLiteral("dd/MM/yyyy")));
        quitarComQueda(
            *l, traco, [&] { frente.parar(); }, [&] { frente.iniciar(); },
            [&] {
                reabrir(l->amb.mov());
                reabrir(l->amb.ctl());
            });
    }
}
