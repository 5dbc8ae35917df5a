#pragma once
// Undoing a sale in the back office: the reset of a receipt's items before they are
// written again, the cancellation of one receipt (stock reversal, items, the cancellation
// registry and sequence rows, optionally its receivables), the decision which receipt a
// cancelling receipt cancels, the cancellation of a whole terminal day for reprocessing,
// and the sweep that schedules receipts whose cancellation was read but not completed.
//
// The back office keeps the stock: its routines (STP_LEITURA_VDA_CANC_*, STP_AJU_VDA_ANO,
// STP_DELETA_FINANCEIRO) are called with their values bound as parameters, so no value
// typed on a screen or read from the point of sale becomes statement text, and dates
// reach SQL Server as dates, whatever the server's language.

#include "service/core/cupom_frente.h"
#include "service/data/conexao.h"
#include "service/data/dialeto.h"
#include "service/sales/documentos_fiscais.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace dravo {

class Contexto;

// A routine call ready to run: its text for the database kind and the values to bind.
struct ChamadaRotina {
    QStringList linhas;              // statement lines ("SET DATEFORMAT mdy" first where needed)
    QString sql;                     // the text run (lines joined for the kind)
    QList<ParametroSql> parametros;  // bound values
    bool bloco = false;              // written as an anonymous block (its trace tells the values)
};
// The month reference of a date: month with 2 digits followed by the year ("072024").
QString mesReferencia(const QDate& data);
// STP_LEITURA_VDA_CANC_TOTAL_COO(store, date, month reference, terminal, receipt).
ChamadaRotina chamadaCancTotalCoo(const Dialeto& d, LojaPraxal loja, const QDate& data, int pdv, int cupom);
ChamadaRotina chamadaCancTotal(const Dialeto& d, LojaPraxal loja, const QDate& data, int pdv);
ChamadaRotina chamadaCancTemp(const Dialeto& d, LojaPraxal loja, const QDate& data, int pdv);
ChamadaRotina chamadaAjuVdaAno(const Dialeto& d, LojaPraxal loja, const QDate& data);
ChamadaRotina chamadaCancela(const Dialeto& d, LojaPraxal loja, const QDate& data, int pdv);
ChamadaRotina chamadaDeletaFinanceiro(const Dialeto& d, LojaPraxal loja, const QDate& data, int pdv);
// Marks the session as the service's work ('ONLINE') before a day is cancelled (Oracle;
// empty on the other kinds).
ChamadaRotina chamadaUsuarioOnline(const Dialeto& d);

class Cancelamentos {
public:
    explicit Cancelamentos(Contexto& s, ApoioDocumentos& apoio = apoioDocumentosPadrao());
    ~Cancelamentos();

    // Reset of one receipt before its items are written again: the stock of its item
    // rows goes back and the rows are deleted, in one transaction. False on error
    // (recorded; the caller goes on).
    bool PR_CancVendaCoo(const QDate& pData, LojaPraxal pLoja, int pPdv, int pCupom);

    // Cancellation of one receipt (pLoja: back-office store its items were booked under):
    // stock reversal, items and sequence rows in one transaction; then, after it, the
    // sequence row written again as cancelled (the receipt marked read), the receivables
    // when asked, and last the registration in TAB_CUPOM_CANCELADO (one row per receipt).
    // pLojaFrente: the point-of-sale store of the receipt (CodLojaVexa when not given).
    // pLojaFinanceiro: the store its money was booked under (pLoja when not given). False
    // on error, also when a routine it calls failed (recorded there or here).
    bool cancelamentoVendaCOO(const QDate& pData, LojaPraxal pLoja, int pPDV, int pCUPOM, bool pDeletaFinanceiro,
                              bool pDeletaTabSeqCupom, const QString& pChaveNfe, const QString& pNumeroNfe,
                              int pStatusCFE, std::optional<LojaVexa> pLojaFrente = std::nullopt,
                              std::optional<LojaPraxal> pLojaFinanceiro = std::nullopt);

    // For the receipt under the cursor (a cancelling receipt, or one whose document is
    // cancelled or voided): which receipt is cancelled, and whether its receivables go.
    // Nothing happens when that receipt is already cancelled (registered and without item
    // rows); a cancelling receipt that names receipt 0 writes nothing and records a
    // point-of-sale data warning. The cancelled receipt's items, stock, sequence rows and
    // registration are those of the store it was booked under (the orders service: an
    // e-commerce order's receipt is the e-commerce store's); its money is CodLoja's, where
    // the payment lines, receivables and treasury book it. False when the cancellation
    // failed (recorded), also when the store of the receipt cannot be told.
    bool processaCancelamentoCupom(const CupomFrente& c);

    // A whole day of a terminal ("0": the whole store) cancelled for reprocessing. Lines
    // for the reprocessing log go to memoLogRep; deletaFinanceiro is the screen's
    // "Deleta Financeiro?". The terminal must be a number (else the memo gets the error
    // line and nothing runs). The receivables stay while a user is reviewing the
    // treasury: of that terminal, or of any terminal of the day for "0". Errors end it
    // with a memo line only, and the answer false (true: every routine ran).
    bool CancelamentoVenda(const QString& PDV, const QDate& pData, LojaPraxal pCodLoja, bool deletaFinanceiro,
                           const std::function<void(const QString&)>& memoLogRep);

    // Schedules the reprocessing of receipts whose cancelling receipt was read but not
    // finished on the terminal (day of pData, whatever its time). A cancelling receipt
    // without cupcancel schedules nothing. pLojaFrente: the point-of-sale store read
    // (CodLojaVexa when pCodLoja is the store served, else pCodLoja, when not given).
    void ReprocessaCancelamento(LojaPraxal pCodLoja, const QDateTime& pData, std::optional<LojaVexa> pLojaFrente = std::nullopt);

private:
    // The receipt's stock reversal (STP_LEITURA_VDA_CANC_TOTAL_COO) and the removal of its
    // item rows, kept prepared; the callers run both in one transaction.
    void estornaEstoque(const ChamadaRotina& chamada);
    void deletaItens(const QDate& data, LojaPraxal loja, int pdv, int cupom);
    Contexto& m_s;
    ApoioDocumentos& m_apoio;
};

}  // namespace dravo
