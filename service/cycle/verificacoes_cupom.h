#pragma once
// The small per-receipt checks and updates that the cycle calls: day opening, terminal
// registration, the daily sales log, store 100's movement.

#include "service/core/numero_loja.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace dravo {

class Contexto;

// Day opening: true when the store's last day opening (TAB_LOJA.DTA_ABRE_DIA, scrambled)
// is on or after the date; shows or hides the window's warning. An unreadable stamp is
// recorded and counts as opened. *textoAbertura gets the unscrambled stamp.
bool ValidaIniciodeDia(Contexto& s, const QDate& pDataValidacao, QString* textoAbertura = nullptr);
// The same for the cycle: nullopt when the stamp cannot be read or is no date, recorded
// only when registrarFalha (the cycle records it once and holds the receipts).
std::optional<bool> lerInicioDeDia(Contexto& s, const QDate& pDataValidacao, QString* textoAbertura,
                                   bool registrarFalha);


// Terminal registration: false when the terminal is not in TAB_PDV for the store (warned
// once per process per store and terminal). Errors are recorded; the answer is then true.
bool validaCadastroPDV(Contexto& s, const QDate& pData, LojaPraxal pLoja, int pPdv);

// One TAB_LOG_VENDA row per store and sales day.
void verificaTabLogVenda(Contexto& s, const QDate& dataVenda);


// Store 100's movement marked read in one transaction.
void ProcessoLoja100Lorvessa(Contexto& s);

// Key ("01") and back-office entity name of a payment method of the point of sale.
struct DadosFinalizadora {
    QString tecla_pdv;
    QString des_finalizadora;
};
DadosFinalizadora AtribuirDadosFinalizadora(Contexto& s, int codFinalizadora, int nrolojaLinha, int pdv, int cupom);

}  // namespace dravo
