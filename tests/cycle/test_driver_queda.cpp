// A receipt interrupted by a real outage of the back office: it is undone, read again
// and carried exactly once.

#include "exigencia.h"
#include "ambiente.h"
#include "porta_gravadora.h"
#include "servidores_proprios.h"

#include "common/cipher.h"
#include "service/cycle/extensoes_ciclo.h"
#include "service/core/depuracao.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

using namespace dravo;
using namespace dravo::teste;

namespace {

// The items of the first receipt take a server down halfway through: parar() stops it,
// iniciar() (1.5 s later, from another thread) brings it back, tocar() is the next
// statement, which meets the outage.
class ItensQueDerrubam {
public:
    // The three callables are kept and used only on the first items pass of receipt 000001. The
    // tests pass closures that capture their own server object by reference, so that server must
    // outlive this object, since the restart thread may still call it.
    ItensQueDerrubam(std::function<void()> parar, std::function<void()> iniciar, std::function<void(Contexto&)> tocar)
        : m_parar(std::move(parar)), m_iniciar(std::move(iniciar)), m_tocar(std::move(tocar))
    {
    }
    // A joinable std::thread that is destroyed calls std::terminate, and the restart thread
    // captures this, so the thread is joined here before the members go away.
    ~ItensQueDerrubam()
    {
        if (m_volta.joinable())
            m_volta.join();
    }
    // Only the items step is in the table: the documents are the real ones.
    void instalar(QuadroPassos& q, Contexto& contexto)
    {
        // Only the items step is registered, so every other step uses the service's own behaviour.
        // The context is captured by reference, so it must stay alive as long as the table can run
        // this step.
        q.registrar(PassoCupom::Itens, [this, &contexto](CupomEmCurso& c) {
            processaItens(c.cupom, contexto);
            return true;
        });
    }
    void processaItens(const CupomFrente& c, Contexto& contexto)
    {
        // Every pass is counted, including the one that meets the outage. The tests expect 2
        // passes for 000001 (interrupted, then read again) and 1 for 000002.
        ++itens[c.nrocupom];
        // The flag makes the outage happen once, so 000001 goes through normally when the next
        // cycle reads it again.
        if (c.nrocupom == QLatin1String("000001") && !m_derrubou) {
            m_derrubou = true;
            // The server is stopped before the statement runs. If the statement ran first, it
            // would succeed and there would be no outage to recover from.
            m_parar();
            // The restart runs on its own thread because the statement below blocks this thread in
            // the service's reconnection loop. Once the 1.5 s pause ends, the loop can find the
            // server up again.
            m_volta = std::thread([this] {
                QThread::msleep(1500);
                m_iniciar();
            });
            m_tocar(contexto);
        }
    }
    // Public so the test can read the counts after the cycles have finished.
    QHash<QString, int> itens;

private:
    std::function<void()> m_parar, m_iniciar;
    std::function<void(Contexto&)> m_tocar;
    bool m_derrubou = false;
    std::thread m_volta;
};

}  // namespace

// The back office is a Firebird database on a server the test starts itself, so it can be stopped
// and restarted in the middle of a cycle.
TEST(DriverQueda, CupomInterrompidoPelaQuedaDaRetaguardaEhLidoDeNovoUmaVez)
{
    DRAVO_EXIGE_BANCOS();
    if (!servidoresPropriosDisponiveis())
        DRAVO_SEM_SERVIDORES("DRAVO_TEST_FB_ROOT não definido: rode pelo scripts/test");
    AmbienteLoja amb;
    amb.semearLoja();
    // The database file gets a unique temporary path, and the test removes it at the end.
    ServidorFirebirdProprio servidor;
    const QString arquivo = testdb::uniqueTempPath(QStringLiteral("queda_ciclo.fdb"));
    testdb::createBackOfficeOnServer(servidor.host(), servidor.porta(), QStringLiteral("SYSDBA"), QStringLiteral("masterkey"), arquivo);
    const testdb::FirebirdLocation local{arquivo, servidor.host(), servidor.porta(), QStringLiteral("SYSDBA"), QStringLiteral("masterkey")};
    const QDate d = QDate::currentDate();
    {
        testdb::ScopedConnection c(testdb::openFirebird(local, testdb::uniqueConnectionName()));
        amb.executar(c.db(), QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA, DTA_ABRE_DIA) VALUES (1, 'LOJA 1', ?, 'N', ?)"),
                     {kCnpjLoja, Decrypt2(d.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 06:00:00"))});
        amb.executar(c.db(), QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT) VALUES (1, 1)"));
    }
    VizirRecord r = amb.vizir();
    // The service's stored record is pointed at this server's host:port, the database file and the
    // store's CNPJ, so the cycle reaches the server that will be stopped.
    r.definirValor(1, QStringLiteral("%1:%2").arg(servidor.host()).arg(servidor.porta()));
    r.definirValor(5, arquivo);
    r.definirValor(77, kCnpjLoja);
    amb.gravarVizir(r);
    for (const char* n : {"000001", "000002"})
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, FlagFimCupom) VALUES (1, '001', ?, ?, 1, 1)"),
                     {d, QString::fromLatin1(n)});

    PortaGravadora porta;
    Depuracao dep;
    Servico s(porta, dep, amb.opcoes());
    // A 300 ms reconnection interval lets several retries fall inside the 1.5 s outage.
    s.intervaloReconexaoMs = 300;
    // The returned callable reports whether reconnection ran out of time. The assertion message
    // below gives that limit as 30 s.
    const auto esgotou = limitarReconexao(s);
    auto transf = std::make_unique<ItensQueDerrubam>(
        [&] { servidor.parar(); }, [&] { servidor.iniciar(); },
        [](Contexto& sv) { sv.DM.gst().executar(QStringLiteral("SELECT 1 FROM RDB$DATABASE")); });
    ItensQueDerrubam* t = transf.get();
    ExtensoesCiclo ext(s, [t](QuadroPassos& q, Contexto& c) { t->instalar(q, c); });
    s.definirExtensoes(&ext);
    ASSERT_TRUE(s.FormCreate()) << porta.textosMensagens().join(" / ").toStdString();
    s.tsOnlineClick(true);

    // In the first cycle 000001 is interrupted and stays unread, and 000002 is carried after the
    // undo. The second cycle reads 000001 again and carries it.
    ResumoCiclo rc = ext.driver().ExecutaFrenteRetaguarda(0, d);
    ASSERT_FALSE(esgotou()) << "the service did not get back to the back office within 30 s of the outage";
    EXPECT_EQ(rc.retidos, 1);       // the interrupted receipt stays unread
    EXPECT_EQ(rc.transferidos, 1);  // the next one is carried after the undo
    rc = ext.driver().ExecutaFrenteRetaguarda(0, d);
    EXPECT_EQ(rc.transferidos, 1);  // read again, carried

    testdb::ScopedConnection c(testdb::openFirebird(local, testdb::uniqueConnectionName()));
    const auto contar = [&](const QString& sql, const QVariantList& p = {}) { return amb.contar(c.db(), sql, p); };
    // Each sequence number appears once, so the interrupted receipt was not written twice. There
    // is one connection occurrence and one reprocessing occurrence for receipt 1.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 1")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 2")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE WHERE DES_TITULO = 'Conexão Banco de Dados Praxal.'")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE WHERE DES_TITULO = 'Reprocessamento automático de cupom' AND NUM_CUPOM_FISCAL = 1")), 1);
    EXPECT_EQ(amb.contar(amb.mov(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE lvretaguarda = 0")), 0);
    EXPECT_EQ(t->itens.value(QStringLiteral("000001")), 2);
    EXPECT_EQ(t->itens.value(QStringLiteral("000002")), 1);
    QFile::remove(arquivo);
}


// The same scenario with the outage on the MariaDB point-of-sale server instead. The back office
// stays on the shared environment.
TEST(DriverQueda, CupomInterrompidoPelaQuedaDoPontoDeVendaEhLidoDeNovoUmaVez)
{
    DRAVO_EXIGE_BANCOS();
    if (!servidoresPropriosDisponiveis())
        DRAVO_SEM_SERVIDORES("DRAVO_TEST_FB_ROOT não definido: rode pelo scripts/test");
    ServidorMariaDbProprio frente;
    const testdb::MariaDbServer servidor{frente.host(), frente.porta(), QStringLiteral("dravo"), QStringLiteral("dravo")};
    // Fresh movement and control databases on the test's own server. They are dropped at the end.
    const testdb::PosDatabases bancos = testdb::createPosDatabases(servidor, QStringLiteral("quedaciclo"));
    AmbienteLoja amb;
    amb.semearLoja();
    const QDate d = QDate::currentDate();
    amb.executar(amb.bo(), QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = ?"),
                 {Decrypt2(d.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 06:00:00"))});
    amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT) VALUES (1, 1)"));
    {
        // The control row for the store and the two receipts are written on the server that will
        // be stopped, because the cycle reads its receipts from there.
        testdb::ScopedConnection ctl(testdb::openMariaDb(servidor, bancos.controle, testdb::uniqueConnectionName()));
        amb.executar(ctl.db(), QStringLiteral("INSERT INTO pf_loja (nroloja, cgc, versao) VALUES (1, ?, 5000)"), {kCnpjLoja});
        testdb::ScopedConnection mov(testdb::openMariaDb(servidor, bancos.movimento, testdb::uniqueConnectionName()));
        for (const char* n : {"000001", "000002"})
            amb.executar(mov.db(), QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, FlagFimCupom) VALUES (1, '001', ?, ?, 1, 1)"),
                         {d, QString::fromLatin1(n)});
    }
    VizirRecord r = amb.vizir();
    // The record's point-of-sale fields are set to this server's host:port, the movement and
    // control database names, and the store's CNPJ.
    r.definirValor(44, QStringLiteral("%1:%2").arg(frente.host()).arg(frente.porta()));
    r.definirValor(45, bancos.movimento);
    r.definirValor(61, bancos.controle);
    r.definirValor(77, kCnpjLoja);
    amb.gravarVizir(r);

    PortaGravadora porta;
    Depuracao dep;
    Servico s(porta, dep, amb.opcoes());
    s.intervaloReconexaoMs = 300;
    const auto esgotou = limitarReconexao(s);
    auto transf = std::make_unique<ItensQueDerrubam>(
        [&] { frente.parar(); }, [&] { frente.iniciar(); },
        [](Contexto& sv) { sv.DMVexa.vexa().executar(QStringLiteral("SELECT 1")); });
    ItensQueDerrubam* t = transf.get();
    ExtensoesCiclo ext(s, [t](QuadroPassos& q, Contexto& c) { t->instalar(q, c); });
    s.definirExtensoes(&ext);
    ASSERT_TRUE(s.FormCreate()) << porta.textosMensagens().join(" / ").toStdString();
    s.tsOnlineClick(true);

    ResumoCiclo rc = ext.driver().ExecutaFrenteRetaguarda(0, d);
    ASSERT_FALSE(esgotou()) << "the service did not get back to the point of sale within 30 s of the outage";
    EXPECT_EQ(rc.retidos, 1);
    EXPECT_EQ(rc.transferidos, 1);
    rc = ext.driver().ExecutaFrenteRetaguarda(0, d);
    EXPECT_EQ(rc.transferidos, 1);

    // The back office was never stopped, so these counts read it through the shared environment.
    EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 1")), 1);
    EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE NUM_SEQ = 2")), 1);
    EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE WHERE DES_TITULO = 'Conexão Banco de Dados Vexa.'")), 1);
    EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE WHERE DES_TITULO = 'Reprocessamento automático de cupom' AND NUM_CUPOM_FISCAL = 1")), 1);
    {
        // The read markers live in the point-of-sale movement database. No unread receipt should
        // remain once 000001 has been carried on the second cycle.
        testdb::ScopedConnection mov(testdb::openMariaDb(servidor, bancos.movimento, testdb::uniqueConnectionName()));
        EXPECT_EQ(amb.contar(mov.db(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE lvretaguarda = 0")), 0);
    }
    EXPECT_EQ(t->itens.value(QStringLiteral("000001")), 2);
    EXPECT_EQ(t->itens.value(QStringLiteral("000002")), 1);
    testdb::dropPosDatabases(servidor, bancos);
}
