#pragma once
// What the service tells whoever shows it (the main window, or standard output in
// headless mode). Every call is a notification: none waits for the operator, so the
// engine thread never blocks on the window.

#include "configuracao_local.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace dravo {

enum class TipoMensagem { Informacao, Aviso, Erro };

// One occurrence as recorded (or as it failed to be recorded).
struct OcorrenciaInfo {
    QDateTime data;
    QDate dataCupom;
    int pdv = 0;
    int cupom = 0;
    QString titulo;
    QString excecao;
    QString texto;
    QString sql;
    int tipo = 0;
    bool gravada = true;
};

// One activity-log row.
struct AtividadeInfo {
    QDateTime data;
    int codLoja = 0;
    QString usuario;
    QString mensagem;
    int tipoLog = 0;
    int pdv = 0;
    bool gravada = true;
};

// One row of the tax-binding divergence list (all texts), in grid order.
struct TributacaoDivergente {
    QString COD_TRIB_INT_PRAXAL;  // "Cód. Tributação Praxal"
    QString COD_TRIB_PRAXAL;      // "Cód. Tributação PDV Praxal"
    QString VAL_ICMS_RET;         // "ICMS Praxal"
    QString COD_TRIB_PDV;         // "Cód. Tributação Frente"
    QString VAL_ICMS_FRNT;        // "ICMS Frente"
    QString DES_INCIDENCIA;       // not shown; always "0"
    bool operator==(const TributacaoDivergente&) const = default;
};

// Every event the service raises for the window, one method each. Pure: the engine, the
// headless front's source and every test double say what they do with each (a double
// that lacks one does not compile).
// How a cycle ended, for the window, the headless output and the tests.
struct ResumoCiclo {
    int lidos = 0;         // receipts in the cursor
    int transferidos = 0;  // carried and marked read
    int ignorados = 0;     // skipped and marked read
    int retidos = 0;       // left unread (held or failed)
    bool interrompido = false;
};

class PortaJanela {
public:
    virtual ~PortaJanela() = default;
    virtual void informacao(const QString& /*texto*/) = 0;                       // lblInformacoes
    virtual void legenda(const QString& /*texto*/) = 0;                          // window caption
    virtual void mensagem(TipoMensagem, const QString& /*titulo*/, const QString& /*texto*/) = 0;
    virtual void encerrar(int /*codigo*/) = 0;                                   // end the application
    virtual void lojas(const QStringList& /*itens*/) = 0;                        // store combo boxes
    virtual void configuracaoLocal(const ConfiguracaoLocal&) = 0;                // controls from the settings file
    virtual void estadoOnline(bool /*online*/) = 0;
    virtual void atualizarLog() = 0;                                             // log viewer refresh
    virtual void ocorrencia(const OcorrenciaInfo&) = 0;
    virtual void atividade(const AtividadeInfo&) = 0;
    virtual void inicioConcluido(bool /*conectado*/, int /*codLoja*/) = 0;       // end of the start sequence
    virtual void solicitarFechamento() = 0;                                      // close the window (programmed shutdown)
    virtual void inicioDiaPendente(bool /*pendente*/) = 0;                       // lblIniDia
    virtual void chaveOnlineHabilitada(bool /*habilitada*/) = 0;                 // switch locked during a reconnection
    virtual void progresso(int /*valor*/) = 0;                                   // ProgressBar1
    virtual void cicloEmExecucao(bool /*emExecucao*/) = 0;                       // a worker run started / ended
    virtual void instrucaoExecutada(const QString& /*sql*/) = 0;                 // statement monitor (when on)
    // A cycle ended: receipts read, carried, skipped (marked read) and held (left unread).
    virtual void resumoCiclo(const ResumoCiclo& resumo) = 0;
    // The tax-binding check ended: its divergence list (empty when none was found).
    virtual void tributacoesDivergentes(const QList<TributacaoDivergente>& /*lista*/) = 0;
    // The check found the binding clean: the window leaves the divergence tab if it is
    // the active one.
    virtual void vinculoTributacoesRegular() = 0;
    // Whether the divergence tab is to be shown while offline (set when switching off).
    virtual void exibirAbaTributacao(bool /*exibir*/) = 0;
};

}  // namespace dravo

Q_DECLARE_METATYPE(dravo::OcorrenciaInfo)
Q_DECLARE_METATYPE(dravo::AtividadeInfo)
Q_DECLARE_METATYPE(dravo::TipoMensagem)
Q_DECLARE_METATYPE(dravo::TributacaoDivergente)
Q_DECLARE_METATYPE(dravo::ResumoCiclo)
