// Drains one day of a store through real cycles (no pause between them) and prints
// receipts per second, database statements per receipt, per item and per payment line
// (the most frequent statements of the whole cycle and of its finance steps, and how
// often kept statements had to be prepared again) and the peak memory. Each receipt has
// three items of three tax situations and one to three payment lines of mixed kinds
// (cash with change, credit card paid at once by the administrator, debit card, cheque
// with and without CMC-7, card paid instalment by instalment); every 50th receipt
// cancels a sale made some fifty receipts earlier on the same terminal. The debit card is
// booked in summary (one receivable per day); every fourth cheque is of a customer the back
// office does not know (registered on the way); every tenth receipt is the pick-up of an
// order of the company's e-commerce store; every twenty-fifth receipt with change gives it
// as a voucher; every fortieth receipt comes with a customer paying an open title at the
// till; one in a hundred with a cash withdrawal.
//
//   bench_ciclo [receipts] [terminals]     (default 3000 receipts on 6 terminals)
//
// Needs the private servers of scripts/bench (DRAVO_TEST_MYSQL_*, FIREBIRD).

#include "loja_online.h"
#include "porta_gravadora.h"
#include "db/loader/testdb.h"
#include "service/core/quadro_passos.h"
#include "service/cycle/extensoes_ciclo.h"
#include "service/data/consulta_preparada.h"
#include "service/finance/instalacao.h"
#include "service/sales/instalacao.h"
#include "service/shell/servico.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace dravo;

namespace {

void exec(QSqlDatabase db, const QString& sql, const QVariantList& p = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const auto& v : p)
        q.addBindValue(v);
    if (!q.exec())
        throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
}

// The payment methods of the bench store: the point of sale's code is its referencia and
// the back office's key ("01" ...).
enum Meio { Dinheiro = 1, Credito = 2, Debito = 3, Cheque = 4, Parcelado = 5 };
constexpr int kMeios = 5;
const QString kCpfCheque = QStringLiteral("52998224725");

// Entities, movement types, banks and the cheque holder the payment lines need.
void semearPagamentos(teste::LojaOnline& loja)
{
    QSqlDatabase bo = loja.amb.bo();
    exec(bo, QStringLiteral("INSERT INTO TAB_CONDICAO (COD_CONDICAO, DES_DEFINICAO) VALUES (1, 'A VISTA')"));
    exec(bo, QStringLiteral("INSERT INTO TAB_CONDICAO (COD_CONDICAO, DES_DEFINICAO) VALUES (2, 'DIAS APOS A EMISSAO')"));
    struct Entidade {
        Meio meio;
        const char* nome;
        int tipo, condicao, dias;
        const char* parcelaAdm;
        double taxa;
    };
    static const Entidade entidades[] = {
        {Dinheiro, "DINHEIRO", 0, 1, 0, "N", 0},
        {Credito, "CARTAO DE CREDITO", 1, 2, 30, "S", 2.5},
        {Debito, "CARTAO DE DEBITO", 1, 2, 1, "S", 1.2},
        {Cheque, "CHEQUE", 2, 1, 0, "N", 0},
        {Parcelado, "CARTAO PARCELADO LOJA", 1, 2, 30, "N", 3.0},
    };
    for (const Entidade& e : entidades) {
        loja.meiospagto(e.meio, e.meio);
        exec(bo, QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO, COD_CATEGORIA, "
                                "COD_SUBCATEGORIA) VALUES (?, ?, ?, 1, ?)"),
             {int(e.meio), QLatin1String(e.nome), e.tipo, int(e.meio)});
        exec(bo, QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, COD_CONDICAO, "
                                "NUM_CONDICAO, FLG_SINTETICO, PER_TAXA, NUM_DIA_BASE, FLG_CARTAO_PARC_ADM) VALUES "
                                "(?, 1, ?, ?, ?, ?, ?, 0, ?)"),
             {int(e.meio), QStringLiteral("%1").arg(int(e.meio), 2, 10, QLatin1Char('0')), e.condicao, e.dias,
              QLatin1String(e.meio == Debito ? "S" : "N"), e.taxa, QLatin1String(e.parcelaAdm)});
    }
    for (const auto& [tipo, status] : {std::pair{3, "S"}, {11, "N"}, {21, "S"}, {23, "S"}, {24, "N"}, {95, "N"}, {99, "N"}})
        exec(bo, QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, STATUS_TIPO) VALUES (?, ?)"), {tipo, QLatin1String(status)});
    exec(bo, QStringLiteral("INSERT INTO TAB_BANCO (COD_BANCO) VALUES (341)"));
    // The voucher method (its key 06, entity of kind 7), the customer counter, the
    // settlement batch counter, and the company's e-commerce store.
    loja.meiospagto(6, 6, true);
    exec(bo, QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (6, 'CONTRA VALE', 7)"));
    exec(bo, QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, COD_CONDICAO, NUM_CONDICAO, "
                            "FLG_SINTETICO) VALUES (6, 1, '06', 1, 0, 'N')"));
    exec(bo, QStringLiteral("INSERT INTO TAB_TIPO_MOV (COD_TIPO, STATUS_TIPO) VALUES (16, 'N')"));
    exec(bo, QStringLiteral("INSERT INTO TAB_PROXIMO_CODIGO (CAMPO, COD_LOJA, PROXIMO_VALOR) VALUES ('CLI_CPREF_LNEGRA', 1, 5000)"));
    exec(bo, QStringLiteral("INSERT INTO TAB_PROXIMO_CODIGO (CAMPO, COD_LOJA, PROXIMO_VALOR) VALUES ('COD_BORDERO', 1, 1)"));
    exec(bo, QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, TIPO_LOJA, FLG_DESATIVADA) VALUES "
                            "(2, 'LOJA VIRTUAL', ?, 3, 'N')"),
         {teste::kCnpjLoja});
    exec(bo, QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, FLG_ENVIA_CODIGO) VALUES "
                            "(1002, 'CLIENTE DO CREDIARIO', '11144477735', 'S')"));
    exec(bo, QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, FLG_ENVIA_CODIGO) VALUES "
                            "(1001, 'CLIENTE DO CHEQUE', ?, 'N')"),
         {kCpfCheque});
}

// One payment line of receipt `numero` (sequence `seq`) of kind `meio`, with its cheque or
// card row.
void linhaPagamento(QSqlDatabase mov, const QString& pdv, const QDate& dia, const QString& numero, int seq, Meio meio,
                    double valor, int trocoCentavos, int i)
{
    exec(mov, QStringLiteral("INSERT INTO fpagtoCupom (nroloja, pdv, dataproc, nrocupom, sequencia, codfpagto, Valor, troco) "
                             "VALUES (1, ?, ?, ?, ?, ?, ?, ?)"),
         {pdv, dia, numero, seq, int(meio), valor, trocoCentavos});
    if (meio == Cheque) {
        const QString cheque = QStringLiteral("%1").arg(i % 1000000, 6, 10, QLatin1Char('0'));
        // Half of the cheques were read by the CMC-7 reader (the cheque number is inside
        // the line), half are dated for a later deposit.
        const bool cmc7 = i % 2 == 0;
        exec(mov, QStringLiteral("INSERT INTO cheques (nroloja, pdv, dataproc, nrocupom, seqfpagto, banco, agencia, conta, "
                                 "nrocheque, cmc7, CpfCgc, datadep) VALUES (1, ?, ?, ?, ?, 341, '1234', '567890', ?, ?, ?, ?)"),
             {pdv, dia, numero, seq, cheque,
              cmc7 ? QVariant(QStringLiteral("34112340") + QStringLiteral("018") + cheque + QStringLiteral("5567890123456"))
                   : QVariant(QMetaType(QMetaType::QString)),
              // Every fourth cheque's holder is unknown to the back office (a document of its own).
              i % 4 == 1 ? QStringLiteral("%1").arg(20000000000LL + i) : kCpfCheque,
              cmc7 ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(dia.addDays(15))});
    } else if (meio != Dinheiro) {
        const int parcelas = meio == Parcelado ? 2 : meio == Credito && i % 4 == 0 ? 3 : 1;
        exec(mov, QStringLiteral("INSERT INTO regtef (nroloja, pdv, DataProc, nrocupom, seqfpagtos, codbandeira, codrede, "
                                 "rede, codestabelecimento, nrocartao, nsuhost, nsutrans, parcelas) VALUES "
                                 "(1, ?, ?, ?, ?, '1', 5, 'REDE', '000123', '411111XXXXXX1111', ?, ?, ?)"),
             {pdv, dia, numero, seq, QString::number(700000 + i), QString::number(800000 + i * 10 + seq), parcelas});
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int receipts = argc > 1 ? std::atoi(argv[1]) : 3000;
    const int terminals = argc > 2 ? std::atoi(argv[2]) : 6;
    if (receipts < 1 || terminals < 1) {
        std::fprintf(stderr, "bench_ciclo [cupons] [pdvs]\n");
        return 2;
    }
    if (!testdb::MariaDbServer::environmentAvailable() || qEnvironmentVariable("FIREBIRD").isEmpty()) {
        std::fprintf(stderr, "bench_ciclo: rode pelo scripts/bench (servidores privados)\n");
        return 2;
    }
    try {
        // The statements run while a receipt's money is carried: the payment exchange,
        // the payment lines, and from the receivables to the end of the treasury. Marks
        // registered around the service's own steps in the same slots say when.
        bool emFinancas = false;
        teste::OpcoesLojaOnline opcoes;
        opcoes.instalar = [&emFinancas](QuadroPassos& q, Contexto& s) {
            const auto marca = [&emFinancas](bool dentro) {
                return [&emFinancas, dentro](CupomEmCurso&) {
                    emFinancas = dentro;
                    return true;
                };
            };
            instalarVendas(q, s);
            for (const PassoCupom p : {PassoCupom::TrocaPagamento, PassoCupom::Finalizadoras, PassoCupom::Financeiro})
                q.registrar(p, marca(true));
            instalarFinancas(q, s);
            for (const PassoCupom p : {PassoCupom::TrocaPagamento, PassoCupom::Finalizadoras, PassoCupom::Tesouraria})
                q.registrar(p, marca(false));
        };
        // The shared started store of the tests: one store on both sides, the day opened,
        // three tax situations bound, online. The bench adds its terminals, its payment
        // methods and its day.
        teste::LojaOnline loja(opcoes);
        Servico& s = *loja.s;
        const QDate hoje = loja.hoje;
        for (int t = 2; t <= terminals; ++t)
            loja.amb.executar(loja.amb.bo(), QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT) VALUES (1, ?)"), {t});
        semearPagamentos(loja);
        // A cancelling receipt cancels the sale this many receipts earlier: the same
        // terminal, never another cancelling receipt.
        const int distancia = terminals * ((51 + terminals - 1) / terminals);
        int linhas = 0;
        {
            QSqlDatabase mov = loja.amb.mov();
            exec(mov, QStringLiteral("START TRANSACTION"));
            for (int i = 1; i <= receipts; ++i) {
                const QString pdv = QStringLiteral("%1").arg(1 + i % terminals, 3, 10, QLatin1Char('0'));
                const QString numero = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
                const bool cancela = i % 50 == 0 && i > distancia;
                // One to three lines; the kinds turn with the receipt; a last line in cash
                // is paid with 5.00 more and gets it back as change.
                const int n = cancela ? 1 : 1 + i % 3;
                const double parte = 30.0 / n;
                QList<Meio> meios;
                for (int j = 0; j < n; ++j)
                    meios << Meio(1 + (i + 2 * j) % kMeios);
                const bool troco = !cancela && meios.last() == Dinheiro;
                exec(mov, QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, cupcancel, "
                                         "FlagFimCupom, total, troco, operador, HoraMinSeg, horafim) VALUES (1, ?, ?, ?, ?, ?, "
                                         "1, 30, ?, '7', '10:00:00', '10:01:00')"),
                     {pdv, hoje, numero, cancela ? 12 : 1, cancela ? i - distancia : 0, troco ? 5.0 : 0.0});
                static const char* const codigos[] = {"1", "I", "F"};
                for (int item = 1; item <= 3; ++item)
                    exec(mov, QStringLiteral("INSERT INTO itens (nroloja, pdv, dataproc, nrocupom, item, codigo, quantidade, valor, valororiginal, valorunitario, tributaca, horaminseg, Estornado) "
                                             "VALUES (1, ?, ?, ?, ?, ?, 1, 10, 10, 10, ?, '10:00:00', 0)"),
                         {pdv, hoje, numero, item, QStringLiteral("78910000%1").arg(item * 1000 + i % 97, 5, 10, QLatin1Char('0')),
                          QLatin1String(codigos[item - 1])});
                if (cancela) {
                    linhaPagamento(mov, pdv, hoje, numero, 1, Dinheiro, 30, 0, i);
                } else {
                    for (int j = 0; j < n; ++j) {
                        const bool ultima = j == n - 1;
                        const double valor = j == n - 1 ? 30.0 - parte * (n - 1) : parte;
                        linhaPagamento(mov, pdv, hoje, numero, j + 1, meios.at(j), ultima && troco ? valor + 5 : valor,
                                       ultima && troco ? 500 : 0, i);
                    }
                }
                linhas += n;
                if (cancela)
                    continue;
                if (i % 10 == 0) {
                    // The pick-up of an order of the e-commerce store.
                    exec(loja.amb.bo(), QStringLiteral("INSERT INTO TAB_PEDIDO (NUM_PED_SEQ, COD_LOJA, NUM_PEDIDO, "
                                                       "COD_PARCEIRO, TIPO_PARCEIRO) VALUES (?, 2, ?, 1, 0)"),
                         {i, 90000 + i});
                    exec(mov, QStringLiteral("INSERT INTO pocket_pedidos (nroloja, pdv, nrocupom, datavenda, codigo_comanda) "
                                             "VALUES (1, ?, ?, ?, ?)"),
                         {pdv, numero, hoje, i});
                }
                if (troco && i % 25 == 0)
                    exec(mov, QStringLiteral("INSERT INTO contravale (nroloja, pdv, dataproc, nrocupom, operador, horaminseg, "
                                             "valor) VALUES (1, ?, ?, ?, '7', '10:01:00', 5)"),
                         {pdv, hoje, numero});
                if (i % 40 == 0) {
                    // A customer pays an open title of 25.00 at the till.
                    const QString documento = QStringLiteral("T%1").arg(i, 6, 10, QLatin1Char('0'));
                    exec(loja.amb.bo(), QStringLiteral("INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, "
                                                       "COD_PARCEIRO, DES_PARCEIRO, COD_ENTIDADE, DTA_EMISSAO, DTA_ENTRADA, "
                                                       "DTA_VENCIMENTO, NUM_DOCTO, VAL_PARCELA, NUM_PARCELA, QTD_PARCELA, "
                                                       "FLG_QUITADO, FLG_LEITURA_VDA) VALUES (1, 1, 0, 1002, 'CLIENTE DO "
                                                       "CREDIARIO', 4, ?, ?, ?, ?, 25, 1, 1, 'N', 'N')"),
                         {hoje.addDays(-20), hoje.addDays(-20), hoje.addDays(10), documento});
                    exec(mov, QStringLiteral("INSERT INTO titulos (codcliente, nrodocumento, dtemissao, valor, juros, "
                                             "valorrecebido, status) VALUES (1002, ?, ?, 25, 0, 0, 'R')"),
                         {documento, hoje.addDays(-20)});
                    exec(mov, QStringLiteral("INSERT INTO receb_diversos (nroloja, Pdv, dataproc, NroCupom, Item, codcliente, "
                                             "barras, Valor, valor_doc, desconto, dtvencimento, codreceb, confirmada) VALUES "
                                             "(1, ?, ?, ?, 1, 1002, ?, 25, 25, 0, ?, 4, 1)"),
                         {pdv, hoje, numero, documento, hoje.addDays(10)});
                }
                if (i % 100 == 7) {
                    exec(mov, QStringLiteral("INSERT INTO retiradas (nroloja, Pdv, dataproc, NroRetirada, Operador, HoraMinSeg, "
                                             "nrocupom) VALUES (1, ?, ?, ?, '7', '10:02:00', ?)"),
                         {pdv, hoje, i, numero});
                    exec(mov, QStringLiteral("INSERT INTO itemRetirada (nroloja, Pdv, DataProc, NroRetirada, CodFpagto, Valor) "
                                             "VALUES (1, ?, ?, ?, 1, 50)"),
                         {pdv, hoje, i});
                }
            }
            exec(mov, QStringLiteral("COMMIT"));
        }
        teste::PortaGravadora& porta = loja.porta;
        ExtensoesCiclo& ciclo = *loja.ext;
        qint64 instrucoes = 0, instrucoesFinancas = 0;
        QHash<QString, qint64> porInstrucao, porInstrucaoFinancas;
        const auto contar = [&](const QString& sql) {
            const QString chave = sql.simplified().left(70);
            ++instrucoes;
            ++porInstrucao[chave];
            if (emFinancas) {
                ++instrucoesFinancas;
                ++porInstrucaoFinancas[chave];
            }
        };
        s.DM.gst().aoExecutar = contar;
        s.DMVexa.vexa().aoExecutar = contar;
        s.DMVexa.controle().aoExecutar = contar;

        const qint64 preparacoesAntes = ConsultaPreparada::totalPreparacoes();
        const qint64 execucoesAntes = ConsultaPreparada::totalExecucoes();
        QElapsedTimer t;
        t.start();
        int transferidos = 0, ciclos = 0, outros = 0;
        for (;;) {
            // As the main-timer tick does: the checks before the cycle (the tax binding;
            // what the steps keep for a cycle is forgotten there), then the cycle.
            if (ciclo.validaVinculoTributacoes())
                throw std::runtime_error("o vínculo das tributações parou a leitura");
            const ResumoCiclo rc = ciclo.driver().ExecutaFrenteRetaguarda(0, hoje);
            ++ciclos;
            transferidos += rc.transferidos;
            outros += rc.ignorados + rc.retidos;
            if (rc.lidos == 0 || rc.transferidos + rc.ignorados == 0)
                break;
        }
        const double segundos = t.elapsed() / 1000.0;
        rusage uso{};
        getrusage(RUSAGE_SELF, &uso);
        const auto contarBo = [&](const char* sql) { return loja.amb.contar(loja.amb.bo(), QLatin1String(sql)); };
        const int itens = contarBo("SELECT COUNT(*) FROM TAB_PRODUTO_PDV");
        const double porCupom = transferidos ? 1.0 / transferidos : 0.0;
        const double porLinha = linhas ? 1.0 / linhas : 0.0;
        std::printf("receipts=%d terminals=%d cycles=%d carried=%d other=%d items_in_back_office=%d\n", receipts, terminals,
                    ciclos, transferidos, outros, itens);
        std::printf("payment_lines=%d payment_rows=%d receivables=%d cash_movements=%d\n", linhas,
                    contarBo("SELECT COUNT(*) FROM TAB_CUPOM_FINALIZADORA"), contarBo("SELECT COUNT(*) FROM TAB_FLUXO"),
                    contarBo("SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP"));
        std::printf("ecommerce_items=%d synthetic_day_rows=%d registered_customers=%d settled_titles=%d "
                    "withdrawal_movements=%d vouchers=%d\n",
                    contarBo("SELECT COUNT(*) FROM TAB_PRODUTO_PDV WHERE COD_LOJA = 2"),
                    contarBo("SELECT COUNT(*) FROM TAB_FLUXO WHERE NUM_SEQ_FIN IS NULL AND TIPO_PARCEIRO = 3"),
                    contarBo("SELECT COUNT(*) FROM TAB_CLIENTE WHERE DES_CLIENTE = 'CADASTRO AUTOMATICO'"),
                    contarBo("SELECT COUNT(*) FROM TAB_FLUXO WHERE FLG_QUITADO = 'S'"),
                    contarBo("SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP WHERE COD_TIPO = 16"),
                    contarBo("SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP WHERE COD_ENTIDADE = 6"));
        {
            QSqlQuery q(loja.amb.bo());
            q.exec(QStringLiteral("SELECT COD_TIPO, COUNT(*) FROM TAB_CAIXA_MOV_TEMP GROUP BY COD_TIPO ORDER BY COD_TIPO"));
            std::printf("cash_movements_by_type:");
            while (q.next())
                std::printf(" %d=%d", q.value(0).toInt(), q.value(1).toInt());
            std::printf("\n");
        }
        std::printf("seconds=%.2f receipts_per_second=%.1f statements_per_receipt=%.1f statements_per_item=%.2f "
                    "finance_statements_per_payment_line=%.2f peak_rss_mb=%.1f occurrences=%d\n",
                    segundos, transferidos / (segundos > 0 ? segundos : 1), instrucoes * porCupom,
                    transferidos ? double(instrucoes) / (3.0 * transferidos) : 0.0, instrucoesFinancas * porLinha,
                    uso.ru_maxrss / 1024.0, static_cast<int>(porta.ocorrencias.size()));
        const qint64 prep = ConsultaPreparada::totalPreparacoes() - preparacoesAntes;
        const qint64 exe = ConsultaPreparada::totalExecucoes() - execucoesAntes;
        std::printf("kept_statement_runs=%lld prepared=%lld (%.0f%% of runs)\n", exe, prep, exe ? 100.0 * prep / exe : 0.0);
        const auto maisFrequentes = [](const QHash<QString, qint64>& contagem, double escala, const char* titulo,
                                       qsizetype quantos) {
            QList<std::pair<qint64, QString>> ordem;
            for (auto it = contagem.cbegin(); it != contagem.cend(); ++it)
                ordem.append({it.value(), it.key()});
            std::sort(ordem.begin(), ordem.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            std::printf("%s\n", titulo);
            for (qsizetype i = 0; i < ordem.size() && i < quantos; ++i)
                std::printf("  %6.2f  %s\n", ordem[i].first * escala, qPrintable(ordem[i].second));
        };
        maisFrequentes(porInstrucao, porCupom, "most frequent statements (per receipt):", 12);
        maisFrequentes(porInstrucaoFinancas, porLinha, "most frequent statements of the finance steps (per payment line):", 20);
        // Occurrences by title: a bench whose receipts raise them measures the failures.
        QHash<QString, int> titulos;
        for (const auto& o : porta.ocorrencias)
            ++titulos[o.titulo];
        for (auto it = titulos.cbegin(); it != titulos.cend(); ++it)
            std::printf("occurrence %dx: %s\n", it.value(), qPrintable(it.key()));
        return transferidos + outros >= receipts ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ciclo: %s\n", e.what());
        return 1;
    }
}
