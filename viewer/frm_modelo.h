#pragma once
// The two base screens the viewer's screens share, and the matching of point-of-sale
// stores to back-office stores (the same store has the same CNPJ on both sides).
//  - TFrmModelo: several stores (ClbLojas) and a period (CPInicio .. CPFim).
//  - TfrmModeloPdv: one back-office store (edtLoja), one terminal (edtPDV) and one day.
// The store lists are read on the worker's thread; the screens only show them.

#include "registro_telas.h"

#include <QColor>
#include <QDate>
#include <QMetaType>
#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;

namespace dravo {
class Conexao;
}

namespace dravo::quadrivo {

class Conexoes;

// One store of a list: its number on its side and its CNPJ (trimmed).
struct LojaCnpj {
    int codigo = 0;
    QString cnpj;
};

// Both store lists: the point of sale's (qrLojas, in its order) and the back office's
// (qrLojaPraxal).
struct LojasCasadas {
    QList<LojaCnpj> frente;
    QList<LojaCnpj> praxal;

    // Point-of-sale number to back-office code; 0 when either step finds nothing.
    int buscaLojaPraxal(int pLojaFrente) const;
    // Back-office code to point-of-sale number; 0 when either step finds nothing.
    int buscaLojaFrente(int pLojaPraxal) const;
    // The back-office codes of the point-of-sale stores, in the point of sale's order;
    // a store without a back-office match is left out.
    QList<int> lojasListadas() const;
};

// Reads both store lists (on the worker's thread).
LojasCasadas lerLojasCasadas(Conexoes& c, const QuerysFrente& querys);

// The two store texts of a period search, from the ticked back-office codes in list
// order: vLojas the codes, vLojasFrente their point-of-sale numbers (a code without a
// match adds nothing there); each joined with " , ", "1" when it stayed empty.
struct TextosLojas {
    QString vLojas;
    QString vLojasFrente;
};
TextosLojas carregaVariaveisLoja(const LojasCasadas& lojas, const QList<int>& marcadas);

// Two decimals, an exact half to the even cent (the viewer's rounding), as whole cents.
long long centavosPar(double valor);
// The same as an amount.
double arredondaPar(double valor);

// The store lists read on the worker (waiting for them without freezing the window).
struct Resposta;
Resposta lerLojasNoTrabalhador(AmbienteTela& ambiente);

// Values of a point-of-sale row: numbers may come as text ("001"), amounts as text on
// some kinds (read with the C locale, never the machine's), null as 0.
int inteiroFrente(const QVariant& v);
double valorFrente(const QVariant& v);
// An amount as the grids show it ("1234.50").
QString textoValor(double v);

// A grid's columns with their titles and title colours; read only.
struct ColunaGrade {
    QString titulo;
    QColor cor;
};
void definirColunas(QTableWidget* grade, const QList<ColunaGrade>& colunas);
// A grid cell: amounts to the right; a row with a difference painted yellow, black text.
QTableWidgetItem* celulaGrade(const QString& texto, bool valor, bool amarela);

// Messages of the base screens.
inline const QString kNenhumaLojaEncontrada = QStringLiteral("Nenhuma Loja Encontrada !");
inline const QString kErroCarregarLojas = QStringLiteral("Erro Carregar Lojas : ");
inline const QString kDataNaoInformada = QStringLiteral("Data não informada!");
inline const QString kNenhumaLojaSelecionada = QStringLiteral("Nenhuma Loja Selecionada!");
inline const QString kErroMontarPesquisa = QStringLiteral("Erro ao Montar pesquisa : ");
inline const QString kLojaNaoInformada = QStringLiteral("Loja Não Informada!");
inline const QString kPdvNaoInformado = QStringLiteral("PDV Não Informada!");
inline const QString kSomenteDiferenca = QStringLiteral("Somente valores com diferença?");

// Multi-store period base screen (caption "Modelo").
class TFrmModelo : public QWidget {
    Q_OBJECT
public:
    TFrmModelo(AmbienteTela& ambiente, QWidget* parent = nullptr);

    QListWidget* ClbLojas = nullptr;
    QDateEdit* CPInicio = nullptr;
    QDateEdit* CPFim = nullptr;
    QPushButton* spbtnPesquisar = nullptr;
    QPushButton* btnFechar = nullptr;
    QLabel* pnResultados = nullptr;

    QString vLojas;
    QString vLojasFrente;
    const LojasCasadas& lojas() const { return m_lojas; }

    // Fills ClbLojas with the back-office codes of the matched stores (waits for the
    // worker). Shows its message and answers false when it could not.
    bool PR_CarregaLojas();
    // Ticks the entry of a back-office code (false when it is not listed).
    bool marcarLoja(int codigo, bool marcada = true);
    // Validation and the store texts; false (its one message shown) when the search must stop.
    bool validarPesquisa();
    void spbtnPesquisarClick();

protected:
    // The search of the screen, after the validation; nothing here.
    virtual void pesquisar() {}
    void mostrarErro(const QString& texto, const QString& titulo = {});
    QVBoxLayout* areaResultados() const { return m_resultados; }

    AmbienteTela m_ambiente;  // a copy: the one the window passes lives only for the creation

private:
    LojasCasadas m_lojas;
    QVBoxLayout* m_resultados = nullptr;
};

// Single store, terminal and day base screen (caption "Modelo PDV").
class TfrmModeloPdv : public QWidget {
    Q_OBJECT
public:
    TfrmModeloPdv(AmbienteTela& ambiente, QWidget* parent = nullptr);

    QLineEdit* edtLoja = nullptr;
    QLineEdit* edtPDV = nullptr;
    QDateEdit* CPInicio = nullptr;
    QCheckBox* ckbDiferenca = nullptr;
    QPushButton* spbtnPesquisar = nullptr;
    QPushButton* btnFechar = nullptr;
    QLabel* pnResultados = nullptr;

    const LojasCasadas& lojas() const { return m_lojas; }
    bool validarPesquisa();
    void spbtnPesquisarClick();

protected:
    virtual void pesquisar() {}
    // Closing closes the screen's tab; a screen shown as a window of its own closes itself.
    virtual void fechar();
    void mostrarErro(const QString& texto, const QString& titulo = {});
    QVBoxLayout* areaResultados() const { return m_resultados; }
    // Opens both store lists (waits for the worker); false with the message shown.
    bool abrirLojas();

    AmbienteTela m_ambiente;  // a copy: the one the window passes lives only for the creation

private:
    LojasCasadas m_lojas;
    bool m_lojasAbertas = false;
    QVBoxLayout* m_resultados = nullptr;
};

}  // namespace dravo::quadrivo

Q_DECLARE_METATYPE(dravo::quadrivo::LojasCasadas)
