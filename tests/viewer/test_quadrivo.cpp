// The viewer program: its connections' parameters, its start-up against real databases
// (and each way it fails), the database thread, the main window offscreen, its single
// instance and its launch from the service's window with the real binary.

#include "ambiente.h"
#include "../shell/ui/apoio_ui.h"

#include "common/instancia_unica.h"
#include "common/ui/fila_mensagens.h"
#include "service/core/depuracao.h"
#include "service/shell/ui/lancador_quadrivo.h"
#include "service/shell/ui/main_window.h"
#include "viewer/aplicacao_quadrivo.h"
#include "viewer/conexoes_quadrivo.h"
#include "viewer/frm_principal.h"
#include "viewer/inicio.h"
#include "viewer/trabalhador.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using namespace dravo;
using namespace dravo::quadrivo;
using namespace dravo::teste;

namespace {

// The record the viewer reads for this store: its own user fields (08/09) and the control
// database's server (60), the point of sale of kind `bdFrente`.
VizirRecord vizirQuadrivo(const AmbienteLoja& amb, int bdFrente = FrenteMySql)
{
    // Starts from the store environment's own record, so every field not set below keeps the value
    // the environment wrote.
    VizirRecord r = amb.vizir();
    // The viewer takes the back-office user and password from fields 8 and 9
    // (CamposLidosDoRegistro checks that field 13 is ignored), so the environment's values in 13
    // and 14 are copied there.
    r.definirValor(8, r.valor(13));
    r.definirValor(9, r.valor(14));
    // The kind goes in as a decimal number; DadosConexao::ler turns a field 46 that is not a
    // number into -1.
    r.definirValor(46, QString::number(bdFrente));
    // Field 60 gets field 44's server, so the second point-of-sale connection points at the same
    // server as the first.
    r.definirValor(60, r.valor(44));
    if (bdFrente == FrenteFirebird) {
        // A Firebird point of sale through the embedded engine: both connections on one file.
        for (int campo : {44, 60})
            r.definirValor(campo, QStringLiteral("LOCALHOST"));
        // The fields pair up as 44/60 server, 45/61 database, 47/63 user and 48/64 password, one
        // of each pair per connection; both databases become the back office's file.
        for (int campo : {45, 61})
            r.definirValor(campo, amb.caminhoRetaguarda());
        for (int campo : {47, 63})
            r.definirValor(campo, QStringLiteral("SYSDBA"));
        for (int campo : {48, 64})
            r.definirValor(campo, QStringLiteral("masterkey"));
    }
    // For the MySQL kind only fields 8, 9, 46 and 60 differ from the environment's record.
    return r;
}

// TMPDIR of this test only: the single-instance locks live there.
class TmpProprio {
public:
    // Saves the old TMPDIR before pointing it at the private folder; m_dir is built first (it is
    // declared first), so its path exists by the time the body runs.
    TmpProprio() : m_antigo(qgetenv("TMPDIR")) { qputenv("TMPDIR", QFile::encodeName(m_dir.path())); }
    // isNull tells an unset TMPDIR from one set to an empty value, so the variable is removed only
    // when it had not been set before.
    ~TmpProprio() { m_antigo.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", m_antigo); }
    QString path() const { return m_dir.path(); }

private:
    // Built before the constructor body sets TMPDIR, so the folder itself lies under the previous
    // TMPDIR; it is removed only after the destructor body has restored that value.
    QTemporaryDir m_dir;
    QByteArray m_antigo;
};

// A process this test started, asked to end by its id (SIGTERM, as a session ending
// would); answers whether it ended (else it is killed).
bool encerrar(QProcess& p)
{
    // A process that already ended, or never started, counts as ended on its own.
    if (p.state() == QProcess::NotRunning)
        return true;
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    // Fifteen seconds for the program to handle SIGTERM and exit on its own.
    if (p.waitForFinished(15000))
        return true;
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    // Reaps the killed process; the answer stays false because it did not end when asked.
    p.waitForFinished(5000);
    return false;
}

// Collects "title | text" for every message box below raiz, at any depth, since findChildren
// searches recursively.
QStringList textosCaixas(QObject* raiz)
{
    QStringList textos;
    for (auto* caixa : raiz->findChildren<QMessageBox*>())
        textos << caixa->windowTitle() + QStringLiteral(" | ") + caixa->text();
    return textos;
}

}  // namespace

// --- Parameters per kind (no database) ---------------------------------------------------

TEST(QuadrivoConexoes, ParametrosPorTipoDeBanco)
{
    // An empty esperado means no driver: all of its fields stay default, so the case passes only
    // if the function returns default parameters too.
    struct Caso {
        const char* nome;
        bool gestao;
        int bd;
        QString servidor;
        ParametrosBanco esperado;
    } casos[] = {
        {"frente MySQL com porta", false, 0, QStringLiteral("10.0.0.5:3307"),
         {QStringLiteral("QMYSQL"), QStringLiteral("vexa"), QStringLiteral("10.0.0.5"), 3307, QStringLiteral("u"),
          QStringLiteral("s"), QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=30")}},
        {"frente Firebird local (embarcado)", false, 1, QStringLiteral("localhost"),
         {QStringLiteral("QIBASE"), QStringLiteral("vexa"), {}, -1, QStringLiteral("u"), QStringLiteral("s"),
          QStringLiteral("ISC_DPB_LC_CTYPE=UTF8")}},
        {"frente Firebird remoto", false, 1, QStringLiteral("srv:3051"),
         {QStringLiteral("QIBASE"), QStringLiteral("srv/3051:vexa"), {}, -1, QStringLiteral("u"), QStringLiteral("s"),
          QStringLiteral("ISC_DPB_LC_CTYPE=UTF8")}},
        {"frente SQL Server", false, 2, QStringLiteral("sql1:1433"),
         {QStringLiteral("QODBC"), QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};SERVER=sql1,1433;DATABASE=vexa;"),
          QStringLiteral("sql1"), -1, QStringLiteral("u"), QStringLiteral("s"), QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=30")}},
        {"frente Oracle", false, 3, QStringLiteral("ora:1521"),
         {QStringLiteral("QOCI"), QStringLiteral("vexa"), QStringLiteral("ora"), 1521, QStringLiteral("u"),
          QStringLiteral("s"), {}}},
        {"frente tipo 7: nenhum driver", false, 7, QStringLiteral("x"), {}},
        {"gestão Firebird local", true, 0, QStringLiteral("LOCALHOST"),
         {QStringLiteral("QIBASE"), QStringLiteral("vexa"), {}, -1, QStringLiteral("u"), QStringLiteral("s"),
          QStringLiteral("ISC_DPB_LC_CTYPE=UTF8")}},
        {"gestão Oracle", true, 3, QStringLiteral("ora"),
         {QStringLiteral("QOCI"), QStringLiteral("vexa"), QStringLiteral("ora"), -1, QStringLiteral("u"),
          QStringLiteral("s"), {}}},
        {"gestão tipo 1 (o serviço aceita, o visualizador não)", true, 1, QStringLiteral("LOCALHOST"), {}},
        {"gestão SQL Server", true, 2, QStringLiteral("sql1"), {}},
    };
    for (const Caso& c : casos) {
        const ParametrosBanco p = c.gestao
                                      ? parametrosGestao(c.bd, c.servidor, QStringLiteral("vexa"), QStringLiteral("u"), QStringLiteral("s"))
                                      : parametrosFrente(c.bd, c.servidor, QStringLiteral("vexa"), QStringLiteral("u"), QStringLiteral("s"));
        // Each field is compared on its own, with the case's name, so a failure shows which field
        // of which case differs.
        EXPECT_EQ(p.driver, c.esperado.driver) << c.nome;
        EXPECT_EQ(p.databaseName, c.esperado.databaseName) << c.nome;
        EXPECT_EQ(p.hostName, c.esperado.hostName) << c.nome;
        EXPECT_EQ(p.porta, c.esperado.porta) << c.nome;
        EXPECT_EQ(p.usuario, c.esperado.usuario) << c.nome;
        EXPECT_EQ(p.senha, c.esperado.senha) << c.nome;
        EXPECT_EQ(p.opcoes, c.esperado.opcoes) << c.nome;
    }
}

TEST(QuadrivoConexoes, CamposLidosDoRegistro)
{
    VizirRecord r;
    // Field 13 holds a different user on purpose, to show that the viewer's back-office user comes
    // from field 8.
    const std::pair<int, QString> campos[] = {
        {1, QStringLiteral("SRV-GESTAO")}, {3, QStringLiteral("3")}, {5, QStringLiteral("ERP")},
        {8, QStringLiteral("ugestao")}, {9, QStringLiteral("sgestao")}, {13, QStringLiteral("outro")},
        {44, QStringLiteral("SRV-FRENTE")}, {45, QStringLiteral("mov")}, {46, QStringLiteral("1")},
        {47, QStringLiteral("ufrente")}, {48, QStringLiteral("sfrente")}, {60, QStringLiteral("SRV-CTL")},
        {61, QStringLiteral("controle")}, {63, QStringLiteral("uctl")}, {64, QStringLiteral("sctl")}};
    for (const auto& [campo, valor] : campos)
        r.definirValor(campo, valor);
    // Only the fields set above are present; every value asserted below comes from one of them.
    const DadosConexao d = DadosConexao::ler(r);
    EXPECT_EQ(d.bdGestao, 3);
    EXPECT_EQ(d.servidorGestao, QStringLiteral("SRV-GESTAO"));
    EXPECT_EQ(d.bancoGestao, QStringLiteral("ERP"));
    EXPECT_EQ(d.usuarioGestao, QStringLiteral("ugestao"));  // CAMPO_08, not the service's CAMPO_13
    EXPECT_EQ(d.senhaGestao, QStringLiteral("sgestao"));
    EXPECT_EQ(d.bdFrente, 1);
    EXPECT_EQ(d.servidorFrente, QStringLiteral("SRV-FRENTE"));
    EXPECT_EQ(d.servidorFrente2, QStringLiteral("SRV-CTL"));  // CAMPO_60
    EXPECT_EQ(d.bancoFrente2, QStringLiteral("controle"));
    EXPECT_EQ(d.usuarioFrente2, QStringLiteral("uctl"));
    EXPECT_EQ(d.senhaFrente2, QStringLiteral("sctl"));
    r.definirValor(46, QStringLiteral("x"));
    EXPECT_EQ(DadosConexao::ler(r).bdFrente, -1);  // no number: no driver
}

// --- Start-up ----------------------------------------------------------------------------

TEST(QuadrivoInicio, ConectaAosBancosReaisNosDoisTiposDeFrente)
{
    DRAVO_EXIGE_BANCOS();
    AmbienteLoja amb;
    // Each kind rewrites VIZIR.XML and gets a new worker and start-up, so nothing opened for the
    // first kind is reused by the second.
    for (int bd : {FrenteMySql, FrenteFirebird}) {
        amb.gravarVizir(vizirQuadrivo(amb, bd));
        Trabalhador trabalhador;
        // The worker's thread has to be running before the start-up, which opens the connections
        // through it.
        trabalhador.iniciar();
        InicioQuadrivo inicio(trabalhador);
        const ResultadoInicio r = inicio.executar(amb.pasta());
        ASSERT_TRUE(r.ok) << bd << ": " << r.mensagem.toStdString();
        EXPECT_EQ(r.BDFrente, bd);
        // The statements were written for this kind.
        EXPECT_EQ(r.querys.bd, bd);
        EXPECT_TRUE(r.querys.montadas());
        // The three connections answer, each from the worker's thread.
        const Resposta resp = trabalhador.aguardar([](Conexoes& c) {
            QStringList drivers;
            for (Conexao* cx : {&c.frente(), &c.frente2(), &c.gestao()}) {
                if (!cx->aberta())
                    throw std::runtime_error("fechada");
                drivers << cx->driver();
            }
            // A real query on the back office, so an opened but unusable connection would fail
            // here too.
            c.gestao().executar(QStringLiteral("SELECT COUNT(*) FROM TAB_LOJA")).next();
            return QVariant(drivers);
        });
        ASSERT_TRUE(resp.ok()) << resp.erro.toStdString();
        const QString driverFrente = bd == FrenteMySql ? QStringLiteral("QMYSQL") : QStringLiteral("QIBASE");
        // The order is point of sale, second point-of-sale connection, back office; both
        // point-of-sale connections use the point-of-sale kind's driver.
        EXPECT_EQ(resp.valor.toStringList(), (QStringList{driverFrente, driverFrente, QStringLiteral("QIBASE")}));
    }
}

TEST(QuadrivoInicio, CadaFalhaTerminaComSuaMensagem)
{
    DRAVO_EXIGE_BANCOS();
    AmbienteLoja amb;
    // With an empty detail this is the bare prefix of the unreadable-file message; its full text
    // is checked at the end of the test.
    const QString ilegivel = InicioQuadrivo::textoVizirIlegivel(QString());
    const QString frente = Conexoes::kErroFrente;
    const QString gestao = Conexoes::kErroGestao;
    struct Caso {
        const char* nome;
        std::function<void(VizirRecord&)> alterar;  // null: no VIZIR.XML at all
        bool ilegivel;
        QString comeco;         // the message begins with it
        QString contem;         // and holds this (the second text when both fail)
    } casos[] = {
        {"sem VIZIR.XML", nullptr, false, InicioQuadrivo::kVizirNaoEncontrado, {}},
        {"VIZIR.XML ilegível", [](VizirRecord&) {}, true, ilegivel, {}},
        {"frente inalcançável", [](VizirRecord& r) { r.definirValor(44, QStringLiteral("127.0.0.1:1")); }, false,
         frente, {}},
        {"controle inexistente com o movimento bom",
         [](VizirRecord& r) { r.definirValor(61, QStringLiteral("nao_existe_controle")); }, false, frente, {}},
        {"retaguarda inexistente",
         [](VizirRecord& r) { r.definirValor(5, QStringLiteral("/nao/existe/retaguarda.fdb")); }, false, gestao, {}},
        {"retaguarda tipo 1", [](VizirRecord& r) { r.definirValor(3, QStringLiteral("1")); }, false, gestao, {}},
        {"frente tipo 7", [](VizirRecord& r) { r.definirValor(46, QStringLiteral("7")); }, false, frente, {}},
        {"frente SQL Server sem o driver ODBC do servidor",
         [](VizirRecord& r) { r.definirValor(46, QStringLiteral("2")); }, false, frente, {}},
        {"frente Oracle sem driver", [](VizirRecord& r) { r.definirValor(46, QStringLiteral("3")); }, false, frente,
         QStringLiteral("Driver QOCI não disponível nesta instalação.")},
        {"as duas falham: textos juntos",
         [](VizirRecord& r) {
             r.definirValor(44, QStringLiteral("127.0.0.1:1"));
             r.definirValor(5, QStringLiteral("/nao/existe/retaguarda.fdb"));
         },
         false, frente, gestao},
    };
    // VIZIR.XML is removed before each case, so the case with no alteration finds no file and no
    // case reads the previous case's file.
    for (const Caso& c : casos) {
        QFile::remove(amb.caminhoVizir());
        // A document cut off inside its first elements: the file exists but cannot be read as a
        // VIZIR record.
        if (c.ilegivel) {
            QFile f(amb.caminhoVizir());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The QFile closes when it leaves this block, so the bytes are on disk before the
            // start-up reads them.
            f.write("<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIELDS>");
        } else if (c.alterar) {
            VizirRecord r = vizirQuadrivo(amb);
            c.alterar(r);
            amb.gravarVizir(r);
        }
        Trabalhador trabalhador;
        trabalhador.iniciar();
        InicioQuadrivo inicio(trabalhador);
        bool montou = false;
        // The hook still builds the real statements; it only records whether the start-up got that
        // far, and in every case above it must not.
        inicio.montaQuerys = [&](int pBD) { montou = true; return FN_MontaQuerysFrente(pBD); };
        const ResultadoInicio r = inicio.executar(amb.pasta());
        EXPECT_FALSE(r.ok) << c.nome;
        EXPECT_TRUE(r.mensagem.startsWith(c.comeco)) << c.nome << ": " << r.mensagem.toStdString();
        if (!c.contem.isEmpty()) {
            // Searching from the end of the first text makes sure the second text comes after it
            // rather than inside it.
            EXPECT_TRUE(r.mensagem.indexOf(c.contem, c.comeco.size()) > 0) << c.nome << ": " << r.mensagem.toStdString();
        }
        // The case where both fail is left out, since there the back-office text is expected.
        if (c.comeco == frente && c.contem != gestao) {
            EXPECT_FALSE(r.mensagem.contains(gestao)) << c.nome;  // the back office opened
        }
        EXPECT_FALSE(montou) << c.nome << ": nothing after the first failure";
    }
    // The full text of the unreadable-file message, including its carriage-return line breaks.
    EXPECT_EQ(ilegivel, QStringLiteral("Não foi possível abrir arquivo VIZIR.XML.\rFavor, contacte o seu Administrador "
                                       "de Sistemas\r(Versão compatível com VIZIR 3.x) Erro :"));

    // A statement builder that refuses ends the start-up with its text.
    amb.gravarVizir(vizirQuadrivo(amb));
    Trabalhador trabalhador;
    trabalhador.iniciar();
    InicioQuadrivo inicio(trabalhador);
    // A builder that returns statements with erro set: the start-up fails with exactly that text
    // as its message and nothing added.
    inicio.montaQuerys = [](int) {
        QuerysFrente q;
        q.erro = QStringLiteral("Erro ao Montar Querys Banco Frente : teste");
        return q;
    };
    const ResultadoInicio r = inicio.executar(amb.pasta());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.mensagem, QStringLiteral("Erro ao Montar Querys Banco Frente : teste"));
}

// --- The database thread -------------------------------------------------------------------

TEST(QuadrivoTrabalhador, ExecutaForaDaJanelaERespondeNaJanela)
{
    DRAVO_EXIGE_BANCOS();
    AmbienteLoja amb;
    // Seeds the store so the query below finds store 1 and its CNPJ.
    amb.semearLoja();
    amb.gravarVizir(vizirQuadrivo(amb));
    Trabalhador trabalhador;
    trabalhador.iniciar();
    InicioQuadrivo inicio(trabalhador);
    ASSERT_TRUE(inicio.executar(amb.pasta()).ok);

    // A statement runs on the worker; the answer comes back on the window's thread.
    QThread* janela = QThread::currentThread();
    QThread* daTarefa = nullptr;
    QThread* doRetorno = nullptr;
    Resposta resposta;
    // The answer's context object lives on this thread; the callback runs in the context's thread
    // and only while it exists.
    QObject contexto;
    // executar returns at once; the task goes to the worker and the answer is posted back.
    trabalhador.executar(
        [&](Conexoes& c) {
            daTarefa = QThread::currentThread();
            QSqlQuery q = c.gestao().executar(QStringLiteral("SELECT NUM_CGC FROM TAB_LOJA WHERE COD_LOJA = :L"),
                                              {{QStringLiteral(":L"), 1}});
            return q.next() ? q.value(0) : QVariant();
        },
        &contexto,
        [&](const Resposta& r) {
            doRetorno = QThread::currentThread();
            resposta = r;
        });
    EXPECT_EQ(doRetorno, nullptr);  // never answered from inside the call
    // The callback can only run once this thread's events are processed, which the wait allows for
    // up to 30 seconds.
    ASSERT_TRUE(esperarAte([&] { return doRetorno != nullptr; }, 30000));
    EXPECT_NE(daTarefa, janela);
    EXPECT_EQ(daTarefa, trabalhador.thread_());
    EXPECT_EQ(doRetorno, janela);
    ASSERT_TRUE(resposta.ok()) << resposta.erro.toStdString();
    EXPECT_EQ(resposta.valor.toString().trimmed(), kCnpjLoja);

    // A refused statement answers its text; progress reaches the window while one waits.
    QSignalSpy progresso(&trabalhador, &Trabalhador::progresso);
    // The two-argument form of the task also gets a Progresso, whose reports come out as the
    // worker's progresso signal.
    const Resposta erro = trabalhador.aguardar([](Conexoes& c, const Progresso& p) {
        p.informar(QStringLiteral("Lendo"), 1, 2);
        c.frente().executar(QStringLiteral("SELECT * FROM tabela_que_nao_existe"));
        return QVariant();
    });
    EXPECT_FALSE(erro.ok());
    EXPECT_TRUE(erro.erro.contains(QStringLiteral("tabela_que_nao_existe"))) << erro.erro.toStdString();
    // Exactly one report; its arguments are text, current step and total, so 1 of 2 arrives as
    // ("Lendo", 1, 2).
    ASSERT_EQ(progresso.count(), 1);
    EXPECT_EQ(progresso.at(0).at(0).toString(), QStringLiteral("Lendo"));
    EXPECT_EQ(progresso.at(0).at(2).toInt(), 2);

    // A screen closed before its answer is not called back.
    bool chamado = false;
    // Built on the heap so it can be deleted while its task is still sleeping on the worker.
    auto* tela = new QObject;
    trabalhador.executar([](Conexoes&) { QThread::msleep(100); return QVariant(1); }, tela,
                         [&](const Resposta&) { chamado = true; });
    delete tela;
    // pendentes() reaches zero only once the task has finished, so by then its answer would
    // already have been posted.
    ASSERT_TRUE(esperarAte([&] { return trabalhador.pendentes() == 0; }, 30000));
    EXPECT_FALSE(chamado);

    // Waiting keeps the window's event loop turning (a timer fires meanwhile).
    bool disparou = false;
    // A 10 ms timer fires during the 300 ms task only if aguardar keeps processing this thread's
    // events while it waits.
    QTimer::singleShot(10, [&] { disparou = true; });
    trabalhador.aguardar([](Conexoes&) { QThread::msleep(300); return QVariant(); });
    EXPECT_TRUE(disparou);
}

// --- The main window ---------------------------------------------------------------------

namespace {

// Declared before the window, the worker outlives it, since members are destroyed in reverse
// order.
struct JanelaQuadrivo {
    Trabalhador trabalhador;
    std::unique_ptr<FrmPrincipal> janela;
    // Counts how many times the test screen's factory has run, to tell a reused tab from a new
    // screen.
    int criadas = 0;

    explicit JanelaQuadrivo(bool comTelaTeste)
    {
        // With the test screen, it alone is registered (the others answer that they
        // cannot be opened); otherwise the viewer's own screens.
        RegistroTelas registro;
        // Exactly one of the two registrations happens, so the test screen never sits beside the
        // viewer's own screens.
        if (!comTelaTeste)
            registrarTelasQuadrivo(registro);
        if (comTelaTeste)
            registro.registrar(QStringLiteral("TfrmTotalTrib"), [this](AmbienteTela& a, QWidget* pai) {
                ++criadas;
                // A screen finds the statements of its kind.
                auto* tela = new QLabel(a.querys.texto(ConsultaFrente::qrLojas), pai);
                tela->setObjectName(QStringLiteral("telaTeste"));
                return tela;
            });
        // Kind 0 and statements built for kind 0, so screens find the statements of the kind the
        // window was given.
        janela = std::make_unique<FrmPrincipal>(trabalhador, std::move(registro), 0, FN_MontaQuerysFrente(0));
        // Shown so the isVisible checks in the tests reflect the real state of the widgets.
        janela->show();
    }
    template <typename T>
    T* w(const char* nome) const
    {
        // Looked up by object name at any depth; a missing name gives nullptr.
        return janela->findChild<T*>(QString::fromLatin1(nome));
    }
    QStringList visiveis() const
    {
        QStringList v;
        // The buttons are read in a fixed order, so the lists compare in menu order. isHidden
        // reports only explicit hiding, not whether the parents are shown.
        for (const char* nome : {"sbtnResumoVendas", "spbtnTotTrib", "spbtnSeqCFE"})
            if (!w<QPushButton>(nome)->isHidden())
                v << w<QPushButton>(nome)->text();
        return v;
    }
};

}  // namespace

TEST(QuadrivoJanela, MenuComPesquisaETresBotoes)
{
    JanelaQuadrivo j(false);
    EXPECT_TRUE(j.janela->menuAberto());
    // The title keeps its leading space.
    EXPECT_EQ(j.w<QLabel>("lblTitulo")->text(), QStringLiteral(" Quadrivo"));
    for (const char* nome : {"pnTop", "svMenu", "pnButtoes"})
        EXPECT_TRUE(j.w<QWidget>(nome)->isVisible()) << nome;
    const QStringList todos{QStringLiteral("Resumo de Vendas"), QStringLiteral("Total por Tributações"),
                            QStringLiteral("Sequencial CF-e")};
    EXPECT_EQ(j.visiveis(), todos);

    struct {
        const char* texto;
        QStringList esperado;
    } pesquisas[] = {
        {"trib", {QStringLiteral("Total por Tributações")}},
        {"TRIBUTAÇÕES", {QStringLiteral("Total por Tributações")}},  // accents upper-cased too
        {"cf-e", {QStringLiteral("Sequencial CF-e")}},
        {"e", todos},
        {"nada disso", {}},
        {"", todos},
    };
    for (const auto& p : pesquisas) {
        // Setting the text filters at once; the check right after it needs no event processing.
        // "cf-e" and "e" show that matching ignores case, and the empty text shows all three
        // again.
        j.w<QLineEdit>("sbPesquisa")->setText(QString::fromUtf8(p.texto));
        EXPECT_EQ(j.visiveis(), p.esperado) << p.texto;
    }
    // With DRAVO_CAPTURAS set, the window with its menu is saved there as a picture.
    const QString pasta = qEnvironmentVariable("DRAVO_CAPTURAS");
    if (!pasta.isEmpty()) {
        // A fixed size, so every picture comes out the same; the events are processed so the
        // layout settles before grab.
        j.janela->resize(900, 420);
        QCoreApplication::processEvents();
        QDir().mkpath(pasta);
        EXPECT_TRUE(j.janela->grab().save(QDir(pasta).filePath(QStringLiteral("quadrivo-menu.png"))));
    }
}

TEST(QuadrivoJanela, MesmaTelaDuasVezesUmaAbaETelaInexistenteDaMensagem)
{
    JanelaQuadrivo j(true);
    // pcTelas holds one tab per open screen.
    auto* abas = j.w<QTabWidget>("pcTelas");
    j.w<QPushButton>("spbtnTotTrib")->click();
    ASSERT_EQ(abas->count(), 1);
    EXPECT_EQ(abas->tabText(0), QStringLiteral("Total por Tributações"));
    // The tab's page takes its name from the button that opened it, with the prefix "Tbs".
    EXPECT_EQ(abas->widget(0)->objectName(), QStringLiteral("TbsspbtnTotTrib"));
    EXPECT_FALSE(j.janela->menuAberto());  // opening a screen closes the menu
    EXPECT_TRUE(j.w<QLabel>("telaTeste")->isVisible());
    // The text comes from the kind-0 statements handed to the screen.
    EXPECT_TRUE(j.w<QLabel>("telaTeste")->text().contains(QStringLiteral("pf_loja"))) << "kind 0 reads pf_loja";

    // The Image1 button opens the menu again; the same screen again: the same tab.
    j.w<QToolButton>("Image1")->click();
    EXPECT_TRUE(j.janela->menuAberto());
    j.w<QPushButton>("spbtnTotTrib")->click();
    // A second click on the same button brings back the existing tab; the factory count stays at
    // 1.
    EXPECT_EQ(abas->count(), 1);
    EXPECT_EQ(j.criadas, 1);

    // A screen not registered: the message, and no tab left behind.
    j.w<QPushButton>("spbtnSeqCFE")->click();
    EXPECT_EQ(abas->count(), 1);
    QMessageBox* caixa = j.janela->mensagens().caixaAtual();
    ASSERT_NE(caixa, nullptr);
    EXPECT_TRUE(caixa->text().startsWith(FrmPrincipal::kErroAbrirForm)) << caixa->text().toStdString();
    // The message names the form class that could not be opened.
    EXPECT_TRUE(caixa->text().contains(QStringLiteral("TfrmSeqCFE")));

    // Closing the screen closes its tab; opening it again makes a new one.
    j.janela->PR_fecharTela(j.w<QLabel>("telaTeste"));
    // Closing the screen removes its tab at once.
    EXPECT_EQ(abas->count(), 0);
    // Runs the pending deferred deletions, so whatever closing scheduled with deleteLater is gone
    // before the screen is opened again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    j.w<QPushButton>("spbtnTotTrib")->setVisible(true);
    j.w<QPushButton>("spbtnTotTrib")->click();
    EXPECT_EQ(abas->count(), 1);
    // The closed screen is not reused: the factory runs again.
    EXPECT_EQ(j.criadas, 2);
}

TEST(QuadrivoJanela, ExcecaoNaoTratadaMostraACaixa)
{
    TratadorExcecoes tratador;
    tratador.ApplicationEvents1Exception(QStringLiteral("divisão por zero"));
    // Only the first message gets a box; the access-violation message leaves neither a box nor a
    // queued entry.
    tratador.ApplicationEvents1Exception(QStringLiteral("Access violation at address 0"));  // dropped
    QMessageBox* caixa = tratador.mensagens().caixaAtual();
    ASSERT_NE(caixa, nullptr);
    EXPECT_EQ(caixa->windowTitle(), QStringLiteral("Erro"));
    EXPECT_EQ(caixa->text(), QStringLiteral("Exceção não tratada. Erro: divisão por zero"));
    EXPECT_EQ(caixa->icon(), QMessageBox::Critical);
    // Nothing waits behind the box on screen.
    EXPECT_EQ(tratador.mensagens().aguardando(), 0);
}

// --- Single instance and launch with the real program ---------------------------------------

TEST(QuadrivoPrograma, LancadorIniciaAoLadoERecusaSegundaExecucao)
{
    // The single-instance locks of both the launcher and the program land in this test's own
    // folder.
    TmpProprio tmp;
    QTemporaryDir instalacao;
    const QString programa = QDir(instalacao.path()).filePath(QStringLiteral("Quadrivo"));
    // The real built program is copied into an installation folder holding nothing else, so it
    // starts without a VIZIR.XML.
    ASSERT_TRUE(QFile::copy(QStringLiteral(DRAVO_BINARIO_QUADRIVO), programa));
    // No VIZIR.XML: the program holds its lock while it shows why it cannot go on.

    LancadorQuadrivo lancador(instalacao.path());
    // The launcher's path is the installation folder plus "Quadrivo".
    EXPECT_EQ(lancador.caminho(), programa);
    EXPECT_FALSE(lancador.emExecucao());
    qint64 pid = 0;
    QString erro;
    ASSERT_EQ(lancador.lancar(&pid, &erro), LancadorQuadrivo::Resultado::Iniciado) << erro.toStdString();
    ASSERT_GT(pid, 0);
    // emExecucao turns true once the started program holds its lock, which may take a while; up to
    // 30 seconds are allowed.
    const bool rodando = esperarAte([&] { return lancador.emExecucao(); }, 30000);
    // Started by its absolute path, from its own folder.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    const QString cwd = QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid));
    // Killed before the assertion, so a failed start-up does not leave the program running after
    // the test returns.
    if (!rodando)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(rodando);
    // Canonical paths, since the temporary folders may be reached through symbolic links.
    EXPECT_EQ(QFileInfo(exe).canonicalFilePath(), QFileInfo(programa).canonicalFilePath());
    EXPECT_EQ(QFileInfo(cwd).canonicalFilePath(), QFileInfo(instalacao.path()).canonicalFilePath());

    // The button again: the message, nothing started.
    FilaMensagens fila;
    // The service's button checks the lock: it starts nothing and queues the message on the given
    // queue.
    EXPECT_EQ(lancador.btnAnaliseVendaClick(fila), LancadorQuadrivo::Resultado::JaEmExecucao);
    ASSERT_NE(fila.caixaAtual(), nullptr);
    EXPECT_EQ(fila.caixaAtual()->windowTitle(), QStringLiteral("Dravo Vexa - Quadrivo"));
    EXPECT_EQ(fila.caixaAtual()->text(), QStringLiteral("Aplicativo Quadrivo já se encontra em execução"));

    // Started by hand, a second copy is refused by the program itself.
    QProcess segunda;
    segunda.setWorkingDirectory(instalacao.path());
    // Started directly, without the launcher, so it is the program itself that checks the lock.
    segunda.start(programa, {});
    ASSERT_TRUE(segunda.waitForStarted());
    QByteArray saida;
    // The error output is read in 50 ms slices and accumulated, since the message may arrive in
    // pieces, for up to 15 seconds.
    const bool recusada = esperarAte([&] {
        segunda.waitForReadyRead(50);
        saida += segunda.readAllStandardError();
        return saida.contains("já se encontra em execução");
    }, 15000);
    // Its box closed, it ends without having started anything.
    EXPECT_TRUE(encerrar(segunda));
    // SIGTERM is handled by the program: it exits normally, with code 1.
    EXPECT_EQ(segunda.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(segunda.exitCode(), 1);
    EXPECT_TRUE(recusada);
    EXPECT_TRUE(QString::fromUtf8(saida).contains(QStringLiteral("Aplicativo Quadrivo já se encontra em execução")))
        << saida.toStdString();
    // No VIZIR.XML text: the second copy stopped at the lock, before looking for its
    // configuration.
    EXPECT_FALSE(saida.contains("VIZIR.XML"));

    // The first one ends on SIGTERM too (from its "VIZIR.XML não encontrado" box); its lock goes with it.
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // The lock goes with the process, so emExecucao turns false once it ends.
    const bool terminou = esperarAte([&] { return !lancador.emExecucao(); }, 15000);
    if (!terminou)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    EXPECT_TRUE(terminou);

    // No program in the folder: said, not silent.
    QTemporaryDir vazia;
    // A folder without the program: the launcher says NaoIniciado; a null pid pointer is accepted.
    EXPECT_EQ(LancadorQuadrivo(vazia.path()).lancar(nullptr, &erro), LancadorQuadrivo::Resultado::NaoIniciado);
    EXPECT_TRUE(erro.contains(QStringLiteral("Quadrivo"))) << erro.toStdString();
}

TEST(QuadrivoPrograma, IniciaContraBancosReaisEFalhaComMensagem)
{
    DRAVO_EXIGE_BANCOS();
    // The child below gets the same TMPDIR, so its lock also lands in this test's folder.
    TmpProprio tmp;
    AmbienteLoja amb;
    amb.semearLoja();
    const QString programa = QDir(amb.pasta()).filePath(QStringLiteral("Quadrivo"));
    // The program is copied beside the VIZIR.XML it has to find.
    ASSERT_TRUE(QFile::copy(QStringLiteral(DRAVO_BINARIO_QUADRIVO), programa));
    auto rodar = [&](const QByteArray& esperado, QByteArray* saida) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program create its windows without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        p.setProcessEnvironment(env);
        // Started from elsewhere: VIZIR.XML is still the one beside the program.
        p.setWorkingDirectory(tmp.path());
        p.start(programa, {});
        p.waitForStarted();
        // Stops as soon as the expected text shows up on the error output or the program exits,
        // within 60 seconds.
        const bool visto = esperarAte([&] {
            p.waitForReadyRead(50);
            *saida += p.readAllStandardError();
            return saida->contains(esperado) || p.state() == QProcess::NotRunning;
        }, 60000);
        // Connected (embedded engine loaded) or showing its failure: SIGTERM still ends it.
        const bool terminou = encerrar(p);
        *saida += p.readAllStandardError();
        EXPECT_TRUE(terminou) << esperado.toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << esperado.toStdString();
        // True only if the expected text was seen in the program's output.
        return visto && saida->contains(esperado);
    };
    QByteArray saida;
    amb.gravarVizir(vizirQuadrivo(amb));
    EXPECT_TRUE(rodar("Quadrivo iniciado.", &saida)) << saida.toStdString();
    saida.clear();
    VizirRecord r = vizirQuadrivo(amb);
    // Port 1 on the loopback address refuses the connection, so the point-of-sale connection
    // fails.
    r.definirValor(44, QStringLiteral("127.0.0.1:1"));
    amb.gravarVizir(r);
    EXPECT_TRUE(rodar("Erro: Erro Conexão Banco Frente : ", &saida)) << saida.toStdString();
    // After the point-of-sale connection fails, the program never reports a successful start.
    EXPECT_FALSE(saida.contains("Quadrivo iniciado."));
}

// The service's window starts the viewer from its debug page, or says that it runs.
TEST(QuadrivoPrograma, BotaoDoServicoUsaOLancador)
{
    TmpProprio tmp;
    // The test process itself holds the viewer's lock under its program name, so the launcher
    // finds it already running.
    TravaInstancia viewerRodando;
    ASSERT_TRUE(viewerRodando.adquirir(LancadorQuadrivo::kNomePrograma));
    Depuracao depuracao;
    MainWindow janela(depuracao);
    auto* botao = janela.findChild<QPushButton*>(QStringLiteral("btnQuadrivo"));
    ASSERT_NE(botao, nullptr);
    // Counts the window's request signal, to show the button goes through it.
    QSignalSpy pedido(&janela, &MainWindow::quadrivoSolicitado);
    botao->click();
    EXPECT_EQ(pedido.count(), 1);
    // The box appears asynchronously after the click, so it is awaited for up to 5 seconds.
    ASSERT_TRUE(esperarAte([&] { return !textosCaixas(&janela).isEmpty(); }, 5000));
    // Exactly one box, with the launcher's title and already-running text.
    EXPECT_EQ(textosCaixas(&janela),
              QStringList{QStringLiteral("Dravo Vexa - Quadrivo | Aplicativo Quadrivo já se encontra em execução")});
}
