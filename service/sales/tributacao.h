#pragma once
// Tax codes: the point of sale and the back office each keep their own table, and the
// point of sale's binding table (converteTributacao, control database) says which
// back-office code stands for each point-of-sale code. Here: the conversion of an item's
// code and the tax values it gives the item, the back-office tax record of a code, the
// consistency check of the binding run before every cycle (its divergences go to the
// window's "Tributações Divergentes" tab), and the look-ups of the summary map.
//
// Statements used for every item are kept prepared. Point-of-sale codes are always bound
// as parameters, never written into a statement.

#include "service/data/consulta_preparada.h"
#include "service/data/dialeto.h"
#include "service/core/porta_janela.h"  // TributacaoDivergente
#include "service/core/numero_loja.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

namespace dravo {

class Contexto;

// The back-office tax record chosen for a bound code (CDSTributacao).
struct RegistroTributacao {
    int COD_TRIBUTACAO = 0;
    double VAL_ICMS = 0;
    int TIPO_TRIBUTACAO = 0;
    QVariant COD_BC_MR;
    double VAL_REDUCAO_BASE_CALCULO = 0;
};

// One row of the point-of-sale rate list (CliTributacoes): tax code, rate as the point
// of sale writes it ("18.00"), situation code.
struct TributacaoFrente {
    QString tipofinanceiro;
    QString percentual;
    QString sittrib;
};

// Tax values of one item.
struct ValoresTributacao {
    double ValICMS = 0;
    double ValBCICMS = 0;
    QString DesSitTrib;
};

class Tributacoes {
public:
    explicit Tributacoes(Contexto& s);
    ~Tributacoes();

    // Statements built at switch-on (QryValidaTribRet for the database kind in use).
    void SetSQL();

    // Bound back-office code of a point-of-sale tax code (converteTributacao of the
    // point-of-sale store CodLojaVexa, kind 16); empty when none, and on error (recorded).
    // NroLoja is not used.
    QString RetornaCodigoTributacao(const QString& Tributacao, LojaVexa NroLoja);

    // Tax values of an item for a bound code. valorItem = the item's ValorVenda +
    // JuroCheque + JuroCartao (the base of a taxed item). On error (recorded) the
    // outputs keep what they had.
    void AtribuiTributacao(const QString& Tribut, double valorItem, double& ValICMS, double& ValBCICMS,
                           QString& DesSitTrib);

    // Number of back-office tax records of a bound code (those with a base code first,
    // else all); the first one is left in CDSTributacao(). 0 on error (recorded).
    int SelecionaTributacao(const QString& pCOD_TRIBUTACAO_PDV);
    // How many of the three item look-ups above failed so far (a caller keeping their
    // answers must not keep an answer given on a failure).
    int falhasItem() const { return m_falhasItem; }
    const std::optional<RegistroTributacao>& CDSTributacao() const { return m_atual; }

    // The binding check: true means the reading must stop. Fills divergencias(), sets or
    // clears vExibeAbaTributacao and tells the window.
    bool validaVinculoTributacoes();
    const QList<TributacaoDivergente>& divergencias() const { return m_divergencias; }
    void registraTributacoesDivergentes(const QString& pCodIntRet, const QString& pCodRet, const QString& pCodFrnt,
                                        const QString& pValIcmsRet, const QString& pValIcmsFrnt,
                                        const QString& pDescricao);

    // For the summary map: the point-of-sale tax code of an ICMS rate (empty when none),
    // and the truncation mode of a terminal (tab_pdv.tipo_decimal; 0 on error, recorded).
    QString BuscaTipoFinalizadoraTributacao(double icms);
    int VerificaPdvTruncaArredonda(int pCOD_PDV, int pCOD_LOJA);
    // The same two, telling a failure apart (nullopt, recorded as above).
    std::optional<QString> tipoFinalizadoraDaAliquota(double icms);
    std::optional<int> tipoDecimalPdv(int pCOD_PDV, int pCOD_LOJA);

    // The point-of-sale rate list (CliTributacoes), read again from the control database
    // (throws ErroBanco). BuscaTipoFinalizadoraTributacao reads it once when nobody did.
    void abrirTributacoesFrente();
    const QList<TributacaoFrente>& CliTributacoes() const { return m_tributacoesFrente; }

    // Statement texts per database kind (checked as text for the kinds not run here).
    // QryValidaTribRet: the back office's codes as the binding check compares them.
    static QString consultaValidaTribRet(const Dialeto& d);
    // The item's tax record by COD_TRIBUTACAO_PDV (:COD_TRIBUTACAO_PDV), deciding row first.
    static QString consultaConsTrib(const Dialeto& d);
    // QryValidaTribFrnt: the point of sale's bindings (kind 16) with their situation and rate.
    static QString consultaValidaTribFrnt();
    // Qry_tributacao: the tax records of a code (:COD_TRIBUTACAO_PDV), those with a
    // summary-map base code only when comBaseMr.
    static QString consultaTributacao(bool comBaseMr);

    // A rate as the point of sale's rate list writes it: two decimals, thousands grouped,
    // at least `digitosInteiros` integer digits, "." for every separator ("18.00", "07.00").
    static QString textoPercentualFrente(double valor, int digitosInteiros);

private:
    // The rows of the item's tax record look-up for one code (first row decides).
    std::optional<std::pair<int, double>> consultaTributacaoItem(const QString& codigo);

    Contexto& m_s;
    std::optional<RegistroTributacao> m_atual;
    QList<TributacaoDivergente> m_divergencias;
    int m_falhasItem = 0;
    QList<TributacaoFrente> m_tributacoesFrente;
    bool m_tributacoesFrenteLidas = false;
    QString m_sqlValidaTribRet;  // built by SetSQL (or at the first check)
};

// A rate as both databases render it, compared as text: rounded to two decimals, without
// trailing zeros ("18", "12.5"), whatever the machine's locale. Empty for a null value;
// a text that is no number is given back trimmed.
QString textoAliquota(const QVariant& valor);

}  // namespace dravo
