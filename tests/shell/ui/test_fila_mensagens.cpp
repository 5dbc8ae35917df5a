/*
 * Checks the message-box helpers and the queue that shows them. MensagemSistema must turn every
 * line-break style into \n, map a title and icon onto a QMessageBox, and block until a button is
 * pressed, then return that button. The FilaMensagens tests use Operador, whose timer presses OK
 * on the first visible box. They show that queued messages appear one at a time in arrival order,
 * including one added while another is shown. A quandoVazia action runs at once on an idle queue
 * but otherwise waits for the last box to close.
 */
#include "apoio_ui.h"
#include "common/ui/fila_mensagens.h"
#include "common/ui/mensagem_sistema.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::teste;
using Icone = MensagemSistema::Icone;

TEST(MensagemSistema, QuebrasDeLinhaViramNovaLinha)
{
    struct Caso {
        const char* entrada;
        const char* esperado;
    };
    // The mixed case shows that a \r\n pair counts as one break and a lone \r as another:
    // "a\r\n\r\nb\rc\nd" becomes "a\n\nb\nc\nd".
    const Caso casos[] = {
        {"linha 1\r\nlinha 2", "linha 1\nlinha 2"},
        {"linha 1\rlinha 2", "linha 1\nlinha 2"},
        {"linha 1\nlinha 2", "linha 1\nlinha 2"},
        {"a\r\n\r\nb\rc\nd", "a\n\nb\nc\nd"},
        {"sem quebra", "sem quebra"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(MensagemSistema::normalizarQuebras(QString::fromLatin1(c.entrada)), QString::fromLatin1(c.esperado))
            << c.entrada;
}

TEST(MensagemSistema, CaixaMostraTituloTextoIconeEBotoes)
{
    struct Caso {
        QString titulo;
        Icone icone;
        QString tituloEsperado;
        QMessageBox::Icon iconeEsperado;
    };
    // In the third case an empty title falls back to the application's display name.
    const Caso casos[] = {
        {QStringLiteral("Erro de conexão"), Icone::Erro, QStringLiteral("Erro de conexão"), QMessageBox::Critical},
        {QStringLiteral("Aviso"), Icone::Aviso, QStringLiteral("Aviso"), QMessageBox::Warning},
        {QString(), Icone::Informacao, QGuiApplication::applicationDisplayName(), QMessageBox::Information},
        {QStringLiteral("Confirma"), Icone::Pergunta, QStringLiteral("Confirma"), QMessageBox::Question},
    };
    for (const Caso& c : casos) {
        std::unique_ptr<QMessageBox> caixa(MensagemSistema::criar(nullptr, c.titulo, QStringLiteral("a\r\nb"), c.icone,
                                                                  QMessageBox::Ok | QMessageBox::Cancel));
        EXPECT_EQ(caixa->windowTitle(), c.tituloEsperado);
        EXPECT_EQ(caixa->icon(), c.iconeEsperado);
        EXPECT_EQ(caixa->text(), QStringLiteral("a\nb"));
        // PlainText keeps markup inside a message from being read as rich text, so it shows as
        // typed.
        EXPECT_EQ(caixa->textFormat(), Qt::PlainText);
        EXPECT_EQ(caixa->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
    }
}

TEST(MensagemSistema, MensagemEsperaOOperadorEDevolveOBotao)
{
    // The box answers what was pressed; MensagemInformacao has its fixed title.
    QTimer::singleShot(50, [] {
        // Runs during the modal wait of the Mensagem call below; exactly one box must be visible,
        // and pressing Cancel ends that wait.
        const auto caixas = caixasVisiveis();
        ASSERT_EQ(caixas.size(), 1);
        caixas.first()->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(MensagemSistema::Mensagem(nullptr, QStringLiteral("T"), QStringLiteral("Continuar?"), Icone::Pergunta,
                                        QMessageBox::Ok | QMessageBox::Cancel),
              QMessageBox::Cancel);

    // The operator must exist before MensagemInformacao is called, because that call only returns
    // once its box is answered.
    Operador operador;
    MensagemSistema::MensagemInformacao(nullptr, QStringLiteral("Processo concluído com sucesso!"));
    ASSERT_EQ(operador.vistas.size(), 1);
    EXPECT_EQ(operador.vistas.first().titulo, QStringLiteral("Informação"));
    EXPECT_EQ(operador.vistas.first().icone, QMessageBox::Information);
}

TEST(FilaMensagens, MostraUmaCaixaPorVezNaOrdemDeChegada)
{
    FilaMensagens fila;
    fila.enfileirar(QStringLiteral("Primeira"), QStringLiteral("um"), Icone::Informacao);
    fila.enfileirar(QStringLiteral("Segunda"), QStringLiteral("dois"), Icone::Aviso);
    EXPECT_FALSE(fila.vazia());
    // The operator is created only after two messages are already queued.
    Operador operador;
    // One more arrives while the first is on the screen.
    ASSERT_TRUE(esperarAte([&] { return !operador.vistas.isEmpty(); }));
    fila.enfileirar(QStringLiteral("Terceira"), QStringLiteral("três"), Icone::Erro);
    ASSERT_TRUE(esperarAte([&] { return fila.vazia(); }));

    ASSERT_EQ(operador.vistas.size(), 3);
    const QStringList textos{QStringLiteral("um"), QStringLiteral("dois"), QStringLiteral("três")};
    const QMessageBox::Icon icones[] = {QMessageBox::Information, QMessageBox::Warning, QMessageBox::Critical};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(operador.vistas[i].texto, textos[i]);
        EXPECT_EQ(operador.vistas[i].icone, icones[i]);
        // An abertasJuntas of 1 for every box, the third included, shows the queue never had two
        // boxes on screen at once.
        EXPECT_EQ(operador.vistas[i].abertasJuntas, 1) << "box " << i;
    }
    EXPECT_TRUE(caixasVisiveis().isEmpty());
}

TEST(FilaMensagens, AcaoDeFilaVaziaEsperaAUltimaCaixa)
{
    FilaMensagens fila;
    int vezes = 0;
    fila.quandoVazia([&] { ++vezes; });
    EXPECT_EQ(vezes, 1) << "runs at once when nothing is shown";

    fila.enfileirar(QStringLiteral("A"), QStringLiteral("a"));
    fila.enfileirar(QStringLiteral("B"), QStringLiteral("b"));
    int fechadasAoExecutar = -1;
    // operador stays null until o is assigned below, and the action reads it, so the action must
    // not run before the boxes are answered.
    Operador* operador = nullptr;
    // Registered while two messages are pending, so it has to wait; when it runs it records how
    // many boxes the operator had answered.
    fila.quandoVazia([&] {
        ++vezes;
        fechadasAoExecutar = static_cast<int>(operador->vistas.size());
    });
    EXPECT_EQ(vezes, 1);
    Operador o;
    operador = &o;
    ASSERT_TRUE(esperarAte([&] { return vezes == 2; }));
    // A count of 2 means the action ran only after both A and B were closed.
    EXPECT_EQ(fechadasAoExecutar, 2);
    EXPECT_TRUE(caixasVisiveis().isEmpty());
}
