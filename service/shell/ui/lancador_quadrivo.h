#pragma once
// Starts the sales-analysis viewer, Quadrivo, installed beside the service: by its
// absolute path, with that folder as working directory (where VIZIR.XML lies), directly
// (no shell), writing nothing. A viewer already running (its single-instance lock held)
// is not started again.

#include <QString>

namespace dravo {

class FilaMensagens;

class LancadorQuadrivo {
public:
    enum class Resultado { Iniciado, JaEmExecucao, NaoIniciado };

    // pasta: the folder the viewer is installed in (the service's executable folder).
    explicit LancadorQuadrivo(QString pasta);
    // The service's own folder.
    static LancadorQuadrivo daInstalacao();

    QString caminho() const;
    // verificaProgramaEmExecucao: the viewer's lock is held by a live process.
    bool emExecucao() const;
    // Starts it unless it runs; *pid: the new process; *erro: why it could not start.
    Resultado lancar(qint64* pid = nullptr, QString* erro = nullptr) const;
    // The button's handler: starts it, or queues the message that says why not.
    Resultado btnAnaliseVendaClick(FilaMensagens& mensagens) const;

    static inline const QString kNomePrograma = QStringLiteral("Quadrivo");
    static inline const QString kJaEmExecucao = QStringLiteral("Aplicativo Quadrivo já se encontra em execução");
    static inline const QString kTitulo = QStringLiteral("Dravo Vexa - Quadrivo");

private:
    QString m_pasta;
};

}  // namespace dravo
