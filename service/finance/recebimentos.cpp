/*
 * Carries the store's confirmed point-of-sale account payments (receb_diversos rows with codreceb
 * 4 not yet marked read) into back-office receivable titles in TAB_FLUXO. ProcessaRecebimento
 * reads every pending payment first, then carregar handles each one. quitar finds the back-office
 * customer, chooses a full or partial settlement, guards against settling twice with jaQuitado,
 * and settles the title in a transaction with a fresh bordero number, inserting a remainder title
 * for a partial payment. The payment is then marked read, unless its failure is left for the next
 * call; m_falhas keeps repeated failures from being logged again.
 */
#include "recebimentos.h"

#include "pagamentos.h"
#include "service/core/contexto.h"
#include "service/core/depuracao.h"
#include "service/core/quadro_passos.h"
#include "service/core/registro_ocorrencias.h"
#include "service/data/conexao.h"
#include "service/data/consulta_preparada.h"
#include "service/data/dialeto.h"
#include "service/data/erros.h"
#include "service/util/xprocs.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace dravo {

namespace {

// The settled title's observation. jaQuitado also searches by this exact text, so changing it
// would make titles settled before look unsettled and let them be settled again.
const QString kObsQuitacao = QStringLiteral("Titulo Quitado Parcialmente no PDV");
const QString kObsRestante = QStringLiteral("Título Gerado Apartir De Uma Quitação Parcial Feita No PDV.");
const QString kTituloErro = QStringLiteral("Erro no PROCESSANDO RECEBIMENTO PDV.");

// The store's pending account payments with their titles at the point of sale (CliSelFinc2).
const QString kSelFinc2 = QStringLiteral(
    "select receb_diversos.Valor as VAL_RECEBIDO, receb_diversos.desconto as VAL_DESCONTO, "
    "receb_diversos.barras as NUM_DOCUMENTO, receb_diversos.dtvencimento as DTA_VENCIMENTO, receb_diversos.dataproc, "
    "receb_diversos.valor_doc as VAL_DOCUMENTO, receb_diversos.codcliente as COD_CLIENTE, receb_diversos.nroloja as COD_LOJA, "
    "receb_diversos.Pdv as NUM_PDV, receb_diversos.NroCupom as NUM_CUPOM_FISCAL, receb_diversos.Item as ITEM, "
    "titulos.dtemissao as DTA_EMISSAO, titulos.status as STATUS, titulos.valor as VAL_TITULO, titulos.juros as VAL_JUROS, "
    "titulos.valorrecebido as VAL_RECEBIDO_PARCIAL from receb_diversos inner join titulos on "
    "(receb_diversos.barras = titulos.nrodocumento and receb_diversos.codcliente = titulos.codcliente) "
    "where receb_diversos.confirmada = 1 and receb_diversos.codreceb = 4 and receb_diversos.lvretaguarda = 0 "
    "and receb_diversos.nroloja = :nroloja "
    "order by receb_diversos.dataproc, receb_diversos.Pdv, receb_diversos.NroCupom, receb_diversos.Item");

// Payments of the same day, customer, document and amount taken before this one (they
// settle titles alike).
const QString kGemeosAnteriores = QStringLiteral(
    "select count(*) from receb_diversos where nroloja = :nroloja and codcliente = :codcliente and barras = :barras "
    "and dataproc = :dataproc and Valor = :valor and codreceb = 4 and confirmada = 1 "
    "and (Pdv, NroCupom, Item) < (:pdv, :nrocupom, :item)");

// Marks one payment item read by its full key; kSelFinc2 only picks rows with lvretaguarda = 0, so
// a marked item is never read again.
const QString kUpdateLVRecebimento = QStringLiteral(
    "update receb_diversos set lvretaguarda = 1 where nroloja = :nroloja and Pdv = :Pdv and NroCupom = :NroCupom "
    "and dataproc = :dataproc and Item = :Item");

// Columns of a found title. The partial branch reads NUM_REGISTRO, QTD_PARCELA, NUM_PARCELA,
// VAL_PARCELA and DTA_VENCIMENTO from them and copies most of the others into the remainder title.
const QString kColunasTitulo = QStringLiteral(
    "NUM_REGISTRO, COD_LOJA, TIPO_PARCEIRO, TIPO_CONTA, COD_PARCEIRO, DES_PARCEIRO, NUM_CGC_CPF, DTA_ENTRADA, DTA_EMISSAO, "
    "DTA_VENCIMENTO, VAL_PARCELA, NUM_PARCELA, QTD_PARCELA, COD_BANCO, NUM_DOCTO, FLG_QUITADO, DTA_QUITADA, COD_CONVENIO, "
    "COD_ENTIDADE, COD_BANCO_PGTO, DES_CC, NUM_PDV, NUM_NF, NUM_SERIE_NF, VAL_TOTAL_NF, NUM_CONDICAO, COD_CONDICAO, "
    "COD_CATEGORIA, COD_SUBCATEGORIA, VAL_JUROS, FLG_LEITURA_VDA, DES_USUARIO_QUIT, NUM_CUPOM_FISCAL, COD_CHAVE_CTB, "
    "COD_OPERADOR, COD_ENTIDADE_PDV, COD_TIPO, FLG_IMPORT, VAL_TESOURARIA, HRA_MOV, COD_CHAVE");

// The remainder of a partial payment (QryUpdateTabFluxo).
const QString kInsereRestante = QStringLiteral(
    "INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, COD_PARCEIRO, DES_PARCEIRO, NUM_CGC_CPF, COD_ENTIDADE, "
    "DTA_EMISSAO, DTA_ENTRADA, NUM_DOCTO, COD_CONVENIO, NUM_PDV, NUM_CUPOM_FISCAL, NUM_CONDICAO, COD_CONDICAO, "
    "COD_CATEGORIA, COD_SUBCATEGORIA, COD_BANCO_PGTO, DES_CC, DTA_VENCIMENTO, VAL_PARCELA, NUM_PARCELA, QTD_PARCELA, "
    "FLG_LEITURA_VDA, HRA_MOV, COD_OPERADOR, VAL_TOTAL_NF, COD_CHAVE_CTB, COD_TIPO, FLG_IMPORT, DES_OBSERVACAO, "
    "NUM_FORMA_PGTO_PDV) VALUES (:COD_LOJA, 1, 0, :COD_PARCEIRO, :DES_PARCEIRO, :NUM_CGC_CPF, :COD_ENTIDADE, "
    ":DTA_EMISSAO, :DTA_ENTRADA, :NUM_DOCTO, :COD_CONVENIO, :NUM_PDV, :NUM_CUPOM_FISCAL, :NUM_CONDICAO, :COD_CONDICAO, "
    ":COD_CATEGORIA, :COD_SUBCATEGORIA, :COD_BANCO_PGTO, :DES_CC, :DTA_VENCIMENTO, :VAL_PARCELA, :NUM_PARCELA, "
    ":QTD_PARCELA, 'S', :HRA_MOV, :COD_OPERADOR, :VAL_TOTAL_NF, :COD_CHAVE_CTB, :COD_TIPO, :FLG_IMPORT, :DES_OBSERVACAO, "
    ":NUM_FORMA_PGTO_PDV)");

// The bordero counter, advanced and then read in the same transaction: the number is
// this payment's alone.
const QString kAvancaBordero =
    QStringLiteral("UPDATE TAB_PROXIMO_CODIGO SET PROXIMO_VALOR = PROXIMO_VALOR + 1 WHERE CAMPO = 'COD_BORDERO'");
const QString kBuscaCodBordero =
    QStringLiteral("SELECT MAX(PROXIMO_VALOR) FROM TAB_PROXIMO_CODIGO WHERE CAMPO = 'COD_BORDERO'");

QString valorTexto(double v)
{
    // Brazilian formatting for warning texts, with a dot grouping thousands and a decimal comma:
    // 1234.5 gives "1.234,50".
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    return brasil.toString(v, 'f', 2);
}

// A nullable column copied as it is, the same kind of value when null.
QVariant copia(const QSqlRecord& r, const char* coluna) { return r.value(QLatin1String(coluna)); }

// The receipt number a document carries once its letters P are taken out ("P123" -> 123).
int numeroSemP(const QString& documento)
{
    QString t = documento;
    // Removal ignores case, so "p45" also gives 45, and every P in the document is removed, not
    // only a leading one.
    t.remove(QLatin1Char('P'), Qt::CaseInsensitive);
    return paraInteiro(t, QStringLiteral("NUM_DOCUMENTO sem P"));
}

}  // namespace

// ---------------------------------------------------------------------------------
// Statement texts
// ---------------------------------------------------------------------------------

ConsultasTitulo textosBuscaTitulo(int pParcial, int pTipo, const Dialeto& d)
{
    // pTipo 0 keys the title by instalment value and document; any other pTipo keys it by receipt
    // number. The same key is used by the search and by the partial settlement.
    const QString chave = pTipo == 0 ? QStringLiteral("VAL_PARCELA = :VAL_PARCELA AND NUM_DOCTO = :NUM_DOCTO")
                                     : QStringLiteral("NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL");
    ConsultasTitulo c;
    // Only an open receivable title of the customer and emission date is searched for. The dialect
    // orders NUM_PARCELA descending with nulls last, so the first row is the highest instalment.
    c.busca = d.primeiraLinha(kColunasTitulo,
                              QStringLiteral("FROM TAB_FLUXO WHERE TIPO_CONTA = 1 AND TIPO_PARCEIRO = 0 AND COD_PARCEIRO = "
                                             ":COD_PARCEIRO AND DTA_EMISSAO = :DTA_EMISSAO AND ")
                                  + chave + QStringLiteral(" AND FLG_QUITADO = 'N'"),
                              d.decrescenteNulosNoFim(QStringLiteral("NUM_PARCELA")));
    // Only a partial search gets a settlement text here; the full settlement uses
    // textoQuitacaoTotal instead.
    if (pParcial == 1)
        c.quitacaoParcial = QStringLiteral(
                                "UPDATE TAB_FLUXO SET FLG_QUITADO = 'S', DTA_QUITADA = :DTA_QUITADA, DTA_PGTO = :DTA_QUITADA, "
                                "VAL_PARCELA = :VAL_PARCELA_QUITADO, QTD_PARCELA = :QTD_PARCELA, VAL_JUROS = :VAL_JUROS, "
                                "NUM_BORDERO = :NUM_BORDERO, DES_OBSERVACAO = :DES_OBS WHERE COD_PARCEIRO = :COD_PARCEIRO AND ")
                            + chave
                            + QStringLiteral(" AND DTA_EMISSAO = :DTA_EMISSAO AND FLG_QUITADO = 'N' AND TIPO_CONTA = 1 AND "
                                             "TIPO_PARCEIRO = 0 AND NUM_REGISTRO = :NUM_REGISTRO");
    return c;
}

QString textoQuitacaoTotal()
{
    // Matched by value and document, and also by NUM_REGISTRO and FLG_QUITADO = 'N'. A title
    // settled between the search and this update therefore changes no row, and quitar then raises.
    return QStringLiteral(
        "UPDATE TAB_FLUXO SET FLG_QUITADO = 'S', DTA_QUITADA = :DTA_QUITADA, DTA_PGTO = :DTA_QUITADA, VAL_JUROS = :VAL_JUROS, "
        "NUM_BORDERO = :NUM_BORDERO, DES_OBSERVACAO = :DES_OBS WHERE COD_PARCEIRO = :COD_PARCEIRO AND VAL_PARCELA = "
        ":VAL_PARCELA AND DTA_EMISSAO = :DTA_EMISSAO AND NUM_DOCTO = :NUM_DOCTO AND FLG_QUITADO = 'N' AND TIPO_CONTA = 1 AND "
        "TIPO_PARCEIRO = 0 AND NUM_REGISTRO = :NUM_REGISTRO");
}

// ---------------------------------------------------------------------------------
// The payments
// ---------------------------------------------------------------------------------

// One pending payment with its title at the point of sale (a row of CliSelFinc2).
struct Recebimentos::Pagamento {
    double VAL_RECEBIDO = 0;
    QVariant valorOriginal;  // VAL_RECEBIDO as stored (the twins' condition)
    QString NUM_DOCUMENTO;
    QDate dataproc;
    double VAL_DOCUMENTO = 0;
    // The customer code as the point of sale stores it; quitar passes it as both code and document
    // to BuscaCodigoClientePraxal.
    qint64 COD_CLIENTE = 0;
    int COD_LOJA = 0;
    QString NUM_PDV;
    QString NUM_CUPOM_FISCAL;
    int ITEM = 0;
    QDate DTA_EMISSAO;
    // Trimmed title status; quitar compares it with "R" (always a full settlement) and "P" (a
    // partial one is allowed).
    QString STATUS;
    double VAL_TITULO = 0;
    double VAL_JUROS = 0;

    // PDV and receipt numbers for the log entries, 0 when the text holds no digits.
    int pdv() const { return int(numeroDoTexto(NUM_PDV)); }
    int cupom() const { return int(numeroDoTexto(NUM_CUPOM_FISCAL)); }
    // The key of one payment item in m_falhas: the date in ISO form, PDV, receipt and item, joined
    // with '|'.
    QString chave() const
    {
        return dataproc.toString(Qt::ISODate) + QLatin1Char('|') + NUM_PDV + QLatin1Char('|') + NUM_CUPOM_FISCAL
               + QLatin1Char('|') + QString::number(ITEM);
    }
};

// The open title found in the back office.
struct Recebimentos::Titulo {
    // Wraps the found title row; a missing or null column reads as 0 through the accessors.
    QSqlRecord r;
    int registro() const { return r.value(QStringLiteral("NUM_REGISTRO")).toInt(); }
    int inteiro(const char* c) const { return r.value(QLatin1String(c)).toInt(); }
    double valor(const char* c) const { return r.value(QLatin1String(c)).toDouble(); }
};

// Keeps references only: the context and the receipt state must outlive this object.
Recebimentos::Recebimentos(Contexto& s, EstadoPagamentos& estado) : m_s(s), m_estado(estado) {}

void Recebimentos::traco(const QString& texto) { m_s.depuracao().ModoDepuracao(texto); }

// Besides building the texts, it stores pTipo in vTipoRecebimento. The partial branch reads that
// value to know whether the title was found by receipt number.
ConsultasTitulo Recebimentos::MontaQueryBuscaTitulo(int pParcial, int pTipo)
{
    vTipoRecebimento = pTipo;
    return textosBuscaTitulo(pParcial, pTipo, m_s.DM.dialeto());
}

void Recebimentos::ProcessaRecebimento()
{
    // The process text opens every recorded message of this pass, and vTipoRecebimento starts at 0
    // at each pass.
    m_estado.Processo = QStringLiteral("PROCESSANDO RECEBIMENTO PDV: ");
    vTipoRecebimento = 0;
    traco(QStringLiteral("1 -  ProcessaRecebimento"));
    QList<Pagamento> pagamentos;
    try {
        // Every row is read and the cursor finished before any payment is carried, so the kept
        // statement is free while the settlements run. The rows are read by position, in
        // kSelFinc2's column order.
        QSqlQuery& q = m_s.DMVexa.vexa().mantida(kSelFinc2).executar({{QStringLiteral(":nroloja"), m_s.estado.CodLojaVexa}});
        while (proximaLinha(q)) {
            Pagamento p;
            p.valorOriginal = q.value(0);
            p.VAL_RECEBIDO = p.valorOriginal.toDouble();
            p.NUM_DOCUMENTO = q.value(2).toString();
            p.dataproc = q.value(4).toDate();
            p.VAL_DOCUMENTO = q.value(5).toDouble();
            p.COD_CLIENTE = q.value(6).toLongLong();
            p.COD_LOJA = q.value(7).toInt();
            p.NUM_PDV = q.value(8).toString();
            p.NUM_CUPOM_FISCAL = q.value(9).toString();
            p.ITEM = q.value(10).toInt();
            p.DTA_EMISSAO = q.value(11).toDate();
            p.STATUS = q.value(12).toString().trimmed();
            p.VAL_TITULO = q.value(13).toDouble();
            p.VAL_JUROS = q.value(14).toDouble();
            pagamentos.append(p);
        }
        q.finish();
    } catch (const std::exception& e) {
        // Nothing was carried: every payment waits for the next call.
        const QString msg = RegistroOcorrencias::textoExcecao(e);
        traco(QStringLiteral("60  -  ProcessaRecebimento ") + msg);
        m_s.log().registrar({.data = m_s.agora(),
                             .titulo = kTituloErro,
                             .texto = m_estado.Processo + QStringLiteral(", Valor Parcela: ") + QStringLiteral("0"),
                             .mensagem = msg});
        return;
    }
    if (pagamentos.isEmpty())
        return;
    traco(QStringLiteral("2 -  ProcessaRecebimento"));
    for (const Pagamento& p : std::as_const(pagamentos)) {
        m_s.porta().informacao(QStringLiteral("Processando Recebimento"));
        carregar(p);
    }
    // Clears the status message once every payment has been tried.
    m_s.porta().informacao(QString());
    traco(QStringLiteral("59 -  ProcessaRecebimento"));
}

void Recebimentos::carregar(const Pagamento& p)
{
    traco(QStringLiteral("3 -  ProcessaRecebimento"));
    // Starts as SemQuitacao; every path that reaches the warnings below assigns it.
    Desfecho desfecho = Desfecho::SemQuitacao;
    try {
        // ErroConversao means the payment's own data is bad: it is logged as a point-of-sale error
        // and still marked read. ErroRegistrado was already logged, so it returns quietly and
        // leaves the payment for the next call. Any other exception goes through falha and also
        // leaves the payment unread.
        desfecho = quitar(p);
    } catch (const ErroConversao& e) {
        // Its own data cannot be carried: it would fail alike at every call. Recorded and
        // marked read; the next payments go on.
        const QString msg = RegistroOcorrencias::textoExcecao(e);
        traco(QStringLiteral("60  -  ProcessaRecebimento ") + msg);
        aviso(p, kTituloErro, m_estado.Processo + QStringLiteral(", Valor Parcela: ") + QStringLiteral("0"), msg,
              TipoErroFrente);
        desfecho = Desfecho::DadoInvalido;
    } catch (const ErroRegistrado&) {
        // Recorded where it failed; read again by the next call.
        return;
    } catch (const std::exception& e) {
        falha(p, e);
        return;
    }
    // Marked read without a title settled: told, never dropped in silence.
    const QString cliente = m_estado.Processo
                            + QStringLiteral("Cliente: %1 (Praxal %2), Documento: %3, Emissão: %4, Valor pago: %5")
                                  .arg(p.COD_CLIENTE)
                                  .arg(m_codCliente)
                                  .arg(p.NUM_DOCUMENTO.trimmed(), p.DTA_EMISSAO.toString(QStringLiteral("dd/MM/yyyy")),
                                       valorTexto(p.VAL_RECEBIDO));
    // Only the NaoEncontrado and SemQuitacao outcomes produce a warning. Quitado, JaQuitado and
    // DadoInvalido go straight to marking the payment read.
    if (desfecho == Desfecho::NaoEncontrado)
        aviso(p, QStringLiteral("TÍTULO NÃO ENCONTRADO NO PRAXAL"), cliente,
              QStringLiteral("Nenhum título em aberto foi quitado por este recebimento."), TipoAvisoDravo);
    else if (desfecho == Desfecho::SemQuitacao)
        aviso(p, QStringLiteral("RECEBIMENTO NÃO QUITADO NO PRAXAL"), cliente,
              QStringLiteral("Valor pago diferente do devido com o título na situação '") + p.STATUS
                  + QStringLiteral("' no PDV: nenhum título foi quitado."),
              TipoAvisoDravo);

    traco(QStringLiteral("57 -  ProcessaRecebimento DATA ") + p.dataproc.toString(QStringLiteral("dd/MM/yyyy"))
          + QLatin1Char(' ') + QString::number(p.COD_LOJA) + QLatin1Char(' ') + QString::number(vTipoRecebimento)
          + QLatin1Char(' ') + p.NUM_CUPOM_FISCAL + QLatin1Char(' ') + p.NUM_PDV + QLatin1Char(' ')
          + QString::number(p.ITEM));
    try {
        // The mark runs in its own point-of-sale transaction after the back-office one has been
        // confirmed. Removing the key from m_falhas lets a later failure of the same payment be
        // logged again.
        UpdateLVRecebimento(p);
        m_falhas.remove(p.chave());
        traco(QStringLiteral("58 -  ProcessaRecebimento"));
    } catch (const std::exception& e) {
        // Its titles are settled: the next call finds them so and only marks it read.
        falha(p, e);
    }
}

Recebimentos::Desfecho Recebimentos::quitar(const Pagamento& p)
{
    Conexao& gst = m_s.DM.gst();
    // 1. The back-office customer. A look-up that failed (recorded by it, the connection
    // checked and reopened) answers 0 like a customer that is not there: the payment
    // waits for the next call instead of being taken as without title.
    const QString codigo = QString::number(p.COD_CLIENTE);
    // The connection's generation changes when the look-up's failure made it reopen. With a 0
    // answer, that change marks a failure, not an unknown customer.
    const int geracao = gst.geracao();
    // Looked up apart: the state the receipt's own finance steps hand on is left as it was.
    EstadoPagamentos cliente;
    // The code is passed as both identifier and document: code 1234 is searched as code 1234 or as
    // document "00000001234". A separate EstadoPagamentos is used, so the receipt's state is not
    // touched.
    m_codCliente = BuscaCodigoClientePraxal(m_s, cliente, codigo, codigo);
    if (m_codCliente == 0 && gst.geracao() != geracao)
        throw ErroRegistrado(QStringLiteral("Cliente do recebimento não consultado."));
    traco(QStringLiteral("4 -  ProcessaRecebimento"));

    // 3. Full or partial.
    const double devido = fltRound(p.VAL_TITULO + p.VAL_JUROS);
    const double pago = fltRound(p.VAL_RECEBIDO);
    const bool total = pago == devido || p.STATUS == QLatin1String("R");
    // Not the amount owed and neither R nor P: nothing is settled. carregar then warns and still
    // marks the payment read.
    if (!total && p.STATUS != QLatin1String("P")) {
        traco(QStringLiteral("5 -  ProcessaRecebimento ") + p.STATUS);
        return Desfecho::SemQuitacao;
    }
    const QVariant parceiro = m_codCliente;
    const QVariant juros = dinheiro(p.VAL_JUROS);

    if (total) {
        // 4. Full settlement.
        traco(QStringLiteral("10 -  ProcessaRecebimento"));
        // The title is looked up at the document value when the amount matches and the status is
        // R, otherwise at the amount paid without interest, e.g. 102.50 - 2.50 = 100.00.
        const double v = pago == devido && p.STATUS == QLatin1String("R") ? dinheiro(p.VAL_DOCUMENTO)
                                                                          : fltRound(p.VAL_RECEBIDO - p.VAL_JUROS);
        // Checked before the search, because a settled title no longer matches the open-title
        // search and would be reported as not found.
        if (jaQuitado(p, v, std::nullopt))
            return Desfecho::JaQuitado;
        const ConsultasTitulo c = MontaQueryBuscaTitulo(0, 0);
        const auto t = buscaTitulo(c.busca, {{QStringLiteral(":COD_PARCEIRO"), parceiro},
                                             {QStringLiteral(":VAL_PARCELA"), v},
                                             {QStringLiteral(":DTA_EMISSAO"), p.DTA_EMISSAO},
                                             {QStringLiteral(":NUM_DOCTO"), p.NUM_DOCUMENTO}});
        if (!t) {
            traco(QStringLiteral("11 -  ProcessaRecebimento"));
            return Desfecho::NaoEncontrado;
        }
        traco(QStringLiteral("381 -  ProcessaRecebimento ") + QString::number(t->registro()));
        // The bordero advance and the settlement share one transaction, which is confirmed only
        // after exactly one title row changed.
        Transacao tr(gst);
        const int bordero = proximoBordero();
        traco(QStringLiteral("382 -  ProcessaRecebimento ") + QString::number(bordero));
        QSqlQuery& q = gst.mantida(textoQuitacaoTotal())
                           .executar({{QStringLiteral(":DTA_QUITADA"), p.dataproc},
                                      {QStringLiteral(":COD_PARCEIRO"), parceiro},
                                      {QStringLiteral(":VAL_PARCELA"), v},
                                      {QStringLiteral(":DTA_EMISSAO"), p.DTA_EMISSAO},
                                      {QStringLiteral(":NUM_DOCTO"), p.NUM_DOCUMENTO},
                                      {QStringLiteral(":VAL_JUROS"), juros},
                                      {QStringLiteral(":NUM_BORDERO"), bordero},
                                      {QStringLiteral(":DES_OBS"), kObsQuitacao},
                                      {QStringLiteral(":NUM_REGISTRO"), t->registro()}});
        // Zero rows means the title was settled after the search. The ErroDravo reaches carregar,
        // which logs it through falha and leaves the payment unread.
        if (q.numRowsAffected() != 1)
            throw ErroDravo(QStringLiteral("O título %1 não está mais em aberto.").arg(t->registro()));
        traco(QStringLiteral("383 -  ProcessaRecebimento"));
        tr.confirmar();
        return Desfecho::Quitado;
    }

    // 5. Partial settlement: the title keeps what was paid; the rest becomes a new title.
    traco(QStringLiteral("33 -  ProcessaRecebimento PARCIAL"));
    // Subtracted in long double before rounding: 50.00 paid with 2.50 interest settles 47.50 on
    // the title.
    const double quitado = dinheiro(static_cast<long double>(p.VAL_RECEBIDO) - p.VAL_JUROS);
    std::optional<int> numeroCupom;
    // The receipt number is optional at this point: a document that is not a number only loses the
    // receipt-number branch of jaQuitado.
    try {
        numeroCupom = numeroSemP(p.NUM_DOCUMENTO);
    } catch (const ErroConversao&) {
        // Only needed when the title is not found by value and document (raised there).
    }
    if (jaQuitado(p, quitado, numeroCupom))
        return Desfecho::JaQuitado;
    ConsultasTitulo c = MontaQueryBuscaTitulo(1, 0);
    // First search: the open title whose instalment is the document value and whose document
    // matches the payment's.
    QList<ParametroSql> chave{{QStringLiteral(":VAL_PARCELA"), dinheiro(p.VAL_DOCUMENTO)},
                              {QStringLiteral(":NUM_DOCTO"), p.NUM_DOCUMENTO}};
    auto t = buscaTitulo(c.busca, QList<ParametroSql>{{QStringLiteral(":COD_PARCEIRO"), parceiro},
                                                      {QStringLiteral(":DTA_EMISSAO"), p.DTA_EMISSAO}}
                                      + chave);
    traco(QStringLiteral("341 -  ProcessaRecebimento"));
    if (!t) {
        // Fallback by receipt number. MontaQueryBuscaTitulo sets vTipoRecebimento to 1, and
        // numeroSemP raising here makes carregar treat the payment as bad data.
        c = MontaQueryBuscaTitulo(1, 1);
        chave = {{QStringLiteral(":NUM_CUPOM_FISCAL"), numeroSemP(p.NUM_DOCUMENTO)}};
        t = buscaTitulo(c.busca, QList<ParametroSql>{{QStringLiteral(":COD_PARCEIRO"), parceiro},
                                                     {QStringLiteral(":DTA_EMISSAO"), p.DTA_EMISSAO}}
                                     + chave);
        traco(QStringLiteral("342 -  ProcessaRecebimento"));
    }
    if (!t)
        return Desfecho::NaoEncontrado;
    traco(QStringLiteral("343 -  ProcessaRecebimento ") + QString::number(t->registro()));
    // Captured now because vTipoRecebimento may change at the end of this branch.
    const bool porCupom = vTipoRecebimento == 1;
    Transacao tr(gst);
    const int bordero = proximoBordero();
    QSqlQuery& q = gst.mantida(c.quitacaoParcial)
                       .executar(QList<ParametroSql>{{QStringLiteral(":DTA_QUITADA"), p.dataproc},
                                                     {QStringLiteral(":COD_PARCEIRO"), parceiro},
                                                     {QStringLiteral(":VAL_PARCELA_QUITADO"), quitado},
                                                     {QStringLiteral(":DTA_EMISSAO"), p.DTA_EMISSAO},
                                                     {QStringLiteral(":QTD_PARCELA"), t->inteiro("QTD_PARCELA") + 1},
                                                     {QStringLiteral(":VAL_JUROS"), juros},
                                                     {QStringLiteral(":NUM_BORDERO"), bordero},
                                                     {QStringLiteral(":DES_OBS"), kObsQuitacao},
                                                     {QStringLiteral(":NUM_REGISTRO"), t->registro()}}
                                 + chave);
    if (q.numRowsAffected() != 1)
        throw ErroDravo(QStringLiteral("O título %1 não está mais em aberto.").arg(t->registro()));
    traco(QStringLiteral("344 -  ProcessaRecebimento"));

    const QDate vencimento = t->r.value(QStringLiteral("DTA_VENCIMENTO")).toDate();
    // The remainder's base is the found title's instalment when the title was found by receipt,
    // otherwise the point-of-sale title value. Example: base 100.00, interest 2.50, paid 50.00
    // leaves 52.50.
    const long double base = porCupom ? static_cast<long double>(t->valor("VAL_PARCELA")) : p.VAL_TITULO;
    const double restante = dinheiro(base + p.VAL_JUROS - p.VAL_RECEBIDO);
    const QSqlRecord& r = t->r;
    // The remainder copies the settled title's columns and prefixes its document with P ("123"
    // becomes "P123", which numeroSemP reads back). Its due date is the later of the payment day
    // and the old due date, and it takes the next instalment number, all in the same transaction.
    gst.mantida(kInsereRestante)
        .executar({{QStringLiteral(":COD_LOJA"), m_s.estado.CodLoja.definida() ? QVariant(m_s.estado.CodLoja)
                                                                               : copia(r, "COD_LOJA")},
                   {QStringLiteral(":COD_PARCEIRO"), copia(r, "COD_PARCEIRO")},
                   {QStringLiteral(":DES_PARCEIRO"), copia(r, "DES_PARCEIRO")},
                   {QStringLiteral(":NUM_CGC_CPF"), copia(r, "NUM_CGC_CPF")},
                   {QStringLiteral(":COD_ENTIDADE"), copia(r, "COD_ENTIDADE")},
                   {QStringLiteral(":DTA_EMISSAO"), copia(r, "DTA_EMISSAO")},
                   {QStringLiteral(":DTA_ENTRADA"), copia(r, "DTA_ENTRADA")},
                   {QStringLiteral(":NUM_DOCTO"), QLatin1Char('P') + r.value(QStringLiteral("NUM_DOCTO")).toString()},
                   {QStringLiteral(":COD_CONVENIO"), copia(r, "COD_CONVENIO")},
                   {QStringLiteral(":NUM_PDV"), copia(r, "NUM_PDV")},
                   {QStringLiteral(":NUM_CUPOM_FISCAL"), copia(r, "NUM_CUPOM_FISCAL")},
                   {QStringLiteral(":NUM_CONDICAO"), copia(r, "NUM_CONDICAO")},
                   {QStringLiteral(":COD_CONDICAO"), copia(r, "COD_CONDICAO")},
                   {QStringLiteral(":COD_CATEGORIA"), copia(r, "COD_CATEGORIA")},
                   {QStringLiteral(":COD_SUBCATEGORIA"), copia(r, "COD_SUBCATEGORIA")},
                   {QStringLiteral(":COD_BANCO_PGTO"), copia(r, "COD_BANCO_PGTO")},
                   {QStringLiteral(":DES_CC"), copia(r, "DES_CC")},
                   {QStringLiteral(":DTA_VENCIMENTO"), p.dataproc < vencimento ? vencimento : p.dataproc},
                   {QStringLiteral(":VAL_PARCELA"), restante},
                   {QStringLiteral(":NUM_PARCELA"), t->inteiro("NUM_PARCELA") + 1},
                   {QStringLiteral(":QTD_PARCELA"), t->inteiro("QTD_PARCELA") + 1},
                   {QStringLiteral(":HRA_MOV"), copia(r, "HRA_MOV")},
                   {QStringLiteral(":COD_OPERADOR"), copia(r, "COD_OPERADOR")},
                   {QStringLiteral(":VAL_TOTAL_NF"), copia(r, "VAL_TOTAL_NF")},
                   {QStringLiteral(":COD_CHAVE_CTB"), copia(r, "COD_CHAVE_CTB")},
                   {QStringLiteral(":COD_TIPO"), 3},
                   {QStringLiteral(":FLG_IMPORT"), QStringLiteral("N")},
                   {QStringLiteral(":DES_OBSERVACAO"), kObsRestante},
                   {QStringLiteral(":NUM_FORMA_PGTO_PDV"), QStringLiteral("S")}});
    traco(QStringLiteral("421 -  ProcessaRecebimento"));
    tr.confirmar();
    // After a partial settlement found by receipt, vTipoRecebimento becomes 2, which the trace in
    // carregar shows. The next search or pass sets it again.
    if (vTipoRecebimento == 1)
        vTipoRecebimento = 2;
    return Desfecho::Quitado;
}

std::optional<Recebimentos::Titulo> Recebimentos::buscaTitulo(const QString& sql, const QList<ParametroSql>& chave)
{
    ConsultaPreparada& consulta = m_s.DM.gst().mantida(sql);
    QSqlQuery& q = consulta.executar(chave);
    std::optional<Titulo> t;
    // Only the first row is taken: the highest instalment, by the search's order.
    if (proximaLinha(q))
        t = Titulo{consulta.linha()};
    q.finish();
    return t;
}

bool Recebimentos::jaQuitado(const Pagamento& p, double valorQuitado, const std::optional<int>& numeroCupom)
{
    // Titles this customer's payments of that day already settled at the till for this
    // document, at this value.
    QString sql = QStringLiteral(
        "SELECT COUNT(*) FROM TAB_FLUXO WHERE TIPO_CONTA = 1 AND TIPO_PARCEIRO = 0 AND COD_PARCEIRO = :COD_PARCEIRO AND "
        "DTA_EMISSAO = :DTA_EMISSAO AND FLG_QUITADO = 'S' AND DTA_QUITADA = :DTA_QUITADA AND VAL_PARCELA = :VAL_PARCELA "
        "AND DES_OBSERVACAO = :DES_OBS AND ");
    // Matches on customer, emission date, settlement day, value and observation, so only titles
    // settled through this path that day are counted.
    QList<ParametroSql> parametros{{QStringLiteral(":COD_PARCEIRO"), m_codCliente},
                                   {QStringLiteral(":DTA_EMISSAO"), p.DTA_EMISSAO},
                                   {QStringLiteral(":DTA_QUITADA"), p.dataproc},
                                   {QStringLiteral(":VAL_PARCELA"), valorQuitado},
                                   {QStringLiteral(":DES_OBS"), kObsQuitacao},
                                   {QStringLiteral(":NUM_DOCTO"), p.NUM_DOCUMENTO}};
    // With a receipt number, a title found by receipt number counts as well.
    if (numeroCupom) {
        sql += QStringLiteral("(NUM_DOCTO = :NUM_DOCTO OR NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL)");
        parametros.append({QStringLiteral(":NUM_CUPOM_FISCAL"), *numeroCupom});
    } else {
        sql += QStringLiteral("NUM_DOCTO = :NUM_DOCTO");
    }
    QSqlQuery& q = m_s.DM.gst().mantida(sql).executar(parametros);
    const int quitados = proximaLinha(q) ? q.value(0).toInt() : 0;
    q.finish();
    if (quitados == 0)
        return false;
    // As many as the same payments taken before this one: this one is still to carry.
    QSqlQuery& g = m_s.DMVexa.vexa().mantida(kGemeosAnteriores).executar({{QStringLiteral(":nroloja"), m_s.estado.CodLojaVexa},
                                                                           {QStringLiteral(":codcliente"), p.COD_CLIENTE},
                                                                           {QStringLiteral(":barras"), p.NUM_DOCUMENTO},
                                                                           {QStringLiteral(":dataproc"), p.dataproc},
                                                                           {QStringLiteral(":valor"), p.valorOriginal},
                                                                           {QStringLiteral(":pdv"), p.NUM_PDV},
                                                                           {QStringLiteral(":nrocupom"), p.NUM_CUPOM_FISCAL},
                                                                           {QStringLiteral(":item"), p.ITEM}});
    // Example: two identical payments on one day. For the second, before it is carried, quitados
    // is 1 and anteriores is 1, so it is carried. Once both are settled, quitados is 2 for each,
    // greater than 1 or 0, so both read as already settled.
    const int anteriores = proximaLinha(g) ? g.value(0).toInt() : 0;
    g.finish();
    traco(QStringLiteral("6 -  ProcessaRecebimento ") + QString::number(quitados) + QLatin1Char(' ')
          + QString::number(anteriores));
    return quitados > anteriores;
}

int Recebimentos::proximoBordero()
{
    Conexao& gst = m_s.DM.gst();
    // numRowsAffected tells whether the counter row exists; without it no row is created, and the
    // result is 1.
    QSqlQuery& u = gst.mantida(kAvancaBordero).executar();
    const bool existe = u.numRowsAffected() > 0;
    QSqlQuery& q = gst.mantida(kBuscaCodBordero).executar();
    const int valor = proximaLinha(q) ? q.value(0).toInt() : 0;
    q.finish();
    // The value read before the advance, plus 1 (1 without a counter row).
    return existe ? valor : 1;
}

void Recebimentos::UpdateLVRecebimento(const Pagamento& p)
{
    Conexao& vexa = m_s.DMVexa.vexa();
    // A separate transaction on the point-of-sale connection; the key bound here is the item key
    // kSelFinc2 reads.
    Transacao tr(vexa);
    vexa.mantida(kUpdateLVRecebimento)
        .executar({{QStringLiteral(":nroloja"), m_s.estado.CodLojaVexa},
                   {QStringLiteral(":Pdv"), p.NUM_PDV},
                   {QStringLiteral(":NroCupom"), p.NUM_CUPOM_FISCAL},
                   {QStringLiteral(":dataproc"), p.dataproc},
                   {QStringLiteral(":Item"), p.ITEM}});
    tr.confirmar();
}

void Recebimentos::falha(const Pagamento& p, const std::exception& e)
{
    const QString msg = RegistroOcorrencias::textoExcecao(e);
    traco(QStringLiteral("60  -  ProcessaRecebimento ") + msg);
    // Failures whose text holds either treasury phrase are neither logged nor remembered; the
    // payment simply stays unread.
    if (msg.contains(QStringView(u"inserir, tesouraria")) || msg.contains(QStringView(u"tesouraria já conferida")))
        return;
    // The same failure of the same payment again (it is read at every receipt): recorded once.
    const QString chave = p.chave();
    // The same key with the same message is skipped; a different message replaces the remembered
    // one and is logged.
    if (m_falhas.value(chave) == msg)
        return;
    m_falhas.insert(chave, msg);
    m_s.log().registrar({.data = p.dataproc.startOfDay(),
                         .pdv = p.pdv(),
                         .cupom = p.cupom(),
                         .titulo = kTituloErro,
                         .texto = m_estado.Processo + QStringLiteral(", Valor Parcela: ") + QStringLiteral("0"),
                         .mensagem = msg});
}

void Recebimentos::aviso(const Pagamento& p, const QString& titulo, const QString& texto, const QString& mensagem,
                         int tipo)
{
    // Warnings are dated at the start of the processing day and ask the log not to check the
    // connection.
    m_s.log().registrar({.data = p.dataproc.startOfDay(),
                         .pdv = p.pdv(),
                         .cupom = p.cupom(),
                         .titulo = titulo,
                         .texto = texto,
                         .mensagem = mensagem,
                         .tipo = tipo,
                         .verificarConexao = false});
}

// ---------------------------------------------------------------------------------
// Installation
// ---------------------------------------------------------------------------------

void instalarRecebimentos(QuadroPassos& quadro, Contexto& s, EstadoPagamentos& estado)
{
    // The pass object is owned by the quadro. The step lambda holds references to it and to
    // estado, so estado must live as long as the quadro.
    Recebimentos& r = quadro.manter(std::make_unique<Recebimentos>(s, estado));
    quadro.registrar(PassoCupom::Recebimento, [&r, &estado](CupomEmCurso& c) {
        // The store's pending payments, whatever receipt is being carried; each payment's
        // failure is its own (recorded), the receipt goes on.
        r.ProcessaRecebimento();
        // etapa, when set, receives the process text. The step always answers true, so a payment's
        // failure never stops the receipt.
        if (c.etapa)
            c.etapa(estado.Processo);
        return true;
    });
}

}  // namespace dravo
