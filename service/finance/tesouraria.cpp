/*
 * Turns point-of-sale data (s.DMVexa) into cash-drawer movements in the back office's
 * TAB_CAIXA_MOV_TEMP (s.DM.gst()). For each receipt, Tesouraria::ProcessaTesouraria reads the
 * receipt's payment rows grouped by method. movimentosDaLinha turns each row into a movement and,
 * on the last row, possibly a change movement. After each row, eventosPendentes asks which store
 * event tables have unread rows, and the pending openings, closings, withdrawals, reinforcements
 * and vouchers are carried over, each point-of-sale row marked read only after its movement is
 * written. Look-ups are cached in five maps that esquecer clears on connection and before every
 * cycle. A refusal saying the movement is already there or the treasury is conferred counts as
 * written, so reading a receipt or event again does no harm.
 */
#include "tesouraria.h"

#include "instalacao.h"
#include "retiradas.h"
#include "service/core/contexto.h"
#include "service/core/cupom_frente.h"
#include "service/core/depuracao.h"
#include "service/core/quadro_passos.h"
#include "service/core/registro_ocorrencias.h"
#include "service/data/conexao.h"
#include "service/data/consulta_preparada.h"
#include "service/data/dialeto.h"
#include "service/data/erros.h"

#include <QLocale>
#include <QSqlQuery>

#include <memory>

namespace dravo {

namespace {

// STATUS_ONLINE is fixed to 'S' in the statement itself; every other column is bound by name in
// insereMovimentoCaixa.
const QString kInsereMovimento = QStringLiteral(
    "INSERT INTO TAB_CAIXA_MOV_TEMP (COD_LOJA, COD_CAIXA, DTA_MOV, HRA_MOV, COD_OPERADOR, COD_ENTIDADE, COD_TIPO, "
    "STATUS_MOV, VALOR_MOV, STATUS_ONLINE, NUM_CUPOM_FISCAL, NUM_SEQ, NUM_TIPO_TROCO) VALUES (:CODLOJA, :CODCAIXA, "
    ":DTAMOV, :HRAMOV, :CODOPER, :CODENT, :CODTPO, :STATUS, :VALORMOV, 'S', :NUM_CUPOM_FISCAL, :NUM_SEQ, "
    ":NUM_TIPO_TROCO)");

// The receipt's payment rows grouped by method (QryAgrupaTesouraria).
const QString kAgrupaTesouraria = QStringLiteral(
    "select fpagtoCupom.dataproc, fpagtoCupom.nroloja as cod_loja, fpagtoCupom.pdv as num_pdv, "
    "fpagtoCupom.nrocupom as num_cupom, fpagtoCupom.codfpagto as cod_finalizadora, "
    "sum(fpagtoCupom.Valor) as val_receb_fin, cupom.troco as val_troco_cheque, fpagtoCupom.troco as val_troco, "
    "cupom.total as val_recebido, cupom.operador as cod_operador, coalesce(cupom.horafim, cupom.HoraMinSeg) as hora_mov, "
    "cupom.tipooperacao as tipo_operacao, cupom.cupcancel, fpagtoCupom.sequencia as Sequencia "
    "from fpagtoCupom inner join cupom on (cupom.nroloja = fpagtoCupom.nroloja and cupom.pdv = fpagtoCupom.pdv and "
    "cupom.dataproc = fpagtoCupom.dataproc and cupom.nrocupom = fpagtoCupom.nrocupom) "
    "where fpagtoCupom.nrocupom = :nrocupom and fpagtoCupom.pdv = :pdv and fpagtoCupom.nroloja = :nroloja and "
    "fpagtoCupom.dataproc = :dataproc and cupom.FlagFimCupom = 1 "
    "group by fpagtoCupom.dataproc, fpagtoCupom.nroloja, fpagtoCupom.pdv, fpagtoCupom.nrocupom, fpagtoCupom.codfpagto, "
    "cupom.troco, fpagtoCupom.troco, cupom.total, cupom.operador, coalesce(cupom.horafim, cupom.HoraMinSeg), "
    "cupom.tipooperacao, cupom.cupcancel, fpagtoCupom.sequencia "
    "order by fpagtoCupom.codfpagto, fpagtoCupom.sequencia");

// The first payment method of the receipt a cancelling receipt cancels (QryBuscaCupomCanc).
const QString kBuscaCupomCanc = QStringLiteral(
    "select fpagtoCupom.pdv, fpagtoCupom.Valor, fpagtoCupom.troco, cupom.total, cupom.operador, fpagtoCupom.nroloja "
    "from fpagtoCupom inner join cupom on (cupom.nroloja = fpagtoCupom.nroloja and cupom.pdv = fpagtoCupom.pdv and "
    "cupom.dataproc = fpagtoCupom.dataproc and cupom.nrocupom = fpagtoCupom.nrocupom) "
    "where fpagtoCupom.nrocupom = :nrocupom and fpagtoCupom.pdv = :pdv and fpagtoCupom.nroloja = :nroloja and "
    "fpagtoCupom.dataproc = :dataproc order by fpagtoCupom.codfpagto, fpagtoCupom.sequencia");

// Maps a payment-method code to its reference text, which teclaFinalizadora turns into the key
// used to find the method's entity.
const QString kBuscaFinalizadora = QStringLiteral("select referencia from meiospagto where codigo = :codigo");
// The contravale flag of a payment method; contravaleDoMeio binds the method code under :codigo,
// and a nonzero flag books voucher change as type 95.
const QString kBuscaTipoTroco = QStringLiteral("select contravale as contraVale from meiospagto where referencia = :codigo");
// Whether a movement type exists decides whether a payment row is written at all, and its
// STATUS_TIPO becomes the movement's status.
const QString kTipoMov = QStringLiteral("SELECT COD_TIPO, STATUS_TIPO FROM TAB_TIPO_MOV WHERE COD_TIPO =:COD_TIPO");

// Amounts in failure entries, as the back office shows them ("1.234,56").
QString valorTexto(const Moeda& v)
{
    // Built once and kept, so every failure entry formats with the same comma decimal and dot
    // grouping.
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    // The amount goes through double and is rounded to two places, so ten-thousandths beyond the
    // cent only show as rounding, e.g. 12.3456 becomes "12,35".
    return brasil.toString(v.paraDouble(), 'f', 2);
}

Moeda moeda(const QVariant& v) { return Moeda::deDouble(v.toDouble()); }

// A time of the point of sale reduced to whole seconds.
QTime segundos(const QTime& t) { return t.isValid() ? QTime(t.hour(), t.minute(), t.second()) : QTime(); }

// A point-of-sale number held as text (terminal, operator, receipt): its digits, 0 when it has none.
int numeroFrente(const QString& texto) { return int(numeroDoTexto(texto)); }

// An invalid time is bound as a null typed as QTime, so HRA_MOV is stored as NULL and the driver
// still knows the parameter's type.
QVariant horaOuNulo(const QTime& t) { return t.isValid() ? QVariant(t) : QVariant(QMetaType(QMetaType::QTime)); }

// A point-of-sale row marked read (lvretaguarda = 1) in a point-of-sale transaction.
void marcarLidoFrente(Contexto& s, const QString& sql, const QList<ParametroSql>& parametros)
{
    // The read mark is confirmed in its own point-of-sale transaction, apart from the ledger
    // write; carregaEvento calls it only after the movement is written, so a row is never marked
    // read without its movement.
    Conexao& vexa = s.DMVexa.vexa();
    Transacao tr(vexa);
    vexa.mantida(sql).executar(parametros);
    // Reached only if the update did not throw; an exception leaves the mark unconfirmed and goes
    // to the caller.
    tr.confirmar();
}

}  // namespace

// ---------------------------------------------------------------------------------
// The ledger's pieces
// ---------------------------------------------------------------------------------

void insereMovimentoCaixa(Contexto& s, const MovimentoCaixa& m)
{
    // Any refusal surfaces as an exception; gravar decides whether it is tolerated or recorded.
    Conexao& gst = s.DM.gst();
    gst.mantida(kInsereMovimento)
        .executarConfirmando({{QStringLiteral(":CODLOJA"), m.loja},
                   {QStringLiteral(":CODCAIXA"), m.caixa},
                   {QStringLiteral(":DTAMOV"), m.data},
                   {QStringLiteral(":HRAMOV"), horaOuNulo(m.hora)},
                   {QStringLiteral(":CODOPER"), m.operador},
                   {QStringLiteral(":CODENT"), m.entidade},
                   {QStringLiteral(":CODTPO"), m.tipo},
                   {QStringLiteral(":STATUS"), m.status},
                   {QStringLiteral(":VALORMOV"), m.valor.paraDouble()},
                   {QStringLiteral(":NUM_CUPOM_FISCAL"), m.cupomFiscal},
                   {QStringLiteral(":NUM_SEQ"), m.seq},
                   {QStringLiteral(":NUM_TIPO_TROCO"), m.tipoTroco}});
}

// A case-sensitive substring test on the exception text: any of the five fragments makes the
// refusal count as done. For example, a message naming UK_CAIXA_MOV_TEMP, or one containing
// "existe" anywhere, returns true.
bool recusaToleradaTesouraria(const QString& mensagem)
{
    // Matched as written: "existe" and "CONFERID" in these cases only.
    static const char16_t* const palavras[] = {u"inserir, tesouraria", u"tesouraria já conferida", u"existe",
                                               u"CONFERID", u"UK_CAIXA_MOV_TEMP"};
    for (const char16_t* p : palavras)
        if (mensagem.contains(QStringView(p), Qt::CaseSensitive))
            return true;
    // No fragment matched: the failure is a real one and the caller records it.
    return false;
}

// Only the first row is read; an unknown code gives an empty optional, which makes
// movimentosDaLinha skip the row and carregaEvento write type 0.
std::optional<TipoMovimento> buscaTipoMov(Contexto& s, int codTipo)
{
    // The status is trimmed below, so a padded value such as "N " compares as "N".
    QSqlQuery& q = s.DM.gst().mantida(kTipoMov).executar({{QStringLiteral(":COD_TIPO"), codTipo}});
    std::optional<TipoMovimento> tipo;
    if (q.next())
        tipo = TipoMovimento{q.value(0).toInt(), q.value(1).toString().trimmed()};
    q.finish();
    return tipo;
}

// The dialect wraps the select into its first-row form, so several entities on the same key of a
// store give only one of them.
QString consultaEntidadeSangria(const Dialeto& d)
{
    return d.primeiraLinha(
        QStringLiteral("TAB_ENTIDADE_LOJA.COD_ENTIDADE, tab_entidade.num_tipo"),
        QStringLiteral("FROM TAB_ENTIDADE_LOJA inner join TAB_ENTIDADE on TAB_ENTIDADE.cod_entidade = "
                       "TAB_ENTIDADE_LOJA.cod_entidade WHERE TAB_ENTIDADE_LOJA.COD_LOJA = :COD_LOJA AND "
                       "TAB_ENTIDADE_LOJA.DES_TECLA = :DES_TECLA"));
}

// Returns the entity code and its num_tipo; the latter is the TipoFinalizadora that decides which
// payment rows are written.
std::optional<EntidadeTecla> buscaEntidadeSangria(Contexto& s, LojaPraxal loja, const QString& tecla)
{
    QSqlQuery& q = s.DM.gst().mantida(consultaEntidadeSangria(s.DM.dialeto()))
                       .executar({{QStringLiteral(":COD_LOJA"), loja}, {QStringLiteral(":DES_TECLA"), tecla}});
    std::optional<EntidadeTecla> e;
    if (q.next())
        e = EntidadeTecla{q.value(0).toInt(), q.value(1).toInt()};
    q.finish();
    return e;
}

// The store's entity that has a key and NUM_TIPO 0; openings, closings and reinforcements are
// booked under it, or under a fixed fallback when there is none.
std::optional<int> buscaEntidadeDinheiro(Contexto& s, LojaPraxal loja)
{
    const QString sql = s.DM.dialeto().primeiraLinha(
        QStringLiteral("TAB_ENTIDADE_LOJA.COD_ENTIDADE"),
        QStringLiteral("FROM TAB_ENTIDADE_LOJA INNER JOIN TAB_ENTIDADE ON TAB_ENTIDADE.COD_ENTIDADE = "
                       "TAB_ENTIDADE_LOJA.COD_ENTIDADE WHERE TAB_ENTIDADE_LOJA.COD_LOJA = :COD_LOJA AND "
                       "TAB_ENTIDADE_LOJA.DES_TECLA IS NOT NULL AND TAB_ENTIDADE.NUM_TIPO = 0"),
        QStringLiteral("TAB_ENTIDADE_LOJA.COD_ENTIDADE"));
    QSqlQuery& q = s.DM.gst().mantida(sql).executar({{QStringLiteral(":COD_LOJA"), loja}});
    std::optional<int> e;
    if (q.next())
        e = q.value(0).toInt();
    q.finish();
    return e;
}

// Unread closings (lvretaguarda not 1) of the given point-of-sale store, in date, terminal and
// opening order; a failure throws to the caller.
QList<FechamentoFrente> fechamentosPendentes(Contexto& s, LojaVexa loja)
{
    QSqlQuery q = s.DMVexa.vexa().executar(
        QStringLiteral("select nroloja, Pdv, NumAbertura, DataProc, Operador, HoraMinSeg, nrocupom from fechamentos "
                       "where lvretaguarda <> 1 and nroloja = :nroloja order by DataProc, Pdv, NumAbertura"),
        {{QStringLiteral(":nroloja"), loja}});
    QList<FechamentoFrente> lista;
    while (proximaLinha(q))
        lista.append({LojaVexa(q.value(0).toInt()), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toDate(),
                      q.value(4).toString(), q.value(5).toTime(), q.value(6).toString()});
    return lista;
}

// Text numbers (terminal, operator, receipt) are reduced to their digits; the value is left as
// MovimentoCaixa sets it, and status is always "N".
MovimentoCaixa movimentoFechamento(const FechamentoFrente& f, LojaPraxal loja, int entidade, int tipo, int seq)
{
    MovimentoCaixa m;
    m.loja = loja;
    m.caixa = numeroFrente(f.Pdv);
    m.data = f.DataProc;
    m.hora = f.HoraMinSeg;
    m.operador = numeroFrente(f.Operador);
    m.entidade = entidade;
    m.tipo = tipo;
    m.status = QStringLiteral("N");
    m.cupomFiscal = numeroFrente(f.nrocupom);
    m.seq = seq;
    return m;
}

// Tells whether a closing movement for the same store, terminal, date, receipt and type is already
// in the ledger. Either sequence convention counts, so a closing of receipt 1234 is found whether
// NUM_SEQ is 1 or 1234.
bool fechamentoGravado(Contexto& s, const MovimentoCaixa& m)
{
    QSqlQuery& q = s.DM.gst()
                       .mantida(QStringLiteral(
                           "SELECT COUNT(*) FROM TAB_CAIXA_MOV_TEMP WHERE COD_LOJA = :COD_LOJA AND COD_CAIXA = :COD_CAIXA "
                           "AND DTA_MOV = :DTA_MOV AND NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND COD_TIPO = :COD_TIPO "
                           "AND (NUM_SEQ = 1 OR NUM_SEQ = NUM_CUPOM_FISCAL)"))
                       .executar({{QStringLiteral(":COD_LOJA"), m.loja},
                                  {QStringLiteral(":COD_CAIXA"), m.caixa},
                                  {QStringLiteral(":DTA_MOV"), m.data},
                                  {QStringLiteral(":NUM_CUPOM_FISCAL"), m.cupomFiscal},
                                  {QStringLiteral(":COD_TIPO"), m.tipo}});
    // No row or a zero count both mean not written.
    const bool gravado = q.next() && q.value(0).toInt() > 0;
    q.finish();
    return gravado;
}

// Marks a closing read by date, store, operator, terminal and opening number, using the closing's
// own store number.
void UpdateLVFechamento(Contexto& s, const FechamentoFrente& f)
{
    marcarLidoFrente(s,
                     QStringLiteral("update fechamentos set lvretaguarda = 1 where DataProc = :DataProc and nroloja = "
                                    ":nroloja and Operador = :operador and Pdv = :Pdv and NumAbertura = :NumAbertura"),
                     {{QStringLiteral(":DataProc"), f.DataProc},
                      {QStringLiteral(":nroloja"), f.nroloja},
                      {QStringLiteral(":operador"), f.Operador},
                      {QStringLiteral(":Pdv"), f.Pdv},
                      {QStringLiteral(":NumAbertura"), f.NumAbertura}});
}

// ---------------------------------------------------------------------------------
// The treasury of a receipt
// ---------------------------------------------------------------------------------

// One row of the receipt's grouped payments.
struct Tesouraria::Linha {
    QDate dataproc;
    int cod_loja = 0;
    QString num_pdv;
    QString num_cupom;
    int cod_finalizadora = 0;
    Moeda val_receb_fin;     // the method's amount
    Moeda val_troco_cheque;  // the receipt's change
    int val_troco = 0;       // the line's change, in cents
    Moeda val_recebido;      // the receipt's total
    QString cod_operador;
    QTime hora_mov;
    int tipo_operacao = 0;
    // For a cancelling receipt (tipo_operacao 12), the number of the receipt it cancels; it is
    // padded to six digits for the look-up.
    int cupcancel = 0;
    // Compared with the number of grouped rows to find the receipt's last payment line, which
    // carries the change.
    int Sequencia = 0;
};

// The amounts a movement is made of: the row's own, or those of the receipt it cancels.
struct Tesouraria::Valores {
    // Terminal text of the receipt whose amounts are booked; for a cancellation, the cancelled
    // one's.
    QString pdv;
    Moeda valor;       // method amount
    Moeda trocoLinha;  // the line's change
    Moeda total;       // receipt total
    QString operador;
    int loja = 0;      // point-of-sale store of the lines
};

// A null extensions pointer falls back to the object's own m_semExtensoes, so m_ext can always be
// called.
Tesouraria::Tesouraria(Contexto& s, EstadoPagamentos& estado, ExtensoesTesouraria* extensoes)
    : m_s(s), m_estado(estado), m_ext(extensoes ? *extensoes : m_semExtensoes)
{
}

// Every progress marker goes to the context's debug output only.
void Tesouraria::traco(const QString& texto) { m_s.depuracao().ModoDepuracao(texto); }

// Empties all five caches, so the next look-ups read types, keys, entities and voucher flags from
// the databases again.
void Tesouraria::esquecer()
{
    m_referencias.clear();
    m_entidades.clear();
    m_tipos.clear();
    m_dinheiro.clear();
    m_contravales.clear();
}

// Misses are cached too, as an empty optional, so a code without a reference is not asked again
// until esquecer. A null column yields an empty string.
QString Tesouraria::referenciaFinalizadora(int codigo)
{
    if (const auto it = m_referencias.constFind(codigo); it != m_referencias.cend())
        return it->value_or(QString());
    QSqlQuery& q = m_s.DMVexa.controle().mantida(kBuscaFinalizadora).executar({{QStringLiteral(":codigo"), codigo}});
    std::optional<QString> referencia;
    if (q.next() && !q.value(0).isNull())
        referencia = q.value(0).toString();
    q.finish();
    m_referencias.insert(codigo, referencia);
    return referencia.value_or(QString());
}

// Keyed by store text and key joined with '|', so the same key in two stores is cached apart;
// absent entities are cached as well.
std::optional<EntidadeTecla> Tesouraria::entidade(LojaPraxal loja, const QString& tecla)
{
    const QString chave = loja.texto() + QLatin1Char('|') + tecla;
    if (const auto it = m_entidades.constFind(chave); it != m_entidades.cend())
        return *it;
    const auto e = buscaEntidadeSangria(m_s, loja, tecla);
    m_entidades.insert(chave, e);
    return e;
}

// Unknown codes are cached as empty, so they are not asked again within the cycle.
std::optional<TipoMovimento> Tesouraria::tipoMov(int codigo)
{
    if (const auto it = m_tipos.constFind(codigo); it != m_tipos.cend())
        return *it;
    const auto t = buscaTipoMov(m_s, codigo);
    m_tipos.insert(codigo, t);
    return t;
}

// Cached per store value, including the case of a store without a cash entity.
std::optional<int> Tesouraria::entidadeDinheiro(LojaPraxal loja)
{
    if (const auto it = m_dinheiro.constFind(loja.valor()); it != m_dinheiro.cend())
        return *it;
    const auto e = buscaEntidadeDinheiro(m_s, loja);
    m_dinheiro.insert(loja.valor(), e);
    return e;
}

// No row and a zero flag both give false, and both are cached.
bool Tesouraria::contravaleDoMeio(int codigo)
{
    if (const auto it = m_contravales.constFind(codigo); it != m_contravales.cend())
        return *it;
    QSqlQuery& q = m_s.DMVexa.controle().mantida(kBuscaTipoTroco).executar({{QStringLiteral(":codigo"), codigo}});
    const bool contravale = q.next() && q.value(0).toInt() != 0;
    q.finish();
    m_contravales.insert(codigo, contravale);
    return contravale;
}

// Only the first voucher row is looked at; a zero value counts as no voucher, so the change
// movement is still written.
bool Tesouraria::temContravale(const CupomFrente& cupom)
{
    // A voucher issued instead of the change (QryVerificaContravale), of this receipt's store.
    QSqlQuery& q = m_s.DMVexa.vexa()
                       .mantida(QStringLiteral("select valor AS VAL_TOTAL from contravale where dataproc = :dataproc and "
                                               "pdv = :pdv and nrocupom = :nrocupom and nroloja = :nroloja"))
                       .executar({{QStringLiteral(":dataproc"), cupom.dataproc},
                                  {QStringLiteral(":pdv"), cupom.pdv},
                                  {QStringLiteral(":nrocupom"), cupom.nrocupom},
                                  {QStringLiteral(":nroloja"), cupom.nroloja}});
    // fltEqualZero treats a value within tolerance of zero as none.
    const bool tem = q.next() && !fltEqualZero(q.value(0).toDouble());
    q.finish();
    return tem;
}

// Looks up the cancelled receipt at the same store, terminal and date. For example, cupcancel 42
// is searched as "000042". Only the first row in method and sequence order is taken, so a
// cancelled receipt paid with several methods yields its first method's amount.
std::optional<Tesouraria::Valores> Tesouraria::cupomCancelado(const Linha& l)
{
    // The cancelled receipt at the point of sale: the cancelling receipt's store, terminal and date.
    QSqlQuery& q = m_s.DMVexa.vexa().mantida(kBuscaCupomCanc).executar(
        {{QStringLiteral(":nrocupom"), strPadZeroL(QString::number(l.cupcancel), 6)},
         {QStringLiteral(":pdv"), l.num_pdv},
         {QStringLiteral(":nroloja"), l.cod_loja},
         {QStringLiteral(":dataproc"), l.dataproc}});
    std::optional<Valores> v;
    if (q.next())
        v = Valores{q.value(0).toString(), moeda(q.value(1)), Moeda{qint64(q.value(2).toInt()) * 100}, moeda(q.value(3)),
                    q.value(4).toString(), q.value(5).toInt()};
    q.finish();
    return v;
}

// True when the movement was written or refused as already there or conferred; false only after
// the failure was recorded with the receipt's date, terminal and number.
bool Tesouraria::gravar(const MovimentoCaixa& m, const char* titulo, const QString& textoValor, const QDate& data, int pdv,
                        int cupom, bool tracoInsercao)
{
    try {
        insereMovimentoCaixa(m_s, m);
        return true;
    } catch (const std::exception& e) {
        // The trace of the insertion error happens before the tolerance test, so tolerated
        // refusals still show up in debug output.
        const QString msg = RegistroOcorrencias::textoExcecao(e);
        if (tracoInsercao)
            traco(QStringLiteral("ProcessaTesouraria, Erro na inserção da TAB_CAIXA_MOV_TEMP: ") + msg);
        // Already there, or the day's treasury conferred: nothing to record, nothing to retry.
        if (recusaToleradaTesouraria(msg))
            return true;
        m_s.log().registrar({.data = data.startOfDay(),
                             .pdv = pdv,
                             .cupom = cupom,
                             .titulo = QLatin1String(titulo) + RegistroOcorrencias::classeExcecao(e),
                             .texto = m_estado.Processo + QStringLiteral("Finalizadora do tipo Dinheiro ")
                                      + QStringLiteral(" - VALOR: ") + textoValor + QStringLiteral("  Entidade : ")
                                      + QString::number(m.entidade),
                             .mensagem = msg,
                             .instrucao = instrucaoDe(e)});
        return false;
    }
}

// Returns false when reading the receipt failed or any payment row failed to be written; skipped
// rows and tolerated refusals keep it true.
bool Tesouraria::ProcessaTesouraria(const CupomFrente& cupom, const QList<QSqlRecord>& financeiro)
{
    // The receipt's own date, terminal and number name every failure entry of this pass, whatever
    // row caused it.
    const QDateTime dataCupom = cupom.dataproc.startOfDay();
    const int pdvCupom = cupom.numeroPdv();
    const int numeroCupom = cupom.numeroCupom();
    m_passo = QStringLiteral("0 - Insere Na Tab_caixa_mov_temp");
    // The receivables' current line after their walk (the last one) is named in the
    // entries of refused movements.
    m_valorLinha = valorTexto(financeiro.isEmpty() ? Moeda{}
                                                   : Moeda::deDouble(LinhaPagamento::de(financeiro.last()).val_receb_fin));
    traco(QStringLiteral("1 - ProcessaTesouraria"));

    QList<Linha> linhas;
    try {
        // The receipt's own store at the point of sale, as every condition of the receipt.
        QSqlQuery& q = m_s.DMVexa.vexa().mantida(kAgrupaTesouraria).executar(
            {{QStringLiteral(":nrocupom"), cupom.nrocupom},
             {QStringLiteral(":pdv"), cupom.pdv},
             {QStringLiteral(":nroloja"), cupom.nroloja},
             {QStringLiteral(":dataproc"), cupom.dataproc}});
        // Each grouped row is read fully before any movement is written, so a read failure leaves
        // the ledger untouched for this receipt.
        while (proximaLinha(q)) {
            Linha l;
            l.dataproc = q.value(0).toDate();
            l.cod_loja = q.value(1).toInt();
            l.num_pdv = q.value(2).toString();
            l.num_cupom = q.value(3).toString();
            l.cod_finalizadora = q.value(4).toInt();
            l.val_receb_fin = moeda(q.value(5));
            l.val_troco_cheque = moeda(q.value(6));
            // fpagtoCupom.troco is read as an integer number of cents.
            l.val_troco = q.value(7).toInt();
            l.val_recebido = moeda(q.value(8));
            l.cod_operador = q.value(9).toString();
            l.hora_mov = q.value(10).toTime();
            l.tipo_operacao = q.value(11).toInt();
            l.cupcancel = q.value(12).toInt();
            l.Sequencia = q.value(13).toInt();
            linhas.append(l);
        }
        q.finish();
    } catch (const std::exception& e) {
        // Nothing of the receipt was written: it is read again.
        m_s.log().registrar({.data = dataCupom,
                             .pdv = pdvCupom,
                             .cupom = numeroCupom,
                             .titulo = QStringLiteral("1 - ProcessaTesouraria ") + RegistroOcorrencias::classeExcecao(e),
                             .mensagem = RegistroOcorrencias::textoExcecao(e),
                             .instrucao = instrucaoDe(e)});
        // Nothing was written, so false makes the receipt be read again.
        return false;
    }
    traco(QStringLiteral("2 - ProcessaTesouraria"));

    bool ok = true;
    // Each row runs even after a failure; the result only remembers that one failed.
    for (const Linha& l : std::as_const(linhas)) {
        try {
            // The call comes before "&& ok" so it still runs when an earlier row already failed.
            ok = movimentosDaLinha(cupom, l, linhas.size()) && ok;
        } catch (const std::exception& e) {
            // A look-up of the row failed: its movements are not written, the receipt is
            // read again; the next row goes on.
            const QString msg = RegistroOcorrencias::textoExcecao(e);
            traco(QStringLiteral("25 - ProcessaTesouraria ") + msg);
            // These two refusals are not recorded and do not fail the receipt; other failures do.
            if (!msg.contains(QStringView(u"inserir, tesouraria")) && !msg.contains(QStringView(u"tesouraria já conferida"))) {
                m_s.log().registrar({.data = dataCupom,
                                     .pdv = pdvCupom,
                                     .cupom = numeroCupom,
                                     .titulo = QStringLiteral("22 - ERRO AO INCLUIR FINANCEIRO ")
                                               + RegistroOcorrencias::classeExcecao(e),
                                     .texto = m_estado.Processo + QLatin1Char(' ') + m_passo,
                                     .mensagem = msg,
                                     .instrucao = instrucaoDe(e)});
                ok = false;
            }
            continue;
        }
        // The store's day events, carried with each payment row; each table is read only
        // when it has rows waiting.
        const EventosPendentes pendentes = eventosPendentes();
        m_passo = QStringLiteral("6 - Insere Na Tab_caixa_mov_temp");
        if (pendentes.aberturas)
            aberturas();
        if (pendentes.fechamentos)
            fechamentos();
        m_passo = QStringLiteral("7 - Insere Na Tab_caixa_mov_temp");
        traco(QStringLiteral("20 - ProcessaTesouraria"));
        if (pendentes.retiradas)
            m_ext.PR_ProcessaSangria(m_s);
        if (pendentes.reforcos)
            reforcos();
        traco(QStringLiteral("24 - ProcessaTesouraria"));
        if (pendentes.contraVales)
            m_ext.PR_ProcessaContaVale(m_s);
    }
    traco(QStringLiteral("26 - ProcessaTesouraria"));
    // False leaves the receipt to be read again; movements already written are refused as there
    // next time.
    return ok;
}

// Increments the sequence shared through EstadoPagamentos once per row, even for rows that are
// then skipped. Returns true for rows with nothing to book and false when a write failed or the
// fiscal number could not be told. Look-up exceptions go to ProcessaTesouraria.
bool Tesouraria::movimentosDaLinha(const CupomFrente& cupom, const Linha& l, qsizetype quantidade)
{
    const int pdvCupom = cupom.numeroPdv();
    const int numeroCupom = cupom.numeroCupom();
    ++m_estado.vNumSeqFinFlx;
    m_passo = QStringLiteral("1 - Insere Na Tab_caixa_mov_temp");
    traco(QStringLiteral("3 - ProcessaTesouraria"));
    // The key comes from the method's reference; an unknown method gives an empty reference and
    // usually no entity.
    CodFinalizadoraSangria = teclaFinalizadora(referenciaFinalizadora(l.cod_finalizadora));

    // The store of the movements: the one served, or the row's before it is identified
    // (for this row only).
    LojaPraxal loja = m_s.estado.CodLoja.definida() ? m_s.estado.CodLoja : LojaPraxal(l.cod_loja);
    int codEntidade = 0;
    int TipoFinalizadora = 0;
    // An entity code below 1 counts as missing. The row still goes on with entity 0 and
    // TipoFinalizadora 0, and only a warning is recorded.
    if (const auto e = entidade(loja, CodFinalizadoraSangria); e && e->codigo >= 1) {
        codEntidade = e->codigo;
        TipoFinalizadora = e->tipo;
    } else {
        const QString aviso = QStringLiteral("FINALIZADORA  ") + CodFinalizadoraSangria + QStringLiteral(" NÃO ENCONTRADA NO PRAXAL");
        m_s.log().registrar({.data = l.dataproc.startOfDay(),
                             .pdv = numeroFrente(l.num_pdv),
                             .cupom = numeroFrente(l.num_cupom),
                             .titulo = aviso,
                             .texto = m_estado.Processo + aviso,
                             .tipo = TipoAvisoDravo,
                             .verificarConexao = false});
    }
    traco(QStringLiteral("100 - ProcessaTesouraria ") + QString::number(l.cod_finalizadora));

    m_passo = QStringLiteral("2 - Insere Na Tab_caixa_mov_temp");
    const QDate data = l.dataproc;
    // The movement type comes from the mapped operation, while the cancellation test below uses
    // the raw point-of-sale value 12.
    const int operacao = codigoTipoOperacao(l.tipo_operacao);
    traco(QStringLiteral("101 - ProcessaTesouraria ") + QString::number(operacao));
    // val_troco is in cents and Moeda counts ten-thousandths, hence the factor 100: 150 cents
    // become 15000, that is 1,50.
    Valores v{l.num_pdv, l.val_receb_fin, Moeda{qint64(l.val_troco) * 100}, l.val_recebido, l.cod_operador, l.cod_loja};
    if (l.tipo_operacao == 12) {
        const auto cancelado = cupomCancelado(l);
        if (!cancelado) {
            // Without the cancelled receipt there is no amount to book: the row is left out.
            m_s.log().registrar({.data = l.dataproc.startOfDay(),
                                 .pdv = numeroFrente(l.num_pdv),
                                 .cupom = numeroFrente(l.num_cupom),
                                 .titulo = QStringLiteral("CUPOM CANCELADO NÃO ENCONTRADO NO VEXA"),
                                 .texto = m_estado.Processo + QStringLiteral(" Cupom cancelado: ")
                                          + QString::number(l.cupcancel),
                                 .mensagem = QStringLiteral("A tesouraria do cancelamento não foi gravada."),
                                 .tipo = TipoAvisoFrente,
                                 .verificarConexao = false});
            return true;
        }
        // The cancelled receipt's terminal, amounts, operator and store replace the row's own;
        // date, time and method stay those of the cancelling row.
        v = *cancelado;
        if (!m_s.estado.CodLoja.definida())
            loja = LojaPraxal(v.loja);
    }

    m_passo = QStringLiteral("3 - Insere Na Tab_caixa_mov_temp");
    const auto tipo = tipoMov(operacao);
    if (!tipo) {
        // An operation the back office does not know: nothing is written for this row.
        traco(QStringLiteral("102 - ProcessaTesouraria ") + QString::number(operacao) + QStringLiteral(" sem tipo"));
        return true;
    }
    traco(QStringLiteral("102 - ProcessaTesouraria ") + QString::number(operacao) + QLatin1Char(' ')
          + QString::number(tipo->codigo));

    // Operation 3 books the method's amount, operations 70, 90 and 91 the method's amount minus
    // the line's change, and any other operation the receipt total. For example, operation 90 with
    // 50,00 and change 1,50 books 48,50.
    Moeda valor = v.total;
    if (operacao == 3)
        valor = v.valor;
    else if (operacao == 70 || operacao == 90 || operacao == 91)
        valor = v.trocoLinha.dezMilesimos != 0 ? Moeda{v.valor.dezMilesimos - v.trocoLinha.dezMilesimos} : v.valor;

    MovimentoCaixa m;
    m.loja = loja;
    m.caixa = numeroFrente(v.pdv);
    m.data = data;
    m.hora = segundos(l.hora_mov);
    m.operador = numeroFrente(v.operador);
    m.entidade = codEntidade;
    m.seq = m_estado.vNumSeqFinFlx;
    m.tipo = tipo->codigo;
    // Type code 0 always gets status "S"; any other code takes the status from TAB_TIPO_MOV.
    m.status = tipo->codigo == 0 ? QStringLiteral("S") : tipo->status;
    m.valor = valor;
    // The receipt the payments are booked under (the origin of a payment exchange), asked
    // once; when it cannot be told (recorded there) nothing of the row is written.
    bool perguntado = false;
    // Holds the answer after the first ask, so the payment movement and the change movement use
    // the same receipt number with one query.
    std::optional<int> cupomFiscal;
    // Captures by reference, so it can only be called while this method runs.
    const auto numeroFiscal = [&] {
        if (!perguntado) {
            perguntado = true;
            cupomFiscal = verificaCupomTrocaFinalizadora(m_s, LojaVexa(l.cod_loja), numeroFrente(l.num_pdv),
                                                         numeroFrente(l.num_cupom), data);
        }
        return cupomFiscal;
    };

    m_passo = QStringLiteral("4 - Insere Na Tab_caixa_mov_temp");
    bool ok = true;
    // A row is written for method 1 with operation 3, an entity of type 7 or 5, operation 11,
    // operations 70, 90 or 91 with entity type 0, or operation 80 unless the entity is type 2. Any
    // other combination writes nothing here.
    const bool escreve = (l.cod_finalizadora == 1 && operacao == 3) || TipoFinalizadora == 7 || TipoFinalizadora == 5
                         || operacao == 11 || ((operacao == 90 || operacao == 70 || operacao == 91) && TipoFinalizadora == 0)
                         || (operacao == 80 && TipoFinalizadora != 2);
    if (escreve) {
        traco(QStringLiteral("10 - ProcessaTesouraria"));
        if (const auto numero = numeroFiscal()) {
            m.cupomFiscal = *numero;
            // The insertion error is traced for the payment movement but not for the change
            // movement below.
            ok = gravar(m, "16 - ERRO AO INCLUIR FINANCEIRO ", m_valorLinha, cupom.dataproc, pdvCupom, numeroCupom, true);
        } else {
            // The receipt number could not be told; nothing is written, and the row fails so the
            // receipt is read again.
            ok = false;
        }
    }

    // The change, on the receipt's last payment line.
    m_passo = QStringLiteral("5 - Insere Na Tab_caixa_mov_temp");
    const bool trocoVale = v.trocoLinha.dezMilesimos > 0 && TipoFinalizadora == 7;
    // Only the row whose Sequencia equals the number of grouped rows carries the change (with
    // three rows, the one with sequence 3). It must also be a sale (operation 3) or TipoFinCupom
    // nonzero, have change, and have no voucher issued for the receipt.
    if (l.Sequencia == quantidade && (operacao == 3 || m_estado.TipoFinCupom != 0)
        && (l.val_troco_cheque.dezMilesimos > 0 || trocoVale) && !temContravale(cupom)) {
        traco(QStringLiteral("15 - ProcessaTesouraria"));
        const auto numero = numeroFiscal();
        // Without the receipt number the change is not written and the row fails, whatever the
        // payment movement did.
        if (!numero)
            return false;
        // Starts from the payment movement, so store, terminal, date, time, operator and entity
        // are the same.
        MovimentoCaixa t = m;
        t.cupomFiscal = *numero;
        // Sequence 99 keeps the change apart from the receipt's payment movement under the same
        // receipt number.
        t.seq = 99;
        t.status = QStringLiteral("N");
        t.tipoTroco = operacao != 3 ? 1 : 0;
        if (trocoVale) {
            t.valor = v.trocoLinha;
            // A voucher method books its own change as type 95; any other type-7 method books it
            // as type 99 with change type 2.
            if (contravaleDoMeio(l.cod_finalizadora)) {
                t.tipo = 95;
            } else {
                t.tipo = 99;
                t.tipoTroco = 2;
            }
        } else {
            // Cash-back change uses the receipt-level change amount (cupom.troco), not the line's
            // change.
            t.valor = l.val_troco_cheque;
            t.tipo = 99;
            if (tipo->codigo == 91)
                t.tipoTroco = 2;
        }
        // "&& ok" keeps a failure of the payment movement when the change write succeeds.
        ok = gravar(t, "17 - ERRO AO INCLUIR FINANCEIRO ", m_valorLinha, cupom.dataproc, pdvCupom, numeroCupom, false) && ok;
    }
    return ok;
}

// Runs a reader of pending events; on any exception it records the failure with the current time
// and returns false, so the caller writes nothing of that kind in this pass.
bool Tesouraria::lerEventos(const char* tituloFalha, const std::function<void()>& ler)
{
    try {
        ler();
        return true;
    } catch (const std::exception& e) {
        m_s.log().registrar({.data = m_s.agora(),
                             .titulo = QLatin1String(tituloFalha) + RegistroOcorrencias::classeExcecao(e),
                             .mensagem = RegistroOcorrencias::textoExcecao(e),
                             .instrucao = instrucaoDe(e)});
        return false;
    }
}

// Builds the fields that events have in common; the caller sets status, value and sequence, and
// carregaEvento sets type and entity.
MovimentoCaixa Tesouraria::movimentoEvento(int nroloja, const QString& pdv, const QDate& data, const QTime& hora,
                                           const QString& operador, const QString& nrocupom) const
{
    MovimentoCaixa m;
    // The store served, or the event's own before it is identified.
    m.loja = m_s.estado.CodLoja.definida() ? m_s.estado.CodLoja : LojaPraxal(nroloja);
    m.caixa = numeroFrente(pdv);
    m.data = data;
    m.hora = hora;
    m.operador = numeroFrente(operador);
    m.cupomFiscal = numeroFrente(nrocupom);
    return m;
}

// Writes one event movement, then marks its point-of-sale row read. The entity is the store's cash
// entity, or entidadeSemDinheiro when there is none. A failed write leaves the row unread for the
// next pass, and a failure while marking is recorded under tituloMarca.
void Tesouraria::carregaEvento(MovimentoCaixa m, int codTipo, int entidadeSemDinheiro, const char* tituloInsercao,
                               const char* tituloMarca, const std::function<void()>& marcar)
{
    static const char* const kGeral = "22 - ERRO AO INCLUIR FINANCEIRO ";
    const char* tituloFalha = kGeral;
    try {
        const auto tipo = tipoMov(codTipo);
        // An unknown type still writes a movement, under type code 0.
        m.tipo = tipo ? tipo->codigo : 0;
        m.entidade = entidadeDinheiro(m.loja).value_or(entidadeSemDinheiro);
        // A closing written by the closings of the cycle (its read mark failed) is not
        // written again.
        const bool jaGravado = codTipo == 24 && fechamentoGravado(m_s, m);
        // The entry uses the movement's own date, terminal and receipt number, not those of the
        // receipt being processed.
        if (!jaGravado && !gravar(m, tituloInsercao, valorTexto(m.valor), m.data, m.caixa, m.cupomFiscal, false)) {
            // Left unread: the next receipt carries it again.
            traco(QStringLiteral("253 - ProcessaTesouraria "));
            return;
        }
        // From here on a failure can only come from marking, so it is recorded under the mark's
        // title and without the step text.
        tituloFalha = tituloMarca;
        marcar();
        traco(QStringLiteral("255 - ProcessaTesouraria"));
    } catch (const std::exception& e) {
        // Left unread (a movement already written is refused as there next time).
        traco(QStringLiteral("2417 - ProcessaTesouraria ERRO"));
        m_s.log().registrar({.data = m.data.startOfDay(),
                             .pdv = m.caixa,
                             .cupom = m.cupomFiscal,
                             .titulo = QLatin1String(tituloFalha) + RegistroOcorrencias::classeExcecao(e),
                             .texto = tituloFalha == kGeral ? m_estado.Processo + QLatin1Char(' ') + m_passo : QString(),
                             .mensagem = RegistroOcorrencias::textoExcecao(e),
                             .instrucao = instrucaoDe(e)});
    }
}

// Returns which of the five event tables have unread rows of the served point-of-sale store.
Tesouraria::EventosPendentes Tesouraria::eventosPendentes()
{
    // The conditions of the reads below (the withdrawals' and vouchers' are those of
    // their transfer), each answered by its first row: one round trip instead of five
    // for the payment rows of a store where nothing waits.
    static const QString sql = QStringLiteral(
        "select exists(select 1 from aberturas where lvretaguarda <> 1 and nroloja = :l1), "
        "exists(select 1 from fechamentos where lvretaguarda <> 1 and nroloja = :l2), "
        "exists(select 1 from itemRetirada inner join retiradas on (itemRetirada.NroRetirada = retiradas.NroRetirada "
        "and itemRetirada.nroloja = retiradas.nroloja and itemRetirada.Pdv = retiradas.Pdv and itemRetirada.dataproc = "
        "retiradas.dataproc) where itemRetirada.nroloja = :l3 and itemRetirada.lvretaguarda = 0), "
        "exists(select 1 from cupom_suprimentos inner join cupom on (cupom.nroloja = cupom_suprimentos.nroloja and "
        "cupom.pdv = cupom_suprimentos.pdv and cupom.nrocupom = cupom_suprimentos.nrocupom and cupom.dataproc = "
        "cupom_suprimentos.DataProc) where cupom_suprimentos.lvretaguarda = 0 and cupom_suprimentos.nroloja = :l4), "
        "exists(select 1 from contravale where lvretaguarda = 0 and nroloja = :l5)");
    EventosPendentes p;
    try {
        // The point-of-sale store number is used here, not the back office store the movements are
        // booked under.
        const LojaVexa loja = m_s.estado.CodLojaVexa;
        // The same store is bound five times under distinct names, one per sub-select.
        QSqlQuery& q = m_s.DMVexa.vexa().mantida(sql).executar({{QStringLiteral(":l1"), loja},
                                                                {QStringLiteral(":l2"), loja},
                                                                {QStringLiteral(":l3"), loja},
                                                                {QStringLiteral(":l4"), loja},
                                                                {QStringLiteral(":l5"), loja}});
        // No row leaves the defaults, just as a failure does.
        if (q.next())
            p = {q.value(0).toInt() != 0, q.value(1).toInt() != 0, q.value(2).toInt() != 0, q.value(3).toInt() != 0,
                 q.value(4).toInt() != 0};
        q.finish();
    } catch (const std::exception&) {
        // Unanswered: every read runs and records its own failure.
    }
    return p;
}

// Carries unread openings as type-23 movements with status "S", the opening cash as their value
// and the receipt number as their sequence; entity 1 is used when the store has no cash entity.
void Tesouraria::aberturas()
{
    traco(QStringLiteral("221 - ProcessaTesouraria"));
    struct Abertura {
        int nroloja;
        QString Pdv;
        QString Operador;
        Moeda DinInicial;
        QDate DataProc;
        QTime HoraMinSeg;
        qint64 NumAbertura;
        QString nrocupom;
    };
    QList<Abertura> lista;
    // A failed read writes nothing; the openings stay unread until the next pass.
    if (!lerEventos("226 - ProcessaTesouraria ", [&] {
            QSqlQuery q = m_s.DMVexa.vexa().executar(
                QStringLiteral("select nroloja, Pdv, Operador, DinInicial, DataProc, HoraMinSeg, NumAbertura, nrocupom from "
                               "aberturas where lvretaguarda <> 1 and nroloja = :nroloja order by DataProc, Pdv, NumAbertura"),
                {{QStringLiteral(":nroloja"), m_s.estado.CodLojaVexa}});
            while (proximaLinha(q))
                lista.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), moeda(q.value(3)),
                              q.value(4).toDate(), q.value(5).toTime(), q.value(6).toLongLong(), q.value(7).toString()});
        }))
        return;
    for (const Abertura& a : std::as_const(lista)) {
        traco(QStringLiteral("231 - ProcessaTesouraria ") + a.Pdv + QLatin1Char(' ') + a.nrocupom);
        MovimentoCaixa m = movimentoEvento(a.nroloja, a.Pdv, a.DataProc, a.HoraMinSeg, a.Operador, a.nrocupom);
        m.status = QStringLiteral("S");
        m.valor = a.DinInicial;
        m.seq = m.cupomFiscal;
        carregaEvento(m, 23, 1, "18 - ERRO AO INCLUIR FINANCEIRO ", "22 - ERRO AO INCLUIR FINANCEIRO ", [&] {
            // The mark uses the served point-of-sale store, not the opening's own nroloja.
            marcarLidoFrente(m_s,
                             QStringLiteral("update aberturas set lvretaguarda = 1 where nroloja = :nroloja and Pdv = :Pdv "
                                            "and NumAbertura = :NumAbertura and DataProc = :DataProc and Operador = :Operador"),
                             {{QStringLiteral(":nroloja"), m_s.estado.CodLojaVexa},
                              {QStringLiteral(":Pdv"), a.Pdv},
                              {QStringLiteral(":NumAbertura"), a.NumAbertura},
                              {QStringLiteral(":DataProc"), a.DataProc},
                              {QStringLiteral(":Operador"), a.Operador}});
        });
    }
}

// Carries unread closings as type-24 movements with status "N" and the receipt number as their
// sequence. carregaEvento skips the write when the ledger already holds the closing, then marks it
// read.
void Tesouraria::fechamentos()
{
    traco(QStringLiteral("222 - ProcessaTesouraria"));
    QList<FechamentoFrente> lista;
    if (!lerEventos("227 - ProcessaTesouraria ", [&] { lista = fechamentosPendentes(m_s, m_s.estado.CodLojaVexa); }))
        return;
    for (const FechamentoFrente& f : std::as_const(lista)) {
        traco(QStringLiteral("232 - ProcessaTesouraria ") + f.Pdv + QLatin1Char(' ') + f.nrocupom);
        MovimentoCaixa m = movimentoEvento(f.nroloja.valor(), f.Pdv, f.DataProc, f.HoraMinSeg, f.Operador, f.nrocupom);
        m.status = QStringLiteral("N");
        m.seq = m.cupomFiscal;
        // The mark is UpdateLVFechamento, which keys on the closing's own store.
        carregaEvento(m, 24, 1, "19 - ERRO AO INCLUIR FINANCEIRO ", "228 - ProcessaTesouraria ",
                      [&] { UpdateLVFechamento(m_s, f); });
    }
}

// Carries unread cash reinforcements as type-21 movements with status "S" and their own value.
// Time is cut to whole seconds; entity 0 is used when the store has no cash entity.
void Tesouraria::reforcos()
{
    traco(QStringLiteral("2411 - ProcessaTesouraria"));
    struct Reforco {
        int nroloja;
        QString pdv;
        int item;
        QDate DataProc;
        QString operador;
        Moeda valor;
        QString nrocupom;
        QTime HoraMinSeg;
    };
    QList<Reforco> lista;
    if (!lerEventos("229 - ProcessaTesouraria ", [&] {
            QSqlQuery q = m_s.DMVexa.vexa().executar(
                QStringLiteral(
                    "select cupom_suprimentos.nroloja, cupom_suprimentos.pdv, cupom_suprimentos.item, "
                    "cupom_suprimentos.DataProc, cupom_suprimentos.operador, cupom_suprimentos.valor, "
                    "cupom_suprimentos.nrocupom, cupom.HoraMinSeg from cupom_suprimentos inner join cupom on "
                    "(cupom.nroloja = cupom_suprimentos.nroloja and cupom.pdv = cupom_suprimentos.pdv and "
                    "cupom.nrocupom = cupom_suprimentos.nrocupom and cupom.dataproc = cupom_suprimentos.DataProc) "
                    "where cupom_suprimentos.lvretaguarda = 0 and cupom_suprimentos.nroloja = :nroloja "
                    "order by cupom_suprimentos.DataProc, cupom_suprimentos.pdv, cupom_suprimentos.nrocupom, "
                    "cupom_suprimentos.item"),
                {{QStringLiteral(":nroloja"), m_s.estado.CodLojaVexa}});
            while (proximaLinha(q))
                lista.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toDate(),
                              q.value(4).toString(), moeda(q.value(5)), q.value(6).toString(), q.value(7).toTime()});
        }))
        return;
    for (const Reforco& r : std::as_const(lista)) {
        traco(QStringLiteral("2412 - ProcessaTesouraria ") + r.pdv + QLatin1Char(' ') + r.nrocupom);
        // Only reinforcements whose receipt exists are read, since the read joins cupom to take
        // its time.
        MovimentoCaixa m = movimentoEvento(r.nroloja, r.pdv, r.DataProc, segundos(r.HoraMinSeg), r.operador, r.nrocupom);
        m.status = QStringLiteral("S");
        m.valor = r.valor;
        // The item tells the reinforcements of one receipt apart (the first is 1): under
        // one number the second would be refused as the first one again and lost.
        m.seq = r.item > 0 ? r.item : 1;
        carregaEvento(m, 21, 0, "21 - ERRO AO INCLUIR FINANCEIRO ", "230 - ProcessaTesouraria ", [&] {
            marcarLidoFrente(m_s,
                             QStringLiteral("update cupom_suprimentos set lvretaguarda = 1 where nroloja = :nroloja and "
                                            "pdv = :pdv and operador = :operador and nrocupom = :nrocupom and item = :item "
                                            "and DataProc = :DataProc"),
                             {{QStringLiteral(":nroloja"), m_s.estado.CodLojaVexa},
                              {QStringLiteral(":pdv"), r.pdv},
                              {QStringLiteral(":operador"), r.operador},
                              {QStringLiteral(":nrocupom"), r.nrocupom},
                              {QStringLiteral(":item"), r.item},
                              {QStringLiteral(":DataProc"), r.DataProc}});
        });
    }
}

// ---------------------------------------------------------------------------------
// Installation
// ---------------------------------------------------------------------------------

void instalarTesouraria(QuadroPassos& quadro, Contexto& s, EstadoPagamentos& estado, ExtensoesTesouraria& extensoes)
{
    // The lambdas below hold a reference to the Tesouraria handed to the board, so it must stay
    // owned there for as long as they can run.
    Tesouraria& t = quadro.manter(std::make_unique<Tesouraria>(s, estado, &extensoes));
    // Caches are emptied whenever the connection is made, since the databases behind them may
    // differ.
    quadro.aoLigar([&t] { t.esquecer(); });
    quadro.antesDoCiclo([&t] {
        // Types, keys and entities may have changed in the back office since the last cycle.
        t.esquecer();
        return false;
    });
    // The step's result is ProcessaTesouraria's, so a false keeps the receipt to be processed
    // again.
    quadro.registrar(PassoCupom::Tesouraria, [&t, &estado](CupomEmCurso& c) {
        // The receipts of an order lot have no treasury here.
        if (c.lote > 0)
            return true;
        estado.Processo = QStringLiteral("PROCESSANDO TESOURARIA!");
        // The optional stage callback is told the process text before the treasury runs.
        if (c.etapa)
            c.etapa(estado.Processo);
        return t.ProcessaTesouraria(c.cupom, c.detalhes.financeiro);
    });
}

// Installs only the point of sale's withdrawals and vouchers; this overload registers no receipt
// treasury step.
void instalarTesouraria(QuadroPassos& quadro, Contexto& s, EstadoPagamentos& estado)
{
    // With the point of sale's withdrawals and vouchers (and the withdrawals of the
    // worker run's hourly pass).
    instalarRetiradas(quadro, s, estado);
}

}  // namespace dravo
