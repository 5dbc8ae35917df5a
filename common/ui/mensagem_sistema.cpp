/*
 * Builds and shows message boxes. criar makes a QMessageBox with the mapped icon, the title, plain
 * text and the buttons. Mensagem runs that box modally with exec and deletes it.
 * MensagemInformacao is Mensagem with a fixed title and icon.
 */
#include "mensagem_sistema.h"

#include <QGuiApplication>
#include <QPointer>

namespace dravo {

namespace {

QMessageBox::Icon iconeQt(MensagemSistema::Icone icone)
{
    // Informacao and any value outside the enum fall through to the information icon.
    switch (icone) {
    case MensagemSistema::Icone::Aviso: return QMessageBox::Warning;
    case MensagemSistema::Icone::Erro: return QMessageBox::Critical;
    case MensagemSistema::Icone::Pergunta: return QMessageBox::Question;
    case MensagemSistema::Icone::Informacao: break;
    }
    return QMessageBox::Information;
}

}  // namespace

QString MensagemSistema::normalizarQuebras(QString texto)
{
    // The pair is replaced before the lone "\r"; in the other order each "\r\n" would become two
    // line breaks, e.g. "a\r\nb" would become "a\n\nb".
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texto;
}

QMessageBox* MensagemSistema::criar(QWidget* pai, const QString& titulo, const QString& mensagem, Icone icone,
                                    QMessageBox::StandardButtons botoes, QMessageBox::StandardButton padrao)
{
    auto* caixa = new QMessageBox(pai);
    caixa->setIcon(iconeQt(icone));
    caixa->setWindowTitle(titulo.isEmpty() ? QGuiApplication::applicationDisplayName() : titulo);
    // Plain text: the texts carry file names, SQL and error messages, never markup.
    caixa->setTextFormat(Qt::PlainText);
    caixa->setText(normalizarQuebras(mensagem));
    caixa->setStandardButtons(botoes);
    // With NoButton, Qt chooses the default button itself.
    if (padrao != QMessageBox::NoButton)
        caixa->setDefaultButton(padrao);
    return caixa;
}

QMessageBox::StandardButton MensagemSistema::Mensagem(QWidget* pai, const QString& titulo, const QString& mensagem,
                                                      Icone icone, QMessageBox::StandardButtons botoes,
                                                      QMessageBox::StandardButton padrao)
{
    // Guarded: the parent may go away while the box's own event loop runs.
    QPointer<QMessageBox> caixa = criar(pai, titulo, mensagem, icone, botoes, padrao);
    const int resposta = caixa->exec();
    if (caixa)
        delete caixa;
    // exec returns the value of the pressed StandardButton for boxes built from standard buttons,
    // so the cast holds.
    return static_cast<QMessageBox::StandardButton>(resposta);
}

void MensagemSistema::MensagemInformacao(QWidget* pai, const QString& mensagem)
{
    Mensagem(pai, kTituloInformacao, mensagem, Icone::Informacao);
}

}  // namespace dravo
