// Withdrawals and vouchers of the point of sale into the cash-register ledger
// (TAB_CAIXA_MOV_TEMP) through real cycles: one type-16 movement per payment method of a
// withdrawal, one change movement per voucher with the store's voucher entity; bad rows
// told and read without stopping the rows after them; refusals read too; and the
// withdrawal the hourly pass finds missing carried through the worker run's slot.

#include "loja_online.h"
#include "porta_gravadora.h"

#include "service/core/depuracao.h"
#include "service/core/quadro_passos.h"
#include "service/cycle/extensoes_ciclo.h"
#include "service/data/dialeto.h"
#include "service/finance/instalacao.h"
#include "service/finance/pagamentos.h"
#include "service/finance/retiradas.h"
#include "service/sales/instalacao.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <memory>

using namespace dravo;
using namespace dravo::teste;

namespace {

// A cycle of the sales steps and the treasury with its withdrawals and vouchers, nothing
// else of the money of a receipt.
void instalarSoTesouraria(QuadroPassos& q, Contexto& s)
{
    instalarVendas(q, s);
    instalarTesouraria(q, s, q.manter(std::make_unique<EstadoPagamentos>()));
}

// Movement types; cash "01" (entity 10), cheque "02" (20), card "03" (30); method 4 has a
// key ("04") without entity. The withdrawals and vouchers are three days old: the hourly
// pass (today's and yesterday's) never meets them.
struct LojaRetiradas : LojaOnline {
    QDate dia = hoje.addDays(-3);

    static OpcoesLojaOnline opcoes()
    {
        OpcoesLojaOnline o;
        o.instalar = instalarSoTesouraria;
        return o;
    }
    LojaRetiradas() : LojaOnline(opcoes())
    {
        for (const auto& [tipo, status] : {std::pair{3, "S"}, {16, "N"}})
            amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, STATUS_TIPO) VALUES (?, ?)"),
                         {tipo, QLatin1String(status)});
        for (const auto& [entidade, tipo, tecla] : {std::tuple{10, 0, "01"}, {20, 2, "02"}, {30, 1, "03"}})
            entidadeLoja(entidade, tipo, QLatin1String(tecla));
        for (int codigo : {1, 2, 3, 4})
            meiospagto(codigo, codigo);
    }
    // A card sale: the treasury carries the store's cash events with it and writes
    // nothing of its own.
    void vendaCartao(const QString& numero)
    {
        cupom(numero);
        totalCupom(numero, 30);
        fpagtoCupom(numero, 1, 3, 30);
    }
    void retirada(const QDate& data, int numero, const QString& nrocupom, const QString& operador,
                  const QList<std::pair<int, double>>& linhas, bool lida = false)
    {
        amb.retirada(data, numero, nrocupom, operador, linhas, lida);
    }
    void contravale(const QString& nrocupom, const QString& operador, double valor)
    {
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO contravale (nroloja, pdv, dataproc, nrocupom, operador, horaminseg, "
                                               "valor) VALUES (1, '001', ?, ?, ?, '16:45:10', ?)"),
                     {dia, nrocupom, operador, valor});
    }
    int naoLidos(const char* tabela)
    {
        return amb.contar(amb.mov(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE lvretaguarda <> 1").arg(QLatin1String(tabela)));
    }
    // The withdrawal and voucher movements, a row each: receipt, sequence, type, status,
    // value, entity, change kind, date (days from today), time, operator, terminal, store,
    // online flag.
    QStringList movimentos()
    {
        QSqlQuery q(amb.bo());
        EXPECT_TRUE(q.exec(QStringLiteral(
            "SELECT NUM_CUPOM_FISCAL, NUM_SEQ, COD_TIPO, STATUS_MOV, VALOR_MOV, COD_ENTIDADE, NUM_TIPO_TROCO, DTA_MOV, HRA_MOV, "
            "COD_OPERADOR, COD_CAIXA, COD_LOJA, STATUS_ONLINE FROM TAB_CAIXA_MOV_TEMP WHERE COD_TIPO IN (16, 95, 99) "
            "ORDER BY NUM_CUPOM_FISCAL, COD_TIPO, NUM_SEQ, COD_ENTIDADE")));
        QStringList r;
        while (q.next()) {
            QStringList campos;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                switch (v.metaType().id()) {
                case QMetaType::QDate: campos << QStringLiteral("h%1").arg(hoje.daysTo(v.toDate())); break;
                case QMetaType::QTime: campos << v.toTime().toString(QStringLiteral("HH:mm:ss")); break;
                case QMetaType::Double: campos << QString::number(v.toDouble(), 'f', 2); break;
                default: campos << v.toString().trimmed();
                }
            }
            r << campos.join(QLatin1Char(' '));
        }
        return r;
    }
};

std::string texto(const QStringList& l) { return l.join(QStringLiteral(" | ")).toStdString(); }

}  // namespace

TEST(Retiradas, EntidadeDoContraValeAMesmaEmCadaTipoDeBanco)
{
    const QString de = QStringLiteral(
        "TAB_ENTIDADE_LOJA.COD_ENTIDADE , TAB_ENTIDADE_LOJA.DES_TECLA FROM TAB_ENTIDADE_LOJA INNER JOIN TAB_ENTIDADE ON "
        "(TAB_ENTIDADE_LOJA.COD_ENTIDADE = TAB_ENTIDADE.COD_ENTIDADE ) WHERE TAB_ENTIDADE.NUM_TIPO = 7 AND "
        "TAB_ENTIDADE_LOJA.COD_LOJA = :COD_LOJA");
    // The highest payment key everywhere (Oracle too, ordered inside, nulls last).
    EXPECT_EQ(consultaEntidadeContraVale(Dialeto(BdFirebird)),
              QStringLiteral("SELECT FIRST 1 ") + de + QStringLiteral(" ORDER BY TAB_ENTIDADE_LOJA.DES_TECLA DESC"));
    EXPECT_EQ(consultaEntidadeContraVale(Dialeto(BdSqlServer)),
              QStringLiteral("SELECT TOP 1 ") + de + QStringLiteral(" ORDER BY TAB_ENTIDADE_LOJA.DES_TECLA DESC"));
    EXPECT_EQ(consultaEntidadeContraVale(Dialeto(BdOracle)),
              QStringLiteral("SELECT * FROM (SELECT ") + de
                  + QStringLiteral(" ORDER BY TAB_ENTIDADE_LOJA.DES_TECLA DESC NULLS LAST) WHERE ROWNUM = 1"));
}

TEST(Retiradas, UmMovimentoPorMeioLinhasRuinsERecusasLidasSemParar)
{
    DRAVO_EXIGE_BANCOS();
    LojaRetiradas l;
    const QDate conferido = l.hoje.addDays(-2);
    // Withdrawal 1: cash, cheque, and a method whose key has no entity (entity 1); its
    // cash line is refused by the back office (told, read, not written).
    l.retirada(l.dia, 1, QStringLiteral("000201"), QStringLiteral("5"), {{1, 100.00}, {2, 50.00}, {4, 10.00}});
    // Withdrawals 2 and 4: an operator and a receipt number that are no numbers.
    l.retirada(l.dia, 2, QStringLiteral("000202"), QStringLiteral("X9"), {{1, 30.00}});
    l.retirada(l.dia, 3, QStringLiteral("000203"), QStringLiteral("7"), {{1, 25.50}});
    l.retirada(l.dia, 4, QStringLiteral("0002A4"), QStringLiteral("7"), {{2, 5.00}});
    // Withdrawal 5: a day whose treasury is conferred: refused without a word, read.
    l.retirada(conferido, 5, QStringLiteral("000205"), QStringLiteral("7"), {{1, 8.00}});
    l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                                              "VALUES (1, 1, ?, 1)"),
                   {conferido});
    // Another store's withdrawal in the same point-of-sale database: not this service's.
    l.amb.retirada(l.dia, 9, QStringLiteral("000555"), QStringLiteral("5"), {{1, 5}}, false, QVariant(), 2);
    l.falha(QStringLiteral("TAB_CAIXA_MOV_TEMP"));
    l.vendaCartao(QStringLiteral("000001"));
    l.s->TimerMainTimer();

    const QStringList esperado{
        QStringLiteral("201 1 16 N 10.00 1 0 h-3 15:20:30 5 1 1 S"),
        QStringLiteral("201 1 16 N 50.00 20 0 h-3 15:20:30 5 1 1 S"),
        QStringLiteral("203 1 16 N 25.50 10 0 h-3 15:20:30 7 1 1 S"),
    };
    EXPECT_EQ(l.movimentos(), esperado) << texto(l.movimentos());
    EXPECT_EQ(l.naoLidos("itemRetirada"), 1);  // the other store's
    EXPECT_EQ(l.lido(QStringLiteral("000001")), 1);

    const struct {
        const char* titulo;
        int tipo, cupom;
        QDate data;
    } avisos[] = {
        {"20 - ERRO AO INCLUIR FINANCEIRO ErroBancoDados", 2, 201, l.dia},
        {"RETIRADA COM DADOS INVÁLIDOS NO PDV", 4, 202, l.dia},
        {"RETIRADA COM DADOS INVÁLIDOS NO PDV", 4, 24, l.dia},
    };
    ASSERT_EQ(l.porta.ocorrencias.size(), std::size(avisos)) << l.listaTitulos().toStdString();
    for (qsizetype i = 0; i < l.porta.ocorrencias.size(); ++i) {
        const OcorrenciaInfo& o = l.porta.ocorrencias[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(o.titulo, QString::fromUtf8(avisos[i].titulo));
        EXPECT_EQ(o.tipo, avisos[i].tipo);
        // The withdrawal's own date, terminal and receipt.
        EXPECT_EQ(o.dataCupom, avisos[i].data);
        EXPECT_EQ(o.pdv, 1);
        EXPECT_EQ(o.cupom, avisos[i].cupom);
    }
    EXPECT_EQ(l.porta.ocorrencias[0].texto, QStringLiteral("PROCESSANDO TESOURARIA!"));
    EXPECT_TRUE(l.porta.ocorrencias[1].excecao.contains(QStringLiteral("'X9'"))) << l.porta.ocorrencias[1].excecao.toStdString();

    // Nothing again: each line was read once handled.
    l.vendaCartao(QStringLiteral("000002"));
    l.s->TimerMainTimer();
    EXPECT_EQ(l.movimentos(), esperado) << texto(l.movimentos());
    EXPECT_EQ(l.porta.ocorrencias.size(), std::size(avisos)) << l.listaTitulos().toStdString();
}

TEST(Retiradas, ContraValeComAEntidadeDaLoja)
{
    DRAVO_EXIGE_BANCOS();
    const struct {
        const char* nome;
        QList<std::tuple<int, const char*, bool>> vales;  // voucher entities: code, key, method is a voucher method
        const char* movimento;
    } casos[] = {
        // The highest key ("08"), whose method gives change as change proper: 99, kind 2.
        {"duas entidades", {{70, "07", true}, {80, "08", false}}, "301 99 99 N 19.99 80 2 h-3 16:45:10 5 1 1 S"},
        {"meio de contravale", {{70, "07", true}}, "301 99 95 N 19.99 70 0 h-3 16:45:10 5 1 1 S"},
        {"sem entidade de contravale", {}, "301 99 95 N 19.99 0 0 h-3 16:45:10 5 1 1 S"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        LojaRetiradas l;
        for (const auto& [entidade, tecla, vale] : c.vales) {
            l.entidadeLoja(entidade, 7, QLatin1String(tecla));
            l.meiospagto(entidade / 10, entidade / 10, vale);
        }
        // A voucher whose operator is no number, before a good one; and one already in the
        // back office (type 95, same value), not written again.
        l.contravale(QStringLiteral("000300"), QStringLiteral("abc"), 4);
        l.contravale(QStringLiteral("000301"), QStringLiteral("5"), 19.99);
        l.contravale(QStringLiteral("000302"), QStringLiteral("5"), 7);
        l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_CAIXA_MOV_TEMP (COD_LOJA, COD_CAIXA, DTA_MOV, COD_OPERADOR, "
                                                  "COD_ENTIDADE, COD_TIPO, STATUS_MOV, VALOR_MOV, STATUS_ONLINE, NUM_CUPOM_FISCAL, "
                                                  "NUM_SEQ, NUM_TIPO_TROCO, HRA_MOV) VALUES (1, 1, ?, 5, 1, 95, 'N', 7, 'S', 302, 99, 0, "
                                                  "'16:45:10')"),
                       {l.dia});
        l.vendaCartao(QStringLiteral("000001"));
        l.s->TimerMainTimer();

        const QStringList esperado{QLatin1String(c.movimento),
                                   QStringLiteral("302 99 95 N 7.00 1 0 h-3 16:45:10 5 1 1 S")};
        EXPECT_EQ(l.movimentos(), esperado) << texto(l.movimentos());
        EXPECT_EQ(l.naoLidos("contravale"), 0);
        EXPECT_EQ(l.listaTitulos().toStdString(), "CONTRAVALE COM DADOS INVÁLIDOS NO PDV");
        ASSERT_EQ(l.porta.ocorrencias.size(), 1);
        EXPECT_EQ(l.porta.ocorrencias[0].tipo, 4);
        EXPECT_EQ(l.porta.ocorrencias[0].cupom, 300);
        EXPECT_EQ(l.porta.ocorrencias[0].dataCupom, l.dia);

        l.vendaCartao(QStringLiteral("000002"));
        l.s->TimerMainTimer();
        EXPECT_EQ(l.movimentos(), esperado) << texto(l.movimentos());
        EXPECT_EQ(l.porta.ocorrencias.size(), 1);
    }
}

TEST(Retiradas, PassagemDeHoraLevaARetiradaQueNaoChegou)
{
    DRAVO_EXIGE_BANCOS();
    AmbienteLoja amb;
    amb.semearLoja();
    const QDate hoje = QDate::currentDate();
    amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, STATUS_TIPO) VALUES (16, 'N')"));
    amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (10, 'DINHEIRO', 0)"));
    amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA) VALUES (10, 1, '01')"));
    amb.executar(amb.ctl(), QStringLiteral("INSERT INTO meiospagto (codigo, referencia) VALUES (1, 1)"));
    // Today's withdrawal (receipt 000401), read at the point of sale but missing from the
    // back office; its receipt carried with its sequence row.
    amb.retirada(hoje, 1, QStringLiteral("000401"), QStringLiteral("5"), {{1, 40}}, true, QStringLiteral("13:10:00"));
    amb.executar(amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, lvretaguarda, pdv, dataproc, nrocupom, FlagFimCupom) "
                                           "VALUES (1, 1, '001', ?, '000401', 1)"),
                 {hoje});
    amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ) VALUES (1, ?, 1, 401)"),
                 {hoje});

    OpcoesServico op = amb.opcoes();
    op.agora = [hoje] { return QDateTime(hoje, QTime(14, 5)); };
    PortaGravadora porta;
    Depuracao dep;
    Servico s(porta, dep, op);
    ExtensoesCiclo ext(s, instalarSoTesouraria);
    s.definirExtensoes(&ext);
    ASSERT_TRUE(s.FormCreate());
    s.reprocessaSangrias();

    // Carried by the transfer of the worker run's slot, and read again.
    EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP WHERE NUM_CUPOM_FISCAL = 401 AND "
                                                  "COD_TIPO = 16 AND NUM_SEQ = 1 AND COD_ENTIDADE = 10 AND VALOR_MOV = 40 AND "
                                                  "DTA_MOV = ?"),
                         {hoje}),
              1);
    EXPECT_EQ(amb.contar(amb.mov(), QStringLiteral("SELECT COUNT(*) FROM itemRetirada WHERE lvretaguarda = 0")), 0);
    QStringList titulos;
    for (const auto& o : porta.ocorrencias)
        titulos << o.titulo;
    EXPECT_EQ(titulos, QStringList{QStringLiteral("Reprocesso Automático da sangria")});
}
