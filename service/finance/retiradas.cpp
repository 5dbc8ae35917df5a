/*
 * Carries the point of sale's withdrawal lines and change vouchers into the back office's treasury
 * staging table. PR_ProcessaSangria and PR_ProcessaContaVale each read every unread row of the
 * store into a list, then pass each row to carregarLinha. carregarLinha runs the row's movement
 * builder (sangria or contraVale) and then marks the row read in its own transaction. A failed
 * look-up ends the loop and leaves the remaining rows unread, while bad numbers or a refused
 * insert still get the row marked read. instalarRetiradas hands one Retiradas, owned by the step
 * frame, to instalarTesouraria and to the withdrawal pass.
 */
#include "retiradas.h"

#include "pagamentos.h"
#include "service/core/contexto.h"
#include "service/core/depuracao.h"
#include "service/core/quadro_passos.h"
#include "service/core/registro_ocorrencias.h"
#include "service/data/conexao.h"
#include "service/data/consulta_preparada.h"
#include "service/data/dialeto.h"
#include "service/data/erros.h"

#include <QSqlQuery>

#include <functional>
#include <memory>

namespace dravo {

namespace {

// QryRetiradasTesouraria: the store's unread withdrawal lines with their headers.
const QString kRetiradas = QStringLiteral(
    "select itemRetirada.nroloja, itemRetirada.Pdv, itemRetirada.NroRetirada, itemRetirada.CodFpagto, itemRetirada.Valor, "
    "itemRetirada.DataProc, retiradas.Operador, retiradas.HoraMinSeg AS HoraMinSeg, retiradas.nrocupom from itemRetirada "
    "inner join retiradas on (itemRetirada.NroRetirada = retiradas.NroRetirada and itemRetirada.nroloja = "
    "retiradas.nroloja and itemRetirada.Pdv = retiradas.Pdv and itemRetirada.dataproc = retiradas.dataproc) "
    "where itemRetirada.nroloja = :nroloja and itemRetirada.lvretaguarda = 0 "
    "order by itemRetirada.DataProc, itemRetirada.Pdv, itemRetirada.NroRetirada, itemRetirada.CodFpagto");

// Marks a single payment-method line of a withdrawal as read. The key includes CodFpagto, so the
// other method lines of the same withdrawal stay unread until their own turn.
const QString kUpdateLVRetiradas = QStringLiteral(
    "update itemRetirada set lvretaguarda = 1 where nroloja = :nroloja and Pdv = :Pdv and CodFpagto = :CodFpagto and "
    "DataProc = :DataProc and NroRetirada = :NroRetirada");

// QryContraVale: the store's unread vouchers.
const QString kContraVale = QStringLiteral(
    "SELECT nroloja AS COD_LOJA, pdv AS NUM_PDV, horaminseg AS HORA_MIN_SEG, operador AS COD_OPERADOR, valor AS VAL_TOTAL, "
    "nrocupom AS NUM_CUPOM_FISCAL, dataproc AS DTA_SAIDA FROM contravale WHERE lvretaguarda = 0 and nroloja = :nroloja "
    "order by dataproc, pdv, nrocupom");

// Marks one voucher as read, keyed by store, terminal, receipt and processing date.
const QString kUpdateLVContraVale = QStringLiteral(
    "update contravale set lvretaguarda = 1 where nroloja = :nroloja and Pdv = :Pdv and nrocupom = :Nrocupom and "
    "dataproc =:dataproc");

// Counts staging rows that already carry this voucher's exact movement: sequence 99, type 95, and
// the same value, operator, terminal, receipt and date. contraVale uses it to skip a voucher that
// is already there.
const QString kExisteContraVale = QStringLiteral(
    "SELECT COUNT(*) AS QTD_REG FROM TAB_CAIXA_MOV_TEMP WHERE TAB_CAIXA_MOV_TEMP.COD_LOJA = :COD_LOJA AND "
    "TAB_CAIXA_MOV_TEMP.COD_CAIXA = :COD_CAIXA AND TAB_CAIXA_MOV_TEMP.COD_OPERADOR = :COD_OPERADOR AND "
    "TAB_CAIXA_MOV_TEMP.NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND TAB_CAIXA_MOV_TEMP.DTA_MOV = :DTA_MOV AND "
    "TAB_CAIXA_MOV_TEMP.NUM_SEQ = :NUM_SEQ AND TAB_CAIXA_MOV_TEMP.COD_TIPO = :COD_TIPO AND "
    "TAB_CAIXA_MOV_TEMP.VALOR_MOV = :VALOR_MOV");

// A number the point of sale holds as text (0 when empty or null); a text that is no
// number makes the row bad data.
int numero(const QString& texto, const char* campo)
{
    // The emptiness test trims the text, but paraInteiro receives the original, untrimmed text.
    return texto.trimmed().isEmpty() ? 0 : paraInteiro(texto, QLatin1String(campo));
}

// How the rows of one transfer are told.
struct RotulosLinha {
    const char* rotina;          // the standard entry of a failed look-up
    const char* tracoErro;       // its trace
    const char* tituloInvalido;  // a row whose numbers are no numbers (point-of-sale data)
    const char* tituloMarca;     // its read mark failed (followed by the error's class)
    // The text of the entry written when the read mark fails.
    const char* textoMarca;
};
// Labels for withdrawal rows; the failed-mark title is the same one sangria uses for a refused
// insert.
const RotulosLinha kRotulosSangria{"PR_ProcessaSangria", "PR_ProcessaSangria ERRO:", "RETIRADA COM DADOS INVÁLIDOS NO PDV",
                                   "20 - ERRO AO INCLUIR FINANCEIRO ", "Erro ao marcar LV como lido na tabela retirada"};
// Labels for voucher rows; a failed read mark is titled "2 - …", while a refused insert in
// contraVale is titled "1 - …".
const RotulosLinha kRotulosContraVale{"PR_ProcessaContaVale", "ERRO - PR_ProcessaContaVale:",
                                      "CONTRAVALE COM DADOS INVÁLIDOS NO PDV", "2 - ERRO AO INCLUIR CONTRAVALE(FINANCEIRO) ",
                                      "Atualização de LV como lido na tabela CUPOM_SUPRIMENTOS"};

// The row an entry names: its own date, terminal and receipt (cupomMarca: the number its
// read-mark failure names).
struct OrigemLinha {
    QDate data;
    QString pdv;
    QString cupom;
    // For a withdrawal this is its NroRetirada; for a voucher it is its receipt number.
    int cupomMarca = 0;
    QString invalida;  // the text of the entry of a row with bad numbers
};

// One row: its movement, then its read mark (marca, in a point-of-sale transaction)
// whatever became of the movement. A row whose numbers are no numbers is told as bad
// point-of-sale data and read. False when a look-up failed (told): the row and the next
// wait, unread, for the next call.
bool carregarLinha(Contexto& s, const RotulosLinha& r, const OrigemLinha& o, const std::function<void()>& movimento,
                   const QString& marca, const QList<ParametroSql>& chave)
{
    // Parsed once, outside both try blocks, so every entry for this row names the same terminal.
    const int pdv = int(numeroDoTexto(o.pdv));
    try {
        // sangria and contraVale catch their own insert failures, so only look-up failures and
        // conversion errors reach these handlers. ErroConversao is caught before std::exception,
        // so bad numbers are reported as point-of-sale data and then fall through to the read
        // mark. Any other exception returns false before the mark, which leaves the row unread.
        movimento();
    } catch (const ErroConversao& e) {
        s.log().registrar({.data = o.data.startOfDay(),
                           .pdv = pdv,
                           .cupom = int(numeroDoTexto(o.cupom)),
                           .titulo = QString::fromUtf8(r.tituloInvalido),
                           .texto = o.invalida,
                           .mensagem = RegistroOcorrencias::textoExcecao(e),
                           .tipo = TipoErroFrente,
                           .verificarConexao = false});
    } catch (const std::exception& e) {
        s.depuracao().ModoDepuracao(QLatin1String(r.tracoErro) + RegistroOcorrencias::textoExcecao(e));
        s.log().registrarErroRotina(QLatin1String(r.rotina), false, e, {}, pdv);
        return false;
    }
    // The mark runs even when the movement was refused or the numbers were bad, so the same row is
    // not offered again on every call.
    try {
        Conexao& vexa = s.DMVexa.vexa();
        Transacao tr(vexa);
        vexa.mantida(marca).executar(chave);
        // Without this confirmar the mark is not committed. A failed mark is reported below, but
        // the function still answers true, so the loop goes on and this row stays unread for the
        // next call.
        tr.confirmar();
    } catch (const std::exception& e) {
        s.log().registrar({.data = o.data.startOfDay(),
                           .pdv = pdv,
                           .cupom = o.cupomMarca,
                           .titulo = QLatin1String(r.tituloMarca) + RegistroOcorrencias::classeExcecao(e),
                           .texto = QString::fromUtf8(r.textoMarca),
                           .mensagem = RegistroOcorrencias::textoExcecao(e)});
    }
    return true;
}

}  // namespace

// Built through the dialect's first-row form, ordered by DES_TECLA descending with nulls last. The
// highest key therefore wins, and an entity with a null key is chosen only when it is the only
// one.
QString consultaEntidadeContraVale(const Dialeto& d)
{
    return d.primeiraLinha(QStringLiteral("TAB_ENTIDADE_LOJA.COD_ENTIDADE , TAB_ENTIDADE_LOJA.DES_TECLA"),
                           QStringLiteral("FROM TAB_ENTIDADE_LOJA INNER JOIN TAB_ENTIDADE ON (TAB_ENTIDADE_LOJA.COD_ENTIDADE "
                                          "= TAB_ENTIDADE.COD_ENTIDADE ) WHERE TAB_ENTIDADE.NUM_TIPO = 7 AND "
                                          "TAB_ENTIDADE_LOJA.COD_LOJA = :COD_LOJA"),
                           d.decrescenteNulosNoFim(QStringLiteral("TAB_ENTIDADE_LOJA.DES_TECLA")));
}

// One withdrawal line (a row of QryRetiradasTesouraria).
struct Retiradas::LinhaRetirada {
    int nroloja = 0;
    QString Pdv;
    int NroRetirada = 0;
    int CodFpagto = 0;
    double Valor = 0;
    QDate DataProc;
    QString Operador;
    QTime HoraMinSeg;
    QString nrocupom;
};

// One voucher (a row of QryContraVale).
struct Retiradas::ContraVale {
    int COD_LOJA = 0;
    QString NUM_PDV;
    QTime HORA_MIN_SEG;
    QString COD_OPERADOR;
    double VAL_TOTAL = 0;
    QString NUM_CUPOM_FISCAL;
    QDate DTA_SAIDA;
};

Retiradas::Retiradas(const EstadoPagamentos& estado) : m_estado(estado) {}

// ---------------------------------------------------------------------------------
// Withdrawals
// ---------------------------------------------------------------------------------

void Retiradas::PR_ProcessaSangria(Contexto& s)
{
    Depuracao& dep = s.depuracao();
    dep.ModoDepuracao(QStringLiteral("1 - PR_ProcessaSangria"));
    QList<LinhaRetirada> linhas;
    try {
        // All rows are read and the query finished before any row is handled. The movements and
        // read marks therefore run with no result set of this query still open.
        QSqlQuery& q = s.DMVexa.vexa().mantida(kRetiradas).executar({{QStringLiteral(":nroloja"), s.estado.CodLojaVexa}});
        while (proximaLinha(q))
            linhas.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt(),
                           q.value(4).toDouble(), q.value(5).toDate(), q.value(6).toString(), q.value(7).toTime(),
                           q.value(8).toString()});
        q.finish();
    } catch (const std::exception& e) {
        // The withdrawals stay unread for the next call; the failure is told, not only traced.
        dep.ModoDepuracao(QStringLiteral("5 - PR_ProcessaSangria:") + RegistroOcorrencias::textoExcecao(e));
        s.log().registrarErroRotina(QStringLiteral("PR_ProcessaSangria"), false, e);
        return;
    }
    // With nothing unread the pass ends quietly, before the "2" trace.
    if (linhas.isEmpty())
        return;
    dep.ModoDepuracao(QStringLiteral("2 - PR_ProcessaSangria"));

    // std::as_const keeps the loop from detaching the list.
    for (const LinhaRetirada& l : std::as_const(linhas)) {
        dep.ModoDepuracao(QStringLiteral("8 - PR_ProcessaSangria CUPOM") + l.nrocupom);
        // For withdrawal 7 of terminal 3 the bad-data text reads "Retirada 7 do PDV 3: marcada
        // como lida sem movimento na tesouraria."
        const OrigemLinha origem{l.DataProc, l.Pdv, l.nrocupom, l.NroRetirada,
                                 QStringLiteral("Retirada %1 do PDV %2: marcada como lida sem movimento na tesouraria.")
                                     .arg(l.NroRetirada)
                                     .arg(l.Pdv)};
        // A false answer means a look-up failed and was already reported. The pass stops here, and
        // this line and the ones after it stay unread.
        if (!carregarLinha(s, kRotulosSangria, origem, [&] { sangria(s, l); }, kUpdateLVRetiradas,
                           {{QStringLiteral(":nroloja"), s.estado.CodLojaVexa},
                            {QStringLiteral(":Pdv"), l.Pdv},
                            {QStringLiteral(":CodFpagto"), l.CodFpagto},
                            {QStringLiteral(":DataProc"), l.DataProc},
                            {QStringLiteral(":NroRetirada"), l.NroRetirada}}))
            return;
        dep.ModoDepuracao(QStringLiteral("21 - PR_ProcessaSangria"));
    }
}

void Retiradas::sangria(Contexto& s, const LinhaRetirada& l)
{
    Depuracao& dep = s.depuracao();
    MovimentoCaixa m;
    // Non-numeric terminal, operator or receipt text leaves here before any look-up, and
    // carregarLinha then reports it as bad point-of-sale data.
    m.caixa = numero(l.Pdv, "Pdv");
    m.operador = numero(l.Operador, "Operador");
    m.cupomFiscal = numero(l.nrocupom, "nrocupom");

    // The payment key of the line's method ("1" -> "01"), its entity in the store (1 when none).
    dep.ModoDepuracao(QStringLiteral("3 - PR_ProcessaSangria"));
    QString referencia;
    {
        // QryBuscaFinalizadora (the payment method's reference), on the control database.
        QSqlQuery& q = s.DMVexa.controle()
                           .mantida(QStringLiteral("select referencia from meiospagto where codigo = :codigo"))
                           .executar({{QStringLiteral(":codigo"), l.CodFpagto}});
        // A missing row or a null referencia leaves referencia empty, and teclaFinalizadora
        // receives it that way.
        if (proximaLinha(q) && !q.value(0).isNull())
            referencia = q.value(0).toString();
        q.finish();
    }
    const QString tecla = teclaFinalizadora(referencia);
    // The configured store wins when it is defined; otherwise the row's own store number is used.
    m.loja = s.estado.CodLoja.definida() ? s.estado.CodLoja : LojaPraxal(l.nroloja);
    const auto entidade = buscaEntidadeSangria(s, m.loja, tecla);
    dep.ModoDepuracao(QStringLiteral("111 - PR_ProcessaSangria"));
    m.entidade = entidade ? entidade->codigo : 1;
    // Movement type 16; type 0 is used when the look-up finds nothing.
    const auto tipo = buscaTipoMov(s, 16);
    m.tipo = tipo ? tipo->codigo : 0;

    m.data = l.DataProc;
    m.hora = l.HoraMinSeg;
    m.status = QStringLiteral("N");
    m.valor = Moeda::deDouble(l.Valor);
    // Withdrawals use sequence 1; vouchers use 99.
    m.seq = 1;
    m.tipoTroco = 0;
    dep.ModoDepuracao(QStringLiteral("12 - PR_ProcessaSangria"));
    // Insert failures are handled here and never reach carregarLinha, so a refused withdrawal is
    // still marked read. Only refusals that recusaTolerazaTesouraria does not accept are reported,
    // with the stage of the receipt being carried as the entry's text.
    try {
        insereMovimentoCaixa(s, m);
    } catch (const std::exception& e) {
        const QString msg = RegistroOcorrencias::textoExcecao(e);
        dep.ModoDepuracao(QStringLiteral("PR_ProcessaSangria ERRO:") + msg);
        // Already there, or the day's treasury conferred: nothing to tell.
        if (recusaToleradaTesouraria(msg))
            return;
        s.log().registrar({.data = l.DataProc.startOfDay(),
                           .pdv = m.caixa,
                           .cupom = m.cupomFiscal,
                           .titulo = QStringLiteral("20 - ERRO AO INCLUIR FINANCEIRO ") + RegistroOcorrencias::classeExcecao(e),
                           .texto = m_estado.Processo,
                           .mensagem = msg});
    }
}

// ---------------------------------------------------------------------------------
// Vouchers
// ---------------------------------------------------------------------------------

void Retiradas::PR_ProcessaContaVale(Contexto& s)
{
    Depuracao& dep = s.depuracao();
    dep.ModoDepuracao(QStringLiteral("1 - PR_ProcessaContaVale"));
    QList<ContraVale> vales;
    try {
        // Same pattern as the withdrawals, except that a failed read here is reported without a
        // debug trace.
        QSqlQuery& q = s.DMVexa.vexa().mantida(kContraVale).executar({{QStringLiteral(":nroloja"), s.estado.CodLojaVexa}});
        while (proximaLinha(q))
            vales.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toTime(), q.value(3).toString(),
                          q.value(4).toDouble(), q.value(5).toString(), q.value(6).toDate()});
        q.finish();
    } catch (const std::exception& e) {
        s.log().registrarErroRotina(QStringLiteral("PR_ProcessaContaVale"), false, e);
        return;
    }
    if (vales.isEmpty())
        return;
    dep.ModoDepuracao(QStringLiteral("2 - PR_ProcessaContaVale"));

    for (const ContraVale& v : std::as_const(vales)) {
        // For receipt 12 of terminal 3 the bad-data text reads "Contravale do cupom 12 do PDV 3:
        // marcado como lido sem movimento na tesouraria."
        const OrigemLinha origem{v.DTA_SAIDA, v.NUM_PDV, v.NUM_CUPOM_FISCAL, int(numeroDoTexto(v.NUM_CUPOM_FISCAL)),
                                 QStringLiteral("Contravale do cupom %1 do PDV %2: marcado como lido sem movimento na tesouraria.")
                                     .arg(v.NUM_CUPOM_FISCAL, v.NUM_PDV)};
        if (!carregarLinha(s, kRotulosContraVale, origem, [&] { contraVale(s, v); }, kUpdateLVContraVale,
                           {{QStringLiteral(":nroloja"), s.estado.CodLojaVexa},
                            {QStringLiteral(":Pdv"), v.NUM_PDV},
                            {QStringLiteral(":Nrocupom"), v.NUM_CUPOM_FISCAL},
                            {QStringLiteral(":dataproc"), v.DTA_SAIDA}}))
            return;
        dep.ModoDepuracao(QStringLiteral("16 - PR_ProcessaContaVale"));
    }
}

void Retiradas::contraVale(Contexto& s, const ContraVale& v)
{
    Depuracao& dep = s.depuracao();
    MovimentoCaixa m;
    m.caixa = numero(v.NUM_PDV, "NUM_PDV");
    m.operador = numero(v.COD_OPERADOR, "COD_OPERADOR");
    m.cupomFiscal = numero(v.NUM_CUPOM_FISCAL, "NUM_CUPOM_FISCAL");
    // The same store in the existence test as in the movement.
    m.loja = s.estado.CodLoja.definida() ? s.estado.CodLoja : LojaPraxal(v.COD_LOJA);
    m.data = v.DTA_SAIDA;
    // Drops milliseconds, so 10:15:30.250 becomes 10:15:30. An invalid time stays a null QTime.
    m.hora = v.HORA_MIN_SEG.isValid() ? QTime(v.HORA_MIN_SEG.hour(), v.HORA_MIN_SEG.minute(), v.HORA_MIN_SEG.second())
                                      : QTime();
    m.status = QStringLiteral("N");
    m.valor = Moeda::deDouble(v.VAL_TOTAL);
    // These are the sequence and type that the existence test below binds.
    m.seq = 99;
    m.tipo = 95;
    m.tipoTroco = 0;

    dep.ModoDepuracao(QStringLiteral("3 - PR_ProcessaContaVale"));
    Conexao& gst = s.DM.gst();
    {
        QSqlQuery& q = gst.mantida(kExisteContraVale)
                           .executar({{QStringLiteral(":COD_LOJA"), m.loja},
                                      {QStringLiteral(":COD_CAIXA"), m.caixa},
                                      {QStringLiteral(":COD_OPERADOR"), m.operador},
                                      {QStringLiteral(":NUM_CUPOM_FISCAL"), m.cupomFiscal},
                                      {QStringLiteral(":DTA_MOV"), m.data},
                                      {QStringLiteral(":NUM_SEQ"), 99},
                                      {QStringLiteral(":COD_TIPO"), 95},
                                      {QStringLiteral(":VALOR_MOV"), m.valor.paraDouble()}});
        // No answer row counts as zero. Any match ends the call without an insert, and
        // carregarLinha still marks the voucher read.
        const int existentes = proximaLinha(q) ? q.value(0).toInt() : 0;
        q.finish();
        if (existentes != 0) {
            dep.ModoDepuracao(QStringLiteral("4 - PR_ProcessaContaVale"));
            return;
        }
    }

    // The store's voucher entity and its payment key (0 and none when it has none).
    QString tecla;
    {
        QSqlQuery& q = gst.mantida(consultaEntidadeContraVale(s.DM.dialeto())).executar({{QStringLiteral(":COD_LOJA"), m.loja}});
        if (proximaLinha(q)) {
            m.entidade = q.value(0).toInt();
            tecla = q.value(1).toString().trimmed();
        }
        q.finish();
    }
    dep.ModoDepuracao(QStringLiteral("8 - PR_ProcessaContaVale"));
    // With no key, the movement keeps type 95 and change type 0.
    if (!tecla.isEmpty()) {
        // Change given as change proper when the key's method is not a voucher method.
        // QryBuscaTipoTroco, on the control database.
        QSqlQuery& q = s.DMVexa.controle()
                           .mantida(QStringLiteral("select contravale as contraVale from meiospagto where referencia = :codigo"))
                           .executar({{QStringLiteral(":codigo"), numero(tecla, "DES_TECLA")}});
        // Only an existing method row with a nonzero contravale keeps type 95. A missing row
        // counts as not a voucher and turns the movement into type 99 with change type 2.
        const bool vale = proximaLinha(q) && q.value(0).toInt() != 0;
        q.finish();
        if (!vale) {
            m.tipo = 99;
            m.tipoTroco = 2;
        }
    }

    dep.ModoDepuracao(QStringLiteral("15 - PR_ProcessaContaVale , COD_TIPO") + QString::number(m.tipo));
    try {
        insereMovimentoCaixa(s, m);
    } catch (const std::exception& e) {
        const QString msg = RegistroOcorrencias::textoExcecao(e);
        dep.ModoDepuracao(QStringLiteral("ERRO - PR_ProcessaContaVale:") + msg);
        if (recusaToleradaTesouraria(msg))
            return;
        // Reported with the voucher's own date and the parsed terminal and receipt.
        s.log().registrar({.data = v.DTA_SAIDA.startOfDay(),
                           .pdv = m.caixa,
                           .cupom = m.cupomFiscal,
                           .titulo = QStringLiteral("1 - ERRO AO INCLUIR CONTRAVALE(FINANCEIRO) ")
                                     + RegistroOcorrencias::classeExcecao(e),
                           .texto = QStringLiteral("Insere na TAB_CAIXA_MOV_TEMP"),
                           .mensagem = msg});
    }
}

// ---------------------------------------------------------------------------------
// Installation
// ---------------------------------------------------------------------------------

void instalarRetiradas(QuadroPassos& quadro, Contexto& s, EstadoPagamentos& estado)
{
    // The Retiradas is moved into the frame, and the references below rely on it. The context must
    // outlive the frame's steps, since the step lambda captures it by reference.
    Retiradas& retiradas = quadro.manter(std::make_unique<Retiradas>(estado));
    instalarTesouraria(quadro, s, estado, retiradas);
    // The withdrawals the hourly pass marked unread again.
    quadro.registrar(PassoTrabalho::Sangrias,
                     [&retiradas, &s](LojaPraxal, const QDateTime&) { retiradas.PR_ProcessaSangria(s); });
}

}  // namespace dravo
