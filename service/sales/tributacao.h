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

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace dravo {

class Servico;

// One row of the divergence list (all texts), in grid order.
struct TributacaoDivergente {
    QString COD_TRIB_INT_PRAXAL;  // "Cód. Tributação Praxal"
    QString COD_TRIB_PRAXAL;      // "Cód. Tributação PDV Praxal"
    QString VAL_ICMS_RET;         // "ICMS Praxal"
    QString COD_TRIB_PDV;         // "Cód. Tributação Frente"
    QString VAL_ICMS_FRNT;        // "ICMS Frente"
    QString DES_INCIDENCIA;       // not shown; always "0"
    bool operator==(const TributacaoDivergente&) const = default;
};

// The back-office tax record chosen for a bound code (CDSTributacao).
struct RegistroTributacao {
    int COD_TRIBUTACAO = 0;
    double VAL_ICMS = 0;
    int TIPO_TRIBUTACAO = 0;
    QVariant COD_BC_MR;
    double VAL_REDUCAO_BASE_CALCULO = 0;
};

// Tax values of one item.
struct ValoresTributacao {
    double ValICMS = 0;
    double ValBCICMS = 0;
    QString DesSitTrib;
};

class Tributacoes {
public:
    explicit Tributacoes(Servico& s);
    ~Tributacoes();

    // Statements built at switch-on (QryValidaTribRet for the database kind in use).
    void SetSQL();

    // Bound back-office code of a point-of-sale tax code (converteTributacao of the
    // point-of-sale store CodLojaVexa, kind 16); empty when none, and on error (recorded).
    // NroLoja is not used.
    QString RetornaCodigoTributacao(const QString& Tributacao, int NroLoja);

    // Tax values of an item for a bound code. valorItem = the item's ValorVenda +
    // JuroCheque + JuroCartao (the base of a taxed item). On error (recorded) the
    // outputs keep what they had.
    void AtribuiTributacao(const QString& Tribut, double valorItem, double& ValICMS, double& ValBCICMS,
                           QString& DesSitTrib);

    // Number of back-office tax records of a bound code (those with a base code first,
    // else all); the first one is left in CDSTributacao(). 0 on error (recorded).
    int SelecionaTributacao(const QString& pCOD_TRIBUTACAO_PDV);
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

    // Statement texts per database kind (checked as text for the kinds not run here).
    static QString consultaValidaTribRet(const Dialeto& d);
    static QString consultaConsTrib(const Dialeto& d);

private:
    struct Consultas;
    Servico& m_s;
    std::unique_ptr<Consultas> m_q;
    std::optional<RegistroTributacao> m_atual;
    QList<TributacaoDivergente> m_divergencias;
};

// A rate as both databases render it, compared as text: rounded to two decimals, without
// trailing zeros ("18", "12.5"), whatever the machine's locale. Empty for a null value.
QString textoAliquota(const QVariant& valor);

}  // namespace dravo
