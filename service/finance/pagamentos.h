#pragma once
// What every finance step of a receipt shares: the look-ups that tell what a point-of-sale
// payment line is in the back office (its entity and type, the receipt its payments are
// booked under, its customer), the operation code of a receipt, and the state the steps
// of one receipt hand on to each other (the running finance sequence, the payment key
// and entity being carried, the agreement of the last customer found).

#include "memoria_ciclo.h"
#include "service/core/numero_loja.h"

#include <QDate>
#include <QSet>
#include <QSqlRecord>
#include <QString>
#include <QTime>

#include <optional>

namespace dravo {

class Contexto;
struct CupomFrente;

// One payment line of the receipt under the cursor (the cursor's payment set, a record of
// fpagtoCupom with its receipt, cheque, card and agreement rows), under the names the
// finance steps use.
struct LinhaPagamento {
    QDate dataproc;
    int cod_loja = 0;             // point-of-sale store (nroloja)
    QString num_pdv;              // text of 3
    QString num_cupom;            // text of 6
    int num_seq_fin = 0;          // the line's sequencia (num_registro)
    int cod_finalizadora = 0;     // codfpagto
    double val_receb_fin = 0;     // line amount
    int val_troco_fin = 0;        // line change, in cents
    double val_troco = 0;         // receipt change
    double val_recebido = 0;      // receipt total
    QString cod_vendedor;
    QString cod_cliente;          // point-of-sale customer code
    QTime hora_mov;               // receipt end time, else its start time
    QString num_cpfcgc_cheq;      // cheque holder document
    QString cod_operador;
    int tipo_operacao = 0;
    QString cod_supervisor;       // cheque's, else card's
    // Cheque.
    QString num_banco, num_agencia, num_conta, num_cheque, num_cmc7;
    QDate datadep;                // deposit date (data_vencimento)
    // Card.
    QString band_sitef, autor_sitef, cod_rede_sitef, rede_sitef, nsu_host, cod_estabelecimento, num_bin_sitef;
    int num_parc_sitef = 0;
    // Agreement.
    int cod_cliente_convenio = 0;
    QString cpfcliente_convenio;
    int quant_parc_conv = 0;
    double quant_val_parc_conv = 0;
    QDate Dta_venc_convenio;
    // Instalments (derived by the cursor's statement): the agreement's when it has them,
    // else the card's when above 1, else 0; the instalment amount (the card's as
    // ROUND(amount / instalments, 2)).
    int QUANT_PARC = 0;
    double QUANT_VAL_PARC = 0;

    static LinhaPagamento de(const QSqlRecord& r);
};

// State of the receipt being carried, read and written by the payment lines, the
// receivables and the treasury of that receipt.
struct EstadoPagamentos {
    QString Processo;         // the activity under way (text of a recorded failure)
    QString Finaliz;          // payment key ("06")
    int TipoFinCupom = 0;     // its entity's NUM_TIPO
    int CodEntPraxal = 0;     // its entity's COD_ENTIDADE
    QString DesFinalizadora;  // its entity's DES_ENTIDADE
    QString FlgMovSint;       // its entity's FLG_SINTETICO
    int CodConvenio = 0;      // agreement code of the last customer found
    int vNumSeqFinFlx = 0;    // running finance sequence (receivables, then treasury)
    QSqlRecord CliCodCliPraxal;  // the customer row the last BuscaCodigoClientePraxal left current
    QSet<QString> cadastrosTentados;  // cheque documents whose automatic registration was tried
    void novoCupom() { *this = {}; }
};

// The look-ups (each records its own failure and answers its default):
// NUM_TIPO of the entity keyed `finaliz` for the store (CodLoja; the receipt's store
// when it is not identified); 0 when none. With `memoria`, an answer given before in the
// cycle for that store and key is not asked again (a failure keeps nothing).
int RetornaTipoFin(Contexto& s, const QString& finaliz, const CupomFrente& cupom,
                   MemoriaDoCiclo<QString, int>* memoria = nullptr);
// The receipt number the payments of receipt pCupom are booked under (the origin
// receipt of a payment exchange, from itemtroca), else pCupom. pLoja is the receipt's
// point-of-sale store. Empty when it cannot be told (recorded): nothing may then be
// booked for the receipt, never under receipt 0.
std::optional<int> verificaCupomTrocaFinalizadora(Contexto& s, LojaVexa pLoja, int pPdv, int pCupom, const QDate& pData);
// Back-office customer of a point-of-sale customer code and document; 0 when not found
// (or on a failure, recorded). Starts by forgetting the previous call's customer; leaves
// the row it chose in estado.CliCodCliPraxal and that row's agreement in CodConvenio
// (both empty / 0 when none was chosen).
int BuscaCodigoClientePraxal(Contexto& s, EstadoPagamentos& estado, const QString& CodCliente, const QString& CGC);
// What a receivable takes from an entity for a store (TAB_ENTIDADE with its
// TAB_ENTIDADE_LOJA row): condition, category, bank and account; zeros and nulls when the
// store has no such row. Raises on a database failure.
struct CondicaoEntidade {
    int COD_ENTIDADE = 0, NUM_CONDICAO = 0, COD_CONDICAO = 0, NUM_DIA_BASE = 0;
    QVariant COD_CATEGORIA, COD_SUBCATEGORIA, COD_BANCO, DES_CC;
};
CondicaoEntidade condicaoEntidade(Contexto& s, LojaPraxal loja, int codEntidade);
// The company's cash-sale partner (TAB_PARAMETRO_EMPRESA.COD_PARCEIRO); 0 when none.
int RetornaClienteAVista(Contexto& s);
// A finished payment line: prepares the point-of-sale mark of the receipt's payment
// lines (QryUpdateFinaliCupom, kept by its text) bound to this receipt, without running
// it. The sequence row of the receipt runs that mark once the whole receipt is carried,
// so a receipt held by a later step still finds its payment lines when read again.
// processo: the activity under way, the text of a recorded failure.
void AtualizaFinalizadoraCupomFiscal(Contexto& s, const CupomFrente& cupom, const QString& processo = {});

// The number a point-of-sale text that should hold one carries (cheque number, card
// number, supervisor, operator, seller, ...): its digits read as a number, 0 when it has
// none (or too many to be one).
qint64 numeroDoTexto(const QString& texto);

// An amount for a NUMERIC(15,2) column: the double of the amount at 2 places.
double dinheiro(long double valor);

// The two-character payment key of a point-of-sale referencia ("6" -> "06").
QString teclaFinalizadora(const QString& referencia);
// COD_TIPO of a receipt's operation type (1 -> 3, 2 -> 80, 4 -> 90, 5 -> 70, 6 -> 3,
// 9 -> 91, 12 -> 11, any other: itself).
int codigoTipoOperacao(int tipoOperacao);

}  // namespace dravo
