#pragma once
// What every finance step of a receipt shares: the look-ups that tell what a point-of-sale
// payment line is in the back office (its entity and type, the receipt its payments are
// booked under, its customer), the operation code of a receipt, and the state the steps
// of one receipt hand on to each other (the running finance sequence, the payment key
// and entity being carried, the agreement of the last customer found).

#include "service/core/numero_loja.h"

#include <QDate>
#include <QSqlRecord>
#include <QString>

#include <optional>

namespace dravo {

class Contexto;
struct CupomFrente;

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
    void novoCupom() { *this = {}; }
};

// The look-ups (each records its own failure and answers its default):
// NUM_TIPO of the entity keyed `finaliz` for the store (CodLoja; the receipt's store
// when it is not identified); 0 when none.
int RetornaTipoFin(Contexto& s, const QString& finaliz, const CupomFrente& cupom);
// The receipt number the payments of receipt pCupom are booked under (the origin
// receipt of a payment exchange), else pCupom.
int verificaCupomTrocaFinalizadora(Contexto& s, LojaVexa pLoja, int pPdv, int pCupom, const QDate& pData);
// Back-office customer of a point-of-sale customer code and document; 0 when not found.
// Leaves the customer row in estado.CliCodCliPraxal and its agreement in CodConvenio.
int BuscaCodigoClientePraxal(Contexto& s, EstadoPagamentos& estado, const QString& CodCliente, const QString& CGC);
// The company's cash-sale partner (TAB_PARAMETRO_EMPRESA.COD_PARCEIRO); 0 when none.
int RetornaClienteAVista(Contexto& s);
// Marks a finished payment line read at the point of sale (fpagtoCupom.lvretaguarda = 1).
void AtualizaFinalizadoraCupomFiscal(Contexto& s, const CupomFrente& cupom);

// The two-character payment key of a point-of-sale referencia ("6" -> "06").
QString teclaFinalizadora(const QString& referencia);
// COD_TIPO of a receipt's operation type (1 -> 3, 2 -> 80, 4 -> 90, 5 -> 70, 6 -> 3,
// 9 -> 91, 12 -> 11, any other: itself).
int codigoTipoOperacao(int tipoOperacao);

}  // namespace dravo
