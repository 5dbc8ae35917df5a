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

// A message for the operator (a box in the window, a line in headless mode).
struct Mensagem {
    TipoMensagem tipo = TipoMensagem::Informacao;
    QString titulo;
    QString texto;
    bool operator==(const Mensagem&) const = default;
};

// The start sequence ended: whether both databases answered, and the store served.
struct InicioConcluido {
    bool conectado = false;
    int codLoja = 0;
    bool operator==(const InicioConcluido&) const = default;
};

// What the tax-binding check tells the window, one subject:
// - Verificada: a check ended; `divergencias` is its list (empty when none was found);
// - Regular: the check found the binding clean, so the window leaves the divergence tab
//   if it is the active one;
// - AbaOffline: whether the divergence tab is shown while offline (`exibirAba`, set at
//   switch-off).
struct AvisoTributacoes {
    enum class Tipo { Verificada, Regular, AbaOffline };
    Tipo tipo = Tipo::Verificada;
    QList<TributacaoDivergente> divergencias;
    bool exibirAba = false;
    static AvisoTributacoes verificada(QList<TributacaoDivergente> lista)
    {
        return {.tipo = Tipo::Verificada, .divergencias = std::move(lista)};
    }
    static AvisoTributacoes regular() { return {.tipo = Tipo::Regular}; }
    static AvisoTributacoes abaOffline(bool exibir) { return {.tipo = Tipo::AbaOffline, .exibirAba = exibir}; }
};

// How a cycle ended, for the window, the headless output and the tests.
struct ResumoCiclo {
    int lidos = 0;         // receipts in the cursor
    int transferidos = 0;  // carried and marked read
    int ignorados = 0;     // skipped and marked read
    int retidos = 0;       // left unread (held or failed)
    bool interrompido = false;
    // When it ended, and what it left at the point of sale: the store's finished receipts
    // up to today still unread (-1 when that could not be asked) and the oldest one's time.
    QDateTime fim;
    qint64 pendentes = -1;
    QDateTime pendenteMaisAntigo;
};

// One attempt to reconnect to a database that was lost (banco: 1 back office, 2 point
// of sale), and whether it got the connection back.
struct TentativaReconexao {
    int banco = 0;
    bool conectou = false;
    bool operator==(const TentativaReconexao&) const = default;
};

// Every event the service raises for the window: one method and one value type per
// subject. Pure: the engine, the headless front's source and every test double say what
// they do with each (a double that lacks one does not compile).
class PortaJanela {
public:
    virtual ~PortaJanela() = default;
    virtual void informacao(const QString& /*texto*/) = 0;                       // lblInformacoes
    virtual void legenda(const QString& /*texto*/) = 0;                          // window caption
    virtual void mensagem(const Mensagem&) = 0;
    virtual void encerrar(int /*codigo*/) = 0;                                   // end the application
    virtual void lojas(const QStringList& /*itens*/) = 0;                        // store combo boxes
    virtual void configuracaoLocal(const ConfiguracaoLocal&) = 0;                // controls from the settings file
    virtual void estadoOnline(bool /*online*/) = 0;
    virtual void atualizarLog() = 0;                                             // log viewer refresh
    virtual void ocorrencia(const OcorrenciaInfo&) = 0;
    virtual void atividade(const AtividadeInfo&) = 0;
    virtual void inicioConcluido(const InicioConcluido&) = 0;                    // end of the start sequence
    virtual void solicitarFechamento() = 0;                                      // close the window (programmed shutdown)
    virtual void inicioDiaPendente(bool /*pendente*/) = 0;                       // lblIniDia
    virtual void chaveOnlineHabilitada(bool /*habilitada*/) = 0;                 // switch locked during a reconnection
    virtual void progresso(int /*valor*/) = 0;                                   // ProgressBar1
    virtual void cicloEmExecucao(bool /*emExecucao*/) = 0;                       // a worker run started / ended
    virtual void instrucaoExecutada(const QString& /*sql*/) = 0;                 // statement monitor (when on)
    // A cycle ended: receipts read, carried, skipped (marked read) and held (left unread).
    virtual void resumoCiclo(const ResumoCiclo& resumo) = 0;
    virtual void tributacoes(const AvisoTributacoes&) = 0;
    // Each pass of the wait for a lost database (the switch is locked meanwhile).
    virtual void reconexao(const TentativaReconexao&) = 0;
};

}  // namespace dravo

Q_DECLARE_METATYPE(dravo::OcorrenciaInfo)
Q_DECLARE_METATYPE(dravo::AtividadeInfo)
Q_DECLARE_METATYPE(dravo::TipoMensagem)
Q_DECLARE_METATYPE(dravo::TributacaoDivergente)
Q_DECLARE_METATYPE(dravo::ResumoCiclo)
Q_DECLARE_METATYPE(dravo::Mensagem)
Q_DECLARE_METATYPE(dravo::InicioConcluido)
Q_DECLARE_METATYPE(dravo::AvisoTributacoes)
Q_DECLARE_METATYPE(dravo::TentativaReconexao)
