#pragma once
// The tax totals ("Total por Tributação"): for one store, terminal and day, the item sales
// per tax situation and rate as the back office recorded them ("Gestão") beside the point
// of sale's own grouping per tax code, the sales of its items without a tax code and its
// receipts with negative item lines ("Frente"). A tax binding that points a point-of-sale
// code at another back-office rate shows as a rate line of its own on the left.
//
// The screen handles no failure itself: a statement that fails, or a store or terminal
// text that is not a whole number, ends the search and is shown by the viewer's handler
// of unhandled errors ("Exceção não tratada. Erro: "); the grids of the statements opened
// before it keep their rows.

#include "frm_modelo.h"

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>

class QGroupBox;
class QLabel;
class QTableWidget;

namespace dravo {
class Conexao;
}

namespace dravo::quadrivo {

class Conexoes;
class TratadorExcecoes;

// One line of the back office's qrTotTrib.
struct LinhaTotTrib {
    QString DES_SITUACAO_TRIB;  // as the item was recorded, trimmed
    double VAL_ICMS = 0;        // the rate of the item's back-office tax record
    QString DES_TRIBUTACAO;
    double VAL_TOTAL_PRODUTO_FISC = 0;
};

// The description of a back-office situation: 'F' "Substituição", 'I' "Isento",
// 'N' "Não Tributado", 'T' the rate with two decimals and "% Tributado" ("18.00%
// Tributado"), anything else "Tributação Desconhecida".
QString descricaoTributacao(const QString& situacao, double aliquota);

// The text of qrTotTrib (bound :PLOJA back-office store code, :PPDV, :PDATA): the items
// of the store, terminal and day joined to their back-office tax record, not cancelled,
// of a sales receipt (TIPO_IND_3_11 0), with quantity and value above zero; the fiscal
// totals summed per rate and situation, largest first.
const QString& textoTotTrib();
// Runs it; failures go to the caller (ErroBanco).
QList<LinhaTotTrib> qrTotTrib(Conexao& gst, int pLoja, int pPdv, const QDate& pData);

// Lines of the point of sale's statements.
struct LinhaTribFrente {
    QString DESCRICAO;  // the tax code (empty for items without one)
    double VAL_TRIB = 0;
};
struct LinhaItemNegativo {
    QString CUPOM;
    QString EAN;
    double VAL_VENDA = 0;
};

// What one search found: the four statements, opened in this order (qrTotTrib,
// qrTotTribFrente, qrTotSemTrib, qrCupomItemNegativo). `abertas` tells how many were
// opened (and so which lists hold this search's rows); `erro` the failure that stopped
// the others.
struct ResultadoTotalTrib {
    QList<LinhaTotTrib> gestao;
    QList<LinhaTribFrente> frente;
    QList<double> semTributacao;
    QList<LinhaItemNegativo> negativos;
    int abertas = 0;
    QString erro;
};
// The search of a back-office store, terminal and day: qrTotTrib with the back-office
// code, the point of sale's statements with its point-of-sale number (buscaLojaFrente, 0
// when it has none; the store lists are read here when `lojas` has none). Never throws:
// a failure is in `erro`, with the rows of the statements opened before it.
ResultadoTotalTrib montarTotalTrib(Conexoes& c, const QuerysFrente& querys, const LojasCasadas& lojas,
                                   int pLojaPraxal, int pPdv, const QDate& pData);

// A typed store or terminal as a whole number (blanks around it allowed); throws ErroDravo
// "'x' não é um número inteiro válido" otherwise.
int inteiroDigitado(const QString& texto);

class TfrmTotalTrib : public TfrmModeloPdv {
    Q_OBJECT
public:
    TfrmTotalTrib(AmbienteTela& ambiente, QWidget* parent = nullptr);
    ~TfrmTotalTrib() override;

    QGroupBox* gbGestao = nullptr;
    QGroupBox* gbFrente = nullptr;
    QTableWidget* grdTotTrib = nullptr;        // qrTotTrib
    QTableWidget* grdTotTribFrente = nullptr;  // qrTotTribFrente
    QLabel* lblSemTrib = nullptr;
    QTableWidget* grdSemTrib = nullptr;        // qrTotSemTrib
    QLabel* lblItemNegativo = nullptr;
    QTableWidget* grdItemNegativo = nullptr;   // qrCupomItemNegativo

    const ResultadoTotalTrib& resultado() const { return m_resultado; }

    // The viewer's handler of unhandled errors: the application's when it is the
    // viewer's, otherwise (a screen shown by another application) one of this screen's own.
    TratadorExcecoes& tratador();

Q_SIGNALS:
    void pesquisaConcluida();

protected:
    void pesquisar() override;

private:
    void mostrar();
    void naoTratada(const QString& mensagem);

    ResultadoTotalTrib m_resultado;
    std::unique_ptr<TratadorExcecoes> m_tratadorProprio;
};

}  // namespace dravo::quadrivo

Q_DECLARE_METATYPE(dravo::quadrivo::ResultadoTotalTrib)
