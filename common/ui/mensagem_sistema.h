#pragma once
// System message boxes shared by both programs: a title, a text and an icon, with the
// buttons asked for. Line breaks may come as "\r\n", "\r" or "\n".

#include <QMessageBox>
#include <QString>

class QWidget;

namespace dravo {

class MensagemSistema {
public:
    enum class Icone { Informacao, Aviso, Erro, Pergunta };

    // Shows the box and answers the button pressed. An empty title takes the
    // application's display name.
    static QMessageBox::StandardButton Mensagem(QWidget* pai, const QString& titulo, const QString& mensagem,
                                                Icone icone = Icone::Informacao,
                                                QMessageBox::StandardButtons botoes = QMessageBox::Ok,
                                                QMessageBox::StandardButton padrao = QMessageBox::NoButton);

    // Title "Informação", information icon, OK.
    static void MensagemInformacao(QWidget* pai, const QString& mensagem);

    // The box as Mensagem shows it, not shown yet (for callers that must not block).
    static QMessageBox* criar(QWidget* pai, const QString& titulo, const QString& mensagem, Icone icone,
                              QMessageBox::StandardButtons botoes = QMessageBox::Ok,
                              QMessageBox::StandardButton padrao = QMessageBox::NoButton);

    // "\r\n" and lone "\r" become "\n".
    static QString normalizarQuebras(QString texto);

    static inline const QString kTituloInformacao = QStringLiteral("Informação");
};

}  // namespace dravo
