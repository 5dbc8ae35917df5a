/*
 * Carries a receipt's point-of-sale item rows into TAB_PRODUTO_PDV. ProcessaItens first refuses
 * any terminal whose TIPO_PDV is not 0. It then removes what the back office already holds for the
 * receipt and walks the items one by one, deriving each column with the small helper functions and
 * committing each insert by itself. Tax answers are cached in m_tributos by the item's tax text
 * until SetSQL or esquecerTributacoes clears them. The receipt's order and each terminal's NFC-e
 * flag are cached for one call only. Recorded refusals end the walk, conflicts retry the same
 * item, and access violations restart the receipt.
 */
#include "itens.h"

#include "cancelamentos.h"
#include "tributacao.h"
#include "service/data/consulta_preparada.h"
#include "service/data/erros.h"
#include "service/core/registro_ocorrencias.h"
#include "service/core/depuracao.h"
#include "service/core/contexto.h"
#include "service/util/xprocs.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QTime>

#include <optional>

namespace dravo {

namespace {

// Stores whose receipts of terminals in the list keep TIPO_IND_3_11 at 0.
struct ExcecaoInd311 {
    // Compared with the store's CNPJ after trimming, character for character.
    const char* cgc;
    // Terminal numbers as the item rows give them (the item's pdv column).
    std::initializer_list<int> pdvs;
};
// The first entry whose CNPJ matches decides, so a second entry with the same CNPJ would never be
// read.
const ExcecaoInd311 kExcecoesInd311[] = {
    {"91000000000101", {1, 2, 4}},
    {"91000000000202", {2, 3, 5}},
    {"91000000000303", {3, 4, 5, 7}},
    {"91000000000404", {4}},
};
// The store whose sales without order are classified 39.
const char* const kCnpjClassif39 = "91000000000505";

// Twenty-five named parameters, and ProcessaItens binds one value under each of these names for
// every item.
const QString kInsercao = QStringLiteral(
    "INSERT INTO TAB_PRODUTO_PDV (NUM_IDENT, COD_EAN, COD_LOJA, NUM_PDV, TIPO_IND_3_11, QTD_TOTAL_PRODUTO, "
    "VAL_TOTAL_PRODUTO, VAL_PRECO_VENDA, VAL_VENDA_PDV, DTA_SAIDA, DES_HORA, VAL_ICMS, VAL_BC_ICMS, "
    "DES_SITUACAO_TRIB, NUM_CUPOM_FISCAL, COD_VENDEDOR, VAL_DESCONTO, VAL_ACRESCIMO, TIPO_SINC, TIM_HORA, "
    "DTA_MENSAL, NUM_PEDIDO, COD_TRIBUTACAO, NUM_SEQ_ITEM, COD_CLASSIF_VENDA) VALUES (:NUM_IDENT, :COD_EAN, "
    ":COD_LOJA, :NUM_PDV, :TIPO_IND_3_11, :QTD_TOTAL_PRODUTO, :VAL_TOTAL_PRODUTO, :VAL_PRECO_VENDA, "
    ":VAL_VENDA_PDV, :DTA_SAIDA, :DES_HORA, :VAL_ICMS, :VAL_BC_ICMS, :DES_SITUACAO_TRIB, :NUM_CUPOM_FISCAL, "
    ":COD_VENDEDOR, :VAL_DESCONTO, :VAL_ACRESCIMO, :TIPO_SINC, :TIM_HORA, :DTA_MENSAL, :NUM_PEDIDO, "
    ":COD_TRIBUTACAO, :NUM_SEQ_ITEM, :COD_CLASSIF_VENDA)");

// The item sequences of a receipt already in the back office.
const QString kItensGravados = QStringLiteral(
    "SELECT NUM_SEQ_ITEM FROM TAB_PRODUTO_PDV WHERE COD_LOJA = :COD_LOJA AND DTA_SAIDA = :DTA_SAIDA AND "
    "NUM_PDV = :NUM_PDV AND NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL");

// Only a TIPO_PDV of 0 lets the items through. The store used is the back-office CodLoja, not the
// pCodLoja the items are written under.
const QString kValidaPdv = QStringLiteral(
    "SELECT TIPO_PDV FROM TAB_PDV WHERE COD_LOJA = :COD_LOJA AND COD_PDVINT = :COD_PDVINT");

// A text column of the point of sale (empty for null).
QString texto(const QSqlRecord& r, const char* campo)
{
    // A time column is formatted as HH:mm:ss, so that desHoraItem and the TIM_HORA parse read it
    // the same way whatever driver type it arrives as.
    const QVariant v = r.value(QLatin1String(campo));
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QTime)
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    return v.toString();
}

// A number column of the point of sale (0 for null). Decimals arrive as doubles or as
// texts with "." whatever the machine's locale; QVariant reads both without it.
double numero(const QSqlRecord& r, const char* campo)
{
    // A null gives 0, so an item without quantity or value is written with 0 rather than refused.
    const QVariant v = r.value(QLatin1String(campo));
    if (v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // The conversion error is thrown into the item loop, where it falls to the general branch: it
    // is recorded as an insert error and ends the walk.
    if (!ok)
        throw ErroConversao(QStringLiteral("'%1' não é um valor de ponto flutuante válido (%2)")
                                .arg(v.toString(), QLatin1String(campo)));
    return d;
}

// An integer column kept as text at the point of sale (pdv, nrocupom).
int inteiro(const QSqlRecord& r, const char* campo)
{
    // A null column gives 0; for nrocupom this leads the item into the receipt-0 warning and skip.
    const QVariant v = r.value(QLatin1String(campo));
    if (v.isNull())
        return 0;
    return paraInteiro(v.toString(), QLatin1String(campo));
}

}  // namespace

QString codigoProdutoItem(const QString& codeanretag, const QString& codinterno)
{
    // A 13-character code that starts with '2' is replaced by the internal code. The chosen code
    // is trimmed and brought to 13 characters with '0' by strPadChL, for example "789123" becomes
    // "0000000789123".
    const QString codigo = (codeanretag.size() == 13 && codeanretag.startsWith(QLatin1Char('2'))) ? codinterno : codeanretag;
    return strPadChL(codigo.trimmed(), QLatin1Char('0'), 13);
}

bool excecaoTipoInd311(const QString& cgc, int pdv)
{
    // Only an exact match of the trimmed CNPJ counts. A listed store whose terminal is not in its
    // list gives false.
    const QString t = cgc.trimmed();
    for (const auto& e : kExcecoesInd311)
        if (t == QLatin1String(e.cgc))
            return std::find(e.pdvs.begin(), e.pdvs.end(), pdv) != e.pdvs.end();
    return false;
}

int tipoInd311(int cupom, const QString& cgc, int pdv, bool pdvNfce)
{
    // Receipts below 900000 always get 0. For example, receipt 900123 of terminal 2 of the second
    // listed store gets 0, while the same receipt of a store not listed, on a terminal without
    // NFC-e, gets 3.
    if (cupom < 900000)
        return 0;
    return (excecaoTipoInd311(cgc, pdv) || pdvNfce) ? 0 : 3;
}

int vendedorItem(int codvendedor, const QString& barras)
{
    // A seller given by the point of sale wins over the bar code.
    if (codvendedor != 0)
        return codvendedor;
    if (barras.size() != 22)
        return 0;
    // Characters 18 to 22 of the bar code; anything but digits gives no seller.
    const QString digitos = barras.mid(17, 5);
    // isDigit also accepts non-ASCII digits, so the code point test keeps them out. A 22-character
    // bar code ending in "00042" gives seller 42.
    for (const QChar ch : digitos)
        if (!ch.isDigit() || ch.unicode() > 127)
            return 0;
    return digitos.toInt();
}

// Hours and minutes without the colon: "14:07:33" gives "1407". A shorter text gives fewer
// characters.
QString desHoraItem(const QString& horaminseg) { return horaminseg.mid(0, 2) + horaminseg.mid(3, 2); }

QString dtaMensalItem(const QDate& data)
{
    // An invalid date gives a null text, which is bound as such.
    return data.isValid() ? data.toString(QStringLiteral("MMyyyy")) : QString();
}

double precoVendaItem(double valLiquido, double quantidade)
{
    // Quantity 0 gives 0 instead of a division by zero.
    if (quantidade == 0)
        return 0;
    // Rounded to 2 places: a net value of 10.00 for quantity 3 gives 3.33.
    return fltRound(2, valLiquido / quantidade);
}

double vendaPdvItem(double valorunitario, double valororiginal, double quantidade)
{
    // A quantity of 0 gives 0 whatever the unit price (no price per nothing).
    if (quantidade == 0)
        return 0;
    // A unit price of 0 or less falls back to the original value per unit: 12.00 for quantity 4
    // gives 3.
    if (valorunitario > 0)
        return valorunitario;
    return valororiginal / quantidade;
}

int classifVendaItem(const PedidoCupom& pedido, const QString& cgc)
{
    // A found order lot carries its own classification; without one only the store of
    // kCnpjClassif39 gets 39, and every other store gets 0.
    if (pedido.loteEncontrado)
        return pedido.codClassifVenda;
    return cgc.trimmed() == QLatin1String(kCnpjClassif39) ? 39 : 0;
}

TributosItem ItensCupom::tributosDe(const QString& tributaca)
{
    // Keyed by the raw tax text of the item, before any conversion.
    const auto achado = m_tributos.constFind(tributaca);
    if (achado != m_tributos.cend())
        return achado.value();
    const int falhasAntes = m_trib.falhasItem();
    TributosItem t;
    // The tax code is converted with the point-of-sale store code, not the back-office one.
    const QString convertido = m_trib.RetornaCodigoTributacao(tributaca, m_s.estado.CodLojaVexa);
    // What the outputs hold when the look-up fails (it keeps them): an item without a
    // record, taxed at rate 0.
    double icms = 0, base = 0;
    QString sit = QStringLiteral("T");
    // AtribuiTributacao fills icms, base and sit in place. The base it returns is not used; the
    // item's base comes from its net value in ProcessaItens.
    m_trib.AtribuiTributacao(convertido, 0, icms, base, sit);
    t.ValICMS = icms;
    t.DesSitTrib = sit;
    t.tributado = sit == QLatin1String("T");  // a taxed item's base is its net value
    // The tax code is 0 unless the selection finds the code and leaves a current record to read it
    // from.
    t.codTributacao = (m_trib.SelecionaTributacao(convertido) > 0 && m_trib.CDSTributacao())
                          ? m_trib.CDSTributacao()->COD_TRIBUTACAO
                          : 0;
    // An answer given on a failure is used for this item only: the next one asks again.
    if (m_trib.falhasItem() == falhasAntes)
        m_tributos.insert(tributaca, t);
    return t;
}

// Called before each cycle, so tax changes made between cycles are picked up.
void ItensCupom::esquecerTributacoes() { m_tributos.clear(); }

// verificaNfce may be empty; every terminal is then taken as having no NFC-e.
ItensCupom::ItensCupom(Contexto& s, Tributacoes& tributacoes, Cancelamentos& cancelamentos,
                       std::function<int(int, LojaPraxal)> verificaNfce)
    : m_s(s), m_trib(tributacoes), m_canc(cancelamentos), m_verificaNfce(std::move(verificaNfce))
{
}
ItensCupom::~ItensCupom() = default;

void ItensCupom::SetSQL()
{
    // The statements are kept on the connection (prepared on first use and again after a
    // reconnection); the tax answers are taken afresh.
    m_tributos.clear();
}

// Answers false for a non-sales terminal and for a recorded refusal or error, and true when the
// walk ends. Throws ErroRegistrado when conflicts or restarts used up their attempts.
bool ItensCupom::ProcessaItens(const CupomFrente& c, const QList<QSqlRecord>& itens, LojaPraxal pCodLoja)
{
    Depuracao& dep = m_s.depuracao();
    RegistroOcorrencias& log = m_s.log();
    PortaJanela& porta = m_s.porta();
    const auto traco = [&](const QString& t) { dep.ModoDepuracao(t); };
    const int pdvCupom = c.numeroPdv();
    const int numeroCupom = c.numeroCupom();
    const QString cgc = m_s.lojaAtual() ? m_s.lojaAtual()->cgc.trimmed() : QString();
    // The step text the refusal entries start with (the driver's until the first insert).
    QString processo = QStringLiteral("PROCESSANDO ITENS!");

    // Clears the window's progress text on every way out, a throw included.
    struct Limpeza {
        PortaJanela& porta;
        ~Limpeza() { porta.informacao(QString()); }
    } limpeza{porta};

    // Sales terminals only (a terminal without a row counts as one).
    {
        // valorDoCiclo runs the lookup on the back-office connection.
        const int tipo = m_s.valorDoCiclo(m_s.DM.gst(), kValidaPdv,
                                          {{QStringLiteral(":COD_LOJA"), m_s.estado.CodLoja},
                                           {QStringLiteral(":COD_PDVINT"), pdvCupom}})
                             .toInt();
        if (tipo != 0)
            return false;
    }

    traco(QStringLiteral("1 - ProcessaItens"));
    const int total = int(itens.size());
    traco(QStringLiteral("2 - ProcessaItens"));
    // A receipt read again: what the back office holds for it goes first.
    m_canc.PR_CancVendaCoo(c.dataproc, pCodLoja, pdvCupom, numeroCupom);

    // The same for every item of the receipt: its order, and whether its terminal is an
    // NFC-e terminal (asked only where the rule needs it).
    std::optional<PedidoCupom> pedido;
    // NFC-e answer per terminal number, asked at most once per call.
    QHash<int, bool> pdvNfce;
    // The item sequences the back office holds for the receipt, read once and kept up to
    // date with each item written (a duplicated sequence of the point of sale is skipped).
    QHash<QString, QSet<int>> gravados;
    // Cache key: ISO date, terminal and receipt joined by '/'. The first use of a key reads the
    // back office; later uses answer from the set, which the loop updates after each insert.
    const auto sequenciasGravadas = [&](const QDate& data, int pdv, int cupom) -> QSet<int>& {
        const QString chave = data.toString(Qt::ISODate) + QLatin1Char('/') + QString::number(pdv) + QLatin1Char('/')
                              + QString::number(cupom);
        auto achado = gravados.find(chave);
        if (achado == gravados.end()) {
            QSet<int> seqs;
            QSqlQuery& q = m_s.DM.gst().mantida(kItensGravados).executar({{QStringLiteral(":COD_LOJA"), pCodLoja},
                                                                         {QStringLiteral(":DTA_SAIDA"), data},
                                                                         {QStringLiteral(":NUM_PDV"), pdv},
                                                                         {QStringLiteral(":NUM_CUPOM_FISCAL"), cupom}});
            while (q.next())
                seqs.insert(q.value(0).toInt());
            // Releases the result so the kept statement can run again for another key.
            q.finish();
            achado = gravados.insert(chave, std::move(seqs));
        }
        return *achado;
    };

    // Stays null while the walk goes well; any ending error sets it.
    QString erroFinal;
    // conflitos counts consecutive conflicts on the current item and is reset by each successful
    // insert. reinicios counts receipt restarts and is never reset.
    int conflitos = 0;
    int reinicios = 0;
    bool esgotado = false;
    int i = 0;
    while (i < total) {
        const QSqlRecord& item = itens.at(i);
        const QDate dataItem = item.value(QStringLiteral("dataproc")).toDate();
        const QDateTime dataOcorrencia(dataItem, QTime());
        int pdvItem = 0;
        int cupomItem = 0;
        QString codigo;
        double valLiquido = 0;
        try {
            pdvItem = inteiro(item, "pdv");
            cupomItem = inteiro(item, "nrocupom");
            const int seqItem = item.value(QStringLiteral("item")).toInt();

            // A sequence already written is skipped with a warning, before the receipt-0 check.
            if (sequenciasGravadas(dataItem, pdvItem, cupomItem).contains(seqItem)) {
                log.registrar({.data = dataOcorrencia,
                               .pdv = pdvItem,
                               .cupom = cupomItem,
                               .titulo = QStringLiteral("Validação de itens do cupom"),
                               .texto = QStringLiteral("Leitura duplicada desconsiderada."),
                               .mensagem = QStringLiteral("Item duplicado na leitura do cupom. Sequencial: %1").arg(seqItem),
                               .tipo = TipoAvisoDravo,
                               .verificarConexao = false});
                ++i;
                continue;
            }
            porta.informacao(intZero(i + 1, 3) + QLatin1Char('/') + intZero(total, 3)
                             + QStringLiteral(". Incluindo itens. Cupom: (%1)").arg(numeroCupom));
            traco(QStringLiteral("3 - ProcessaItens"));
            // Items of receipt 0 are skipped with a warning; the rest of the receipt goes on.
            if (cupomItem == 0) {
                log.registrar({.data = dataOcorrencia,
                               .pdv = pdvItem,
                               .cupom = cupomItem,
                               .titulo = QStringLiteral("Cupom Nº 0 não permitido."),
                               .tipo = TipoAvisoDravo,
                               .verificarConexao = false});
                ++i;
                continue;
            }

            traco(QStringLiteral("4 - ProcessaItens"));
            codigo = codigoProdutoItem(texto(item, "codigo"), texto(item, "codinterno"));
            traco(QStringLiteral("5 - ProcessaItens"));
            traco(QStringLiteral("6 - ProcessaItens CGC:") + cgc + QStringLiteral(" PDV ") + QString::number(pdvItem));
            bool nfce = false;
            // The terminal is asked only when the answer can change TIPO_IND_3_11, that is for
            // receipts from 900000 up outside the exception list.
            if (cupomItem >= 900000 && !excecaoTipoInd311(cgc, pdvItem)) {
                if (!pdvNfce.contains(pdvItem))
                    pdvNfce.insert(pdvItem, m_verificaNfce && m_verificaNfce(pdvItem, pCodLoja) >= 1);
                nfce = pdvNfce.value(pdvItem);
            }
            const int ind311 = tipoInd311(cupomItem, cgc, pdvItem, nfce);
            if (cupomItem >= 900000)
                traco(ind311 == 0 ? QStringLiteral("61 - ProcessaItens 0") : QStringLiteral("62 - ProcessaItens 3"));
            traco(QStringLiteral("7 - ProcessaItens"));

            const double valorVenda = numero(item, "valor");
            const double juroCartao = numero(item, "JuroCartao");
            const double juroCheque = numero(item, "JuroCheque");
            // The net value includes both interests. A value of 10 with card interest 1.2 and
            // check interest 0.5 gives 11.7, and VAL_ACRESCIMO gets 1.7.
            valLiquido = valorVenda + juroCheque + juroCartao;
            const TributosItem trib = tributosDe(texto(item, "tributaca"));
            // Only a taxed item (situation "T") has an ICMS base.
            const double baseIcms = trib.tributado ? valLiquido : 0;
            // From here on, refusal entries name this item's EAN.
            processo = QStringLiteral("INCLUINDO ITEM TAB_PRODUTO_PDV. EAN: ") + codigo;

            const double quantidade = numero(item, "quantidade");
            const QString hora = texto(item, "horaminseg");
            QList<ParametroSql> p;
            p.reserve(25);
            const auto bind = [&](const char* nome, const QVariant& v) { p.append({QLatin1Char(':') + QLatin1String(nome), v}); };
            bind("NUM_IDENT", cupomItem);
            bind("COD_EAN", codigo);
            bind("COD_LOJA", pCodLoja);
            bind("NUM_PDV", pdvItem);
            bind("TIPO_IND_3_11", ind311);
            traco(QStringLiteral("8 - ProcessaItens"));
            bind("QTD_TOTAL_PRODUTO", quantidade);
            bind("VAL_TOTAL_PRODUTO", valLiquido);
            bind("VAL_PRECO_VENDA", precoVendaItem(valLiquido, quantidade));
            bind("VAL_VENDA_PDV", vendaPdvItem(numero(item, "valorunitario"), numero(item, "valororiginal"), quantidade));
            traco(QStringLiteral("9 - ProcessaItens"));
            bind("DTA_SAIDA", dataItem);
            bind("DES_HORA", desHoraItem(hora));
            bind("VAL_ICMS", fltRound(2, trib.ValICMS));
            bind("VAL_BC_ICMS", fltRound(2, baseIcms));
            bind("DES_SITUACAO_TRIB", trib.DesSitTrib);
            traco(QStringLiteral("10 - ProcessaItens"));
            bind("NUM_CUPOM_FISCAL", cupomItem);
            const QString barras = texto(item, "barras");
            const int vendedor = vendedorItem(item.value(QStringLiteral("vendedor")).toInt(), barras);
            traco(QStringLiteral("100 - ProcessaItens CodVendedor :") + QString::number(vendedor));
            traco(QStringLiteral("101 - ProcessaItens Barras :") + barras);
            bind("COD_VENDEDOR", vendedor);
            bind("VAL_DESCONTO", numero(item, "valordesc"));
            bind("VAL_ACRESCIMO", juroCartao + juroCheque);
            bind("TIPO_SINC", 1);
            traco(QStringLiteral("11 - ProcessaItens"));
            const QTime tim = QTime::fromString(hora, QStringLiteral("HH:mm:ss"));
            // A time that does not parse is bound as a null time.
            bind("TIM_HORA", tim.isValid() ? QVariant(tim) : QVariant(QMetaType::fromType<QTime>()));
            bind("DTA_MENSAL", dtaMensalItem(dataItem));
            traco(QStringLiteral("ProcessaItens, Busca do numero do pedido."));
            // Asked once per call, with the terminal of the first item that gets this far; every
            // later item reuses it.
            if (!pedido)
                pedido = m_s.pedidos().pedidoDoCupom(m_s, c, pdvItem);
            bind("NUM_PEDIDO", pedido->numPedido);
            bind("COD_TRIBUTACAO", trib.codTributacao);
            bind("NUM_SEQ_ITEM", seqItem);
            bind("COD_CLASSIF_VENDA", classifVendaItem(*pedido, cgc));
            traco(QStringLiteral("12 - ProcessaItens"));

            // Each item is committed by itself; a failure leaves nothing of this one.
            traco(QStringLiteral("121 - ProcessaItens TIPO_IND_3_11:") + QString::number(ind311));
            // Committed by itself, so earlier items stay written when a later one fails.
            m_s.DM.gst().mantida(kInsercao).executarConfirmando(p);
            traco(QStringLiteral("13 - ProcessaItens"));
            // The sequence is marked only after the commit, so a failed item is not taken for a
            // duplicate when retried.
            sequenciasGravadas(dataItem, pdvItem, cupomItem).insert(seqItem);
            conflitos = 0;
            ++i;
        } catch (const std::exception& e) {
            const QString msg = RegistroOcorrencias::textoExcecao(e);
            traco(QStringLiteral("1 - ProcessaItens ") + msg);
            const QString base = processo + QStringLiteral(" Prod: ") + codigo + QStringLiteral(", Valor Total: ");
            const QString textoD = base + texto(item, "valor");
            const QString textoV = base + QString::number(valLiquido, 'g', 15);
            const auto registrar = [&](const QString& titulo, const QString& t, const QString& m, const QString& nota,
                                       int tipo, bool verifica) {
                log.registrar({.data = dataOcorrencia,
                               .pdv = pdvItem,
                               .cupom = cupomItem,
                               .titulo = titulo,
                               .texto = t,
                               .mensagem = m,
                               .instrucao = nota,
                               .tipo = tipo,
                               .verificarConexao = verifica});
            };
            bool outro = false;
            // Markers are checked in this order; the first that matches decides the branch.
            if (contemMarcador(msg, u"EXC_PROD_DIVERSOS")) {
                registrar(QStringLiteral("PRODUTO NÃO CADASTRADO."), textoD,
                          QStringLiteral("Parametro na Regra da Empresa Marcado Para Não Inserir Produtos como Diversos"),
                          QStringLiteral("PRODUTO NÃO INSERIDO COMO DIVERSOS"), TipoAvisoDravo, false);
                erroFinal = msg;
                break;
            } else if (contemMarcador(msg, u"EXC_REGISTRO_NAO_EXISTE")) {
                registrar(QStringLiteral("PRODUTO NÃO EXISTE NA TAB_PRODUTO_HISTORICO."), textoD,
                          QStringLiteral("PRODUTO NÃO EXISTE NA TAB_PRODUTO_HISTORICO. Erro : ") + msg,
                          QStringLiteral("Erro"), TipoAvisoDravo, false);
                erroFinal = msg;
                break;
            } else if (contemMarcador(msg, u"DEADLOCK") || contemMarcador(msg, u"CONFLITO")) {
                // The item index is not advanced, so the same item is tried again. The conflict
                // that reaches kTentativas falls to the general error branch.
                if (++conflitos < kTentativas) {
                    registrar(QStringLiteral("Conflito na inclusão de itens."), QStringLiteral(" 20 ") + textoV, msg,
                              QStringLiteral("O item será processado novamente."), TipoAvisoDravo, false);
                    continue;  // the same item again
                }
                outro = true;
            } else if (contemMarcador(msg, u"ACCESS VIOLATION")) {
                if (++reinicios < kTentativas) {
                    registrar(QStringLiteral("Erro na inclusão dos itens do cupom."), QStringLiteral(" 21 ") + textoV,
                              msg, QStringLiteral("Os itens serão processados novamente."), TipoAvisoDravo, false);
                    // Removes the receipt's written items, empties the sequence cache and starts
                    // again from the first item. The order and NFC-e answers are kept.
                    m_canc.PR_CancVendaCoo(c.dataproc, pCodLoja, pdvCupom, numeroCupom);
                    gravados.clear();
                    conflitos = 0;
                    i = 0;
                    continue;
                }
                outro = true;
            } else {
                outro = true;
            }
            if (outro) {
                // Only when a retry limit was reached does the routine throw ErroRegistrado
                // instead of answering false.
                esgotado = conflitos >= kTentativas || reinicios >= kTentativas;
                registrar(QStringLiteral("Erro inclusão TAB_PRODUTO_PDV."), textoD, msg, QStringLiteral("Erro"),
                          TipoErroDravo, true);
                erroFinal = msg;
                break;
            }
        }
    }
    // A summary entry follows the item's own entry for any error that ended the walk.
    if (!erroFinal.isNull()) {
        log.registrar({.data = m_s.agora(),
                       .titulo = QStringLiteral("processaItens"),
                       .texto = QStringLiteral("Erro na function processaItens"),
                       .mensagem = QStringLiteral("Erro : ") + erroFinal});
        if (esgotado)
            throw ErroRegistrado(erroFinal);
        return false;
    }
    return true;
}

}  // namespace dravo
