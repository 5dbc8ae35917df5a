#pragma once
// The running copy's health, for whoever looks after the store from outside: the status
// printed by `QAR_DRAVO_VEXA --status` and the metrics page. The engine thread writes it
// from the events the service raises; any thread reads it (a copy under a lock), so that a
// hung engine still answers with what it last did.

#include "porta_janela.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QString>

#include <optional>

namespace dravo {

class PainelSaude {
public:
    PainelSaude();

    // Writes (engine thread).
    void inicio(const InicioConcluido& i);
    void online(bool ligado);
    void ciclo(const ResumoCiclo& r);
    // The last successful write to each database (invalid: none yet).
    void escritas(const QDateTime& retaguarda, const QDateTime& frente, const QDateTime& controle);
    void reconectando(bool emCurso);
    void reconexao(const TentativaReconexao& t);
    void tributacoes(const AvisoTributacoes& a);
    void ocorrencia(const OcorrenciaInfo& o);

    // Reads (any thread). `agora` gives the ages.
    QJsonObject json(const QDateTime& agora) const;
    // The same figures in the Prometheus text format (version 0.0.4).
    QByteArray metricas(const QDateTime& agora) const;

private:
    mutable QMutex m_mutex;
    QDateTime m_iniciado;
    std::optional<InicioConcluido> m_inicio;
    bool m_online = false;
    std::optional<ResumoCiclo> m_ultimoCiclo;
    QDateTime m_retaguarda, m_frente, m_controle;
    bool m_reconectando = false;
    int m_bancoReconectando = 0;
    QList<TributacaoDivergente> m_divergencias;
    std::optional<OcorrenciaInfo> m_ultimaOcorrencia;
    // Counters since the start.
    qint64 m_ciclos = 0, m_transferidos = 0, m_retidos = 0, m_ignorados = 0, m_reconexoes = 0;
    QMap<QString, qint64> m_ocorrencias;  // by kind ("Erro - Dravo", …)
};

}  // namespace dravo
