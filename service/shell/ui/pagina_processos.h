#pragma once
// The tab "Processos": its pages "Reprocessamento" and "Manutenção" (the operator's runs:
// the page sends a request and shows what the engine answers; it never touches a
// database) and "Parâmetros" (start online, the programmed shutdown, the critics e-mail).

#include "service/core/configuracao_local.h"
#include "service/core/telas_processos.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace dravo {

class ChaveAlternancia;
class FilaMensagens;
class FiltroCuponsRep;
class ModeloCuponsRep;

class PaginaProcessos : public QWidget {
    Q_OBJECT
public:
    explicit PaginaProcessos(QWidget* parent = nullptr);
    ~PaginaProcessos() override;

    void carregarLojas(const QStringList& itens);
    // The engine already holds these values: setting the controls sends nothing back.
    void aplicarConfiguracaoLocal(const ConfiguracaoLocal& valores);
    // The reprocessing and maintenance dates start over from today (the choices too).
    void datasHoje();

    // The page's own messages ("Loja deve ser selecionada!", …): by default an information
    // box queued on the page; the window may route them to its own queue, tests note them.
    std::function<void(const QString& texto)> avisar;
    // An OK/Cancel question of a run; true for OK. By default a box with the question icon.
    std::function<bool(const QString& texto)> confirmar;

    // The receipts flagged in the grid (hidden by the filter or not).
    int verificaQtdCuponsRep() const;
    // Whether a run of the page is going (its controls are disabled until fimProcesso).
    bool reprocessoEmCurso() const { return m_reprocessosPendentes > 0; }
    bool manutencaoEmCurso() const { return m_manutencoesPendentes > 0; }

public Q_SLOTS:
    void linhaLogReprocesso(const QString& texto);
    void limparLogReprocesso();
    // The terminals with sales for the option that asked for them (3 characters each).
    void pdvsReprocesso(dravo::OpcaoReprocesso opcao, const QStringList& pdvs);
    void cuponsReprocesso(const QList<dravo::CupomReprocesso>& cupons);
    // A run needs the operator's answer (it ended without changing anything and sends its
    // fimProcesso as usual): OK sends the same request again with `qual` confirmed.
    void perguntaProcesso(dravo::Confirmacao qual, const QString& texto);
    // The end of one request's run: the page's controls come back once every request
    // sent has ended; a successful "Cupom" run unticks the options.
    void fimProcesso(bool reprocesso, bool sucesso);
    // Both run pages are usable only while the service is offline.
    void definirOnline(bool online);
    // Unticks every box of "Tipo Reprocesso" and "Tipo Manutenção".
    void desmarcaChecksReprocesso();

Q_SIGNALS:
    void definirIniciarOnline(bool marcado);
    void definirEnviarEmail(bool marcado);
    void testeEnvioSolicitado();
    void definirFechamentoProgramado(bool ligado, const QString& hora, const QString& minuto);

    void executarReprocesso(const dravo::PedidoReprocesso& pedido);
    void pdvsReprocessoSolicitados(dravo::OpcaoReprocesso opcao, const QDate& de, const QDate& ate);
    void cuponsReprocessoSolicitados(const QString& pdv, const QDate& dia);
    void executarManutencao(const dravo::PedidoManutencao& pedido);

private:
    // The mail switch: "Testar envio" is enabled exactly while it is ticked; an operator's
    // change (not one read from the settings file) goes to the engine.
    void chkEnviarEmailClick(bool marcado);
    QWidget* criarPaginaReprocessamento();
    QWidget* criarPaginaManutencao();
    QWidget* criarPaginaParametros();
    void enviarFechamentoProgramado();

    // Reprocessing page.
    void controleChecksReprocesso(int indiceChk);
    void RdbMapaClick() { controleChecksReprocesso(static_cast<int>(OpcaoReprocesso::MapaResumo)); }
    void RdbFinanceiroClick() { controleChecksReprocesso(static_cast<int>(OpcaoReprocesso::Financeiro)); }
    void RdbTotalECFClick() { controleChecksReprocesso(static_cast<int>(OpcaoReprocesso::TotalPorEcf)); }
    void RdbTotalClick() { controleChecksReprocesso(static_cast<int>(OpcaoReprocesso::Total)); }
    void rdbCooNSubiuClick() { controleChecksReprocesso(static_cast<int>(OpcaoReprocesso::CuponsNaoSubiram)); }
    void rdbRepCupomClick() { controleChecksReprocesso(static_cast<int>(OpcaoReprocesso::Cupom)); }
    void aplicarEstadoOpcao(OpcaoReprocesso opcao);
    // The store and date checks of the options that look up terminals; false: the box
    // was unticked.
    bool validarLojaEData(OpcaoReprocesso opcao);
    void fecharCupons();
    void spbtnMtEcfClick();
    void btnLimparLogRepClick();
    void cbxReproLojaChange();
    void edtExeProcChange();
    void edtExeProcAteChange();
    void dblkcmbRepCupomClick(int indice);
    void edtFiltroRepCupomChange(const QString& texto);
    void limparFiltroCupons();
    void dbgCuponsRepCellClick(const QModelIndex& indice);
    void btnExeProcClick();
    void iniciarReprocesso(const PedidoReprocesso& pedido);
    void habilitarReprocesso(bool habilitar);
    OpcaoReprocesso opcaoMarcada() const;

    // Maintenance page.
    void btnExeManClick();
    void iniciarManutencao(const PedidoManutencao& pedido);
    void habilitarManutencao(bool habilitar);

    void contarExecucao(int& pendentes, bool inicio);
    void responderPergunta(Confirmacao qual, const QString& texto);
    void mostrarAviso(const QString& texto);
    bool perguntar(const QString& texto);

    QWidget* m_paginaReprocesso = nullptr;
    QComboBox* m_lojaReprocesso = nullptr;
    QDateEdit* m_dataReprocesso = nullptr;
    QDateEdit* m_dataReprocessoAte = nullptr;
    QGroupBox* m_gbTipoReproc = nullptr;
    std::array<QCheckBox*, 6> m_opcoes{};  // by OpcaoReprocesso
    QCheckBox* m_deletaMapa = nullptr;
    QCheckBox* m_deletaFinanc = nullptr;
    QWidget* m_painelEcf = nullptr;
    QListWidget* m_listaEcf = nullptr;
    QPushButton* m_marcarTodos = nullptr;
    QWidget* m_pnlLogRep = nullptr;
    QPlainTextEdit* m_memoLogRep = nullptr;
    QWidget* m_pnlRepCupom = nullptr;
    QWidget* m_pnlGridCupom = nullptr;
    QComboBox* m_pdvCupom = nullptr;
    QLineEdit* m_filtroCupom = nullptr;
    QTableView* m_gradeCupons = nullptr;
    ModeloCuponsRep* m_cupons = nullptr;
    FiltroCuponsRep* m_filtroCupons = nullptr;
    QPushButton* m_btnExeProc = nullptr;
    QPushButton* m_btnCancProc = nullptr;
    OpcaoReprocesso m_opcaoAtual = OpcaoReprocesso::Nenhuma;
    int m_reprocessosPendentes = 0;  // requests sent whose fimProcesso has not come yet
    std::optional<PedidoReprocesso> m_ultimoReprocesso;

    QWidget* m_paginaManutencao = nullptr;
    QGroupBox* m_gbTipoMan = nullptr;
    QCheckBox* m_manMapa = nullptr;
    QCheckBox* m_manProdutos = nullptr;
    QCheckBox* m_manFinanceiro = nullptr;
    QCheckBox* m_manTotal = nullptr;
    QCheckBox* m_manSat = nullptr;
    QCheckBox* m_manCancSat = nullptr;
    QComboBox* m_lojaManutencao = nullptr;
    QDateEdit* m_dataManutencao = nullptr;
    QPushButton* m_btnExeMan = nullptr;
    QPushButton* m_btnCancMan = nullptr;
    int m_manutencoesPendentes = 0;
    std::optional<PedidoManutencao> m_ultimaManutencao;

    FilaMensagens* m_avisos = nullptr;

    QCheckBox* m_cbIniciarOn = nullptr;
    QSpinBox* m_nbHora = nullptr;
    QSpinBox* m_nbMin = nullptr;
    ChaveAlternancia* m_tsDesligar = nullptr;
    QCheckBox* m_chkEnviarEmail = nullptr;
    QPushButton* m_btnTesteEnvio = nullptr;
    bool m_aplicandoConfiguracao = false;  // controls set from the engine: no commands back
};

}  // namespace dravo
