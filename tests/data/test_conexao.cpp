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
