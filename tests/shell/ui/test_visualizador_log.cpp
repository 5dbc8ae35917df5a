// The tab "Log´s": what each filter control sends to the engine, and the rows it shows.

#include "apoio_ui.h"
#include "motor_falso.h"
#include "service/core/depuracao.h"
#include "service/shell/ui/main_window.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace dravo;
using namespace dravo::teste;

namespace {

// Each test gets a fresh MainWindow built on the fixture's own Depuracao, shown, and watched by a
// spy on pesquisarLog. What that spy records is what the tests count as sent to the engine.
class VisualizadorLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        janela = std::make_unique<MainWindow>(depuracao);
        janela->show();
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs
        // against a window that never became visible.
        ASSERT_TRUE(esperarAte([&] { return janela->isVisible(); }));
        // The spy is attached only after the window is visible, so anything the window sends while
        // opening is not counted.
        envios = std::make_unique<QSignalSpy>(janela.get(), &MainWindow::pesquisarLog);
    }
    void TearDown() override
    {
        envios.reset();
        janela.reset();
    }

    QDateEdit* data() { return filho<QDateEdit>(*janela, "cpDataLog"); }
    QLineEdit* texto() { return filho<QLineEdit>(*janela, "edtFiltroLog"); }
    QLabel* rotulo() { return filho<QLabel>(*janela, "lblFiltroLogSelec"); }
    QTableView* grade() { return filho<QTableView>(*janela, "dbgLog"); }
    // item indexes the radio buttons in the order findChildren returns them; the tests rely on
    // item 0 being the one checked after a reset.
    QRadioButton* tipo(int item) { return filho<QGroupBox>(*janela, "rgTipoLog")->findChildren<QRadioButton*>().at(item); }

    // A click on a column title, scrolled into view first as the operator would.
    void clicarTitulo(int coluna)
    {
        QHeaderView* cabecalho = grade()->horizontalHeader();
        // Scrolling the section's left edge to the start of the viewport brings a far column such
        // as 9 on screen; processEvents lets the header take the new offset before
        // sectionViewportPosition is read, and the click then lands 10 pixels inside the section.
        grade()->horizontalScrollBar()->setValue(cabecalho->sectionPosition(coluna));
        QCoreApplication::processEvents();
        const QPoint ponto(cabecalho->sectionViewportPosition(coluna) + 10, cabecalho->height() / 2);
        QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, {}, ponto);
    }
    // The filters sent so far, taken out of the spy.
    QList<FiltroLog> enviados()
    {
        // Draining the spy also empties it, which is why tests call enviados() and drop the result
        // before the step they want to count; each entry is one signal's argument list, whose
        // first argument is the FiltroLog.
        QList<FiltroLog> l;
        while (!envios->isEmpty())
            l.append(envios->takeFirst().at(0).value<FiltroLog>());
        return l;
    }

    Depuracao depuracao;
    std::unique_ptr<MainWindow> janela;
    std::unique_ptr<QSignalSpy> envios;
};

// Rows differ only in hour, occurrence type and receipt number; store 1, terminal 2, the receipt
// date and the title are the same for every row.
LinhaLog linha(int hora, const QString& tipoOcorrencia, int cupom)
{
    LinhaLog l;
    l.tipoOcorrencia = tipoOcorrencia;
    l.codLoja = 1;
    l.dataLog = QDateTime(QDate(2026, 3, 12), QTime(hora, 0));
    l.dataCupom = QDate(2026, 3, 12);
    l.pdv = 2;
    l.cupom = cupom;
    l.titulo = QStringLiteral("ProcessaItens");
    return l;
}

}  // namespace

// Columns 0 to 2 ignore the click entirely; every other title sets the label and the mask (a date
// mask only for column 3), and sends exactly one filter naming the database field, equal to the
// window's own filter.
TEST_F(VisualizadorLog, TituloClicadoEscolheAColunaFiltrada)
{
    struct Caso {
        int coluna;
        const char* rotulo;   // nullptr: the click changes nothing
        const char* campo;
        bool mascara;
    };
    const Caso casos[] = {
        {0, nullptr, nullptr, false},  // "Tipo Log"
        {1, nullptr, nullptr, false},  // "Loja"
        {2, nullptr, nullptr, false},  // "Data Log"
        {3, "Data Cupom:", "DTA_CUPOM", true},
        {4, "PDV:", "NUM_PDV", false},
        {5, "Cupom Fiscal:", "NUM_CUPOM_FISCAL", false},
        {6, "Título:", "DES_TITULO", false},
        {7, "Ocorrência:", "DES_EXCECAO", false},
        {8, "Observação:", "DES_TEXTO", false},
        {9, "SQL:", "DES_SQL", false},
    };
    // From a filter on "Título" with a text, so that every change shows.
    clicarTitulo(6);
    // Typing after choosing "Título" makes the text non-empty, so a column change that clears it
    // can be seen.
    QTest::keyClicks(texto(), QStringLiteral("abc"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.coluna);
        const FiltroLog antes = janela->filtroLog();
        const QString rotuloAntes = rotulo()->text();
        const QString mascaraAntes = texto()->inputMask();
        // Earlier sends, including these keystrokes, are dropped so the click is counted alone.
        enviados();
        clicarTitulo(c.coluna);
        if (!c.rotulo) {
            EXPECT_EQ(janela->filtroLog(), antes);
            EXPECT_EQ(rotulo()->text(), rotuloAntes);
            EXPECT_EQ(texto()->inputMask(), mascaraAntes);
            EXPECT_TRUE(enviados().isEmpty());
            continue;
        }
        EXPECT_EQ(rotulo()->text(), QString::fromUtf8(c.rotulo));
        EXPECT_EQ(texto()->inputMask().startsWith(QStringLiteral("99/99/9999")), c.mascara) << texto()->inputMask().toStdString();
        EXPECT_EQ(texto()->inputMask().isEmpty(), !c.mascara);
        const QList<FiltroLog> l = enviados();
        ASSERT_EQ(l.size(), 1);
        EXPECT_EQ(l[0].coluna, QString::fromLatin1(c.campo));
        EXPECT_EQ(l[0], janela->filtroLog());
        // The text starts over (the mask keeps only its separators).
        EXPECT_TRUE(QString(l[0].texto).remove(QLatin1Char('/')).isEmpty()) << l[0].texto.toStdString();
        QTest::keyClicks(texto(), QStringLiteral("12"));
    }
}

// Six sends: one for each radio click and one for each of the four keystrokes.
TEST_F(VisualizadorLog, TipoETeclasPedemAtualizacaoComTextoMaiusculo)
{
    tipo(2)->click();
    tipo(0)->click();
    QTest::keyClicks(texto(), QStringLiteral("o'%_"));
    QList<FiltroLog> l = enviados();
    ASSERT_EQ(l.size(), 6);
    EXPECT_EQ(l[0].tipo, 2);
    // The first button sends tipo -1; the third sends 2.
    EXPECT_EQ(l[1].tipo, -1);
    // Each keystroke sends the whole text so far, upper-cased; the quote, percent and underscore
    // pass unchanged, and the column stays NUM_CUPOM_FISCAL, the one in use before any title is
    // clicked.
    const QStringList textos{QStringLiteral("O"), QStringLiteral("O'"), QStringLiteral("O'%"), QStringLiteral("O'%_")};
    for (int i = 0; i < textos.size(); ++i) {
        EXPECT_EQ(l[2 + i].texto, textos[i]);
        EXPECT_EQ(l[2 + i].coluna, QStringLiteral("NUM_CUPOM_FISCAL"));
    }
    // Pasted text too.
    texto()->clear();
    // insert() goes in without key events, and the field still upper-cases it, accented letters
    // included.
    texto()->insert(QStringLiteral("ação"));
    EXPECT_EQ(texto()->text(), QStringLiteral("AÇÃO"));

    // A date typed through the mask reaches the engine whole.
    clicarTitulo(3);
    enviados();
    QTest::keyClicks(texto(), QStringLiteral("11032026"));
    l = enviados();
    // Eight digits give eight sends; only the last holds the whole date, with the mask's slashes
    // filled in.
    ASSERT_EQ(l.size(), 8);
    EXPECT_EQ(l.last().coluna, QStringLiteral("DTA_CUPOM"));
    EXPECT_EQ(l.last().texto, QStringLiteral("11/03/2026"));
    EXPECT_EQ(texto()->displayText(), QStringLiteral("11/03/2026"));
}

TEST_F(VisualizadorLog, OutroDiaReiniciaOsFiltros)
{
    clicarTitulo(3);
    QTest::keyClicks(texto(), QStringLiteral("1103"));
    tipo(4)->click();
    enviados();

    // Three days before whatever the control shows, so the test does not depend on the starting
    // date.
    const QDate outro = data()->date().addDays(-3);
    data()->setDate(outro);
    const QList<FiltroLog> l = enviados();
    ASSERT_EQ(l.size(), 1);
    // One send, and it is the plain filter of the new day: the column, text and type chosen before
    // are dropped.
    EXPECT_EQ(l[0], FiltroLog::doDia(outro));
    EXPECT_EQ(rotulo()->text(), QStringLiteral("Cupom Fiscal:"));
    EXPECT_TRUE(texto()->inputMask().isEmpty());
    EXPECT_TRUE(texto()->text().isEmpty());
    EXPECT_TRUE(tipo(0)->isChecked());

    // The engine moving the viewer to another day, or going online, resets the same
    // controls and sends nothing back.
    clicarTitulo(6);
    QTest::keyClicks(texto(), QStringLiteral("x"));
    enviados();
    janela->mostrarDataLog(outro.addDays(1));
    EXPECT_EQ(janela->filtroLog(), FiltroLog::doDia(outro.addDays(1)));
    EXPECT_EQ(rotulo()->text(), QStringLiteral("Cupom Fiscal:"));
    clicarTitulo(3);
    tipo(1)->click();
    enviados();
    janela->mostrarOnline(true);
    // Going online takes the current date's default filter.
    EXPECT_EQ(janela->filtroLog(), FiltroLog::doDia(QDate::currentDate()));
    EXPECT_TRUE(texto()->inputMask().isEmpty());
    EXPECT_TRUE(enviados().isEmpty());
}

TEST_F(VisualizadorLog, LinhasDoMotorNaGradePrimeiraSelecionadaSoOnline)
{
    const QList<LinhaLog> linhas{linha(10, QStringLiteral("Erro - Dravo"), 4512), linha(9, QStringLiteral("Aviso - Dravo"), 0)};
    for (const bool online : {false, true}) {
        SCOPED_TRACE(online);
        janela->mostrarOnline(online);
        // The empty list clears the rows left by the previous pass and must show none itself.
        janela->mostrarLog({});
        EXPECT_EQ(grade()->model()->rowCount(), 0);
        janela->mostrarLog(linhas);
        ASSERT_EQ(grade()->model()->rowCount(), 2);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 10; ++c)
                EXPECT_EQ(grade()->model()->index(r, c).data().toString(), textosGrade(linhas[r]).at(c)) << r << ',' << c;
        // A current row exists only when online; then it is row 0 and the whole row is selected.
        EXPECT_EQ(grade()->currentIndex().isValid(), online);
        if (online) {
            EXPECT_EQ(grade()->currentIndex().row(), 0);
            EXPECT_TRUE(grade()->selectionModel()->isRowSelected(0, {}));
        }
    }
    EXPECT_TRUE(enviados().isEmpty());
}

TEST_F(VisualizadorLog, FiltroELinhasAtravessamAThreadDoMotor)
{
    QThread thread;
    MotorFalso motor;
    // The engine lives on its own thread, so the window's sends reach it through queued
    // connections and must be waited for.
    motor.moveToThread(&thread);
    thread.start();
    janela->ligarMotor(&motor);

    tipo(3)->click();
    QTest::keyClicks(texto(), QStringLiteral("7"));
    // The radio click and the one keystroke make two filters.
    ASSERT_TRUE(esperarAte([&] { return motor.filtrosLog().size() == 2; }));
    EXPECT_EQ(motor.filtrosLog().last(), janela->filtroLog());
    EXPECT_EQ(motor.filtrosLog().last().texto, QStringLiteral("7"));
    EXPECT_TRUE(motor.todosNaThread(&thread));

    const QDate dia(2026, 3, 12);
    // invokeMethod with the engine as context runs the lambda on the engine's thread, so both
    // signals cross back to the window's thread.
    QMetaObject::invokeMethod(&motor, [&] {
        Q_EMIT motor.dataLogAlterada(dia);
        Q_EMIT motor.logCarregado({linha(8, QStringLiteral("Aviso - Frente de caixa"), 77)});
    });
    ASSERT_TRUE(esperarAte([&] { return grade()->model()->rowCount() == 1; }));
    EXPECT_EQ(grade()->model()->index(0, 5).data().toString(), QStringLiteral("77"));
    EXPECT_EQ(janela->filtroLog(), FiltroLog::doDia(dia));
    // Lets any queued send run before checking that the engine still holds just the two filters.
    QCoreApplication::processEvents();
    EXPECT_EQ(motor.filtrosLog().size(), 2) << "events send nothing back";
    // A QThread destroyed while running aborts the program, so it is stopped and waited for before
    // the locals go.
    thread.quit();
    thread.wait();
}
