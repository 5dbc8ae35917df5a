#pragma once
// Read marks written back to the point of sale (lvretaguarda: 0 not yet carried to the
// back office, 1 carried) outside the receipt-by-receipt flow of the cycle:
//
// - the date family, one routine per movement table: a whole day of the store marked
//   not read (reprocessing screen), or everything of the store up to a date marked read
//   (maintenance screen);
// - atualizaLVfrenteCOO: one receipt, with every row that belongs to it, marked not read;
// - AtualizalvRetaguardaNfce: the electronic-document rows of one receipt and key.
//
// Every statement runs on the point-of-sale movement connection with bound values, in a
// transaction begun only when none is open and committed afterwards. Errors are recorded
// (standard entry: title = routine, "Erro na procedure " + routine, "Erro : " + text,
// type 2, connections checked) and never reach the caller.

#include "service/core/numero_loja.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

namespace dravo {

class Contexto;

// The reprocessing screen's memo (memoLogRep), where a failed date-family routine adds
// its line. Empty: no screen to tell.
using MemoReprocesso = std::function<void(const QString&)>;

// Process indicator of the date family: who is asking.
enum ProcessoRetorno : int { ProcessoReprocessamento = 0, ProcessoManutencao = 1 };

// Date family. pLv 1: every row of the store dated on or before pData is marked read;
// any other mark: only the rows of exactly that day get it. The store is the point of
// sale's (CodLojaVexa), or store 1 when TipoProcDravo is 1. Each routine commits on its
// own, so one failing leaves those already run marked. The status label shows the work;
// on error with pProcesso 0 the line "Data: dd/MM/yyyy" + the routine's tail also goes
// to the memo.
void AtualizalvretaguardaCupom(Contexto& s, int pLv, const QDate& pData, int pProcesso, const MemoReprocesso& memo = {});
void AtualizalvretaguardaAberturas(Contexto& s, int pLv, const QDate& pData, int pProcesso, const MemoReprocesso& memo = {});
void AtualizalvretaguardaFechamentos(Contexto& s, int pLv, const QDate& pData, int pProcesso, const MemoReprocesso& memo = {});
void AtualizalvretaguardaRetiradas(Contexto& s, int pLv, const QDate& pData, int pProcesso, const MemoReprocesso& memo = {});
void AtualizalvretaguardaReforco(Contexto& s, int pLv, const QDate& pData, int pProcesso, const MemoReprocesso& memo = {});
void AtualizalvretaguardaContraVale(Contexto& s, int pLv, const QDate& pData, int pProcesso, const MemoReprocesso& memo = {});
void AtualizalvretaguardaMapaResumo(Contexto& s, int pLv, const QDate& pData, int pProcesso, const MemoReprocesso& memo = {});
void AtualizalvretaguardaFinanceiro(Contexto& s, int pLv, const QDate& pData, int pProcesso, const MemoReprocesso& memo = {});
void AtualizalvretaguardaRecebimento(Contexto& s, int pLv, const QDate& pData, int pProcesso, const MemoReprocesso& memo = {});

// The reprocessing screen's day resets (mark 0), each answering whether everything it
// was asked to mark was marked (a failure is recorded and told to the memo as above):
// - the day-closing rows (ecf) of the day;
// - every movement table of the day, in this order: cupom, aberturas, fechamentos,
//   itemRetirada, cupom_suprimentos, ecf, fpagtoCupom, receb_diversos, contravale (each
//   commits on its own; every one is tried, also after one failed);
// - one terminal's day (pPdv zero-filled to 3 characters) in those tables and nfce (both
//   its marks, LV and lvretaguarda, where the point of sale keeps electronic documents),
//   all in one transaction: a failure rolls back, goes to the trace, the memo ("Data: …
//   PDV: …, Erro …") and the occurrence log (type 2). The store is the one given.
bool reabreMapaResumoDia(Contexto& s, const QDate& pData, const MemoReprocesso& memo);
// The maintenance screen's marking (mark 1, maintenance process): every row of the store
// dated on or before pData of the groups asked, in this order: summary map; receipts,
// openings, closings, withdrawals, reinforcements, vouchers; payments, account receipts.
// Every table is tried; answers whether all were marked.
bool marcaLidosAte(Contexto& s, const QDate& pData, bool mapaResumo, bool produtos, bool financeiro);
bool reabreMovimentoDia(Contexto& s, const QDate& pData, const MemoReprocesso& memo);
bool reabreDiaPdv(Contexto& s, const QDate& pData, LojaVexa pLoja, const QString& pPdv, const MemoReprocesso& memo);

// One receipt marked not read in cupom, aberturas, fechamentos, cupom_suprimentos,
// fpagtoCupom, receb_diversos, contravale and, where the point of sale keeps electronic
// documents (version 5000 or later), nfce (both its marks, lv and lvretaguarda). All in
// one transaction: the receipt is marked in every table or in none. pLoja is the
// receipt's point-of-sale store (CupomFrente::nroloja); the terminal and the receipt
// number are zero-filled to 3 and 6 characters here when shorter.
bool atualizaLVfrenteCOO(Contexto& s, const QDate& pData, LojaVexa pLoja, const QString& pPDV, const QString& pCupom);

// The nfce rows of one receipt and access key get the mark pLV, whatever their date
// (pData is not a condition). Only for a store with NFC-e terminals (VerificaNFCE) on
// a point of sale that keeps electronic documents; otherwise nothing is done or traced.
// pLoja is the receipt's point-of-sale store.
void AtualizalvRetaguardaNfce(Contexto& s, int pLV, const QDate& pData, LojaVexa pLoja, int pCupom, const QString& pPDV,
                              const QString& pChave);

// Whether the point of sale keeps electronic documents (the nfce table): version 5000
// or later.
bool frenteComDocumentos(Contexto& s);

// Marks a receipt read at the point of sale (cupom only), for the store given.
bool updateCupomLido(Contexto& s, LojaVexa pLoja, const QString& pPdv, const QString& pCupom, const QDate& pData);

// What the point of sale holds for this service still unread: the store's finished
// receipts up to `ate`, and the time of the oldest (its end, else its start); throws
// ErroBanco.
struct PendenciaFrente {
    qint64 cupons = 0;
    QDateTime maisAntigo;
};
PendenciaFrente pendenciaFrente(Contexto& s, const QDate& ate);

// A receipt the back office holds marked read with its payment lines, in one
// point-of-sale transaction: a receipt marked read never keeps a line of it unread.
// False (recorded) when a mark failed; the receipt and its lines stay unread. A failure
// of the lines' mark is recorded under `rotinaLinhas`, the receipt's under updateCupomLido.
bool marcaCupomCarregadoLido(Contexto& s, LojaVexa pLoja, const QString& pPdv, const QString& pCupom, const QDate& pData,
                             const QString& rotinaLinhas = QStringLiteral("updateCupomLido"));

}  // namespace dravo
