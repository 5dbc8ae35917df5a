#pragma once
// The daily critics analysis: once a day the back office compares, store by store, the
// point-of-sale totals of the last day with sales with its own (its routines
// STP_REL_TES_VDA and STP_RESUMO_VENDAS), and the answer goes as a plain-text report to
// the support team's mailbox, or is only recorded when mailing is off.

#include <QDate>
#include <QString>
#include <QStringList>

namespace dravo {

class Contexto;
class QuadroPassos;

inline const QString kNomeRemetenteAnalise = QStringLiteral("Análises Dravo - Veltrona Software");

class AnaliseCriticas {
public:
    explicit AnaliseCriticas(Contexto& s) : m_s(s) {}

    // Run in every cycle after the document steps; the analysis itself runs once a day
    // (the day's marker row in TAB_LOG_ONLINE, and the day kept in the process, so a
    // marker that could not be written never sends the mail again).
    void envioAnaliseCriticas();
    // Builds the report of pData and, when pEnvioEmail, mails it. Answers the report
    // (empty when it could not be built: the failure is recorded and nothing is sent).
    QStringList analiseVendas(bool pEnvioEmail, const QDate& pData);
    // One message to the support team; nothing when the mail switch is off. Every
    // outcome is recorded in the occurrence log.
    void enviaEmail(const QString& pAssunto, const QString& pMensagem);
    // "Testar envio": a test message, then the operator is told to read the log.
    void btnTesteEnvioClick();

    // The last day with sales of ordinary terminals of the service's store within the 30
    // days before today (invalid when none). Raises on a database error.
    QDate ultimoDiaDeVenda(const QDate& hoje);

private:
    Contexto& m_s;
};

// Puts the daily entry in the cycle's critics slot.
void instalarAnaliseCriticas(QuadroPassos& quadro, Contexto& s);

}  // namespace dravo
