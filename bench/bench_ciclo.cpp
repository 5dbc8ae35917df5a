// Drains one day of a store through real cycles (no pause between them) and prints
// receipts per second, database statements per receipt and per item (the most frequent
// statements, and how often kept statements had to be prepared again) and the peak
// memory. Each receipt has three items of three tax situations; every 50th receipt
// cancels the sale made 50 receipts earlier on the same terminal.
//
//   bench_ciclo [receipts] [terminals]     (default 3000 receipts on 6 terminals)
//
// Needs the private servers of scripts/bench (DRAVO_TEST_MYSQL_*, FIREBIRD).

#include "loja_online.h"
#include "porta_gravadora.h"
#include "common/cipher.h"
#include "common/vizir_record.h"
#include "db/loader/testdb.h"
#include "service/cycle/extensoes_ciclo.h"
#include "service/data/consulta_preparada.h"
#include "service/core/depuracao.h"
#include "service/shell/servico.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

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

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int receipts = argc > 1 ? std::atoi(argv[1]) : 3000;
    const int terminals = argc > 2 ? std::atoi(argv[2]) : 6;
    if (!testdb::MariaDbServer::environmentAvailable() || qEnvironmentVariable("FIREBIRD").isEmpty()) {
        std::fprintf(stderr, "bench_ciclo: rode pelo scripts/bench (servidores privados)\n");
        return 2;
    }
    try {
        // The shared started store of the tests: one store on both sides, the day opened,
        // three tax situations bound, online. The bench adds its terminals and its day.
        teste::LojaOnline loja;
        Servico& s = *loja.s;
        const QDate hoje = loja.hoje;
        for (int t = 2; t <= terminals; ++t)
            loja.amb.executar(loja.amb.bo(), QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT) VALUES (1, ?)"), {t});
        {
            QSqlDatabase mov = loja.amb.mov();
            exec(mov, QStringLiteral("START TRANSACTION"));
            for (int i = 1; i <= receipts; ++i) {
                const QString pdv = QStringLiteral("%1").arg(1 + i % terminals, 3, 10, QLatin1Char('0'));
                const QString numero = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
                const bool cancela = i % 50 == 0 && i > 50;
                exec(mov, QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, cupcancel, FlagFimCupom, total) VALUES (1, ?, ?, ?, ?, ?, 1, 30)"),
                     {pdv, hoje, numero, cancela ? 12 : 1, cancela ? i - 50 : 0});
                static const char* const codigos[] = {"1", "I", "F"};
                for (int item = 1; item <= 3; ++item)
                    exec(mov, QStringLiteral("INSERT INTO itens (nroloja, pdv, dataproc, nrocupom, item, codigo, quantidade, valor, valororiginal, valorunitario, tributaca, horaminseg, Estornado) "
                                             "VALUES (1, ?, ?, ?, ?, ?, 1, 10, 10, 10, ?, '10:00:00', 0)"),
                         {pdv, hoje, numero, item, QStringLiteral("78910000%1").arg(item * 1000 + i % 97, 5, 10, QLatin1Char('0')),
                          QLatin1String(codigos[item - 1])});
                exec(mov, QStringLiteral("INSERT INTO fpagtoCupom (nroloja, pdv, dataproc, nrocupom, sequencia, codfpagto, valor) VALUES (1, ?, ?, ?, 1, 1, 30)"),
                     {pdv, hoje, numero});
            }
            exec(mov, QStringLiteral("COMMIT"));
        }
        teste::PortaGravadora& porta = loja.porta;
        ExtensoesCiclo& ciclo = *loja.ext;
        qint64 instrucoes = 0;
        QHash<QString, qint64> porInstrucao;
        const auto contar = [&](const QString& sql) {
            ++instrucoes;
            ++porInstrucao[sql.simplified().left(70)];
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
        const qint64 itens = loja.amb.contar(loja.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_PRODUTO_PDV"));
        const double porCupom = transferidos ? 1.0 / transferidos : 0.0;
        std::printf("receipts=%d terminals=%d cycles=%d carried=%d other=%d items_in_back_office=%lld\n", receipts, terminals,
                    ciclos, transferidos, outros, itens);
        std::printf("seconds=%.2f receipts_per_second=%.1f statements_per_receipt=%.1f statements_per_item=%.2f "
                    "peak_rss_mb=%.1f occurrences=%d\n",
                    segundos, transferidos / (segundos > 0 ? segundos : 1), instrucoes * porCupom,
                    transferidos ? double(instrucoes) / (3.0 * transferidos) : 0.0, uso.ru_maxrss / 1024.0, static_cast<int>(porta.ocorrencias.size()));
        const qint64 prep = ConsultaPreparada::totalPreparacoes() - preparacoesAntes;
        const qint64 exe = ConsultaPreparada::totalExecucoes() - execucoesAntes;
        std::printf("kept_statement_runs=%lld prepared=%lld (%.0f%% of runs)\n", exe, prep, exe ? 100.0 * prep / exe : 0.0);
        QList<std::pair<qint64, QString>> ordem;
        for (auto it = porInstrucao.cbegin(); it != porInstrucao.cend(); ++it)
            ordem.append({it.value(), it.key()});
        std::sort(ordem.begin(), ordem.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::printf("most frequent statements (per receipt):\n");
        for (qsizetype i = 0; i < ordem.size() && i < 12; ++i)
            std::printf("  %6.2f  %s\n", ordem[i].first * porCupom, qPrintable(ordem[i].second));
        return transferidos + outros >= receipts ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ciclo: %s\n", e.what());
        return 1;
    }
}
