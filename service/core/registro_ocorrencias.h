#pragma once
// The occurrence log (TAB_OCORRENCIA_ONLINE) and the activity log (TAB_LOG_ONLINE) in
// the back office. HandleError is the one funnel through which every routine reports a
// caught exception or a business warning; it never raises.

#include "service/data/conexoes.h"
#include "service/core/porta_janela.h"
#include "service/util/host_info.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <exception>
#include <functional>

namespace dravo {

class Depuracao;
struct EstadoProcesso;

// Occurrence kinds (NUM_TIPO).
enum TipoOcorrencia : int {
    TipoSemClassificacao = 0,
    TipoAvisoDravo = 1,
    TipoErroDravo = 2,
    TipoAvisoFrente = 3,
    TipoErroFrente = 4,
};
QString rotuloTipoOcorrencia(int tipo);  // "Aviso - Dravo", …

// Activity kinds (NUM_TIPO_LOG).
enum TipoLog : int {
    LogControle = 0,
    LogReprocessamentoDiario = 2,
    LogAnaliseCriticas = 3,
    LogReprocessamento = 4,
    LogManutencao = 5,
};

// Reporting with the connection check on makes the funnel test both databases and, when
// one is down, wait until it is back before writing. Until connection supervision is
// installed the default below tests nothing: it answers that the connection is fine.
class SupervisaoConexao {
public:
    virtual ~SupervisaoConexao() = default;
    virtual bool verificaConexaoBD(int /*tipo*/) { return true; }
    virtual void tentativaReconexaoBD(int /*tipo*/) {}
};

// State of the processes page that a reprocessing or maintenance run is logged with.
struct EstadoTelaProcessos {
    enum class Aba { Outra, Reprocessamento, Manutencao };
    Aba aba = Aba::Outra;
    // Reprocessing: period, options in screen order, deletions.
    QDate de, ate;
    bool mapaResumo = false, financeiro = false, totalPorEcf = false, total = false,
         cuponsNaoSubiram = false, cupom = false;
    bool deletaMapa = false, deletaFinanceiro = false;
    // Maintenance: date and options in screen order.
    QDate dataManutencao;
    bool manMapaResumo = false, manProdutos = false, manFinanceiro = false, manTotal = false,
         manSatNfce = false;
};

// One occurrence, named field by field:
//   s.log().registrar({.data = s.agora(), .titulo = …, .texto = …, .mensagem = …});
struct Ocorrencia {
    QDateTime data;                 // the receipt's date (with its time, or now)
    int pdv = 0;
    int cupom = 0;
    QString titulo;                 // DES_TITULO
    QString texto;                  // DES_TEXTO
    QString mensagem;               // DES_EXCECAO
    QString instrucao;              // the statement that failed (after the last trace point)
    int tipo = 2;                   // TipoOcorrencia
    bool verificarConexao = true;   // test both databases first (reconnect when one is down)
};

class RegistroOcorrencias {
public:
    using Relogio = std::function<QDateTime()>;

    RegistroOcorrencias(ConexaoRetaguarda& dm, EstadoProcesso& estado, Depuracao& depuracao,
                        PortaJanela& porta, Relogio agora, IdentidadeMaquina maquina);

    void definirSupervisao(SupervisaoConexao* supervisao);

    // Records one occurrence; never raises.
    void registrar(const Ocorrencia& o)
    {
        HandleError(o.data, o.pdv, o.cupom, o.titulo, o.texto, o.mensagem, o.instrucao, o.tipo, o.verificarConexao);
    }
    // The same with the fields in their historical order. The result carries nothing.
    int HandleError(const QDateTime& DataProc, int NumPDV, int NumCupom, const QString& AStmtTitulo,
                    const QString& AStmtText, const QString& AErrMessage, const QString& InstrucaoSQL,
                    int numTipo, bool verifConexao);

    // The standard entry of a routine that caught an exception: title = routine name,
    // "Erro na procedure "/"Erro na function " + name, "Erro : " + message, type 2, check on.
    void registrarErroRotina(const QString& rotina, bool funcao, const std::exception& e,
                             const QString& instrucao = {}, int pdv = 0);

    // One activity row; pIndice 0 takes store, machine, folder and address from this
    // store's registration row (this machine's when there is none), 1 from this machine.
    void registraLogOnline(int pIndice, int pTipoLog, int pPDV, const QString& pUsuario,
                           const QString& pMensagem, const QDateTime& pDataMR);

    // The activity row of a reprocessing or maintenance run, from the page's state.
    void PR_InsereLogReproc(const QString& pDescricao, int pPDV, const EstadoTelaProcessos& tela);

    // Text of a failed routine's exception ("Erro : " is added by the callers).
    static QString textoExcecao(const std::exception& e);
    static QString classeExcecao(const std::exception& e);

private:
    // Declared length of a back-office text column (cached per connection generation);
    // 0 when unlimited or unknown.
    int largura(const QString& tabela, const QString& coluna);
    QString cortar(const QString& texto, const QString& tabela, const QString& coluna);

    ConexaoRetaguarda& m_dm;
    EstadoProcesso& m_estado;
    Depuracao& m_depuracao;
    PortaJanela& m_porta;
    Relogio m_agora;
    IdentidadeMaquina m_maquina;
    SupervisaoConexao m_supervisaoPadrao;
    SupervisaoConexao* m_supervisao = &m_supervisaoPadrao;
    QHash<QString, int> m_larguras;
    int m_geracaoLarguras = -1;
};

}  // namespace dravo
