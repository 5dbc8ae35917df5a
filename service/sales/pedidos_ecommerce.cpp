/*
 * Decides, per receipt, whether it belongs to an e-commerce order, and from that the back-office
 * store it is booked under, its order lot and its order row. The routines query the point-of-sale
 * database (pocket_pedidos) and the back office (TAB_LOJA, TAB_PEDIDO), record their own errors
 * and report failure through *falhou. A second layer wraps them with lembrar and keeps only
 * answers that succeeded. Store-wide answers go in members; receipt answers go in a map keyed by
 * store, terminal, receipt number and date. The overriding service methods turn a failed look-up
 * into ErroRegistrado, and esquecer drops everything kept so the next call queries again.
 */
#include "pedidos_ecommerce.h"

#include "service/core/contexto.h"
#include "service/core/depuracao.h"
#include "service/data/consulta_preparada.h"
#include "service/data/erros.h"

#include <QSqlQuery>

namespace dravo {

namespace {

// Active back-office stores with the store's CNPJ (QryVerifLojaEcomm).
const QString kVerifLojaEcomm = QStringLiteral(
    "SELECT CAST(COUNT(*) AS INTEGER) AS NUM_REG FROM TAB_LOJA WHERE NUM_CGC = :NUM_CGC AND FLG_DESATIVADA = 'N'");
// The e-commerce store of the CNPJ (QryTrataLojaEcomm); the lowest code first, so that the
// answer does not depend on the order the rows happen to come in.
const QString kTrataLojaEcomm = QStringLiteral(
    "SELECT TAB_LOJA.COD_LOJA FROM TAB_LOJA WHERE TAB_LOJA.NUM_CGC = :NUM_CGC AND TAB_LOJA.TIPO_LOJA = 3 "
    "ORDER BY TAB_LOJA.COD_LOJA");
// The store of an order (QryRetornaLojaPedido).
const QString kRetornaLojaPedido =
    QStringLiteral("SELECT TAB_PEDIDO.COD_LOJA FROM TAB_PEDIDO WHERE TAB_PEDIDO.NUM_PED_SEQ = :NUM_PED_SEQ");
// The order row of a receipt (qryPedidoLote).
const QString kPedidoLote = QStringLiteral(
    "SELECT COALESCE(COD_LOTE, 0) AS COD_LOTE, COD_PARCEIRO, COD_LOJA, NUM_PEDIDO, NUM_PED_SEQ, "
    "COALESCE(COD_CLASSIF_VENDA, 0) AS COD_CLASSIF_VENDA FROM TAB_PEDIDO WHERE TIPO_PARCEIRO = 0 "
    "AND COD_LOJA = :COD_LOJA AND NUM_PED_SEQ = :NUMERO_PEDIDO_FRENTE");
// The order status (qryUpdatePedidoStatus).
const QString kUpdatePedidoStatus = QStringLiteral(
    "UPDATE TAB_PEDIDO SET TIPO_RECEBIMENTO = :pTIPO, DTA_EFETIVACAO = :pDATA WHERE NUM_PED_SEQ = :pNUM_PEDIDO");
// The order linked to a receipt at the point of sale (QryPedido). Terminal and receipt
// number are bound as numbers: the text columns compare by their value, so "001" and "1"
// name the same terminal, as the statement the point of sale was first read with did.
const QString kPedido = QStringLiteral(
    "select codigo_comanda from pocket_pedidos where nrocupom = :nrocupom and datavenda = :datavenda "
    "and pdv = :pdv and nroloja = :nroloja");

// Room for the answers of a few cycles' receipts; beyond it they are read again.
constexpr qsizetype kMaxCupons = 1000;

// The answer kept at lugar(), or the look-up's, kept unless it failed (nullopt then).
// lugar is asked again after the look-up, which may have added answers of its own.
template <class T, class Lugar, class Consulta>
std::optional<T> lembrar(Lugar lugar, Consulta consulta)
{
    // lugar must return a reference to a std::optional<T>: an engaged one is answered without
    // querying, and the same reference is assigned below.
    if (const std::optional<T> guardada = lugar())
        return guardada;
    bool falhou = false;
    const T valor = consulta(&falhou);
    // Nothing is stored on failure, so the neutral 0 or false a failed routine returns is never
    // kept and the next call queries again.
    if (falhou)
        return std::nullopt;
    // The reference is fetched anew rather than held across consulta, because inserting into a
    // QHash (or the clearing at kMaxCupons) may invalidate a reference taken before the look-up.
    lugar() = valor;
    return valor;
}

// Raised by every service method below when a kept-answer look-up returned nullopt; the failure
// itself was already recorded by the routine.
ErroRegistrado naoDecidido()
{
    return ErroRegistrado(QStringLiteral(
        "Não foi possível verificar o pedido de comércio eletrônico do cupom; o cupom será lido novamente."));
}

}  // namespace

PedidosEcommerce::PedidosEcommerce(Contexto& s) : m_s(s) {}

PedidosEcommerce::~PedidosEcommerce()
{
    if (&m_s.pedidos() == this)
        m_s.definirPedidos(nullptr);
}

void PedidosEcommerce::traco(const QString& texto) { m_s.depuracao().ModoDepuracao(texto); }

QVariant PedidosEcommerce::cnpjDaLoja() const
{
    // The CNPJ the store was identified with (its TAB_LOJA row has it); none: matches no store.
    if (const auto& loja = m_s.lojaAtual())
        return loja->cgc;
    // A null QString binds as SQL NULL, and NUM_CGC = NULL is never true. The count is then 0, so
    // the rule is false, and the e-commerce store is 0.
    return QVariant(QMetaType::fromType<QString>());
}

void PedidosEcommerce::esquecer()
{
    // All kept answers are cleared together, so a rule or store read before the call is never
    // combined with receipt answers read after it.
    m_regra.reset();
    m_lojaEcomm.reset();
    m_lojaDoPedido.clear();
    m_cupons.clear();
}

// ---------------------------------------------------------------------------------
// The routines
// ---------------------------------------------------------------------------------

int PedidosEcommerce::valorRetaguarda(const QString& sql, const ParametroSql& parametro, const QString& rotina,
                                      bool* falhou)
{
    // Reset first, so the caller sees false unless the catch below sets it; a null pointer simply
    // means the caller does not ask.
    if (falhou)
        *falhou = false;
    try {
        // Only the first row and column are read: 0 when there is no row. finish() releases the
        // result before the kept statement is executed again.
        QSqlQuery& q = m_s.DM.gst().mantida(sql).executar({parametro});
        const int valor = proximaLinha(q) ? q.value(0).toInt() : 0;
        q.finish();
        return valor;
    } catch (const std::exception& e) {
        // Every failure ends in the entry under rotina and the neutral 0, which each caller turns
        // into false or store 0.
        m_s.log().registrarErroRotina(rotina, true, e);
        if (falhou)
            *falhou = true;
        return 0;
    }
}

// Example: a physical store and an online store active with one CNPJ gives a count of 2, so the
// rule holds; the physical store alone gives 1, so it does not; a failed count gives 0, false,
// with *falhou set.
bool PedidosEcommerce::verificaRegraEcomm(bool* falhou)
{
    // Its entry names it verificaLojaEcomm.
    return valorRetaguarda(kVerifLojaEcomm, {QStringLiteral(":NUM_CGC"), cnpjDaLoja()}, QStringLiteral("verificaLojaEcomm"),
                           falhou)
           > 1;
}

LojaPraxal PedidosEcommerce::buscaLojaEcomm(bool* falhou)
{
    // The ORDER BY makes the first row the lowest code; no row, or a code of 0 or below, gives
    // store 0, meaning none.
    const int codigo =
        valorRetaguarda(kTrataLojaEcomm, {QStringLiteral(":NUM_CGC"), cnpjDaLoja()}, QStringLiteral("buscaLojaEcomm"), falhou);
    return LojaPraxal(codigo > 0 ? codigo : 0);
}

LojaPraxal PedidosEcommerce::retornaLojaPedido(int pCodPedido, bool* falhou)
{
    // 0 both when no order has that NUM_PED_SEQ and when the query failed; only *falhou tells the
    // two apart.
    return LojaPraxal(valorRetaguarda(kRetornaLojaPedido, {QStringLiteral(":NUM_PED_SEQ"), pCodPedido},
                                      QStringLiteral("retornaLojaPedido"), falhou));
}

int PedidosEcommerce::FN_RetornaCodPedido(LojaVexa pLoja, int pPdv, int pCupom, const QDateTime& pData, bool* falhou)
{
    if (falhou)
        *falhou = false;
    try {
        // The day only, whatever the time that came with it.
        const QDate dia = pData.date();
        // Traces the exact values bound below, the date as it is sent.
        traco(QStringLiteral("Parametros QryPedido, Loja: ") + pLoja.texto() + QStringLiteral(" PDV: ")
              + QString::number(pPdv) + QStringLiteral(" Data venda: ") + QLatin1Char('\'')
              + dia.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'') + QStringLiteral(" Cupom: ")
              + QString::number(pCupom));
        // Queried on the point-of-sale connection, not the back office; store, terminal and
        // receipt are bound as values.
        QSqlQuery& q = m_s.DMVexa.vexa().mantida(kPedido).executar({{QStringLiteral(":nrocupom"), pCupom},
                                                                      {QStringLiteral(":datavenda"), dia},
                                                                      {QStringLiteral(":pdv"), pPdv},
                                                                      {QStringLiteral(":nroloja"), pLoja}});
        const int numero = proximaLinha(q) ? q.value(0).toInt() : 0;
        q.finish();
        traco(QStringLiteral("Numero Pedido: ") + QString::number(numero));
        // A codigo_comanda of 0, below 0, or NULL (read as 0) all count as no order. For example,
        // -5 gives 0.
        return numero >= 1 ? numero : 0;
    } catch (const std::exception& e) {
        // Recorded with the receipt's own date, terminal and number; the caller gets 0 with
        // *falhou set.
        m_s.log().registrar({.data = pData,
                             .pdv = pPdv,
                             .cupom = pCupom,
                             .titulo = QStringLiteral("ERRO NA ROTINA DE RETORNAR COD PEDIDO ")
                                       + RegistroOcorrencias::classeExcecao(e),
                             .texto = QStringLiteral("FN_RetornaCodPedido"),
                             .mensagem = RegistroOcorrencias::textoExcecao(e),
                             .instrucao = instrucaoDe(e)});
        if (falhou)
            *falhou = true;
        return 0;
    }
}

LojaPraxal PedidosEcommerce::trataLojaEcommerce(const CupomFrente& c, bool* falhou)
{
    // The store of this service; it stays the answer unless every step below confirms the
    // e-commerce store.
    const LojaPraxal codLoja = m_s.estado.CodLoja;
    LojaPraxal resultado = codLoja;
    bool erro = false;
    try {
        traco(QStringLiteral("function trataLojaEcommerce"));
        // Each look-up below records its own failure; the store stays CodLoja then.
        const std::optional<bool> regraLoja = regra();
        erro = !regraLoja;
        if (regraLoja && *regraLoja) {
            traco(QStringLiteral("function trataLojaEcommerce - 1"));
            const std::optional<int> pedido = pedidoDe(c, c.numeroPdv());
            erro = !pedido;
            if (pedido && *pedido > 0) {
                traco(QStringLiteral("function trataLojaEcommerce - 2"));
                const std::optional<LojaPraxal> ecomm = lojaEcomm();
                erro = !ecomm;
                if (ecomm && ecomm->valor() > 0) {
                    const std::optional<LojaPraxal> doPedido = lojaDoPedido(*pedido);
                    erro = !doPedido;
                    // Example: rule true, order 1234, e-commerce store 7, order's store 7 gives 7.
                    // If the order's store is 3 (a physical-store order), or 0 (order not found in
                    // TAB_PEDIDO), CodLoja is kept.
                    if (doPedido && doPedido->valor() > 0 && *doPedido == *ecomm) {
                        traco(QStringLiteral("function trataLojaEcommerce - 3"));
                        resultado = *ecomm;
                    }
                }
            }
        }
        traco(QStringLiteral("trataLojaEcommerce - Loja: ") + resultado.texto());
    } catch (const std::exception& e) {
        // An exception outside the look-ups, which catch their own, is recorded here and leaves
        // CodLoja with *falhou set.
        m_s.log().registrarErroRotina(QStringLiteral("trataLojaEcommerce"), true, e);
        erro = true;
        resultado = codLoja;
    }
    if (falhou)
        *falhou = erro;
    return resultado;
}

int PedidosEcommerce::retornaLotePedido(const CupomFrente& c, bool* falhou)
{
    int resultado = 0;
    bool erro = false;
    try {
        traco(QStringLiteral("1 - retornaLotePedido CodLojaVexa") + c.nroloja.texto());
        const std::optional<int> pedido = pedidoDe(c, c.numeroPdv());
        // A failed order look-up leaves erro true and skips the rest, so nothing is kept below.
        erro = !pedido;
        LotePedido lote;
        if (pedido) {
            traco(QStringLiteral("2 - retornaLotePedido vPedido") + QString::number(*pedido));
            if (*pedido > 0) {
                // The order of the store the receipt is booked to: the physical store's own
                // orders, or the e-commerce store's when the receipt goes there.
                const std::optional<LojaPraxal> loja = lojaDe(c);
                erro = !loja;
                if (loja) {
                    const QString rotulo = loja->texto() + QStringLiteral(" vPedido:") + QString::number(*pedido);
                    traco(QStringLiteral("3 - retornaLotePedido CodLoja") + rotulo);
                    // Looked up under the booked store, so an order linked at the point of sale
                    // but filed under another store gives no row.
                    QSqlQuery& q = m_s.DM.gst().mantida(kPedidoLote).executar(
                        {{QStringLiteral(":COD_LOJA"), *loja}, {QStringLiteral(":NUMERO_PEDIDO_FRENTE"), *pedido}});
                    traco(QStringLiteral("4 - retornaLotePedido CodLoja") + rotulo);
                    // Columns are read by position: 0 COD_LOTE, 1 COD_PARCEIRO, 3 NUM_PEDIDO, 5
                    // COD_CLASSIF_VENDA. Reordering the SELECT shifts these indices.
                    if (proximaLinha(q)) {
                        lote.encontrado = true;
                        lote.lote = q.value(0).toInt();
                        lote.codParceiro = q.value(1).toInt();
                        lote.numPedido = q.value(3).toInt();
                        lote.codClassifVenda = q.value(5).toInt();
                        resultado = lote.lote;
                        traco(QStringLiteral("5 - retornaLotePedido CodLoja") + rotulo);
                    }
                    q.finish();
                }
            }
        }
        // Kept only without failure. A receipt without order, or without a matching row, keeps
        // encontrado false and lot 0 so it is not queried again; a failure keeps nothing.
        if (!erro) {
            traco(QStringLiteral("6 - retornaLotePedido Result") + QString::number(resultado));
            respostas(c, c.numeroPdv()).lote = lote;
        }
    } catch (const std::exception& e) {
        m_s.log().registrarErroRotina(QStringLiteral("retornaLotePedido"), true, e);
        erro = true;
    }
    if (falhou)
        *falhou = erro;
    return resultado;
}

// The context and store arguments are ignored; the update goes through this service's own context
// on the back-office connection.
bool PedidosEcommerce::AtualizaStatusPedido(Contexto& /*s*/, int pTIPO, LojaPraxal /*pLoja*/, int pPdv, int pCupom,
                                            int pPedido, const QDateTime& pData)
{
    Conexao& gst = m_s.DM.gst();
    try {
        // Only a settled order has a settlement date.
        const QVariant data = pTIPO == 2 ? QVariant(pData) : QVariant(QMetaType::fromType<QDateTime>());
        // The update takes effect only through confirmar; leaving the scope through an exception
        // undoes it.
        Transacao tr(gst);
        gst.mantida(kUpdatePedidoStatus)
            .executar({{QStringLiteral(":pTIPO"), pTIPO},
                       {QStringLiteral(":pDATA"), data},
                       {QStringLiteral(":pNUM_PEDIDO"), pPedido}});
        tr.confirmar();
        return true;
    } catch (const std::exception& e) {
        // Rolled back (only what began here) on leaving the scope, before the entry.
        m_s.log().registrar({.data = pData,
                             .pdv = pPdv,
                             .cupom = pCupom,
                             .titulo = QStringLiteral("Atualiza Status Pedido"),
                             .texto = QStringLiteral("Erro na rotina de Atualizar status de pedido"),
                             .mensagem = QStringLiteral("Erro: ") + RegistroOcorrencias::textoExcecao(e),
                             .instrucao = instrucaoDe(e)});
        return false;
    }
}

// ---------------------------------------------------------------------------------
// Kept answers
// ---------------------------------------------------------------------------------

PedidosEcommerce::RespostasCupom& PedidosEcommerce::respostas(const CupomFrente& c, int pdv)
{
    // The terminal is a separate argument, not taken from c, because pedidoDoCupom may ask about a
    // terminal other than the receipt's own; each terminal gets its own entry.
    const QString chave = c.nroloja.texto() + QLatin1Char('|') + QString::number(pdv) + QLatin1Char('|')
                          + QString::number(c.numeroCupom()) + QLatin1Char('|') + c.dataproc.toString(Qt::ISODate);
    // When full, a new key empties the whole map rather than evicting one entry; a key already
    // present never causes clearing.
    if (m_cupons.size() >= kMaxCupons && !m_cupons.contains(chave))
        m_cupons.clear();
    return m_cupons[chave];
}

std::optional<bool> PedidosEcommerce::regra()
{
    // One answer per store, shared by every receipt until esquecer.
    return lembrar<bool>([this]() -> auto& { return m_regra; }, [this](bool* f) { return verificaRegraEcomm(f); });
}

std::optional<LojaPraxal> PedidosEcommerce::lojaEcomm()
{
    return lembrar<LojaPraxal>([this]() -> auto& { return m_lojaEcomm; }, [this](bool* f) { return buscaLojaEcomm(f); });
}

std::optional<LojaPraxal> PedidosEcommerce::lojaDoPedido(int pedido)
{
    return lembrar<LojaPraxal>(
        [this, pedido]() -> auto& {
            // Same bound as the receipt map: a new order beyond kMaxCupons entries empties the map
            // first.
            if (m_lojaDoPedido.size() >= kMaxCupons && !m_lojaDoPedido.contains(pedido))
                m_lojaDoPedido.clear();
            return m_lojaDoPedido[pedido];
        },
        [this, pedido](bool* f) { return retornaLojaPedido(pedido, f); });
}

std::optional<int> PedidosEcommerce::pedidoDe(const CupomFrente& c, int pdv)
{
    return lembrar<int>([&]() -> auto& { return respostas(c, pdv).pedido; },
                        [&](bool* f) {
                            // The receipt's day at midnight; FN_RetornaCodPedido only keeps the
                            // date part.
                            return FN_RetornaCodPedido(c.nroloja, pdv, c.numeroCupom(), QDateTime(c.dataproc, QTime()), f);
                        });
}

std::optional<LojaPraxal> PedidosEcommerce::lojaDe(const CupomFrente& c)
{
    return lembrar<LojaPraxal>([&]() -> auto& { return respostas(c, c.numeroPdv()).loja; },
                               [&](bool* f) { return trataLojaEcommerce(c, f); });
}

std::optional<PedidosEcommerce::LotePedido> PedidosEcommerce::loteDe(const CupomFrente& c)
{
    // Not built on lembrar, because retornaLotePedido stores the whole row into the slot itself;
    // the slot is read again after it, since the map may have been rebuilt meanwhile.
    if (const std::optional<LotePedido> kept = respostas(c, c.numeroPdv()).lote)
        return kept;
    bool falhou = false;
    retornaLotePedido(c, &falhou);  // keeps the row it found
    if (falhou)
        return std::nullopt;
    return respostas(c, c.numeroPdv()).lote;
}

// ---------------------------------------------------------------------------------
// The context's orders service
// ---------------------------------------------------------------------------------

LojaPraxal PedidosEcommerce::lojaDoCupom(Contexto& /*s*/, const CupomFrente& c)
{
    // The store is decided once per receipt and kept, so its later calls agree with the first.
    const std::optional<LojaPraxal> loja = lojaDe(c);
    if (!loja)
        throw naoDecidido();
    return *loja;
}

int PedidosEcommerce::loteDoCupom(Contexto& /*s*/, const CupomFrente& c)
{
    const std::optional<LotePedido> lote = loteDe(c);
    if (!lote)
        throw naoDecidido();
    return lote->lote;
}

// The order number is looked up under the terminal passed in, while the lot always uses the
// receipt's own terminal.
PedidoCupom PedidosEcommerce::pedidoDoCupom(Contexto& /*s*/, const CupomFrente& c, int pdv)
{
    const std::optional<int> numero = pedidoDe(c, pdv);
    const std::optional<LotePedido> lote = loteDe(c);
    if (!numero || !lote)
        throw naoDecidido();
    PedidoCupom p;
    p.numPedido = *numero;
    p.loteEncontrado = lote->encontrado;
    p.codClassifVenda = lote->codClassifVenda;
    p.numPedidoRetaguarda = lote->numPedido;
    p.codParceiro = lote->codParceiro;
    return p;
}

// A failed read is not kept, so the next call reads the rule again.
bool PedidosEcommerce::regraEcommerce(Contexto& /*s*/) { return regra().value_or(true); }

}  // namespace dravo
