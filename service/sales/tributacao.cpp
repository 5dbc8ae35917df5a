/*
 * Converts item tax codes between the point of sale and the back office, checks that the two
 * sides' tax tables agree, and finds the point-of-sale financial type for a summary-map rate.
 * Tributacoes works through one context: item look-ups run kept statements on the point-of-sale
 * control connection (converteTributacao) or the back-office connection (TAB_TRIBUTACAO). The
 * binding check reads both sides in full, fills m_divergencias and sends the result to the screen
 * port. Statement texts are built per SQL dialect, the back-office binding text only once, when
 * first needed. Failures are recorded, not thrown; item routines also count them in m_falhasItem.
 */
#include "tributacao.h"

#include "service/data/conexao.h"
#include "service/data/erros.h"
#include "service/core/depuracao.h"
#include "service/core/contexto.h"
#include "service/util/xprocs.h"

#include <QLocale>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <exception>

namespace dravo {

namespace {

const QString kTituloValidacao = QStringLiteral("Validação de tributações");
// Prefix of every trace line of the binding check; each step appends its number or a short text.
const QString kTraco = QStringLiteral("validaVinculoTributacoes, ");

// Kind of back office in the point of sale's binding table.
constexpr int kTipoRetaguarda = 16;

// Codes are compared as the back office pads them: "1" is "01".
QString codigoPreenchido(const QString& codigo) { return strPadChL(codigo, QLatin1Char('0'), 2); }

// Removes every space, then trims other edge whitespace, so " F F " and "FF" compare equal.
QString semBrancos(QString texto)
{
    texto.remove(QLatin1Char(' '));
    return texto.trimmed();
}

// A number the driver gave as text ("18.00" from MariaDB DECIMAL) or as a number.
std::optional<double> numeroDe(const QVariant& valor)
{
    // Invalid or null gives no number: each caller picks its own fallback (0.0 through value_or,
    // or the raw text in textoAliquota).
    if (!valor.isValid() || valor.isNull())
        return std::nullopt;
    // Text is parsed with the C locale after turning a comma into a dot, so "18,00" and "18.00"
    // both give 18 whatever the machine's locale.
    if (valor.typeId() == QMetaType::QString || valor.typeId() == QMetaType::QByteArray) {
        const QString t = valor.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = QLocale::c().toDouble(t, &ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    bool ok = false;
    const double v = valor.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// One row of either binding view, as the check compares it.
struct LinhaVinculo {
    QString codigoInterno;  // back office: COD_TRIBUTACAO
    QString codigo;         // front: COD_TRIBUTACAO (codTrib); back: COD_TRIBUTACAO_PDV trimmed
    QString situacao;       // DES_SITUACAO_TRIB, blanks removed
    QString aliquota;       // VAL_ICMS as textoAliquota renders it
};

}  // namespace

// Renders a rate for comparison: fixed two decimals, then trailing zeros and a bare dot are cut,
// so 18.00 gives "18" and 7.50 gives "7.5".
QString textoAliquota(const QVariant& valor)
{
    const std::optional<double> v = numeroDe(valor);
    // Not a number: null gives empty text, anything else its trimmed text, so an unparsable value
    // is still compared as written.
    if (!v)
        return valor.isNull() ? QString() : valor.toString().trimmed();
    QString t = QString::number(fltRound(2, *v), 'f', 2);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    // A negative value that rounds to nothing ends as "-0" after the cuts; it is made "0" so it
    // equals a zero rate.
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    return t;
}

// Statements used for every item, kept on their connection.
namespace {
// The point-of-sale code (codTrib) bound to one back-office code for one store, restricted to the
// back-office kind 16.
QString consultaCodigoFrente()
{
    return QStringLiteral("SELECT codTrib AS codigotributacao FROM converteTributacao "
                          "WHERE tributacao = :TRIBUTACAO AND nroloja = :NROLOJA AND tiporetag = %1")
        .arg(kTipoRetaguarda);
}
const QString kTipoDecimalPdv = QStringLiteral(
    "SELECT TAB_PDV.TIPO_DECIMAL FROM TAB_PDV WHERE TAB_PDV.COD_LOJA = :COD_LOJA AND TAB_PDV.COD_PDVINT = :COD_PDVINT");
}  // namespace

Tributacoes::Tributacoes(Contexto& s) : m_s(s) {}
Tributacoes::~Tributacoes() = default;

// Built once: validaVinculoTributacoes calls this only while the text is empty, so a later change
// of dialect is not picked up without calling it again.
void Tributacoes::SetSQL()
{
    m_sqlValidaTribRet = consultaValidaTribRet(m_s.DM.dialeto());
}

// ---------------------------------------------------------------------------------------
// Statement texts

QString Tributacoes::consultaValidaTribRet(const Dialeto& d)
{
    // "Contains neither '-' nor '_'" is a position test: in LIKE, "_" is a wildcard.
    const QString reducao = d.nuloComo(QStringLiteral("VAL_REDUCAO_BASE_CALCULO"), QStringLiteral("0"));
    // Multiplied before dividing: an exact numeric divided by 100 keeps only its own
    // decimals (33.33 / 100 would give 0.33); Oracle computes it in binary doubles.
    const QString icms = d.comoReal(QStringLiteral("VAL_ICMS"));
    // Rate less its base reduction, to one decimal. Example: VAL_ICMS 18, reduction 33.33: 18 *
    // 33.33 = 599.94, / 100 = 5.9994, 18 - 5.9994 = 12.0006, rounded 12.0, which textoAliquota
    // renders "12".
    const QString aliquota =
        QStringLiteral("ROUND(%1 - %1 * %2 / 100, 1)").arg(icms, d.comoReal(reducao));
    const QString coluna = QStringLiteral("COD_TRIBUTACAO_PDV");
    // Only rows with a non-blank point-of-sale code holding neither '-' nor '_', not of simples
    // suppliers. Types map to the point of sale's letters: 0 and 2 to T, 1 to II, 3 to FF, 8 to
    // NN, any other to E. Columns 3 and 4 are read by the check; the description is not.
    return QStringLiteral("SELECT COD_TRIBUTACAO, %1 AS COD_TRIBUTACAO_PDV, DES_TRIBUTACAO, "
                          "CASE WHEN TIPO_TRIBUTACAO IN (0, 2) THEN 'T' WHEN TIPO_TRIBUTACAO = 1 THEN 'II' "
                          "WHEN TIPO_TRIBUTACAO = 3 THEN 'FF' WHEN TIPO_TRIBUTACAO = 8 THEN 'NN' ELSE 'E' END "
                          "AS DES_SITUACAO_TRIB, %2 AS VAL_ICMS FROM TAB_TRIBUTACAO "
                          "WHERE %3 AND %4 AND COD_TRIBUTACAO_PDV <> ' ' AND FLG_TRIB_FORN_SIMPLES = 'N' "
                          "ORDER BY COD_TRIBUTACAO")
        .arg(d.semBrancos(coluna), aliquota, d.naoContem(coluna, QLatin1Char('-')), d.naoContem(coluna, QLatin1Char('_')));
}

QString Tributacoes::consultaConsTrib(const Dialeto& d)
{
    // Type 2 gives the rate less its base reduction rounded to a whole number (the
    // product first: see consultaValidaTribRet), where the kind reads it so. Records
    // without base code go last on every kind.
    const QString aliquota = d.aliquotaPdvComReducao()
                                 ? QStringLiteral("CASE WHEN TIPO_TRIBUTACAO = 2 THEN "
                                                  "VAL_ICMS - ROUND(VAL_ICMS * COALESCE(VAL_REDUCAO_BASE_CALCULO, 0) / 100, 0) "
                                                  "ELSE VAL_ICMS END AS VAL_ICMS")
                                 : QStringLiteral("VAL_ICMS");
    // Example of type 2 on a dialect with reduction: VAL_ICMS 18, reduction 33.33 gives
    // ROUND(5.9994, 0) = 6 and a rate of 12. Rows with the highest base code come first, then by
    // COD_TRIBUTACAO; the caller reads only the first.
    return QStringLiteral("SELECT TIPO_TRIBUTACAO, %1 FROM TAB_TRIBUTACAO WHERE %2 ORDER BY %3, COD_TRIBUTACAO")
        .arg(aliquota, d.igualTextoFixo(QStringLiteral("COD_TRIBUTACAO_PDV"), QStringLiteral(":COD_TRIBUTACAO_PDV")),
             d.decrescenteNulosNoFim(QStringLiteral("COD_BC_MR")));
}

// One row per code, store and tax of kind 16, so a code can appear more than once; the check takes
// the first in this order. Identification F, I, N becomes FF, II, NN; anything else is T.
QString Tributacoes::consultaValidaTribFrnt()
{
    return QStringLiteral("SELECT c.codTrib AS COD_TRIBUTACAO, "
                          "CASE t.Identificacao WHEN 'F' THEN 'FF' WHEN 'I' THEN 'II' WHEN 'N' THEN 'NN' ELSE 'T' END "
                          "AS DES_SITUACAO_TRIB, t.percentual AS VAL_ICMS "
                          "FROM converteTributacao c JOIN tributacoes t ON t.codigo = c.tributacao "
                          "WHERE c.tiporetag = %1 ORDER BY c.codTrib, c.nroloja, c.tributacao")
        .arg(kTipoRetaguarda);
}

// With comBaseMr only rows carrying a base code are returned; SelecionaTributacao tries that form
// first.
QString Tributacoes::consultaTributacao(bool comBaseMr)
{
    // The base code is a number in the back office: "has a base code" is "not null".
    // Same order as the item's rate look-up, so that both pick the same record.
    return QStringLiteral("SELECT COD_TRIBUTACAO, VAL_ICMS, TIPO_TRIBUTACAO, COD_BC_MR, VAL_REDUCAO_BASE_CALCULO "
                          "FROM TAB_TRIBUTACAO WHERE COD_TRIBUTACAO_PDV = :COD_TRIBUTACAO_PDV%1 "
                          "ORDER BY COD_BC_MR DESC, COD_TRIBUTACAO")
        .arg(comBaseMr ? QStringLiteral(" AND COD_BC_MR IS NOT NULL") : QString());
}

// ---------------------------------------------------------------------------------------
// Item conversion

QString Tributacoes::RetornaCodigoTributacao(const QString& Tributacao, LojaVexa /*NroLoja*/)
{
    Depuracao& dep = m_s.depuracao();
    // The store is always the point of sale's own (CodLojaVexa); the NroLoja argument is not used.
    const LojaVexa loja = m_s.estado.CodLojaVexa;
    try {
        dep.ModoDepuracao(QStringLiteral("1 - RetornaCodigoTributacao"));
        dep.ModoDepuracao(QStringLiteral("2 - RetornaCodigoTributacao Tributacao: ") + Tributacao);
        dep.ModoDepuracao(QStringLiteral("3 - RetornaCodigoTributacao Loja: ") + loja.texto());
        QSqlQuery& q = m_s.DMVexa.controle().mantida(consultaCodigoFrente()).executar({{QStringLiteral(":TRIBUTACAO"), Tributacao},
                                                    {QStringLiteral(":NROLOJA"), loja}});
        dep.ModoDepuracao(QStringLiteral("4 - RetornaCodigoTributacao"));
        QString resultado;
        // Only the first row is read; no binding gives empty text.
        if (q.next()) {
            dep.ModoDepuracao(QStringLiteral("5 - RetornaCodigoTributacao"));
            resultado = q.value(0).toString();
        }
        // Releases the result so the kept statement can run again for the next item.
        q.finish();
        dep.ModoDepuracao(QStringLiteral("6 - RetornaCodigoTributacao Result ") + resultado);
        return resultado;
    } catch (const std::exception& e) {
        // The caller gets empty text, the same answer as a missing binding; only the failure count
        // and the log tell them apart.
        ++m_falhasItem;
        m_s.log().registrarErroRotina(QStringLiteral("RetornaCodigoTributacao"), true, e);
        return {};
    }
}

// First row only: its type and rate (a rate that is not a number becomes 0.0); no row gives no
// value.
std::optional<std::pair<int, double>> Tributacoes::consultaTributacaoItem(const QString& codigo)
{
    QSqlQuery& q = m_s.DM.gst().mantida(consultaConsTrib(m_s.DM.dialeto())).executar({{QStringLiteral(":COD_TRIBUTACAO_PDV"), codigo}});
    std::optional<std::pair<int, double>> linha;
    if (proximaLinha(q))
        linha = std::make_pair(q.value(0).toInt(), numeroDe(q.value(1)).value_or(0.0));
    q.finish();
    return linha;
}

void Tributacoes::AtribuiTributacao(const QString& Tribut, double valorItem, double& ValICMS, double& ValBCICMS,
                                    QString& DesSitTrib)
{
    try {
        const QString preenchido = codigoPreenchido(Tribut);
        auto linha = consultaTributacaoItem(preenchido);
        // The padded code is tried first and the raw one only when that found nothing and differs:
        // "1" looks up "01", then "1".
        if (!linha && preenchido != Tribut)
            linha = consultaTributacaoItem(Tribut);
        // The first record decides; without one the item is taxed at 0.
        const int tipo = linha ? linha->first : -1;
        const bool tipo6NaoTributado = m_s.DM.dialeto().tipo6NaoTributado();
        QString situacao = QStringLiteral("T");
        // No record (type -1) and any unlisted type stay "T"; type 6 is "N" only where the dialect
        // says so.
        if (tipo == 1)
            situacao = QStringLiteral("I");
        else if (tipo == 3)
            situacao = QStringLiteral("F");
        else if (tipo == 8 || (tipo == 6 && tipo6NaoTributado))
            situacao = QStringLiteral("N");
        const bool tributado = situacao == QLatin1String("T");
        // Only taxed items carry rate and base. Example: type 0, rate 18, item 10.00 gives ICMS
        // 18, base 10, "T"; type 1 gives 0, 0, "I". Without a record: "T", base 10, ICMS 0.
        ValICMS = tributado && linha ? linha->second : 0.0;
        ValBCICMS = tributado ? valorItem : 0.0;
        DesSitTrib = situacao;
    } catch (const std::exception& e) {
        // A failure comes before any assignment, so the output arguments keep what the caller
        // passed.
        ++m_falhasItem;
        m_s.log().registrarErroRotina(QStringLiteral("AtribuiTributacao"), false, e);
    }
}

int Tributacoes::SelecionaTributacao(const QString& pCOD_TRIBUTACAO_PDV)
{
    // Cleared first, so an empty or failed search never leaves an earlier record behind.
    m_atual.reset();
    try {
        Conexao& gst = m_s.DM.gst();
        int quantidade = 0;
        // Rows with a base code are searched first; the query without that condition runs only
        // when the first found nothing.
        for (ConsultaPreparada* consulta : {&gst.mantida(consultaTributacao(true)), &gst.mantida(consultaTributacao(false))}) {
            QSqlQuery& q = consulta->executar({{QStringLiteral(":COD_TRIBUTACAO_PDV"), pCOD_TRIBUTACAO_PDV}});
            // The count is restarted per query, so the answer is the row count of the query that
            // matched, or 0 when neither did.
            quantidade = 0;
            while (q.next()) {
                // Only the first row is kept in m_atual; the rest are counted, so an answer above
                // 1 shows duplicate bindings.
                if (++quantidade == 1) {
                    RegistroTributacao r;
                    r.COD_TRIBUTACAO = q.value(0).toInt();
                    r.VAL_ICMS = numeroDe(q.value(1)).value_or(0.0);
                    r.TIPO_TRIBUTACAO = q.value(2).toInt();
                    r.COD_BC_MR = q.value(3);
                    r.VAL_REDUCAO_BASE_CALCULO = numeroDe(q.value(4)).value_or(0.0);
                    m_atual = r;
                }
            }
            q.finish();
            if (quantidade > 0)
                break;
        }
        return quantidade;
    } catch (const std::exception& e) {
        m_atual.reset();
        ++m_falhasItem;
        m_s.log().registrarErroRotina(QStringLiteral("SelecionaTributacao"), true, e);
        return 0;
    }
}

// ---------------------------------------------------------------------------------------
// Binding check

void Tributacoes::registraTributacoesDivergentes(const QString& pCodIntRet, const QString& pCodRet,
                                                 const QString& pCodFrnt, const QString& pValIcmsRet,
                                                 const QString& pValIcmsFrnt, const QString& pDescricao)
{
    // The entry takes the values in the order: back internal code, back code, back value, front
    // code, front value, description.
    m_divergencias.append(TributacaoDivergente{pCodIntRet, pCodRet, pValIcmsRet, pCodFrnt, pValIcmsFrnt, pDescricao});
}

// Answers true when a table is empty or a back code disagrees with the front row it found; a back
// code without a front row, or a front code without a back one, only raises the warning and leaves
// the answer false.
bool Tributacoes::validaVinculoTributacoes()
{
    Depuracao& dep = m_s.depuracao();
    const auto traco = [&dep](const QString& passo) { dep.ModoDepuracao(kTraco + passo); };
    bool resultado = false;
    bool aviso = false;
    // Empty front or back table: the reading stops, with a warning entry.
    const auto semTributacoes = [&](const QString& texto) {
        m_s.log().registrar({.data = m_s.agora(),
                             .titulo = kTituloValidacao,
                             .texto = texto,
                             .tipo = TipoAvisoDravo,
                             .verificarConexao = false});
        m_s.estado.vExibeAbaTributacao = true;
        return true;
    };
    // A check that cannot run decides nothing: the last list stands (and is not sent as
    // an empty one), and the window says the check could not be made.
    const QList<TributacaoDivergente> anteriores = m_divergencias;
    try {
        m_divergencias.clear();
        traco(QStringLiteral("1"));

        traco(QStringLiteral("2"));
        QList<LinhaVinculo> frente;
        {
            // Front rows are read in full before anything is compared.
            QSqlQuery q = m_s.DMVexa.controle().executar(consultaValidaTribFrnt());
            while (q.next())
                frente.append({QString(), q.value(0).toString(), semBrancos(q.value(1).toString()),
                               textoAliquota(q.value(2))});
        }
        traco(QStringLiteral("3"));
        if (frente.isEmpty()) {
            resultado = semTributacoes(QStringLiteral("Nenhuma tributação encontrada no banco de dados do frente de caixa."));
        } else {
            traco(QStringLiteral("4"));
            if (m_sqlValidaTribRet.isEmpty())
                SetSQL();
            traco(QStringLiteral("4-1: Query: ") + m_sqlValidaTribRet);
            QList<LinhaVinculo> retaguarda;
            {
                // Code is trimmed here; situation and rate come from columns 3 and 4.
                QSqlQuery q = m_s.DM.gst().executar(m_sqlValidaTribRet);
                while (q.next())
                    retaguarda.append({q.value(0).toString(), q.value(1).toString().trimmed(),
                                       semBrancos(q.value(3).toString()), textoAliquota(q.value(4))});
            }
            traco(QStringLiteral("5"));
            if (retaguarda.isEmpty()) {
                resultado = semTributacoes(QStringLiteral("Nenhuma tributação encontrada no banco de dados do Retaguarda."));
            } else {
                for (const LinhaVinculo& ret : retaguarda) {
                    traco(QStringLiteral("6"));
                    // The back code is padded before the search: back "1" finds front "01". The
                    // first matching front row decides.
                    const QString codigo = codigoPreenchido(ret.codigo);
                    const auto achado = std::find_if(frente.cbegin(), frente.cend(),
                                                     [&](const LinhaVinculo& f) { return f.codigo == codigo; });
                    const bool temFrente = achado != frente.cend();
                    // Without a front row the comparison runs against empty fields, so any taxed
                    // or non-matching row is recorded with an empty front code.
                    const LinhaVinculo frnt = temFrente ? *achado : LinhaVinculo{};
                    bool divergente = false;
                    // Taxed rows compare rates as rendered text: "12" against "12" passes, "12"
                    // against "17" is recorded.
                    if (ret.situacao == QLatin1String("T") && ret.aliquota != frnt.aliquota) {
                        QString aliquotaRet = ret.aliquota;
                        // A one-character rate is padded only in the recorded list ("7" shown as
                        // "07"); the comparison already used "7".
                        if (aliquotaRet.size() == 1) {
                            aliquotaRet = codigoPreenchido(aliquotaRet);
                            traco(QStringLiteral("Tratamento do valor de ICMS: 1"));
                        } else {
                            traco(QStringLiteral("Tratamento do valor de ICMS: 2"));
                        }
                        registraTributacoesDivergentes(ret.codigoInterno, codigo, frnt.codigo, aliquotaRet,
                                                       frnt.aliquota, QStringLiteral("0"));
                        divergente = true;
                    }
                    traco(QStringLiteral("7"));
                    // Non-taxed rows compare situations; back E against front NN is accepted.
                    if (ret.situacao != QLatin1String("T") && ret.situacao != frnt.situacao
                        && !(ret.situacao == QLatin1String("E") && frnt.situacao == QLatin1String("NN"))) {
                        registraTributacoesDivergentes(ret.codigoInterno, codigo, frnt.codigo, ret.situacao,
                                                       frnt.situacao, QStringLiteral("0"));
                        divergente = true;
                    }
                    if (divergente) {
                        m_s.estado.vExibeAbaTributacao = true;
                        if (temFrente)
                            resultado = true;
                        else
                            aviso = true;
                    }
                }
                // Point-of-sale codes that no back-office code answers (compared as written).
                for (const LinhaVinculo& frnt : frente) {
                    // Compared unpadded: front "01" with only back "1" is flagged here although
                    // the first loop matched them.
                    const bool existe = std::any_of(retaguarda.cbegin(), retaguarda.cend(),
                                                    [&](const LinhaVinculo& r) { return r.codigo == frnt.codigo; });
                    if (!existe) {
                        m_s.estado.vExibeAbaTributacao = true;
                        aviso = true;
                        registraTributacoesDivergentes(QString(), QString(), frnt.codigo, QString(), frnt.aliquota,
                                                       QStringLiteral("0"));
                    }
                }
                traco(QStringLiteral("8"));
                // With nothing found the tab is hidden and a regular notice sent; the verified
                // (empty) list is still sent after the try.
                if (!resultado && !aviso) {
                    m_s.estado.vExibeAbaTributacao = false;
                    m_s.porta().tributacoes(AvisoTributacoes::regular());
                }
            }
        }
    } catch (const std::exception& e) {
        const QString texto = RegistroOcorrencias::textoExcecao(e);
        traco(QStringLiteral("Erro: ") + texto);
        m_s.log().registrar({.data = m_s.agora(),
                             .titulo = kTituloValidacao,
                             .texto = QStringLiteral("Erro na validação de tributações"),
                             .mensagem = texto,
                             .instrucao = instrucaoDe(e)});
        // The earlier list is restored and not sent; the answer is whatever had been decided
        // before the failure.
        m_divergencias = anteriores;
        m_s.porta().informacao(QStringLiteral("Não foi possível verificar as tributações; a lista mostrada é a da última "
                                              "verificação."));
        return resultado;
    }
    // Every completed check sends its list, empty-table cases included.
    m_s.porta().tributacoes(AvisoTributacoes::verificada(m_divergencias));
    return resultado;
}

// ---------------------------------------------------------------------------------------
// Summary map look-ups

QString Tributacoes::textoPercentualFrente(double valor, int digitosInteiros)
{
    // Formats as the point of sale stores rates. Example: 7 with 2 integer digits gives "07.00",
    // with 1 gives "7.00"; 1234.5 gives "1.234.50", a dot every three integer digits from the
    // right.
    const QString fixo = QString::number(std::fabs(fltRound(2, valor)), 'f', 2);
    const qsizetype ponto = fixo.indexOf(QLatin1Char('.'));
    QString inteiros = strPadChL(fixo.left(ponto), QLatin1Char('0'), digitosInteiros);
    for (qsizetype i = inteiros.size() - 3; i > 0; i -= 3)
        inteiros.insert(i, QLatin1Char('.'));
    // The sign comes from the rounded value, so -0.001 gives no "-".
    const bool negativo = fltRound(2, valor) < 0;
    return (negativo ? QStringLiteral("-") : QString()) + inteiros + fixo.mid(ponto);
}

void Tributacoes::abrirTributacoesFrente()
{
    // The flag is set only after every row is read, so a failed read is retried on the next call;
    // once read, the list is reused.
    m_tributacoesFrenteLidas = false;
    m_tributacoesFrente.clear();
    QSqlQuery q = m_s.DMVexa.controle().executar(
        QStringLiteral("SELECT codigo AS tipofinanceiro, CAST(percentual AS CHAR(6)) AS percentual, sittrib "
                       "FROM tributacoes ORDER BY codigo"));
    while (q.next())
        m_tributacoesFrente.append({q.value(0).toString(), q.value(1).toString().trimmed(), q.value(2).toString()});
    m_tributacoesFrenteLidas = true;
}

QString Tributacoes::BuscaTipoFinalizadoraTributacao(double icms)
{
    return tipoFinalizadoraDaAliquota(icms).value_or(QString());
}

std::optional<QString> Tributacoes::tipoFinalizadoraDaAliquota(double icms)
{
    try {
        if (!m_tributacoesFrenteLidas)
            abrirTributacoesFrente();
        // One integer digit is tried before two: rate 7 looks for "7.00", then "07.00"; the first
        // row in code order wins. No match gives empty text.
        for (const int digitos : {1, 2}) {
            const QString texto = textoPercentualFrente(icms, digitos);
            for (const TributacaoFrente& t : m_tributacoesFrente)
                if (t.percentual == texto)
                    return t.tipofinanceiro;
        }
        return QString();
    } catch (const std::exception& e) {
        m_s.log().registrarErroRotina(QStringLiteral("BuscaTipoFinalizadoraTributacao"), true, e);
        // A failure gives no value; BuscaTipoFinalizadoraTributacao turns it into empty text like
        // a miss.
        return std::nullopt;
    }
}

int Tributacoes::VerificaPdvTruncaArredonda(int pCOD_PDV, int pCOD_LOJA)
{
    return tipoDecimalPdv(pCOD_PDV, pCOD_LOJA).value_or(0);
}

std::optional<int> Tributacoes::tipoDecimalPdv(int pCOD_PDV, int pCOD_LOJA)
{
    try {
        QSqlQuery& q = m_s.DM.gst().mantida(kTipoDecimalPdv).executar({{QStringLiteral(":COD_LOJA"), pCOD_LOJA},
                                                 {QStringLiteral(":COD_PDVINT"), pCOD_PDV}});
        // No terminal row gives 0; a failure gives no value and is recorded with the terminal, and
        // VerificaPdvTruncaArredonda turns both into 0.
        const int tipo = q.next() ? q.value(0).toInt() : 0;
        q.finish();
        return tipo;
    } catch (const std::exception& e) {
        m_s.log().registrar({.data = m_s.agora(),
                             .pdv = pCOD_PDV,
                             .titulo = QStringLiteral("Erro Ao Buscar Tipo ICMS Impressora."),
                             .texto = QStringLiteral("ICMS Impressora..."),
                             .mensagem = QStringLiteral("Erro : ") + RegistroOcorrencias::textoExcecao(e),
                             .instrucao = instrucaoDe(e)});
        return std::nullopt;
    }
}

}  // namespace dravo
