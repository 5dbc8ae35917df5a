// The day receivable of a synthetic entity through real cycles: one TAB_FLUXO row per
// store, partner, day and entity that holds the synthetic payments of the day's receipts
// carried and not cancelled, whatever the order in which receipts are read, read again
// and cancelled; its columns; and what a refused write leaves behind.

#include "pagamentos_teste.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace dravo;
using namespace dravo::teste;

namespace {

// The store's payment methods: point-of-sale code = referencia = payment key = entity.
constexpr int kDinheiro = 1;
constexpr int kSintetico = 3;   // card administrator booked in summary
constexpr int kCartao = 4;      // card booked one receivable per payment
constexpr int kSintetico2 = 5;  // store credit booked in summary

using Pagamento = PagamentoTeste;

struct LojaSintetica : LojaOnline {
    LojaSintetica()
    {
        cadastrarMeios(*this, {{kDinheiro, 0, "N", "N", 30},
                               {kSintetico, 1, "N", "S", 30},
                               {kCartao, 1, "N", "N", 30},
                               {kSintetico2, 9, "N", "S", 30}});
    }

    void vender(const QString& numero, const QList<Pagamento>& pagamentos, int tipo = 1, int cupcancel = 0,
                double troco = 0)
    {
        venderComPagamentos(*this, numero, pagamentos, troco, tipo, cupcancel);
    }
    void ciclo() { s->TimerMainTimer(); }
    // Read again as a reprocessing of the receipt alone leaves it: unread at the point of
    // sale, its sequence row gone, its money still in the back office.
    void marcarParaReler(const QString& numero)
    {
        amb.executar(amb.mov(), QStringLiteral("UPDATE cupom SET lvretaguarda = 0 WHERE nrocupom = ? AND dataproc = ?"),
                     {numero, hoje});
        amb.executar(amb.mov(), QStringLiteral("UPDATE fpagtoCupom SET lvretaguarda = 0 WHERE nrocupom = ? AND dataproc = ?"),
                     {numero, hoje});
        amb.executar(amb.bo(), QStringLiteral("DELETE FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = ? AND DTA_SEQ = ?"),
                     {numero.toInt(), hoje});
    }

    // The day rows of an entity: "VAL_PARCELA/VAL_TOTAL_NF", one per row.
    QStringList diaSintetico(int entidade, const QDate& dia)
    {
        QSqlQuery q(amb.bo());
        q.prepare(QStringLiteral("SELECT VAL_PARCELA, VAL_TOTAL_NF FROM TAB_FLUXO WHERE TIPO_PARCEIRO = 3 AND "
                                 "NUM_SEQ_FIN IS NULL AND COD_ENTIDADE = ? AND DTA_EMISSAO = ? ORDER BY NUM_REGISTRO"));
        q.addBindValue(entidade);
        q.addBindValue(dia);
        if (!q.exec())
            throw std::runtime_error(q.lastError().text().toStdString());
        QStringList linhas;
        while (q.next())
            linhas << QStringLiteral("%1/%2").arg(q.value(0).toDouble(), 0, 'f', 2).arg(
                          q.value(1).isNull() ? QStringLiteral("null") : QString::number(q.value(1).toDouble(), 'f', 2));
        return linhas;
    }
    // The one row of a total, none for nothing.
    static QStringList linha(double total)
    {
        return total == 0 ? QStringList() : QStringList{QStringLiteral("%1/%1").arg(total, 0, 'f', 2)};
    }
    double analiticos()
    {
        return amb.valor(amb.bo(), QStringLiteral("SELECT COALESCE(SUM(VAL_PARCELA), 0) FROM TAB_FLUXO WHERE NUM_SEQ_FIN IS NOT "
                                                  "NULL"))
            .toDouble();
    }
    int naoLidos()
    {
        return amb.contar(amb.mov(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE lvretaguarda = 0"));
    }
};

// The receipts of the sequences: A, B and C, and the receipt that cancels each (~A, …).
struct Venda {
    QString numero;
    QList<Pagamento> pagamentos;
    double sintetico;  // what its lines of kSintetico add up to
    double analitico;  // what its card receivables add up to
};
const std::map<QChar, Venda> kVendas{
    {QLatin1Char('A'), {QStringLiteral("000001"), {{kSintetico, 10}}, 10, 0}},
    {QLatin1Char('B'), {QStringLiteral("000002"), {{kSintetico, 20}, {kDinheiro, 7}}, 20, 0}},
    {QLatin1Char('C'), {QStringLiteral("000003"), {{kSintetico, 15}, {kCartao, 8}, {kSintetico, 25}}, 40, 8}},
};
QString numeroCancelamento(QChar venda) { return QStringLiteral("00009%1").arg(venda.unicode() - 'A' + 1); }

}  // namespace

// Each step is one cycle, after the receipts it names were written: "A" a sale written,
// "~A" the receipt that cancels A written ("-A" the same listing A's own payments), "^A"
// (or "^~A") that receipt read again, "!A" a sale whose sequence row is refused once (held with its money written, carried by
// the cycle after: two cycles); "A+B" several in one cycle. The day row after each step
// is the total of the sales carried and not cancelled, worked out by hand.
TEST(Sintetico, LinhaDoDiaSomaOsCuponsLidosENaoCanceladosEmQualquerOrdem)
{
    DRAVO_EXIGE_BANCOS();
    const struct {
        const char* nome;
        const char* passos;
        QList<double> dia;  // the day row after each step
    } casos[] = {
        {"lidos em ordem", "A B C", {10, 30, 70}},
        {"lidos ao contrário", "C B A", {40, 60, 70}},
        {"cancelado o primeiro, cujo número a linha leva", "A B ~A", {10, 30, 20}},
        {"cancelado um posterior", "A B ~B", {10, 30, 10}},
        {"cancelado o último, relido o primeiro", "A B C ~C ^A", {10, 30, 70, 30, 30}},
        {"relidos antes e depois de cancelar", "A ^A B ^B ~A ^B", {10, 10, 30, 30, 20, 20}},
        {"todos cancelados, depois outro", "A B ~A ~B C", {10, 30, 20, 0, 40}},
        {"o cancelamento relido", "A B ~A ^~A", {10, 30, 20, 20}},
        {"cancelamento com os pagamentos da venda", "A B -A", {10, 30, 20}},
        {"cancelado no mesmo ciclo", "A+B+~A C", {20, 60}},
        {"cancelamento e venda no mesmo ciclo", "A ~A+B", {10, 20}},
        {"retido depois do financeiro e lido de novo", "!A B ^A", {10, 30, 30}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        LojaSintetica l;
        std::set<QChar> lidos, cancelados;
        const QStringList passos = QString::fromLatin1(c.passos).split(QLatin1Char(' '));
        ASSERT_EQ(passos.size(), c.dia.size());
        for (qsizetype i = 0; i < passos.size(); ++i) {
            SCOPED_TRACE(passos.at(i).toStdString());
            bool retido = false;
            for (const QString& item : passos.at(i).split(QLatin1Char('+'))) {
                const QChar venda = item.back();
                const Venda& v = kVendas.at(venda);
                if (item.startsWith(QLatin1Char('^'))) {
                    l.marcarParaReler(item.contains(QLatin1Char('~')) ? numeroCancelamento(venda) : v.numero);
                } else if (item.startsWith(QLatin1Char('~'))) {
                    l.vender(numeroCancelamento(venda), {{kDinheiro, 0}}, 12, v.numero.toInt());
                    cancelados.insert(venda);
                } else if (item.startsWith(QLatin1Char('-'))) {
                    // A cancelling receipt that lists the sale's own payments (operation 11).
                    l.vender(numeroCancelamento(venda), v.pagamentos, 12, v.numero.toInt());
                    cancelados.insert(venda);
                } else {
                    retido = item.startsWith(QLatin1Char('!'));
                    l.vender(v.numero, v.pagamentos);
                    lidos.insert(venda);
                }
            }
            if (retido)
                l.falha(QStringLiteral("TAB_SEQ_CUPOM"));
            l.ciclo();
            if (retido) {
                EXPECT_EQ(l.naoLidos(), 1);
                l.ciclo();
            }
            EXPECT_EQ(l.diaSintetico(kSintetico, l.hoje), LojaSintetica::linha(c.dia.at(i)));
            double analiticos = 0;
            for (const QChar v : lidos)
                if (!cancelados.count(v))
                    analiticos += kVendas.at(v).analitico;
            EXPECT_DOUBLE_EQ(l.analiticos(), analiticos);
            EXPECT_EQ(l.naoLidos(), 0);
        }
        const QStringList esperados = QString::fromLatin1(c.passos).contains(QLatin1Char('!'))
                                          ? QStringList{QStringLiteral("insereTabSeqCupom")}
                                          : QStringList();
        EXPECT_EQ(l.titulos(), esperados) << l.listaTitulos().toStdString();
    }
}

TEST(Sintetico, UmaLinhaPorDiaEEntidadeComAsColunasDaLoja)
{
    DRAVO_EXIGE_BANCOS();
    LojaSintetica l;
    const QDate hoje = l.hoje;
    const QDate ontem = hoje.addDays(-1);
    l.vender(QStringLiteral("000011"), {{kSintetico, 10.10}, {kSintetico2, 12}, {kCartao, 5}});
    l.hoje = ontem;
    l.vender(QStringLiteral("000012"), {{kSintetico, 20.20}});
    l.hoje = hoje;
    l.vender(QStringLiteral("000013"), {{kSintetico, 0.05}, {kDinheiro, 3}});
    // In three instalments (three payment lines of 33.33, 33.33, 33.34); with the
    // receipt's change on it (a payment line of 45.00 net, 5.00 change): what was paid.
    l.vender(QStringLiteral("000014"), {{kSintetico, 100, 3}});
    l.vender(QStringLiteral("000015"), {{kSintetico, 50}}, 1, 0, 5);
    l.ciclo();
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    EXPECT_EQ(l.diaSintetico(kSintetico, hoje), LojaSintetica::linha(160.15));
    EXPECT_EQ(l.diaSintetico(kSintetico2, hoje), LojaSintetica::linha(12));
    EXPECT_EQ(l.diaSintetico(kSintetico, ontem), LojaSintetica::linha(20.20));

    // The row of today's card administrator: as the first receipt of the day created it,
    // with the day's amounts.
    QSqlQuery q(l.amb.bo());
    ASSERT_TRUE(q.exec(QStringLiteral(
        "SELECT COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, COD_PARCEIRO, DES_PARCEIRO, NUM_CGC_CPF, NUM_CGC_CPF_TITULAR, "
        "DES_TITULAR, DTA_ENTRADA, NUM_PEDIDO, NUM_DOCTO, NUM_PDV, NUM_CUPOM_FISCAL, NUM_CONDICAO, COD_CONDICAO, "
        "COD_CATEGORIA, COD_SUBCATEGORIA, COD_BANCO_PGTO, DES_CC, DTA_VENCIMENTO, VAL_TESOURARIA, NUM_PARCELA, "
        "QTD_PARCELA, FLG_LEITURA_VDA, NUM_SEQ_FIN FROM TAB_FLUXO WHERE COD_ENTIDADE = 3 AND DTA_EMISSAO = '")
        + hoje.toString(Qt::ISODate) + QLatin1Char('\'')));
    ASSERT_TRUE(q.next());
    QStringList campos;
    for (int i = 0; i < q.record().count(); ++i)
        campos << (q.value(i).isNull() ? QStringLiteral("null") : q.value(i).toString().trimmed());
    const QStringList esperados{QStringLiteral("1"),       QStringLiteral("1"),     QStringLiteral("3"),
                                QStringLiteral("1"),       QStringLiteral("LOJA 1"), kCnpjLoja,
                                QString(),                 QString(),               hoje.toString(Qt::ISODate),
                                QStringLiteral("0"),       QStringLiteral("000000"), QStringLiteral("1"),
                                QStringLiteral("11"),      QStringLiteral("30"),    QStringLiteral("2"),
                                QStringLiteral("10"),      QStringLiteral("11"),    QStringLiteral("237"),
                                QStringLiteral("CC-1"),    hoje.addDays(30).toString(Qt::ISODate),
                                QStringLiteral("160.15"),  QStringLiteral("1"),     QStringLiteral("1"),
                                QStringLiteral("S"),       QStringLiteral("null")};
    EXPECT_EQ(campos.join(QStringLiteral(" | ")).toStdString(), esperados.join(QStringLiteral(" | ")).toStdString());
    EXPECT_FALSE(q.next());
    // The card booked one by one keeps its own receivable.
    EXPECT_DOUBLE_EQ(l.analiticos(), 5);
}

// A refused write of the day row is recorded (not a refusal that says it is there) and
// rolled back; the next synthetic payment of the day writes the row whole again. A
// cancellation whose day row cannot be written keeps everything and is read again.
TEST(Sintetico, RecusasRegistradasEADiaRefeitoPeloProximoPagamento)
{
    DRAVO_EXIGE_BANCOS();
    const struct {
        const char* nome;
        const char* tabela;
        const char* tipo;
        QStringList titulos;
        QStringList depoisDoPrimeiro;  // the day row after receipt 1 (20.00) was carried with B (5.00) before it
    } casos[] = {
        {"recusa qualquer", "UPDATE TAB_FLUXO", "ERRO", {QStringLiteral("ProcessaFinSintetico")}, {QStringLiteral("5.00/5.00")}},
        {"recusa que diz que existe", "UPDATE TAB_FLUXO", "REGISTRO_NAO_EXISTE", {}, {QStringLiteral("5.00/5.00")}},
        {"inclusão recusada", "TAB_FLUXO", "ERRO", {QStringLiteral("ProcessaFinSintetico")}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        LojaSintetica l;
        const bool inclusao = QLatin1String(c.tabela) == QLatin1String("TAB_FLUXO");
        if (!inclusao) {
            l.vender(QStringLiteral("000001"), {{kSintetico, 5}});
            l.ciclo();
        }
        l.vender(QStringLiteral("000002"), {{kSintetico, 20}});
        l.falha(QLatin1String(c.tabela), 1, QLatin1String(c.tipo));
        l.ciclo();
        EXPECT_EQ(l.titulos(), c.titulos) << l.listaTitulos().toStdString();
        if (!c.titulos.isEmpty()) {
            const auto& o = l.porta.ocorrencias.last();
            EXPECT_EQ(o.texto, QStringLiteral("Erro na procedure ProcessaFinSintetico"));
            EXPECT_TRUE(o.excecao.startsWith(QStringLiteral("Erro : "))) << o.excecao.toStdString();
            EXPECT_EQ(o.cupom, 2);
            EXPECT_EQ(o.pdv, 1);
        }
        EXPECT_EQ(l.diaSintetico(kSintetico, l.hoje), c.depoisDoPrimeiro);
        EXPECT_EQ(l.naoLidos(), 0);  // the receipt goes on, as with a refused receivable
        l.vender(QStringLiteral("000003"), {{kSintetico, 1}});
        l.ciclo();
        EXPECT_EQ(l.diaSintetico(kSintetico, l.hoje), LojaSintetica::linha(inclusao ? 21 : 26));
    }

    // The cancellation's rewrite of the day row refused: the receivables, payment lines
    // and treasury of the cancelled receipt stay, the cancelling receipt is read again.
    LojaSintetica l;
    l.vender(QStringLiteral("000001"), {{kSintetico, 10}, {kCartao, 4}});
    l.vender(QStringLiteral("000002"), {{kSintetico, 20}});
    l.ciclo();
    l.vender(QStringLiteral("000003"), {{kDinheiro, 0}}, 12, 1);
    l.falha(QStringLiteral("UPDATE TAB_FLUXO"));
    l.ciclo();
    EXPECT_EQ(l.titulos(), QStringList{QStringLiteral("cancelamentoFinanceiroCOO")}) << l.listaTitulos().toStdString();
    EXPECT_EQ(l.lido(QStringLiteral("000003")), 0);
    EXPECT_EQ(l.diaSintetico(kSintetico, l.hoje), LojaSintetica::linha(30));
    EXPECT_DOUBLE_EQ(l.analiticos(), 4);
    EXPECT_EQ(l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA WHERE NUM_CUPOM_FISCAL = 1")),
              2);
    l.ciclo();
    EXPECT_EQ(l.lido(QStringLiteral("000003")), 1);
    EXPECT_EQ(l.diaSintetico(kSintetico, l.hoje), LojaSintetica::linha(20));
    EXPECT_DOUBLE_EQ(l.analiticos(), 0);
    EXPECT_EQ(l.titulos(), QStringList{QStringLiteral("cancelamentoFinanceiroCOO")}) << l.listaTitulos().toStdString();
}
