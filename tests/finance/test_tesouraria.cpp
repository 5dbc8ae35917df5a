// The store's cash-register ledger (TAB_CAIXA_MOV_TEMP) through real cycles: the movement
// of each payment method and the change of a receipt, cancellations, the terminal
// openings, closings and reinforcements with their read marks, and the back office's
// refusals.

#include "loja_online.h"

#include "service/core/quadro_passos.h"
#include "service/data/dialeto.h"
#include "service/finance/fechamento.h"
#include "service/finance/instalacao.h"
#include "service/finance/pagamentos.h"
#include "service/finance/tesouraria.h"
#include "service/sales/instalacao.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace dravo;
using namespace dravo::teste;

namespace {

// The sales steps and the treasury alone (no payment lines or receivables), so that what
// TAB_CAIXA_MOV_TEMP holds comes from the treasury only; the closings at the end of each
// cycle as the service has them.
void instalarTesourariaSo(QuadroPassos& q, Contexto& s)
{
    instalarVendas(q, s);
    EstadoPagamentos& estado = q.manter(std::make_unique<EstadoPagamentos>());
    q.aoIniciarCupom([&estado](const CupomEmCurso&) { estado.novoCupom(); });
    instalarTesouraria(q, s, estado);
    instalarFechamento(q, s);
}

OpcoesLojaOnline soTesouraria(int nrolojaFrente = 1)
{
    OpcoesLojaOnline o;
    o.nrolojaFrente = nrolojaFrente;
    o.instalar = instalarTesourariaSo;
    return o;
}

// Movement types, entities and payment methods: cash "01" (entity 10), cheque "02" (20),
// card "03" (30), voucher "07" (70, change given as a point-of-sale voucher) and "08"
// (80, change given as change).
void semear(LojaOnline& l)
{
    for (const auto& [tipo, status] : {std::pair{3, "S"}, {11, "N"}, {21, "S"}, {23, "S"}, {24, "N"}, {70, "S"},
                                       {80, "S"}, {90, "S"}, {91, "S"}})
        l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, STATUS_TIPO) VALUES (?, ?)"),
                       {tipo, QLatin1String(status)});
    for (const auto& [entidade, tipo, tecla] :
         {std::tuple{10, 0, "01"}, {20, 2, "02"}, {30, 1, "03"}, {70, 7, "07"}, {80, 7, "08"}})
        l.entidadeLoja(entidade, tipo, QLatin1String(tecla));
    for (int codigo : {1, 2, 3, 7, 8})
        l.meiospagto(codigo, codigo, codigo == 7);
}

// Each movement as "receipt seq type status value entity change-kind", in a fixed order.
QStringList movimentos(LojaOnline& l)
{
    QSqlQuery q(l.amb.bo());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT NUM_CUPOM_FISCAL, NUM_SEQ, COD_TIPO, STATUS_MOV, VALOR_MOV, COD_ENTIDADE, "
                                      "NUM_TIPO_TROCO FROM TAB_CAIXA_MOV_TEMP ORDER BY NUM_CUPOM_FISCAL, COD_TIPO, NUM_SEQ")));
    QStringList r;
    while (q.next())
        r << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                 .arg(q.value(0).toInt())
                 .arg(q.value(1).toInt())
                 .arg(q.value(2).toInt())
                 .arg(q.value(3).toString().trimmed())
                 .arg(q.value(4).toDouble(), 0, 'f', 2)
                 .arg(q.value(5).toInt())
                 .arg(q.value(6).toInt());
    return r;
}

QString linhas(const QStringList& l) { return l.join(QStringLiteral(" | ")); }

}  // namespace

TEST(Tesouraria, EntidadeDaTeclaEmCadaTipoDeBanco)
{
    const QString de = QStringLiteral(
        "FROM TAB_ENTIDADE_LOJA inner join TAB_ENTIDADE on TAB_ENTIDADE.cod_entidade = TAB_ENTIDADE_LOJA.cod_entidade "
        "WHERE TAB_ENTIDADE_LOJA.COD_LOJA = :COD_LOJA AND TAB_ENTIDADE_LOJA.DES_TECLA = :DES_TECLA");
    const QString colunas = QStringLiteral("TAB_ENTIDADE_LOJA.COD_ENTIDADE, tab_entidade.num_tipo ");
    EXPECT_EQ(consultaEntidadeSangria(Dialeto(BdFirebird)), QStringLiteral("SELECT FIRST 1 ") + colunas + de);
    EXPECT_EQ(consultaEntidadeSangria(Dialeto(BdInterbase)), QStringLiteral("SELECT FIRST 1 ") + colunas + de);
    // SQL Server has no FIRST: its own form, or every look-up of a key fails there.
    EXPECT_EQ(consultaEntidadeSangria(Dialeto(BdSqlServer)), QStringLiteral("SELECT TOP 1 ") + colunas + de);
    EXPECT_EQ(consultaEntidadeSangria(Dialeto(BdOracle)), QStringLiteral("SELECT ") + colunas + de + QStringLiteral(" AND ROWNUM = 1"));
}

TEST(Tesouraria, RecusasQueNaoSeRegistram)
{
    const struct {
        const char* mensagem;
        bool tolerada;
    } casos[] = {
        {"Não é possível inserir, tesouraria já conferida (loja 1, caixa 1, data 2024-07-15).", true},
        {"tesouraria já conferida", true},
        {"violation of PRIMARY or UNIQUE KEY constraint \"UK_CAIXA_MOV_TEMP\" on table \"TAB_CAIXA_MOV_TEMP\"", true},
        {"Movimento já existe", true},
        {"Caixa CONFERIDO pela tesouraria", true},
        // The words as written: other cases, the table's name alone and plain failures are recorded.
        {"REGISTRO EXISTE", false},
        {"caixa conferido", false},
        {"Falha programada na inclusão (TAB_CAIXA_MOV_TEMP).", false},
        {"Unable to complete network request to host", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(recusaToleradaTesouraria(QString::fromUtf8(c.mensagem)), c.tolerada) << c.mensagem;
}

TEST(Tesouraria, UmMovimentoPorMeioETrocoNaUltimaLinha)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l(soTesouraria());
    semear(l);
    const auto receipt = [&](const char* numero, int tipo, double total, double troco) {
        l.cupom(QLatin1String(numero), tipo);
        l.totalCupom(QLatin1String(numero), total, troco);
    };
    // 1: cash, 55.00 paid for 50.00 (line change 5.00).
    receipt("000001", 1, 50, 5);
    l.fpagtoCupom(QStringLiteral("000001"), 1, 1, 55, 500);
    // 2: card alone: nothing for the cash register.
    receipt("000002", 1, 30, 0);
    l.fpagtoCupom(QStringLiteral("000002"), 1, 3, 30);
    // 3: cash and card with change: the change goes with the last line (the card's).
    receipt("000003", 1, 80, 5);
    l.fpagtoCupom(QStringLiteral("000003"), 1, 1, 55, 500);
    l.fpagtoCupom(QStringLiteral("000003"), 2, 3, 30);
    // 4: change given as a point-of-sale voucher: no change movement; the voucher itself
    // is carried by the voucher transfer (the store's highest voucher key, 08, whose
    // method is no voucher method: change proper, kind 2).
    receipt("000004", 1, 50, 5);
    l.fpagtoCupom(QStringLiteral("000004"), 1, 1, 55, 500);
    l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO contravale (nroloja, pdv, dataproc, nrocupom, valor) VALUES "
                                               "(1, '001', ?, '000004', 5)"),
                   {l.hoje});
    // 5 and 6: voucher entity with the line's change: type 95 for a voucher method,
    // else change proper (99, kind 2).
    receipt("000005", 1, 20, 0);
    l.fpagtoCupom(QStringLiteral("000005"), 1, 7, 25, 500);
    receipt("000006", 1, 20, 0);
    l.fpagtoCupom(QStringLiteral("000006"), 1, 8, 25, 500);
    // 7: operation 9 (91): the amount less the line's change.
    receipt("000007", 9, 40, 0);
    l.fpagtoCupom(QStringLiteral("000007"), 1, 1, 50, 1000);
    // 8: an operation the back office does not know (7): nothing.
    receipt("000008", 7, 10, 0);
    l.fpagtoCupom(QStringLiteral("000008"), 1, 1, 10);
    // 9: cheque sale: nothing for the cash register.
    receipt("000009", 1, 10, 0);
    l.fpagtoCupom(QStringLiteral("000009"), 1, 2, 10);

    l.s->TimerMainTimer();
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    for (const char* n : {"000001", "000002", "000003", "000004", "000005", "000006", "000007", "000008", "000009"})
        EXPECT_EQ(l.lido(QLatin1String(n)), 1) << n;
    const QStringList esperado{
        QStringLiteral("1 1 3 S 55.00 10 0"),  QStringLiteral("1 99 99 N 5.00 10 0"),
        QStringLiteral("3 1 3 S 55.00 10 0"),  QStringLiteral("3 99 99 N 5.00 30 0"),
        QStringLiteral("4 1 3 S 55.00 10 0"),  QStringLiteral("4 99 99 N 5.00 80 2"),
        QStringLiteral("5 1 3 S 25.00 70 0"),  QStringLiteral("5 99 95 N 5.00 70 0"),
        QStringLiteral("6 1 3 S 25.00 80 0"),  QStringLiteral("6 99 99 N 5.00 80 2"),
        QStringLiteral("7 1 91 S 40.00 10 0"),
    };
    EXPECT_EQ(movimentos(l), esperado) << linhas(movimentos(l)).toStdString();

    // The rest of the movement row: store, terminal, date, operator, time, online flag.
    QSqlQuery q(l.amb.bo());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COD_LOJA, COD_CAIXA, DTA_MOV, COD_OPERADOR, HRA_MOV, STATUS_ONLINE FROM "
                                      "TAB_CAIXA_MOV_TEMP WHERE NUM_CUPOM_FISCAL = 1 AND NUM_SEQ = 1")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toDate(), l.hoje);
    EXPECT_EQ(q.value(3).toInt(), 5);
    EXPECT_EQ(q.value(4).toTime(), QTime(10, 30, 15));
    EXPECT_EQ(q.value(5).toString().trimmed(), QStringLiteral("S"));

    // Nothing is written twice by a later cycle.
    l.s->TimerMainTimer();
    EXPECT_EQ(movimentos(l), esperado);
}

TEST(Tesouraria, CancelamentoComOsValoresDoCupomCancelado)
{
    DRAVO_EXIGE_BANCOS();
    // The point of sale numbers the store 7, the back office 1: the cancelled receipt is
    // looked for with the point of sale's number.
    LojaOnline l(soTesouraria(7));
    semear(l);
    l.cupom(QStringLiteral("000001"));
    l.totalCupom(QStringLiteral("000001"), 40);
    l.fpagtoCupom(QStringLiteral("000001"), 1, 1, 40);
    l.s->TimerMainTimer();
    ASSERT_EQ(movimentos(l), QStringList{QStringLiteral("1 1 3 S 40.00 10 0")}) << l.listaTitulos().toStdString();

    // 2 cancels 1; 3 cancels a receipt the point of sale does not have.
    l.cupom(QStringLiteral("000002"), 12, 1);
    l.totalCupom(QStringLiteral("000002"), 0);
    l.fpagtoCupom(QStringLiteral("000002"), 1, 1, 0);
    l.cupom(QStringLiteral("000003"), 12, 99);
    l.totalCupom(QStringLiteral("000003"), 0);
    l.fpagtoCupom(QStringLiteral("000003"), 1, 1, 0);
    l.s->TimerMainTimer();
    EXPECT_EQ(l.lido(QStringLiteral("000002")), 1);
    EXPECT_EQ(l.lido(QStringLiteral("000003")), 1);
    // The cancelled sale's own movements go with its cancellation; the cancelling receipt
    // books the cancelled receipt's total.
    EXPECT_EQ(movimentos(l), QStringList{QStringLiteral("2 1 11 N 40.00 10 0")}) << linhas(movimentos(l)).toStdString();
    // The receipt without its cancelled receipt: left out, with a warning naming it.
    const auto avisos = std::count_if(l.porta.ocorrencias.cbegin(), l.porta.ocorrencias.cend(), [](const OcorrenciaInfo& o) {
        return o.titulo == QStringLiteral("CUPOM CANCELADO NÃO ENCONTRADO NO VEXA") && o.cupom == 3 && o.tipo == TipoAvisoFrente
               && o.texto.endsWith(QStringLiteral("Cupom cancelado: 99"));
    });
    EXPECT_EQ(avisos, 1) << l.listaTitulos().toStdString();
    // The store served is still the back office's 1.
    EXPECT_EQ(l.s->estado.CodLoja, LojaPraxal(1));
}

TEST(Tesouraria, AberturaFechamentoEReforcoUmaVezCadaEComOPrimeiroPagamento)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l(soTesouraria());
    semear(l);
    l.abertura(1, 100, QStringLiteral("000010"));
    l.fechamento(1, QStringLiteral("000020"));
    l.suprimento(QStringLiteral("000030"), 1, 50);  // its receipt has no payment rows
    l.suprimento(QStringLiteral("000030"), 2, 25);  // a second one of the same receipt is its own movement

    // A cycle whose only receipt has no payment: the opening and the reinforcement wait;
    // the closing is carried at the end of the cycle (NUM_SEQ 1).
    l.s->TimerMainTimer();
    EXPECT_EQ(l.lido(QStringLiteral("000030")), 1);
    EXPECT_EQ(l.eventoLido(QStringLiteral("aberturas"), QStringLiteral("000010")), 0);
    EXPECT_EQ(l.eventoLido(QStringLiteral("cupom_suprimentos"), QStringLiteral("000030")), 0);
    EXPECT_EQ(l.eventoLido(QStringLiteral("fechamentos"), QStringLiteral("000020")), 1);
    EXPECT_EQ(movimentos(l), QStringList{QStringLiteral("20 1 24 N 0.00 10 0")});

    // A receipt with a payment, of an operation the back office does not know: no movement
    // of its own, but the day's events go with it; the closing is not written again.
    l.cupom(QStringLiteral("000040"), 7);
    l.totalCupom(QStringLiteral("000040"), 10);
    l.fpagtoCupom(QStringLiteral("000040"), 1, 1, 10);
    l.fechamento(2, QStringLiteral("000050"));
    l.s->TimerMainTimer();
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    for (const auto& [tabela, numero] : {std::pair{"aberturas", "000010"}, {"fechamentos", "000020"},
                                         {"fechamentos", "000050"}, {"cupom_suprimentos", "000030"}})
        EXPECT_EQ(l.eventoLido(QLatin1String(tabela), QLatin1String(numero)), 1) << tabela << numero;
    const QStringList esperado{QStringLiteral("10 10 23 S 100.00 10 0"), QStringLiteral("20 1 24 N 0.00 10 0"),
                               QStringLiteral("30 1 21 S 50.00 10 0"), QStringLiteral("30 2 21 S 25.00 10 0"),
                               QStringLiteral("50 50 24 N 0.00 10 0")};
    EXPECT_EQ(movimentos(l), esperado) << linhas(movimentos(l)).toStdString();
    EXPECT_EQ(l.amb.valor(l.amb.bo(), QStringLiteral("SELECT HRA_MOV FROM TAB_CAIXA_MOV_TEMP WHERE COD_TIPO = 23")).toTime(),
              QTime(7, 0, 5));
    EXPECT_EQ(l.amb.valor(l.amb.bo(), QStringLiteral("SELECT HRA_MOV FROM TAB_CAIXA_MOV_TEMP WHERE COD_TIPO = 21")).toTime(),
              QTime(9, 15, 20));

    // The next receipt repeats none of them.
    l.cupom(QStringLiteral("000060"));
    l.totalCupom(QStringLiteral("000060"), 10);
    l.fpagtoCupom(QStringLiteral("000060"), 1, 1, 10);
    l.s->TimerMainTimer();
    EXPECT_EQ(movimentos(l), QStringList(esperado) << QStringLiteral("60 1 3 S 10.00 10 0"));
}

TEST(Tesouraria, SemEntidadeDeDinheiroAberturaComUmEReforcoComZero)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l(soTesouraria());
    semear(l);
    l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_ENTIDADE SET NUM_TIPO = 9 WHERE COD_ENTIDADE = 10"));
    l.abertura(1, 80, QStringLiteral("000010"));
    l.suprimento(QStringLiteral("000030"), 1, 20);
    l.cupom(QStringLiteral("000040"));
    l.totalCupom(QStringLiteral("000040"), 10);
    l.fpagtoCupom(QStringLiteral("000040"), 1, 1, 10);
    l.s->TimerMainTimer();
    EXPECT_EQ(movimentos(l), (QStringList{QStringLiteral("10 10 23 S 80.00 1 0"), QStringLiteral("30 1 21 S 20.00 0 0"),
                                          QStringLiteral("40 1 3 S 10.00 10 0")}))
        << linhas(movimentos(l)).toStdString();
}

TEST(Tesouraria, RecusasDaRetaguarda)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l(soTesouraria());
    semear(l);

    // The sale movement is there already (a receipt read again): refused as a duplicate,
    // not recorded; the change is still written and the receipt is read.
    l.cupom(QStringLiteral("000001"));
    l.totalCupom(QStringLiteral("000001"), 50, 5);
    l.fpagtoCupom(QStringLiteral("000001"), 1, 1, 55, 500);
    l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_CAIXA_MOV_TEMP (COD_LOJA, COD_CAIXA, DTA_MOV, COD_ENTIDADE, "
                                              "COD_TIPO, STATUS_MOV, VALOR_MOV, NUM_CUPOM_FISCAL, NUM_SEQ) VALUES "
                                              "(1, 1, ?, 10, 3, 'S', 55, 1, 1)"),
                   {l.hoje});
    l.s->TimerMainTimer();
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    EXPECT_EQ(l.lido(QStringLiteral("000001")), 1);
    EXPECT_EQ(movimentos(l), (QStringList{QStringLiteral("1 1 3 S 55.00 10 0"), QStringLiteral("1 99 99 N 5.00 10 0")}));

    // A plain failure of the first insert (the sale movement): recorded, the receipt and
    // the opening stay unread; the next cycle writes each once.
    l.cupom(QStringLiteral("000002"));
    l.totalCupom(QStringLiteral("000002"), 50, 5);
    l.fpagtoCupom(QStringLiteral("000002"), 1, 1, 55, 500);
    l.falha(QStringLiteral("TAB_CAIXA_MOV_TEMP"), 1);
    l.s->TimerMainTimer();
    EXPECT_EQ(l.titulos(), QStringList{QStringLiteral("16 - ERRO AO INCLUIR FINANCEIRO ErroBancoDados")});
    EXPECT_TRUE(l.porta.ocorrencias.value(0).texto.startsWith(
        QStringLiteral("PROCESSANDO TESOURARIA!Finalizadora do tipo Dinheiro  - VALOR: 55,00  Entidade : 10")))
        << l.porta.ocorrencias.value(0).texto.toStdString();
    EXPECT_EQ(l.porta.ocorrencias.value(0).cupom, 2);
    EXPECT_EQ(l.lido(QStringLiteral("000002")), 0);
    l.s->TimerMainTimer();
    EXPECT_EQ(l.lido(QStringLiteral("000002")), 1);
    EXPECT_EQ(l.titulos().size(), 1) << l.listaTitulos().toStdString();
    EXPECT_EQ(movimentos(l).filter(QRegularExpression(QStringLiteral("^2 "))),
              (QStringList{QStringLiteral("2 1 3 S 55.00 10 0"), QStringLiteral("2 99 99 N 5.00 10 0")}));

    // An opening refused once: recorded with its own receipt number, left unread and
    // carried by the next receipt; the receipt that met it is read.
    l.abertura(2, 70, QStringLiteral("000011"));
    l.cupom(QStringLiteral("000004"));
    l.totalCupom(QStringLiteral("000004"), 10);
    l.fpagtoCupom(QStringLiteral("000004"), 1, 2, 10);  // cheque: no movement of its own, the opening is the first insert
    l.falha(QStringLiteral("TAB_CAIXA_MOV_TEMP"), 1);
    l.s->TimerMainTimer();
    EXPECT_EQ(l.lido(QStringLiteral("000004")), 1);  // the receipt's own movements are not at stake
    EXPECT_EQ(l.eventoLido(QStringLiteral("aberturas"), QStringLiteral("000011")), 0);
    ASSERT_EQ(l.titulos().size(), 2) << l.listaTitulos().toStdString();
    EXPECT_EQ(l.titulos().last(), QStringLiteral("18 - ERRO AO INCLUIR FINANCEIRO ErroBancoDados"));
    EXPECT_EQ(l.porta.ocorrencias.last().cupom, 11);
    l.cupom(QStringLiteral("000005"));
    l.totalCupom(QStringLiteral("000005"), 10);
    l.fpagtoCupom(QStringLiteral("000005"), 1, 2, 10);
    l.s->TimerMainTimer();
    EXPECT_EQ(l.eventoLido(QStringLiteral("aberturas"), QStringLiteral("000011")), 1);
    EXPECT_EQ(movimentos(l).filter(QRegularExpression(QStringLiteral("^11 "))), QStringList{QStringLiteral("11 11 23 S 70.00 10 0")});

    // The terminal's treasury of the day conferred: every movement refused, nothing
    // recorded, the receipt and the closing read without a movement.
    l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                                              "VALUES (1, 1, ?, 1)"),
                   {l.hoje});
    const QStringList antes = movimentos(l);
    l.fechamento(3, QStringLiteral("000020"));
    l.cupom(QStringLiteral("000006"));
    l.totalCupom(QStringLiteral("000006"), 50, 5);
    l.fpagtoCupom(QStringLiteral("000006"), 1, 1, 55, 500);
    l.s->TimerMainTimer();
    EXPECT_EQ(l.titulos().size(), 2) << l.listaTitulos().toStdString();
    EXPECT_EQ(l.lido(QStringLiteral("000006")), 1);
    EXPECT_EQ(l.eventoLido(QStringLiteral("fechamentos"), QStringLiteral("000020")), 1);
    EXPECT_EQ(movimentos(l), antes);
}

TEST(Tesouraria, RetiradasEValesEsperandoPassamPelaExtensaoACadaLinha)
{
    DRAVO_EXIGE_BANCOS();
    // What the treasury hands on, in order, with the read marks of the events before it.
    struct Gravadora : ExtensoesTesouraria {
        LojaOnline* l = nullptr;
        QStringList chamadas;
        void PR_ProcessaSangria(Contexto&) override
        {
            chamadas << QStringLiteral("sangria abertura=%1").arg(l->eventoLido(QStringLiteral("aberturas"), QStringLiteral("000010")));
        }
        void PR_ProcessaContaVale(Contexto&) override
        {
            chamadas << QStringLiteral("vale reforco=%1").arg(l->eventoLido(QStringLiteral("cupom_suprimentos"), QStringLiteral("000030")));
        }
    };
    auto gravadora = std::make_shared<Gravadora>();
    OpcoesLojaOnline o;
    o.instalar = [gravadora](QuadroPassos& q, Contexto& s) {
        instalarVendas(q, s);
        EstadoPagamentos& estado = q.manter(std::make_unique<EstadoPagamentos>());
        q.aoIniciarCupom([&estado](const CupomEmCurso&) { estado.novoCupom(); });
        instalarTesouraria(q, s, estado, *gravadora);
    };
    LojaOnline l(o);
    gravadora->l = &l;
    semear(l);
    // A receipt with nothing else waiting: neither transfer is called.
    l.cupom(QStringLiteral("000035"));
    l.totalCupom(QStringLiteral("000035"), 10);
    l.fpagtoCupom(QStringLiteral("000035"), 1, 1, 10);
    l.s->TimerMainTimer();
    ASSERT_EQ(l.lido(QStringLiteral("000035")), 1);
    EXPECT_EQ(gravadora->chamadas, QStringList());
    // A withdrawal and a voucher wait (the recorder leaves them waiting): both transfers
    // are called at each payment row, after the opening and the reinforcement are carried.
    l.abertura(1, 100, QStringLiteral("000010"));
    l.suprimento(QStringLiteral("000030"), 1, 50);
    l.amb.retirada(l.hoje, 1, QStringLiteral("000031"), QStringLiteral("5"), {{1, 20}}, false, QStringLiteral("10:02:00"));
    l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO contravale (nroloja, pdv, dataproc, nrocupom, operador, "
                                               "horaminseg, valor) VALUES (1, '001', ?, '000032', '5', '10:03:00', 5)"),
                   {l.hoje});
    l.cupom(QStringLiteral("000040"));
    l.totalCupom(QStringLiteral("000040"), 40);
    l.fpagtoCupom(QStringLiteral("000040"), 1, 1, 10);
    l.fpagtoCupom(QStringLiteral("000040"), 2, 3, 30);
    l.s->TimerMainTimer();
    EXPECT_EQ(gravadora->chamadas, (QStringList{QStringLiteral("sangria abertura=1"), QStringLiteral("vale reforco=1"),
                                                QStringLiteral("sangria abertura=1"), QStringLiteral("vale reforco=1")}));
}

TEST(Tesouraria, ContinuaASequenciaETipoDoFinanceiro)
{
    DRAVO_EXIGE_BANCOS();
    // The receivables of each receipt leave two numbers of the finance sequence used and a
    // non-cash type behind; the treasury goes on from there.
    OpcoesLojaOnline o;
    o.instalar = [](QuadroPassos& q, Contexto& s) {
        instalarVendas(q, s);
        EstadoPagamentos& estado = q.manter(std::make_unique<EstadoPagamentos>());
        q.aoIniciarCupom([&estado](const CupomEmCurso&) { estado.novoCupom(); });
        q.registrar(PassoCupom::Financeiro, [&estado](CupomEmCurso&) {
            estado.vNumSeqFinFlx += 2;
            estado.TipoFinCupom = 1;
            return true;
        });
        instalarTesouraria(q, s, estado);
    };
    LojaOnline l(o);
    semear(l);
    // Operation 9 with the receipt's change: its change is written because the finance
    // type is not cash, as change proper (kind 2) since the movement type is 91.
    l.cupom(QStringLiteral("000001"), 9);
    l.totalCupom(QStringLiteral("000001"), 40, 10);
    l.fpagtoCupom(QStringLiteral("000001"), 1, 1, 50, 1000);
    l.cupom(QStringLiteral("000002"));
    l.totalCupom(QStringLiteral("000002"), 10);
    l.fpagtoCupom(QStringLiteral("000002"), 1, 1, 10);
    l.s->TimerMainTimer();
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    EXPECT_EQ(movimentos(l), (QStringList{QStringLiteral("1 3 91 S 40.00 10 0"), QStringLiteral("1 99 99 N 10.00 10 2"),
                                          QStringLiteral("2 3 3 S 10.00 10 0")}))
        << linhas(movimentos(l)).toStdString();
}
