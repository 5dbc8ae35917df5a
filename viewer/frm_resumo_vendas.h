#pragma once
// The sales summary ("Resumo de Vendas"): for each day, store and terminal of a period
// the point of sale's summary map, items and payments beside the back office's, the rows
// where any of the six disagree marked. Its context menu opens the terminal detail.

#include "frm_modelo.h"

#include <QDate>
#include <QList>
#include <QMetaType>

#include <functional>

class QCheckBox;
class QMenu;
class QTableWidget;

namespace dravo::quadrivo {

class Conexoes;
class TFrmDetalhePDV;

// One row of the summary (MTDados).
struct LinhaResumo {
    QDate DATA;
    int LOJA = 0;  // back-office code
    int PDV = 0;
    double MAPA_GESTAO = 0, MAPA_FRENTE = 0;
    double ITENS_GESTAO = 0, ITENS_FRENTE = 0;
    double FINANC_GESTAO = 0, FINANC_FRENTE = 0;
    bool DIFERENCA = false;
};

// Whether the six totals disagree (each compared to the cent).
bool diferencaResumo(const LinhaResumo& l);

// The back office's figures of one store and day, one row per terminal (OUT_PDV): the
// work table emptied, STP_REL_TES_VDA run and STP_RESUMO_VENDAS read in one transaction
// that is then rolled back, so the service's critics analysis, another viewer and this
// one never see each other's rows.
struct TotaisGestao {
    double mapa = 0, itens = 0, financeiro = 0;
};
QMap<int, TotaisGestao> resumoGestao(Conexoes& c, int lojaPraxal, const QDate& dia);

// The summary of a period for the stores of vLojasFrente (point-of-sale numbers written
// as " , "-joined text; only whole numbers are taken). The rows built so far are in
// `linhas` when it throws. `progresso`, when given, hears of each day and store before
// it is read: its text, its place and how many there are.
struct ResultadoResumo {
    QList<LinhaResumo> linhas;
    QString erro;  // empty, or the failure's text
};
using AvisoProgresso = std::function<void(const QString& texto, int atual, int total)>;
ResultadoResumo montarResumo(Conexoes& c, const QuerysFrente& querys, const LojasCasadas& lojas,
                             const QDate& inicio, const QDate& fim, const QString& vLojasFrente,
                             const AvisoProgresso& progresso = {});
// "Pesquisando dd/MM/yyyy, loja N"
QString textoProgressoResumo(const QDate& dia, int loja);

inline const QString kErroPesquisaResumo = QStringLiteral("Erro na pesquisa dos registros. Erro: ");

class TfrmResumoVendas : public TFrmModelo {
    Q_OBJECT
public:
    TfrmResumoVendas(AmbienteTela& ambiente, QWidget* parent = nullptr);

    QTableWidget* grdDados = nullptr;
    QCheckBox* ckbDiferenca = nullptr;
    QMenu* pmDetalhe = nullptr;
    const QList<LinhaResumo>& MTDados() const { return m_linhas; }
    // The rows shown (all, or only the different ones under the filter).
    QList<LinhaResumo> linhasVisiveis() const;

    // "Detalhe por PDV" on the row `linha` of MTDados: the modal detail, searched at once.
    TFrmDetalhePDV* abrirDetalhe(int linha);

protected:
    void pesquisar() override;

private:
    void mostrarLinhas();
    QList<LinhaResumo> m_linhas;
};

}  // namespace dravo::quadrivo

Q_DECLARE_METATYPE(dravo::quadrivo::ResultadoResumo)
