// Connection supervision with real outages: servers of the test's own are killed in the
// middle of the work and started again after a pause.

#include "exigencia.h"
#include "ambiente.h"
#include "porta_gravadora.h"
#include "servidores_proprios.h"

#include "service/data/consulta_preparada.h"
#include "service/core/depuracao.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

using namespace dravo;
using namespace dravo::teste;

namespace {

#define DRAVO_EXIGE_SERVIDORES()                                                         \
    do {                                                                                 \
        DRAVO_EXIGE_BANCOS();                                                            \
        if (!servidoresPropriosDisponiveis())                                            \
            DRAVO_SEM_SERVIDORES("DRAVO_TEST_FB_ROOT não definido: rode pelo scripts/test");   \
    } while (0)

int contarTitulo(QSqlDatabase db, const QString& titulo)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE WHERE DES_TITULO = ?"));
    q.addBindValue(titulo);
    q.exec();
    return q.next() ? q.value(0).toInt() : -1;
}

// The back office of the store on a Firebird server of this test.
struct RetaguardaNoServidor {
    ServidorFirebirdProprio servidor;
    QString arquivo = testdb::uniqueTempPath(QStringLiteral("queda.fdb"));
    testdb::FirebirdLocation local;
    std::unique_ptr<testdb::ScopedConnection> conexao;

    RetaguardaNoServidor()
    {
        testdb::createBackOfficeOnServer(servidor.host(), servidor.porta(), QStringLiteral("SYSDBA"),
                                         QStringLiteral("masterkey"), arquivo);
        local = testdb::FirebirdLocation{arquivo, servidor.host(), servidor.porta(), QStringLiteral("SYSDBA"),
                                         QStringLiteral("masterkey")};
        reabrir();
        QSqlQuery q(conexao->db());
        q.exec(QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA) VALUES (1, 'LOJA 1', '%1', 'N')").arg(kCnpjLoja));
    }
    ~RetaguardaNoServidor() { QFile::remove(arquivo); }
    // The store's VIZIR.XML reaches this back office.
    void apontar(AmbienteLoja& amb)
    {
        VizirRecord r = amb.vizir();
        r.definirValor(1, QStringLiteral("%1:%2").arg(servidor.host()).arg(servidor.porta()));
        r.definirValor(5, arquivo);
        amb.gravarVizir(r);
    }
    void reabrir()
    {
        conexao.reset();
        conexao = std::make_unique<testdb::ScopedConnection>(testdb::openFirebird(local, testdb::uniqueConnectionName()));
    }
    QSqlDatabase db() { return conexao->db(); }
};

}  // namespace

TEST(Supervisao, QuedaDaRetaguardaReconectaERegistraUmaVez)
{
    DRAVO_EXIGE_SERVIDORES();
    AmbienteLoja amb;
    amb.semearLoja();
    RetaguardaNoServidor bo;
    bo.apontar(amb);

    PortaGravadora porta;
    Depuracao dep;
    Servico s(porta, dep, amb.opcoes());
    s.intervaloReconexaoMs = 300;
    const auto esgotou = limitarReconexao(s);
    ASSERT_TRUE(s.FormCreate()) << porta.textosMensagens().join(" / ").toStdString();
    ConsultaPreparada heartbeatLido(s.DM.gst(), QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE WHERE COD_LOJA = :COD_LOJA"));
    heartbeatLido.executar({{QStringLiteral(":COD_LOJA"), 1}});
    s.log().HandleError(QDateTime::currentDateTime(), 1, 10, QStringLiteral("antes da queda"), QString(), QString(), QString(), 1, false);

    // The server dies; it comes back 1.5 s later, while the service waits for it.
    bo.servidor.parar();
    std::thread volta([&] {
        QThread::msleep(1500);
        bo.servidor.iniciar();
    });
    porta.informacoes.clear();
    s.log().HandleError(QDateTime::currentDateTime(), 2, 20, QStringLiteral("durante a queda"), QString(),
                        QStringLiteral("Erro : connection lost"), QString(), 2, true);
    volta.join();
    ASSERT_FALSE(esgotou()) << "the service did not get back to the back office within 30 s of the outage";

    bo.reabrir();
    EXPECT_EQ(contarTitulo(bo.db(), QStringLiteral("Conexão Banco de Dados Praxal.")), 1);
    EXPECT_EQ(contarTitulo(bo.db(), QStringLiteral("durante a queda")), 1);  // written once, after the return
    EXPECT_EQ(contarTitulo(bo.db(), QStringLiteral("antes da queda")), 1);   // nothing lost
    EXPECT_EQ(contarTitulo(bo.db(), QStringLiteral("Conexão Banco de Dados Vexa.")), 0);
    EXPECT_TRUE(porta.informacoes.contains(QStringLiteral("Tentando reconectar-se ao banco de dados do Praxal.")));
    EXPECT_EQ(porta.informacoes.last(), QString());
    // Every pass of the wait was told (the watchdog and the status count on it): the
    // back office's, failing while the server was down, the last one back.
    ASSERT_FALSE(porta.reconexoes.isEmpty());
    EXPECT_EQ(porta.reconexoes.last(), (TentativaReconexao{.banco = 1, .conectou = true}));
    for (qsizetype i = 0; i + 1 < porta.reconexoes.size(); ++i)
        EXPECT_EQ(porta.reconexoes[i], (TentativaReconexao{.banco = 1, .conectou = false}));
    EXPECT_TRUE(s.estado.vEstornaCupom);
    EXPECT_FALSE(porta.encerramento.has_value());  // no takeover: this copy goes on

    // The work resumes: the kept statement is prepared again, the heartbeat writes.
    QSqlQuery& q = heartbeatLido.executar({{QStringLiteral(":COD_LOJA"), 1}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_GE(heartbeatLido.preparacoes(), 2);
    porta.ocorrencias.clear();
    s.atualizaVerificacao();
    EXPECT_TRUE(porta.ocorrencias.isEmpty());
}

TEST(Supervisao, QuedaDoPontoDeVendaReconectaERegistraUmaVez)
{
    DRAVO_EXIGE_SERVIDORES();
    ServidorMariaDbProprio frente;
    testdb::MariaDbServer servidor{frente.host(), frente.porta(), QStringLiteral("dravo"), QStringLiteral("dravo")};
    const testdb::PosDatabases bancos = testdb::createPosDatabases(servidor, QStringLiteral("queda"));
    AmbienteLoja amb;
    amb.semearLoja();
    {
        testdb::ScopedConnection c(testdb::openMariaDb(servidor, bancos.controle, testdb::uniqueConnectionName()));
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO pf_loja (nroloja, cgc, versao) VALUES (1, '%1', 5000)").arg(kCnpjLoja)));
    }
    VizirRecord r = amb.vizir();
    r.definirValor(44, QStringLiteral("%1:%2").arg(frente.host()).arg(frente.porta()));
    r.definirValor(45, bancos.movimento);
    r.definirValor(61, bancos.controle);
    amb.gravarVizir(r);

    PortaGravadora porta;
    Depuracao dep;
    Servico s(porta, dep, amb.opcoes());
    s.intervaloReconexaoMs = 300;
    const auto esgotou = limitarReconexao(s);
    ASSERT_TRUE(s.FormCreate()) << porta.textosMensagens().join(" / ").toStdString();
    s.DMVexa.vexa().executar(QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom) VALUES (1, '001', CURDATE(), '000001')"));
    ConsultaPreparada cupons(s.DMVexa.vexa(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE nroloja = :LOJA"));
    cupons.executar({{QStringLiteral(":LOJA"), 1}});

    frente.parar();
    std::thread volta([&] {
        QThread::msleep(1500);
        frente.iniciar();
    });
    s.log().HandleError(QDateTime::currentDateTime(), 0, 0, QStringLiteral("frente caiu"), QString(), QString(), QString(), 2, true);
    volta.join();
    ASSERT_FALSE(esgotou()) << "the service did not get back to the point of sale within 30 s of the outage";

    EXPECT_EQ(contarTitulo(amb.bo(), QStringLiteral("Conexão Banco de Dados Vexa.")), 1);
    EXPECT_EQ(contarTitulo(amb.bo(), QStringLiteral("frente caiu")), 1);
    EXPECT_TRUE(porta.informacoes.contains(QStringLiteral("Tentando reconectar-se ao banco de dados do Vexa.")));
    ASSERT_FALSE(porta.reconexoes.isEmpty());
    EXPECT_EQ(porta.reconexoes.last(), (TentativaReconexao{.banco = 2, .conectou = true}));
    EXPECT_TRUE(s.DMVexa.controle().aberta());
    QSqlQuery& q = cupons.executar({{QStringLiteral(":LOJA"), 1}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);  // the receipt written before the outage is there, once
    testdb::dropPosDatabases(servidor, bancos);
}

TEST(Supervisao, OutraCopiaAssumiuDuranteAQueda)
{
    DRAVO_EXIGE_SERVIDORES();
    AmbienteLoja amb;
    amb.semearLoja();
    RetaguardaNoServidor bo;
    bo.apontar(amb);
    PortaGravadora porta;
    Depuracao dep;
    Servico s(porta, dep, amb.opcoes());
    ASSERT_TRUE(s.FormCreate());

    bo.servidor.parar();
    // Inside the first pause of the reconnection (on this thread, so nothing races): the
    // server comes back and another machine registers the store before this copy is back.
    // The copy must get back at once: a second pause asks a stop, which ends the wait, and
    // the count below fails instead of the test hanging.
    int pausas = 0;
    s.pausaReconexao = [&] {
        if (++pausas > 1) {
            s.opcoes().paradaPedida->store(true);
            return;
        }
        bo.servidor.iniciar();
        bo.reabrir();
        QSqlQuery q(bo.db());
        q.exec(QStringLiteral("UPDATE TAB_INSTANCIA_ONLINE SET NUM_IP = '10.7.7.7', DES_USUARIO_SO = 'outro', DES_MAQUINA = 'OUTRA'"));
    };
    s.log().registrar({.data = QDateTime::currentDateTime(), .titulo = QStringLiteral("queda")});
    EXPECT_EQ(pausas, 1);
    EXPECT_EQ(porta.encerramento, 4);
    QSqlQuery q(bo.db());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE DES_LOG = 'Fechamento da aplicação após perda de conexão e abertura de outra instancia'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

TEST(Supervisao, ChecagemReabreConexoesSaudaveisSemReconectar)
{
    DRAVO_EXIGE_BANCOS();
    AmbienteLoja amb;
    amb.semearLoja();
    PortaGravadora porta;
    Depuracao dep;
    Servico s(porta, dep, amb.opcoes());
    ASSERT_TRUE(s.FormCreate());
    const int geracaoBo = s.DM.gst().geracao();
    const int geracaoFrente = s.DMVexa.vexa().geracao();
    s.log().HandleError(QDateTime::currentDateTime(), 0, 0, QStringLiteral("erro"), QString(), QString(), QString(), 2, true);
    // Both were closed and opened again (a real test), but nothing was lost: no reconnection.
    EXPECT_EQ(s.DM.gst().geracao(), geracaoBo + 1);
    EXPECT_EQ(s.DMVexa.vexa().geracao(), geracaoFrente + 1);
    EXPECT_FALSE(s.estado.vEstornaCupom);
    EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE")), 1);
    EXPECT_FALSE(s.verificaConexaoBD(5));
}

// A statement kept prepared on the back office reads what other connections committed
// since its last run, inside and outside transactions.
TEST(ConsultaPreparadaRetaguarda, LeODadoAtualEntreExecucoes)
{
    DRAVO_EXIGE_BANCOS();
    AmbienteLoja amb;
    Conexao c(testdb::uniqueConnectionName(), QStringLiteral("QIBASE"));
    c.db().setDatabaseName(amb.caminhoRetaguarda());
    c.db().setUserName(QStringLiteral("SYSDBA"));
    c.db().setPassword(QStringLiteral("masterkey"));
    QString erro;
    ASSERT_TRUE(c.abrir(&erro)) << erro.toStdString();
    ConsultaPreparada tipo(c, QStringLiteral("SELECT TIPO_PDV FROM TAB_PDV WHERE COD_LOJA = :COD_LOJA AND COD_PDVINT = 1"));
    const auto ler = [&] {
        QSqlQuery& q = tipo.executar({{QStringLiteral(":COD_LOJA"), 1}});
        const int n = q.next() ? q.value(0).toInt() : -1;
        q.finish();
        return n;
    };
    amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, TIPO_PDV) VALUES (1, 1, 1)"));
    EXPECT_EQ(ler(), 1);
    amb.executar(amb.bo(), QStringLiteral("DELETE FROM TAB_PDV"));
    EXPECT_EQ(ler(), -1);
    amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, TIPO_PDV) VALUES (1, 1, 2)"));
    {
        Transacao tr(c);
        EXPECT_EQ(ler(), 2);
        tr.confirmar();
    }
    amb.executar(amb.bo(), QStringLiteral("UPDATE TAB_PDV SET TIPO_PDV = 3"));
    EXPECT_EQ(ler(), 3);
    c.fechar();
}
