#pragma once
// The electronic document sequence screen ("Validação de Sequencial CFE"): for one store,
// a period and one fiscal device (SAT serial or NFC-e series), every document the point
// of sale issued, in number order, beside the key and record type the back office holds
// for the same number; rows whose keys differ are flagged, may be marked and sent to the
// service for reprocessing, and the list prints.

#include "frm_modelo.h"
#include "relatorio_cfe.h"
#include "seq_cfe.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <functional>
#include <memory>

class QComboBox;
class QTableView;

namespace dravo::quadrivo {

class TratadorExcecoes;

// --- Statements (run on the worker's thread) ----------------------------------------------

// Whether the store (back-office code) has NFC-e terminals (qrVerificaCadNFCE).
bool verificaCadNFCE(Conexao& gst, int codLoja);

// The two point-of-sale statements of the screen, written for the kind of point of sale
// and the store's device kind (the device number is 3 characters of the key from position
// 23 with NFC-e terminals, 9 otherwise). Kind 1 (and any unknown kind) has none.
struct QuerysCfeFrente {
    QString qrNumSerieCFE;  // :COD_LOJA, :DTA_INI, :DTA_FIN -> CHAVE_CFE_SAT, CHAVE_CFE_NFCE
    QString qrRegSeqCFe;    // :COD_LOJA, :DTA_INI, :DTA_FIN, :NUM_SERIE_SAT -> the documents
    bool nfce = false;
    bool disponivel() const { return !qrNumSerieCFE.isEmpty() && !qrRegSeqCFe.isEmpty(); }
};
QuerysCfeFrente alteraQueryCfeFrente(int bdFrente, bool nfce);

// The back office's documents of a device (qrRegCFeRet: :COD_LOJA, :DTA_INI, :DTA_FIN,
// :NUM_SERIE_SAT).
const QString& textoRegCFeRet();

// The devices of the period at the store (point-of-sale number), trimmed, each once, in
// the statement's order (one NFC-e series may come more than once from distinct pairs).
QStringList lerEquipamentos(Conexoes& c, const QuerysCfeFrente& q, int lojaFrente, const QDate& inicio,
                            const QDate& fim);

// The list of one device: the point of sale's documents beside the back office's, by
// document number (compared as numbers).
QList<LinhaSeqCfe> lerSequenciaCfe(Conexoes& c, const QuerysCfeFrente& q, const LojasCasadas& lojas, int lojaFrente,
                                   int lojaPraxal, const QDate& inicio, const QDate& fim, const QString& serie);

// One request (TIPO_REPROC 0) per marked row without a pending one; answers how many
// were written. A failure throws; those written before it stay.
int agendarSeqCfe(Conexao& gst, const QList<LinhaSeqCfe>& linhas, const QDateTime& agora);

// --- The grid's model ----------------------------------------------------------------------

class ModeloSeqCfe : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna {
        colReprocessa, colLoja, colData, colPdv, colCupom, colSerie, colCfe, colChaveFrente, colChavePraxal,
        colTipoFrente, colTipoPraxal, colCancelado, kColunas
    };
    using QAbstractTableModel::QAbstractTableModel;

    void definir(QList<LinhaSeqCfe> linhas);
    const QList<LinhaSeqCfe>& linhas() const { return m_linhas; }
    void marcar(int linha, bool marcada);
    // Divergent rows painted yellow (while the divergence filter is off).
    void pintarDivergentes(bool pintar);

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;

    static QString titulo(int coluna);
    static QString campo(int coluna);
    // The value a column sorts by (numbers and dates as such).
    static QVariant valorOrdenacao(const LinhaSeqCfe& l, int coluna);
    static QString texto(const LinhaSeqCfe& l, int coluna);

private:
    QList<LinhaSeqCfe> m_linhas;
    bool m_pintar = true;
};

// The rows shown: only the divergent ones when asked, and those whose chosen column holds
// the typed text (taken literally, without regard to case).
class FiltroSeqCfe : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void definir(bool somenteDivergentes, int coluna, const QString& texto);
    bool somenteDivergentes() const { return m_divergentes; }

protected:
    bool filterAcceptsRow(int linha, const QModelIndex& pai) const override;
    bool lessThan(const QModelIndex& a, const QModelIndex& b) const override;

private:
    bool m_divergentes = false;
    int m_coluna = -1;
    QString m_texto;
};

// --- The screen ----------------------------------------------------------------------------

class TfrmSeqCFE : public TFrmModelo {
    Q_OBJECT
public:
    explicit TfrmSeqCFE(AmbienteTela& ambiente, QWidget* parent = nullptr);
    ~TfrmSeqCFE() override;

    QListWidget* lklstboxEquipSAT = nullptr;
    QCheckBox* ckbDivergencia = nullptr;
    QComboBox* cmbFiltroPesq = nullptr;
    QLineEdit* edtFiltroPesq = nullptr;
    QPushButton* btnImprimir = nullptr;
    QPushButton* btnMarcarTodos = nullptr;
    QPushButton* btnReprocessar = nullptr;
    QLabel* lblQtdEncontrado = nullptr;
    QTableView* grdDados = nullptr;

    // MTDados and what the grid shows (in its order).
    const QList<LinhaSeqCfe>& MTDados() const { return m_modelo.linhas(); }
    QList<LinhaSeqCfe> linhasVisiveis() const;
    QList<int> indicesVisiveis() const;  // rows of MTDados, in the grid's order
    const QuerysCfeFrente& querysCfe() const { return m_querysCfe; }
    // The viewer's handler of unhandled errors (see tratadorExcecoes).
    TratadorExcecoes& tratador();

    // Listing of the device chosen in the list (double click).
    void lklstboxEquipSATDblClick();
    // A click (or space) on the mark column of MTDados row `linha`.
    void alternarMarca(int linha);
    void btnMarcarTodosClick();
    void btnReprocessarClick();
    void btnImprimirClick();
    // A click on a column title.
    void ordenarPorColuna(int coluna);

    // Questions and the printed list, replaceable in tests.
    std::function<bool(const QString& pergunta)> perguntar;
    std::function<void(const RelatorioCfe&)> imprimir;

    static inline const QString kTitulo = QStringLiteral("Sequencial CF-e");
    static inline const QString kTituloCFE = QStringLiteral("Sequencial CFE");
    static inline const QString kTituloCFe = QStringLiteral("Sequencial CFe");
    static inline const QString kAvisoFrenteFirebird = QStringLiteral("Relatório não disponível para o frente de caixa Tarvel");
    static inline const QString kErroEquipamentos =
        QStringLiteral("Erro na busca dos equipamentos SAT na loja selecionada. Erro: ");
    static inline const QString kNenhumaSerie = QStringLiteral("Nenhum numéro de série selecionado");
    static inline const QString kNenhumRegistro = QStringLiteral("Nenhum registro encontrado");
    static inline const QString kErroPesquisa = QStringLiteral("Erro ao pesquisar os regsitros. Erro: ");
    static inline const QString kRegistrosEncontrados = QStringLiteral("Registros encontrados: ");
    static inline const QString kPerguntaSomenteDiferenca = QStringLiteral("Deseja marcar somente os cupons com diferença ?");
    static inline const QString kPerguntaReprocessar = QStringLiteral("Deseja mesmo reprocessar os cupons selecionados?");
    static inline const QString kAgendados = QStringLiteral("Cupons agendados para reprocessar. Ative o para processá-los.");
    static inline const QString kErroAgendamento =
        QStringLiteral("Erro no processo de agendamento dos cupons para reprocesso. Erro: ");
    static inline const QString kMarcarTodos = QStringLiteral("Marcar Todos");
    static inline const QString kDesmarcarTodos = QStringLiteral("Desmarcar Todos");
    // The mask of the filter text while the "Data" column is chosen.
    static inline const QString kMascaraData = QStringLiteral("00/00/9999;_");

Q_SIGNALS:
    void listagemConcluida();

protected:
    void pesquisar() override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void aplicarFiltros();
    void limparFiltros(bool manterDivergencia = false);
    void carregarFiltros();
    void habilitarControles();
    void mostrarContagem();
    int lojaMarcada() const;

    ModeloSeqCfe m_modelo;
    FiltroSeqCfe m_filtro;
    QuerysCfeFrente m_querysCfe;
    int m_lojaFrente = 0;
    int m_lojaPraxal = 0;
    QDate m_inicio, m_fim;
    QString m_serie;
    QMap<int, Qt::SortOrder> m_ordens;  // the last order of each column clicked
    bool m_ajustandoFiltros = false;
    std::unique_ptr<TratadorExcecoes> m_tratadorProprio;
};

}  // namespace dravo::quadrivo
