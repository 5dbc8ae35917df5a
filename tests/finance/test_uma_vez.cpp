// A receipt's money reaches the back office exactly once: the payment lines
// (TAB_CUPOM_FINALIZADORA), the receivables (TAB_FLUXO) and the cash movement
// (TAB_CAIXA_MOV_TEMP) of a table of receipts with every kind of payment, through real
// cycles of the service's own pieces, against what the point of sale sold; the same after
// a receipt is left unread and read again, after a real outage of each server in the
// middle of its payments, and after a cancelling receipt; and the terminal closings,
// written once whoever refuses them, with the heartbeat going on.

#include "loja_online.h"
#include "quedas.h"

#include "service/core/depuracao.h"
#include "service/cycle/extensoes_ciclo.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

using namespace dravo;
using namespace dravo::teste;

namespace {

// The store's payment methods: point-of-sale code = referencia = payment key = entity,
// each with its payment condition (kind 2: emission + days).
struct Meio {
    int codigo;
    const char* nome;
    int tipo;             // TAB_ENTIDADE.NUM_TIPO
    const char* parcAdm;  // FLG_CARTAO_PARC_ADM
    int dias;             // NUM_CONDICAO
};
const Meio kMeios[] = {
    {1, "DINHEIRO", 0, "N", 0},    {2, "CHEQUE", 2, "N", 15},  {3, "CARTAO", 1, "N", 1},
    {4, "CARTAO ADM", 1, "S", 1},  {5, "CONVENIO", 3, "N", 30}, {6, "CREDIARIO", 2, "N", 40},
};
const Meio& meio(int codigo)
{
    return *std::find_if(std::begin(kMeios), std::end(kMeios), [codigo](const Meio& m) { return m.codigo == codigo; });
}
constexpr int kDinheiro = 1;
const QString kCpfCheque = QStringLiteral("12345678909");     // customer 51
const QString kCpfConvenio = QStringLiteral("98765432100");   // customer 60, agreement 7
const QString kCmc7 = QStringLiteral("<3410001<01000512>412345678901:");  // cheque 512 inside

// One payment line of a receipt (its sequence is its place in the receipt).
struct Pagamento {
    int meio;
    double valor;
    int trocoCentavos = 0;   // the line's own change
    int parcelas = 0;        // card instalments (regtef)
    QString cheque = {};     // cheque number (a cheques row when there is a number or a holder)
    QString cmc7 = {};
    int depositoDias = -1;   // cheque deposit date, days after the sale
    QString documento = {};  // cheque holder, or the agreement customer's document
    int convenio = 0;        // agreement customer code (a convenio row)
    int parcelasConvenio = 0;
    double valorParcela = 0;
};

struct Recibo {
    QString numero;
    QList<Pagamento> pagamentos;
    double troco = 0;
    int tipo = 1;           // tipooperacao
    int cliente = 0;        // codigocliente
    QString origem = {};    // the sale whose payment a payment exchange exchanges
    int crediarioDias = -1; // the point of sale's store-credit due date
    int cupcancel = 0;
    double total() const
    {
        double t = -troco;
        for (const Pagamento& p : pagamentos)
            t += p.valor;
        return t;
    }
};

// Every kind of payment, one receipt each (the first also carries the change on its last
// line); the last one exchanges the payment of the one before it.
QList<Recibo> tabelaDeRecibos()
{
    return {
        {.numero = QStringLiteral("000001"),
         .pagamentos = {{.meio = 3, .valor = 100, .parcelas = 3}, {.meio = 1, .valor = 20, .trocoCentavos = 500}},
         .troco = 5},
        {.numero = QStringLiteral("000002"), .pagamentos = {{.meio = 1, .valor = 60, .trocoCentavos = 1000}}, .troco = 10},
        {.numero = QStringLiteral("000003"),
         .pagamentos = {{.meio = 2, .valor = 70, .cheque = QStringLiteral("512"), .cmc7 = kCmc7, .depositoDias = 10,
                         .documento = kCpfCheque}}},
        {.numero = QStringLiteral("000004"),
         .pagamentos = {{.meio = 2, .valor = 40, .cheque = QStringLiteral("77"), .documento = kCpfCheque}}},
        {.numero = QStringLiteral("000005"), .pagamentos = {{.meio = 3, .valor = 80, .parcelas = 1}}},
        {.numero = QStringLiteral("000006"), .pagamentos = {{.meio = 4, .valor = 300, .parcelas = 3}}},
        {.numero = QStringLiteral("000007"),
         .pagamentos = {{.meio = 5, .valor = 60, .documento = kCpfConvenio, .convenio = 60, .parcelasConvenio = 2,
                         .valorParcela = 30}}},
        {.numero = QStringLiteral("000008"), .pagamentos = {{.meio = 6, .valor = 45}}, .cliente = 50, .crediarioDias = 45},
        {.numero = QStringLiteral("000009"),
         .pagamentos = {{.meio = 1, .valor = 30},
                        {.meio = 2, .valor = 20, .cheque = QStringLiteral("88"), .documento = kCpfCheque}}},
        {.numero = QStringLiteral("000010"),
         .pagamentos = {{.meio = 1, .valor = 20}, {.meio = 3, .valor = 30, .parcelas = 2}},
         .tipo = 6,
         .origem = QStringLiteral("000009")},
    };
}

// The rows of the three tables, one text each, in a fixed order.
struct Linhas {
    QStringList finalizadoras;  // receipt seq method received change net due document n/q type
    QStringList recebiveis;     // receipt seq amount due document n/q entity
    QStringList caixa;          // receipt seq type status amount entity change-kind
    void ordenar()
    {
        for (QStringList* l : {&finalizadoras, &recebiveis, &caixa})
            std::sort(l->begin(), l->end());
    }
};

QString valor(qint64 centavos) { return QString::number(double(centavos) / 100, 'f', 2); }
qint64 centavos(double v) { return qRound64(v * 100); }
QString dias(int d) { return d < 0 ? QStringLiteral("-") : QString::number(d); }

// What the back office must hold for one receipt, by the rules of the payment lines, the
// receivables and the treasury.
Linhas linhasDoRecibo(const Recibo& r)
{
    Linhas e;
    const int numero = r.numero.toInt();
    const int fiscal = r.origem.isEmpty() ? numero : r.origem.toInt();  // an exchange books under its origin
    const int codTipo = r.tipo == 12 ? 11 : 3;  // sale and payment exchange: 3; cancellation: 11
    const qsizetype n = r.pagamentos.size();
    int seqFinalizadora = 0, seqFinanceiro = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const Pagamento& p = r.pagamentos.at(i);
        const Meio& m = meio(p.meio);
        const qint64 recebido = centavos(p.valor);
        // The receipt's change goes to its last line; another line keeps its own.
        const qint64 troco = i == n - 1 ? centavos(r.troco) : p.trocoCentavos;
        const qint64 liquido = recebido - troco;
        // Instalments: the agreement's, else the card's when above 1; the last one takes
        // what the others left.
        const int parcelas = p.parcelasConvenio > 0 ? p.parcelasConvenio : p.parcelas > 1 ? p.parcelas : 0;
        const qint64 parcela = p.parcelasConvenio > 0 ? centavos(p.valorParcela)
                               : parcelas > 0         ? (2 * recebido + parcelas) / (2 * parcelas)
                                                      : 0;
        const auto valorParcela = [&](int k) { return k == parcelas ? recebido - parcela * (parcelas - 1) : parcela; };
        const bool administradora = QLatin1String(m.parcAdm) != QLatin1String("N");

        const QString chequeOuCupom =
            p.cheque.isEmpty() ? r.numero : QStringLiteral("%1").arg(p.cheque.toInt(), 6, 10, QLatin1Char('0'));
        const auto finalizadora = [&](qint64 valorLinha, int vencimento, const QString& docto, int np, int qp) {
            e.finalizadoras << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9/%10 %11")
                                   .arg(fiscal)
                                   .arg(++seqFinalizadora)
                                   .arg(m.codigo)
                                   .arg(valor(valorLinha), valor(troco), valor(liquido), dias(vencimento), docto)
                                   .arg(np)
                                   .arg(qp)
                                   .arg(codTipo);
        };
        if (parcelas == 0)
            finalizadora(recebido, p.depositoDias, chequeOuCupom, 1, 1);
        else if (administradora)  // the administrator pays the net amount at once
            finalizadora(liquido, 30, chequeOuCupom + QStringLiteral("/%1").arg(parcelas), 1, 1);
        else
            for (int k = 1; k <= parcelas; ++k)
                finalizadora(valorParcela(k), 30 * k, chequeOuCupom + QStringLiteral("/%1").arg(k), k, parcelas);

        // Receivables: none for cash; the cheque's number, else the receipt's own number.
        if (m.tipo == 0)
            continue;
        const QString docto = m.tipo == 2 ? QStringLiteral("%1").arg(p.cheque.toInt(), 6, 10, QLatin1Char('0'))
                                          : QString::number(numero);
        int vencimento = m.tipo == 2 && p.depositoDias >= 0 ? p.depositoDias : m.dias;
        if (m.codigo == 6)
            vencimento = r.crediarioDias;  // store credit: the point of sale's own due date
        const auto recebivel = [&](qint64 v, int venc, const QString& doc, int np, int qp) {
            e.recebiveis << QStringLiteral("%1 %2 %3 %4 %5 %6/%7 %8")
                                .arg(fiscal)
                                .arg(++seqFinanceiro)
                                .arg(valor(v), dias(venc), doc)
                                .arg(np)
                                .arg(qp)
                                .arg(m.codigo);
        };
        if (parcelas > 0 && !administradora)
            for (int k = 1; k <= parcelas; ++k)
                recebivel(valorParcela(k), 30 * k, docto + QStringLiteral("/%1").arg(k), k, parcelas);
        else if (parcelas > 0)  // the whole sale, once, 30 days on
            recebivel(recebido, 30, docto + QStringLiteral("/1"), 1, 1);
        else
            recebivel(recebido, vencimento, docto, 1, 1);
    }

    // Treasury: the lines in the order of their method, numbered on from the
    // receivables; cash (point-of-sale code 1) of a sale is a movement; the change goes
    // with the last line, under that line's entity.
    QList<qsizetype> ordem;
    for (qsizetype i = 0; i < n; ++i)
        ordem << i;
    std::stable_sort(ordem.begin(), ordem.end(),
                     [&](qsizetype a, qsizetype b) { return r.pagamentos.at(a).meio < r.pagamentos.at(b).meio; });
    for (qsizetype k = 0; k < ordem.size(); ++k) {
        const qsizetype i = ordem.at(k);
        const Pagamento& p = r.pagamentos.at(i);
        if (p.meio == kDinheiro && codTipo == 3)
            e.caixa << QStringLiteral("%1 %2 3 S %3 %4 0")
                           .arg(fiscal)
                           .arg(seqFinanceiro + k + 1)
                           .arg(valor(centavos(p.valor)))
                           .arg(p.meio);
        if (i == n - 1 && r.troco > 0)
            e.caixa << QStringLiteral("%1 99 99 N %2 %3 0").arg(fiscal).arg(valor(centavos(r.troco))).arg(p.meio);
    }
    return e;
}

// What the back office must hold after the receipts of the table, in their order: an
// exchange takes its origin's place, a cancelling receipt takes the cancelled receipt's
// rows away (not when the day's treasury is conferred) and books its total as type 11.
Linhas esperado(const QList<Recibo>& recibos, bool tesourariaConferida = false)
{
    QMap<int, Linhas> porCupom;
    for (const Recibo& r : recibos) {
        Linhas l = linhasDoRecibo(r);
        if (r.tipo == 12) {
            const auto cancelado = std::find_if(recibos.cbegin(), recibos.cend(),
                                                [&](const Recibo& c) { return c.numero.toInt() == r.cupcancel; });
            if (!tesourariaConferida) {
                porCupom.remove(r.cupcancel);
                // The cancelling receipt's cash line books the cancelled receipt's total.
                l.caixa << QStringLiteral("%1 1 11 N %2 %3 0")
                               .arg(r.numero.toInt())
                               .arg(valor(centavos(cancelado->total())))
                               .arg(kDinheiro);
            }
        }
        porCupom[r.origem.isEmpty() ? r.numero.toInt() : r.origem.toInt()] = l;
    }
    Linhas todas;
    for (const Linhas& l : std::as_const(porCupom)) {
        todas.finalizadoras << l.finalizadoras;
        todas.recebiveis << l.recebiveis;
        todas.caixa << l.caixa;
    }
    todas.ordenar();
    return todas;
}

// An online store with the methods above, their customers and movement types.
struct LojaPagamentos : LojaOnline {
    explicit LojaPagamentos(const OpcoesLojaOnline& o = {}) : LojaOnline(o)
    {
        for (const Meio& m : kMeios) {
            meiospagto(m.codigo, m.codigo);
            amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (?, ?, ?)"),
                         {m.codigo, QLatin1String(m.nome), m.tipo});
            amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, COD_CONDICAO, "
                                                  "NUM_CONDICAO, NUM_DIA_BASE, FLG_SINTETICO, FLG_CARTAO_PARC_ADM) VALUES "
                                                  "(?, 1, ?, 2, ?, 0, 'N', ?)"),
                         {m.codigo, QStringLiteral("%1").arg(m.codigo, 2, 10, QLatin1Char('0')), m.dias, QLatin1String(m.parcAdm)});
        }
        const auto cliente = [&](int codigo, const QString& cgc, const char* enviaCodigo, int convenio) {
            amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, FLG_ENVIA_CODIGO, "
                                                  "COD_CONVENIO) VALUES (?, ?, ?, ?, ?)"),
                         {codigo, QStringLiteral("CLIENTE %1").arg(codigo), cgc, QLatin1String(enviaCodigo), convenio});
        };
        cliente(50, QStringLiteral("33344455566"), "S", 0);  // store credit, sent with its code
        cliente(51, kCpfCheque, "N", 0);
        cliente(60, kCpfConvenio, "S", 7);
        for (const auto& [tipo, status] : {std::pair{3, "S"}, {11, "N"}, {24, "N"}})
            amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, STATUS_TIPO) VALUES (?, ?)"),
                         {tipo, QLatin1String(status)});
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_BANCO (COD_BANCO) VALUES (341)"));
    }

    // The point of sale's rows of a receipt.
    void vender(const Recibo& r)
    {
        cupom(r.numero, r.tipo, r.cupcancel);
        totalCupom(r.numero, r.total(), r.troco);
        if (r.cliente != 0)
            amb.executar(amb.mov(), QStringLiteral("UPDATE cupom SET codigocliente = ? WHERE nrocupom = ?"), {r.cliente, r.numero});
        for (qsizetype i = 0; i < r.pagamentos.size(); ++i) {
            const Pagamento& p = r.pagamentos.at(i);
            const int seq = int(i) + 1;
            fpagtoCupom(r.numero, seq, p.meio, p.valor, p.trocoCentavos);
            if (p.parcelas > 0)
                regtef(r.numero, seq, p.parcelas, QStringLiteral("411111******1111"), QStringLiteral("123"), QStringLiteral("4"),
                       QStringLiteral("REDE"));
            if (p.convenio > 0)
                convenio(r.numero, seq, p.convenio, p.documento, p.parcelasConvenio, p.valorParcela);
            else if (!p.cheque.isEmpty() || !p.documento.isEmpty())
                cheques(r.numero, seq, p.cheque, p.documento, p.depositoDias < 0 ? QDate() : hoje.addDays(p.depositoDias), 341,
                        p.cmc7);
        }
        if (r.crediarioDias >= 0)
            amb.executar(amb.mov(), QStringLiteral("INSERT INTO crediario (nroloja, pdv, dataproc, nrocupom, dataVencimento) "
                                                   "VALUES (?, '001', ?, ?, ?)"),
                         {opcoes.nrolojaFrente, hoje, r.numero, hoje.addDays(r.crediarioDias)});
        if (!r.origem.isEmpty())
            itemtroca(r.numero, r.origem);
    }
    void vender(const QList<Recibo>& recibos)
    {
        for (const Recibo& r : recibos)
            vender(r);
    }
    void ciclo() { s->TimerMainTimer(); }

    // The three tables as the back office holds them.
    Linhas retaguarda()
    {
        const auto ler = [&](const char* sql, std::initializer_list<int> valores, std::initializer_list<int> datas) {
            QSqlQuery q(amb.bo());
            if (!q.exec(QLatin1String(sql)))
                throw std::runtime_error(q.lastError().text().toStdString());
            QStringList linhas;
            while (q.next()) {
                QStringList campos;
                for (int i = 0; i < q.record().count(); ++i) {
                    const QVariant v = q.value(i);
                    if (std::find(datas.begin(), datas.end(), i) != datas.end())
                        campos << dias(v.isNull() ? -1 : int(hoje.daysTo(v.toDate())));
                    else if (std::find(valores.begin(), valores.end(), i) != valores.end())
                        campos << valor(centavos(v.toDouble()));
                    else
                        campos << v.toString().trimmed();
                }
                linhas << campos.join(QLatin1Char(' '));
            }
            return linhas;
        };
        // The instalment as one field, "n/q".
        Linhas r;
        r.finalizadoras = ler("SELECT NUM_CUPOM_FISCAL, NUM_SEQ_FIN, COD_FINALIZADORA, VAL_RECEBIDO, VAL_TROCO, VAL_LIQUIDO, "
                              "DTA_VENCIMENTO_CHEQUE, NUM_DOCTO, NUM_PARCELA || '/' || QTD_PARCELA, COD_TIPO "
                              "FROM TAB_CUPOM_FINALIZADORA",
                              {3, 4, 5}, {6});
        r.recebiveis = ler("SELECT NUM_CUPOM_FISCAL, NUM_SEQ_FIN, VAL_PARCELA, DTA_VENCIMENTO, NUM_DOCTO, "
                           "NUM_PARCELA || '/' || QTD_PARCELA, COD_ENTIDADE FROM TAB_FLUXO",
                           {2}, {3});
        r.caixa = ler("SELECT NUM_CUPOM_FISCAL, NUM_SEQ, COD_TIPO, STATUS_MOV, VALOR_MOV, COD_ENTIDADE, NUM_TIPO_TROCO "
                      "FROM TAB_CAIXA_MOV_TEMP",
                      {4}, {});
        r.ordenar();
        return r;
    }
    int naoLidos(const char* tabela)
    {
        // Receipts with a row of that table still unread.
        return amb.contar(amb.mov(), QStringLiteral("SELECT COUNT(DISTINCT nrocupom) FROM %1 WHERE lvretaguarda = 0")
                                         .arg(QLatin1String(tabela)));
    }
    int ocorrencias(const QString& titulo) const { return int(titulos().count(titulo)); }
};

// The three tables hold exactly what is expected, and every point-of-sale row was read.
void conferir(LojaPagamentos& l, const Linhas& esperadas)
{
    const Linhas obtidas = l.retaguarda();
    const auto texto = [](const QStringList& linhas) { return linhas.join(QLatin1Char('\n')).toStdString(); };
    EXPECT_EQ(texto(obtidas.finalizadoras), texto(esperadas.finalizadoras));
    EXPECT_EQ(texto(obtidas.recebiveis), texto(esperadas.recebiveis));
    EXPECT_EQ(texto(obtidas.caixa), texto(esperadas.caixa));
    EXPECT_EQ(l.naoLidos("cupom"), 0);
    EXPECT_EQ(l.naoLidos("fpagtoCupom"), 0);
}

// Where a server is stopped: an exact trace text and which of its occurrences. The first
// receipt of the table (card in three instalments, then cash with change) is the one
// under way every time.
struct PontoDeQueda {
    const char* nome;
    QString traco;
    int vez;
};
QString linhaDePagamento(const QDate& hoje, int seq)
{
    return QStringLiteral("Cupom finalizadora, Loja: 1 Data: %1 PDV: 1 Cupom: 1 Seq: %2")
        .arg(hoje.toString(QStringLiteral("dd/MM/yyyy")))
        .arg(seq);
}

// The table sold, a server stopped at the point given during the first cycle: the receipt
// under way is undone and read again, and the three tables end as the point of sale sold.
void carregarComQueda(LojaPagamentos& l, const PontoDeQueda& ponto, const std::function<void()>& parar,
                      const std::function<void()>& iniciar, const std::function<void()>& reabrirTeste,
                      const QString& tituloConexao)
{
    const QList<Recibo> recibos = tabelaDeRecibos();
    l.vender(recibos);
    l.s->intervaloReconexaoMs = 300;
    const auto esgotou = limitarReconexao(*l.s);
    {
        Queda queda(l, ponto.traco, ponto.vez, parar, iniciar);
        l.ciclo();
        ASSERT_TRUE(queda.caiu()) << "trace not met: " << ponto.traco.toStdString();
    }
    ASSERT_FALSE(esgotou()) << "the service did not get back to its server within 30 s of the outage";
    reabrirTeste();
    l.ciclo();
    conferir(l, esperado(recibos));
    EXPECT_EQ(l.ocorrencias(tituloConexao), 1) << l.listaTitulos().toStdString();
    EXPECT_EQ(l.ocorrencias(QStringLiteral("Reprocessamento automático de cupom")), 1) << l.listaTitulos().toStdString();
}

}  // namespace

TEST(UmaVez, CadaPagamentoDaTabelaChegaUmaVez)
{
    DRAVO_EXIGE_BANCOS();
    LojaPagamentos l;
    const QList<Recibo> recibos = tabelaDeRecibos();
    l.vender(recibos);
    l.ciclo();
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
    conferir(l, esperado(recibos));

    // Whatever the instalments, the receivables of a receipt add up to what it sold on
    // credit (the exchange's under its origin).
    QMap<int, qint64> aPrazo;
    for (const Recibo& r : recibos) {
        qint64 soma = 0;
        for (const Pagamento& p : r.pagamentos)
            soma += meio(p.meio).tipo == 0 ? 0 : centavos(p.valor);
        const int fiscal = r.origem.isEmpty() ? r.numero.toInt() : r.origem.toInt();
        aPrazo.remove(fiscal);
        if (soma > 0)
            aPrazo.insert(fiscal, soma);
    }
    QSqlQuery q(l.amb.bo());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT NUM_CUPOM_FISCAL, SUM(VAL_PARCELA) FROM TAB_FLUXO GROUP BY NUM_CUPOM_FISCAL")));
    QMap<int, qint64> recebiveis;
    while (q.next())
        recebiveis.insert(q.value(0).toInt(), centavos(q.value(1).toDouble()));
    const auto texto = [](const QMap<int, qint64>& m) {
        QStringList partes;
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            partes << QStringLiteral("%1: %2").arg(it.key()).arg(valor(it.value()));
        return partes.join(QStringLiteral(", ")).toStdString();
    };
    EXPECT_EQ(texto(recebiveis), texto(aPrazo));

    // A later cycle writes nothing again.
    l.ciclo();
    conferir(l, esperado(recibos));
}

TEST(UmaVez, CupomLidoDeNovoDepoisDeUmaFalhaPosteriorNaoDobraNada)
{
    DRAVO_EXIGE_BANCOS();
    const QList<Recibo> recibos = tabelaDeRecibos();
    // A payment exchange has no sequence row of its own.
    const int comSequencia =
        int(std::count_if(recibos.cbegin(), recibos.cend(), [](const Recibo& r) { return r.tipo != 6; }));
    const struct {
        const char* tabela;
        int recusas;
        const char* titulo;  // recorded once per refusal
        int retidos;
    } casos[] = {
        // The sequence row, written after everything else: every receipt of the first
        // cycle is held with all its money already written; the exchange waits for its
        // origin, which is read again first.
        {"TAB_SEQ_CUPOM", comSequencia, "insereTabSeqCupom", int(recibos.size())},
        // The first cash movement (the first receipt's, after its payment lines and receivables).
        {"TAB_CAIXA_MOV_TEMP", 1, "16 - ERRO AO INCLUIR FINANCEIRO ErroBancoDados", 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tabela);
        LojaPagamentos l;
        l.vender(recibos);
        l.falha(QLatin1String(c.tabela), c.recusas);
        l.ciclo();
        ASSERT_FALSE(l.porta.resumos.isEmpty());
        EXPECT_EQ(l.porta.resumos.last().retidos, c.retidos);
        EXPECT_EQ(l.naoLidos("cupom"), c.retidos);
        EXPECT_EQ(l.naoLidos("fpagtoCupom"), c.retidos);
        const QString registrados = l.listaTitulos();
        EXPECT_EQ(registrados.toStdString(), QStringList(c.recusas, QLatin1String(c.titulo)).join(QStringLiteral(" / ")).toStdString());

        l.ciclo();
        conferir(l, esperado(recibos));
        EXPECT_EQ(l.listaTitulos().toStdString(), registrados.toStdString()) << "read again without a word";
    }
}

TEST(UmaVez, CancelamentoLevaRecebiveisETesourariaSalvoTesourariaConferida)
{
    DRAVO_EXIGE_BANCOS();
    const QList<Recibo> recibos = tabelaDeRecibos();
    // Receipt 11 cancels receipt 1 (card instalments, cash and change).
    const Recibo cancelamento{.numero = QStringLiteral("000011"), .pagamentos = {{.meio = 1, .valor = 0}}, .tipo = 12, .cupcancel = 1};
    const QList<Recibo> todos = QList<Recibo>(recibos) << cancelamento;
    const QString kRecusaCaixa = QStringLiteral("16 - ERRO AO INCLUIR FINANCEIRO ErroBancoDados");
    const QString kSemResposta = QStringLiteral("Verificação de tesouraria conferida");
    const struct {
        const char* nome;
        bool conferida;        // the day's treasury of the terminal conferred before the cancellation
        bool canceladoRetido;  // the cancelled receipt held by a refusal, its cancellation in the same cycle
        bool semResposta;      // the cancellation's treasury check loses its connection once
        QStringList titulos;
    } casos[] = {
        {"tesouraria aberta", false, false, false, {}},
        {"tesouraria conferida", true, false, false, {}},
        {"cancelado ainda retido", false, true, false, {kRecusaCaixa}},
        // Unanswered, nothing is removed and the cancellation is not taken as done: the
        // cancelling receipt is read again.
        {"tesouraria sem resposta", false, false, true, {kSemResposta}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        LojaPagamentos l;
        l.vender(recibos);
        if (c.canceladoRetido) {
            l.falha(QStringLiteral("TAB_CAIXA_MOV_TEMP"));
        } else {
            l.ciclo();
            ASSERT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
        }
        if (c.conferida)
            l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) "
                                                      "VALUES (1, 1, ?, 1)"),
                           {l.hoje});
        l.vender(cancelamento);
        {
            // The cancellation reaches its treasury check; in one case the service's
            // back-office attachment is ended just before it.
            NoTraco corte(l,
                          QStringLiteral("cancelamentoFinanceiroCOO - Deleta o financeiro somente se a tesouraria não estiver "
                                         "conferida."),
                          1, [&] {
                              if (c.semResposta)
                                  l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID "
                                                                            "<> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"));
                          });
            l.ciclo();
            ASSERT_TRUE(corte.aconteceu());
        }
        EXPECT_EQ(l.lido(QStringLiteral("000011")), c.semResposta ? 0 : 1);
        l.ciclo();
        EXPECT_EQ(l.listaTitulos().toStdString(), c.titulos.join(QStringLiteral(" / ")).toStdString());
        conferir(l, esperado(todos, c.conferida));

        // Read again (a reprocessing of the cancelling receipt): nothing changes.
        l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE cupom SET lvretaguarda = 0 WHERE nrocupom = '000011'"));
        l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE fpagtoCupom SET lvretaguarda = 0 WHERE nrocupom = '000011'"));
        l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 11"));
        l.ciclo();
        EXPECT_EQ(l.listaTitulos().toStdString(), c.titulos.join(QStringLiteral(" / ")).toStdString());
        conferir(l, esperado(todos, c.conferida));
    }
}

TEST(UmaVez, QuedaDeCadaServidorNoMeioDosPagamentos)
{
    DRAVO_EXIGE_BANCOS();
    if (!servidoresPropriosDisponiveis())
        DRAVO_SEM_SERVIDORES("DRAVO_TEST_FB_ROOT não definido: rode pelo scripts/test");
    const QDate hoje = QDate::currentDate();
    const struct {
        bool retaguarda;  // the back office's server, else the point of sale's
        PontoDeQueda ponto;
    } casos[] = {
        // The second instalment's row of TAB_CUPOM_FINALIZADORA, the first one committed.
        {true, {"retaguarda: linhas de pagamento", linhaDePagamento(hoje, 2), 1}},
        // The second instalment's receivable.
        {true, {"retaguarda: recebíveis", QStringLiteral("592 - 3"), 2}},
        // The cash movement.
        {true, {"retaguarda: tesouraria", QStringLiteral("10 - ProcessaTesouraria"), 1}},
        // After the second instalment's row: the next line's payment method is asked.
        {false, {"ponto de venda: linhas de pagamento", linhaDePagamento(hoje, 2), 1}},
        // Before the receivable asks which receipt the payment belongs to.
        {false, {"ponto de venda: recebíveis", QStringLiteral("12"), 1}},
        // Before the treasury reads the receipt's payments grouped by method.
        {false, {"ponto de venda: tesouraria", QStringLiteral("1 - ProcessaTesouraria"), 1}},
    };
    ServidorFirebirdProprio retaguarda;
    ServidorMariaDbProprio frente;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ponto.nome);
        if (c.retaguarda) {
            NaRetaguardaPropria<LojaPagamentos> l(retaguarda);
            carregarComQueda(
                l, c.ponto, [&] { retaguarda.parar(); }, [&] { retaguarda.iniciar(); }, [&] { reabrir(l.amb.bo()); },
                QStringLiteral("Conexão Banco de Dados Praxal."));
        } else {
            std::unique_ptr<LojaPagamentos> l = comFrentePropria<LojaPagamentos>(frente);
            carregarComQueda(
                *l, c.ponto, [&] { frente.parar(); }, [&] { frente.iniciar(); },
                [&] {
                    reabrir(l->amb.mov());
                    reabrir(l->amb.ctl());
                },
                QStringLiteral("Conexão Banco de Dados Vexa."));
        }
    }
}

TEST(UmaVez, FechamentoRecusadoEscritoUmaVezEOBatimentoSegue)
{
    DRAVO_EXIGE_BANCOS();
    // A terminal closing met first by the treasury of a card receipt, then by the closings
    // at the end of the cycle, refused by the first or by both.
    const QString kTesouraria = QStringLiteral("19 - ERRO AO INCLUIR FINANCEIRO ErroBancoDados");
    const struct {
        const char* nome;
        int recusas;
        bool cupomNoSegundoCiclo;  // accepted by a receipt's treasury, else by the closings
        QStringList titulos;
        int lidoNoPrimeiroCiclo;
    } casos[] = {
        {"recusado pela tesouraria, aceito pelos fechamentos", 1, false, {kTesouraria}, 1},
        {"recusado pelos dois, aceito pelos fechamentos", 2, false, {kTesouraria, QStringLiteral("ProcessaFechamento")}, 0},
        {"recusado pelos dois, aceito pela tesouraria", 2, true, {kTesouraria, QStringLiteral("ProcessaFechamento")}, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        LojaPagamentos l;
        l.fechamento(1, QStringLiteral("000020"));
        l.vender(Recibo{.numero = QStringLiteral("000001"), .pagamentos = {{.meio = 3, .valor = 80, .parcelas = 1}}});
        l.falha(QStringLiteral("TAB_CAIXA_MOV_TEMP"), c.recusas);
        // Each cycle ends with the heartbeat, whatever its closings did.
        const auto ciclo = [&] {
            l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_INSTANCIA_ONLINE SET HRA_ULT_VERIFICACAO = '2000-01-01 00:00:00'"));
            const QDateTime inicio = QDateTime::currentDateTime().addSecs(-1);
            l.ciclo();
            const QDateTime batimento =
                l.amb.valor(l.amb.bo(), QStringLiteral("SELECT HRA_ULT_VERIFICACAO FROM TAB_INSTANCIA_ONLINE")).toDateTime();
            EXPECT_TRUE(batimento >= inicio) << batimento.toString(Qt::ISODate).toStdString();
        };
        const auto movimentos = [&] {
            return l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP WHERE COD_TIPO = 24 "
                                                           "AND NUM_CUPOM_FISCAL = 20"));
        };
        // NUM_SEQ tells who wrote it: the treasury (its receipt number) or the closings (1).
        const auto escritoPor = [&] {
            return l.amb.contar(l.amb.bo(), QStringLiteral("SELECT NUM_SEQ FROM TAB_CAIXA_MOV_TEMP WHERE COD_TIPO = 24 "
                                                           "AND NUM_CUPOM_FISCAL = 20"));
        };
        ciclo();
        EXPECT_EQ(l.listaTitulos().toStdString(), c.titulos.join(QStringLiteral(" / ")).toStdString());
        EXPECT_EQ(l.eventoLido(QStringLiteral("fechamentos"), QStringLiteral("000020")), c.lidoNoPrimeiroCiclo);
        EXPECT_EQ(movimentos(), c.lidoNoPrimeiroCiclo);
        EXPECT_EQ(l.lido(QStringLiteral("000001")), 1);  // the receipt's own money was not at stake

        // Accepted by the next cycle, and met again by a later receipt's treasury: once.
        if (c.cupomNoSegundoCiclo)
            l.vender(Recibo{.numero = QStringLiteral("000002"), .pagamentos = {{.meio = 3, .valor = 15, .parcelas = 1}}});
        ciclo();
        EXPECT_EQ(l.eventoLido(QStringLiteral("fechamentos"), QStringLiteral("000020")), 1);
        l.vender(Recibo{.numero = QStringLiteral("000003"), .pagamentos = {{.meio = 1, .valor = 10}}});
        ciclo();
        EXPECT_EQ(l.eventoLido(QStringLiteral("fechamentos"), QStringLiteral("000020")), 1);
        EXPECT_EQ(movimentos(), 1);
        EXPECT_EQ(escritoPor(), c.cupomNoSegundoCiclo ? 20 : 1);
        EXPECT_EQ(l.listaTitulos().toStdString(), c.titulos.join(QStringLiteral(" / ")).toStdString());
    }
}
