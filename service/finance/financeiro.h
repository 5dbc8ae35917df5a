#pragma once
// The receivables of a receipt: for each payment line, whether it becomes a receivable
// in the back office (TAB_FLUXO) and, for the analytic entities, the receivable itself,
// one per line or one per instalment, with its partner, entity, condition, due date,
// card or cheque data and administration fee.

#include "pagamentos.h"
#include "service/core/numero_loja.h"

#include <QDate>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <optional>

namespace dravo {

class Contexto;
struct CupomEmCurso;
struct CupomFrente;

// What the receivables hand on to pieces built elsewhere. The defaults do nothing and say
// so: a synthetic entity's day receivable, and the registration of a customer the back
// office does not know yet (which then writes the receivable itself).
class ExtensoesFinanceiro {
public:
    virtual ~ExtensoesFinanceiro() = default;
    // A payment line of an entity with FLG_SINTETICO "S". Default: no receivable is written.
    virtual void ProcessaFinSintetico(Contexto& /*s*/, EstadoPagamentos& /*estado*/, const CupomFrente& /*cupom*/,
                                      const LinhaPagamento& /*linha*/)
    {
    }
    // A cheque line whose customer is missing, with automatic registration on
    // (configuration field 19 = 1). Default: nothing is registered, no receivable is written.
    virtual void CadastroAutomatico(Contexto& /*s*/, EstadoPagamentos& /*estado*/, const CupomFrente& /*cupom*/,
                                    const LinhaPagamento& /*linha*/)
    {
    }
};

class Financeiro {
public:
    Financeiro(Contexto& s, EstadoPagamentos& estado, ExtensoesFinanceiro* extensoes = nullptr);

    // Walks the receipt's finance lines and writes their receivables. Failures are
    // recorded; none raises. False when the receipt a payment belongs to could not be
    // told (the receipt is then read again; what was written stays, a second write of it
    // is refused by its key).
    bool ProcessaFinanceiro(const CupomFrente& cupom, const QList<QSqlRecord>& linhas);

    // Forgets the look-ups kept for the cycle (payment keys, entities, movement types,
    // banks, the store's row): at switch-on and before every cycle.
    void esquecer();

    // Whether the back office shows a receivable of that receipt line (TAB_CUPOM_PDV with
    // FLG_FINANCEIRO 'S'); true on a failure (recorded), so that no new attempt is made.
    bool verificaExistenciaFinanceiro(const QDate& pData, LojaPraxal pLoja, int pPdv, int pCupom, int pSeqFin);
    // Whether pCodEntidade is an agreement entity (NUM_TIPO 3) of the store.
    bool validaCodConvenioVIZIR(LojaPraxal pCodLoja, int pCodEntidade);
    // The customer's agreement code; 0 when none.
    int RetornaCodConv(int CodCliente);

    // The parts of the receivable that the rules decide, for a line and an instalment.
    // NUM_DOCTO: the cheque number (inside the CMC-7 line, or the padded NUM_CHEQUE) for
    // type 2, the receipt number for types 1, 3, 4 and 9; "/n" when instalments.
    static QString numeroDocumento(int tipo, const LinhaPagamento& l, int parcela);
    // NUM_BIN_TEF: the first 6 digits of the card number text; 0 without digits.
    static int binCartao(const QString& numero);

private:
    struct Entidade {
        bool achada = false;
        int COD_ENTIDADE = 0;
        QString DES_ENTIDADE;
        int NUM_TIPO = 0;
        int COD_CONDICAO = 0;
        int NUM_CONDICAO = 0;
        int NUM_DIA_BASE = 0;
        QVariant COD_CATEGORIA, COD_SUBCATEGORIA, COD_BANCO, DES_CC;
        QString FLG_SINTETICO;
        long double PER_TAXA = 0;
        QString FLG_CARTAO_PARC_ADM;
    };
    Entidade lerEntidade(const QString& finaliz, const CupomFrente& cupom);
    // The store's name and CNPJ (QryDadosDaLoja), the partner of a card receivable.
    struct DadosLoja {
        QVariant DES_LOJA, NUM_CGC;
    };
    // One receivable of the line (instalment vQuantParcConvenio).
    void ProcessaFinAnalitico(const CupomFrente& cupom, const LinhaPagamento& l, const Entidade& ent);
    LojaPraxal lojaDoCupom(const CupomFrente& cupom) const;
    void traco(const QString& texto);

    Contexto& m_s;
    EstadoPagamentos& m_estado;
    ExtensoesFinanceiro m_semExtensoes;
    ExtensoesFinanceiro& m_ext;
    // Kept for the cycle (esquecer).
    MemoriaDoCiclo<int, std::optional<QString>> m_referencias;  // meiospagto.referencia by codigo
    MemoriaDoCiclo<QString, int> m_tiposFin;                     // RetornaTipoFin by store and key
    MemoriaDoCiclo<QString, Entidade> m_entidades;               // by store and key
    MemoriaDoCiclo<int, int> m_tiposMov;                         // TAB_TIPO_MOV.COD_TIPO, 0 when none
    MemoriaDoCiclo<int, bool> m_bancos;                          // TAB_BANCO has the code
    MemoriaDoCiclo<int, DadosLoja> m_lojas;
    // The receipt the payments of the receipt being walked are booked under, once asked
    // (by the receipt's store, terminal, number and date).
    QString m_cupomPerguntado;
    std::optional<int> m_cupomFinanceiro;
    int vQuantParcConvenio = 1;
    long double vValorParc = 0;
    bool BCliConvVale = false;
    bool m_falhou = false;
};

}  // namespace dravo
