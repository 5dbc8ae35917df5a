// The terminal closings carried at the end of each cycle, with the service's own pieces:
// one movement each, written once whoever reaches it first, each closing on its own, and
// the check of a conferred treasury.

#include "loja_online.h"

#include "service/finance/bloqueios.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace dravo;
using namespace dravo::teste;

namespace {

// Movement types 3 and 24, the cash entity 10 ("01") and its point-of-sale method 1.
void semearCaixa(LojaOnline& l)
{
    for (const auto& [tipo, status] : {std::pair{3, "S"}, {24, "N"}})
        l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, STATUS_TIPO) VALUES (?, ?)"),
                       {tipo, QLatin1String(status)});
    l.entidadeLoja(10, 0, QStringLiteral("01"));
    l.meiospagto(1, 1);
}

// Each closing movement as "terminal receipt seq type status value entity operator time".
QStringList fechamentos(LojaOnline& l)
{
    QSqlQuery q(l.amb.bo());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT COD_CAIXA, NUM_CUPOM_FISCAL, NUM_SEQ, COD_TIPO, STATUS_MOV, VALOR_MOV, "
                                      "COD_ENTIDADE, COD_OPERADOR, HRA_MOV, COD_LOJA, DTA_MOV FROM TAB_CAIXA_MOV_TEMP "
                                      "WHERE COD_TIPO IN (0, 24) ORDER BY COD_CAIXA, NUM_CUPOM_FISCAL, NUM_SEQ")));
    QStringList r;
    while (q.next()) {
        EXPECT_EQ(q.value(9).toInt(), 1);
        EXPECT_EQ(q.value(10).toDate(), l.hoje);
        r << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                 .arg(q.value(0).toInt())
                 .arg(q.value(1).toInt())
                 .arg(q.value(2).toInt())
                 .arg(q.value(3).toInt())
                 .arg(q.value(4).toString().trimmed())
                 .arg(q.value(5).toDouble(), 0, 'f', 2)
                 .arg(q.value(6).toInt())
                 .arg(q.value(7).toInt())
                 .arg(q.value(8).toTime().toString(QStringLiteral("HH:mm:ss")));
    }
    return r;
}

qsizetype ultimo(const QStringList& tracos, const QString& t) { return tracos.lastIndexOf(t); }

}  // namespace

TEST(Fechamento, UmMovimentoPorFechamentoNoFimDoCiclo)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    semearCaixa(l);
    l.fechamento(1, QStringLiteral("000020"));
    l.fechamento(4, QStringLiteral("000021"), QStringLiteral("002"));
    l.s->TimerMainTimer();  // no receipt: the closings come with the passes after the receipts
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    const QStringList esperado{QStringLiteral("1 20 1 24 N 0.00 10 5 22:10:00"),
                               QStringLiteral("2 21 1 24 N 0.00 10 5 22:10:00")};
    EXPECT_EQ(fechamentos(l), esperado);
    EXPECT_EQ(l.eventoLido(QStringLiteral("fechamentos"), QStringLiteral("000020")), 1);
    EXPECT_EQ(l.eventoLido(QStringLiteral("fechamentos"), QStringLiteral("000021")), 1);
    l.s->TimerMainTimer();
    EXPECT_EQ(fechamentos(l), esperado);
}

TEST(Fechamento, SemTipoNemEntidadeDeDinheiro)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    l.fechamento(1, QStringLiteral("000020"));
    l.s->TimerMainTimer();
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    EXPECT_EQ(fechamentos(l), QStringList{QStringLiteral("1 20 1 0 N 0.00 1 5 22:10:00")});
    EXPECT_EQ(l.eventoLido(QStringLiteral("fechamentos"), QStringLiteral("000020")), 1);
}

TEST(Fechamento, EscritoUmaVezQuemQuerQueOAlcanceAntes)
{
    DRAVO_EXIGE_BANCOS();
    // The movement of a closing is in the back office already but the closing is still
    // unread (its read mark failed after the write): in the treasury's form (NUM_SEQ =
    // its receipt) it is met by the end of the cycle, in the closings' form (NUM_SEQ 1)
    // by the treasury of the next receipt. Either way it is only marked read.
    struct Caso {
        int seq;
        bool comCupom;
    } casos[] = {{20, false}, {1, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.seq);
        LojaOnline l;
        semearCaixa(l);
        l.fechamento(1, QStringLiteral("000020"));
        l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_CAIXA_MOV_TEMP (COD_LOJA, COD_CAIXA, DTA_MOV, HRA_MOV, "
                                                  "COD_OPERADOR, COD_ENTIDADE, COD_TIPO, STATUS_MOV, VALOR_MOV, STATUS_ONLINE, "
                                                  "NUM_CUPOM_FISCAL, NUM_SEQ) VALUES (1, 1, ?, '22:10:00', 5, 10, 24, 'N', 0, "
                                                  "'S', 20, ?)"),
                       {l.hoje, c.seq});
        if (c.comCupom) {
            l.cupom(QStringLiteral("000001"));
            l.totalCupom(QStringLiteral("000001"), 10);
            l.fpagtoCupom(QStringLiteral("000001"), 1, 1, 10);
        }
        l.s->TimerMainTimer();
        EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
        if (c.comCupom) {
            EXPECT_EQ(l.lido(QStringLiteral("000001")), 1);
        }
        EXPECT_EQ(l.eventoLido(QStringLiteral("fechamentos"), QStringLiteral("000020")), 1);
        EXPECT_EQ(fechamentos(l), QStringList{QStringLiteral("1 20 %1 24 N 0.00 10 5 22:10:00").arg(c.seq)});
    }
}

TEST(Fechamento, UmQueFalhaNaoParaOsOutrosNemOsPassosSeguintes)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    semearCaixa(l);
    l.fechamento(1, QStringLiteral("000020"));
    l.fechamento(2, QStringLiteral("000021"));
    l.falha(QStringLiteral("TAB_CAIXA_MOV_TEMP"), 1);
    l.s->TimerMainTimer();
    // The first is refused: recorded with its terminal and receipt, rolled back, unread.
    ASSERT_EQ(l.titulos(), QStringList{QStringLiteral("ProcessaFechamento")});
    const OcorrenciaInfo& o = l.porta.ocorrencias.first();
    EXPECT_EQ(o.texto, QStringLiteral("Erro na procedure ProcessaFechamento"));
    EXPECT_TRUE(o.excecao.startsWith(QStringLiteral("Erro : "))) << o.excecao.toStdString();
    EXPECT_EQ(o.tipo, TipoErroDravo);
    EXPECT_EQ(o.pdv, 1);
    EXPECT_EQ(o.cupom, 20);
    EXPECT_FALSE(l.s->DM.gst().emTransacao());
    EXPECT_EQ(l.eventoLido(QStringLiteral("fechamentos"), QStringLiteral("000020")), 0);
    // The next one is carried, and the cycle's later passes and the heartbeat still run.
    EXPECT_EQ(l.eventoLido(QStringLiteral("fechamentos"), QStringLiteral("000021")), 1);
    EXPECT_EQ(fechamentos(l), QStringList{QStringLiteral("1 21 1 24 N 0.00 10 5 22:10:00")});
    const qsizetype fim = ultimo(l.tracos, QStringLiteral("47 - ProcessaFechamento"));
    ASSERT_GE(fim, 0) << l.tracos.join(QStringLiteral(" / ")).toStdString();
    EXPECT_GT(ultimo(l.tracos, QStringLiteral("22")), fim);
    EXPECT_GT(ultimo(l.tracos, QStringLiteral("FIM - 58")), fim);

    // Accepted by the next cycle: each closing written once, recorded once.
    l.s->TimerMainTimer();
    EXPECT_EQ(l.titulos().size(), 1) << l.listaTitulos().toStdString();
    EXPECT_EQ(l.eventoLido(QStringLiteral("fechamentos"), QStringLiteral("000020")), 1);
    EXPECT_EQ(fechamentos(l), (QStringList{QStringLiteral("1 20 1 24 N 0.00 10 5 22:10:00"),
                                           QStringLiteral("1 21 1 24 N 0.00 10 5 22:10:00")}));
}

TEST(Fechamento, TesourariaConferidaLeSemMovimentoNemRegistro)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    semearCaixa(l);
    l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                                              "VALUES (1, 1, ?, 1)"),
                   {l.hoje});
    l.fechamento(1, QStringLiteral("000020"));
    l.fechamento(4, QStringLiteral("000021"), QStringLiteral("002"));
    l.s->TimerMainTimer();
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    EXPECT_EQ(l.eventoLido(QStringLiteral("fechamentos"), QStringLiteral("000020")), 1);
    EXPECT_EQ(l.eventoLido(QStringLiteral("fechamentos"), QStringLiteral("000021")), 1);
    EXPECT_EQ(fechamentos(l), QStringList{QStringLiteral("2 21 1 24 N 0.00 10 5 22:10:00")});
}

TEST(Fechamento, TesourariaConferidaDaLojaQueOChamadorNomeia)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    // Store 2 (an e-commerce store of the same point of sale) has its treasury conferred;
    // the store served (1) has not.
    l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                                              "VALUES (2, 1, ?, 1)"),
                   {l.hoje});
    EXPECT_TRUE(verificaTesourariaConferida(*l.s, LojaPraxal(2), 1, l.hoje));
    EXPECT_FALSE(verificaTesourariaConferida(*l.s, LojaPraxal(1), 1, l.hoje));
    EXPECT_FALSE(verificaTesourariaConferida(*l.s, LojaPraxal(), 1, l.hoje));  // none named: the store served
    l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                                              "VALUES (1, 1, ?, 5)"),
                   {l.hoje});
    EXPECT_TRUE(verificaTesourariaConferida(*l.s, LojaPraxal(), 1, l.hoje));
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
}
