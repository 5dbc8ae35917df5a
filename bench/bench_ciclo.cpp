// Drains one day of a store through real cycles (no pause between them) and prints
// receipts per second, database statements per receipt and the peak memory.
//
//   bench_ciclo [receipts] [terminals]     (default 3000 receipts on 6 terminals)
//
// Needs the private servers of scripts/bench (DRAVO_TEST_MYSQL_*, FIREBIRD).

#include "common/cipher.h"
#include "common/vizir_record.h"
#include "db/loader/testdb.h"
#include "service/cycle/extensoes_ciclo.h"
#include "service/shell/depuracao.h"
#include "service/shell/servico.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

using namespace dravo;

namespace {

class PortaContadora : public PortaJanela {
public:
    void ocorrencia(const OcorrenciaInfo&) override { ++ocorrencias; }
    int ocorrencias = 0;
};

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
        const auto servidor = testdb::MariaDbServer::fromEnvironment();
        const auto pos = testdb::createPosDatabases(servidor, QStringLiteral("bench"));
        const QString fdb = testdb::uniqueTempPath(QStringLiteral("bench.fdb"));
        testdb::createBackOfficeDatabase(fdb);
        QTemporaryDir dir;
        const QString cnpj = QStringLiteral("11222333000181");
        const QDate hoje = QDate::currentDate();
        {
            testdb::ScopedConnection bo(testdb::openFirebird(testdb::FirebirdLocation{fdb}, testdb::uniqueConnectionName()));
            exec(bo.db(), QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA, DTA_ABRE_DIA) VALUES (1, 'LOJA 1', ?, 'N', ?)"),
                 {cnpj, Decrypt2(hoje.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 06:00:00"))});
            for (int t = 1; t <= terminals; ++t)
                exec(bo.db(), QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT) VALUES (1, ?)"), {t});
            testdb::ScopedConnection ctl(testdb::openMariaDb(servidor, pos.controle, testdb::uniqueConnectionName()));
            exec(ctl.db(), QStringLiteral("INSERT INTO pf_loja (nroloja, cgc, versao) VALUES (1, ?, 5000)"), {cnpj});
            testdb::ScopedConnection mov(testdb::openMariaDb(servidor, pos.movimento, testdb::uniqueConnectionName()));
            exec(mov.db(), QStringLiteral("START TRANSACTION"));
            for (int i = 1; i <= receipts; ++i) {
                const QString pdv = QStringLiteral("%1").arg(1 + i % terminals, 3, 10, QLatin1Char('0'));
                const QString numero = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
                const bool cancelado = i % 50 == 0;
                exec(mov.db(), QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, FlagFimCupom, total) VALUES (1, ?, ?, ?, ?, 1, 30)"),
                     {pdv, hoje, numero, cancelado ? 12 : 1});
                for (int item = 1; item <= 3; ++item)
                    exec(mov.db(), QStringLiteral("INSERT INTO itens (nroloja, pdv, dataproc, nrocupom, item, quantidade, valor, Estornado) VALUES (1, ?, ?, ?, ?, 1, 10, 0)"),
                         {pdv, hoje, numero, item});
                exec(mov.db(), QStringLiteral("INSERT INTO fpagtoCupom (nroloja, pdv, dataproc, nrocupom, sequencia, codfpagto, valor) VALUES (1, ?, ?, ?, 1, 1, 30)"),
                     {pdv, hoje, numero});
            }
            exec(mov.db(), QStringLiteral("COMMIT"));
        }
        VizirRecord r;
        r.definirValor(1, QStringLiteral("LOCALHOST"));
        r.definirValor(5, fdb);
        r.definirValor(13, QStringLiteral("SYSDBA"));
        r.definirValor(44, QStringLiteral("%1:%2").arg(servidor.host).arg(servidor.port));
        r.definirValor(45, pos.movimento);
        r.definirValor(46, QStringLiteral("1"));
        r.definirValor(47, servidor.user);
        r.definirValor(48, servidor.password);
        r.definirValor(61, pos.controle);
        r.definirValor(63, servidor.user);
        r.definirValor(64, servidor.password);
        r.definirValor(77, cnpj);
        QString erro;
        const QString vizir = QDir(dir.path()).filePath(QStringLiteral("VIZIR.XML"));
        r.gravar(vizir, &erro);

        PortaContadora porta;
        Depuracao dep;
        OpcoesServico op;
        op.caminhoVizir = vizir;
        op.caminhoIni = QDir(dir.path()).filePath(QStringLiteral("DRAVOVEXA.ini"));
        op.maquina = IdentidadeMaquina{QStringLiteral("BENCH"), dir.path() + QLatin1Char('/'), QStringLiteral("10.0.0.1"), QStringLiteral("bench")};
        Servico s(porta, dep, op);
        ExtensoesCiclo ciclo(s);
        s.definirExtensoes(&ciclo);
        if (!s.FormCreate())
            throw std::runtime_error("início do serviço falhou");
        qint64 instrucoes = 0;
        const auto contar = [&](const QString&) { ++instrucoes; };
        s.DM.gst().aoExecutar = contar;
        s.DMVexa.vexa().aoExecutar = contar;
        s.DMVexa.controle().aoExecutar = contar;
        s.tsOnlineClick(true);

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
        std::printf("receipts=%d terminals=%d cycles=%d carried=%d other=%d\n", receipts, terminals, ciclos, transferidos, outros);
        std::printf("seconds=%.2f receipts_per_second=%.1f statements_per_receipt=%.1f peak_rss_mb=%.1f occurrences=%d\n",
                    segundos, transferidos / (segundos > 0 ? segundos : 1), transferidos ? double(instrucoes) / transferidos : 0.0,
                    uso.ru_maxrss / 1024.0, porta.ocorrencias);
        testdb::dropPosDatabases(servidor, pos);
        QFile::remove(fdb);
        return transferidos == receipts ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ciclo: %s\n", e.what());
        return 1;
    }
}
