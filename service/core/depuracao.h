#pragma once
// The debug trace. Every trace point stores its text as the last one (written with every
// occurrence); with the debug mode on it becomes a line of the debug page, with the file
// trace also a line of logDepuracao.txt, and with "Step-By-Step" the calling thread (the
// engine, never the window thread) waits at the point until the operator presses
// "Avançar" or unticks the step option.

#include <QDate>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>

#include <atomic>

namespace dravo {

class Depuracao : public QObject {
    Q_OBJECT
public:
    explicit Depuracao(QObject* parent = nullptr);

    // One trace point; callable from any thread.
    void ModoDepuracao(const QString& mensagem);
    QString ultModoDepuracao() const;

    // The receipt under the cursor, printed with every line (day zero until one is read).
    void definirCupomAtual(const QDate& data, const QString& pdv, const QString& cupom);

    // Controls of the debug page (window thread). Ticking or unticking the debug mode
    // unticks the file and step options.
    void definirModo(bool ativo);
    void definirArquivo(bool ativo);
    void definirPassoAPasso(bool ativo);
    void avancar();        // "Avançar"
    void liberar();        // releases a waiting point for good (closing)
    bool modo() const { return m_modo; }
    bool arquivo() const { return m_arquivo; }
    bool passoAPasso() const { return m_passo; }

    // "-d": both the debug mode and the file trace.
    void ativarPorLinhaDeComando();

    // File of the file trace (logDepuracao.txt in the current directory by default).
    void definirCaminhoArquivo(const QString& caminho);

    // The line as written to the page and the file.
    QString montarLinha(const QString& mensagem) const;

Q_SIGNALS:
    void linha(const QString& texto);
    void aguardandoAvanco(bool aguardando);
    // A trace line could not be written to the file (said once per failure streak).
    void falhaArquivo(const QString& erro);

private:
    mutable QMutex m_mutex;
    QWaitCondition m_condicao;
    QString m_ultima;
    QDate m_dataCupom;
    QString m_pdv;
    QString m_cupom;
    QString m_caminhoArquivo = QStringLiteral("logDepuracao.txt");
    bool m_avancar = false;
    bool m_liberado = false;
    bool m_falhouArquivo = false;
    std::atomic<bool> m_modo{false};
    std::atomic<bool> m_arquivo{false};
    std::atomic<bool> m_passo{false};
};

// Date of the day zero of the trace (no receipt read yet).
QDate diaZero();

}  // namespace dravo
