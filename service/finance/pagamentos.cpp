/*
 * Turns a point-of-sale payment row into the named fields that the finance steps use. It also
 * answers the back-office look-ups those steps need: the entity type of a payment key for a store,
 * the receipt that a payment exchange books under, the back-office customer of a code or document,
 * the cash-sale partner, and an entity's receivable condition for a store. Look-ups go through the
 * context's connections, DM.gst for the back office and DMVexa.vexa for the point of sale, and
 * some reuse answers through valorDoCiclo and consultaDoCiclo. Most catch std::exception, log it
 * and return a default; condicaoEntidade lets failures through.
 */
#include "pagamentos.h"

#include "service/core/contexto.h"
#include "service/core/cupom_frente.h"
#include "service/core/depuracao.h"
#include "service/data/consulta_preparada.h"
#include "service/data/erros.h"
#include "service/util/xprocs.h"

#include <QSqlQuery>
#include <QVariant>

namespace dravo {

namespace {

// A null column is an empty text (a null number would otherwise read as "0").
QString texto(const QSqlRecord& r, const char* campo)
{
    const QVariant v = r.value(QLatin1String(campo));
    // Whitespace around the value is dropped, so " 123 " reads as "123" and a blank column reads
    // as an empty text, the same as a null one.
    return v.isNull() ? QString() : v.toString().trimmed();
}
// A missing or null column reads as 0 through QVariant::toInt, so here, unlike texto, an absent
// value cannot be told from a real 0.
int inteiro(const QSqlRecord& r, const char* campo) { return r.value(QLatin1String(campo)).toInt(); }
// Same as inteiro for amounts: null or missing gives 0.0.
double real(const QSqlRecord& r, const char* campo) { return r.value(QLatin1String(campo)).toDouble(); }

}  // namespace

// Copies one cursor record field by field, each column read by name. A column absent from the
// record yields the default of its kind (0, an empty text, or an invalid date or time) rather than
// an error, so a renamed column silently reads as empty.
LinhaPagamento LinhaPagamento::de(const QSqlRecord& r)
{
    LinhaPagamento l;
    l.dataproc = r.value(QStringLiteral("dataproc")).toDate();
    l.cod_loja = inteiro(r, "nroloja");
    l.num_pdv = texto(r, "pdv");
    l.num_cupom = texto(r, "nrocupom");
    l.num_seq_fin = inteiro(r, "sequencia");
    l.cod_finalizadora = inteiro(r, "codfpagto");
    l.val_receb_fin = real(r, "Valor");
    // The line's change is read as a whole number (cents, per the field's note), while the receipt
    // change read next to it stays a double amount.
    l.val_troco_fin = inteiro(r, "troco");
    l.val_troco = real(r, "troco_cupom");
    l.val_recebido = real(r, "total_cupom");
    l.cod_vendedor = texto(r, "codVendedor");
    l.cod_cliente = texto(r, "codigocliente");
    const QTime fim = r.value(QStringLiteral("horafim")).toTime();
    // horafim wins when it parses to a valid time; otherwise the start time HoraMinSeg is used,
    // and that may itself be invalid when both columns are empty.
    l.hora_mov = fim.isValid() ? fim : r.value(QStringLiteral("HoraMinSeg")).toTime();
    l.num_cpfcgc_cheq = texto(r, "CpfCgc");
    l.cod_operador = texto(r, "operador");
    l.tipo_operacao = inteiro(r, "tipooperacao");
    l.cod_supervisor = texto(r, "supervisor_cheque");
    // The cheque supervisor has priority; the card supervisor fills in only when the cheque one is
    // empty after trimming or null.
    if (l.cod_supervisor.isEmpty())
        l.cod_supervisor = texto(r, "supervisor_tef");
    l.num_banco = texto(r, "banco");
    l.num_agencia = texto(r, "agencia");
    l.num_conta = texto(r, "conta");
    l.num_cheque = texto(r, "nrocheque");
    l.num_cmc7 = texto(r, "cmc7");
    l.datadep = r.value(QStringLiteral("datadep")).toDate();
    l.band_sitef = texto(r, "codbandeira");
    l.autor_sitef = texto(r, "nsutrans");
    l.cod_rede_sitef = texto(r, "codrede");
    l.rede_sitef = texto(r, "rede");
    l.nsu_host = texto(r, "nsuhost");
    l.cod_estabelecimento = texto(r, "codestabelecimento");
    l.num_bin_sitef = texto(r, "nrocartao");
    l.num_parc_sitef = inteiro(r, "parcelas");
    l.cod_cliente_convenio = inteiro(r, "codconvenio");
    l.cpfcliente_convenio = texto(r, "cpfcliente");
    l.quant_parc_conv = inteiro(r, "numparcelas");
    l.quant_val_parc_conv = real(r, "valorparcela");
    l.Dta_venc_convenio = r.value(QStringLiteral("dataVencimento")).toDate();
    // Derived by the cursor's statement (the point of sale rounds the card instalment).
    l.QUANT_PARC = inteiro(r, "QUANT_PARC");
    l.QUANT_VAL_PARC = real(r, "QUANT_VAL_PARC");
    return l;
}

// Narrows to double and rounds through fltRound at 2 places. The long double parameter lets
// callers subtract amounts before the narrowing, e.g. dinheiro(50.00L - 2.50) gives 47.5.
double dinheiro(long double valor) { return fltRound(2, static_cast<double>(valor)); }

QString teclaFinalizadora(const QString& referencia)
{
    const QString t = referencia.trimmed();
    // Only a one-character key gets a leading zero: "6" gives "06" and " 12 " gives "12"; an empty
    // or longer text comes back trimmed but otherwise as it was.
    return t.size() == 1 ? QLatin1Char('0') + t : t;
}

int codigoTipoOperacao(int tipoOperacao)
{
    // Types 1 and 6 share one code; any type not listed, including 0 or a negative value, passes
    // through unchanged, e.g. 3 stays 3.
    switch (tipoOperacao) {
    case 1: return 3;
    case 2: return 80;
    case 4: return 90;
    case 5: return 70;
    case 6: return 3;
    case 9: return 91;
    case 12: return 11;
    default: return tipoOperacao;
    }
}

qint64 numeroDoTexto(const QString& texto)
{
    bool ok = false;
    // SoNumero reduces the text to its digits. toLongLong fails on an empty result or on one past
    // the qint64 range, and both give 0; e.g. "12.345-6" gives 123456.
    const qint64 numero = SoNumero(texto).toLongLong(&ok);
    return ok ? numero : 0;
}

// ---------------------------------------------------------------------------------
// The look-ups of a payment line
// ---------------------------------------------------------------------------------

namespace {

// Keyed by the store's payment key text and by the store; DISTINCT folds several entity rows of
// the same type into one answer row.
const QString kSqlTipoFin = QStringLiteral(
    "SELECT DISTINCT TAB_ENTIDADE.NUM_TIPO FROM TAB_ENTIDADE INNER JOIN TAB_ENTIDADE_LOJA ON (TAB_ENTIDADE.cod_entidade = "
    "TAB_ENTIDADE_LOJA.COD_ENTIDADE) WHERE TAB_ENTIDADE_LOJA.DES_TECLA = :DES_TECLA AND TAB_ENTIDADE_LOJA.COD_LOJA = :COD_LOJA");

// The payment exchange a receipt belongs to; every value bound.
const QString kSqlCupomTroca = QStringLiteral(
    "SELECT nrocupom AS NUM_CUPOM_FISCAL, cupom_origem AS NUM_CUPOM_ORIGEM FROM itemtroca WHERE nrocupom = :nrocupom "
    "and pdv = :pdv and nroloja = :nroloja and dataproc = :dataproc group by nrocupom, cupom_origem");

// QryCodCliPraxal: by document (or its end) or by the code the customer is sent with.
const QString kColunasCliente = QStringLiteral(
    "SELECT COD_CLIENTE, COD_CONVENIO, DES_CLIENTE, NUM_CGC, NUM_CONDICAO, COD_CONDICAO, NUM_DIA_FECHA FROM TAB_CLIENTE ");
const QString kSqlCodCliPraxal = kColunasCliente + QStringLiteral(
    "WHERE NUM_CGC LIKE :STR_CGC_CPF_COD OR (COD_CLIENTE = :INT_CGC_CPF_COD AND FLG_ENVIA_CODIGO = 'S') "
    "ORDER BY FLG_ENVIA_CODIGO DESC");
// The same without a document to look for (a document of zeros is nobody's).
const QString kSqlCodCliPraxalCodigo = kColunasCliente + QStringLiteral(
    "WHERE COD_CLIENTE = :INT_CGC_CPF_COD AND FLG_ENVIA_CODIGO = 'S' ORDER BY FLG_ENVIA_CODIGO DESC");

// QryUpdateFinaliCupom: the same text as the sequence row's mark of the receipt's payment lines.
const QString kSqlUpdateFinaliCupom = QStringLiteral(
    "update fpagtoCupom set fpagtoCupom.lvretaguarda = 1 where fpagtoCupom.nroloja = :codloja and fpagtoCupom.nrocupom = "
    ":nrocupom and fpagtoCupom.pdv = :pdv and fpagtoCupom.dataproc = :dataproc");

const QString kZeros14 = QStringLiteral("00000000000000");

// A document or code filled with "0" to 11 characters (a CPF) when shorter than 12, else to 14 (a CNPJ).
QString documentoPreenchido(const QString& texto)
{
    // "123" (3 characters) becomes "00000000123"; a 13-character "1234567890123" becomes
    // "01234567890123".
    return strPadChL(texto, QLatin1Char('0'), texto.size() < 12 ? 11 : 14);
}

qint64 inteiro64(const QString& texto)
{
    bool ok = false;
    // Unlike numeroDoTexto, a text that is not an integer does not read as 0. It raises
    // ErroConversao, which the calling look-ups record in their catch blocks.
    const qint64 numero = texto.toLongLong(&ok);
    if (!ok)
        throw ErroConversao(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
    return numero;
}

}  // namespace

int RetornaTipoFin(Contexto& s, const QString& finaliz, const CupomFrente& cupom, MemoriaDoCiclo<QString, int>* memoria)
{
    try {
        // Before the store is identified, the receipt's own number stands for it.
        const LojaPraxal loja = s.estado.CodLoja.definida() ? s.estado.CodLoja : LojaPraxal(cupom.nroloja.valor());
        // The query is wrapped in a lambda so that the cycle memory can run it only on a miss. It
        // captures loja and finaliz by reference, so it must run before this call returns.
        const auto consultar = [&] {
            return s.valorDoCiclo(s.DM.gst(), kSqlTipoFin,
                                  {{QStringLiteral(":DES_TECLA"), finaliz}, {QStringLiteral(":COD_LOJA"), loja}})
                .toInt();
        };
        // The memory key is the store's text, a '|' and the payment key, so the same key at two
        // stores is cached apart. Any exception, including one raised inside the memory, lands in
        // the catch below.
        return memoria ? memoria->obter(loja.texto() + QLatin1Char('|') + finaliz, consultar) : consultar();
    } catch (const std::exception& e) {
        s.log().registrarErroRotina(QStringLiteral("RetornaTipoFin"), true, e);
        // 0 also means that no entity has that key, so a caller tells a failure from a missing key
        // only through the log.
        return 0;
    }
}

std::optional<int> verificaCupomTrocaFinalizadora(Contexto& s, LojaVexa pLoja, int pPdv, int pCupom, const QDate& pData)
{
    Depuracao& dep = s.depuracao();
    try {
        // A finished receipt's exchange rows stay as they are: asked once per cycle for all
        // of its payment lines.
        const QList<QVariantList>& linhas = s.consultaDoCiclo(s.DMVexa.vexa(), kSqlCupomTroca,
                                                              {{QStringLiteral(":nrocupom"), pCupom},
                                                               {QStringLiteral(":pdv"), pPdv},
                                                               {QStringLiteral(":nroloja"), pLoja},
                                                               {QStringLiteral(":dataproc"), pData}});
        // Only the first row's cupom_origem (column 1) is read. The statement groups by receipt
        // and origin, so each distinct origin gives its own row.
        std::optional<QString> origem;
        if (!linhas.isEmpty())
            origem = linhas.first().value(1).toString();
        // No exchange row for the receipt: its payments book under its own number.
        if (!origem) {
            dep.ModoDepuracao(QStringLiteral("CupomTrocaFinalizadora - B"));
            return pCupom;
        }
        dep.ModoDepuracao(QStringLiteral("CupomTrocaFinalizadora - A"));
        const int numero = paraInteiro(*origem, QStringLiteral("itemtroca.cupom_origem"));
        // An exchange without a real origin receipt books nothing (never under receipt 0).
        if (numero <= 0)
            throw ErroConversao(QStringLiteral("Cupom de origem inválido na troca de finalizadora: '%1'").arg(*origem));
        return numero;
    } catch (const std::exception& e) {
        const QString texto = RegistroOcorrencias::textoExcecao(e);
        // The log entry carries the receipt's processing date, PDV and number. Returning an empty
        // optional tells the caller that nothing may be booked for this receipt.
        s.log().registrar({.data = QDateTime(pData, QTime()),
                           .pdv = pPdv,
                           .cupom = pCupom,
                           .titulo = QStringLiteral("Troca de finalizadora"),
                           .texto = QStringLiteral("Erro na verificação de cupom de troca de finalizadora"),
                           .mensagem = QStringLiteral("Erro: ") + texto,
                           .instrucao = instrucaoDe(e)});
        dep.ModoDepuracao(QStringLiteral("Erro na verificação de cupom de troca de finalizadora, erro: ") + texto);
        return std::nullopt;
    }
}

// Traced for CodCliente "1234" and an empty CGC: identificador "1234" gives codigo 1234 and
// documento "00000001234". The statement then matches NUM_CGC LIKE "00000001234" or code 1234 sent
// with FLG_ENVIA_CODIGO 'S'.
int BuscaCodigoClientePraxal(Contexto& s, EstadoPagamentos& estado, const QString& CodCliente, const QString& CGC)
{
    // Nothing of an earlier customer may be taken for this one.
    estado.CliCodCliPraxal = QSqlRecord();
    estado.CodConvenio = 0;
    try {
        const QString cgc = CGC.trimmed();
        QString identificador = CodCliente.trimmed();
        // A sale without customer nor document: the company's cash customer.
        if (identificador == QLatin1String("0") && cgc == kZeros14)
            identificador = s.CliCliAVista ? QString::number(s.CliCliAVista->codigo) : QString();
        // A short identifier is a code the customer may be sent with.
        const QString interno = identificador.size() <= 8 ? identificador : QStringLiteral("0");
        const qint64 codigo = numeroDoTexto(interno);
        QString documento;
        // A document that is present is read as a number, so "00012345678901" loses its leading
        // zeros before padding. Letters or punctuation make inteiro64 raise, which ends in the
        // catch and answers 0.
        if (!cgc.isEmpty() && cgc != kZeros14)
            documento = QString::number(inteiro64(cgc));  // leading zeros dropped
        else
            documento = documentoPreenchido(identificador);
        // Padded again because the number read from the CGC may be shorter: "000000001234" (12
        // characters) reads as "1234" and comes back as "00000001234".
        documento = documentoPreenchido(documento);
        // A document whose digits read as 0, or that holds none, leaves out the document
        // parameter, and the code-only statement is used instead.
        const bool comDocumento = numeroDoTexto(documento) != 0;

        const auto consultar = [&](const QString& padrao) {
            QList<QSqlRecord> linhas;
            QList<ParametroSql> p{{QStringLiteral(":INT_CGC_CPF_COD"), codigo}};
            if (comDocumento)
                p.append({QStringLiteral(":STR_CGC_CPF_COD"), padrao});
            // Each statement is kept by its text, so both are prepared once and reused. The two
            // texts bind different names, which is why the document parameter is added only with
            // comDocumento.
            ConsultaPreparada& consulta = s.DM.gst().mantida(comDocumento ? kSqlCodCliPraxal : kSqlCodCliPraxalCodigo);
            QSqlQuery& q = consulta.executar(p);
            while (proximaLinha(q))
                linhas.append(consulta.linha());
            // finish() releases the result set so the kept statement can run again on the retry
            // below or on the next call.
            q.finish();
            return linhas;
        };
        QList<QSqlRecord> linhas = consultar(documento);
        // On a miss, the search is repeated with a leading '%', which makes the LIKE match
        // registered documents that end with this one.
        if (linhas.isEmpty() && comDocumento) {
            // A number of fewer than 7 digits must be a valid CNPJ or CPF to be looked for
            // at the end of the registered documents.
            const QString numero = QString::number(inteiro64(documento));
            // For example, "00000001234" reads as "1234": with only 4 digits, the suffix search
            // runs only if 1234 passes the CNPJ check padded to 14 digits or the CPF check padded
            // to 11.
            const bool valido = numero.size() >= 7 || ValidaCGC(strPadChL(numero, QLatin1Char('0'), 14))
                                || ValidaCPF(strPadChL(numero, QLatin1Char('0'), 11));
            if (valido)
                linhas = consultar(QLatin1Char('%') + documento);
        }
        if (linhas.isEmpty())
            return 0;
        // The row of that document, else the row of that code, else the first.
        const QSqlRecord* escolhida = nullptr;
        // escolhida points into linhas, which lives until the chosen row is copied into estado
        // below. Comparing with the trimmed NUM_CGC lets a padded column still match.
        for (const QSqlRecord& r : linhas)
            if (r.value(QStringLiteral("NUM_CGC")).toString().trimmed() == documento) {
                escolhida = &r;
                break;
            }
        if (!escolhida)
            for (const QSqlRecord& r : linhas)
                if (r.value(QStringLiteral("COD_CLIENTE")).toLongLong() == codigo) {
                    escolhida = &r;
                    break;
                }
        if (!escolhida)
            escolhida = &linhas.first();
        estado.CliCodCliPraxal = *escolhida;
        estado.CodConvenio = escolhida->value(QStringLiteral("COD_CONVENIO")).toInt();
        return escolhida->value(QStringLiteral("COD_CLIENTE")).toInt();
    } catch (const std::exception& e) {
        // Reset again on failure, so the state promised by the header (empty row, agreement 0)
        // holds whatever step raised.
        estado.CliCodCliPraxal = QSqlRecord();
        estado.CodConvenio = 0;
        s.log().registrarErroRotina(QStringLiteral("BuscaCodigoClientePraxal"), true, e);
        return 0;
    }
}

int RetornaClienteAVista(Contexto& s)
{
    try {
        // The dialect builds the statement text from the column and the FROM clause. Only the
        // first fetched row is read.
        QSqlQuery q = s.DM.gst().executar(s.DM.dialeto().primeiraLinha(QStringLiteral("TAB_PARAMETRO_EMPRESA.COD_PARCEIRO"),
                                                                       QStringLiteral("FROM TAB_PARAMETRO_EMPRESA")));
        // No parameter row, or a null partner, gives 0.
        return proximaLinha(q) ? q.value(0).toInt() : 0;
    } catch (const std::exception& e) {
        s.log().registrarErroRotina(QStringLiteral("RetornaClienteAVista"), true, e);
        return 0;
    }
}

void AtualizaFinalizadoraCupomFiscal(Contexto& s, const CupomFrente& cupom, const QString& processo)
{
    // Bound only: running it is the sequence row's business, for the receipt it carries
    // (marking the lines here would take them from a receipt that a later step holds).
    // Point-of-sale conditions take the receipt's own store.
    try {
        // preparar() hands back the statement kept for this text, so the values bound here are the
        // ones it carries when the sequence row later runs it.
        QSqlQuery& q = s.DMVexa.vexa().mantida(kSqlUpdateFinaliCupom).preparar();
        q.bindValue(QStringLiteral(":codloja"), QVariant(cupom.nroloja));
        q.bindValue(QStringLiteral(":nrocupom"), cupom.nrocupom);
        q.bindValue(QStringLiteral(":pdv"), cupom.pdv);
        q.bindValue(QStringLiteral(":dataproc"), cupom.dataproc);
    } catch (const std::exception& e) {
        // A failure to prepare or bind is only logged, titled with the exception's class, and
        // nothing is thrown to the caller.
        s.log().registrar({.data = s.agora(),
                           .pdv = cupom.numeroPdv(),
                           .cupom = cupom.numeroCupom(),
                           .titulo = QStringLiteral("ERRO AO INCLUIR TAB_CUPOM_FINALIZADORA ") + RegistroOcorrencias::classeExcecao(e),
                           .texto = processo,
                           .mensagem = RegistroOcorrencias::textoExcecao(e)});
    }
}

CondicaoEntidade condicaoEntidade(Contexto& s, LojaPraxal loja, int codEntidade)
{
    CondicaoEntidade e;
    // Reads the entity row for this store; only the first row is used. Exceptions are not caught
    // here and reach the caller.
    const QList<QVariantList> linhas = s.consultaDoCiclo(
                       s.DM.gst(), QStringLiteral(
                           "SELECT TAB_ENTIDADE_LOJA.NUM_CONDICAO, TAB_ENTIDADE_LOJA.COD_CONDICAO, TAB_ENTIDADE_LOJA.NUM_DIA_BASE, "
                           "TAB_ENTIDADE.COD_CATEGORIA, TAB_ENTIDADE.COD_SUBCATEGORIA, TAB_ENTIDADE_LOJA.COD_BANCO, "
                           "TAB_ENTIDADE_LOJA.DES_CC FROM TAB_ENTIDADE INNER JOIN TAB_ENTIDADE_LOJA ON "
                           "TAB_ENTIDADE_LOJA.COD_ENTIDADE = TAB_ENTIDADE.COD_ENTIDADE WHERE TAB_ENTIDADE.COD_ENTIDADE = "
                           ":COD_ENTIDADE AND TAB_ENTIDADE_LOJA.COD_LOJA = :COD_LOJA"),
                       {{QStringLiteral(":COD_ENTIDADE"), codEntidade}, {QStringLiteral(":COD_LOJA"), loja}});
    if (!linhas.isEmpty()) {
        const QVariantList& l = linhas.first();
        // COD_ENTIDADE is set only when a row exists, so a result with COD_ENTIDADE 0 shows that
        // the store has no row for this entity.
        e.COD_ENTIDADE = codEntidade;
        e.NUM_CONDICAO = l.value(0).toInt();
        e.COD_CONDICAO = l.value(1).toInt();
        e.NUM_DIA_BASE = l.value(2).toInt();
        // Category, subcategory, bank and account stay QVariants, so a null column reaches a later
        // bind as null instead of 0.
        e.COD_CATEGORIA = l.value(3);
        e.COD_SUBCATEGORIA = l.value(4);
        e.COD_BANCO = l.value(5);
        e.DES_CC = l.value(6);
    }
    return e;
}

}  // namespace dravo
