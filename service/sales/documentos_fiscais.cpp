/*
 * Reads fiscal documents (NFC-e and SAT CF-e) from the point-of-sale connection (s.DMVexa) and
 * records them in the back-office tables TAB_SEQ_CUPOM and TAB_CUPOM_CANCELADO through the gst
 * connection. VerificaNFCE, VerificaSAT and FN_SAT_NFCE_NumSerie read terminal settings from
 * TAB_PDV. VerificaNFCE caches its answers in the session facts, so repeated calls for the same
 * store and terminal do not query again. The series of a document comes from its access key, then
 * from the SAT maker number, then from TAB_SAT. insereTabSeqCupom writes a receipt's sequence row
 * before marking it read. InsereCfe records voided documents, and ReprocessaCupomSatSemChave fills
 * in keys that sequence rows lack.
 */
#include "documentos_fiscais.h"

#include "retorno_frente.h"
#include "service/data/conexao.h"
#include "service/data/consulta_preparada.h"
#include "service/data/erros.h"
#include "service/core/depuracao.h"
#include "service/core/contexto.h"
#include "service/core/versao.h"
#include "service/util/xprocs.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>

#include <exception>
#include <vector>

namespace dravo {

namespace {

// Sends the text to the session's debug trace; the numbered texts in the routines below mark how
// far a run got.
void traco(Contexto& s, const QString& texto) { s.depuracao().ModoDepuracao(texto); }

// Trims the terminal number and pads it with '0' to width 3 through strPadChL; this is the form
// the nfce queries bind for pdv.
QString pdvFrente(const QString& pdv) { return strPadChL(pdv.trimmed(), QLatin1Char('0'), 3); }
// Same for the receipt number, padded to width 6; ReprocessaCupomSatSemChave builds the same two
// forms from integers.
QString cupomFrente(const QString& cupom) { return strPadChL(cupom.trimmed(), QLatin1Char('0'), 6); }

// A document number as the point of sale gives it: empty counts as 0.
int numeroDocumento(const QString& texto, const QString& origem)
{
    // Blank text gives 0 instead of a conversion error; any other text goes to paraInteiro, which
    // names origem in its error.
    return texto.trimmed().isEmpty() ? 0 : paraInteiro(texto, origem);
}

// A missing value becomes a null QVariant typed as double, so the bound parameter writes SQL NULL;
// a present value is bound as a double.
QVariant valorOuNulo(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

}  // namespace

// Function-local static: one shared ApoioDocumentos, built on first call, for callers that have
// none of their own.
ApoioDocumentos& apoioDocumentosPadrao()
{
    static ApoioDocumentos padrao;
    return padrao;
}

// Blank text gives nullopt (bound later as NULL); text outside the pattern throws ErroConversao.
// Examples: " 1,50 " becomes "1.50" and then 1.5; "12." gives 12; ".5" gives 0.5; "1.234,5" has
// two separators, fails the pattern, and throws.
std::optional<double> lerValorDocumento(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // One decimal separator at most, "." as the point of sale writes it or ",".
    static const QRegularExpression formato(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    // ok stays false when the pattern does not match, so the check below throws for both a
    // rejected pattern and a failed conversion.
    bool ok = false;
    double valor = 0;
    // The C locale reads '.' whatever the system locale is, which is why each ',' is first
    // replaced with '.'.
    if (formato.match(t).hasMatch())
        valor = QLocale::c().toDouble(QString(t).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    if (!ok)
        throw ErroConversao(QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(texto));
    return valor;
}

// Counts the store's TAB_PDV rows whose FLG_NFCE is 'S'. pPDV > 0 narrows the count to that one
// terminal, and 0 counts every terminal of the store. A successful count, including 0, is cached
// under the store/terminal key. A failed query is logged, returns 0 and is not cached, so the next
// call asks again.
int VerificaNFCE(Contexto& s, int pPDV, LojaPraxal pCOD_LOJA)
{
    // A fact of the session: asked once between two binding checks.
    const quint64 chave = FatosSessao::chave(pCOD_LOJA.valor(), pPDV);
    if (const auto achado = s.fatos().terminaisNfce.constFind(chave); achado != s.fatos().terminaisNfce.cend())
        return achado.value();
    try {
        traco(s, QStringLiteral("1 - VerificaNFCE"));
        QString sql = QStringLiteral("SELECT COUNT(*) AS QUANTIDADE FROM TAB_PDV WHERE TAB_PDV.COD_LOJA = :PCOD_LOJA "
                                     "AND COALESCE(TAB_PDV.FLG_NFCE, 'N') = 'S'");
        QList<ParametroSql> params{{QStringLiteral(":PCOD_LOJA"), pCOD_LOJA}};
        // Terminal 0 or below adds no filter: the count then covers the whole store.
        if (pPDV > 0) {
            sql += QStringLiteral(" AND TAB_PDV.COD_PDVINT = :pPDV");
            params.append({QStringLiteral(":pPDV"), pPDV});
        }
        QSqlQuery q = s.DM.gst().executar(sql, params);
        traco(s, QStringLiteral("2 - VerificaNFCE"));
        // No row gives 0.
        const int quantidade = q.next() ? q.value(0).toInt() : 0;
        traco(s, QStringLiteral("2 - VerificaNFCE :") + QString::number(quantidade));
        s.fatos().terminaisNfce.insert(chave, quantidade);
        return quantidade;
    } catch (const std::exception& e) {
        traco(s, QStringLiteral("ERRO - VerificaNFCE ") + RegistroOcorrencias::textoExcecao(e));
        s.log().registrarErroRotina(QStringLiteral("VerificaNFCE"), true, e);
        return 0;
    }
}

// Returns true when the terminal has no SAT, that is, when no row matches or the first row's
// COD_SAT is null. With neither store nor terminal given, only rows that have a COD_SAT are read,
// so true means no terminal has one. Any failure is logged and also returns true.
bool VerificaSAT(Contexto& s, int pCOD_PDV, LojaPraxal pCOD_LOJA)
{
    QString sql = QStringLiteral("SELECT TAB_PDV.COD_SAT FROM TAB_PDV WHERE 1 = 1");
    QList<ParametroSql> params;
    if (pCOD_LOJA.valor() > 0) {
        sql += QStringLiteral(" AND TAB_PDV.COD_LOJA = :COD_LOJA");
        params.append({QStringLiteral(":COD_LOJA"), pCOD_LOJA});
    }
    if (pCOD_PDV > 0) {
        sql += QStringLiteral(" AND TAB_PDV.COD_PDVINT = :COD_PDV");
        params.append({QStringLiteral(":COD_PDV"), pCOD_PDV});
    }
    // Without any filter, null rows are dropped. With a filter, the descending nulls-last order
    // puts any non-null COD_SAT first. So with several matching rows the result is true only if
    // all of them are null.
    if (pCOD_LOJA.valor() <= 0 && pCOD_PDV <= 0)
        sql += QStringLiteral(" AND TAB_PDV.COD_SAT IS NOT NULL");
    // Terminals without SAT last, on every kind of back office.
    sql += QStringLiteral(" ORDER BY ") + s.DM.dialeto().decrescenteNulosNoFim(QStringLiteral("TAB_PDV.COD_SAT"));
    try {
        QSqlQuery q = s.DM.gst().executar(sql, params);
        return !q.next() || q.value(0).isNull();
    } catch (const std::exception& e) {
        s.log().registrar({.data = s.agora(),
                           .titulo = QStringLiteral("VerificaSAT"),
                           .texto = QStringLiteral("Erro na function VerificaSAT"),
                           .mensagem = QStringLiteral("Erro: ") + RegistroOcorrencias::textoExcecao(e),
                           .instrucao = instrucaoDe(e)});
        // A failed query counts as "no SAT", so validaCfeDuplicado skips its check.
        return true;
    }
}

// Returns 3 when the back-office store has any NFC-e terminal and 9 otherwise. The number is used
// as the series length that serieChaveAcesso cuts from an access key. Any error that reaches this
// level is logged and gives 9.
int FN_SAT_NFCE_NumSerie(Contexto& s)
{
    try {
        // TAB_PDV is the back office's: asked with the back-office store.
        return VerificaNFCE(s, 0, s.estado.CodLoja) > 0 ? 3 : 9;
    } catch (const std::exception& e) {
        const QString texto = RegistroOcorrencias::textoExcecao(e);
        s.log().registrar({.data = s.agora(),
                           .titulo = QStringLiteral("Erro na Rotina de verificar SAT ou NFCe (Chave) ") + texto,
                           .texto = QStringLiteral("FN_SAT_NFCE_NumSerie"),
                           .mensagem = texto,
                           .instrucao = instrucaoDe(e)});
        return 9;
    }
}

// Cuts pTamanho characters starting at index 22, the 23rd character. For example, with length 3
// this gives characters 23 to 25, and with length 9 characters 23 to 31. A key shorter than 23
// characters gives an empty series; a shorter tail gives whatever characters remain.
QString serieChaveAcesso(const QString& pChave, int pTamanho)
{
    return pChave.size() < 23 ? QString() : pChave.mid(22, pTamanho);
}

// Falls back in order: the series from the key, then numFabSat as given (it is only tested
// trimmed), then the SAT serial read from TAB_SAT for the terminal and store.
QString serieDocumento(Contexto& s, const QString& chave, int tamanho, const QString& numFabSat, int pdv, LojaPraxal loja)
{
    const QString serie = serieChaveAcesso(chave, tamanho);
    if (!serie.isEmpty())
        return serie;
    if (!numFabSat.trimmed().isEmpty())
        return numFabSat;
    return RetornaNumFabSat(s, pdv, loja);
}

// Joins the terminal to its SAT and returns the trimmed NUM_SERIE_SAT. It returns empty when the
// terminal has no SAT or no row, and also after a logged error.
QString RetornaNumFabSat(Contexto& s, int pPdv, LojaPraxal pLoja)
{
    try {
        QSqlQuery q = s.DM.gst().executar(
            QStringLiteral("SELECT TAB_SAT.NUM_SERIE_SAT FROM TAB_PDV INNER JOIN TAB_SAT ON TAB_SAT.COD_SAT = "
                           "TAB_PDV.COD_SAT WHERE TAB_PDV.COD_LOJA = :COD_LOJA AND TAB_PDV.COD_PDVINT = :COD_PDVINT "
                           "AND TAB_PDV.COD_SAT IS NOT NULL"),
            {{QStringLiteral(":COD_LOJA"), pLoja}, {QStringLiteral(":COD_PDVINT"), pPdv}});
        return q.next() ? q.value(0).toString().trimmed() : QString();
    } catch (const std::exception& e) {
        s.log().registrarErroRotina(QStringLiteral("RetornaNumFabSat"), true, e);
        return {};
    }
}

// Looks up whether TAB_SEQ_CUPOM already holds the receipt (store mapped through lojaDoCupom,
// date, terminal and number). It returns true or false, or nullopt when the query or a number
// conversion fails, so callers can tell "not there" from "unknown".
std::optional<bool> existeTabSeqCupom(Contexto& s, const CupomFrente& cupom, ApoioDocumentos& apoio)
{
    apoio.definirProcesso(QStringLiteral("PESQUISANDO CUPONS JÁ PROCESSADOS!"));
    traco(s, QStringLiteral("Validação de cupons ja processados. Variavel CodLoja: ") + s.estado.CodLoja.texto()
                 + QStringLiteral(" Variavel CodLojaVexa: ") + s.estado.CodLojaVexa.texto());
    try {
        QSqlQuery q = s.DM.gst().executar(
            QStringLiteral("SELECT COUNT(*) AS QUANT FROM TAB_SEQ_CUPOM WHERE COD_LOJA = :COD_LOJA AND DTA_SEQ = :DTA_SEQ "
                           "AND NUM_PDV = :NUM_PDV AND NUM_SEQ = :NUM_SEQ"),
            {{QStringLiteral(":COD_LOJA"), s.pedidos().lojaDoCupom(s, cupom)},
             {QStringLiteral(":DTA_SEQ"), cupom.dataproc},
             {QStringLiteral(":NUM_PDV"), paraInteiro(cupom.pdv, QStringLiteral("pdv"))},
             {QStringLiteral(":NUM_SEQ"), paraInteiro(cupom.nrocupom, QStringLiteral("nrocupom"))}});
        return q.next() && q.value(0).toInt() > 0;
    } catch (const std::exception& e) {
        // Unanswered, the receipt is neither carried nor marked read: the next cycle asks again.
        s.log().registrar({.data = s.agora(),
                           .titulo = QStringLiteral("existeTabSeqCupom"),
                           .texto = QStringLiteral("Erro na function existeTabSeqCupom"),
                           .mensagem = RegistroOcorrencias::textoExcecao(e),
                           .instrucao = instrucaoDe(e)});
        return std::nullopt;
    }
}

// Like existeTabSeqCupom, but also matches NUM_CFE and uses the store it is given. It has no try
// block, so query and conversion errors reach the caller. A blank NUMERO_NFE is compared as 0, and
// no row gives 0.
int verificaCfeExiste(Contexto& s, const CupomFrente& cupom, LojaPraxal pCodLoja)
{
    QSqlQuery q = s.DM.gst().executar(
        QStringLiteral("SELECT COUNT(*) AS QUANT FROM TAB_SEQ_CUPOM WHERE COD_LOJA = :COD_LOJA AND DTA_SEQ = :DTA_SEQ "
                       "AND NUM_PDV = :NUM_PDV AND NUM_SEQ = :NUM_SEQ AND NUM_CFE = :NUM_CFE"),
        {{QStringLiteral(":COD_LOJA"), pCodLoja},
         {QStringLiteral(":DTA_SEQ"), cupom.dataproc},
         {QStringLiteral(":NUM_PDV"), paraInteiro(cupom.pdv, QStringLiteral("pdv"))},
         {QStringLiteral(":NUM_SEQ"), paraInteiro(cupom.nrocupom, QStringLiteral("nrocupom"))},
         {QStringLiteral(":NUM_CFE"), numeroDocumento(cupom.NUMERO_NFE, QStringLiteral("NUMERO_NFE"))}});
    return q.next() ? q.value(0).toInt() : 0;
}

// Store cgc values for which validaCfeDuplicado runs its check; for any other store it returns
// false at once.
const QStringList& cnpjsValidaCfeDuplicado()
{
    static const QStringList cnpjs{QStringLiteral("91000000000606"), QStringLiteral("91000000000707"),
                                   QStringLiteral("91000000000808")};
    return cnpjs;
}

// Returns true only when all of these hold: the current store's cgc is listed, the terminal has a
// SAT, the document number is 1 or more, and TAB_SEQ_CUPOM already has a row with the same store,
// date, CFE number and series. The query does not filter by terminal, so a match may come from
// another terminal with the same series. Errors are logged and give false.
bool validaCfeDuplicado(Contexto& s, const CupomFrente& cupom)
{
    try {
        // No current store gives an empty cgc, which is not in the list.
        const QString cgc = s.lojaAtual() ? s.lojaAtual()->cgc.trimmed() : QString();
        if (!cnpjsValidaCfeDuplicado().contains(cgc))
            return false;
        const int pdv = paraInteiro(cupom.pdv, QStringLiteral("pdv"));
        // VerificaSAT is true for a terminal without SAT and also after its own error; either way
        // there is nothing to compare.
        if (VerificaSAT(s, pdv, s.estado.CodLoja))
            return false;
        if (cupom.NUMERO_NFE.trimmed().isEmpty())
            return false;
        const int numero = paraInteiro(cupom.NUMERO_NFE, QStringLiteral("NUMERO_NFE"));
        if (numero < 1)
            return false;
        traco(s, QStringLiteral("ExecutaFrenteRetaguarda -> Validação de duplicidade de CFE SAT"));
        QSqlQuery q = s.DM.gst().executar(
            QStringLiteral("SELECT COUNT(*) AS QUANT FROM TAB_SEQ_CUPOM WHERE COD_LOJA = :COD_LOJA AND DTA_SEQ = :DTA_SEQ "
                           "AND NUM_CFE = :NUM_CFE AND NUM_SERIE_SAT = :NUM_SERIE_SAT"),
            {{QStringLiteral(":COD_LOJA"), s.estado.CodLoja},
             {QStringLiteral(":DTA_SEQ"), cupom.dataproc},
             {QStringLiteral(":NUM_CFE"), numero},
             {QStringLiteral(":NUM_SERIE_SAT"), serieChaveAcesso(cupom.CHAVE_NFE, FN_SAT_NFCE_NumSerie(s))}});
        return q.next() && q.value(0).toInt() > 0;
    } catch (const std::exception& e) {
        s.log().registrarErroRotina(QStringLiteral("validaCfeDuplicado"), true, e);
        return false;
    }
}

// Starts from the receipt's own number and key and returns them unchanged in these cases:
// tipooperacao 12 or 6, no NFC-e terminal for that terminal and store, or frenteComDocumentos
// false. Otherwise it takes the latest nfce emission of the same receipt with a different number.
// When that emission's Status is 1, its non-empty key and non-empty number each replace the
// receipt's own, independently of each other.
DocumentoCupom RetornaCfeAutorizado(Contexto& s, const CupomFrente& cupom)
{
    DocumentoCupom doc{cupom.NUMERO_NFE, cupom.CHAVE_NFE};
    traco(s, QStringLiteral("CFE AUTORIZADO") + QString::number(cupom.tipooperacao));
    if (cupom.tipooperacao == 12 || cupom.tipooperacao == 6)
        return doc;
    if (VerificaNFCE(s, paraInteiro(cupom.pdv, QStringLiteral("pdv")), s.pedidos().lojaDoCupom(s, cupom)) <= 0)
        return doc;
    if (!frenteComDocumentos(s))
        return doc;
    traco(s, QStringLiteral("2 - CFE AUTORIZADO"));
    // Where several emissions compete, the latest counts.
    QSqlQuery q = s.DMVexa.vexa().executar(
        QStringLiteral("select numero_nfe, chave_nfe, Status from nfce where nrocupom = :nrocupom and pdv = :pdv "
                       "and DataProc = :DataProc and nroloja = :nroloja and numero_nfe <> :numero_nfe "
                       "order by dthr_emit_nfe desc limit 1"),
        {{QStringLiteral(":nrocupom"), cupomFrente(cupom.nrocupom)},
         {QStringLiteral(":pdv"), pdvFrente(cupom.pdv)},
         {QStringLiteral(":DataProc"), cupom.dataproc},
         {QStringLiteral(":nroloja"), cupom.nroloja},
         {QStringLiteral(":numero_nfe"), numeroDocumento(cupom.NUMERO_NFE, QStringLiteral("NUMERO_NFE"))}});
    const bool achou = q.next();
    traco(s, QStringLiteral("3 - CFE AUTORIZADO") + (achou ? QStringLiteral("FALSE") : QStringLiteral("TRUE")));
    if (!achou)
        return doc;
    // A null number becomes empty, and the receipt's own number then stays.
    const QString numero = q.value(0).isNull() ? QString() : q.value(0).toString().trimmed();
    const QString chave = q.value(1).toString().trimmed();
    const int status = q.value(2).toInt();
    traco(s, QStringLiteral("3 - CFE AUTORIZADO STATUS") + QString::number(status));
    traco(s, QStringLiteral("3 - CFE AUTORIZADO") + chave);
    if (status == 1) {
        if (!chave.isEmpty())
            doc.chave = chave;
        if (!numero.isEmpty()) {
            traco(s, QStringLiteral("3 - CFE AUTORIZADO") + numero);
            doc.numero = numero;
        }
    }
    return doc;
}

// Writes the receipt's TAB_SEQ_CUPOM row, then marks the receipt and its payment lines read.
// tipoOperacao 6 skips the row and only marks. Returns false when the mark fails, or when any
// other error is logged here. A duplicate-key refusal on the row is not an error.
bool insereTabSeqCupom(Contexto& s, const LinhaSequencia& linha, ApoioDocumentos& apoio)
{
    const QString pdv = pdvFrente(linha.pdv);
    const QString cupom = cupomFrente(linha.cupom);
    Conexao& gst = s.DM.gst();
    try {
        // The padded strings are converted back; non-numeric input throws to the outer catch
        // before anything is written.
        const int numPdv = paraInteiro(pdv, QStringLiteral("pPDV"));
        const int numCupom = paraInteiro(cupom, QStringLiteral("pCupom"));

        // The sequence row first, the read marks after it: a receipt is marked read only
        // once the back office holds its row, so a refused row leaves it to be read again
        // (and a row written before a failed mark makes the next reading find it carried).
        if (linha.tipoOperacao != 6) {
            traco(s, QStringLiteral("34"));
            // Only the key fields are filled, which is what lojaDoCupom is given here to map the
            // store.
            CupomFrente chave;
            chave.nroloja = linha.loja;
            chave.pdv = pdv;
            chave.nrocupom = cupom;
            chave.dataproc = linha.data;
            chave.tipooperacao = linha.tipoOperacao;
            // The five document columns are added only when the point of sale carries documents
            // and the line has a key.
            const bool comDocumento = frenteComDocumentos(s) && !linha.chave.isEmpty();

            QStringList colunas{QStringLiteral("COD_LOJA"),      QStringLiteral("DTA_SEQ"),
                                QStringLiteral("NUM_PDV"),       QStringLiteral("NUM_SEQ"),
                                QStringLiteral("FLG_CANCELADO"), QStringLiteral("NUM_VERSAO_ONLINE")};
            // tipoOperacao 12 or statusCfe 2, 3 or 4 writes FLG_CANCELADO 'S'; any other value
            // writes 'N'.
            const bool cancelado = linha.tipoOperacao == 12 || linha.statusCfe == 2 || linha.statusCfe == 3 || linha.statusCfe == 4;
            QList<ParametroSql> params{
                {QStringLiteral(":COD_LOJA"), s.pedidos().lojaDoCupom(s, chave)},
                {QStringLiteral(":DTA_SEQ"), linha.data},
                {QStringLiteral(":NUM_PDV"), numPdv},
                {QStringLiteral(":NUM_SEQ"), numCupom},
                {QStringLiteral(":FLG_CANCELADO"), cancelado ? QStringLiteral("S") : QStringLiteral("N")},
                {QStringLiteral(":NUM_VERSAO_ONLINE"), FN_BuscaVersaoExe()},
            };
            apoio.definirProcesso(QStringLiteral("INSERINDO CUPONS JÁ PROCESSADOS!"));
            if (comDocumento) {
                traco(s, QStringLiteral("INSERE SEQ_CUPOM:") + linha.numeroNfe);
                colunas << QStringLiteral("NUM_CFE") << QStringLiteral("NUM_SERIE_SAT") << QStringLiteral("NUM_CHAVE_CFE")
                        << QStringLiteral("VAL_PIS_SAT") << QStringLiteral("VAL_COFINS_SAT");
                params.append({QStringLiteral(":NUM_CFE"), numeroDocumento(linha.numeroNfe, QStringLiteral("pNumeroNfe"))});
                // Series length comes from FN_SAT_NFCE_NumSerie. When the key yields nothing, the
                // series falls back to numFabSat and then to the back-office store's SAT.
                params.append({QStringLiteral(":NUM_SERIE_SAT"),
                               serieDocumento(s, linha.chave, FN_SAT_NFCE_NumSerie(s), linha.numFabSat, numPdv,
                                              s.estado.CodLoja)});
                params.append({QStringLiteral(":NUM_CHAVE_CFE"), linha.chave});
                // A blank PIS or COFINS value binds NULL; malformed text throws ErroConversao,
                // reaches the outer catch, and the row is not written.
                params.append({QStringLiteral(":VAL_PIS_SAT"), valorOuNulo(lerValorDocumento(linha.valPis))});
                params.append({QStringLiteral(":VAL_COFINS_SAT"), valorOuNulo(lerValorDocumento(linha.valCofins))});
            }
            // Each placeholder is its column name with ':' in front, so every column needs a
            // parameter of the same name. For example, the six base columns give "(COD_LOJA,
            // DTA_SEQ, …) VALUES (:COD_LOJA, :DTA_SEQ, …)".
            const QString sql = QStringLiteral("INSERT INTO TAB_SEQ_CUPOM (") + colunas.join(QStringLiteral(", "))
                                + QStringLiteral(") VALUES (:") + colunas.join(QStringLiteral(", :"))
                                + QLatin1Char(')');
            try {
                traco(s, QStringLiteral("Antes do ExecSQL QryInsSeqCup. CodLoja: ") + s.estado.CodLoja.texto());
                gst.mantida(sql).executarConfirmando(params);
                traco(s, QStringLiteral("35"));
            } catch (const ErroBanco& e) {
                // The row is already there: nothing to record, and the receipt is still to
                // be marked read with its payment lines.
                if (!contemMarcador(e.mensagem(), u"PK_TAB_SEQ_CUPOM"))
                    throw;
            }
        }

        // The receipt's own mark comes last: the document's first, then the payment lines'
        // with the receipt's in one transaction, so that a receipt marked read never leaves
        // a line of it unread (a failure or a stop leaves the receipt unread, and the next
        // reading finds it carried and marks it all again).
        AtualizalvRetaguardaNfce(s, 1, linha.data, linha.loja, numCupom, pdv, linha.chave);

        traco(s, QStringLiteral("32"));
        apoio.definirProcesso(QStringLiteral("MARCANDO FLAG P/ CUPOM JÁ LIDO!"));
        if (!marcaCupomCarregadoLido(s, linha.loja, pdv, cupom, linha.data, QStringLiteral("insereTabSeqCupom")))
            return false;  // recorded there; the next reading finds the row and marks it
        traco(s, QStringLiteral("33"));
        traco(s, QStringLiteral("FIM - 37"));
        return true;
    } catch (const std::exception& e) {
        s.log().registrarErroRotina(QStringLiteral("insereTabSeqCupom"), false, e);
        return false;
    }
}

// Maps a receipt and its chosen document (key and number, for instance from RetornaCfeAutorizado)
// onto one sequence line. A STATUS_CFE that is not numeric becomes 0 through QString::toInt.
bool insereTabSeqCupom(Contexto& s, const CupomFrente& cupom, const DocumentoCupom& documento, ApoioDocumentos& apoio)
{
    return insereTabSeqCupom(s,
                             {.tipoOperacao = cupom.tipooperacao,
                              .loja = cupom.nroloja,
                              .pdv = cupom.pdv,
                              .cupom = cupom.nrocupom,
                              .chave = documento.chave,
                              .numeroNfe = documento.numero,
                              .valPis = cupom.VPIS,
                              .valCofins = cupom.VCOFINS,
                              .numFabSat = cupom.NUM_FAB_SAT,
                              .data = cupom.dataproc,
                              .statusCfe = cupom.STATUS_CFE.trimmed().toInt()},
                             apoio);
}

// Requires an NFC-e terminal in the store and a point of sale that carries documents. It reads the
// day's nfce documents with Status 3, 4 or 5 for the given lvretaguarda. For each document on an
// NFC-e terminal, it records the void once and flags the sequence row cancelled. It then marks
// every document read. An error that escapes is logged, and the documents not yet reached are left
// unmarked.
void InsereCfe(Contexto& s, int pLV, LojaPraxal pLoja, const QDate& pData, const QDate& /*pDataFim*/,
               std::optional<LojaVexa> pLojaFrente)
{
    // Without one, the point-of-sale store is taken as numbered like the back office's.
    const LojaVexa lojaFrente = pLojaFrente.value_or(LojaVexa(pLoja.valor()));
    Conexao& gst = s.DM.gst();
    try {
        traco(s, QStringLiteral("1 - InsereCfe"));
        if (VerificaNFCE(s, 0, pLoja) <= 0 || !frenteComDocumentos(s))
            return;
        traco(s, QStringLiteral("2 - InsereCfe"));
        const QString sql = QStringLiteral(
            "select nroloja, pdv, dataproc, Nrocupom, protocolo_nfe as NUM_FAB_SAT, "
            "CAST(numero_nfe as char(20)) numero_nfe, chave_nfe, Status from nfce "
            "where nroloja = :nroloja and lvretaguarda = :lvretaguarda and DataProc = :pData and Status in (3, 4, 5)");
        traco(s, QStringLiteral("SQL") + sql);
        traco(s, QStringLiteral("3 - InsereCfe"));
        struct Documento {
            LojaVexa nroloja;
            QString pdv, cupom, numero, chave;
            QDate data;
            int status;
        };
        // Every row is copied out before the loop, and the query is released at the end of the
        // block. So the loop's own queries and updates run only after the read has finished.
        std::vector<Documento> documentos;
        {
            QSqlQuery q = s.DMVexa.vexa().executar(sql, {{QStringLiteral(":nroloja"), lojaFrente},
                                                         {QStringLiteral(":lvretaguarda"), pLV},
                                                         {QStringLiteral(":pData"), pData}});
            while (q.next())
                documentos.push_back({LojaVexa(q.value(0).toInt()), q.value(1).toString(), q.value(3).toString(),
                                      q.value(5).toString().trimmed(), q.value(6).toString(), q.value(2).toDate(),
                                      q.value(7).toInt()});
        }
        traco(s, QStringLiteral("4 - InsereCfe") + (documentos.empty() ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));

        for (const Documento& d : documentos) {
            traco(s, QStringLiteral("5 - InsereCfe PDV") + d.pdv + QStringLiteral("COO") + d.cupom);
            // A conversion error here leaves the loop through the outer catch; documents already
            // handled stay committed.
            const int pdv = paraInteiro(d.pdv, QStringLiteral("pdv"));
            const int cupom = paraInteiro(d.cupom, QStringLiteral("Nrocupom"));
            const int numero = numeroDocumento(d.numero, QStringLiteral("numero_nfe"));
            if (VerificaNFCE(s, pdv, pLoja) > 0) {
                traco(s, QStringLiteral("6 - InsereCfe"));
                // The key uses the back-office store pLoja, not the point-of-sale store of the
                // document.
                const ChaveCupom chaveCupom{pLoja, d.data, pdv, cupom};
                const int quantidade = contaCancelamento(s, chaveCupom, numero, d.chave);
                traco(s, QStringLiteral("1 - InsereCfe ") + QString::number(quantidade) + QStringLiteral("-")
                             + (quantidade > 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));

                Transacao tr(gst);
                // With no matching void (same number, and same key or both null), every void of
                // the receipt is deleted and one new void is inserted. Status 3 gives TIPO_CUPOM
                // 1, and 4 or 5 gives 0. The delete, the insert and the flag update below are
                // confirmed together by tr.confirmar().
                if (quantidade < 1) {
                    apagaCancelamentos(gst, chaveCupom);
                    traco(s, QStringLiteral("2 - InsereCfe "));
                    registraCancelamento(gst, chaveCupom, numero, d.chave, d.status == 3 ? 1 : 0);
                }
                QList<ParametroSql> cancela = chaveCupom.parametrosSequencia();
                cancela.append({QStringLiteral(":NUM_CFE"), numero});
                // Runs even when the void was already there. Only the row with this NUM_CFE is
                // flagged, and no matching row just gives 0 rows affected.
                QSqlQuery q = gst.executar(QStringLiteral("UPDATE TAB_SEQ_CUPOM SET FLG_CANCELADO = 'S' WHERE COD_LOJA = "
                                                          ":COD_LOJA AND DTA_SEQ = :DTA_SEQ AND NUM_PDV = :NUM_PDV AND "
                                                          "NUM_SEQ = :NUM_SEQ AND NUM_CFE = :NUM_CFE"),
                                           cancela);
                traco(s, QStringLiteral("Registros alterados ") + QString::number(q.numRowsAffected()));
                tr.confirmar();
                traco(s, QStringLiteral("3 - InsereCfe "));
            }
            // Runs for every document read, including those on terminals without NFC-e, with the
            // point-of-sale store and the terminal text as read.
            AtualizalvRetaguardaNfce(s, 1, d.data, d.nroloja, cupom, d.pdv, d.chave);
            traco(s, QStringLiteral("77 - VerificaNFCE"));
        }
        traco(s, QStringLiteral("30 - VerificaNFCE"));
    } catch (const std::exception& e) {
        traco(s, QStringLiteral("ERRO - VerificaNFCE"));
        s.log().registrarErroRotina(QStringLiteral("InsereCfe"), false, e);
    }
}

// Finds receipts in the date range on SAT terminals that have a positive product line and are not
// cancelled, and whose sequence row is missing or has no key. For each one it takes the latest
// nfce emission and writes its number, series, key, PIS and COFINS into that row. Only rows that
// still have no key are updated. An error on one receipt is logged and the loop goes on; an error
// in the selection or the nfce read ends the run.
void ReprocessaCupomSatSemChave(Contexto& s, LojaPraxal pCodLoja, const QDate& pDataIni, const QDate& pDataFin,
                                std::optional<LojaVexa> pLojaFrente)
{
    // Without one, the point-of-sale store is taken as numbered like the back office's.
    const LojaVexa lojaFrente = pLojaFrente.value_or(LojaVexa(pCodLoja.valor()));
    Conexao& gst = s.DM.gst();
    const QString nome = QStringLiteral("ReprocessaCupomSatSemChave");
    try {
        traco(s, QStringLiteral("1 - ReprocessaCupomSatSemChave"));
        if (!frenteComDocumentos(s))
            return;
        struct Cupom {
            LojaPraxal loja;
            QDate data;
            int pdv, cupom;
        };
        std::vector<Cupom> cupons;
        {
            QSqlQuery q = gst.executar(
                QStringLiteral(
                    "SELECT P.COD_LOJA, P.DTA_SAIDA, P.NUM_PDV, P.NUM_CUPOM_FISCAL FROM TAB_PRODUTO_PDV P "
                    "INNER JOIN TAB_PDV ON TAB_PDV.COD_LOJA = P.COD_LOJA AND TAB_PDV.COD_PDVINT = P.NUM_PDV "
                    "LEFT JOIN TAB_SEQ_CUPOM S ON S.COD_LOJA = P.COD_LOJA AND S.DTA_SEQ = P.DTA_SAIDA "
                    "AND S.NUM_PDV = P.NUM_PDV AND S.NUM_SEQ = P.NUM_CUPOM_FISCAL "
                    "WHERE P.COD_LOJA = :COD_LOJA AND P.DTA_SAIDA >= :DTA_INI AND P.DTA_SAIDA <= :DTA_FIM "
                    "AND P.VAL_TOTAL_PRODUTO > 0 AND COALESCE(P.FLG_CUPOM_CANCELADO, 'N') <> 'S' "
                    "AND COALESCE(TAB_PDV.COD_SAT, 0) > 0 "
                    "AND (S.NUM_SEQ IS NULL OR S.NUM_CHAVE_CFE IS NULL OR S.NUM_CHAVE_CFE = '') "
                    "GROUP BY P.COD_LOJA, P.DTA_SAIDA, P.NUM_PDV, P.NUM_CUPOM_FISCAL "
                    "ORDER BY P.DTA_SAIDA"),
                {{QStringLiteral(":COD_LOJA"), pCodLoja},
                 {QStringLiteral(":DTA_INI"), pDataIni},
                 {QStringLiteral(":DTA_FIM"), pDataFin}});
            while (q.next())
                cupons.push_back({LojaPraxal(q.value(0).toInt()), q.value(1).toDate(), q.value(2).toInt(), q.value(3).toInt()});
        }
        traco(s, QStringLiteral("2 - ReprocessaCupomSatSemChave"));
        traco(s, QStringLiteral("3 - ReprocessaCupomSatSemChave"));

        // The length is read once for the whole run, as every receipt belongs to the same
        // back-office store.
        const int tamanhoSerie = FN_SAT_NFCE_NumSerie(s);
        int lidos = 0;
        for (const Cupom& c : cupons) {
            // Rebuilds the 3- and 6-digit forms that the nfce table is queried with, as pdvFrente
            // and cupomFrente do for text.
            const QString pdv = strPadChL(QString::number(c.pdv), QLatin1Char('0'), 3);
            const QString cupom = strPadChL(QString::number(c.cupom), QLatin1Char('0'), 6);
            traco(s, QStringLiteral("4 - ReprocessaCupomSatSemChave DATA") + c.data.toString(QStringLiteral("dd/MM/yyyy"))
                         + QStringLiteral(" LOJA ") + c.loja.texto() + QStringLiteral(" PDV ")
                         + QString::number(c.pdv) + QStringLiteral(" COO ") + QString::number(c.cupom));
            // This read is outside the inner try, so a failure here reaches the outer catch and
            // stops the remaining receipts.
            QSqlQuery q = s.DMVexa.vexa().executar(
                QStringLiteral("select numero_nfe, chave_nfe, protocolo_nfe as NUM_FAB_SAT, vPIS, vCOFINS, dthr_emit_nfe "
                               "from nfce where nroloja = :nroloja and DataProc = :DataProc and PDV = :PDV "
                               "and NroCupom = :NroCupom order by dthr_emit_nfe desc limit 1"),
                {{QStringLiteral(":nroloja"), lojaFrente},
                 {QStringLiteral(":DataProc"), c.data},
                 {QStringLiteral(":PDV"), pdv},
                 {QStringLiteral(":NroCupom"), cupom}});
            traco(s, QStringLiteral("5 - ReprocessaCupomSatSemChave"));
            const bool achou = q.next();
            traco(s, QStringLiteral("6 - ReprocessaCupomSatSemChave"));
            if (!achou)
                continue;
            traco(s, QStringLiteral("7 - ReprocessaCupomSatSemChave"));
            // Only receipts found in nfce are counted in the progress message.
            ++lidos;
            s.porta().informacao(QStringLiteral(" Verificando Cupons Sem Chave Quantidade Lido : ")
                                 + QString::number(lidos) + QStringLiteral(" Cupom Atual : ") + QString::number(c.cupom)
                                 + QStringLiteral(" PDV : ") + QString::number(c.pdv) + QStringLiteral(" DATA : ")
                                 + q.value(5).toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))
                                 + QStringLiteral(" LOJA : ") + c.loja.texto());
            try {
                const QString chave = q.value(1).toString().trimmed();
                const QList<ParametroSql> params{
                    {QStringLiteral(":NUM_CFE"), q.value(0).toInt()},
                    {QStringLiteral(":NUM_SERIE_SAT"),
                     serieDocumento(s, chave, tamanhoSerie, q.value(2).toString().trimmed(), c.pdv, c.loja)},
                    {QStringLiteral(":NUM_CHAVE_CFE"), chave},
                    {QStringLiteral(":VAL_PIS_SAT"), valorOuNulo(lerValorDocumento(q.value(3).toString()))},
                    {QStringLiteral(":VAL_COFINS_SAT"), valorOuNulo(lerValorDocumento(q.value(4).toString()))},
                    {QStringLiteral(":COD_LOJA"), c.loja},
                    {QStringLiteral(":DTA_SEQ"), c.data},
                    {QStringLiteral(":NUM_PDV"), c.pdv},
                    {QStringLiteral(":NUM_SEQ"), c.cupom},
                };
                Transacao tr(gst);
                // Only the rows that lack the key: a row with a key keeps its document.
                gst.executar(QStringLiteral("UPDATE TAB_SEQ_CUPOM SET NUM_CFE = :NUM_CFE, NUM_SERIE_SAT = :NUM_SERIE_SAT, "
                                            "NUM_CHAVE_CFE = :NUM_CHAVE_CFE, VAL_PIS_SAT = :VAL_PIS_SAT, "
                                            "VAL_COFINS_SAT = :VAL_COFINS_SAT WHERE COD_LOJA = :COD_LOJA AND "
                                            "DTA_SEQ = :DTA_SEQ AND NUM_PDV = :NUM_PDV AND NUM_SEQ = :NUM_SEQ AND "
                                            "(NUM_CHAVE_CFE IS NULL OR NUM_CHAVE_CFE = '')"),
                             params);
                tr.confirmar();
            } catch (const std::exception& e) {
                s.log().registrar({.data = s.agora(),
                                   .titulo = QStringLiteral("1 - ") + nome,
                                   .texto = QStringLiteral("1 - Erro na rotina de Verificar cupons sem chave"),
                                   .mensagem = RegistroOcorrencias::textoExcecao(e),
                                   .instrucao = instrucaoDe(e)});
            }
        }
        traco(s, QStringLiteral("8 - ReprocessaCupomSatSemChave"));
    } catch (const std::exception& e) {
        s.log().registrar({.data = s.agora(),
                           .titulo = nome,
                           .texto = QStringLiteral("Erro na rotina de Verificar cupons sem chave"),
                           .mensagem = RegistroOcorrencias::textoExcecao(e),
                           .instrucao = instrucaoDe(e)});
    }
}

// Deletes the receipt's sequence rows whatever their document number, and returns QSqlQuery's
// count of affected rows.
int apagaSequencia(Conexao& gst, const ChaveCupom& c)
{
    return gst.executar(QStringLiteral("DELETE FROM TAB_SEQ_CUPOM WHERE COD_LOJA = :COD_LOJA AND NUM_PDV = :NUM_PDV AND "
                                       "NUM_SEQ = :NUM_SEQ AND DTA_SEQ = :DTA_SEQ"),
                        c.parametrosSequencia())
        .numRowsAffected();
}

// Counts the voids for the receipt key with this number and key. Caller InsereCfe records a new
// void only when the count is below 1, and clears the others first.
int contaCancelamento(Contexto& s, const ChaveCupom& c, int numCfe, const QString& chaveCfe)
{
    QList<ParametroSql> p = c.parametrosSequencia();
    p.append({QStringLiteral(":NUM_CFE"), numCfe});
    p.append({QStringLiteral(":NUM_CHAVE_CFE"), chaveCfe});
    // A voided number may come without key: keys compare null-safely, or the number
    // would be registered again after every receipt.
    QSqlQuery q = s.DM.gst().executar(
        QStringLiteral("SELECT COALESCE(COUNT(*), 0) AS QUANT FROM TAB_CUPOM_CANCELADO WHERE COD_LOJA = :COD_LOJA "
                       "AND DTA_SEQ = :DTA_SEQ AND NUM_PDV = :NUM_PDV AND NUM_SEQ = :NUM_SEQ AND NUM_CFE = :NUM_CFE AND ")
            + s.DM.dialeto().igualOuAmbosNulos(QStringLiteral("NUM_CHAVE_CFE"), QStringLiteral(":NUM_CHAVE_CFE")),
        p);
    return q.next() ? q.value(0).toInt() : 0;
}

// Deletes every void of the receipt, whatever its number or key, so that registraCancelamento
// leaves only one.
void apagaCancelamentos(Conexao& gst, const ChaveCupom& c)
{
    gst.executar(QStringLiteral("DELETE FROM TAB_CUPOM_CANCELADO WHERE COD_LOJA = :COD_LOJA AND NUM_PDV = :NUM_PDV AND "
                                "NUM_SEQ = :NUM_SEQ AND DTA_SEQ = :DTA_SEQ"),
                 c.parametrosSequencia());
}

// Inserts one void with FLG_ESTORNO 'S'; TIPO_CUPOM comes from the caller (InsereCfe passes 1 or 0
// from the nfce Status).
void registraCancelamento(Conexao& gst, const ChaveCupom& c, int numCfe, const QString& chaveCfe, int tipoCupom)
{
    QList<ParametroSql> p = c.parametrosSequencia();
    p.append({QStringLiteral(":NUM_CFE"), numCfe});
    p.append({QStringLiteral(":NUM_CHAVE_CFE"), chaveCfe});
    p.append({QStringLiteral(":TIPO_CUPOM"), tipoCupom});
    gst.executar(QStringLiteral("INSERT INTO TAB_CUPOM_CANCELADO (COD_LOJA, NUM_PDV, NUM_SEQ, DTA_SEQ, NUM_CFE, "
                                "NUM_CHAVE_CFE, TIPO_CUPOM, FLG_ESTORNO) VALUES (:COD_LOJA, :NUM_PDV, :NUM_SEQ, :DTA_SEQ, "
                                ":NUM_CFE, :NUM_CHAVE_CFE, :TIPO_CUPOM, 'S')"),
                 p);
}

}  // namespace dravo
