/*
 * Drives MainWindow through googletest. Each case builds the window over the fixture's Depuracao
 * and finds child widgets by type and object name with filho. It then clicks them or calls the
 * window's slots, and checks captions, enabled and visible states, and signals caught by
 * QSignalSpy. Cases that end the application run QApplication::exec and compare its exit code,
 * guarded by limitarExecucao. Cases about the engine connect a MotorFalso with ligarMotor,
 * sometimes after moving it to its own QThread, and read back the command strings it recorded.
 * Depuracao trace points are hit from a std::thread to check delivery across threads and the
 * step-by-step wait.
 */
#include "apoio_ui.h"
#include "motor_falso.h"
#include "service/core/depuracao.h"
#include "service/shell/ui/chave_alternancia.h"
#include "service/shell/ui/main_window.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace dravo;
using namespace dravo::teste;

namespace {

// Collects every tab caption in index order. tabText does not depend on visibility, so tabs hidden
// with setTabVisible are still listed.
QStringList titulosAbas(const QTabWidget* abas)
{
    QStringList titulos;
    for (int i = 0; i < abas->count(); ++i)
        titulos << abas->tabText(i);
    return titulos;
}

// Ends the event loop after `ms` whatever happens, so a broken case fails instead of hanging.
constexpr int kCodigoTempoEsgotado = -77;
// The default of 10000 ms covers the slowest case. A case expecting its own code, such as 3, 5 or
// 0, sees -77 instead when the window never quits.
void limitarExecucao(int ms = 10000)
{
    QTimer::singleShot(ms, qApp, [] { QCoreApplication::exit(kCodigoTempoEsgotado); });
}

// Holds the trace object and the window built from it. criar must run before w or abas, since both
// go through janela.
class JanelaTeste : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A trace point a case left waiting must not outlive it.
        depuracao.liberar();
        // The window is destroyed inside TearDown, right after the trace point is freed, while the
        // Depuracao it was built with still exists.
        janela.reset();
    }

    // Replaces any window already built. The empty default version leaves the caption at just
    // "Versão ", as LegendasERotulosFixos expects.
    MainWindow& criar(const QString& versao = QString())
    {
        janela = std::make_unique<MainWindow>(depuracao, versao);
        return *janela;
    }
    template <typename T>
    T* w(const char* nome)
    {
        T* encontrado = filho<T>(*janela, nome);
        EXPECT_NE(encontrado, nullptr) << nome;
        return encontrado;
    }
    // The main tab widget; its indexes are compared against the MainWindow::Aba constants.
    QTabWidget* abas() { return w<QTabWidget>("pcAbas"); }

    // Declared before janela and handed to the window's constructor, so it is built before the
    // window and destroyed after it.
    Depuracao depuracao;
    std::unique_ptr<MainWindow> janela;
};

}  // namespace

// --- Captions and layout -------------------------------------------------------------

TEST_F(JanelaTeste, LegendasERotulosFixos)
{
    criar();
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Dravo Vexa"));
    EXPECT_EQ(w<QLabel>("pnlRodape")->text(), QStringLiteral("Integração Vexa - Praxal ERP"));
    EXPECT_EQ(w<QLabel>("lblVersao")->text(), QStringLiteral("Versão "));
    auto* iniDia = w<QLabel>("lblIniDia");
    EXPECT_EQ(iniDia->text(), QStringLiteral("Início de dia não realizado. "));
    EXPECT_EQ(iniDia->toolTip(), QStringLiteral("Clique duplo para mais informações"));
    // The start-of-day label exists with its text and tooltip from construction, but stays hidden
    // at creation.
    EXPECT_TRUE(iniDia->isHidden());

    // mostrarLegenda replaces the whole window title rather than appending to it.
    janela->mostrarLegenda(QStringLiteral("Dravo Vexa - LOJA: 1"));
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Dravo Vexa - LOJA: 1"));
    janela->mostrarInformacao(QStringLiteral("Tentando reconectar-se ao banco de dados do Praxal."));
    EXPECT_EQ(w<QLabel>("lblInformacoes")->text(), QStringLiteral("Tentando reconectar-se ao banco de dados do Praxal."));
}

TEST_F(JanelaTeste, VersaoDadaAJanela)
{
    // The version given to the constructor is appended to "Versão "; definirVersao later rewrites
    // the same label.
    criar(QStringLiteral("1.0.3.12"));
    EXPECT_EQ(w<QLabel>("lblVersao")->text(), QStringLiteral("Versão 1.0.3.12"));
    janela->definirVersao(QStringLiteral("2.1.0.0"));
    EXPECT_EQ(w<QLabel>("lblVersao")->text(), QStringLiteral("Versão 2.1.0.0"));
}

TEST_F(JanelaTeste, AbasSubabasETributacoesOculta)
{
    criar();
    // Five top-level tabs in this fixed order; the index constants used below rely on it.
    EXPECT_EQ(titulosAbas(abas()), (QStringList{QStringLiteral("Principal"), QStringLiteral("Modo Depuração"),
                                                QStringLiteral("Processos"), QStringLiteral("Tributações Divergentes"),
                                                QStringLiteral("Monitoramento")}));
    // Every tab is visible at start except AbaTributacoes.
    for (int i = 0; i < abas()->count(); ++i)
        EXPECT_EQ(abas()->isTabVisible(i), i != MainWindow::AbaTributacoes) << i;
    EXPECT_EQ(abas()->currentIndex(), MainWindow::AbaPrincipal);
    EXPECT_EQ(titulosAbas(w<QTabWidget>("pcPrincipal")), QStringList{QStringLiteral("Log´s")});
    EXPECT_EQ(titulosAbas(w<QTabWidget>("pcProcessos")),
              (QStringList{QStringLiteral("Reprocessamento"), QStringLiteral("Manutenção"), QStringLiteral("Parâmetros")}));

    // Shown on request, never while online.
    janela->mostrarAbaTributacoes(true);
    EXPECT_TRUE(abas()->isTabVisible(MainWindow::AbaTributacoes));
    janela->mostrarOnline(true);
    EXPECT_FALSE(abas()->isTabVisible(MainWindow::AbaTributacoes));
    // Going offline brings the tab back, because the earlier request to show it still holds.
    janela->mostrarOnline(false);
    EXPECT_TRUE(abas()->isTabVisible(MainWindow::AbaTributacoes));
}

TEST_F(JanelaTeste, VisualizadorDeLogVazioESomenteLeitura)
{
    criar();
    auto* grade = w<QTableView>("dbgLog");
    const QStringList esperadas{QStringLiteral("Tipo Log"), QStringLiteral("Loja"), QStringLiteral("Data Log"),
                                QStringLiteral("Data Cupom"), QStringLiteral("PDV"), QStringLiteral("Cupom Fiscal"),
                                QStringLiteral("Título"), QStringLiteral("Ocorrência"), QStringLiteral("Observação"),
                                QStringLiteral("SQL")};
    // Ten columns whose header texts must match in order.
    ASSERT_EQ(grade->model()->columnCount(), esperadas.size());
    for (int c = 0; c < esperadas.size(); ++c)
        EXPECT_EQ(grade->model()->headerData(c, Qt::Horizontal).toString(), esperadas[c]);
    EXPECT_EQ(grade->model()->rowCount(), 0);
    EXPECT_EQ(grade->editTriggers(), QAbstractItemView::NoEditTriggers);

    auto* tipo = w<QGroupBox>("rgTipoLog");
    EXPECT_EQ(tipo->title(), QStringLiteral("Tipo de Log:"));
    QStringList opcoes;
    // findChildren lists the radio buttons in creation order, which the expected list follows.
    for (auto* r : tipo->findChildren<QRadioButton*>())
        opcoes << r->text();
    EXPECT_EQ(opcoes, (QStringList{QStringLiteral("Todos"), QStringLiteral("Aviso Dravo"), QStringLiteral("Erro Dravo"),
                                   QStringLiteral("Aviso Frente"), QStringLiteral("Erro Frente")}));

    // The first row gives only two values, so its other cells read as empty. The second row reuses
    // the ten titles as data, so its column 9 reads "SQL".
    janela->preencherLog({{QStringLiteral("Erro - Dravo"), QStringLiteral("1")}, QStringList(esperadas)});
    ASSERT_EQ(grade->model()->rowCount(), 2);
    EXPECT_EQ(grade->model()->index(0, 0).data().toString(), QStringLiteral("Erro - Dravo"));
    EXPECT_EQ(grade->model()->index(0, 9).data().toString(), QString());
    EXPECT_EQ(grade->model()->index(1, 9).data().toString(), QStringLiteral("SQL"));
    // Cells stay read-only after filling, not just at start.
    EXPECT_FALSE(grade->model()->flags(grade->model()->index(1, 3)) & Qt::ItemIsEditable);
}

TEST_F(JanelaTeste, TamanhoFixoSemMaximizarEConteudoCabe)
{
    criar();
    janela->show();
    // Polls, pumping events, until the window is actually shown before sizes are read.
    ASSERT_TRUE(esperarAte([&] { return janela->isVisible(); }));
    // Size, minimum and maximum are all 980x359, so the window cannot be resized.
    EXPECT_EQ(janela->size(), QSize(980, 359));
    EXPECT_EQ(janela->minimumSize(), QSize(980, 359));
    EXPECT_EQ(janela->maximumSize(), QSize(980, 359));
    const Qt::WindowFlags flags = janela->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    // Minimize and system menu are kept, while maximize is removed.
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // Nothing squeezed below what it needs: every page's content fits the fixed size.
    const QSize minimo = janela->layout()->minimumSize();
    EXPECT_LE(minimo.width(), 980);
    EXPECT_LE(minimo.height(), 359);
}

// --- Debug page ----------------------------------------------------------------------

TEST_F(JanelaTeste, OpcoesDeDepuracaoSoComOModoLigado)
{
    criar();
    auto* modo = w<QCheckBox>("CB_ModoDepuracao");
    auto* arquivo = w<QCheckBox>("CB_depuraArquivo");
    auto* passo = w<QCheckBox>("chkDepStep");
    EXPECT_EQ(modo->text(), QStringLiteral("Ativar modo depuração?"));
    EXPECT_EQ(arquivo->text(), QStringLiteral("Depurar por arquivo?"));
    EXPECT_EQ(passo->text(), QStringLiteral("Step-By-Step"));

    struct Passo {
        QCheckBox* clicar;
        bool modo, arquivo, passo;
    };
    // Each row optionally clicks one box, then expects the three Depuracao flags, the three box
    // states and the two options enabled only while the mode is on. The first row, with no click,
    // checks the state at creation.
    const Passo passos[] = {
        {nullptr, false, false, false},
        {modo, true, false, false},
        {arquivo, true, true, false},
        {passo, true, true, true},
        {modo, false, false, false},  // unticking the mode unticks both options
        {modo, true, false, false},   // and they stay unticked when it comes back
    };
    int i = 0;
    for (const Passo& p : passos) {
        if (p.clicar)
            p.clicar->click();
        // The step index goes into the failure trace, so a failing expectation names its row.
        SCOPED_TRACE(i++);
        EXPECT_EQ(depuracao.modo(), p.modo);
        EXPECT_EQ(depuracao.arquivo(), p.arquivo);
        EXPECT_EQ(depuracao.passoAPasso(), p.passo);
        EXPECT_EQ(modo->isChecked(), p.modo);
        EXPECT_EQ(arquivo->isChecked(), p.arquivo);
        EXPECT_EQ(passo->isChecked(), p.passo);
        EXPECT_EQ(arquivo->isEnabled(), p.modo);
        EXPECT_EQ(passo->isEnabled(), p.modo);
    }
}

TEST_F(JanelaTeste, DepuracaoPelaLinhaDeComandoApareceNaPagina)
{
    // Turned on before the window exists: the window reads it at construction and ticks mode and
    // file, but not the step box.
    depuracao.ativarPorLinhaDeComando();
    criar();
    EXPECT_TRUE(w<QCheckBox>("CB_ModoDepuracao")->isChecked());
    EXPECT_TRUE(w<QCheckBox>("CB_depuraArquivo")->isChecked());
    EXPECT_TRUE(w<QCheckBox>("CB_depuraArquivo")->isEnabled());
    EXPECT_FALSE(w<QCheckBox>("chkDepStep")->isChecked());
    EXPECT_TRUE(w<QCheckBox>("chkDepStep")->isEnabled());
}

TEST_F(JanelaTeste, LinhaDeOutraThreadChegaAoMemo)
{
    criar();
    w<QCheckBox>("CB_ModoDepuracao")->click();
    auto* memo = w<QPlainTextEdit>("memoDepuracao");
    EXPECT_TRUE(memo->isReadOnly());
    // The trace line is raised and the thread joined before waiting. The memo can then only
    // receive it through events pumped by esperarAte, with the text prefixed by "Mensagem: ".
    std::thread motor([&] { depuracao.ModoDepuracao(QStringLiteral("4 - 5")); });
    motor.join();
    ASSERT_TRUE(esperarAte([&] { return memo->toPlainText().contains(QStringLiteral("Mensagem: 4 - 5")); }));
    // The clear button empties the memo at once, with no event pumping.
    w<QPushButton>("btnLimparMemoDep")->click();
    EXPECT_TRUE(memo->toPlainText().isEmpty());
}

TEST_F(JanelaTeste, AvancarSoEnquantoUmPontoEspera)
{
    criar();
    auto* avancar = w<QPushButton>("btnDepAvancar");
    w<QCheckBox>("CB_ModoDepuracao")->click();
    w<QCheckBox>("chkDepStep")->click();
    // With the step mode on but no point waiting, Avancar stays disabled.
    EXPECT_FALSE(avancar->isEnabled());

    std::atomic<int> passados{0};
    // The thread hits two trace points, each of which blocks it until Avancar is clicked; passados
    // counts the points it got past.
    std::thread motor([&] {
        depuracao.ModoDepuracao(QStringLiteral("1 THREAD"));
        ++passados;
        depuracao.ModoDepuracao(QStringLiteral("1 FIM THREAD"));
        ++passados;
    });
    // Each round waits for Avancar to enable, checks the thread is still blocked, clicks, then
    // waits for the count to rise and the button to disable. Round 0 takes passados from 0 to 1,
    // and round 1 takes it from 1 to 2.
    for (int esperado = 0; esperado < 2; ++esperado) {
        ASSERT_TRUE(esperarAte([&] { return avancar->isEnabled(); })) << esperado;
        EXPECT_EQ(passados.load(), esperado) << "the engine waits at the point";
        avancar->click();
        ASSERT_TRUE(esperarAte([&] { return passados.load() == esperado + 1; }));
        ASSERT_TRUE(esperarAte([&] { return !avancar->isEnabled(); }));
    }
    motor.join();
    EXPECT_TRUE(w<QPlainTextEdit>("memoDepuracao")->toPlainText().contains(QStringLiteral("1 FIM THREAD")));
}

TEST_F(JanelaTeste, MemoDeDepuracaoGuardaAsLinhasMaisRecentes)
{
    criar();
    auto* memo = w<QPlainTextEdit>("memoDepuracao");
    // Emits 25 lines more than the memo keeps, straight from the signal.
    const int total = MainWindow::kMaxLinhasDepuracao + 25;
    for (int i = 0; i < total; ++i)
        Q_EMIT depuracao.linha(QStringLiteral("linha %1").arg(i));
    ASSERT_TRUE(esperarAte([&] { return memo->toPlainText().endsWith(QStringLiteral("linha %1").arg(total - 1)); }));
    EXPECT_EQ(memo->blockCount(), MainWindow::kMaxLinhasDepuracao);
    EXPECT_TRUE(memo->toPlainText().startsWith(QStringLiteral("linha 25\n")));
}

// --- Parameters ----------------------------------------------------------------------

TEST_F(JanelaTeste, FechamentoProgramadoBloqueiaHoraEMinutoEEnviaDoisDigitos)
{
    criar();
    auto* hora = w<QSpinBox>("nbHora");
    auto* minuto = w<QSpinBox>("nbMin");
    auto* desligar = w<ChaveAlternancia>("TsDesligar");
    QSignalSpy comandos(janela.get(), &MainWindow::definirFechamentoProgramado);

    // The spin boxes show two digits, so 7 and 5 read "07" and "05".
    hora->setValue(7);
    minuto->setValue(5);
    EXPECT_EQ(hora->text(), QStringLiteral("07"));
    EXPECT_EQ(minuto->text(), QStringLiteral("05"));

    struct Caso {
        bool ligado;
    };
    // The first click turns the switch on and locks hour and minute; the second turns it off and
    // unlocks them. Each click emits definirFechamentoProgramado with the on state and the
    // two-digit texts, and takeLast consumes that emission.
    for (const Caso c : {Caso{true}, Caso{false}}) {
        desligar->click();
        ASSERT_EQ(desligar->isChecked(), c.ligado);
        EXPECT_EQ(hora->isEnabled(), !c.ligado);
        EXPECT_EQ(minuto->isEnabled(), !c.ligado);
        ASSERT_FALSE(comandos.isEmpty());
        const QList<QVariant> ultimo = comandos.takeLast();
        EXPECT_EQ(ultimo.at(0).toBool(), c.ligado);
        EXPECT_EQ(ultimo.at(1).toString(), QStringLiteral("07"));
        EXPECT_EQ(ultimo.at(2).toString(), QStringLiteral("05"));
    }
}

TEST_F(JanelaTeste, ConfiguracaoLidaAjustaControlesSemDevolverComandos)
{
    criar();
    QSignalSpy fechamento(janela.get(), &MainWindow::definirFechamentoProgramado);
    QSignalSpy iniciar(janela.get(), &MainWindow::definirIniciarOnline);
    QSignalSpy email(janela.get(), &MainWindow::definirEnviarEmail);
    QSignalSpy online(janela.get(), &MainWindow::definirOnline);

    struct Caso {
        ConfiguracaoLocal valores;
        const char* hora;
        const char* minuto;
    };
    // A single-digit text is padded, so "7" and "5" show as "07" and "05", and empty texts show as
    // "00".
    const Caso casos[] = {
        {{QStringLiteral("08"), QStringLiteral("45"), true, true, true}, "08", "45"},
        {{QStringLiteral("7"), QStringLiteral("5"), false, false, false}, "07", "05"},
        {{QString(), QString(), true, false, true}, "00", "00"},
        {{QStringLiteral("22"), QStringLiteral("10"), false, true, false}, "22", "10"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.hora);
        // Applying a configuration sets every control, including locking hour and minute when the
        // switch is on and enabling the test-mail button only when mail is on.
        janela->aplicarConfiguracaoLocal(c.valores);
        EXPECT_EQ(w<QSpinBox>("nbHora")->text(), QString::fromLatin1(c.hora));
        EXPECT_EQ(w<QSpinBox>("nbMin")->text(), QString::fromLatin1(c.minuto));
        EXPECT_EQ(w<ChaveAlternancia>("TsDesligar")->isChecked(), c.valores.botao);
        EXPECT_EQ(w<QSpinBox>("nbHora")->isEnabled(), !c.valores.botao);
        EXPECT_EQ(w<QSpinBox>("nbMin")->isEnabled(), !c.valores.botao);
        EXPECT_EQ(w<QCheckBox>("Cb_IniciarOn")->isChecked(), c.valores.iniAutomatico);
        EXPECT_EQ(w<QCheckBox>("chkEnviarEmail")->isChecked(), c.valores.enviaEmail);
        EXPECT_EQ(w<QPushButton>("btnTesteEnvio")->isEnabled(), c.valores.enviaEmail);
    }
    // Flushes any queued emission before the count, so a delayed command would still be caught.
    QCoreApplication::processEvents();
    // Settings read from the file must not come back out as the four command signals.
    EXPECT_EQ(fechamento.count() + iniciar.count() + email.count() + online.count(), 0);
}

TEST_F(JanelaTeste, EscolhasDoOperadorViramComandos)
{
    criar();
    QSignalSpy iniciar(janela.get(), &MainWindow::definirIniciarOnline);
    QSignalSpy email(janela.get(), &MainWindow::definirEnviarEmail);
    QSignalSpy teste(janela.get(), &MainWindow::testeEnvioSolicitado);
    QSignalSpy quadrivo(janela.get(), &MainWindow::quadrivoSolicitado);
    auto* iniciarOn = w<QCheckBox>("Cb_IniciarOn");
    auto* enviar = w<QCheckBox>("chkEnviarEmail");
    auto* testar = w<QPushButton>("btnTesteEnvio");
    EXPECT_EQ(iniciarOn->text(), QStringLiteral("Iniciar Online?"));
    // The test-mail button waits until mail sending is turned on.
    EXPECT_FALSE(testar->isEnabled());

    iniciarOn->click();
    enviar->click();
    ASSERT_EQ(iniciar.count(), 1);
    EXPECT_TRUE(iniciar.at(0).at(0).toBool());
    ASSERT_EQ(email.count(), 1);
    EXPECT_TRUE(email.at(0).at(0).toBool());
    EXPECT_TRUE(testar->isEnabled());
    testar->click();
    EXPECT_EQ(teste.count(), 1);
    enviar->click();
    // The second click on the mail box is the second emission and carries false; it also disables
    // the test button again.
    EXPECT_FALSE(email.at(1).at(0).toBool());
    EXPECT_FALSE(testar->isEnabled());
    w<QPushButton>("btnQuadrivo")->click();
    EXPECT_EQ(quadrivo.count(), 1);
}

TEST_F(JanelaTeste, LojasPreenchemAsDuasCaixas)
{
    criar();
    const QStringList lojas{QStringLiteral("1 - LOJA CENTRO"), QStringLiteral("2 - LOJA NORTE")};
    // Three loads in a row: two stores, one store, then none, each replacing the previous
    // contents.
    for (const QStringList& itens : {lojas, QStringList{lojas.last()}, QStringList{}}) {
        janela->carregarLojas(itens);
        for (const char* nome : {"cbxReproLoja", "cbxmanLoja"}) {
            auto* caixa = w<QComboBox>(nome);
            EXPECT_EQ(caixa->count(), itens.size()) << nome;
            // A non-empty list selects its first entry. An empty one leaves index -1, and value(0)
            // then returns an empty string, matching currentText.
            EXPECT_EQ(caixa->currentIndex(), itens.isEmpty() ? -1 : 0) << nome;
            EXPECT_EQ(caixa->currentText(), itens.value(0)) << nome;
        }
    }
}

// --- Online state --------------------------------------------------------------------

TEST_F(JanelaTeste, EstadoOnlineTravaProcessosFiltrosEQuadrivo)
{
    criar();
    QSignalSpy online(janela.get(), &MainWindow::definirOnline);
    // The Monitoramento tab, a filter text and the third radio are set before going online, so the
    // reset done on going online can be seen.
    abas()->setCurrentIndex(MainWindow::AbaMonitoramento);
    w<QLineEdit>("edtFiltroLog")->setText(QStringLiteral("123"));
    w<QGroupBox>("rgTipoLog")->findChildren<QRadioButton*>().at(2)->setChecked(true);

    // The sequence on, off, on checks both directions and that going online resets again after a
    // return.
    for (const bool ligado : {true, false, true}) {
        SCOPED_TRACE(ligado);
        janela->mostrarOnline(ligado);
        EXPECT_EQ(w<ChaveAlternancia>("tsOnline")->isChecked(), ligado);
        EXPECT_EQ(abas()->isTabVisible(MainWindow::AbaProcessos), !ligado);
        for (const char* nome : {"cpDataLog", "edtFiltroLog", "dbgLog"})
            EXPECT_EQ(filho<QWidget>(*janela, nome)->isEnabled(), !ligado) << nome;
        for (auto* r : w<QGroupBox>("rgTipoLog")->findChildren<QRadioButton*>())
            EXPECT_EQ(r->isEnabled(), !ligado);
        EXPECT_EQ(w<QTableView>("dbgLog")->horizontalHeader()->sectionsClickable(), !ligado);
        EXPECT_EQ(w<QPushButton>("btnQuadrivo")->isEnabled(), !ligado);
        // Only going online resets: the tab returns to Principal, the filter is emptied and the
        // first radio is ticked again.
        if (ligado) {
            EXPECT_EQ(abas()->currentIndex(), MainWindow::AbaPrincipal);
            EXPECT_TRUE(w<QLineEdit>("edtFiltroLog")->text().isEmpty());
            EXPECT_TRUE(w<QGroupBox>("rgTipoLog")->findChildren<QRadioButton*>().first()->isChecked());
        }
    }
    EXPECT_EQ(online.count(), 0) << "the engine's state is not sent back";
}

TEST_F(JanelaTeste, CliqueNaChaveOnlinePedeOOutroEstado)
{
    criar();
    QSignalSpy online(janela.get(), &MainWindow::definirOnline);
    auto* chave = w<ChaveAlternancia>("tsOnline");
    // Whatever state is shown, a click asks for the opposite one but leaves the switch where it
    // was until mostrarOnline reports the change.
    for (const bool estado : {false, true}) {
        janela->mostrarOnline(estado);
        chave->click();
        ASSERT_FALSE(online.isEmpty());
        EXPECT_EQ(online.takeLast().at(0).toBool(), !estado);
        EXPECT_EQ(chave->isChecked(), estado) << "the switch waits for the engine's answer";
    }
}

// --- Messages, end and close ---------------------------------------------------------

TEST_F(JanelaTeste, EncerramentoEsperaAsMensagensNaOrdem)
{
    criar();
    // Two boxes are queued before encerrar and one after it; the test expects all three to be
    // shown.
    janela->mostrarMensagem({TipoMensagem::Aviso, QStringLiteral("Aviso"),
                            QStringLiteral("Já existe um DRAVO aberto para esta loja.\n\nNome da máquina: \"PC2\"")});
    janela->mostrarMensagem({TipoMensagem::Erro, QStringLiteral("Erro de conexão"),
                            QStringLiteral("Falha na conexão com o banco de dados do Praxal")});
    janela->encerrar(3);
    janela->mostrarMensagem({TipoMensagem::Informacao, QStringLiteral("Dravo Vexa"), QStringLiteral("Erro Praxal :x")});
    Operador operador(40);
    limitarExecucao();
    // Runs the event loop, which shows the queued boxes one at a time and ends the application
    // with the code given to encerrar.
    const int codigo = QApplication::exec();
    EXPECT_EQ(codigo, 3);
    ASSERT_EQ(operador.vistas.size(), 3) << "the application ends after the last box";
    const QMessageBox::Icon icones[] = {QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(operador.vistas[i].icone, icones[i]);
        // Every box is seen with no other box open at the same time, in the order queued.
        EXPECT_EQ(operador.vistas[i].abertasJuntas, 1);
    }
    EXPECT_EQ(operador.vistas[0].texto, QStringLiteral("Já existe um DRAVO aberto para esta loja.\n\nNome da máquina: \"PC2\""));
    EXPECT_EQ(operador.vistas[1].titulo, QStringLiteral("Erro de conexão"));
}

TEST_F(JanelaTeste, EncerramentoSemMensagensSaiComOCodigo)
{
    criar();
    // With nothing queued, the application ends with the given code as soon as the loop runs.
    janela->encerrar(5);
    limitarExecucao();
    EXPECT_EQ(QApplication::exec(), 5);
}

TEST_F(JanelaTeste, FechamentoRecusadoEnquantoFechaEConcluidoPeloMotor)
{
    criar();
    QSignalSpy fechar(janela.get(), &MainWindow::fechar);
    janela->show();
    ASSERT_TRUE(esperarAte([&] { return janela->isVisible(); }));

    // The first close is refused and emits fechar once, leaving the window visible with a close in
    // progress.
    EXPECT_FALSE(janela->close());
    EXPECT_TRUE(janela->isVisible());
    EXPECT_TRUE(janela->fechamentoEmAndamento());
    EXPECT_EQ(fechar.count(), 1);
    EXPECT_FALSE(janela->close()) << "refused while the close runs";
    EXPECT_EQ(fechar.count(), 1) << "no second close command";

    // concluirFechamento is queued 50 ms ahead so it runs inside exec; the application then ends
    // with code 0 and the window hidden.
    QTimer::singleShot(50, janela.get(), &MainWindow::concluirFechamento);
    limitarExecucao();
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(janela->isVisible());
}

TEST_F(JanelaTeste, DesligarDuranteUmCicloAguardaOFimDoCiclo)
{
    criar();
    janela->mostrarOnline(true);
    // registrarCiclo(true) marks an engine cycle in progress while online.
    janela->registrarCiclo(true);
    QSignalSpy comandos(janela.get(), &MainWindow::definirOnline);
    // Switching off mid-cycle sends definirOnline(false) but locks the switch and shows the
    // waiting text.
    w<ChaveAlternancia>("tsOnline")->click();
    ASSERT_EQ(comandos.count(), 1);
    EXPECT_FALSE(comandos.at(0).at(0).toBool());
    EXPECT_EQ(w<QLabel>("lblInformacoes")->text(), QStringLiteral("Aguardando término de processos"));
    EXPECT_FALSE(w<ChaveAlternancia>("tsOnline")->isEnabled());
    // The engine went offline after its cycle: the switch is free again.
    janela->registrarCiclo(false);
    janela->mostrarOnline(false);
    EXPECT_TRUE(w<ChaveAlternancia>("tsOnline")->isEnabled());
    // A reconnection locks the switch until it ends.
    janela->habilitarChaveOnline(false);
    EXPECT_FALSE(w<ChaveAlternancia>("tsOnline")->isEnabled());
    janela->habilitarChaveOnline(true);
    EXPECT_TRUE(w<ChaveAlternancia>("tsOnline")->isEnabled());
}

TEST_F(JanelaTeste, FechamentoProgramadoFechaAJanelaComoOOperador)
{
    criar();
    MotorFalso motor;
    janela->ligarMotor(&motor);
    janela->show();
    ASSERT_TRUE(esperarAte([&] { return janela->isVisible(); }));
    // A scheduled closing from the engine goes through the same close path as the operator, so the
    // engine receives "fechar".
    Q_EMIT motor.fechamentoProgramadoAtingido();
    ASSERT_TRUE(esperarAte([&] { return motor.comandos().contains(QStringLiteral("fechar")); }));
    EXPECT_TRUE(janela->fechamentoEmAndamento());
}

TEST_F(JanelaTeste, FechamentoSoltaUmPontoDeDepuracaoQueEspera)
{
    // The engine held at a step point would never run the close sequence.
    criar();
    w<QCheckBox>("CB_ModoDepuracao")->click();
    w<QCheckBox>("chkDepStep")->click();
    std::atomic<bool> passou{false};
    std::thread motor([&] {
        depuracao.ModoDepuracao(QStringLiteral("1 THREAD"));
        passou = true;
    });
    ASSERT_TRUE(esperarAte([&] { return w<QPushButton>("btnDepAvancar")->isEnabled(); }));
    // Closing must free the waiting point, or the thread below would never finish and the join
    // would hang.
    janela->close();
    EXPECT_TRUE(esperarAte([&] { return passou.load(); }));
    motor.join();
}

// --- Notification area ---------------------------------------------------------------

TEST_F(JanelaTeste, SemBandejaMinimizarMantemAJanelaAoAlcance)
{
    // The check only holds where the platform has no notification area, such as offscreen, so the
    // case is skipped elsewhere.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "needs a platform without a notification area (offscreen)";
    criar();
    janela->show();
    ASSERT_TRUE(esperarAte([&] { return janela->isVisible(); }));
    janela->showMinimized();
    // The predicate is always false, so this only pumps events for 150 ms to let any minimize
    // handling run.
    esperarAte([] { return false; }, 150);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_FALSE(filho<QSystemTrayIcon>(*janela, "TrayIcon1")->isVisible());
}

namespace {
// Overrides bandejaDisponivel so the tray path is taken even on a platform without a notification
// area; the constructors are inherited.
class JanelaComBandeja : public MainWindow {
public:
    using MainWindow::MainWindow;

protected:
    bool bandejaDisponivel() const override { return true; }
};
}  // namespace

TEST_F(JanelaTeste, ComBandejaMinimizarEscondeEAbrirRestaura)
{
    // Built on the stack rather than through criar, so the fixture's janela stays empty and
    // TearDown resets nothing for it.
    JanelaComBandeja janelaBandeja(depuracao);
    janelaBandeja.registrarInicio({.conectado = true, .codLoja = 12});
    janelaBandeja.mostrarLegenda(QStringLiteral("Dravo Vexa - LOJA: 12"));
    auto* bandeja = filho<QSystemTrayIcon>(janelaBandeja, "TrayIcon1");
    ASSERT_NE(bandeja, nullptr);
    janelaBandeja.show();
    ASSERT_TRUE(esperarAte([&] { return janelaBandeja.isVisible(); }));

    // Minimizing hides the window and shows the tray icon, whose tooltip is the current window
    // title.
    janelaBandeja.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(esperarAte([&] { return !janelaBandeja.isVisible(); }));
    EXPECT_TRUE(bandeja->isVisible());
    EXPECT_EQ(bandeja->toolTip(), QStringLiteral("Dravo Vexa - LOJA: 12"));

    auto* abrir = filho<QAction>(janelaBandeja, "Abrir1");
    ASSERT_NE(abrir, nullptr);
    EXPECT_EQ(abrir->text(), QStringLiteral("Abrir"));
    // The Abrir action shows the window again, not minimized, and hides the tray icon.
    abrir->trigger();
    ASSERT_TRUE(esperarAte([&] { return janelaBandeja.isVisible(); }));
    EXPECT_FALSE(janelaBandeja.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(bandeja->isVisible());
}

// --- Wiring to the engine ------------------------------------------------------------

TEST_F(JanelaTeste, ComandosEEventosAtravessamAThreadDoMotorEmOrdem)
{
    criar();
    janela->show();
    QThread thread;
    MotorFalso motor;
    // The engine lives in its own started thread before ligarMotor, so commands and events have to
    // cross threads.
    motor.moveToThread(&thread);
    thread.start();
    janela->ligarMotor(&motor);

    // Commands run in the engine's thread.
    w<ChaveAlternancia>("tsOnline")->click();
    // The online switch sends "definirOnline 1"; MotorFalso records each command as its name
    // followed by its arguments.
    ASSERT_TRUE(esperarAte([&] { return motor.comandos().contains(QStringLiteral("definirOnline 1")); }));
    w<ChaveAlternancia>("TsDesligar")->click();
    ASSERT_TRUE(esperarAte([&] { return motor.comandos().size() == 2; }));
    // Hour and minute were never set, so the scheduled closing goes out with "00" and "00".
    EXPECT_EQ(motor.comandos().last(), QStringLiteral("definirFechamentoProgramado 1 00 00"));
    // The mail switch reaches the engine before the test message it allows.
    w<QCheckBox>("chkEnviarEmail")->click();
    w<QPushButton>("btnTesteEnvio")->click();
    ASSERT_TRUE(esperarAte([&] { return motor.comandos().size() == 4; }));
    EXPECT_EQ(motor.comandos().mid(2), (QStringList{QStringLiteral("definirEnviarEmail 1"), QStringLiteral("testarEnvioEmail")}));
    // Every command recorded so far ran in the engine's thread.
    EXPECT_TRUE(motor.todosNaThread(&thread));

    // Events emitted in the engine's thread reach the window in order.
    ConfiguracaoLocal local{QStringLiteral("21"), QStringLiteral("15"), false, true, true};
    // invokeMethod with a functor on motor runs the lambda in the engine's thread, so all eight
    // signals are emitted there.
    QMetaObject::invokeMethod(&motor, [&] {
        Q_EMIT motor.legendaAlterada(QStringLiteral("Dravo Vexa - LOJA: 9"));
        Q_EMIT motor.informacaoAlterada(QStringLiteral("primeira"));
        Q_EMIT motor.informacaoAlterada(QStringLiteral("segunda"));
        Q_EMIT motor.lojasCarregadas({QStringLiteral("9 - LOJA NOVE")});
        Q_EMIT motor.configuracaoLocalLida(local);
        Q_EMIT motor.inicioFinalizado({.conectado = true, .codLoja = 9});
        Q_EMIT motor.onlineAlterado(true);
        Q_EMIT motor.mensagemSolicitada({TipoMensagem::Aviso, QStringLiteral("Dravo Vexa"), QStringLiteral("aviso")});
    });
    // The message box comes from the last signal. Once it shows, the earlier events are taken to
    // be applied, as the checks below expect.
    ASSERT_TRUE(esperarAte([&] { return !caixasVisiveis().isEmpty(); }));
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Dravo Vexa - LOJA: 9"));
    EXPECT_EQ(w<QLabel>("lblInformacoes")->text(), QStringLiteral("segunda"));
    EXPECT_EQ(w<QComboBox>("cbxmanLoja")->currentText(), QStringLiteral("9 - LOJA NOVE"));
    EXPECT_EQ(w<QSpinBox>("nbHora")->text(), QStringLiteral("21"));
    EXPECT_TRUE(w<QCheckBox>("chkEnviarEmail")->isChecked());
    // The store code comes from inicioFinalizado, not from the caption.
    EXPECT_EQ(janela->codLoja(), 9);
    EXPECT_TRUE(janela->online());
    EXPECT_EQ(caixasVisiveis().first()->text(), QStringLiteral("aviso"));
    caixasVisiveis().first()->button(QMessageBox::Ok)->click();
    QCoreApplication::processEvents();
    // Applying the engine's events and closing the box sent no command back: the count is still 4.
    EXPECT_EQ(motor.comandos().size(), 4) << "events sent nothing back: " << motor.comandos().join(", ").toStdString();

    // Close: the command goes to the engine, whose answer ends the application.
    QTimer::singleShot(0, janela.get(), [&] { janela->close(); });
    limitarExecucao();
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(motor.comandos().contains(QStringLiteral("fechar")));
    EXPECT_FALSE(janela->isVisible());
    // The engine's thread is stopped and waited for before the QThread object is destroyed.
    thread.quit();
    thread.wait();
}

// --- Tax-binding divergences ------------------------------------------------------------

TEST_F(JanelaTeste, TributacoesDivergentesNaGradeEAtualizarPedeAVerificacao)
{
    criar();
    MotorFalso motor;
    janela->ligarMotor(&motor);
    // The second entry leaves its first three fields empty, to check that empty values fill cells
    // too.
    const QList<TributacaoDivergente> lista = {
        {QStringLiteral("1"), QStringLiteral("01"), QStringLiteral("18"), QStringLiteral("01"), QStringLiteral("12"),
         QStringLiteral("0")},
        {QString(), QString(), QString(), QStringLiteral("02"), QStringLiteral("7"), QStringLiteral("0")},
    };

    // The engine's list fills the grid; DES_INCIDENCIA is there but hidden.
    Q_EMIT motor.tributacoesAvisadas(AvisoTributacoes::verificada(lista));
    // abaOffline(true) asks for the tab to be shown.
    Q_EMIT motor.tributacoesAvisadas(AvisoTributacoes::abaOffline(true));
    ASSERT_TRUE(esperarAte([&] { return abas()->isTabVisible(MainWindow::AbaTributacoes); }));
    auto* grade = w<QTableView>("dbgTributacoes");
    const QAbstractItemModel* m = grade->model();
    ASSERT_EQ(m->rowCount(), lista.size());
    for (int r = 0; r < lista.size(); ++r) {
        const TributacaoDivergente& d = lista.at(r);
        // Six columns per row, in the order of the struct's fields.
        const QStringList esperado{d.COD_TRIB_INT_PRAXAL, d.COD_TRIB_PRAXAL, d.VAL_ICMS_RET, d.COD_TRIB_PDV,
                                   d.VAL_ICMS_FRNT, d.DES_INCIDENCIA};
        for (int c = 0; c < esperado.size(); ++c)
            EXPECT_EQ(m->index(r, c).data().toString(), esperado.at(c)) << r << "," << c;
    }
    for (int c = 0; c < m->columnCount(); ++c) {
        // Only column 5, DES_INCIDENCIA, is hidden; the five shown take their headers from
        // colunasTributacoes.
        EXPECT_EQ(grade->isColumnHidden(c), c == 5) << c;
        if (c < 5) {
            EXPECT_EQ(m->headerData(c, Qt::Horizontal).toString(), MainWindow::colunasTributacoes().at(c));
        }
    }

    // "Atualizar" asks the engine to check again.
    abas()->setCurrentIndex(MainWindow::AbaTributacoes);
    w<QPushButton>("btnAtualizarTrib")->click();
    ASSERT_TRUE(esperarAte([&] { return motor.comandos().contains(QStringLiteral("atualizarTributacoes")); }));

    // A clean check: the grid empties and the tab gives way to "Principal", but only
    // when it is the active one.
    Q_EMIT motor.tributacoesAvisadas(AvisoTributacoes::verificada({}));
    // regular while the tab is current moves to Principal; the empty verificada before it emptied
    // the grid.
    Q_EMIT motor.tributacoesAvisadas(AvisoTributacoes::regular());
    ASSERT_TRUE(esperarAte([&] { return abas()->currentIndex() == MainWindow::AbaPrincipal; }));
    EXPECT_EQ(m->rowCount(), 0);
    abas()->setCurrentIndex(MainWindow::AbaMonitoramento);
    // With another tab current, regular leaves the current tab alone, and abaOffline(false) then
    // hides the tab.
    Q_EMIT motor.tributacoesAvisadas(AvisoTributacoes::regular());
    Q_EMIT motor.tributacoesAvisadas(AvisoTributacoes::abaOffline(false));
    ASSERT_TRUE(esperarAte([&] { return !abas()->isTabVisible(MainWindow::AbaTributacoes); }));
    EXPECT_EQ(abas()->currentIndex(), MainWindow::AbaMonitoramento);
}
