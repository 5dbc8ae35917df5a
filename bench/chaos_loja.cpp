// The store of scripts/chaos and what it compares.
//
//   chaos_loja semear <pasta> <receipts> <terminals> <firebird host:port>
//       A generated day of a store (see dia_loja.h) in fresh point-of-sale databases on
//       the private MariaDB and a back-office file <pasta>/PRAXAL.FDB served by the private
//       Firebird server; VIZIR.XML and DRAVOVEXA.ini (online at start) for the service in
//       <pasta>. The same arguments give the same store.
//   chaos_loja pendentes <pasta>
//       "pendentes=N carregados=M": point-of-sale rows not yet marked read, and rows the
//       back office holds of the tables compared.
//   chaos_loja comparar <pasta referencia> <pasta caos>
//       Every table the service writes, row by row (date-times left out), on both stores:
//       rows, rows only in one of them; exit status 1 when any differs.
//   chaos_loja ocorrencias <pasta>
//       The occurrence log's entries by title.
//   chaos_loja conexoes <pasta>
//       "ocorrencias=N praxal=P vexa=V": the occurrence log's entries, and among them the
//       connections the service had to wait for after losing them.
//
// Needs the private servers of scripts/chaos (DRAVO_TEST_MYSQL_*, FIREBIRD).

#include "dia_loja.h"
#include "loja_online.h"

#include "common/vizir_record.h"
#include "db/loader/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

using namespace dravo;

namespace {

// The back office's tables the service writes (and their rows' order for the listing).
const char* const kTabelasRetaguarda[] = {
    "TAB_PRODUTO_PDV", "TST_ESTOQUE",          "TAB_SEQ_CUPOM", "TAB_CUPOM_CANCELADO", "TAB_CUPOM_FINALIZADORA",
    "TAB_CUPOM_PDV",   "TAB_FLUXO",            "TAB_FLUXO_REFERENCIA", "TAB_CAIXA_MOV_TEMP", "TAB_MR",
    "TAB_PEDIDO",      "TAB_CLIENTE",          "TAB_PROXIMO_CODIGO", "TST_VENDA_ANO", "TAB_FRENTE_REPROC",
};
// The point of sale's tables whose read markers the service writes.
const char* const kTabelasFrente[] = {"cupom",          "fpagtoCupom",       "resumoecf", "ecf",       "aberturas",
                                      "fechamentos",    "itemRetirada",      "receb_diversos",
                                      "cupom_suprimentos", "contravale",     "nfce",      "titulos"};
// Point-of-sale tables with the read marker, for the pending count.
const char* const kMarcadores[] = {"cupom", "fpagtoCupom", "ecf", "aberturas", "fechamentos", "itemRetirada",
                                   "receb_diversos", "contravale"};

struct Loja {
    QString pasta;
    VizirRecord vizir;
    testdb::MariaDbServer servidor = testdb::MariaDbServer::fromEnvironment();

    explicit Loja(const QString& p) : pasta(p)
    {
        VizirErro erro{};
        QString detalhe;
        vizir = VizirRecord::carregar(QDir(pasta).filePath(QStringLiteral("VIZIR.XML")), &erro, &detalhe);
        if (erro != VizirErro::Nenhum)
            throw std::runtime_error(("VIZIR.XML: " + detalhe).toStdString());
    }
    QSqlDatabase retaguarda(const QString& nome) const
    {
        testdb::FirebirdLocation l;
        const QString servidorFb = vizir.valor(1);
        l.host = servidorFb.section(QLatin1Char(':'), 0, 0);
        l.port = servidorFb.section(QLatin1Char(':'), 1, 1).toInt();
        l.path = vizir.valor(5);
        return testdb::openFirebird(l, nome);
    }
    QSqlDatabase frente(const QString& nome) const { return testdb::openMariaDb(servidor, vizir.valor(45), nome); }
};

QSqlQuery consultar(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
    return q;
}

qint64 contar(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q = consultar(db, sql);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// The back office's identity columns of a table (numbered by the engine in the order rows
// came, which a retried receipt changes without changing what the row holds).
QStringList identidades(QSqlDatabase db, const QString& tabela)
{
    if (db.driverName() != QLatin1String("QIBASE"))
        return {};
    QSqlQuery q = consultar(db, QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE "
                                               "RDB$RELATION_NAME = '%1' AND RDB$IDENTITY_TYPE IS NOT NULL")
                                    .arg(tabela));
    QStringList r;
    while (q.next())
        r << q.value(0).toString();
    return r;
}

// Every row of a table as one text, date-times and identity numbers left out (when and in
// which turn a row was written is not what it holds), sorted.
QStringList linhas(QSqlDatabase db, const QString& tabela)
{
    const QStringList fora = identidades(db, tabela);
    QSqlQuery q = consultar(db, QStringLiteral("SELECT * FROM %1").arg(tabela));
    QStringList r;
    while (q.next()) {
        const QSqlRecord rec = q.record();
        QStringList campos;
        for (int i = 0; i < rec.count(); ++i) {
            if (rec.field(i).metaType().id() == QMetaType::QDateTime || fora.contains(rec.fieldName(i), Qt::CaseInsensitive))
                continue;
            const QVariant v = rec.value(i);
            campos << rec.fieldName(i) + QLatin1Char('=')
                          + (v.isNull() ? QStringLiteral("∅") : v.toString().trimmed());
        }
        r << campos.join(QLatin1Char('|'));
    }
    std::sort(r.begin(), r.end());
    return r;
}

// Rows of `a` not in `b` (as multisets; both sorted).
int faltando(const QStringList& a, const QStringList& b, QStringList* exemplos)
{
    int n = 0;
    qsizetype i = 0, j = 0;
    while (i < a.size()) {
        if (j >= b.size() || a[i] < b[j]) {
            ++n;
            if (exemplos && exemplos->size() < 3)
                *exemplos << a[i];
            ++i;
        } else if (b[j] < a[i]) {
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    return n;
}

int semear(const QString& pasta, int receipts, int terminals, const QString& firebird)
{
    teste::OpcoesLojaOnline o;
    o.semServico = true;
    teste::LojaOnline loja(o);
    const int linhas = bench::gerarDiaLoja(loja, receipts, terminals, true);
    loja.amb.manter();
    loja.amb.fecharConexoes();
    QDir().mkpath(pasta);
    const QString fdb = QDir(pasta).absoluteFilePath(QStringLiteral("PRAXAL.FDB"));
    QFile::remove(fdb);
    if (!QFile::copy(loja.amb.caminhoRetaguarda(), fdb))
        throw std::runtime_error("não foi possível copiar a retaguarda");
    QFile::remove(loja.amb.caminhoRetaguarda());
    VizirErro erro{};
    QString detalhe;
    VizirRecord r = VizirRecord::carregar(loja.amb.caminhoVizir(), &erro, &detalhe);
    if (erro != VizirErro::Nenhum)
        throw std::runtime_error(detalhe.toStdString());
    r.definirValor(1, firebird);
    r.definirValor(5, fdb);
    r.definirValor(13, QStringLiteral("SYSDBA"));
    r.definirValor(14, qEnvironmentVariable("DRAVO_TEST_FB_PASSWORD", QStringLiteral("masterkey")));
    QString falha;
    if (!r.gravar(QDir(pasta).filePath(QStringLiteral("VIZIR.XML")), &falha))
        throw std::runtime_error(falha.toStdString());
    QFile ini(QDir(pasta).filePath(QStringLiteral("DRAVOVEXA.ini")));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("DRAVOVEXA.ini");
    ini.write("[QAR_DRAVO_VEXA]\nHora=\nMinuto=\nBotao=0\nIniAutomatico=1\nenviaEmail=0\n");
    QDir(loja.amb.pasta()).removeRecursively();
    std::printf("semeada: %s receipts=%d terminals=%d payment_lines=%d movimento=%s controle=%s\n", qPrintable(pasta),
                receipts, terminals, linhas, qPrintable(loja.amb.bancosFrente().movimento),
                qPrintable(loja.amb.bancosFrente().controle));
    return 0;
}

int pendentes(const QString& pasta)
{
    const Loja l(pasta);
    qint64 p = 0, c = 0;
    {
        QSqlDatabase mov = l.frente(QStringLiteral("pendentes_frente"));
        for (const char* t : kMarcadores)
            p += contar(mov, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE lvretaguarda = 0").arg(QLatin1String(t)));
        mov.close();
    }
    {
        QSqlDatabase bo = l.retaguarda(QStringLiteral("pendentes_retaguarda"));
        for (const char* t : kTabelasRetaguarda)
            c += contar(bo, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)));
        bo.close();
    }
    std::printf("pendentes=%lld carregados=%lld\n", p, c);
    return 0;
}

int comparar(const QString& pastaA, const QString& pastaB)
{
    const Loja a(pastaA), b(pastaB);
    QSqlDatabase boA = a.retaguarda(QStringLiteral("a_bo")), boB = b.retaguarda(QStringLiteral("b_bo"));
    QSqlDatabase movA = a.frente(QStringLiteral("a_mov")), movB = b.frente(QStringLiteral("b_mov"));
    std::printf("%-24s %10s %10s %12s %12s\n", "table", "reference", "chaos", "only_ref", "only_chaos");
    int diferencas = 0;
    QStringList exemplos;
    const auto tabela = [&](QSqlDatabase x, QSqlDatabase y, const QString& nome) {
        const QStringList la = linhas(x, nome), lb = linhas(y, nome);
        QStringList ea, eb;
        const int sa = faltando(la, lb, &ea), sb = faltando(lb, la, &eb);
        diferencas += sa + sb;
        std::printf("%-24s %10lld %10lld %12d %12d\n", qPrintable(nome), (long long)la.size(), (long long)lb.size(), sa, sb);
        for (const QString& e : ea)
            exemplos << nome + QStringLiteral(" só na referência: ") + e;
        for (const QString& e : eb)
            exemplos << nome + QStringLiteral(" só no caos: ") + e;
    };
    for (const char* t : kTabelasRetaguarda)
        tabela(boA, boB, QLatin1String(t));
    for (const char* t : kTabelasFrente)
        tabela(movA, movB, QLatin1String(t));
    std::printf("differences=%d\n", diferencas);
    for (const QString& e : exemplos)
        std::printf("  %s\n", qPrintable(e.left(600)));
    return diferencas == 0 ? 0 : 1;
}

int ocorrencias(const QString& pasta)
{
    const Loja l(pasta);
    QSqlDatabase bo = l.retaguarda(QStringLiteral("ocorrencias"));
    QSqlQuery q = consultar(bo, QStringLiteral("SELECT TRIM(DES_TITULO), COUNT(*) FROM TAB_OCORRENCIA_ONLINE "
                                               "GROUP BY 1 ORDER BY 2 DESC"));
    while (q.next())
        std::printf("%6lld  %s\n", q.value(1).toLongLong(), qPrintable(q.value(0).toString()));
    return 0;
}

int conexoes(const QString& pasta)
{
    const Loja l(pasta);
    QSqlDatabase bo = l.retaguarda(QStringLiteral("conexoes"));
    const auto titulo = [&](const char* t) {
        return contar(bo, QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE WHERE DES_TITULO = '%1'")
                              .arg(QLatin1String(t)));
    };
    std::printf("ocorrencias=%lld praxal=%lld vexa=%lld\n", contar(bo, QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE")),
                titulo("Conexão Banco de Dados Praxal."), titulo("Conexão Banco de Dados Vexa."));
    bo.close();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    try {
        if (a.value(0) == QLatin1String("semear") && a.size() == 5)
            return semear(a[1], a[2].toInt(), a[3].toInt(), a[4]);
        if (a.value(0) == QLatin1String("pendentes") && a.size() == 2)
            return pendentes(a[1]);
        if (a.value(0) == QLatin1String("comparar") && a.size() == 3)
            return comparar(a[1], a[2]);
        if (a.value(0) == QLatin1String("ocorrencias") && a.size() == 2)
            return ocorrencias(a[1]);
        if (a.value(0) == QLatin1String("conexoes") && a.size() == 2)
            return conexoes(a[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "chaos_loja: %s\n", e.what());
        return 2;
    }
    std::fprintf(stderr, "chaos_loja semear|pendentes|comparar|ocorrencias|conexoes ... (veja o início do arquivo)\n");
    return 2;
}
