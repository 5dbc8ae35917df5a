// One connection and its transactions when a nested routine's error report closes and
// reopens it (the connection check): nothing stays behind on the server, and the writer
// whose transaction went learns it.

#include "loja_online.h"

#include "service/data/consulta_preparada.h"
#include "service/data/erros.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::teste;

namespace {

int linhasDeLog(LojaOnline& l)
{
    return l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_VENDA WHERE COD_LOJA = 1"));
}

void inserirLog(Conexao& gst, int dias)
{
    gst.executar(QStringLiteral("INSERT INTO TAB_LOG_VENDA (COD_LOJA, DTA_VENDA, DES_OBSERVACAO, USUARIO) "
                                "VALUES (1, :D, 'TESTE', 'ONLINE')"),
                 {{QStringLiteral(":D"), QDate::currentDate().addDays(-dias)}});
}

}  // namespace

TEST(Conexao, VerificacaoDentroDeUmaTransacaoNaoDeixaNadaEAvisaQuemGravava)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    Conexao& gst = l.s->DM.gst();
    ASSERT_EQ(l.anexosDoProcesso(), 1);

    // A kept query read outside any transaction (it holds a transaction of its own on
    // Firebird) and a plain query still being walked.
    ConsultaPreparada mantida(gst, QStringLiteral("SELECT COUNT(*) FROM TAB_LOJA"));
    mantida.executar();
    QSqlQuery emAndamento = gst.executar(QStringLiteral("SELECT COD_LOJA FROM TAB_LOJA"));

    {
        Transacao tr(gst);
        inserirLog(gst, 1);
        // A nested routine reports an error with the connection check on.
        l.s->log().HandleError(l.s->agora(), 0, 0, QStringLiteral("Rotina interna"), QStringLiteral("falhou"),
                               QStringLiteral("Erro : teste"), QString(), TipoErroDravo, true);
        // The writer's later statements are not committed one by one, and its commit says so.
        EXPECT_THROW(inserirLog(gst, 2), ErroBanco);
        EXPECT_THROW(tr.confirmar(), ErroBanco);
    }
    EXPECT_EQ(linhasDeLog(l), 0) << "nada do que o escritor gravou ficou pela metade";
    EXPECT_EQ(l.ocorrenciasGravadas(QStringLiteral("Rotina interna")), 1) << "a ocorrência chega ao banco";
    EXPECT_EQ(l.anexosDoProcesso(), 1) << "a conexão antiga não fica no servidor";

    // The connection works as before: the kept query prepares itself again, writers commit.
    QSqlQuery& q = mantida.executar();
    ASSERT_TRUE(proximaLinha(q));
    EXPECT_EQ(q.value(0).toInt(), 1);
    q.finish();
    {
        Transacao tr(gst);
        inserirLog(gst, 3);
        tr.confirmar();
    }
    EXPECT_EQ(linhasDeLog(l), 1);
    EXPECT_EQ(l.anexosDoProcesso(), 1);
}

TEST(Conexao, VerificacaoReabreEConfereQueAConexaoResponde)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    // The server ends the service's attachment behind its back: the driver still says
    // open, but nothing runs. The check reopens it and proves it answers.
    l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                              "AND MON$SYSTEM_FLAG = 0"));
    EXPECT_TRUE(l.s->DM.gst().aberta());
    QString erro;
    EXPECT_FALSE(l.s->DM.gst().testar(&erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_TRUE(l.s->verificaConexaoBD(0));
    EXPECT_TRUE(l.s->DM.gst().testar(&erro)) << erro.toStdString();
    EXPECT_EQ(l.anexosDoProcesso(), 1);
}

TEST(Conexao, ConsultaMantidaPeloTextoSobreviveAReabertura)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    Conexao& gst = l.s->DM.gst();
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM TAB_LOJA WHERE COD_LOJA = :COD_LOJA");
    ConsultaPreparada& mantida = gst.mantida(sql);
    EXPECT_EQ(&gst.mantida(sql), &mantida) << "one statement per text";
    const auto contar = [&] {
        Transacao tr(gst);  // inside a transaction it stays prepared between runs
        QSqlQuery& q = mantida.executar({{QStringLiteral(":COD_LOJA"), 1}});
        const int n = proximaLinha(q) ? q.value(0).toInt() : -1;
        q.finish();
        tr.confirmar();
        return n;
    };
    EXPECT_EQ(contar(), 1);
    const int preparacoes = mantida.preparacoes();
    EXPECT_TRUE(l.s->verificaConexaoBD(0));  // closed and opened again
    EXPECT_EQ(contar(), 1);
    EXPECT_EQ(mantida.preparacoes(), preparacoes + 1) << "prepared again on the new connection";
}

TEST(Conexao, LinhaDaConsultaMantidaTrazNomesEValoresDeCadaLinha)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    l.amb.executar(l.amb.bo(), QStringLiteral("CREATE TABLE TST_LINHA (N NUMERIC(15,2), T VARCHAR(10))"));
    l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TST_LINHA VALUES (1.25, 'um')"));
    l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TST_LINHA VALUES (NULL, 'dois')"));
    Conexao& gst = l.s->DM.gst();
    ConsultaPreparada& mantida = gst.mantida(QStringLiteral("SELECT N AS VALOR, T AS TEXTO FROM TST_LINHA ORDER BY T DESC"));
    EXPECT_EQ(mantida.colunas(), 0) << "not run yet";
    const auto ler = [&] {
        QStringList lidas;
        QSqlQuery& q = mantida.executar();
        while (proximaLinha(q)) {
            const QSqlRecord r = mantida.linha();
            EXPECT_EQ(r.count(), 2);
            EXPECT_EQ(r, q.record()) << "as the driver gives it";
            lidas << QStringLiteral("%1=%2 %3=%4")
                         .arg(r.fieldName(0), r.isNull(QStringLiteral("VALOR")) ? QStringLiteral("nulo")
                                                                                 : QString::number(r.value(0).toDouble()))
                         .arg(r.fieldName(1), r.value(QStringLiteral("TEXTO")).toString());
        }
        q.finish();
        return lidas;
    };
    const QStringList esperadas{QStringLiteral("VALOR=1.25 TEXTO=um"), QStringLiteral("VALOR=nulo TEXTO=dois")};
    EXPECT_EQ(ler(), esperadas);
    EXPECT_EQ(mantida.colunas(), 2);
    EXPECT_EQ(ler(), esperadas) << "prepared again for its new transaction";
    EXPECT_TRUE(l.s->verificaConexaoBD(0));
    EXPECT_EQ(ler(), esperadas) << "on the connection opened again";
}

TEST(Conexao, EscritaConfirmadaSozinhaFicaPreparadaEFalhaPorInteiro)
{
    DRAVO_EXIGE_BANCOS();
    LojaOnline l;
    QSqlDatabase bo = l.amb.bo();
    l.amb.executar(bo, QStringLiteral("CREATE TABLE TST_ESCRITA (N INTEGER NOT NULL PRIMARY KEY, MARCA VARCHAR(10), "
                                      "TX BIGINT DEFAULT CURRENT_TRANSACTION)"));
    // A commit the database refuses: a row marked RECUSA makes its transaction's commit fail.
    l.amb.executar(bo, QStringLiteral("CREATE EXCEPTION EXC_TST_CONFIRMACAO 'confirmação recusada pelo banco'"));
    l.amb.executar(bo, QStringLiteral("CREATE TRIGGER TST_ESCRITA_MARCA FOR TST_ESCRITA AFTER INSERT AS BEGIN "
                                      "IF (NEW.MARCA = 'RECUSA') THEN "
                                      "RDB$SET_CONTEXT('USER_TRANSACTION', 'TST_RECUSA', '1'); END"));
    l.amb.executar(bo, QStringLiteral("CREATE TRIGGER TST_CONFIRMACAO ON TRANSACTION COMMIT AS BEGIN "
                                      "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'TST_RECUSA') = '1') THEN "
                                      "EXCEPTION EXC_TST_CONFIRMACAO; END"));
    ASSERT_TRUE(l.s->verificaConexaoBD(0)) << "an attachment takes the database's triggers when it opens";
    Conexao& gst = l.s->DM.gst();
    gst.encerrarLeiturasAvulsas();
    ConsultaPreparada& escrita = gst.mantida(QStringLiteral("INSERT INTO TST_ESCRITA (N, MARCA) VALUES (:N, :MARCA)"));
    const auto escrever = [&](int n, const char* marca = "") {
        escrita.executarConfirmando({{QStringLiteral(":N"), n}, {QStringLiteral(":MARCA"), QLatin1String(marca)}});
    };
    const auto gravadas = [&] { return l.amb.contar(bo, QStringLiteral("SELECT COUNT(*) FROM TST_ESCRITA")); };
    const auto transacoesDoServico = [&] {
        return l.amb.contar(bo, QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE "
                                               "MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
    };

    // Outside any transaction: each write is in the database at once, with nothing left
    // open, and the statement is prepared once for all of them.
    for (int n = 1; n <= 3; ++n) {
        escrever(n);
        EXPECT_EQ(gravadas(), n);
        EXPECT_EQ(transacoesDoServico(), 0) << n;
    }
    EXPECT_EQ(escrita.preparacoes(), 1);

    // Inside a writer's transaction it runs in that one, and commits what is open.
    {
        Transacao tr(gst);
        QSqlQuery q = gst.executar(QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE"));
        ASSERT_TRUE(q.next());
        const qint64 doEscritor = q.value(0).toLongLong();
        q = QSqlQuery();
        escrever(4);
        EXPECT_EQ(l.amb.contar(bo, QStringLiteral("SELECT COUNT(*) FROM TST_ESCRITA WHERE N = 4 AND TX = ?"), {doEscritor}), 1);
        tr.confirmar();
    }
    escrever(5);
    EXPECT_EQ(gravadas(), 5) << "by itself again after the writer";
    EXPECT_EQ(escrita.preparacoes(), 2) << "prepared again after running in the writer's transaction";

    // Refused: a key already there, and a commit the database refuses. Nothing of either
    // stays, nothing is left open, and the next write goes in.
    struct Recusa {
        int n;
        const char* marca;
        const char* mensagem;
    };
    for (const Recusa& r : {Recusa{2, "", "TST_ESCRITA"}, Recusa{6, "RECUSA", "confirmação recusada pelo banco"}}) {
        try {
            escrever(r.n, r.marca);
            ADD_FAILURE() << r.n << " " << r.marca << ": a refused write reported as done";
        } catch (const ErroBanco& e) {
            EXPECT_TRUE(e.mensagem().contains(QString::fromUtf8(r.mensagem), Qt::CaseInsensitive))
                << e.mensagem().toStdString();
        }
        EXPECT_EQ(gravadas(), 5) << r.marca;
        EXPECT_EQ(l.amb.contar(bo, QStringLiteral("SELECT COUNT(*) FROM TST_ESCRITA WHERE N = 6")), 0);
        EXPECT_EQ(transacoesDoServico(), 0) << r.marca;
        EXPECT_EQ(l.anexosDoProcesso(), 1) << r.marca;
        escrever(r.n + 10);
        EXPECT_EQ(gravadas(), 6) << r.marca;
        l.amb.executar(bo, QStringLiteral("DELETE FROM TST_ESCRITA WHERE N = ?"), {r.n + 10});
    }
}
