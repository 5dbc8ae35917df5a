#pragma once
// The runs of the reprocessing page: what "Executar" does for each option, and the two
// look-ups that fill the page (the terminals of a period, the receipts of a terminal).
//
// A run carries nothing over itself: it removes from the back office what was carried
// for the period, terminals or receipts, and marks the point-of-sale rows not read, so
// that the next cycles carry them again. It runs offline, on the engine thread, and never
// waits for the operator (see SaidaTela::pergunta).
//
// A run ends with "Processo concluído com sucesso!" only when every operation it called
// succeeded: a failed operation is told in the run's log (and recorded where it failed),
// and the run answers false. Before anything is changed the period is checked against the
// back office's stock and financial closings with its start date (closings are
// cumulative, so no day of a closed period is touched); "Cupom" checks both for the
// receipts' date, and a receipt is marked not read only after its cancellation in the
// back office succeeded.
#include "service/core/telas_processos.h"

#include <QDate>
#include <QList>
#include <QStringList>

#include <functional>

namespace dravo {

class Contexto;

class ReprocessamentoTela {
public:
    ReprocessamentoTela(Contexto& s, SaidaTela& saida) : m_s(s), m_saida(saida) {}
    // btnExeProcClick: true when the run ended with "Processo concluído com sucesso!".
    bool btnExeProcClick(const PedidoReprocesso& pedido);
    // CdsBuscaPDVs: the terminals (3 characters) with receipts of the service's
    // point-of-sale store in the period, in order.
    QStringList pdvsDoPeriodo(const QDate& de, const QDate& ate);
    // CdsCuponsRep: the receipts of a terminal and day, ordered by number (an error is
    // recorded and gives none).
    QList<CupomReprocesso> cuponsDoPdv(const QString& pdv, const QDate& dia);

private:
    // The options; each answers whether everything it called succeeded (false also when
    // it stopped on a confirmation, a conferred map or an e-commerce refusal).
    bool reprocessaMapaResumo(const PedidoReprocesso& p, const QDate& ate);
    bool reprocessaFinanceiro(const PedidoReprocesso& p, const QDate& ate);
    bool reprocessaTotal(const PedidoReprocesso& p, const QDate& ate);
    bool reprocessaTotalPorEcf(const PedidoReprocesso& p, const QDate& ate);
    bool reprocessaCuponsNaoSubiram(const PedidoReprocesso& p, const QDate& ate);
    bool reprocessaCupom(const PedidoReprocesso& p);

    // Walks the days of the period: a day done gets its "Concluída." line, one left
    // out has told why, one that failed has been told and recorded where it failed.
    // Ends with the run's last line; false when a day failed.
    enum class Dia { Concluido, Deixado, Falhou };
    bool porDia(const QDate& de, const QDate& ate, const std::function<Dia(const QDate&)>& trabalho);
    // The confirmation of the sales reading's cancellation ("Total", "Total por ECF's"),
    // and the e-commerce store whose days are cancelled too (0: none); false when the
    // run ends here (asked, or the company rule could not be read).
    bool confirmaCancelamento(const PedidoReprocesso& p, LojaPraxal* ecommerce);
    // The day of a terminal ("0": the whole store) cancelled in the back office for the
    // store served and, when given, for the e-commerce store.
    bool cancelaDia(const QString& pdv, const QDate& dia, bool deletaFinanceiro, LojaPraxal ecommerce);
    // The e-commerce store when the company rule holds (0 otherwise); *falhou when the
    // rule or the store could not be read (recorded).
    LojaPraxal lojaEcommerce(bool* falhou);
    // Whether the store's day opening (DTA_ABRE_DIA) covers the day.
    bool inicioDeDia(const QDate& dia);
    // Whether the day lies after the store's stock closing, or in a month not closed
    // financially; otherwise the refusal's box is shown. False also when the check could
    // not answer (recorded).
    enum class Fechamento { Estoque, Financeiro };
    bool diaAberto(Fechamento fechamento, const QDate& dia);
    void auditoria(const PedidoReprocesso& p, const QDate& ate, int pdv);
    void log(const QString& linha) { m_saida.linhaLog(linha); }

    Contexto& m_s;
    SaidaTela& m_saida;
};

}  // namespace dravo
