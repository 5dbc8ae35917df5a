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

#include "dia_loja.h"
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
        const int linhas = bench::gerarDiaLoja(loja, receipts, terminals);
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
