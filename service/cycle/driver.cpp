#include "driver.h"

#include "verificacoes_cupom.h"
#include "service/sales/retorno_frente.h"
#include "service/data/erros.h"
#include "service/finance/bloqueios.h"
#include "service/finance/pagamentos.h"
#include "service/core/registro_ocorrencias.h"
#include "service/core/depuracao.h"
#include "service/core/contexto.h"
#include "service/util/xprocs.h"

namespace dravo {

bool cnpjMarcaLoja100(const QString& cgc)
{
    const QString t = cgc.trimmed();
    return t == QLatin1String("91000000000909") || t == QLatin1String("91000000000707")
           || t == QLatin1String("91000000000808");
}

DriverCiclo::DriverCiclo(Contexto& contexto, const QuadroPassos& quadro, DocumentosCiclo& documentos)
    : m_s(contexto), m_q(quadro), m_d(documentos), m_cursor(contexto)
{
    m_d.definirEtapa([this](const QString& etapa) { m_processo = etapa; });
    m_cursor.cancelamentoVendaCOO = [this](const CupomFrente& c) { return m_q.desfazerCupom(c); };
    m_cursor.atualizaLVfrenteCOO = [this](const CupomFrente& c) { return m_d.atualizaLVfrenteCOO(c); };
    // The kind of payment of the receipt's first finance line (its key is already in the
    // detail sets being loaded).
    m_cursor.TipoFinCupom = [this](const CupomFrente& c) { return RetornaTipoFin(m_s, m_cursor.detalhes().Finaliz, c); };
}

void DriverCiclo::SetSQL()
{
    // The cursor's form asks whether the store has NFC-e terminals: a back-office question,
    // asked with the back-office store.
    m_cursor.SetSQL([this] { return m_d.VerificaNFCE(0, m_s.estado.CodLoja); });
    m_q.ligar();
}

void DriverCiclo::passo(const char* nome, const std::function<void()>& f)
{
    // Each day-level pass on its own: one that fails is recorded and the next still runs.
    try {
        f();
    } catch (const std::exception& e) {
        m_s.log().registrarErroRotina(QString::fromLatin1(nome), false, e);
    }
}

ResumoCiclo DriverCiclo::ExecutaFrenteRetaguarda(int TipoProc, const QDate& DataProc)
{
    ResumoCiclo resumo;
    Depuracao& dep = m_s.depuracao();
    PortaJanela& porta = m_s.porta();
    if (!m_s.estado.vOnline) {
        porta.informacao(QString());
        porta.progresso(0);
        return resumo;
    }
    dep.ModoDepuracao(QStringLiteral("TipoProc %1").arg(TipoProc));
    const FatosSessao::Ciclo ciclo(m_s.fatos());
    // No snapshot of the back office outlives a receipt or the cycle.
    struct LeiturasEncerradas {
        Conexao& c;
        ~LeiturasEncerradas() { c.encerrarLeiturasAvulsas(); }
    } leituras{m_s.DM.gst()};
    m_s.DM.gst().encerrarLeiturasAvulsas();
    passo("executaReprocessosDiarios", [&] { m_q.executar(PassoCiclo::ReprocessosDiarios, DataProc); });

    bool parado = false;
    EstadoCiclo estado;  // the day-opening warnings: once per date (or once for an unreadable stamp) per cycle
    try {
        m_cursor.fechar();
        dep.ModoDepuracao(QStringLiteral("1 DMVexa.CliCupom.Close :") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        if (m_s.lojaAtual() && cnpjMarcaLoja100(m_s.lojaAtual()->cgc))
            ProcessoLoja100Lorvessa(m_s);
        if (m_cursor.consulta().isEmpty())
            SetSQL();
        m_cursor.abrir();
        resumo.lidos = m_cursor.quantidade();
        if (resumo.lidos > 0)
            porta.informacao(QStringLiteral("...Carregando informações..."));
        for (bool ha = m_cursor.primeiro(); ha; ha = m_cursor.proximo()) {
            if (m_s.executaFechamentoAutomatico() || !m_s.estado.vOnline || m_s.paradaPedida()) {
                porta.informacao(QString());
                parado = true;
                resumo.interrompido = true;
                break;
            }
            m_s.DM.gst().encerrarLeiturasAvulsas();
            const CupomFrente c = m_cursor.atual();
            porta.progresso(resumo.lidos > 0 ? (m_cursor.posicao() + 1) * 100 / resumo.lidos : 0);
            switch (processarCupom(c, estado)) {
            case Destino::Transferido: ++resumo.transferidos; break;
            case Destino::Ignorado: ++resumo.ignorados; break;
            case Destino::Retido: ++resumo.retidos; break;
            }
        }
    } catch (const std::exception& e) {
        // The cursor could not be read or moved: the loop ends, the passes still run.
        const QString msg = RegistroOcorrencias::textoExcecao(e);
        dep.ModoDepuracao(QStringLiteral("ExecutaFrenteRetaguarda, Erro na leitura dos cupons: ") + msg);
        m_s.log().registrar({.data = m_s.agora(),
                             .titulo = RegistroOcorrencias::classeExcecao(e),
                             .texto = QStringLiteral("Erro na leitura dos cupons"),
                             .mensagem = msg});
    }
    porta.informacao(QString());
    porta.progresso(0);
    dep.ModoDepuracao(QStringLiteral("FIM - 50"));
    if (parado)
        return resumo;

    const QDate hoje = m_s.agora().date();
    dep.ModoDepuracao(QStringLiteral("21"));
    passo("ProcessaFechamento", [&] { m_q.executar(PassoCiclo::Fechamento, DataProc); });
    dep.ModoDepuracao(QStringLiteral("22"));
    passo("ExecutaMapaResumo", [&] { m_q.executar(PassoCiclo::MapaResumo, DataProc); });
    dep.ModoDepuracao(QStringLiteral("23"));
    dep.ModoDepuracao(QStringLiteral("Antes InsereCfe CodLoja") + m_s.estado.CodLoja.texto());
    passo("InsereCfe", [&] { m_d.InsereCfe(0, m_s.estado.CodLoja, hoje, hoje); });
    dep.ModoDepuracao(QStringLiteral("24"));
    dep.ModoDepuracao(QStringLiteral("Antes ReprocessaCupomSatSemChave"));
    passo("ReprocessaCupomSatSemChave", [&] {
        if (m_d.VerificaNFCE(0, m_s.estado.CodLoja) > 0 || !m_d.VerificaSAT(0, LojaPraxal()))
            m_d.ReprocessaCupomSatSemChave(m_s.estado.CodLoja, hoje, hoje);
    });
    dep.ModoDepuracao(QStringLiteral("25"));
    dep.ModoDepuracao(QStringLiteral("27 - Análise de críticas"));
    passo("envioAnaliseCriticas", [&] { m_q.executar(PassoCiclo::Criticas, DataProc); });
    dep.ModoDepuracao(QStringLiteral("28 - Reprocessos agendados de cupom"));
    passo("executaReprocessoCupomAgendado", [&] { m_q.executar(PassoCiclo::ReprocessosAgendados, DataProc); });
    dep.ModoDepuracao(QStringLiteral("26"));
    // The heartbeat always runs: a cycle that skipped it would let another copy take over.
    m_s.atualizaVerificacao();
    dep.ModoDepuracao(QStringLiteral("FIM - 58"));
    return resumo;
}

// Trace labels of one receipt, in order: "4 - 1" … "4 - 9", "4 - 91" for the checks and
// the steps before the protected part; "5" … "10" for the protected part's steps;
// "FIM - 40" … "FIM - 49" where a receipt leaves the loop ("FIM - 40" … "FIM - 46"
// held or skipped before the protected part, "FIM - 47" already carried, "FIM - 48"
// carried, "FIM - 49" failed); "FIM - 50" … "FIM - 58" and "21" … "28" for the end of
// the loop and the day-level passes.
DriverCiclo::Destino DriverCiclo::processarCupom(const CupomFrente& c, EstadoCiclo& estado)
{
    Depuracao& dep = m_s.depuracao();
    const QDateTime dataCupom(c.dataproc, QTime());
    const int pdv = c.numeroPdv();
    const int numero = c.numeroCupom();
    const auto marcarLido = [&] { return updateCupomLido(m_s, c.nroloja, c.pdv, c.nrocupom, c.dataproc); };
    const auto fim = [&](const char* rotulo, Destino d) {
        dep.ModoDepuracao(QString::fromLatin1(rotulo));
        return d;
    };
    // A skip marks the receipt read; a mark that failed (recorded) leaves it for the next cycle.
    const auto ignorar = [&](const char* rotulo) { return fim(rotulo, marcarLido() ? Destino::Ignorado : Destino::Retido); };
    // The receipt as its steps see it (its store is known in the protected part).
    CupomEmCurso emCurso{c, m_cursor.detalhes(), m_s.estado.CodLoja, 0,
                         [this](const QString& etapa) { m_processo = etapa; }};
    try {
        // Detail sets that could not be read: the receipt waits for the next cycle.
        if (!m_cursor.detalhesCarregados())
            return fim("FIM - 40", Destino::Retido);
        // A date the point of sale wrote that is no date (a zeroed one): none of the
        // receipt's rows can be found nor marked by it; it waits, told, until corrected.
        if (!c.dataproc.isValid()) {
            m_s.log().registrar({.data = m_s.agora(),
                                 .pdv = pdv,
                                 .cupom = numero,
                                 .titulo = QStringLiteral("Data do cupom inválida."),
                                 .texto = QStringLiteral("Esse cupom não vai ser processado até que sua data seja corrigida no Vexa."),
                                 .tipo = TipoErroFrente,
                                 .verificarConexao = false});
            return fim("FIM - 40", Destino::Retido);
        }
        dep.ModoDepuracao(QStringLiteral("4 - 1"));
        // Day not opened: held, warned once per date and cycle. A stamp that cannot be
        // read holds every receipt and is recorded once per cycle.
        QString abertura;
        const std::optional<bool> aberto = lerInicioDeDia(m_s, c.dataproc, &abertura, !estado.aberturaIlegivelRegistrada);
        if (!aberto) {
            estado.aberturaIlegivelRegistrada = true;
            return fim("FIM - 41", Destino::Retido);
        }
        if (!*aberto) {
            if (estado.ultimoAvisoAbertura != c.dataproc) {
                estado.ultimoAvisoAbertura = c.dataproc;
                m_s.log().registrar({.data = dataCupom,
                                     .titulo = QStringLiteral("Início de dia"),
                                     .texto = QStringLiteral("Registro Bloqueado. Inicio de dia não realizado na data do movimento. Data do último início de dia: ") + abertura + QLatin1Char('.'),
                                     .tipo = TipoAvisoDravo,
                                     .verificarConexao = false});
            }
            return fim("FIM - 41", Destino::Retido);
        }
        dep.ModoDepuracao(QStringLiteral("4 - 2"));
        if (!validaCadastroPDV(m_s, c.dataproc, m_s.estado.CodLoja, pdv))
            return ignorar("FIM - 42");
        dep.ModoDepuracao(QStringLiteral("4 - 3"));
        bool falhou = false;
        if (BloqueiaFech(m_s, 0, m_s.estado.CodLoja, c.dataproc, false, &falhou)) {
            m_s.log().registrar({.data = dataCupom,
                                 .pdv = pdv,
                                 .cupom = numero,
                                 .titulo = QStringLiteral("Fechamento de estoque."),
                                 .texto = QStringLiteral("Registro Bloqueado. Data da venda anterior ao último Fechamento de Estoque."),
                                 .tipo = TipoAvisoDravo,
                                 .verificarConexao = false});
            return ignorar("FIM - 43");
        }
        if (falhou)  // a lock that cannot be checked must not let a receipt into a closed period
            return fim("FIM - 43", Destino::Retido);
        dep.ModoDepuracao(QStringLiteral("4 - 4"));
        if (BloqueiaFechMensal(m_s, 2, m_s.estado.CodLoja, UltimoDiaMes(c.dataproc), &falhou)) {
            m_s.log().registrar({.data = dataCupom,
                                 .pdv = pdv,
                                 .cupom = numero,
                                 .titulo = QStringLiteral("Fechamento financeiro."),
                                 .texto = QStringLiteral("Registro Bloqueado. Data da venda anterior ao último Fechamento Financeiro."),
                                 .tipo = TipoAvisoDravo,
                                 .verificarConexao = false});
            return ignorar("FIM - 44");
        }
        if (falhou)
            return fim("FIM - 44", Destino::Retido);
        dep.ModoDepuracao(QStringLiteral("4 - 5"));
        if (numero == 0) {
            m_s.log().registrar({.data = dataCupom,
                                 .pdv = pdv,
                                 .cupom = numero,
                                 .titulo = QStringLiteral("Cupom Nº0 Encontrado."),
                                 .texto = QStringLiteral("Esse cupom não vai ser processado."),
                                 .tipo = TipoErroFrente,
                                 .verificarConexao = false});
            return ignorar("FIM - 45");
        }
        dep.ModoDepuracao(QStringLiteral("4 - 6"));
        if (m_d.validaCfeDuplicado(c)) {
            const bool marcado = marcarLido();
            const QString serie = c.CHAVE_NFE.mid(22, m_d.FN_SAT_NFCE_NumSerie());
            m_s.log().registrar({.data = dataCupom,
                                 .pdv = pdv,
                                 .cupom = numero,
                                 .titulo = QStringLiteral("CFE já existente"),
                                 .texto = QStringLiteral("O CFE ") + c.NUMERO_NFE + QStringLiteral(" ja existe no banco de dados para esta loja nesta data e neste SAT. Numero de série do Aparelho: ") + serie,
                                 .mensagem = QStringLiteral("O cupom não será lido."),
                                 .tipo = TipoAvisoDravo,
                                 .verificarConexao = false});
            return fim("FIM - 46", marcado ? Destino::Ignorado : Destino::Retido);
        }
        emCurso.lote = m_s.pedidos().loteDoCupom(m_s, c);
        m_q.iniciarCupom(emCurso);
        dep.ModoDepuracao(QStringLiteral("4 - 7"));
        if (c.tipooperacao == 6) {
            m_processo = QStringLiteral("PROCESSANDO TROCA DE PAGAMENTO!");
            if (!m_q.executar(PassoCupom::TrocaPagamento, emCurso))
                return fim("FIM - 49", Destino::Retido);
        }
        dep.ModoDepuracao(QStringLiteral("4 - 8"));
        m_processo = QStringLiteral("PROCESSANDO CUPOM FINALIZADORAS!");
        if (emCurso.lote <= 0 && !m_q.executar(PassoCupom::Finalizadoras, emCurso))
            return fim("FIM - 49", Destino::Retido);
        dep.ModoDepuracao(QStringLiteral("4 - 9"));
        if (const QString usuario = m_s.DM.dialeto().comandoUsuarioOnline(); !usuario.isEmpty())
            m_s.DM.gst().executar(usuario);
        dep.ModoDepuracao(QStringLiteral("4 - 91"));
    } catch (const ErroRegistrado&) {
        // Recorded where it happened (a look-up that could not answer); the receipt waits.
        return fim("FIM - 49", Destino::Retido);
    } catch (const std::exception& e) {
        // A failure before the protected part leaves this receipt unread; the loop goes on.
        const QString msg = RegistroOcorrencias::textoExcecao(e);
        dep.ModoDepuracao(QStringLiteral("ExecutaFrenteRetaguarda, Erro na leitura dos cupons: ") + msg);
        m_s.log().registrar({.data = m_s.agora(),
                             .pdv = pdv,
                             .cupom = numero,
                             .titulo = RegistroOcorrencias::classeExcecao(e),
                             .texto = QStringLiteral("Erro na leitura dos cupons"),
                             .mensagem = msg});
        return fim("FIM - 49", Destino::Retido);
    }

    // The protected part.
    try {
        dep.ModoDepuracao(QStringLiteral("5"));
        m_processo = QStringLiteral("PROCESSANDO RECEBIMENTO!");
        if (!m_q.executar(PassoCupom::Recebimento, emCurso))
            return fim("FIM - 49", Destino::Retido);
        emCurso.loja = m_s.pedidos().lojaDoCupom(m_s, c);
        const LojaPraxal loja = emCurso.loja;
        dep.ModoDepuracao(QStringLiteral("6"));
        m_processo = QStringLiteral("PESQUISANDO CUPONS JÁ PROCESSADOS!");
        const std::optional<bool> jaExiste = m_d.existeTabSeqCupom(c);
        if (!jaExiste)  // cannot be told: held, never marked read on a guess
            return fim("FIM - 49", Destino::Retido);
        if (*jaExiste && m_s.estado.CodLoja != LojaPraxal(100)) {
            dep.ModoDepuracao(QStringLiteral("1- existeTabSeqCupom :") + c.NUMERO_NFE);
            if (!c.NUMERO_NFE.isEmpty() && c.NUMERO_NFE != QLatin1String("0")) {
                dep.ModoDepuracao(QStringLiteral("2- existeTabSeqCupom :") + c.NUMERO_NFE);
                const int quantidade = m_d.QryVerificaCfeExiste(c, loja);
                dep.ModoDepuracao(QStringLiteral("2- existeTabSeqCupom :") + QString::number(quantidade));
                if (quantidade <= 0) {
                    // The receipt came back with a new document number: its row is added.
                    dep.ModoDepuracao(QStringLiteral("3- existeTabSeqCupom :") + QString::number(quantidade));
                    const bool gravado = m_d.insereTabSeqCupom(c, c.CHAVE_NFE, c.NUMERO_NFE);
                    dep.ModoDepuracao(QStringLiteral("4- existeTabSeqCupom :") + QString::number(quantidade));
                    if (!gravado)
                        return fim("FIM - 49", Destino::Retido);
                }
            }
            m_s.porta().informacao(c.nrocupom + QStringLiteral(" PDV: ") + c.pdv
                                   + QStringLiteral(", Cupom já processado. Atualizando no Vexa como já processado..."));
            // Carried already: its payment lines are marked with it (they may be what a
            // stop before the end of the earlier reading left unmarked).
            const bool marcado = marcaCupomCarregadoLido(m_s, c.nroloja, c.pdv, c.nrocupom, c.dataproc);
            m_s.porta().informacao(QString());
            return fim("FIM - 47", marcado ? Destino::Ignorado : Destino::Retido);
        }
        dep.ModoDepuracao(QStringLiteral("7"));
        verificaTabLogVenda(m_s, c.dataproc);
        const int status = c.STATUS_CFE.trimmed().toInt();
        // A receipt whose own document is cancelled or voided is cancelled as itself and
        // moves nothing: no items, no receivables, no treasury.
        const bool documentoCancelado = status == 2 || status == 3 || status == 4;
        dep.ModoDepuracao(QStringLiteral("8"));
        if (c.tipooperacao == 12 || (c.cupcancel != 0 && c.cupcancel == numero) || documentoCancelado) {
            dep.ModoDepuracao(QStringLiteral("Antes Cancelar Cupom -") + c.STATUS_CFE);
            if (!m_q.executar(PassoCupom::Cancelamento, emCurso))
                return fim("FIM - 49", Destino::Retido);  // recorded there; read again next cycle
        }
        if (!documentoCancelado) {
            const bool semLote = emCurso.lote <= 0;
            dep.ModoDepuracao(QStringLiteral("9"));
            m_processo = QStringLiteral("PROCESSANDO ITENS!");
            if (!m_q.executar(PassoCupom::Itens, emCurso))
                return fim("FIM - 49", Destino::Retido);
            dep.ModoDepuracao(QStringLiteral("10"));
            m_processo = QStringLiteral("PROCESSANDO FINANCEIRO!");
            if (!m_q.executar(semLote ? PassoCupom::Financeiro : PassoCupom::FinanceiroEmLote, emCurso))
                return fim("FIM - 49", Destino::Retido);
            m_processo = QStringLiteral("PROCESSANDO TESOURARIA!");
            if (semLote && !m_q.executar(PassoCupom::Tesouraria, emCurso))
                return fim("FIM - 49", Destino::Retido);
        }
        dep.ModoDepuracao(QStringLiteral("ExecutaFrenteRetaguarda: Atualização de flag LV e inserção na TAB_SEQ_CUPOM"));
        const auto [chave, numeroNfe] = m_d.documentoDoCupom(c);
        if (!m_d.insereTabSeqCupom(c, chave, numeroNfe))
            return fim("FIM - 49", Destino::Retido);  // recorded there; the receipt stays unread
        m_d.InsereCfe(0, m_s.estado.CodLoja, c.dataproc, c.dataproc);
        return fim("FIM - 48", Destino::Transferido);
    } catch (const ErroRegistrado&) {
        // Recorded where it happened; the receipt waits for the next cycle.
        return fim("FIM - 49", Destino::Retido);
    } catch (const std::exception& e) {
        const QString msg = RegistroOcorrencias::textoExcecao(e);
        // The back office refusing a conferred treasury: expected, not recorded; the
        // receipt stays unread and is offered again.
        if (!contemMarcador(msg, u"inserir, tesouraria") && !contemMarcador(msg, u"tesouraria já conferida"))
            m_s.log().registrar({.data = dataCupom,
                                 .pdv = pdv,
                                 .cupom = numero,
                                 .titulo = RegistroOcorrencias::classeExcecao(e),
                                 .texto = m_processo,
                                 .mensagem = msg});
        return fim("FIM - 49", Destino::Retido);
    }
}

}  // namespace dravo
