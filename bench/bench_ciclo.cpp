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
//   bench_ciclo month [days] [terminals] [receipts per terminal and day]
//                                          (default 30 days, 20 terminals, 167 receipts)
//
// The month mode writes the days one by one (each terminal also opens, closes and has its
// fiscal reduction, so summary maps too) and drains each through real cycles before the
// next; it prints the rate by tenths of the run, the statements per receipt and the
// resident memory sampled every two seconds. Both modes then write the receipts the
// service carried again at the insert limit (limite_insercao.h) and print the service's
// rate as a share of it.
//
// Needs the private servers of scripts/bench (DRAVO_TEST_MYSQL_*, FIREBIRD).

#include "dia_loja.h"
#include "limite_insercao.h"
#include "memoria.h"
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
#include <cstring>
#include <cstdio>
#include <sys/resource.h>

using namespace dravo;

namespace {

// One cycle after another, as the main-timer tick runs them (the checks before the cycle,
// then the cycle; what the steps keep for a cycle is forgotten there) without the pauses,
// until a cycle reads nothing or carries nothing.
struct Dreno {
    int transferidos = 0, outros = 0, ciclos = 0;
};
Dreno drenar(ExtensoesCiclo& ciclo, const QDate& hoje)
{
    Dreno d;
    for (;;) {
        if (ciclo.validaVinculoTributacoes())
            throw std::runtime_error("o vínculo das tributações parou a leitura");
        const ResumoCiclo rc = ciclo.driver().ExecutaFrenteRetaguarda(0, hoje);
        ++d.ciclos;
        d.transferidos += rc.transferidos;
        d.outros += rc.ignorados + rc.retidos;
        if (rc.lidos == 0 || rc.transferidos + rc.ignorados == 0)
            return d;
    }
}

// Lets go of what the shared fixture records of the service's events and trace.
void esquecerEventos(teste::LojaOnline& loja)
{
    teste::PortaGravadora& p = loja.porta;
    p.informacoes.clear();
    p.legendas.clear();
    p.mensagens.clear();
    p.online.clear();
    p.ocorrencias.clear();
    p.atividades.clear();
    p.iniciosDiaPendentes.clear();
    p.chaveHabilitada.clear();
    p.ciclosEmExecucao.clear();
    p.instrucoes.clear();
    p.resumos.clear();
    p.reconexoes.clear();
    p.listasTributacoes.clear();
    p.abasTributacao.clear();
    loja.tracos.clear();
}

void imprimirLimite(const bench::ResultadoLimite& l, int transferidos, double segundos, qint64 instrucoes)
{
    const double taxa = transferidos / (segundos > 0 ? segundos : 1);
    const double limite = l.cupons / (l.segundos > 0 ? l.segundos : 1);
    std::printf("insert_limit: receipts=%d rows=%lld statements_per_receipt=%.1f seconds=%.2f cpu_seconds=%.2f "
                "receipts_per_second=%.1f\n",
                l.cupons, static_cast<long long>(l.linhas), l.cupons ? double(l.instrucoes) / l.cupons : 0.0, l.segundos,
                l.cpu, limite);
    std::printf("service: receipts_per_second=%.1f statements_per_receipt=%.1f ratio_to_limit=%.2f\n", taxa,
                transferidos ? double(instrucoes) / transferidos : 0.0, limite > 0 ? taxa / limite : 0.0);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool mes = argc > 1 && std::strcmp(argv[1], "month") == 0;
    if (mes) {
        --argc;
        ++argv;
    }
    const auto argumento = [&](int i, int padrao) { return argc > i ? std::atoi(argv[i]) : padrao; };
    const int dias = mes ? argumento(1, 30) : 1;
    const int terminals = mes ? argumento(2, 20) : argumento(2, 6);
    const int porDia = mes ? argumento(3, 167) * terminals : argumento(1, 3000);
    const int receipts = dias * porDia;
    if (dias < 1 || porDia < 1 || terminals < 1) {
        std::fprintf(stderr, "bench_ciclo [cupons] [pdvs]\n       bench_ciclo month [dias] [pdvs] [cupons por pdv e dia]\n");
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
        // As in a store: no debug trace (the shared fixture turns it on for the tests).
        loja.dep.definirModo(false);
        const QDate hoje = loja.hoje;
        // A day is written, then drained; in the month mode, the next day after it.
        const auto diaDe = [&](int k) { return hoje.addDays(k - dias + 1); };
        int linhas = 0;
        const auto gerar = [&](int k) {
            if (!mes)
                return bench::gerarDiaLoja(loja, porDia, terminals);
            if (k == 0)
                bench::semearLojaBench(loja, terminals);
            const int n = bench::gerarCupons(loja, diaDe(k), porDia, terminals, k * porDia);
            bench::fecharDia(loja, diaDe(k), porDia, terminals);
            return n;
        };
        ExtensoesCiclo& ciclo = *loja.ext;
        qint64 instrucoes = 0, instrucoesFinancas = 0;
        QHash<QString, qint64> porInstrucao, porInstrucaoFinancas;
        // The short form of each text, made once (the counting must not weigh on the rate).
        QHash<QString, QString> formasCurtas;
        const auto formaCurta = [&formasCurtas](const QString& sql) -> const QString& {
            auto it = formasCurtas.find(sql);
            if (it == formasCurtas.end())
                it = formasCurtas.insert(sql, sql.simplified().left(70));
            return *it;
        };
        const auto contar = [&](const QString& sql) {
            const QString& chave = formaCurta(sql);
            ++instrucoes;
            ++porInstrucao[chave];
            if (emFinancas) {
                ++instrucoesFinancas;
                ++porInstrucaoFinancas[chave];
            }
        };

        const qint64 preparacoesAntes = ConsultaPreparada::totalPreparacoes();
        const qint64 execucoesAntes = ConsultaPreparada::totalExecucoes();
        bench::AmostraMemoria memoria(2000);
        struct Dia {
            int transferidos;
            double segundos;
            double rssMb;
        };
        QList<Dia> porDiaMedido;
        QHash<QString, int> titulos;  // occurrences by title
        int ocorrencias = 0;
        int transferidos = 0, ciclos = 0, outros = 0;
        double segundos = 0, cpu = 0;  // cpu: this process's (the embedded back office's included)
        // Time per statement, by connection (what the service waits for, statement by statement).
        QHash<QString, qint64> nanosPorInstrucao, vezesPorInstrucao;
        const auto cronometrar = [&](const char* banco) {
            return [&nanosPorInstrucao, &vezesPorInstrucao, &formaCurta, banco](const QString& sql, qint64 ns) {
                const QString chave = QLatin1String(banco) + QStringLiteral(": ") + formaCurta(sql);
                nanosPorInstrucao[chave] += ns;
                ++vezesPorInstrucao[chave];
            };
        };
        s.DM.gst().aoConcluir = cronometrar("bo");
        s.DMVexa.vexa().aoConcluir = cronometrar("pos");
        s.DMVexa.controle().aoConcluir = cronometrar("ctl");
        // Only the service's connections are counted (the generator writes through the
        // store's test connections), and only the draining is timed.
        s.DM.gst().aoExecutar = contar;
        s.DMVexa.vexa().aoExecutar = contar;
        s.DMVexa.controle().aoExecutar = contar;
        for (int k = 0; k < dias; ++k) {
            linhas += gerar(k);
            QElapsedTimer t;
            t.start();
            const double cpuAntes = bench::segundosCpu();
            const Dreno d = drenar(ciclo, hoje);
            const double seg = t.elapsed() / 1000.0;
            cpu += bench::segundosCpu() - cpuAntes;
            segundos += seg;
            transferidos += d.transferidos;
            outros += d.outros;
            ciclos += d.ciclos;
            // What the fixture's recorder keeps of the events would grow with the run:
            // the occurrences are counted, the rest let go, before memory is sampled.
            for (const auto& o : std::as_const(loja.porta.ocorrencias))
                ++titulos[o.titulo];
            ocorrencias += int(loja.porta.ocorrencias.size());
            esquecerEventos(loja);
            porDiaMedido.append({d.transferidos, seg, bench::AmostraMemoria::residenteMb()});
        }
        const double rssFinalServico = bench::AmostraMemoria::residenteMb();
        const double rssPicoServico = memoria.picoMb();
        for (Conexao* c : {&s.DM.gst(), &s.DMVexa.vexa(), &s.DMVexa.controle()}) {
            c->aoExecutar = nullptr;
            c->aoConcluir = nullptr;
        }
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
                    uso.ru_maxrss / 1024.0, ocorrencias);
        const qint64 prep = ConsultaPreparada::totalPreparacoes() - preparacoesAntes;
        const qint64 exe = ConsultaPreparada::totalExecucoes() - execucoesAntes;
        std::printf("cpu_seconds=%.2f (%.0f%% of the time; the rest waits on the point of sale's server)\n", cpu,
                    segundos > 0 ? 100.0 * cpu / segundos : 0.0);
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
        maisFrequentes(porInstrucao, porCupom, "most frequent statements (per receipt):", 40);
        maisFrequentes(porInstrucaoFinancas, porLinha, "most frequent statements of the finance steps (per payment line):", 20);
        {
            qint64 total = 0;
            for (const qint64 ns : nanosPorInstrucao)
                total += ns;
            std::printf("time in statements: %.1f ms per receipt of %.1f ms\n", transferidos ? total / 1e6 / transferidos : 0.0,
                        transferidos ? segundos * 1000.0 / transferidos : 0.0);
            QList<std::pair<qint64, QString>> ordem;
            for (auto it = nanosPorInstrucao.cbegin(); it != nanosPorInstrucao.cend(); ++it)
                ordem.append({it.value(), it.key()});
            std::sort(ordem.begin(), ordem.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            std::printf("statements taking the most time (ms per receipt, runs per receipt, microseconds per run):\n");
            for (qsizetype i = 0; i < ordem.size() && i < 25; ++i) {
                const qint64 vezes = vezesPorInstrucao.value(ordem[i].second);
                std::printf("  %5.2f %5.2f %6.0f  %s\n", ordem[i].first * porCupom / 1e6, vezes * porCupom,
                            vezes ? ordem[i].first / 1e3 / vezes : 0.0, qPrintable(ordem[i].second));
            }
        }
        // Occurrences by title: a bench whose receipts raise them measures the failures.
        for (auto it = titulos.cbegin(); it != titulos.cend(); ++it)
            std::printf("occurrence %dx: %s\n", it.value(), qPrintable(it.key()));
        if (mes) {
            // The run in tenths (whole days each): the rate must not fall as the back office
            // grows, nor the memory rise with the receipts carried.
            const int partes = std::min(10, dias);
            std::printf("tenth  days  receipts  seconds  receipts_per_second  rss_mb_at_end\n");
            double primeira = 0, ultima = 0;
            for (int p = 0; p < partes; ++p) {
                int c = 0, de = -1, ate = -1;
                double seg = 0, rss = 0;
                for (int k = 0; k < dias; ++k) {
                    if (k * partes / dias != p)
                        continue;
                    de = de < 0 ? k + 1 : de;
                    ate = k + 1;
                    c += porDiaMedido[k].transferidos;
                    seg += porDiaMedido[k].segundos;
                    rss = porDiaMedido[k].rssMb;
                }
                const double taxa = c / (seg > 0 ? seg : 1);
                (p == 0 ? primeira : ultima) = taxa;
                std::printf("%5d  %2d-%-2d  %8d  %7.1f  %19.1f  %13.1f\n", p + 1, de, ate, c, seg, taxa, rss);
            }
            std::printf("month: receipts=%d seconds=%.1f receipts_per_second=%.1f last_tenth_to_first=%.2f "
                        "statements_per_receipt=%.1f\n",
                        transferidos, segundos, transferidos / (segundos > 0 ? segundos : 1),
                        primeira > 0 ? ultima / primeira : 0.0, instrucoes * porCupom);
            std::printf("memory (resident, sampled every 2 s while draining): peak_mb=%.1f final_mb=%.1f "
                        "end_of_first_tenth_mb=%.1f\n",
                        rssPicoServico, rssFinalServico,
                        porDiaMedido[std::max(0, dias / partes - 1)].rssMb);
        }

        // The same receipts at the insert limit, day by day, into a back office of its own.
        {
            bench::LimiteInsercao limite(loja);
            bench::ResultadoLimite soma;
            for (int k = 0; k < dias; ++k) {
                const bench::ResultadoLimite r = limite.repetirDia(mes ? diaDe(k) : hoje);
                soma.cupons += r.cupons;
                soma.linhas += r.linhas;
                soma.instrucoes += r.instrucoes;
                soma.segundos += r.segundos;
                soma.cpu += r.cpu;
            }
            imprimirLimite(soma, transferidos, segundos, instrucoes);
        }
        return transferidos + outros >= receipts ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ciclo: %s\n", e.what());
        return 1;
    }
}
