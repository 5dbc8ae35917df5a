// The processes tab driven by the operator through the real engine and service, against
// real databases: the page sends its request, the engine runs it on its thread, the
// confirmation comes back as a question and the run goes on once it is answered, the
// memo and the messages reach the window, and the databases show what the run did.
// With DRAVO_CAPTURAS set, each page is saved there as a picture after its real run.

#include "apoio_ui.h"
#include "exigencia.h"

#include "ambiente.h"
#include "service/core/depuracao.h"
#include "service/shell/engine.h"
#include "service/shell/servico.h"
#include "service/shell/ui/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QListWidget>
#include <QTableView>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace dravo;
using namespace dravo::teste;

namespace {

// A started service behind the window, offline, on a store whose point of sale holds
// what `dados` writes.
struct JanelaComMotor {
    AmbienteLoja amb;
    Depuracao dep;
    std::unique_ptr<Engine> motor;
    std::unique_ptr<MainWindow> janela;
    PaginaProcessos* pagina = nullptr;
    QStringList perguntas;

    explicit JanelaComMotor(const std::function<void(AmbienteLoja&)>& dados)
    {
        amb.semearLoja();
        dados(amb);
        motor = std::make_unique<Engine>(amb.opcoes(), dep);
        janela = std::make_unique<MainWindow>(dep);
        janela->ligarMotor(motor.get());
        pagina = janela->findChild<PaginaProcessos*>();
        pagina->confirmar = [this](const QString& texto) {
            perguntas << texto;
            return true;
        };
        QSignalSpy inicio(motor.get(), &Engine::inicioFinalizado);
        motor->iniciarThread();
        QMetaObject::invokeMethod(motor.get(), "iniciar", Qt::QueuedConnection);
        if (!esperarAte([&] { return inicio.count() > 0; }, 30'000))
            throw std::runtime_error("o serviço não terminou a partida");
    }
    ~JanelaComMotor()
    {
        QSignalSpy fim(motor.get(), &Engine::fechamentoConcluido);
        QMetaObject::invokeMethod(motor.get(), "fechar", Qt::QueuedConnection);
        esperarAte([&] { return fim.count() > 0; }, 30'000);
        motor->pararThread();
    }
    template <typename T>
    T* w(const char* nome)
    {
        T* x = janela->findChild<T*>(QLatin1String(nome));
        if (!x)
            throw std::runtime_error(std::string("controle não encontrado: ") + nome);
        return x;
    }
    // The window on the processes tab's sub-page, as the operator opens it (a change of
    // tab starts the pages over, so this comes before the page is filled in).
    void abrir(const QString& subpagina)
    {
        auto* abas = w<QTabWidget>("pcAbas");
        auto* sub = w<QTabWidget>("pcProcessos");
        for (int i = 0; i < abas->count(); ++i)
            if (abas->tabText(i) == QStringLiteral("Processos"))
                abas->setCurrentIndex(i);
        for (int i = 0; i < sub->count(); ++i)
            if (sub->tabText(i) == subpagina)
                sub->setCurrentIndex(i);
        janela->show();
        QCoreApplication::processEvents();
    }
    // Saves the window as it is when pictures are asked for.
    void capturar(const QString& arquivo)
    {
        const QString pasta = qEnvironmentVariable("DRAVO_CAPTURAS");
        if (pasta.isEmpty())
            return;
        QCoreApplication::processEvents();
        QDir().mkpath(pasta);
        janela->grab().save(QDir(pasta).filePath(arquivo));
    }
};

// Waits until the operator was told the run is done.
bool concluido(const Operador& operador)
{
    return esperarAte(
        [&] {
            for (const CaixaVista& v : operador.vistas)
                if (v.texto == QStringLiteral("Processo concluído com sucesso!"))
                    return true;
            return false;
        },
        30'000);
}

}  // namespace

// "Executar" of the maintenance page with "Total" up to yesterday: the marking's
// confirmation is asked, and once answered the run marks yesterday's movement read and
// leaves today's, then tells the operator it is done.
TEST(ProcessosPeloMotor, ManutencaoMarcaAteAData)
{
    DRAVO_EXIGE_BANCOS();
    const QDate hoje = QDate::currentDate();
    JanelaComMotor j([&](AmbienteLoja& amb) {
        for (const QDate& dia : {hoje.addDays(-1), hoje})
            amb.executar(amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, "
                                                   "cupcancel, FlagFimCupom) VALUES (1, '001', ?, '000001', 1, 0, 1)"),
                         {dia});
    });
    Operador operador;
    j.abrir(QStringLiteral("Manutenção"));
    j.w<QDateEdit>("edtManProc")->setDate(hoje.addDays(-1));
    j.w<QCheckBox>("RadioButton8")->click();
    j.w<QPushButton>("btnExeMan")->click();
    ASSERT_TRUE(concluido(operador));
    ASSERT_EQ(j.perguntas.size(), 1);
    EXPECT_TRUE(j.perguntas.first().startsWith(
        QStringLiteral("Ao continuar a operação todos os cupons anterior e referente a data informada serão marcados")))
        << j.perguntas.first().toStdString();
    EXPECT_EQ(j.amb.contar(j.amb.mov(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE dataproc = ? AND lvretaguarda = 1"),
                           {hoje.addDays(-1)}),
              1);
    EXPECT_EQ(j.amb.contar(j.amb.mov(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE dataproc = ? AND lvretaguarda = 0"),
                           {hoje}),
              1);
    EXPECT_TRUE(esperarAte([&] { return j.w<QPushButton>("btnExeMan")->isEnabled(); }));
    j.capturar(QStringLiteral("janela-manutencao.png"));
}

// "Total por ECF's" over yesterday, driven from the reprocessing page: the terminals of
// the period come from the engine, "Marcar Todos" ticks them, the run asks its
// confirmation, then writes its log as it goes and marks the terminals' day unread at
// the point of sale for the next cycles; today stays read.
TEST(ProcessosPeloMotor, ReprocessoTotalPorEcfComLog)
{
    DRAVO_EXIGE_BANCOS();
    const QDate hoje = QDate::currentDate();
    const QDate ontem = hoje.addDays(-1);
    JanelaComMotor j([&](AmbienteLoja& amb) {
        for (const QDate& dia : {ontem, hoje})
            for (const char* pdv : {"001", "002"})
                amb.executar(amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, "
                                                       "cupcancel, FlagFimCupom, lvretaguarda) "
                                                       "VALUES (1, ?, ?, '000001', 1, 0, 1, 1)"),
                             {QLatin1String(pdv), dia});
    });
    Operador operador;
    j.abrir(QStringLiteral("Reprocessamento"));
    j.w<QDateEdit>("edtExeProc")->setDate(ontem);
    j.w<QCheckBox>("RdbTotalECF")->click();
    auto* lista = j.w<QListWidget>("CbxListECF");
    ASSERT_TRUE(esperarAte([&] { return lista->count() == 2; }, 30'000));
    EXPECT_EQ(lista->item(0)->text(), QStringLiteral("01"));
    j.w<QPushButton>("spbtnMtEcf")->click();
    j.w<QPushButton>("btnExeProc")->click();
    auto* memo = j.w<QPlainTextEdit>("memoLogRep");
    ASSERT_TRUE(concluido(operador))
        << memo->toPlainText().toStdString();
    EXPECT_EQ(j.perguntas, QStringList{QStringLiteral("Confirma cancelamento da Leitura de Vendas?")});
    const QString log = memo->toPlainText();
    for (const char* linha : {"Reprocessando Movimento (Total por ECF):", "PDV: 001 Concluído.", "PDV: 002 Concluído.",
                              "Reprocesso finalizado."})
        EXPECT_TRUE(log.contains(QString::fromUtf8(linha))) << linha << "\n" << log.toStdString();
    EXPECT_EQ(j.amb.contar(j.amb.mov(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE dataproc = ? AND lvretaguarda = 0"),
                           {ontem}),
              2);
    EXPECT_EQ(j.amb.contar(j.amb.mov(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE dataproc = ? AND lvretaguarda = 1"),
                           {hoje}),
              2);
    EXPECT_TRUE(esperarAte([&] { return j.w<QPushButton>("btnExeProc")->isEnabled(); }));
    j.capturar(QStringLiteral("janela-reprocessamento.png"));
}

// "Cupom" driven from the reprocessing page: the terminals of the day and then the
// receipts of the one chosen come from the engine; the flagged receipt alone is marked
// unread at the point of sale, for the next cycles to carry again.
TEST(ProcessosPeloMotor, ReprocessoDeCupomEscolhidoNaGrade)
{
    DRAVO_EXIGE_BANCOS();
    const QDate ontem = QDate::currentDate().addDays(-1);
    JanelaComMotor j([&](AmbienteLoja& amb) {
        for (const char* cupom : {"000001", "000002", "000003"})
            amb.executar(amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, "
                                                   "cupcancel, FlagFimCupom, lvretaguarda) VALUES (1, '002', ?, ?, 1, 0, 1, 1)"),
                         {ontem, QLatin1String(cupom)});
    });
    Operador operador;
    j.abrir(QStringLiteral("Reprocessamento"));
    j.w<QDateEdit>("edtExeProc")->setDate(ontem);
    j.w<QCheckBox>("rdbRepCupom")->click();
    auto* pdv = j.w<QComboBox>("dblkcmbRepCupom");
    ASSERT_TRUE(esperarAte([&] { return pdv->count() == 1; }, 30'000));
    // The operator picks the terminal: it becomes the current one, then the choice is made.
    pdv->setCurrentIndex(0);
    Q_EMIT pdv->activated(0);
    auto* grade = j.w<QTableView>("dbgCuponsRep");
    ASSERT_TRUE(esperarAte([&] { return grade->model()->rowCount() == 3; }, 30'000));
    // The second receipt's flag, as the operator clicks it.
    Q_EMIT grade->clicked(grade->model()->index(1, 0));
    ASSERT_EQ(j.pagina->verificaQtdCuponsRep(), 1);
    j.w<QPushButton>("btnExeProc")->click();
    ASSERT_TRUE(concluido(operador)) << [&] {
        QStringList l;
        for (const CaixaVista& v : operador.vistas)
            l << v.texto;
        QSqlQuery q(j.amb.bo());
        q.exec(QStringLiteral("SELECT DES_TITULO, DES_TEXTO, DES_EXCECAO FROM TAB_OCORRENCIA_ONLINE"));
        while (q.next())
            l << q.value(0).toString() + QStringLiteral(" | ") + q.value(1).toString() + QStringLiteral(" | ")
                     + q.value(2).toString();
        return (l.join(QStringLiteral("\n")) + QStringLiteral("\n") + j.w<QPlainTextEdit>("memoLogRep")->toPlainText())
            .toStdString();
    }();
    EXPECT_TRUE(j.perguntas.isEmpty()) << j.perguntas.join(" / ").toStdString();
    EXPECT_EQ(j.amb.contar(j.amb.mov(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE lvretaguarda = 0 AND nrocupom = '000002'")),
              1);
    EXPECT_EQ(j.amb.contar(j.amb.mov(), QStringLiteral("SELECT COUNT(*) FROM cupom WHERE lvretaguarda = 1")), 2);
    // A receipt run done: the page starts over.
    EXPECT_TRUE(esperarAte([&] { return !j.w<QCheckBox>("rdbRepCupom")->isChecked(); }));
}
