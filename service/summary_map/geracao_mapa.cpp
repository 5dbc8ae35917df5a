#include "geracao_mapa.h"

#include "mapa_resumo.h"

#include "service/core/contexto.h"
#include "service/core/depuracao.h"
#include "service/core/quadro_passos.h"
#include "service/core/registro_ocorrencias.h"
#include "service/data/conexao.h"
#include "service/data/consulta_preparada.h"
#include "service/data/erros.h"
#include "service/util/xprocs.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace dravo {

namespace {

// The unread day closings of the store, at least ten minutes old, in day order.
const QString kSelecaoEcf = QStringLiteral(
    "SELECT ecf.nroloja AS cod_loja, ecf.dataproc AS dta_lancamento, ecf.Pdv AS num_pdv, "
    "ecf.Reducoes AS num_reducao_z, ecf.Oper_Inicial AS num_cup_inicial, ecf.Oper_final AS num_cup_final, "
    "ecf.GtInicial AS val_gt_inicial, ecf.GtFinal AS val_gt_final, (ecf.GtFinal - ecf.GtInicial) AS val_venda_bruta, "
    "ecf.CancelFinal AS val_cancelamto, ecf.DescFinal AS val_descontos, ecf.SubsTrib AS val_substituicao, "
    "ecf.Isentas AS val_isento, ecf.lvretaguarda AS lvretaguarda, ecf.reinicios AS num_cro "
    "FROM ecf WHERE ecf.lvretaguarda = 0 and ecf.dataproc > '0000-00-00' and ecf.nroloja = :nroloja "
    "and ecf.nroloja <> 100 "
    "and date_add( CAST(CONCAT_WS(' ',ecf.dataproc,ecf.HoraMinSeg) as DATETIME) , interval 10 minute) <= now() "
    "ORDER BY ecf.Dataproc, ecf.Pdv");

// Counts the finished receipts of the terminal's day that are still unread; a count above zero
// makes a SAT or NFC-e terminal wait.
const QString kQuantNaoLidos = QStringLiteral(
    "select CAST(coalesce(COUNT(*),0) as DECIMAL) as QUANT from cupom where cupom.lvretaguarda = 0 and "
    "cupom.FlagFimCupom = 1 and cupom.nroloja = :PLOJA and cupom.pdv = :PPDV and cupom.dataproc = :PDATA");

// Keyed by the terminal text, the day and the state's CodLojaVexa, not by the row's own store
// column.
const QString kMarcaEcfLido = QStringLiteral(
    "update ecf set ecf.lvretaguarda = 1 where ecf.Pdv = :pdv and ecf.DataProc = :dataproc and ecf.nroloja = :codloja");

// Column 1 is the value BuscaValorTributacaoMapaResumo returns; only the first matching row is
// read.
const QString kTribEcf = QStringLiteral(
    "SELECT tribecf.codtrib AS tipo_finalizadora, tribecf.valor FROM tribecf WHERE tribecf.nroloja = :codloja AND "
    "tribecf.dataproc  = :dataproc AND tribecf.pdv       = :pdv AND tribecf.codtrib    = :tipofinalizadora");

// The items' tax of the terminal's day (summed as a number of the back office, not as a
// single-precision float).
const QString kImpostoItens = QStringLiteral(
    "SELECT SUM(ROUND(val_deb_icms_fisc, 2)) AS VAL_IMPOSTO FROM tab_produto_pdv WHERE DTA_SAIDA = :PDATA AND "
    "num_pdv = :PPDV AND COD_LOJA = :PLOJA AND tipo_ind_3_11 = 0");

// VAL_BC_ICMS_9 is always written as 0 because only slots 0 to 8 are bound, and the caller binds
// COD_MR to 0.
const QString kInsereMapa = QStringLiteral(
    "INSERT INTO TAB_MR (COD_LOJA, DTA_LANCAMENTO, NUM_PDV, NUM_REDUCAO_Z, COD_MR, NUM_CUP_INICIAL, NUM_CUP_FINAL, "
    "VAL_GT_INICIAL, VAL_GT_FINAL, VAL_VENDA_BRUTA, VAL_DESCONTOS, VAL_CANCELAMTO, VAL_SUBSTITUICAO, VAL_ISENTO, "
    "VAL_BC_ICMS_0, VAL_BC_ICMS_1, VAL_BC_ICMS_2, VAL_BC_ICMS_3, VAL_BC_ICMS_4, VAL_BC_ICMS_5, VAL_BC_ICMS_6, "
    "VAL_BC_ICMS_7, VAL_BC_ICMS_8, VAL_BC_ICMS_9, VAL_IMPOSTO, NUM_CRO, VAL_NAO_TRIBUT) VALUES (:COD_LOJA, "
    ":DTA_LANCAMENTO, :NUM_PDV, :NUM_REDUCAO_Z, :COD_MR, :NUM_CUP_INICIAL, :NUM_CUP_FINAL, :VAL_GT_INICIAL, "
    ":VAL_GT_FINAL, :VAL_VENDA_BRUTA, :VAL_DESCONTOS, :VAL_CANCELAMTO, :VAL_SUBSTITUICAO, :VAL_ISENTO, "
    ":VAL_BC_ICMS_0, :VAL_BC_ICMS_1, :VAL_BC_ICMS_2, :VAL_BC_ICMS_3, :VAL_BC_ICMS_4, :VAL_BC_ICMS_5, "
    ":VAL_BC_ICMS_6, :VAL_BC_ICMS_7, :VAL_BC_ICMS_8, 0, :VAL_IMPOSTO, :NUM_CRO, :VAL_NAO_TRIBUT)");

// Money of the ecf row: cents.
double centavos(const QVariant& v) { return fltRound(2, v.toDouble() / 100.0); }

// Folds line breaks into spaces so a message fits one log line, then ends it with CRLF. For
// example, "a\r\nb" becomes "a b" plus CRLF. The pair is replaced before the lone characters so it
// yields one space rather than two.
QString mensagemUmaLinha(QString m)
{
    m.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    m.replace(QLatin1Char('\r'), QLatin1Char(' '));
    m.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return m + QStringLiteral("\r\n");
}

// The rate of a point-of-sale rate text ("18.00" is 18), read without the machine's locale.
std::optional<double> aliquotaDoTexto(const QString& texto)
{
    bool ok = false;
    // A text the C locale cannot read, such as "18,00", gives nullopt, and tratarLinha then skips
    // that slot.
    const double v = QLocale::c().toDouble(texto.trimmed(), &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

}  // namespace

// One unread day closing as the selection delivers it.
struct GeracaoMapaResumo::LinhaEcf {
    // The point of sale's store number, used for the receipt count, for the 0 and 100 check, and
    // as the map's store only when no back office store is defined.
    LojaVexa cod_loja;
    QDate dia;
    // The terminal as text, as the point-of-sale tables key it. pdv is its trimmed integer form,
    // and text that is not a number gives 0.
    QString num_pdv;
    int pdv = 0;
    int num_reducao_z = 0, num_cup_inicial = 0, num_cup_final = 0, num_cro = 0;
    double val_gt_inicial = 0, val_gt_final = 0, val_venda_bruta = 0, val_cancelamto = 0, val_descontos = 0;
};

// For each rate whose slot x is in 0..8, slot x takes the code and the rate text. A -1 code marks
// every slot that is still empty, and a later rate with a real slot overwrites that -1. Example:
// "18.00" on slot 2, then "7.00" on -1, leaves slot 2 at 2 and the other eight at -1. A third rate
// on slot 4 then turns slot 4 into 4. Codes of 9 and above, or below -1, change nothing.
FaixasMapa FaixasMapa::de(const QList<QString>& aliquotas, const std::function<int(const QString&)>& slotDaAliquota,
                          const std::function<void(const QString&)>& rastro)
{
    FaixasMapa f;
    for (const QString& aliquota : aliquotas) {
        const int codigo = slotDaAliquota(aliquota);
        // The trace receives one line per rate plus nine lines for its slot tests.
        if (rastro)
            rastro(QStringLiteral("1 - CliMRTribCalcFields CliTributacoespercentual.AsString") + aliquota
                   + QStringLiteral(" valor ") + QString::number(codigo));
        for (int x = 0; x < 9; ++x) {
            if (codigo == x) {
                f.codigo[x] = codigo;
                f.aliquota[x] = aliquota;
            } else if (codigo == -1 && !f.codigo[x]) {
                f.codigo[x] = -1;
            }
            if (rastro)
                rastro(QStringLiteral("2 - CliMRTribCalcFields X") + QString::number(x) + QStringLiteral(" valor ")
                       + QString::number(codigo));
        }
    }
    // Set only when every rate was placed; an exception from slotDaAliquota leaves the function
    // before this line.
    f.carregadas = true;
    return f;
}

bool FaixasMapa::vazias() const
{
    // Slots holding -1 do not count, so a table where no rate had a slot reads as empty and is
    // loaded again before the next map.
    return std::none_of(codigo.begin(), codigo.end(), [](const std::optional<int>& c) { return c && *c >= 0; });
}

GeracaoMapaResumo::GeracaoMapaResumo(Contexto& s, ConsultasMapa consultas) : m_s(s), m_c(std::move(consultas)) {}

void GeracaoMapaResumo::configurarMapaResumo()
{
    // The slots come from the point-of-sale rates whatever the day closings hold; a read
    // that failed leaves them to be loaded before the first map.
    m_faixas = {};
    try {
        Depuracao& dep = m_s.depuracao();
        m_faixas = FaixasMapa::de(
            m_c.aliquotasFrente(), [this](const QString& a) { return BuscaCodBCMR(m_s, a); },
            [&dep](const QString& t) { dep.ModoDepuracao(t); });
    } catch (const std::exception& e) {
        // The assignment in the try did not complete, so the slots stay cleared with carregadas
        // false, and carregarFaixasSeVazias retries before the next map.
        m_faixas = {};
        m_s.log().registrarErroRotina(QStringLiteral("configurarMapaResumo"), false, e);
    }
}

void GeracaoMapaResumo::carregarFaixasSeVazias()
{
    // Reloads when the last read failed or found no slot. Once slots are loaded, the rates are not
    // read again here.
    if (!m_faixas.carregadas || m_faixas.vazias())
        configurarMapaResumo();
}

std::optional<double> GeracaoMapaResumo::BuscaValorTributacaoMapaResumo(LojaVexa /*NroLoja*/, const QString& Pdv,
                                                                        const QString& tipofinalizadora,
                                                                        const QDateTime& DataProc)
{
    try {
        // The store comes from estado.CodLojaVexa, not from NroLoja. The query returned by mantida
        // is held by reference and reused on every call, so its result is ended with finish before
        // returning.
        QSqlQuery& q = m_s.DMVexa.vexa().mantida(kTribEcf).executar({{QStringLiteral(":codloja"), m_s.estado.CodLojaVexa},
                                                                    {QStringLiteral(":dataproc"), DataProc.date()},
                                                                    {QStringLiteral(":pdv"), Pdv},
                                                                    {QStringLiteral(":tipofinalizadora"), tipofinalizadora}});
        // No row gives 0, which is kept apart from nullopt, the result of a failed read.
        const double valor = q.next() ? q.value(1).toDouble() : 0.0;
        q.finish();
        return valor;
    } catch (const std::exception& e) {
        m_s.log().registrar({.data = m_s.agora(),
                             .titulo = QStringLiteral("BuscaValorTributacaoMapaResumo"),
                             .texto = QStringLiteral("Erro na function BuscaValorTributacaoMapaResumo"),
                             .mensagem = QStringLiteral("Erro : ") + RegistroOcorrencias::textoExcecao(e)});
        return std::nullopt;
    }
}

// Either returns true or raises. The update runs in its own transaction on the point-of-sale
// connection and is confirmed before returning.
bool GeracaoMapaResumo::marcarLido(const LinhaEcf& l)
{
    Conexao& vexa = m_s.DMVexa.vexa();
    Transacao tr(vexa);
    vexa.mantida(kMarcaEcfLido).executar({{QStringLiteral(":pdv"), l.num_pdv},
                                          {QStringLiteral(":dataproc"), l.dia},
                                          {QStringLiteral(":codloja"), m_s.estado.CodLojaVexa}});
    tr.confirmar();
    return true;
}

void GeracaoMapaResumo::ExecutaMapaResumo(int /*TipoProc*/, const QDateTime& /*DataProc*/)
{
    Depuracao& dep = m_s.depuracao();
    PortaJanela& porta = m_s.porta();
    const auto traco = [&dep](const QString& t) { dep.ModoDepuracao(QStringLiteral(" ExecutaMapaResumo - ") + t); };
    QList<LinhaEcf> linhas;
    try {
        traco(QStringLiteral("1"));
        // All rows are collected into linhas before any is handled, so no per-row query runs while
        // the selection is being walked.
        QSqlQuery q = m_s.DMVexa.vexa().executar(kSelecaoEcf, {{QStringLiteral(":nroloja"), m_s.estado.CodLojaVexa}});
        while (q.next()) {
            const QSqlRecord r = q.record();
            LinhaEcf l;
            l.cod_loja = LojaVexa(r.value(QStringLiteral("cod_loja")).toInt());
            l.dia = r.value(QStringLiteral("dta_lancamento")).toDate();
            l.num_pdv = r.value(QStringLiteral("num_pdv")).toString();
            l.pdv = l.num_pdv.trimmed().toInt();
            l.num_reducao_z = r.value(QStringLiteral("num_reducao_z")).toInt();
            l.num_cup_inicial = r.value(QStringLiteral("num_cup_inicial")).toInt();
            l.num_cup_final = r.value(QStringLiteral("num_cup_final")).toInt();
            // Each money column is divided by 100 and rounded to two places; a stored 123456
            // becomes 1234.56.
            l.val_gt_inicial = centavos(r.value(QStringLiteral("val_gt_inicial")));
            l.val_gt_final = centavos(r.value(QStringLiteral("val_gt_final")));
            l.val_venda_bruta = centavos(r.value(QStringLiteral("val_venda_bruta")));
            l.val_cancelamto = centavos(r.value(QStringLiteral("val_cancelamto")));
            l.val_descontos = centavos(r.value(QStringLiteral("val_descontos")));
            l.num_cro = r.value(QStringLiteral("num_cro")).toInt();
            linhas.append(l);
        }
        traco(QStringLiteral("2"));
    } catch (const std::exception& e) {
        // The day closings could not be read: recorded once, the cycle's other passes go on.
        m_s.log().registrarErroRotina(QStringLiteral("ExecutaMapaResumo"), false, e);
        return;
    }

    const int total = static_cast<int>(linhas.size());
    for (int i = 0; i < total; ++i) {
        traco(QStringLiteral("3"));
        // Checked before each row, so rows still left when executaFechamentoAutomatico turns true
        // stay unread for a later pass.
        if (m_s.executaFechamentoAutomatico())
            break;
        // Starts as Fim, so an exception from tratarLinha ends the pass after it is recorded. Lido
        // and Espera both move on to the next row.
        Desfecho d = Desfecho::Fim;
        try {
            d = tratarLinha(linhas[i], i + 1, total);
        } catch (const std::exception& e) {
            // Anything not foreseen below: recorded once, the row stays unread.
            m_s.log().registrarErroRotina(QStringLiteral("ExecutaMapaResumo"), false, e);
        }
        if (d == Desfecho::Fim)
            break;
    }
    traco(QStringLiteral("33"));
    // The status line and progress are cleared only when there was at least one row to show.
    if (total > 0) {
        porta.informacao(QString());
        porta.progresso(0);
    }
}

// Returns Lido once the row is marked read (or the marking was tried), Espera to leave it unread
// and go on, or Fim to leave it unread and end the pass. Only the early exits and a written or
// finally refused map lead to marking.
GeracaoMapaResumo::Desfecho GeracaoMapaResumo::tratarLinha(const LinhaEcf& l, int posicao, int total)
{
    Depuracao& dep = m_s.depuracao();
    const auto traco = [&dep](const QString& t) { dep.ModoDepuracao(QStringLiteral(" ExecutaMapaResumo - ") + t); };
    const QDateTime diaHora(l.dia, QTime(0, 0));
    // The store of the terminal checks and of the map: the one served, or the point of
    // sale's number where none is identified.
    const LojaPraxal loja = m_s.estado.CodLoja.definida() ? m_s.estado.CodLoja : LojaPraxal(l.cod_loja.valor());
    // A marking that failed is told by the caller; the row is offered again next cycle.
    const auto marcar = [&](bool registrarFalha) {
        try {
            return marcarLido(l);
        } catch (const std::exception& e) {
            if (registrarFalha)
                m_s.log().registrar({.data = diaHora,
                                     .pdv = l.pdv,
                                     .titulo = QStringLiteral("ERRO MAPA RESUMO"),
                                     .texto = QStringLiteral("ATUALIZANDO TABELA NO Vexa..."),
                                     .mensagem = RegistroOcorrencias::classeExcecao(e) + QStringLiteral(" Mensagem: ")
                                                 + RegistroOcorrencias::textoExcecao(e)});
            return false;
        }
    };
    // A value that could not be read (recorded where it failed): the row stays unread and
    // the pass ends.
    const auto pendente = [] { return Desfecho::Fim; };

    traco(QStringLiteral("4"));
    // An unregistered terminal gets no map, and its row is marked read without a record of its
    // own; terminalCadastrado reports the terminal.
    if (!m_c.terminalCadastrado(l.dia, loja, l.pdv)) {
        traco(QStringLiteral("5"));
        marcar(false);
        return Desfecho::Lido;
    }

    traco(QStringLiteral("10"));
    std::optional<int> quantidade;
    try {
        const QString pdvTexto = l.num_pdv;
        dep.ModoDepuracao(QStringLiteral("ExecutaMapaResumo : 10/1, Parametros do select - ") + QStringLiteral("\n Param : PLOJA - Valor : ")
                          + l.cod_loja.texto() + QStringLiteral("\n Param : PPDV - Valor : ") + pdvTexto
                          + QStringLiteral("\n Param : PDATA - Valor : ") + l.dia.toString(QStringLiteral("dd/MM/yyyy")));
        QSqlQuery& q = m_s.DMVexa.vexa().mantida(kQuantNaoLidos).executar({{QStringLiteral(":PLOJA"), l.cod_loja},
                                                                           {QStringLiteral(":PPDV"), pdvTexto},
                                                                           {QStringLiteral(":PDATA"), l.dia}});
        // If the count raises, quantidade stays nullopt. That matters only for SAT or NFC-e
        // terminals below, which then end the pass.
        quantidade = q.next() ? q.value(0).toInt() : 0;
        q.finish();
        traco(QStringLiteral("11 - Quantidade de cupons sem leitura: ") + QString::number(*quantidade));
    } catch (const std::exception& e) {
        const QString m = QStringLiteral("Erro : ") + RegistroOcorrencias::textoExcecao(e);
        m_s.log().registrar({.data = m_s.agora(), .titulo = QStringLiteral("3-ERRO"), .texto = m, .mensagem = m, .instrucao = m});
    }

    traco(QStringLiteral("13"));
    // VerificaSAT true means no SAT equipment, so a fiscal printer is a terminal with no SAT and
    // no matching NFC-e terminal; only the others wait on receipts.
    const bool impressoraFiscal = m_c.VerificaSAT(l.pdv, loja) && m_c.VerificaNFCE(l.pdv, loja) < 1;
    if (!impressoraFiscal) {
        // A SAT or NFC-e terminal waits for its day's receipts (and for a count that can be told).
        if (!quantidade)
            return pendente();
        if (*quantidade >= 1) {
            traco(QStringLiteral("14"));
            return Desfecho::Espera;
        }
    }

    traco(QStringLiteral("15"));
    // Stores 0 and 100 are never mapped; their rows are only marked read. The selection already
    // excludes 100.
    if (l.cod_loja.valor() == 0 || l.cod_loja.valor() == 100) {
        marcar(false);
        return Desfecho::Lido;
    }

    traco(QStringLiteral("20"));
    // Row 3 of 8 shows "003/008" and sets progress to 3 * 100 / 8 = 37.
    m_s.porta().informacao(strPadZeroL(QString::number(posicao), 3) + QLatin1Char('/') + strPadZeroL(QString::number(total), 3)
                           + QStringLiteral(". Incluindo Mapa Resumo. ECF: ") + l.num_pdv + QStringLiteral("..."));
    m_s.porta().progresso(total > 0 ? posicao * 100 / total : 0);

    // The values first: a map is written only with every value read.
    traco(QStringLiteral("24"));
    carregarFaixasSeVazias();
    // Read before the slot loop, so a failure ends the pass before any tribecf lookup.
    const std::optional<int> trunca = m_c.truncaArredonda(l.pdv, loja);
    if (!trunca)
        return pendente();
    std::array<double, 9> bases{};
    long double icmsCalculado = 0;
    // Slot n feeds VAL_BC_ICMS_n. A slot keeps base 0 when it has no code, holds -1, has no rate
    // text, or has a rate the C locale cannot read.
    for (int n = 0; n < 9; ++n) {
        const std::optional<int>& codigo = m_faixas.codigo[n];
        const QString& aliquotaTexto = m_faixas.aliquota[n];
        dep.ModoDepuracao(QStringLiteral(" ExecutaMapaResumo - 30 ix") + (codigo ? QString::number(*codigo) : QString())
                          + QStringLiteral(" -> ") + aliquotaTexto + QStringLiteral(" X ") + QString::number(n)
                          + QStringLiteral(" -> ") + aliquotaTexto);
        if (!codigo || *codigo < 0 || aliquotaTexto.isEmpty())
            continue;
        const std::optional<double> aliquota = aliquotaDoTexto(aliquotaTexto);
        if (!aliquota)
            continue;
        // nullopt ends the pass with the row unread. An empty code, meaning no match, is still
        // passed on to the tribecf lookup.
        const std::optional<QString> tipo = m_c.tipoDaAliquota(*aliquota);
        if (!tipo)
            return pendente();
        const std::optional<double> base = BuscaValorTributacaoMapaResumo(l.cod_loja, l.num_pdv, *tipo, diaHora);
        if (!base)
            return pendente();
        bases[n] = *base;
        const double icms = CalculaICMS(0, false, *trunca != 0, 0, *aliquota, *base);
        // Each slot's ICMS is summed unrounded in long double and rounded to two places only once,
        // after the loop.
        icmsCalculado += icms;
        QString semPontos = aliquotaTexto;
        semPontos.remove(QLatin1Char('.'));
        dep.ModoDepuracao((*trunca != 0 ? QStringLiteral("Imposto MR ECF (Trunca) - ICMS: ")
                                        : QStringLiteral("Imposto MR ECF (Arredonda) - ICMS: "))
                          + semPontos + QStringLiteral(" Total tributacao: ") + QString::number(*base, 'f', 2)
                          + QStringLiteral(" Total Imposto: ") + QString::number(fltRound(2, icms), 'f', 2));
    }
    const auto valorCodigo = [&](const char* codigo) {
        return BuscaValorTributacaoMapaResumo(l.cod_loja, l.num_pdv, QString::fromLatin1(codigo), diaHora);
    };
    const std::optional<double> substituicao = valorCodigo("F");
    const std::optional<double> isento = substituicao ? valorCodigo("I") : std::nullopt;
    const std::optional<double> naoTributado = isento ? valorCodigo("N") : std::nullopt;
    if (!naoTributado)
        return pendente();

    traco(QStringLiteral("31"));
    double imposto = fltRound(2, static_cast<double>(icmsCalculado));
    // For SAT or NFC-e terminals, the summed item tax replaces the computed ICMS when it is above
    // 0; a sum of 0 or no row keeps the computed value. A fiscal printer always keeps the computed
    // ICMS.
    if (!impressoraFiscal) {
        try {
            QSqlQuery& q = m_s.DM.gst().mantida(kImpostoItens).executar({{QStringLiteral(":PDATA"), l.dia},
                                                                        {QStringLiteral(":PPDV"), l.pdv},
                                                                        {QStringLiteral(":PLOJA"), loja}});
            const double itens = q.next() ? q.value(0).toDouble() : 0.0;
            q.finish();
            if (itens > 0)
                imposto = fltRound(2, itens);
        } catch (const std::exception& e) {
            m_s.log().registrar({.data = diaHora,
                                 .pdv = l.pdv,
                                 .titulo = QStringLiteral("ERRO AO CALCULAR IMPOSTO MAPA RESUMO..."),
                                 .texto = QStringLiteral("INCLUINDO MAPA RESUMO..."),
                                 .mensagem = QStringLiteral(" Mensagem de Erro : ") + RegistroOcorrencias::textoExcecao(e)});
            return pendente();
        }
    }

    traco(QStringLiteral("32"));
    Conexao& gst = m_s.DM.gst();
    try {
        // The insert runs in its own transaction on the back office, and nothing is confirmed if
        // it raises.
        Transacao tr(gst);
        QList<ParametroSql> p{{QStringLiteral(":COD_LOJA"), loja},
                              {QStringLiteral(":DTA_LANCAMENTO"), l.dia},
                              {QStringLiteral(":NUM_PDV"), l.pdv},
                              {QStringLiteral(":NUM_REDUCAO_Z"), l.num_reducao_z},
                              {QStringLiteral(":COD_MR"), 0},
                              {QStringLiteral(":NUM_CUP_INICIAL"), l.num_cup_inicial},
                              {QStringLiteral(":NUM_CUP_FINAL"), l.num_cup_final},
                              {QStringLiteral(":VAL_GT_INICIAL"), l.val_gt_inicial},
                              {QStringLiteral(":VAL_GT_FINAL"), l.val_gt_final},
                              {QStringLiteral(":VAL_VENDA_BRUTA"), l.val_venda_bruta},
                              {QStringLiteral(":VAL_DESCONTOS"), l.val_descontos},
                              {QStringLiteral(":VAL_CANCELAMTO"), l.val_cancelamto},
                              {QStringLiteral(":VAL_SUBSTITUICAO"), fltRound(2, *substituicao)},
                              {QStringLiteral(":VAL_ISENTO"), fltRound(2, *isento)}};
        for (int n = 0; n < 9; ++n)
            p.append({QStringLiteral(":VAL_BC_ICMS_") + QString::number(n), fltRound(2, bases[n])});
        p.append({QStringLiteral(":VAL_IMPOSTO"), imposto});
        p.append({QStringLiteral(":NUM_CRO"), l.num_cro});
        p.append({QStringLiteral(":VAL_NAO_TRIBUT"), fltRound(2, *naoTributado)});
        gst.executar(kInsereMapa, p);
        tr.confirmar();
    } catch (const std::exception& e) {
        // The message decides whether a refusal is final. The fiscal-control marker, or a text
        // containing "existe" or "CONFERID" (matched case-sensitively), falls through to marking
        // the row read; any other failure leaves the row unread and ends the pass.
        const QString msg = RegistroOcorrencias::textoExcecao(e);
        // The message is upper-cased here, so the fiscal-control marker matches in any case; it is
        // recorded with tipo 1 and without a connection check.
        if (msg.toUpper().contains(QLatin1String("EXC_NAO_TEM_CONTROLE_FISCAL"))) {
            m_s.log().registrar({.data = diaHora,
                                 .pdv = l.pdv,
                                 .titulo = QStringLiteral("CONTROLE FISCAL NÃO EXISTE..."),
                                 .texto = QStringLiteral("INCLUINDO MAPA RESUMO..."),
                                 .mensagem = QStringLiteral("Não existe controle Fiscal para a loja ") + l.cod_loja.texto(),
                                 .tipo = 1,
                                 .verificarConexao = false});
        } else if (!msg.contains(QLatin1String("existe")) && !msg.contains(QLatin1String("CONFERID"))) {
            // A failure that may pass (connection, lock conflict): the row stays unread and
            // the map is written by a later cycle (the back office refuses a second one).
            m_s.log().registrar({.data = diaHora,
                                 .pdv = l.pdv,
                                 .titulo = QStringLiteral("ERRO AO INSERIR MAPA RESUMO..."),
                                 .texto = QStringLiteral("INCLUINDO MAPA RESUMO..."),
                                 .mensagem = QStringLiteral(" Erro: ") + mensagemUmaLinha(msg),
                                 .instrucao = RegistroOcorrencias::classeExcecao(e)});
            return pendente();
        }
        // Refused for good (no fiscal control, a map already there or verified): read.
    }
    traco(QStringLiteral("23"));
    // Reached after a written map or a final refusal. A failed marking is recorded here, unlike
    // the two silent markings earlier.
    marcar(true);
    return Desfecho::Lido;
}

// The quadro takes ownership of the object, so the lambdas' reference lives as long as the quadro
// keeps it. The slots load once at start, and each cycle's MapaResumo step runs one pass whose
// date does not narrow the rows.
void instalarMapaResumo(QuadroPassos& quadro, Contexto& s, ConsultasMapa consultas)
{
    GeracaoMapaResumo& mapa = quadro.manter(std::make_unique<GeracaoMapaResumo>(s, std::move(consultas)));
    quadro.naPartida([&mapa] { mapa.configurarMapaResumo(); });
    quadro.registrar(PassoCiclo::MapaResumo,
                     [&mapa](const QDate& dataProc) { mapa.ExecutaMapaResumo(0, QDateTime(dataProc, QTime(0, 0))); });
}

}  // namespace dravo
