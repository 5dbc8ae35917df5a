/*
 * Runs the daily critics analysis and mails its report. The cycle step registered by
 * instalarAnaliseCriticas calls envioAnaliseCriticas. That call skips the day when the in-process
 * day or a TAB_LOG_ONLINE row of type LogAnaliseCriticas already covers it, then finds the last
 * sales day with ultimoDiaDeVenda and passes it to analiseVendas. analiseVendas lists the
 * integrated stores, runs the back office's routines for each store inside a transaction that is
 * rolled back, and collects the differences into a text report. enviaEmail sends the report
 * through enviarCorreio, and mail outcomes and caught database failures go to the occurrence log.
 */
#include "analise_criticas.h"

#include "smtp.h"
#include "service/core/contexto.h"
#include "service/core/depuracao.h"
#include "service/core/quadro_passos.h"
#include "service/core/versao.h"
#include "service/data/conexao.h"
#include "service/data/dialeto.h"

#include <QSqlQuery>
#include <QTime>

namespace dravo {

namespace {

// The report's separator, 119 dashes, written under the header and again after the last store.
const QString kLinha = QString(119, QLatin1Char('-'));

// Two-digit day and month and four-digit year, separated by slashes, whatever the machine's
// locale.
QString dataCurta(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

}  // namespace

// Both date bounds are strict, so rows dated hoje never count, and the lower edge
// hoje.addDays(-30) is itself excluded.
QDate AnaliseCriticas::ultimoDiaDeVenda(const QDate& hoje)
{
    // The terminal is joined on its own store: a terminal of this store that is not an
    // ordinary one must not count because another store has an ordinary one of that number.
    QSqlQuery q = m_s.DM.gst().executar(
        QStringLiteral("SELECT MAX(TAB_PRODUTO_PDV.DTA_SAIDA) AS DTA_ULT_VDA "
                       "FROM TAB_PRODUTO_PDV "
                       "     INNER JOIN TAB_PDV ON (TAB_PRODUTO_PDV.NUM_PDV = TAB_PDV.COD_PDVINT AND "
                       "                            TAB_PDV.COD_LOJA = TAB_PRODUTO_PDV.COD_LOJA) "
                       "WHERE TAB_PRODUTO_PDV.COD_LOJA = :COD_LOJA AND "
                       "      TAB_PRODUTO_PDV.DTA_SAIDA < :DTA_ATUAL AND "
                       "      TAB_PRODUTO_PDV.DTA_SAIDA > :DTA_INICIO AND "
                       "      TAB_PDV.TIPO_PDV = 0"),
        {{QStringLiteral(":COD_LOJA"), m_s.estado.CodLoja},
         {QStringLiteral(":DTA_ATUAL"), hoje},
         {QStringLiteral(":DTA_INICIO"), hoje.addDays(-30)}});
    QDate dia;
    // MAX over no matching rows still yields one row holding NULL, so the null check, not next(),
    // is what means "no sales"; the date then stays invalid.
    if (q.next() && !q.value(0).isNull())
        dia = q.value(0).toDate();
    // finish() lets the driver drop the result set now rather than when q leaves scope.
    q.finish();
    return dia;
}

void AnaliseCriticas::envioAnaliseCriticas()
{
    // This check is made first, in process: once the day is kept, later cycles of the same day
    // make no database round trip.
    const QDate hoje = m_s.agora().date();
    if (m_s.estado.vbUltimaAnaliseCriticas == hoje)
        return;
    try {
        Conexao& gst = m_s.DM.gst();
        QSqlQuery q = gst.executar(QStringLiteral("SELECT COUNT(*) AS QTD_REG "
                                                  "FROM TAB_LOG_ONLINE "
                                                  "WHERE TAB_LOG_ONLINE.DTA_MR = :DTA_LOG AND "
                                                  "      TAB_LOG_ONLINE.COD_LOJA = :COD_LOJA AND "
                                                  "      TAB_LOG_ONLINE.NUM_TIPO_LOG = :NUM_TIPO_LOG"),
                                   {{QStringLiteral(":DTA_LOG"), hoje},
                                    {QStringLiteral(":COD_LOJA"), m_s.estado.CodLoja},
                                    {QStringLiteral(":NUM_TIPO_LOG"), int(LogAnaliseCriticas)}});
        // A marker row for this store, day and log type counts as done whoever wrote it; the day
        // is then kept so the count is not asked again.
        const bool feita = q.next() && q.value(0).toInt() != 0;
        q.finish();
        if (feita) {
            m_s.estado.vbUltimaAnaliseCriticas = hoje;
            return;
        }
        // With no sales in the window nothing is analysed or mailed, but the day is still kept and
        // marked done below.
        const QDate dia = ultimoDiaDeVenda(hoje);
        if (dia.isValid())
            analiseVendas(true, dia);
        // Kept before the marker: a marker that cannot be written must not bring the
        // analysis, and its mail, back in the next cycle.
        m_s.estado.vbUltimaAnaliseCriticas = hoje;
        // The marker is dated at midnight of hoje; the lookup above compares DTA_MR with the bare
        // day.
        m_s.log().registraLogOnline(1, LogAnaliseCriticas, 0, QStringLiteral("Dravo"),
                                    QStringLiteral("Analise de críticas efetuada."), QDateTime(hoje, QTime(0, 0)));
    } catch (const std::exception& e) {
        // A failure before the day is kept leaves vbUltimaAnaliseCriticas unchanged, so the next
        // cycle tries the whole analysis again.
        m_s.log().registrar({.data = m_s.agora(),
                             .titulo = QStringLiteral("Análises Dravo."),
                             .texto = QStringLiteral("Erro na análise do movimento"),
                             .mensagem = QStringLiteral("Erro : ") + RegistroOcorrencias::textoExcecao(e)});
    }
}

QStringList AnaliseCriticas::analiseVendas(bool pEnvioEmail, const QDate& pData)
{
    const QDateTime agora = m_s.agora();
    QStringList relatorio;
    relatorio << QStringLiteral("Analise do movimento do dia: ") + dataCurta(pData) + QStringLiteral(", Em ")
                     + dataCurta(agora.date()) + QStringLiteral(" as ") + agora.time().toString(QStringLiteral("HH:mm:ss"))
                     + QStringLiteral(" Dravo Vexa versao ") + FN_BuscaVersaoExe()
              << kLinha << QString();
    // Gives the mail's subject the trade name of the lowest-numbered listed store; it stays empty
    // when no store qualifies.
    QString primeiraLoja;
    try {
        Conexao& gst = m_s.DM.gst();
        const Dialeto& d = m_s.DM.dialeto();
        struct Loja {
            int codigo;
            QString nome;
        };
        QList<Loja> lojas;
        {
            // Only stores with TIPO_INTEGRA_FRENTE set and TIPO_LOJA 1, in code order. This list,
            // not the service's own store, decides which stores the report covers.
            QSqlQuery q = gst.executar(QStringLiteral(
                "SELECT TAB_LOJA.COD_LOJA, "
                "       TAB_LOJA.DES_FANTASIA "
                "FROM TAB_LOJA "
                "     INNER JOIN TAB_PARAMETRO_LOJA ON (TAB_LOJA.COD_LOJA = TAB_PARAMETRO_LOJA.COD_LOJA) "
                "WHERE TAB_PARAMETRO_LOJA.TIPO_INTEGRA_FRENTE IS NOT NULL AND "
                "      TAB_LOJA.TIPO_LOJA = 1 "
                "ORDER BY TAB_LOJA.COD_LOJA ASC"));
            while (q.next())
                lojas.append({q.value(0).toInt(), q.value(1).toString()});
        }
        if (!lojas.isEmpty())
            primeiraLoja = lojas.first().nome;

        // Both statements are built once from the dialect and reused for every store; only the
        // bound parameters change.
        const QString chamada = d.AcertProc(
            d.linhasChamada(QStringLiteral("STP_REL_TES_VDA"), {QStringLiteral(":pLOJA"), QStringLiteral(":pDATA")}));
        const QString diferencas = d.selecaoRotinaDoEsquema(
            {QStringLiteral("OUT_DES_DIFERENCA,"), QStringLiteral("       OUT_PDV")}, QStringLiteral("VELTRONA"),
            QStringLiteral("STP_RESUMO_VENDAS"), {QStringLiteral(":pLOJA"), QStringLiteral(":pDATA")});
        for (const Loja& loja : lojas) {
            relatorio << QStringLiteral("Loja ") + QString::number(loja.codigo) + QStringLiteral(" - ") + loja.nome
                      << QString();
            const QList<ParametroSql> p{{QStringLiteral(":pLOJA"), loja.codigo}, {QStringLiteral(":pDATA"), pData}};
            // The work table is emptied, filled and read in one transaction that is then
            // rolled back: nothing of it is ever committed, so a viewer or another copy
            // doing the same at the same moment neither sees these rows nor waits on them.
            Transacao tr(gst);
            // The delete, the call and the selection must stay inside tr and in this order.
            // desfazer() then discards whatever any of them changed.
            gst.executar(QStringLiteral("DELETE FROM TMP_STP_REL_CONF_CAIXA"));
            gst.executar(chamada, p);
            QStringList linhas;
            {
                // Column 0 is the difference text and column 1 the terminal. For example, a row
                // ("12,50", 3) becomes "PDV 3 - Diferenca: 12,50".
                QSqlQuery q = gst.executar(diferencas, p);
                while (q.next())
                    linhas << QStringLiteral("PDV ") + QString::number(q.value(1).toInt())
                                  + QStringLiteral(" - Diferenca: ") + q.value(0).toString();
            }
            // Reached only when all three statements succeeded. If one throws, control leaves tr's
            // scope for the catch below, which abandons the whole report.
            tr.desfazer();
            // A store whose routine reports nothing still gets a line, so every listed store shows
            // in the report.
            if (linhas.isEmpty())
                linhas << QStringLiteral("Sem movimentacao.");
            relatorio << linhas << QString();
        }
        relatorio << kLinha;
    } catch (const std::exception& e) {
        m_s.log().registrar({.data = QDateTime(agora.date(), QTime(0, 0)),
                             .titulo = QStringLiteral("Validação de Movimentos"),
                             .mensagem = QStringLiteral("Erro ao na validação da crítica de movimentos. Erro: ")
                                         + RegistroOcorrencias::textoExcecao(e)});
        // An empty list tells the caller the report failed; no mail goes out, even for stores
        // already analysed.
        return {};
    }
    // join puts one newline between items, so the empty QStrings become blank lines; one final
    // newline closes the body.
    if (pEnvioEmail)
        enviaEmail(QStringLiteral("Acompanhamento de Vendas - Critica, ") + primeiraLoja,
                   relatorio.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    return relatorio;
}

void AnaliseCriticas::enviaEmail(const QString& pAssunto, const QString& pMensagem)
{
    // This is the mail switch; when it is off, nothing is sent and nothing is logged.
    if (!m_s.enviaEmail())
        return;
    m_s.depuracao().ModoDepuracao(QStringLiteral("Encaminhamento de análise: ") + pAssunto);
    const ResultadoEnvioCorreio r =
        enviarCorreio(m_s.configuracaoCorreio(), kNomeRemetenteAnalise, pAssunto, pMensagem, m_s.agora());
    // Every outcome is an entry of the log (the mail that went out a notice), none of them
    // with the connection check: the mail server is no database.
    Ocorrencia o{.data = m_s.agora(), .titulo = QStringLiteral("Encaminhamento de análise"), .verificarConexao = false};
    // Only Enviado sets o.tipo; both failure stages keep the value Ocorrencia gives by default.
    switch (r.etapa) {
    case ResultadoEnvioCorreio::Etapa::Enviado:
        o.texto = pAssunto;
        o.mensagem = QStringLiteral("Analise de críticas PDV enviada com sucesso!");
        o.tipo = TipoAvisoDravo;
        break;
    case ResultadoEnvioCorreio::Etapa::Conexao:
        o.texto = QStringLiteral("Falha ao se conectar com o host SMTP");
        break;
    case ResultadoEnvioCorreio::Etapa::Envio:
        o.texto = QStringLiteral("Falha no envio da análise. ") + pAssunto;
        break;
    }
    // Both failure stages share this message and differ only in o.texto. When the exchange itself
    // failed, r.erro has already passed through semSenha.
    if (!r.enviado())
        o.mensagem = QStringLiteral("Erro no encaminhamento de análise de críticas PDV. Erro: ") + r.erro;
    m_s.log().registrar(o);
}

void AnaliseCriticas::btnTesteEnvioClick()
{
    // The test goes through the same path as the daily mail, so the switch, the settings and the
    // log entry are exercised too.
    enviaEmail(QStringLiteral("Teste de envio de analise - Dravo"),
               QStringLiteral("Teste de envio de analise  - Dravo Vexa versao ") + FN_BuscaVersaoExe());
    // The box appears even when the switch is off and nothing was sent, hence the pointer to the
    // log.
    m_s.porta().mensagem({TipoMensagem::Informacao, QStringLiteral("Teste de envio"),
                          QStringLiteral("Teste concluído. Verifique o LOG para certificar o resultado.")});
}

void instalarAnaliseCriticas(QuadroPassos& quadro, Contexto& s)
{
    // A new AnaliseCriticas is built for each cycle, and all its state lives in s, captured by
    // reference. s must therefore outlive the step. The cycle's date is ignored because the day
    // comes from m_s.agora().
    quadro.registrar(PassoCiclo::Criticas, [&s](const QDate&) { AnaliseCriticas(s).envioAnaliseCriticas(); });
}

}  // namespace dravo
