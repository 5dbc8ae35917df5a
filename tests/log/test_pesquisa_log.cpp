// The list read from a real back-office Firebird file: one file for the suite, filled
// with the occurrences and activity events of a day of store 1 and, around them, rows
// that must stay out (another store, the day before, the day after).

#include "exigencia.h"
#include "db/loader/testdb.h"
#include "service/data/conexao.h"
#include "service/data/erros.h"
#include "service/log/visualizador_log.h"

#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace dravo;

namespace {

// The day under test. Rows one day before and one day after check the bounds of the day.
const QDate kDia(2026, 3, 12);
// Holds %, _ and a quote, each special in LIKE or SQL.
const QString kLiteral = QStringLiteral("50%_O'Brien");
// Matches the pattern of kLiteral if "%" and "_" were wildcards.
const QString kIsca = QStringLiteral("50 mil XO'Brien");
// 7 + 7986 + 7 = 8000 characters, longer than the list's text width, so the read value is cut.
const QString kSqlLongo = QStringLiteral("SELECT ") + QString(8000 - 14, QLatin1Char('S')) + QStringLiteral(" FROM T");

// One TAB_OCORRENCIA_ONLINE row plus a fixture name. nomes identifies rows by quando, so every
// moment in both lists is distinct.
struct Ocorrencia {
    const char* nome;
    int loja;
    QDateTime quando;
    QDate dataCupom;
    int pdv, cupom;
    QString titulo, excecao, texto, sql;
    int tipo;
};

// One TAB_LOG_ONLINE row. An empty user or machine is written as NULL.
struct Evento {
    const char* nome;
    int loja;
    QDateTime quando;
    std::optional<QString> usuario, maquina;
    QString log;
    int tipoLog;
    QDate dataMr;
};

QDateTime as(const QDate& dia, int h, int m = 0, int s = 0, int ms = 0) { return QDateTime(dia, QTime(h, m, s, ms)); }

// Day rows cover types 0 to 4, the literal/isca pair, a long statement and the day's last
// millisecond. "erro" has yesterday as its receipt date. outraLoja, diaAnterior (23:59:59
// yesterday) and diaSeguinte (00:00 next day, receipt date kDia) must stay out of store 1's list
// for kDia.
QList<Ocorrencia> ocorrencias()
{
    const QDate ontem = kDia.addDays(-1);
    return {
        {"aviso", 1, as(kDia, 8), kDia, 1, 1001, QStringLiteral("Início de dia"),
         QString(), QStringLiteral("Registro Bloqueado. Inicio de dia não realizado."), QStringLiteral("Ultimo ponto depuração: 4 - 1 - "), 1},
        {"erro", 1, as(kDia, 9), ontem, 2, 2002, QStringLiteral("ProcessaItens"), QStringLiteral("Erro : lock conflict"),
         QStringLiteral("PROCESSANDO ITENS!"), QStringLiteral("Ultimo ponto depuração: FIM - 47 - INSERT INTO TAB_PRODUTO_PDV"), 2},
        {"avisoFrente", 1, as(kDia, 10), kDia, 3, 3003, QStringLiteral("Finalizadora"), QString(),
         QStringLiteral("Finalizadora não encontrada."), QString(), 3},
        {"erroFrente", 1, as(kDia, 11), kDia, 4, 0, QStringLiteral("Cupom Nº0 Encontrado."), QString(),
         QStringLiteral("Esse cupom não vai ser processado."), QString(), 4},
        {"semClassificacao", 1, as(kDia, 12), kDia, 5, 0, QStringLiteral("Importado"), QString(), QString(), QString(), 0},
        {"literal", 1, as(kDia, 13), kDia, 6, 15, QStringLiteral("Título ") + kLiteral, QStringLiteral("Erro : ") + kLiteral,
         QStringLiteral("Texto ") + kLiteral, QStringLiteral("WHERE X = '") + kLiteral + QStringLiteral("'"), 2},
        {"isca", 1, as(kDia, 13, 30), kDia, 7, 16, QStringLiteral("Título ") + kIsca, QStringLiteral("Erro : ") + kIsca,
         QStringLiteral("Texto ") + kIsca, QStringLiteral("WHERE X = '") + kIsca + QStringLiteral("'"), 2},
        {"sqlLongo", 1, as(kDia, 14), kDia, 8, 17, QStringLiteral("ProcessaFinanceiro"), QStringLiteral("Erro : x"),
         QString(), kSqlLongo, 2},
        {"fimDoDia", 1, as(kDia, 23, 59, 59, 999), kDia, 9, 18, QStringLiteral("Fim"), QString(), QString(), QString(), 1},
        {"outraLoja", 2, as(kDia, 10, 30), kDia, 3, 3003, QStringLiteral("Outra loja"), QString(), QString(), QString(), 1},
        {"diaAnterior", 1, as(ontem, 23, 59, 59), ontem, 1, 1001, QStringLiteral("Ontem"), QString(), QString(), QString(), 1},
        {"diaSeguinte", 1, as(kDia.addDays(1), 0), kDia, 1, 1001, QStringLiteral("Amanhã"), QString(), QString(), QString(), 2},
    };
}

// Kinds 4 and 5 have their own titles, and 0 and 3 fall to the else title. "abertura" sits exactly
// on the lower bound, and the neighbours sit 1 ms before it and 500 ms after the day ends.
// manutencao's DTA_MR is yesterday, and the grid shows it as receipt date.
QList<Evento> eventos()
{
    const QString dravo = QStringLiteral("Dravo");
    const QString caixa = QStringLiteral("CAIXA-01");
    return {
        {"abertura", 1, as(kDia, 0), dravo, caixa, QStringLiteral("Abertura do DRAVO."), 0, kDia},
        {"reprocesso", 1, as(kDia, 15), QStringLiteral("Reprocessamento"), caixa,
         QStringLiteral("Período: 10/03/2026 a 11/03/2026 | Tipo de Reprocessamento: Financeiro"), 4, kDia},
        {"manutencao", 1, as(kDia, 16), QStringLiteral("Manutenção"), caixa,
         QStringLiteral("Data Informada: 11/03/2026 | Tipo de Manutenção: Produtos"), 5, kDia.addDays(-1)},
        {"semUsuario", 1, as(kDia, 17), std::nullopt, std::nullopt, QStringLiteral("Análise de críticas enviada."), 3, kDia},
        {"eventoOutraLoja", 2, as(kDia, 11, 30), dravo, caixa, QStringLiteral("Abertura do DRAVO."), 0, kDia},
        {"eventoDiaAnterior", 1, as(kDia.addDays(-1), 23, 59, 59, 999), dravo, caixa, QStringLiteral("Fechamento do DRAVO."), 0, kDia},
        {"eventoDiaSeguinte", 1, as(kDia.addDays(1), 0, 0, 0, 500), dravo, caixa, QStringLiteral("Fechamento do DRAVO."), 0, kDia},
    };
}

// A null QVariant typed as QString, so NULL is bound with a text type.
QVariant ouNulo(const std::optional<QString>& s) { return s ? QVariant(*s) : QVariant(QMetaType::fromType<QString>()); }

// A failure of prepare or exec throws, and a throw aborts the suite's setup.
void executar(QSqlDatabase& db, const QString& sql, const QVariantList& valores)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
}

class PesquisaLog : public ::testing::Test {
protected:
    // Without FIREBIRD nothing is created, so s_gst stays null and SetUp skips every test.
    static void SetUpTestSuite()
    {
        if (!disponivel())
            return;
        s_arquivo = testdb::uniqueTempPath(QStringLiteral("log_viewer.fdb"));
        testdb::createBackOfficeDatabase(s_arquivo);
        {
            // The loader connection closes at the end of the block, before s_gst opens the same
            // file.
            testdb::ScopedConnection carga(testdb::openFirebird({s_arquivo}, testdb::uniqueConnectionName()));
            for (const Ocorrencia& o : ocorrencias())
                executar(carga.db(),
                         QStringLiteral("INSERT INTO TAB_OCORRENCIA_ONLINE (COD_LOJA, DTA_OCORRENCIA, DTA_CUPOM, NUM_PDV, "
                                        "NUM_CUPOM_FISCAL, DES_TITULO, DES_EXCECAO, DES_TEXTO, DES_SQL, NUM_TIPO) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {o.loja, o.quando, o.dataCupom, o.pdv, o.cupom, o.titulo, o.excecao, o.texto, o.sql, o.tipo});
            for (const Evento& e : eventos())
                executar(carga.db(),
                         QStringLiteral("INSERT INTO TAB_LOG_ONLINE (DTA_LOG, COD_LOJA, DES_USUARIO, DES_MAQUINA, "
                                        "DES_PATH_APLICACAO, NUM_IP, DES_LOG, NUM_TIPO_LOG, NUM_PDV, DTA_MR) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {e.quando, e.loja, ouNulo(e.usuario), ouNulo(e.maquina),
                          QStringLiteral("/opt/dravo/"), QStringLiteral("10.0.0.5"), e.log, e.tipoLog, 0, e.dataMr});
        }
        // The reader connection shared by all tests. The refresh failure test closes it and
        // reopens it at its end.
        s_gst = std::make_unique<Conexao>(testdb::uniqueConnectionName(QStringLiteral("log_gst")), QStringLiteral("QIBASE"));
        s_gst->db().setDatabaseName(s_arquivo);
        s_gst->db().setUserName(QStringLiteral("SYSDBA"));
        s_gst->db().setPassword(QStringLiteral("masterkey"));
        s_gst->db().setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        QString erro;
        if (!s_gst->abrir(&erro))
            throw std::runtime_error(erro.toStdString());
    }
    static void TearDownTestSuite()
    {
        // The connection is dropped before its file is removed. s_arquivo is empty when the suite
        // was skipped.
        s_gst.reset();
        if (!s_arquivo.isEmpty())
            QFile::remove(s_arquivo);
    }
    void SetUp() override
    {
        if (!disponivel())
            DRAVO_SEM_SERVIDORES("FIREBIRD não definida: prepare o Firebird embutido (dravo_prepare_embedded_firebird).");
        // With FIREBIRD set, a null s_gst means SetUpTestSuite did not finish.
        ASSERT_TRUE(s_gst) << "the suite's back office was not created";
    }
    static bool disponivel() { return qEnvironmentVariableIsSet("FIREBIRD"); }

    static QList<LinhaLog> pesquisar(const FiltroLog& f, int loja = 1)
    {
        return pesquisaLogOnline(*s_gst, Dialeto(BdFirebird), loja, f);
    }
    // The rows by fixture name, in list order.
    static QStringList nomes(const QList<LinhaLog>& linhas)
    {
        QHash<QDateTime, QString> porMomento;
        for (const Ocorrencia& o : ocorrencias())
            porMomento.insert(o.quando, QString::fromLatin1(o.nome));
        for (const Evento& e : eventos())
            porMomento.insert(e.quando, QString::fromLatin1(e.nome));
        QStringList l;
        for (const LinhaLog& linha : linhas)
            l << porMomento.value(linha.dataLog, linha.dataLog.toString(Qt::ISODateWithMs));
        return l;
    }
    static FiltroLog filtro(int tipo = -1, const QString& coluna = kCampoFiltroPadrao, const QString& texto = {})
    {
        FiltroLog f = FiltroLog::doDia(kDia);
        f.tipo = tipo;
        f.coluna = coluna;
        f.texto = texto;
        return f;
    }

    static inline QString s_arquivo;
    static inline std::unique_ptr<Conexao> s_gst;
};

// Store 1's 13 rows for kDia, newest first: 9 occurrences and 4 events, interleaved by moment.
const QStringList kDiaTodo{QStringLiteral("fimDoDia"),   QStringLiteral("semUsuario"), QStringLiteral("manutencao"),
                           QStringLiteral("reprocesso"), QStringLiteral("sqlLongo"),   QStringLiteral("isca"),
                           QStringLiteral("literal"),    QStringLiteral("semClassificacao"), QStringLiteral("erroFrente"),
                           QStringLiteral("avisoFrente"), QStringLiteral("erro"),      QStringLiteral("aviso"),
                           QStringLiteral("abertura")};

}  // namespace

TEST_F(PesquisaLog, AsDuasTabelasNumaListaDoDiaEDaLojaMaisRecenteAntes)
{
    // Both bounds are inside: abertura at 00:00:00.000 and fimDoDia at 23:59:59.999.
    const QList<LinhaLog> linhas = pesquisar(filtro());
    EXPECT_EQ(nomes(linhas), kDiaTodo);
    for (const LinhaLog& l : linhas)
        EXPECT_EQ(l.codLoja, 1);

    // Store 2 sees its own rows only.
    EXPECT_EQ(nomes(pesquisar(filtro(), 2)), (QStringList{QStringLiteral("eventoOutraLoja"), QStringLiteral("outraLoja")}));
    // The neighbouring days have their own, the bounds of the day included.
    FiltroLog vizinho = filtro();
    vizinho.data = kDia.addDays(-1);
    // eventoDiaAnterior at 23:59:59.999 comes before diaAnterior at 23:59:59.
    EXPECT_EQ(nomes(pesquisar(vizinho)), (QStringList{QStringLiteral("eventoDiaAnterior"), QStringLiteral("diaAnterior")}));
    vizinho.data = kDia.addDays(1);
    // eventoDiaSeguinte at 00:00:00.500 comes before diaSeguinte at 00:00:00.
    EXPECT_EQ(nomes(pesquisar(vizinho)), (QStringList{QStringLiteral("eventoDiaSeguinte"), QStringLiteral("diaSeguinte")}));
}

TEST_F(PesquisaLog, LinhasComoAGradeAsMostra)
{
    QHash<QString, LinhaLog> porNome;
    const QList<LinhaLog> linhas = pesquisar(filtro());
    const QStringList n = nomes(linhas);
    // nomes keeps list order, so index i pairs each name with its row.
    for (int i = 0; i < linhas.size(); ++i)
        porNome.insert(n.at(i), linhas.at(i));

    // Logged on 12/03, but the grid shows receipt date 11/03 from DTA_CUPOM.
    const LinhaLog erro = porNome.value(QStringLiteral("erro"));
    EXPECT_EQ(textosGrade(erro),
              (QStringList{QStringLiteral("Erro - Dravo"), QStringLiteral("1"), QStringLiteral("12/03/2026 09:00:00"),
                           QStringLiteral("11/03/2026"), QStringLiteral("2"), QStringLiteral("2002"),
                           QStringLiteral("ProcessaItens"), QStringLiteral("Erro : lock conflict"),
                           QStringLiteral("PROCESSANDO ITENS!"),
                           QStringLiteral("Ultimo ponto depuração: FIM - 47 - INSERT INTO TAB_PRODUTO_PDV")}));

    // Activity events: type 1, receipt 0, no statement, the title by kind and the event
    // text where the grid shows the occurrence.
    struct EventoEsperado {
        const char* nome;
        const char* titulo;
        QDate dataCupom;
        QString observacao;
    };
    // The observation joins user, machine, path and IP, and the IP has no space after its colon.
    const QString caixa = QStringLiteral(" | Maquina: CAIXA-01 | Path Aplicação: /opt/dravo/ | IP:10.0.0.5");
    const EventoEsperado esperados[] = {
        {"abertura", "Validações e Controle", kDia, QStringLiteral("Usuário: Dravo") + caixa},
        {"reprocesso", "Reprocessamento", kDia, QStringLiteral("Usuário: Reprocessamento") + caixa},
        {"manutencao", "Manutenção", kDia.addDays(-1), QStringLiteral("Usuário: Manutenção") + caixa},
        // No user nor machine: the rest of the text stays.
        {"semUsuario", "Validações e Controle", kDia,
         QStringLiteral("Usuário:  | Maquina:  | Path Aplicação: /opt/dravo/ | IP:10.0.0.5")},
    };
    for (const EventoEsperado& e : esperados) {
        SCOPED_TRACE(e.nome);
        const LinhaLog l = porNome.value(QString::fromLatin1(e.nome));
        EXPECT_EQ(l.tipoOcorrencia, QStringLiteral("Aviso - Dravo"));
        EXPECT_EQ(l.numTipo, 1);
        EXPECT_EQ(l.titulo, QString::fromUtf8(e.titulo));
        EXPECT_EQ(l.dataCupom, e.dataCupom);
        EXPECT_EQ(l.cupom, 0);
        EXPECT_EQ(l.observacao, e.observacao);
        EXPECT_TRUE(l.sql.isEmpty());
    }
    EXPECT_EQ(porNome.value(QStringLiteral("abertura")).ocorrencia, QStringLiteral("Abertura do DRAVO."));

    // A statement longer than the list's width is cut; the day's list still comes.
    const LinhaLog longo = porNome.value(QStringLiteral("sqlLongo"));
    // Cut to kLarguraTextoLog characters, e.g. 8000 down to the list's width.
    EXPECT_EQ(longo.sql, kSqlLongo.left(kLarguraTextoLog));
}

TEST_F(PesquisaLog, TipoDeLog)
{
    struct Caso {
        int tipo;
        const char* rotulo;
        QStringList esperadas;
    };
    // Events count as type 1, so they appear only under that type, newest first from fimDoDia at
    // 23:59 down to abertura at 00:00.
    const Caso casos[] = {
        {0, "Sem classificação", {QStringLiteral("semClassificacao")}},
        // Activity events are warnings of the service.
        {1, "Aviso - Dravo",
         {QStringLiteral("fimDoDia"), QStringLiteral("semUsuario"), QStringLiteral("manutencao"), QStringLiteral("reprocesso"),
          QStringLiteral("aviso"), QStringLiteral("abertura")}},
        {2, "Erro - Dravo", {QStringLiteral("sqlLongo"), QStringLiteral("isca"), QStringLiteral("literal"), QStringLiteral("erro")}},
        {3, "Aviso - Frente de caixa", {QStringLiteral("avisoFrente")}},
        {4, "Erro - Frente de caixa", {QStringLiteral("erroFrente")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        const QList<LinhaLog> linhas = pesquisar(filtro(c.tipo));
        EXPECT_EQ(nomes(linhas), c.esperadas);
        for (const LinhaLog& l : linhas) {
            EXPECT_EQ(l.numTipo, c.tipo);
            EXPECT_EQ(l.tipoOcorrencia, QString::fromUtf8(c.rotulo));
        }
    }
}

TEST_F(PesquisaLog, TextoDoOperadorCasaLiteralmenteEmCadaColuna)
{
    const QStringList soLiteral{QStringLiteral("literal")};
    struct Caso {
        const char* coluna;
        QString texto;
        QStringList esperadas;
    };
    // "_" on NUM_PDV finds nothing, since it is literal. "00" on the receipt finds 1001, 2002 and
    // 3003 of store 1 only. The events' DES_TEXTO holds their observation text, so "maquina:
    // caixa-01" finds every event with a machine, which excludes semUsuario.
    const Caso casos[] = {
        // Quote, percent and underscore are the text itself, in upper or lower case.
        {"DES_TITULO", QStringLiteral("50%_o'brien"), soLiteral},
        {"DES_EXCECAO", QStringLiteral("50%_O'BRIEN"), soLiteral},
        {"DES_TEXTO", QStringLiteral("%_O'"), soLiteral},
        {"DES_SQL", QStringLiteral("= '50%_o'"), soLiteral},
        {"NUM_PDV", QStringLiteral("_"), {}},
        {"NUM_PDV", QStringLiteral("1'%_"), {}},
        {"NUM_PDV", QStringLiteral("3"), {QStringLiteral("avisoFrente")}},
        {"NUM_CUPOM_FISCAL", QStringLiteral("%"), {}},
        {"NUM_CUPOM_FISCAL", QStringLiteral("00"), {QStringLiteral("avisoFrente"), QStringLiteral("erro"), QStringLiteral("aviso")}},
        // Accented text and the activity events' titles and texts.
        {"DES_TITULO", QStringLiteral("validações"), {QStringLiteral("semUsuario"), QStringLiteral("abertura")}},
        {"DES_TEXTO", QStringLiteral("maquina: caixa-01"),
         {QStringLiteral("manutencao"), QStringLiteral("reprocesso"), QStringLiteral("abertura")}},
        // Longer than the column itself.
        {"DES_TITULO", QString(300, QLatin1Char('T')), {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(c.coluna), c.texto.left(20)).toStdString());
        EXPECT_EQ(nomes(pesquisar(filtro(-1, QString::fromLatin1(c.coluna), c.texto))), c.esperadas);
    }
}

// 11/03/2026 matches erro's DTA_CUPOM and manutencao's DTA_MR. With type 2, only erro remains.
TEST_F(PesquisaLog, DataCupomSoFiltraComDataCompleta)
{
    EXPECT_EQ(nomes(pesquisar(filtro(-1, kCampoDataCupom, QStringLiteral("11/03/2026")))),
              (QStringList{QStringLiteral("manutencao"), QStringLiteral("erro")}));
    EXPECT_EQ(nomes(pesquisar(filtro(2, kCampoDataCupom, QStringLiteral("11/03/2026")))), QStringList{QStringLiteral("erro")});
    for (const QString& parcial : {QStringLiteral("11/03/2"), QStringLiteral("11/03/"), QStringLiteral("31/02/2026")}) {
        SCOPED_TRACE(parcial.toStdString());
        // Incomplete or impossible dates add no condition, so the whole day comes back.
        EXPECT_EQ(nomes(pesquisar(filtro(-1, kCampoDataCupom, parcial))), kDiaTodo);
    }
}

TEST_F(PesquisaLog, FalhaDaAtualizacaoRegistradaUmaVezSemRecursao)
{
    int consultas = 0;
    QStringList falhas;
    QList<QList<LinhaLog>> entregues;
    // Declared before it is built, so the failure action can reach it by reference.
    std::unique_ptr<AtualizacaoLog> log;
    // Like the occurrence log: the report of a failure asks for a refresh itself.
    log = std::make_unique<AtualizacaoLog>(AtualizacaoLog::Acoes{
        [&](const FiltroLog& f) {
            ++consultas;
            return pesquisaLogOnline(*s_gst, Dialeto(BdFirebird), 1, f);
        },
        [&](const QList<LinhaLog>& linhas) { entregues.append(linhas); },
        [&](const std::exception& e) {
            falhas << QString::fromUtf8(e.what());
            // A refresh requested from inside the failure report is refused and returns false, so
            // a failure cannot call itself again.
            EXPECT_FALSE(log->atualizar());
        },
    });

    // Setting the filter refreshes at once: one query, one delivery.
    log->definirFiltro(filtro(4));
    ASSERT_EQ(entregues.size(), 1);
    EXPECT_EQ(nomes(entregues.last()), QStringList{QStringLiteral("erroFrente")});
    // Resets the filter to the day's default and refreshes again.
    log->reiniciar(kDia);
    EXPECT_EQ(log->filtro(), FiltroLog::doDia(kDia));
    ASSERT_EQ(entregues.size(), 2);
    EXPECT_EQ(nomes(entregues.last()), kDiaTodo);

    // The back office goes away: each refresh fails once and is reported once.
    s_gst->fechar();
    consultas = 0;
    EXPECT_FALSE(log->atualizar());
    EXPECT_EQ(consultas, 1);
    EXPECT_EQ(falhas.size(), 1);
    EXPECT_FALSE(log->atualizar());  // the next write tries again
    // Two attempts mean two queries, so a failed refresh is not retried on its own.
    EXPECT_EQ(consultas, 2);
    EXPECT_EQ(falhas.size(), 2);
    // A column outside the grid is a failure of the same kind.
    log->definirFiltro(filtro(-1, QStringLiteral("COD_LOJA"), QStringLiteral("1")));
    EXPECT_EQ(falhas.size(), 3);
    // Nothing is delivered on failure, so the last good list stays the latest delivery.
    EXPECT_EQ(entregues.size(), 2);

    QString erro;
    // Reopened so the shared connection serves later tests, and reiniciar delivers again.
    ASSERT_TRUE(s_gst->abrir(&erro)) << erro.toStdString();
    log->reiniciar(kDia);
    EXPECT_EQ(entregues.size(), 3);
}
