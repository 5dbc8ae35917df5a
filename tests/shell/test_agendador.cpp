// The cycle scheduler: the online switch, the main-timer tick, the worker run and the
// withdrawal pass with its hours (injected clock), against real databases.

#include "ambiente.h"
#include "porta_gravadora.h"

#include "service/core/depuracao.h"
#include "service/shell/engine.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::teste;

namespace {

// The engine may emit before the test starts waiting: count what arrived, then wait.
bool aguardarSinal(QSignalSpy& spy, int ms)
{
    QElapsedTimer t;
    t.start();
    while (spy.count() == 0 && t.elapsed() < ms)
        spy.wait(50);
    return spy.count() > 0;
}

// Records the calls of the later subsystems' seams.
class ExtensoesGravadoras : public ExtensoesServico {
public:
    void SetSQL() override { anotar(QStringLiteral("SetSQL")); }
    bool ValidaIniciodeDia(const QDate&) override { return inicioDiaOk; }
    bool validaVinculoTributacoes() override
    {
        anotar(QStringLiteral("validaVinculoTributacoes"));
        return vinculoInconsistente;
    }
    void ExecutaFrenteRetaguarda(int tipo, const QDate& data) override
    {
        QElapsedTimer t;
        {
            QMutexLocker l(&mutex);
            inicios << relogio.elapsed();
            threads << QThread::currentThread();
        }
        anotar(QStringLiteral("ExecutaFrenteRetaguarda %1 %2").arg(tipo).arg(data.toString(Qt::ISODate)));
        if (duracaoCicloMs > 0)
            QThread::msleep(duracaoCicloMs);
        QMutexLocker l(&mutex);
        fins << relogio.elapsed();
    }
    void ReprocessaCancelamento(LojaPraxal loja, const QDateTime&) override
    {
        anotar(QStringLiteral("ReprocessaCancelamento %1").arg(loja.valor()));
    }
    void PR_ProcessaSangria() override { anotar(QStringLiteral("PR_ProcessaSangria")); }

    void anotar(const QString& s)
    {
        QMutexLocker l(&mutex);
        chamadas << s;
    }
    QStringList lerChamadas()
    {
        QMutexLocker l(&mutex);
        return chamadas;
    }

    QMutex mutex;
    QStringList chamadas;
    QList<qint64> inicios, fins;
    QList<QThread*> threads;
    QElapsedTimer relogio;
    bool inicioDiaOk = true;
    bool vinculoInconsistente = false;
    unsigned long duracaoCicloMs = 0;
};

struct Relogio {
    QDateTime agora;
};

}  // namespace

TEST(Agendador, ChaveOnlineTicEExecucao)
{
    DRAVO_EXIGE_BANCOS();
    AmbienteLoja amb;
    amb.semearLoja();
    Relogio relogio{QDateTime(QDate(2026, 12, 14), QTime(10, 0))};  // outside the withdrawal hours
    ExtensoesGravadoras ext;
    OpcoesServico op = amb.opcoes();
    op.agora = [&] { return relogio.agora; };
    op.extensoes = &ext;
    PortaGravadora porta;
    Depuracao dep;
    Servico s(porta, dep, op);
    ASSERT_TRUE(s.FormCreate());
    EXPECT_TRUE(s.timerInstanciaAtivo());
    EXPECT_FALSE(s.timerMainAtivo());

    ext.inicioDiaOk = false;
    ASSERT_TRUE(s.tsOnlineClick(true));
    EXPECT_TRUE(s.timerMainAtivo());
    EXPECT_FALSE(s.timerInstanciaAtivo());
    EXPECT_EQ(ext.lerChamadas(), QStringList{QStringLiteral("SetSQL")});

    // One tick: the binding check, then one run in order; the timer is off during the run
    // and on again after it.
    ext.chamadas.clear();
    s.TimerMainTimer();
    EXPECT_EQ(ext.lerChamadas(), (QStringList{QStringLiteral("validaVinculoTributacoes"),
                                              QStringLiteral("ExecutaFrenteRetaguarda 0 2026-12-14"),
                                              QStringLiteral("ReprocessaCancelamento 1")}));
    EXPECT_TRUE(s.timerMainAtivo());
    EXPECT_FALSE(s.estado.vThreadExec);

    // An inconsistent binding switches the service off and runs nothing.
    ext.chamadas.clear();
    ext.vinculoInconsistente = true;
    s.TimerMainTimer();
    EXPECT_EQ(ext.lerChamadas(), QStringList{QStringLiteral("validaVinculoTributacoes")});
    EXPECT_FALSE(s.estado.vOnline);
    EXPECT_FALSE(s.timerMainAtivo());
    EXPECT_TRUE(s.timerInstanciaAtivo());
    EXPECT_EQ(dep.ultModoDepuracao(), QStringLiteral("TimerMain -> validaVinculoTributacoes, 2"));

    // Switched on again: the shared statements are built again.
    ext.vinculoInconsistente = false;
    ext.chamadas.clear();
    s.tsOnlineClick(true);
    EXPECT_EQ(ext.lerChamadas(), QStringList{QStringLiteral("SetSQL")});

    // The programmed shutdown time: the window is asked to close, nothing runs.
    ext.chamadas.clear();
    s.alterarFechamentoProgramado(true, QStringLiteral("10"), QStringLiteral("00"));
    s.TimerMainTimer();
    EXPECT_TRUE(ext.lerChamadas().isEmpty());
    EXPECT_EQ(porta.pedidosFechamento, 1);
}

namespace {

struct Sangrias {
    AmbienteLoja amb;
    QDate hoje{2026, 12, 14};

    Sangrias()
    {
        amb.semearLoja();
        const QDate ontem = hoje.addDays(-1);
        // Today: withdrawal 1 (receipt 000101) never reached the back office; withdrawal 2
        // (receipt 000102) did. Yesterday: withdrawal 3 (receipt 000090) did not.
        retirada(hoje, 1, QStringLiteral("000101"));
        retirada(hoje, 2, QStringLiteral("000102"));
        retirada(ontem, 3, QStringLiteral("000090"));
        // Another store sharing the point of sale: not this service's business.
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO retiradas (nroloja, Pdv, dataproc, NroRetirada, nrocupom) VALUES (2, '001', ?, 9, '000555')"), {hoje});
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO itemRetirada (nroloja, lvretaguarda, Pdv, DataProc, NroRetirada, CodFpagto, Valor) VALUES (2, 1, '001', ?, 9, 1, 5)"), {hoje});
        // The same receipt number on another day is another receipt.
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, lvretaguarda, pdv, dataproc, nrocupom) VALUES (1, 1, '001', ?, '000101')"),
                     {hoje.addDays(-30)});
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_CAIXA_MOV_TEMP (COD_LOJA, COD_CAIXA, DTA_MOV, NUM_CUPOM_FISCAL, NUM_SEQ, COD_TIPO, COD_ENTIDADE, VALOR_MOV) VALUES (1, 1, ?, 102, 1, 3, 1, 50)"),
                     {hoje});
    }
    void retirada(const QDate& data, int numero, const QString& cupom)
    {
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO retiradas (nroloja, Pdv, dataproc, NroRetirada, nrocupom) VALUES (1, '001', ?, ?, ?)"),
                     {data, numero, cupom});
        for (int forma : {1, 2})
            amb.executar(amb.mov(), QStringLiteral("INSERT INTO itemRetirada (nroloja, lvretaguarda, Pdv, DataProc, NroRetirada, CodFpagto, Valor) VALUES (1, 1, '001', ?, ?, ?, 25)"),
                         {data, numero, forma});
        amb.executar(amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, lvretaguarda, pdv, dataproc, nrocupom, FlagFimCupom) VALUES (1, 1, '001', ?, ?, 1)"),
                     {data, cupom});
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_SEQ_CUPOM (COD_LOJA, DTA_SEQ, NUM_PDV, NUM_SEQ) VALUES (1, ?, 1, ?)"),
                     {data, cupom.toInt()});
    }
    // "unread item lines / unread receipts / sequence rows" of one withdrawal receipt.
    QString estado(const QDate& data, int numero, const QString& cupom)
    {
        return QStringLiteral("%1/%2/%3")
            .arg(amb.contar(amb.mov(), QStringLiteral("SELECT COUNT(*) FROM itemRetirada WHERE lvretaguarda = 0 AND DataProc = ? AND NroRetirada = ?"), {data, numero}))
            .arg(amb.contar(amb.mov(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE lvretaguarda = 0 AND dataproc = ? AND nrocupom = ?"), {data, cupom}))
            .arg(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_SEQ_CUPOM WHERE DTA_SEQ = ? AND NUM_SEQ = ?"), {data, cupom.toInt()}));
    }
    void marcarLidas()
    {
        amb.executar(amb.mov(), QStringLiteral("UPDATE itemRetirada SET lvretaguarda = 1"));
        amb.executar(amb.mov(), QStringLiteral("UPDATE cupom SET lvretaguarda = 1"));
    }
};

}  // namespace

TEST(Agendador, SangriasQueNaoSubiramPorHorario)
{
    DRAVO_EXIGE_BANCOS();
    Sangrias f;
    Relogio relogio{QDateTime(f.hoje, QTime(14, 5))};
    ExtensoesGravadoras ext;
    OpcoesServico op = f.amb.opcoes();
    op.agora = [&] { return relogio.agora; };
    op.extensoes = &ext;
    PortaGravadora porta;
    Depuracao dep;
    Servico s(porta, dep, op);
    ASSERT_TRUE(s.FormCreate());
    const QDate ontem = f.hoje.addDays(-1);

    // 14:05, first cycle of the hour: today's missing withdrawal is made unread again.
    s.reprocessaSangrias();
    EXPECT_EQ(f.estado(f.hoje, 1, QStringLiteral("000101")), QStringLiteral("2/1/0"));
    EXPECT_EQ(f.estado(f.hoje, 2, QStringLiteral("000102")), QStringLiteral("0/0/1"));  // it had arrived
    EXPECT_EQ(f.estado(ontem, 3, QStringLiteral("000090")), QStringLiteral("0/0/1"));   // not today's
    EXPECT_EQ(f.amb.contar(f.amb.mov(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE lvretaguarda = 0 AND dataproc <> ?"), {f.hoje}), 0);
    EXPECT_EQ(f.amb.contar(f.amb.mov(), QStringLiteral("SELECT COUNT(*) FROM itemRetirada WHERE nroloja = 2 AND lvretaguarda = 0")), 0);
    EXPECT_EQ(ext.lerChamadas(), QStringList{QStringLiteral("PR_ProcessaSangria")});
    ASSERT_EQ(porta.ocorrencias.size(), 1);
    EXPECT_EQ(porta.ocorrencias[0].titulo, QStringLiteral("Reprocesso Automático da sangria"));
    EXPECT_EQ(porta.ocorrencias[0].texto, QStringLiteral("Reprocesso Automático da sangria Realizado com Sucesso."));
    EXPECT_EQ(porta.ocorrencias[0].tipo, 1);
    EXPECT_EQ(porta.ocorrencias[0].pdv, 1);
    EXPECT_EQ(porta.ocorrencias[0].cupom, 101);

    struct Passo {
        QTime hora;
        QDate examinada;  // null: the pass does not run
    } passos[] = {
        {QTime(14, 40), {}},           // same hour: already ran
        {QTime(15, 0), f.hoje},        // a new hour
        {QTime(21, 0), f.hoje},        // during hour 21, every cycle
        {QTime(21, 10), f.hoje},
        {QTime(23, 59), f.hoje},
        {QTime(4, 59), {}},            // 00:00-04:59: never
        {QTime(5, 0), ontem},          // 05:00-08:59: yesterday
        {QTime(8, 59), ontem},         // another hour of the morning window
        {QTime(9, 0), {}},             // 09:00-12:59: never
        {QTime(12, 59), {}},
        {QTime(13, 0), f.hoje},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.hora.toString().toStdString());
        f.marcarLidas();
        f.amb.executar(f.amb.bo(), QStringLiteral("DELETE FROM TAB_SEQ_CUPOM"));
        relogio.agora = QDateTime(f.hoje, p.hora);
        s.reprocessaSangrias();
        const int hojeNaoLidas = f.amb.contar(f.amb.mov(), QStringLiteral("SELECT COUNT(*) FROM itemRetirada WHERE lvretaguarda = 0 AND DataProc = ?"), {f.hoje});
        const int ontemNaoLidas = f.amb.contar(f.amb.mov(), QStringLiteral("SELECT COUNT(*) FROM itemRetirada WHERE lvretaguarda = 0 AND DataProc = ?"), {ontem});
        // Withdrawal 1 (two lines) is missing from the back office; withdrawal 2 is there.
        EXPECT_EQ(hojeNaoLidas, p.examinada == f.hoje ? 2 : 0);
        EXPECT_EQ(ontemNaoLidas, p.examinada == ontem ? 2 : 0);
    }
}

TEST(Agendador, FalhaNoPassoDeSangriasDesfazESegue)
{
    DRAVO_EXIGE_BANCOS();
    Sangrias f;
    Relogio relogio{QDateTime(f.hoje, QTime(14, 5))};
    OpcoesServico op = f.amb.opcoes();
    op.agora = [&] { return relogio.agora; };
    PortaGravadora porta;
    Depuracao dep;
    Servico s(porta, dep, op);
    ASSERT_TRUE(s.FormCreate());
    // The sequence delete is refused: the point-of-sale changes of that withdrawal go back.
    f.amb.executar(f.amb.bo(), QStringLiteral("CREATE EXCEPTION EXC_TESTE_SEQ 'exclusao recusada'"));
    f.amb.executar(f.amb.bo(), QStringLiteral("CREATE TRIGGER TRG_TESTE_SEQ FOR TAB_SEQ_CUPOM BEFORE DELETE AS BEGIN EXCEPTION EXC_TESTE_SEQ; END"));
    s.reprocessaSangrias();
    EXPECT_EQ(f.estado(f.hoje, 1, QStringLiteral("000101")), QStringLiteral("0/0/1"));
    EXPECT_FALSE(s.DM.gst().emTransacao());
    EXPECT_FALSE(s.DMVexa.vexa().emTransacao());
    ASSERT_FALSE(porta.ocorrencias.isEmpty());
    const auto& o = porta.ocorrencias.last();
    EXPECT_EQ(o.titulo, QStringLiteral("Erro no Reprocesso Automático da sangria."));
    EXPECT_EQ(o.texto, QStringLiteral("Sangria"));
    EXPECT_TRUE(o.excecao.startsWith(QStringLiteral("Erro : ")));
    EXPECT_TRUE(o.excecao.contains(QStringLiteral("EXC_TESTE_SEQ")));
    EXPECT_EQ(o.tipo, 1);
    EXPECT_EQ(o.cupom, 101);
    EXPECT_TRUE(o.gravada);
}

TEST(Agendador, CiclosNuncaSeSobrepoemEDesligarEsperaOCiclo)
{
    DRAVO_EXIGE_BANCOS();
    AmbienteLoja amb;
    amb.semearLoja();
    ExtensoesGravadoras ext;
    ext.duracaoCicloMs = 400;
    ext.relogio.start();
    OpcoesServico op = amb.opcoes();
    op.extensoes = &ext;
    op.intervaloCicloMs = 150;
    Depuracao dep;
    Engine engine(op, dep);
    QSignalSpy inicio(&engine, &Engine::inicioFinalizado);
    QSignalSpy online(&engine, &Engine::onlineAlterado);
    engine.iniciarThread();
    QMetaObject::invokeMethod(&engine, "iniciar", Qt::QueuedConnection);
    ASSERT_TRUE(aguardarSinal(inicio, 30000));
    ASSERT_TRUE(inicio.at(0).at(0).value<InicioConcluido>().conectado);

    QMetaObject::invokeMethod(&engine, "definirOnline", Qt::QueuedConnection, Q_ARG(bool, true));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        QMutexLocker l(&ext.mutex);
        if (ext.inicios.size() >= 3)
            break;
        l.unlock();
        QThread::msleep(20);
    }
    // Switched off while a cycle runs: the switch goes off only after the cycle ended.
    qint64 pedido;
    {
        t.restart();
        QMutexLocker l(&ext.mutex);
        while (ext.inicios.size() == ext.fins.size()) {
            ASSERT_LT(t.elapsed(), 10000) << "no cycle started within 10 s to switch off during";
            l.unlock();
            QThread::msleep(5);
            l.relock();
        }
        pedido = ext.relogio.elapsed();
    }
    const int antes = online.count();
    QMetaObject::invokeMethod(&engine, "definirOnline", Qt::QueuedConnection, Q_ARG(bool, false));
    ASSERT_TRUE(online.wait(5000) || online.count() > antes);
    const qint64 desligado = ext.relogio.elapsed();
    // Once the commands queued so far have run, the main timer is stopped: no cycle can start.
    engine.esvaziarFila();
    EXPECT_FALSE(engine.timerPrincipalAtivo());
    engine.pararThread();

    QMutexLocker l(&ext.mutex);
    ASSERT_GE(ext.inicios.size(), 3);
    ASSERT_EQ(ext.inicios.size(), ext.fins.size());
    for (int i = 1; i < ext.inicios.size(); ++i)
        EXPECT_GE(ext.inicios[i] - ext.fins[i - 1], 140) << "ciclo " << i << " começou antes do intervalo";
    EXPECT_GE(desligado, ext.fins.last());
    EXPECT_LE(ext.inicios.last(), pedido);
    for (QThread* th : ext.threads)
        EXPECT_NE(th, QThread::currentThread());  // cycles run on the engine thread
    EXPECT_FALSE(online.last().at(0).toBool());
}

TEST(Agendador, VisualizadorDeLogPeloMotor)
{
    DRAVO_EXIGE_BANCOS();
    AmbienteLoja amb;
    amb.semearLoja();
    OpcoesServico op = amb.opcoes();
    Depuracao dep;
    Engine engine(op, dep);
    QSignalSpy inicio(&engine, &Engine::inicioFinalizado);
    QSignalSpy log(&engine, &Engine::logCarregado);
    engine.iniciarThread();
    QMetaObject::invokeMethod(&engine, "iniciar", Qt::QueuedConnection);
    ASSERT_TRUE(aguardarSinal(inicio, 30000));
    // The start ends offline with a refresh of the viewer: today's rows of the store.
    ASSERT_TRUE(aguardarSinal(log, 10000));
    auto linhas = log.last().at(0).value<QList<LinhaLog>>();
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_EQ(linhas.last().ocorrencia, QStringLiteral("Abertura do DRAVO."));

    // The operator's filter: only "Erro Dravo" rows (none yet).
    FiltroLog f = FiltroLog::doDia(QDate::currentDate());
    f.tipo = 2;
    log.clear();
    QMetaObject::invokeMethod(&engine, "pesquisarLog", Qt::QueuedConnection, Q_ARG(dravo::FiltroLog, f));
    ASSERT_TRUE(aguardarSinal(log, 10000));
    EXPECT_TRUE(log.last().at(0).value<QList<LinhaLog>>().isEmpty());

    // A refresh that fails is recorded once and does not refresh itself again.
    amb.executar(amb.bo(), QStringLiteral("ALTER TABLE TAB_LOG_ONLINE ALTER COLUMN DES_LOG TO DES_LOG_X"));
    log.clear();
    f.tipo = -1;
    QMetaObject::invokeMethod(&engine, "pesquisarLog", Qt::QueuedConnection, Q_ARG(dravo::FiltroLog, f));
    const auto registradas = [&] {
        return amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE WHERE DES_TITULO = 'pesquisaLogOnline'"));
    };
    for (int i = 0; i < 300 && registradas() == 0; ++i) {  // up to 30 s on a loaded machine
        QThread::msleep(100);
        QCoreApplication::processEvents();
    }
    // A refresh that would refresh itself again would be queued behind this one: once the
    // queue is empty (twice, for what the first round queued), there was none.
    engine.esvaziarFila();
    engine.esvaziarFila();
    QCoreApplication::processEvents();
    engine.pararThread();
    EXPECT_EQ(registradas(), 1);
}
