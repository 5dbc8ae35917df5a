#pragma once
// The terminal detail ("Detalhe por PDV"): one terminal's day broken down by receipt,
// items and payments of each receipt on both sides, and the scheduling of chosen
// receipts for reprocessing by the service (TAB_FRENTE_REPROC).

#include "frm_modelo.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>

#include <functional>

class QCheckBox;
class QTableWidget;

namespace dravo::quadrivo {

class Conexoes;

// One row of the detail (MTDados).
struct LinhaDetalhe {
    QDate DATA;
    int LOJA = 0;  // back-office code
    int PDV = 0;
    int CUPOM = 0;
    double ITENS_GESTAO = 0, ITENS_FRENTE = 0;
    double FINANC_GESTAO = 0, FINANC_FRENTE = 0;
    bool REPROCESSA = false;
    bool DELETA_FINANCEIRO = false;
    bool DIFERENCA = false;
};

bool diferencaDetalhe(const LinhaDetalhe& l);

// The back office's payment total of one receipt (bound :COD_LOJA, :DTA_ENTRADA,
// :NUM_PDV, :NUM_CUPOM_FISCAL): from the payment lines less the voucher issues when
// `referencia`, otherwise from its receivables and cash movements less change.
QString textoFinanceiroCupomGestao(bool referencia);
// The back office's item totals per receipt of a terminal-day (:PDATA, :PLOJA, :PPDV).
const QString& textoItensCupomGestao();

struct ResultadoDetalhe {
    QList<LinhaDetalhe> linhas;
    QString erro;
};
// The receipts of one terminal and day: every receipt of the point of sale's item
// totals, with both sides' figures. Receipts only the back office has do not appear.
ResultadoDetalhe montarDetalhe(Conexoes& c, const QuerysFrente& querys, const LojasCasadas& lojas,
                               const QDate& dia, int lojaPraxal, int pdv, bool referencia);

// Whether a pending request (FLG_CONCLUIDO 'N') exists for the receipt. Failures go to
// the caller.
bool existeAgendamentoCupom(Conexao& gst, const QDate& pData, int pLoja, int pPdv, int pCupom);

// Writes the request of one receipt (committed on its own) unless one is pending; answers
// whether it was written.
bool agendaReprocessoCupom(Conexao& gst, const QDate& dia, int loja, int pdv, int cupom, int tipoReproc,
                           const QDateTime& agora);

// Writes one request per row marked REPROCESSA without a pending one (TIPO_REPROC 1 when
// DELETA_FINANCEIRO), each committed on its own; answers how many were written. A
// failure throws; the requests written before it stay.
int agendarCupons(Conexao& gst, const QList<LinhaDetalhe>& linhas, const QDateTime& agora);

inline const QString kMarcarTodos = QStringLiteral("Marcar Todos");
inline const QString kDesmarcarTodos = QStringLiteral("Desmarcar Todos");
inline const QString kPerguntaReprocessar = QStringLiteral("Deseja mesmo reprocessar os cupons selecionados");
inline const QString kCuponsAgendados =
    QStringLiteral("Cupons agendados para reprocessar, coloque o Dravo On para processar os cupons.");
inline const QString kErroAgendamento =
    QStringLiteral("Erro no processo de agendamento dos cupons para reprocesso. Erro: ");
inline const QString kTituloAgendamento = QStringLiteral("Detalhe por PDV - Agendamento de Reprocesso");

class TFrmDetalhePDV : public TfrmModeloPdv {
    Q_OBJECT
public:
    TFrmDetalhePDV(AmbienteTela& ambiente, QWidget* parent = nullptr);

    QCheckBox* ckbFinanceiroReferencia = nullptr;
    QTableWidget* grdDados = nullptr;
    QPushButton* spbtnMtodos = nullptr;
    QPushButton* spbtnDeletaFinanc = nullptr;
    QPushButton* spbtnReprocessar = nullptr;

    const QList<LinhaDetalhe>& MTDados() const { return m_linhas; }
    // The rows under the current filter, as indexes of MTDados.
    QList<int> visiveis() const;

    // A click or the space key on the mark columns.
    void alternarReprocessa(int linha);
    void alternarDeletaFinanceiro(int linha);
    void spbtnMtodosClick();
    void spbtnDeletaFinancClick();
    void spbtnReprocessarClick();

    // The question before scheduling (a yes/no box unless replaced).
    std::function<bool()> confirmarReprocesso;
    static constexpr int kColReprocessa = 5;
    static constexpr int kColDeleta = 6;

Q_SIGNALS:
    void pesquisaConcluida();
    void agendamentoConcluido(int gravados);

protected:
    void pesquisar() override;
    // Closes only this window (never the tab of the screen that opened it).
    void fechar() override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void aplicarFiltro();
    void mostrarLinhas();
    QList<LinhaDetalhe> m_linhas;
    bool m_mostrado = false;
};

}  // namespace dravo::quadrivo

Q_DECLARE_METATYPE(dravo::quadrivo::ResultadoDetalhe)
