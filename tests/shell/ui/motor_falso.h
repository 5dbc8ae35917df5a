#pragma once
// Stands in for the engine: the same signals and slots, no service behind them. The slots
// note each command with the thread it ran in.

#include "service/log/visualizador_log.h"
#include "service/core/configuracao_local.h"
#include "service/core/porta_janela.h"
#include "service/core/telas_processos.h"

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <atomic>

namespace dravo::teste {

class MotorFalso : public QObject {
    Q_OBJECT
public:
    // Returns a copy taken under the lock, so the caller can read it while slots keep appending.
    QStringList comandos() const
    {
        QMutexLocker l(&m_mutex);
        return m_comandos;
    }
    QList<FiltroLog> filtrosLog() const
    {
        QMutexLocker l(&m_mutex);
        return m_filtrosLog;
    }
    // True when every noted command ran in the given thread, which also makes it true when no
    // command has been noted yet.
    bool todosNaThread(const QThread* thread) const
    {
        QMutexLocker l(&m_mutex);
        for (const QThread* t : m_threads)
            if (t != thread)
                return false;
        return true;
    }

public Q_SLOTS:
    void definirOnline(bool ligar) { anotar(QStringLiteral("definirOnline %1").arg(ligar)); }
    void definirFechamentoProgramado(bool ligado, const QString& hora, const QString& minuto)
    {
        // arg(hora, minuto) fills %2 and %3 in one call, so a time given as 18 and 30 is noted as
        // "definirFechamentoProgramado … 18 30".
        anotar(QStringLiteral("definirFechamentoProgramado %1 %2 %3").arg(ligado).arg(hora, minuto));
    }
    void definirIniciarOnline(bool marcado) { anotar(QStringLiteral("definirIniciarOnline %1").arg(marcado)); }
    void definirEnviarEmail(bool marcado) { anotar(QStringLiteral("definirEnviarEmail %1").arg(marcado)); }
    void testarEnvioEmail() { anotar(QStringLiteral("testarEnvioEmail")); }
    void abaAlterada(int indice) { anotar(QStringLiteral("abaAlterada %1").arg(indice)); }
    // The filter is stored in its own locked scope, and the lock is released before anotar locks
    // the same non-recursive mutex again; nesting them would deadlock.
    void pesquisarLog(const dravo::FiltroLog& filtro)
    {
        {
            QMutexLocker l(&m_mutex);
            m_filtrosLog.append(filtro);
        }
        anotar(QStringLiteral("pesquisarLog"));
    }
    void atualizarTributacoes() { anotar(QStringLiteral("atualizarTributacoes")); }
    void executarReprocesso(const dravo::PedidoReprocesso& p)
    {
        // Notes the option as a number and at once reports the process as finished:
        // processoConcluido(true, false) means a reprocess that did not succeed.
        anotar(QStringLiteral("executarReprocesso %1").arg(int(p.opcao)));
        Q_EMIT processoConcluido(true, false);
    }
    void buscarPdvsReprocesso(dravo::OpcaoReprocesso opcao, const QDate&, const QDate&)
    {
        anotar(QStringLiteral("buscarPdvsReprocesso %1").arg(int(opcao)));
    }
    void buscarCuponsReprocesso(const QString& pdv, const QDate&) { anotar(QStringLiteral("buscarCuponsReprocesso ") + pdv); }
    void executarManutencao(const dravo::PedidoManutencao&)
    {
        anotar(QStringLiteral("executarManutencao"));
        // processoConcluido(false, false) reports a maintenance run, not a reprocess, ended
        // without success.
        Q_EMIT processoConcluido(false, false);
    }
    void definirMonitorBD(bool ligado) { anotar(QStringLiteral("definirMonitorBD %1").arg(ligado)); }
    // Like the engine: the close sequence ends with fechamentoConcluido.
    void fechar()
    {
        // Notes the command first, then ends the close sequence at once, with no work in between.
        anotar(QStringLiteral("fechar"));
        Q_EMIT fechamentoConcluido();
    }

public:
    // Like the engine's: called directly from the window thread.
    void sinalizarParada() { m_paradas.fetch_add(1); }
    // Reads the atomic counter that sinalizarParada bumps without the mutex, since that call comes
    // straight from the window thread and not through a queued slot.
    int paradas() const { return m_paradas.load(); }

Q_SIGNALS:
    void informacaoAlterada(const QString& texto);
    void legendaAlterada(const QString& texto);
    void mensagemSolicitada(const dravo::Mensagem& mensagem);
    void encerramentoSolicitado(int codigo);
    void lojasCarregadas(const QStringList& itens);
    void configuracaoLocalLida(const dravo::ConfiguracaoLocal& valores);
    void onlineAlterado(bool online);
    void inicioFinalizado(const dravo::InicioConcluido& inicio);
    void fechamentoConcluido();
    void fechamentoProgramadoAtingido();
    void logCarregado(const QList<dravo::LinhaLog>& linhas);
    void dataLogAlterada(const QDate& data);
    void tributacoesAvisadas(const dravo::AvisoTributacoes& aviso);
    void instrucaoMonitorada(const QString& sql);
    void cicloEmExecucaoAlterado(bool emExecucao);
    void chaveOnlineHabilitadaAlterada(bool habilitada);
    void progressoAlterado(int valor);
    void inicioDiaPendenteAlterado(bool pendente);
    void cicloConcluido(const dravo::ResumoCiclo& resumo);
    void linhaLogReprocesso(const QString& texto);
    void logReprocessoLimpo();
    void perguntaProcesso(dravo::Confirmacao qual, const QString& texto);
    void processoConcluido(bool reprocesso, bool sucesso);
    void pdvsReprocessoLidos(dravo::OpcaoReprocesso opcao, const QStringList& pdvs);
    void cuponsReprocessoLidos(const QList<dravo::CupomReprocesso>& cupons);

private:
    // Both lists grow together under one lock, so entry i of m_threads is the thread that ran
    // command i.
    void anotar(const QString& comando)
    {
        QMutexLocker l(&m_mutex);
        m_comandos.append(comando);
        m_threads.append(QThread::currentThread());
    }
    // Mutable so the const readers can lock it.
    mutable QMutex m_mutex;
    QStringList m_comandos;
    QList<const QThread*> m_threads;
    QList<FiltroLog> m_filtrosLog;
    std::atomic<int> m_paradas{0};
};

}  // namespace dravo::teste
