// Tax codes: the binding check between the point of sale and the back office, the tax
// values of an item, the back-office tax record of a code, the summary map's look-ups.

#include "loja_vendas.h"

#include "service/sales/tributacao.h"

#include <QSqlQuery>

#include <iterator>
#include <tuple>

using namespace dravo;
using namespace dravo::vendas;

namespace {

// A back-office tax code (TAB_TRIBUTACAO).
struct Ret {
    int cod;
    const char* pdv;
    int tipo;
    double icms;
    // Trailing defaults let a case list only code, point-of-sale code, type and rate. The
    // reduction is a percentage of the calculation base.
    double reducao = 0;
    // The cases use "S" to mark a supplier code. The check leaves such a row out, and if it is the
    // only row the back office counts as empty.
    const char* flg = "N";
    // An invalid QVariant here means "no base code". Note that 0 is a valid base code:
    // `RegistroDaTributacao` expects it to be kept, not treated as null.
    QVariant bcMr = {};
};

// A point-of-sale tax code (tributacoes) with its binding (converteTributacao).
struct Frn {
    // This one code goes both into tributacoes.codigo and into converteTributacao.tributacao, and
    // that shared value is what ties the rate to its binding.
    const char* codigo;
    const char* percentual;
    const char* ident;
    // The back-office code the binding points at. The check compares it with COD_TRIBUTACAO_PDV.
    const char* codTrib;
    // In the first case a binding with 15 here is expected to be ignored by the check, while the
    // default 16 is counted.
    int tiporetag = 16;
};

// Empties the back-office tax table and both point-of-sale tables, so each case starts with only
// the rows it seeds. Both point-of-sale tables must be cleared, because `frente` always writes one
// row into each.
void limpar(LojaVendas& l)
{
    l.executar(l.bo(), QStringLiteral("DELETE FROM TAB_TRIBUTACAO"));
    l.executar(l.ctl(), QStringLiteral("DELETE FROM converteTributacao"));
    l.executar(l.ctl(), QStringLiteral("DELETE FROM tributacoes"));
}

// Writes one back-office row whose description is built from the code, so cod 3 gives "TRIB 3".
// The point-of-sale code is stored exactly as given, with no padding. An unset `bcMr` is bound as
// a typed null int, so COD_BC_MR stays NULL unless a case sets it.
void retaguarda(LojaVendas& l, const Ret& r)
{
    l.executar(l.bo(),
               QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, COD_TRIBUTACAO_PDV, DES_TRIBUTACAO, "
                              "TIPO_TRIBUTACAO, VAL_ICMS, VAL_REDUCAO_BASE_CALCULO, COD_BC_MR, FLG_TRIB_FORN_SIMPLES) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               {r.cod, QString::fromUtf8(r.pdv), QStringLiteral("TRIB %1").arg(r.cod), r.tipo, r.icms, r.reducao,
                r.bcMr.isValid() ? r.bcMr : QVariant(QMetaType::fromType<int>()), QString::fromUtf8(r.flg)});
}

// Writes the rate row, with sittrib fixed to '000', and then its binding for store 1. For example
// {"1", "18.00", "T", "01"} becomes tributacoes('1', '18.00', '000', 'T') and
// converteTributacao(1, '1', '01', 16).
void frente(LojaVendas& l, const Frn& f)
{
    l.executar(l.ctl(), QStringLiteral("INSERT INTO tributacoes (codigo, percentual, sittrib, Identificacao) VALUES (?, ?, '000', ?)"),
               {QString::fromUtf8(f.codigo), QString::fromUtf8(f.percentual), QString::fromUtf8(f.ident)});
    l.executar(l.ctl(), QStringLiteral("INSERT INTO converteTributacao (nroloja, tributacao, codTrib, tiporetag) VALUES (1, ?, ?, ?)"),
               {QString::fromUtf8(f.codigo), QString::fromUtf8(f.codTrib), f.tiporetag});
}

// Clears before seeding, so rows from the previous loop iteration never leak into the next case.
// Back-office rows are written before point-of-sale rows.
void semear(LojaVendas& l, const QList<Ret>& ret, const QList<Frn>& frn)
{
    limpar(l);
    for (const Ret& r : ret)
        retaguarda(l, r);
    for (const Frn& f : frn)
        frente(l, f);
}

// Builds an expected divergence in field order: internal code, back-office code, back-office rate
// text, point-of-sale code, point-of-sale rate text. DES_INCIDENCIA is "0" in every expected row.
// Empty strings stand for the side that has no record.
TributacaoDivergente div(const char* interno, const char* codRet, const char* icmsRet, const char* codFrnt,
                         const char* icmsFrnt)
{
    return {QString::fromUtf8(interno), QString::fromUtf8(codRet), QString::fromUtf8(icmsRet),
            QString::fromUtf8(codFrnt), QString::fromUtf8(icmsFrnt), QStringLiteral("0")};
}

// Renders a list for failure output, one brace group per divergence joined by spaces. For example
// div("1", "01", "18", "01", "12") prints as {1|01|18|01|12|0}.
std::string texto(const QList<TributacaoDivergente>& lista)
{
    QStringList l;
    for (const TributacaoDivergente& d : lista)
        l << QStringLiteral("{%1|%2|%3|%4|%5|%6}")
                 .arg(d.COD_TRIB_INT_PRAXAL, d.COD_TRIB_PRAXAL, d.VAL_ICMS_RET, d.COD_TRIB_PDV, d.VAL_ICMS_FRNT,
                      d.DES_INCIDENCIA);
    return l.join(QLatin1Char(' ')).toStdString();
}

// Keeps only the traces that start with the prefix, in their original order, so traces from other
// routines cannot disturb the comparison.
QStringList tracosComPrefixo(const QStringList& tracos, const QString& prefixo)
{
    QStringList l;
    for (const QString& t : tracos)
        if (t.startsWith(prefixo))
            l << t;
    return l;
}

// The binding check as the shell calls it, plus the rest of the shell's defaults.
class ExtensaoTributacao : public ExtensoesServico {
public:
    // Only these two overrides reach the Tributacoes object; everything else keeps the base class
    // defaults. The object is held by reference, not owned, so it must outlive both this extension
    // and its registration with the service.
    explicit ExtensaoTributacao(Tributacoes& t) : m_t(t) {}
    void SetSQL() override { m_t.SetSQL(); }
    bool validaVinculoTributacoes() override { return m_t.validaVinculoTributacoes(); }

private:
    Tributacoes& m_t;
};

}  // namespace

// --- Binding check ---------------------------------------------------------------------

TEST(TributacaoVinculo, CasosDeAmarracao)
{
    DRAVO_EXIGE_BANCOS();
    // `bloqueia` is the expected return of the check (true blocks). `exibeAba` is the expected
    // tax-tab flag. `divergencias` must match both the object's own list and the list sent to the
    // window.
    struct Caso {
        const char* nome;
        QList<Ret> ret;
        QList<Frn> frn;
        bool bloqueia;
        bool exibeAba;
        QList<TributacaoDivergente> divergencias;
    };
    // Worked examples. A base reduction of 33.33% on 18 gives 18 − 5.9994 = 12.0006, which rounds
    // to 12 at one decimal. Back-office 7 is shown as "07". Back-office type 1 is shown as "II". A
    // back-office code with no binding gets empty point-of-sale fields. A point-of-sale code with
    // no back-office code gets empty back-office fields.
    const QList<Caso> casos = {
        {"same rate, rendered differently on each side (bindings of another back office left out)",
         {{1, "01", 0, 18}},
         {{"1", "18.00", "T", "01"}, {"9", "12.00", "T", "09", 15}},
         false, false, {}},
        {"taxed 18 bound to a front rate of 12 blocks",
         {{1, "01", 0, 18}}, {{"1", "12.00", "T", "01"}},
         true, true, {div("1", "01", "18", "01", "12")}},
        {"back other-ICMS against front not-taxed is accepted",
         {{1, "01", 9, 0}}, {{"1", "0.00", "N", "01"}},
         false, false, {}},
        {"back other-ICMS against front exempt blocks",
         {{1, "01", 9, 0}}, {{"1", "0.00", "I", "01"}},
         true, true, {div("1", "01", "E", "01", "II")}},
        {"every situation bound to its own (type 6 is other-ICMS, taken as not-taxed)",
         {{1, "01", 3, 0}, {2, "02", 1, 0}, {3, "03", 8, 0}, {4, "04", 6, 0}},
         {{"F", "0.00", "F", "01"}, {"I", "0.00", "I", "02"}, {"N", "0.00", "N", "03"}, {"M", "0.00", "N", "04"}},
         false, false, {}},
        {"back 1 matches front 01 in the comparison, but front 01 is listed as missing",
         {{1, "1", 0, 18}}, {{"1", "18.00", "T", "01"}},
         false, true, {div("", "", "", "01", "18")}},
        {"back 1 against front 01 with another rate blocks, and is listed as missing too",
         {{1, "1", 0, 18}}, {{"1", "12.00", "T", "01"}},
         true, true, {div("1", "01", "18", "01", "12"), div("", "", "", "01", "12")}},
        {"front code without back-office code is a warning",
         {{1, "01", 0, 18}}, {{"1", "18.00", "T", "01"}, {"2", "12.00", "T", "02"}},
         false, true, {div("", "", "", "02", "12")}},
        {"back-office codes without binding are warnings; a one-digit rate is shown with two",
         {{1, "01", 0, 18}, {3, "03", 0, 7}, {5, "05", 1, 0}}, {{"1", "18.00", "T", "01"}},
         false, true, {div("3", "03", "07", "", ""), div("5", "05", "II", "", "")}},
        {"codes with '-', '_', a single blank, and supplier codes are left out",
         {{1, "01", 0, 18}, {2, "0-1", 0, 5}, {3, "0_1", 0, 5}, {4, " ", 0, 5}, {5, "05", 0, 5, 0, "S"}},
         {{"1", "18.00", "T", "01"}},
         false, false, {}},
        {"a base reduction of 33.33% takes 18 to 12",
         {{1, "01", 2, 18, 33.33}}, {{"1", "12.00", "T", "01"}},
         false, false, {}},
        {"the reduced rate is the one compared and shown",
         {{1, "01", 2, 18, 33.33}}, {{"1", "18.00", "T", "01"}},
         true, true, {div("1", "01", "12", "01", "18")}},
        {"a rate with decimals",
         {{1, "01", 0, 12.5}}, {{"1", "12.50", "T", "01"}},
         false, false, {}},
    };

    // One shop and one Tributacoes object are reused for every case. That is safe because `semear`
    // reseeds the tables and the window's list log is cleared before each call.
    LojaVendas l;
    Tributacoes t(l.s());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        semear(l, c.ret, c.frn);
        // The regular-binding counter accumulates across cases, so only the difference made by
        // this call is checked. It must grow by one exactly when the tab is not shown.
        const int regulares = l.porta.vinculosRegulares;
        l.porta.listasTributacoes.clear();

        // Each call must send exactly one list to the window, identical to `divergencias()`. This
        // holds even when nothing diverges, in which case an empty list is sent.
        EXPECT_EQ(t.validaVinculoTributacoes(), c.bloqueia);
        EXPECT_EQ(l.s().estado.vExibeAbaTributacao.load(), c.exibeAba);
        EXPECT_EQ(t.divergencias(), c.divergencias) << texto(t.divergencias());
        ASSERT_EQ(l.porta.listasTributacoes.size(), 1);
        EXPECT_EQ(l.porta.listasTributacoes.first(), c.divergencias) << "the window gets the same list";
        EXPECT_EQ(l.porta.vinculosRegulares - regulares, c.exibeAba ? 0 : 1);
        // None of these cases may file an occurrence. On failure the message lists the titles of
        // any that were filed.
        EXPECT_TRUE(l.porta.ocorrencias.isEmpty()) << l.titulosOcorrencias().join(QStringLiteral(", ")).toStdString();
    }
}

// If either side has no row that counts, the check blocks and shows the tab. It keeps an empty
// divergence list and files a single warning whose text names the empty side. In the second case
// the only back-office row carries the supplier flag, so the back office counts as empty.
TEST(TributacaoVinculo, TabelaVaziaBloqueiaComAviso)
{
    DRAVO_EXIGE_BANCOS();
    struct Caso {
        const char* nome;
        QList<Ret> ret;
        QList<Frn> frn;
        const char* texto;
    };
    const Caso casos[] = {
        {"no point-of-sale binding", {{1, "01", 0, 18}}, {},
         "Nenhuma tributação encontrada no banco de dados do frente de caixa."},
        {"no back-office code that counts", {{1, "01", 0, 18, 0, "S"}}, {{"1", "18.00", "T", "01"}},
         "Nenhuma tributação encontrada no banco de dados do Retaguarda."},
    };
    LojaVendas l;
    Tributacoes t(l.s());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        semear(l, c.ret, c.frn);
        // Clears the occurrences and the flag, so the assertions see only what this call produced.
        // Starting from false proves the call is what set the flag.
        l.porta.ocorrencias.clear();
        l.s().estado.vExibeAbaTributacao = false;

        EXPECT_TRUE(t.validaVinculoTributacoes());
        EXPECT_TRUE(l.s().estado.vExibeAbaTributacao.load());
        EXPECT_TRUE(t.divergencias().isEmpty());
        ASSERT_EQ(l.porta.ocorrencias.size(), 1);
        const OcorrenciaInfo& o = l.porta.ocorrencias.first();
        EXPECT_EQ(o.titulo, QStringLiteral("Validação de tributações"));
        EXPECT_EQ(o.texto, QString::fromUtf8(c.texto));
        EXPECT_TRUE(o.excecao.isEmpty());
        EXPECT_EQ(o.tipo, TipoAvisoDravo);
    }
}

// The expected trace order: steps 1 to 4, then the query text built for the session's dialect,
// then step 5. Steps 6 and 7 repeat once per binding read; with two bindings seeded they appear
// twice, and the ICMS handling trace falls inside the second pair. Step 8 closes the run. `SetSQL`
// is called first, the way the shell calls it.
TEST(TributacaoVinculo, PassosRastreados)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    Tributacoes t(l.s());
    semear(l, {{1, "01", 0, 18}, {3, "03", 0, 7}}, {{"1", "18.00", "T", "01"}, {"3", "12.00", "T", "03"}});
    t.SetSQL();
    EXPECT_TRUE(t.validaVinculoTributacoes());
    const QString p = QStringLiteral("validaVinculoTributacoes, ");
    EXPECT_EQ(tracosComPrefixo(l.tracos, p),
              (QStringList{p + "1", p + "2", p + "3", p + "4",
                           p + "4-1: Query: " + Tributacoes::consultaValidaTribRet(l.s().DM.dialeto()), p + "5",
                           p + "6", p + "7", p + "6", p + "Tratamento do valor de ICMS: 1", p + "7", p + "8"}));
}

// Runs the check through the shell rather than directly: the registered extension lets the
// service's timer and update button reach `validaVinculoTributacoes`.
TEST(TributacaoVinculo, DesligaAoBloquearEAtualizarRefazAVerificacao)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    Tributacoes t(l.s());
    ExtensaoTributacao ext(t);
    l.s().definirExtensoes(&ext);
    // The guard unregisters the extension when the test's scope ends, including after a failed
    // ASSERT. Because it is declared after `ext`, it is destroyed first, so the service never
    // holds a pointer to a destroyed extension.
    struct Soltar {
        Servico& s;
        ~Soltar() { s.definirExtensoes(nullptr); }
    } soltar{l.s()};
    semear(l, {{1, "01", 0, 18}}, {{"1", "12.00", "T", "01"}});

    // Switch on, then one timer tick. Seeded 18 against 12, that tick must switch the service off
    // and send `true` to the tab list.
    ASSERT_TRUE(l.s().tsOnlineClick(true));
    l.porta.abasTributacao.clear();
    l.s().TimerMainTimer();
    EXPECT_FALSE(l.s().estado.vOnline.load()) << "a blocking divergence switches the service off";
    EXPECT_EQ(l.porta.abasTributacao, QList<bool>{true}) << "and the window shows the tab";
    EXPECT_EQ(t.divergencias(), (QList<TributacaoDivergente>{div("1", "01", "18", "01", "12")}));

    // Corrected at the point of sale, "Atualizar" finds the binding clean.
    l.executar(l.ctl(), QStringLiteral("UPDATE tributacoes SET percentual = 18 WHERE codigo = '1'"));
    // Reruns the check after the point-of-sale rate was corrected to 18. The divergence list
    // empties and the tab flag clears. The regular-binding counter reads 1 because this shop has
    // recorded no other regular check.
    l.s().btnAtualizarTribClick();
    EXPECT_TRUE(t.divergencias().isEmpty());
    EXPECT_FALSE(l.s().estado.vExibeAbaTributacao.load());
    EXPECT_EQ(l.porta.vinculosRegulares, 1);

    // Next switch-off: nothing to show.
    ASSERT_TRUE(l.s().tsOnlineClick(true));
    // With the binding clean, the tick leaves the service online. Switching off by hand then sends
    // `false`, so the tab log records the earlier `true` followed by this `false`.
    l.s().TimerMainTimer();
    EXPECT_TRUE(l.s().estado.vOnline.load());
    l.s().tsOnlineClick(false);
    EXPECT_EQ(l.porta.abasTributacao, (QList<bool>{true, false}));
}

// --- Item conversion ---------------------------------------------------------------------

TEST(TributacaoItem, CodigoConvertidoDaLojaDoFrente)
{
    DRAVO_EXIGE_BANCOS();
    // Two stores are configured. Code '1' maps to '01' in store 1 and to '99' in store 2. Code '2'
    // is bound only with 15. The code written as '''' in SQL is a single quote character, which
    // checks that the code is bound as a parameter and not written into the query text.
    LojaVendas l({LojaFrenteTeste{}, LojaFrenteTeste{2, QStringLiteral("99888777000166")}});
    l.executar(l.ctl(), QStringLiteral("INSERT INTO converteTributacao (nroloja, tributacao, codTrib, tiporetag) VALUES "
                                       "(1, '1', '01', 16), (2, '1', '99', 16), (1, '2', '02', 15), (1, '''', 'Q', 16)"));
    Tributacoes t(l.s());
    struct Caso {
        const char* codigo;
        int lojaArgumento;  // not used: the store is always the served one
        const char* esperado;
    };
    // "1" asked with store 2 still returns "01", the store-1 binding. "2" returns empty because
    // its only binding uses 15. "9" has no row and returns empty. The quote returns "Q".
    const Caso casos[] = {{"1", 1, "01"}, {"1", 2, "01"}, {"2", 1, ""}, {"9", 1, ""}, {"'", 1, "Q"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(t.RetornaCodigoTributacao(QString::fromUtf8(c.codigo), LojaVexa(c.lojaArgumento)), QString::fromUtf8(c.esperado));
        // Each call's final trace carries its result, including the empty one.
        EXPECT_EQ(l.tracos.last(), QStringLiteral("6 - RetornaCodigoTributacao Result ") + QString::fromUtf8(c.esperado));
    }
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty());
}

TEST(TributacaoItem, ValoresPorTipoDeTributacao)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    // Under "07", rows 72 and 71 both have base code 1 and row 70 has none. Ordering by base code
    // descending, then by internal code, picks 71, so its rate of 12 is the one expected.
    const QList<Ret> ret = {
        {1, "01", 0, 18},         {2, "02", 1, 18},          {3, "03", 3, 18},         {6, "06", 6, 18},
        {8, "08", 8, 18},         {9, "09", 9, 7},           {10, "10", 2, 18, 33.33}, {11, "11", 2, 18, 41.67},
        {40, "04", 0, 12},        {41, "4", 0, 25},          {50, "5", 1, 18},
        // Several records: the highest base code, then the lowest internal code.
        {70, "07", 0, 25},        {72, "07", 0, 17, 0, "N", 1}, {71, "07", 0, 12, 0, "N", 1},
    };
    semear(l, ret, {});
    Tributacoes t(l.s());
    struct Caso {
        const char* codigo;
        double icms;
        const char* situacao;
        bool base;  // the item's value is the base
    };
    // By type: 0 and 9 are taxed at their rate with the base equal to the item value; 1 gives I, 3
    // gives F, and 6 and 8 give N, each with rate 0 and base 0. An unknown code such as "ZZ" gives
    // rate 0, situation T and the full value as base.
    const Caso casos[] = {
        {"01", 18, "T", true}, {"1", 18, "T", true},  {"02", 0, "I", false}, {"03", 0, "F", false},
        {"06", 0, "N", false}, {"08", 0, "N", false}, {"09", 7, "T", true},
        {"10", 12, "T", true},  // 18 - round(5.9994)
        {"11", 10, "T", true},  // 18 - round(7.5006)
        {"4", 12, "T", true},   // "04" first, "4" only when "04" has no record
        {"5", 0, "I", false},   // no "05": "5"
        {"07", 12, "T", true},  {"ZZ", 0, "T", true},
    };
    const double valor = 31.40;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        // The outputs start at −1 and "?", so every case proves that each output was actually
        // written.
        double icms = -1, base = -1;
        QString situacao = QStringLiteral("?");
        t.AtribuiTributacao(QString::fromUtf8(c.codigo), valor, icms, base, situacao);
        EXPECT_DOUBLE_EQ(icms, c.icms);
        EXPECT_EQ(situacao, QString::fromUtf8(c.situacao));
        EXPECT_DOUBLE_EQ(base, c.base ? valor : 0.0);
    }
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty());

    // The statement kept prepared sees what changed since it last ran.
    l.executar(l.bo(), QStringLiteral("UPDATE TAB_TRIBUTACAO SET VAL_ICMS = 19 WHERE COD_TRIBUTACAO = 1"));
    double icms = 0, base = 0;
    QString situacao;
    // The earlier calls already ran the prepared statement. This call must still return the
    // updated rate of 19, not a value kept from before.
    t.AtribuiTributacao(QStringLiteral("01"), valor, icms, base, situacao);
    EXPECT_DOUBLE_EQ(icms, 19);
}

TEST(TributacaoItem, RegistroDaTributacao)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    // A1 has three rows, two of them with a base code (1 and 2). B1 has two rows with none. The
    // code "1'" has base code 0 and contains a quote, which must be matched as part of the code.
    semear(l,
           {{10, "A1", 0, 18}, {12, "A1", 2, 12, 10, "N", 1}, {11, "A1", 0, 7, 0, "N", 2},
            {20, "B1", 0, 18}, {21, "B1", 0, 12},
            {30, "1'", 0, 4, 0, "N", 0}},
           {});
    Tributacoes t(l.s());
    struct Caso {
        const char* codigo;
        int quantidade;
        int codTributacao;  // of the current record (0: none)
    };
    // "'--" finds no row and files no occurrence, which shows the text is bound as a parameter and
    // not spliced into the SQL.
    const Caso casos[] = {
        {"A1", 2, 11},  // records with a base code only, highest first
        {"B1", 2, 20},  // none with a base code: all of them
        {"C1", 0, 0},
        {"1'", 1, 30},  // a quote is part of the code
        {"'--", 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(t.SelecionaTributacao(QString::fromUtf8(c.codigo)), c.quantidade);
        ASSERT_EQ(t.CDSTributacao().has_value(), c.codTributacao != 0);
        if (c.codTributacao) {
            EXPECT_EQ(t.CDSTributacao()->COD_TRIBUTACAO, c.codTributacao);
        }
    }
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty());

    ASSERT_EQ(t.SelecionaTributacao(QStringLiteral("A1")), 2);
    // Row 11 is current for A1 because its base code, 2, is the highest. Hence rate 7, type 0 and
    // base code 2.
    const RegistroTributacao& r = *t.CDSTributacao();
    EXPECT_DOUBLE_EQ(r.VAL_ICMS, 7);
    EXPECT_EQ(r.TIPO_TRIBUTACAO, 0);
    EXPECT_EQ(r.COD_BC_MR.toInt(), 2);
    ASSERT_EQ(t.SelecionaTributacao(QStringLiteral("1'")), 1);
    EXPECT_FALSE(t.CDSTributacao()->COD_BC_MR.isNull()) << "base code 0 is a base code";
    // With no base codes under B1, the current row is 20, the lower internal code, and its base
    // code reads as null.
    ASSERT_EQ(t.SelecionaTributacao(QStringLiteral("B1")), 2);
    EXPECT_TRUE(t.CDSTributacao()->COD_BC_MR.isNull());
}

// --- Failures ------------------------------------------------------------------------------

TEST(TributacaoFalhas, RegistradasComRespostaSegura)
{
    // Dropping two columns and renaming the binding table makes every read fail. Each method is
    // then expected to return its neutral answer and file one error occurrence, in call order.
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    semear(l, {{1, "01", 0, 18}}, {{"1", "12.00", "T", "01"}});
    l.executar(l.bo(), QStringLiteral("ALTER TABLE TAB_TRIBUTACAO DROP VAL_REDUCAO_BASE_CALCULO"));
    l.executar(l.bo(), QStringLiteral("ALTER TABLE TAB_PDV DROP TIPO_DECIMAL"));
    l.executar(l.ctl(), QStringLiteral("RENAME TABLE converteTributacao TO converteTributacao_x"));
    Tributacoes t(l.s());
    // Preset to false so the test can show that a failed check does not set the flag.
    l.s().estado.vExibeAbaTributacao = false;

    EXPECT_EQ(t.RetornaCodigoTributacao(QStringLiteral("1"), LojaVexa(1)), QString());
    double icms = 5, base = 6;
    QString situacao = QStringLiteral("X");
    t.AtribuiTributacao(QStringLiteral("01"), 10, icms, base, situacao);
    EXPECT_EQ(std::make_tuple(icms, base, situacao), std::make_tuple(5.0, 6.0, QStringLiteral("X")))
        << "the outputs keep what they had";
    EXPECT_EQ(t.SelecionaTributacao(QStringLiteral("01")), 0);
    EXPECT_FALSE(t.CDSTributacao().has_value());
    // The first argument is the terminal; the occurrence filed by this call records 3 as its pdv.
    EXPECT_EQ(t.VerificaPdvTruncaArredonda(3, 1), 0);
    EXPECT_FALSE(t.validaVinculoTributacoes()) << "nothing was decided before the failure";

    struct Esperada {
        const char* titulo;
        const char* texto;
        bool prefixoErro;  // message "Erro : " + error text
        // `pdv` is 0 for every call except the printer look-up, which records the terminal it was
        // asked about.
        int pdv;
    };
    const Esperada esperadas[] = {
        {"RetornaCodigoTributacao", "Erro na function RetornaCodigoTributacao", true, 0},
        {"AtribuiTributacao", "Erro na procedure AtribuiTributacao", true, 0},
        {"SelecionaTributacao", "Erro na function SelecionaTributacao", true, 0},
        {"Erro Ao Buscar Tipo ICMS Impressora.", "ICMS Impressora...", true, 3},
        {"Validação de tributações", "Erro na validação de tributações", false, 0},
    };
    ASSERT_EQ(l.porta.ocorrencias.size(), std::size(esperadas)) << l.titulosOcorrencias().join(QStringLiteral(", ")).toStdString();
    for (size_t i = 0; i < std::size(esperadas); ++i) {
        const OcorrenciaInfo& o = l.porta.ocorrencias.at(qsizetype(i));
        SCOPED_TRACE(o.titulo.toStdString());
        EXPECT_EQ(o.titulo, QString::fromUtf8(esperadas[i].titulo));
        EXPECT_EQ(o.texto, QString::fromUtf8(esperadas[i].texto));
        EXPECT_EQ(o.excecao.startsWith(QStringLiteral("Erro : ")), esperadas[i].prefixoErro) << o.excecao.toStdString();
        // More than 8 characters, so the exception carries text beyond the seven-character "Erro :
        // " prefix.
        EXPECT_GT(o.excecao.size(), 8);
        EXPECT_EQ(o.pdv, esperadas[i].pdv);
        EXPECT_EQ(o.tipo, TipoErroDravo);
    }
    // The check's failure also goes to the trace, carrying the same exception text as the last
    // occurrence.
    EXPECT_TRUE(l.tracos.contains(QStringLiteral("validaVinculoTributacoes, Erro: ") + l.porta.ocorrencias.last().excecao));
}

TEST(TributacaoFalhas, VerificacaoQueNaoRodaMantemAUltimaLista)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    semear(l, {{1, "01", 0, 18}}, {{"1", "12.00", "T", "01"}});
    Tributacoes t(l.s());
    // The first run finds the 18-versus-12 divergence and sends one list of one.
    EXPECT_TRUE(t.validaVinculoTributacoes());
    ASSERT_EQ(l.porta.listasTributacoes.size(), 1);
    ASSERT_EQ(l.porta.listasTributacoes.last().size(), 1);

    // The point of sale's table cannot be read this time: no list is sent (the window
    // keeps the divergence), the staff read that the check could not be made.
    l.executar(l.ctl(), QStringLiteral("RENAME TABLE tributacoes TO tributacoes_x"));
    l.porta.informacoes.clear();
    // With the rate table renamed, the check returns false and sends no list. The object keeps its
    // previous single divergence, and the staff get one information message.
    EXPECT_FALSE(t.validaVinculoTributacoes());
    EXPECT_EQ(l.porta.listasTributacoes.size(), 1);
    EXPECT_EQ(t.divergencias().size(), 1);
    EXPECT_TRUE(l.porta.informacoes.filter(QStringLiteral("Não foi possível verificar as tributações")).size() == 1);
    EXPECT_TRUE(l.titulosOcorrencias().contains(QStringLiteral("Validação de tributações")));

    l.executar(l.ctl(), QStringLiteral("RENAME TABLE tributacoes_x TO tributacoes"));
    // With the table restored, a second list is sent, again holding the one divergence.
    EXPECT_TRUE(t.validaVinculoTributacoes());
    ASSERT_EQ(l.porta.listasTributacoes.size(), 2);
    EXPECT_EQ(l.porta.listasTributacoes.last().size(), 1);
}

// --- Summary map look-ups -----------------------------------------------------------------

TEST(TributacaoMapaResumo, CodigoDaAliquotaETipoDecimal)
{
    DRAVO_EXIGE_BANCOS();
    LojaVendas l;
    limpar(l);
    // An older point of sale keeps the rate as text, two integer digits included.
    l.executar(l.ctl(), QStringLiteral("ALTER TABLE tributacoes MODIFY percentual VARCHAR(6) NOT NULL"));
    l.executar(l.ctl(), QStringLiteral("INSERT INTO tributacoes (codigo, percentual, sittrib, Identificacao) VALUES "
                                       "('1', '18.00', '000', 'T'), ('3', '07.00', '000', 'T'), ('F', '0.00', '060', 'F')"));
    Tributacoes t(l.s());
    struct Caso {
        double icms;
        const char* codigo;
    };
    // 17.996 maps to code "1", so a rate this close to 18 counts as 18. 12 finds no row and
    // returns empty. 0 maps to "F".
    const Caso casos[] = {{18, "1"}, {17.996, "1"}, {7, "3"}, {0, "F"}, {12, ""}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.icms);
        EXPECT_EQ(t.BuscaTipoFinalizadoraTributacao(c.icms), QString::fromUtf8(c.codigo));
    }
    // The list is the one read; it is read again on request.
    l.executar(l.ctl(), QStringLiteral("INSERT INTO tributacoes (codigo, percentual, sittrib, Identificacao) VALUES "
                                       "('2', '12.00', '000', 'T')"));
    // A row inserted after the rates were read is not seen until `abrirTributacoesFrente` reads
    // them again.
    EXPECT_EQ(t.BuscaTipoFinalizadoraTributacao(12), QString());
    t.abrirTributacoesFrente();
    EXPECT_EQ(t.BuscaTipoFinalizadoraTributacao(12), QStringLiteral("2"));
    // The expected text for 1234.5 with argument 1 is "1.234.50", as asserted.
    EXPECT_EQ(Tributacoes::textoPercentualFrente(1234.5, 1), QStringLiteral("1.234.50"));

    l.pdv(1, 1, QStringLiteral("N"));
    l.pdv(1, 2, QStringLiteral("N"));
    l.executar(l.bo(), QStringLiteral("UPDATE TAB_PDV SET TIPO_DECIMAL = 1 WHERE COD_PDVINT = 1"));
    // Terminal 1 of store 1 has TIPO_DECIMAL 1 and returns 1. Terminal 2 exists but returns 0.
    // Store 2 has no terminal 1, which also returns 0, without filing an occurrence.
    EXPECT_EQ(t.VerificaPdvTruncaArredonda(1, 1), 1);
    EXPECT_EQ(t.VerificaPdvTruncaArredonda(2, 1), 0);
    EXPECT_EQ(t.VerificaPdvTruncaArredonda(1, 2), 0) << "no such terminal: rounds";
    EXPECT_TRUE(l.porta.ocorrencias.isEmpty());
}

// --- Statement texts and rates -------------------------------------------------------------

TEST(TributacaoTextos, AliquotaComparavel)
{
    // Text and numbers reduce to the same comparable form: "18.00" and 18.0 both give "18",
    // 12.0004 gives "12", and a null of any type gives empty text.
    struct Caso {
        QVariant valor;
        const char* texto;
    };
    const Caso casos[] = {
        {QStringLiteral("18.00"), "18"}, {18.0, "18"},           {QStringLiteral("12.50"), "12.5"},
        {12.5, "12.5"},                  {12.0004, "12"},        {QStringLiteral("0.00"), "0"},
        {0.0, "0"},                      {QStringLiteral("7"), "7"}, {QVariant(), ""},
        {QVariant(QMetaType::fromType<double>()), ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(textoAliquota(c.valor), QString::fromUtf8(c.texto)) << c.valor.toString().toStdString();
}

// Every dialect's check query must exclude supplier and blank codes, and must avoid LIKE, since
// '_' is a LIKE wildcard. Every item query must take the code as the parameter
// :COD_TRIBUTACAO_PDV.
TEST(TributacaoTextos, ConsultasPorTipoDeBanco)
{
    const Dialeto sqlServer(BdSqlServer), oracle(BdOracle);
    for (const Dialeto& d : {sqlServer, oracle, Dialeto(BdFirebird)}) {
        SCOPED_TRACE(d.bd());
        const QString ret = Tributacoes::consultaValidaTribRet(d);
        EXPECT_FALSE(ret.contains(QStringLiteral("LIKE"), Qt::CaseInsensitive)) << "'_' is a LIKE wildcard";
        EXPECT_TRUE(ret.contains(QStringLiteral("FLG_TRIB_FORN_SIMPLES = 'N'")));
        EXPECT_TRUE(ret.contains(QStringLiteral("COD_TRIBUTACAO_PDV <> ' '")));
        for (const QString& sql : {Tributacoes::consultaConsTrib(d), Tributacoes::consultaTributacao(true),
                                   Tributacoes::consultaTributacao(false)})
            EXPECT_TRUE(sql.contains(QStringLiteral(":COD_TRIBUTACAO_PDV"))) << "the code is bound, never written in";
    }

    // SQL Server finds '-' and '_' with CHARINDEX and trims with LTRIM(RTRIM()). It rounds the
    // reduced rate to one decimal, so 18 with 33.33% gives ROUND(12.0006, 1) = 12.
    const QString retSql = Tributacoes::consultaValidaTribRet(sqlServer);
    for (const char* parte : {"CHARINDEX('-', COD_TRIBUTACAO_PDV) = 0", "CHARINDEX('_', COD_TRIBUTACAO_PDV) = 0",
                              "LTRIM(RTRIM(COD_TRIBUTACAO_PDV)) AS COD_TRIBUTACAO_PDV",
                              "ROUND(VAL_ICMS - VAL_ICMS * COALESCE(VAL_REDUCAO_BASE_CALCULO, 0) / 100, 1)"})
        EXPECT_TRUE(retSql.contains(QString::fromUtf8(parte))) << parte;
    // Oracle uses INSTR and TRIM instead, and converts the rate with to_binary_double.
    const QString retOra = Tributacoes::consultaValidaTribRet(oracle);
    for (const char* parte : {"INSTR(COD_TRIBUTACAO_PDV, '-') = 0", "INSTR(COD_TRIBUTACAO_PDV, '_') = 0",
                              "TRIM(COD_TRIBUTACAO_PDV) AS COD_TRIBUTACAO_PDV", "to_binary_double(VAL_ICMS)"})
        EXPECT_TRUE(retOra.contains(QString::fromUtf8(parte))) << parte;

    // Items: the reduction of type 2 and the tie-break everywhere but Oracle, whose rate is
    // taken as stored and whose code is compared trimmed.
    const QString consSql = Tributacoes::consultaConsTrib(sqlServer);
    // On SQL Server, type 2 subtracts a rounded reduction: 18 with 41.67% gives 18 − 8 = 10. Ties
    // are broken by base code, highest first, then by internal code.
    EXPECT_TRUE(consSql.contains(QStringLiteral("WHEN TIPO_TRIBUTACAO = 2 THEN VAL_ICMS - ROUND(")));
    EXPECT_TRUE(consSql.contains(QStringLiteral("ORDER BY COD_BC_MR DESC, COD_TRIBUTACAO")));
    const QString consOra = Tributacoes::consultaConsTrib(oracle);
    // Oracle's item query must match this exact text: no reduction, the stored code trimmed before
    // comparing, and null base codes placed after all others.
    EXPECT_EQ(consOra, QStringLiteral("SELECT TIPO_TRIBUTACAO, VAL_ICMS FROM TAB_TRIBUTACAO "
                                      "WHERE TRIM(COD_TRIBUTACAO_PDV) = :COD_TRIBUTACAO_PDV "
                                      "ORDER BY COD_BC_MR DESC NULLS LAST, COD_TRIBUTACAO"));
    EXPECT_FALSE(consOra.contains(QStringLiteral("REDUCAO")));
    EXPECT_TRUE(consOra.contains(QStringLiteral("TRIM(COD_TRIBUTACAO_PDV) = :COD_TRIBUTACAO_PDV")));
    EXPECT_TRUE(consOra.contains(QStringLiteral("ORDER BY COD_BC_MR DESC NULLS LAST")));
}
