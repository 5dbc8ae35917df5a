// The list statement as text, for every back-office kind (SQL Server and Oracle have no
// server here), and the grid's field list.

#include "service/data/erros.h"
#include "service/log/visualizador_log.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace dravo;

// Lets gtest print a QString in failure messages as quoted text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Linear search of the bound parameters by name, colon included. Returns an invalid QVariant when
// the name is absent, which the tests use to prove that a value was not bound.
QVariant parametro(const ConsultaLog& c, const QString& nome)
{
    for (const auto& [n, v] : c.parametros)
        if (n == nome)
            return v;
    return {};
}

// Starts from the day's default filter and overrides column, text and type. Type -1 adds no type
// condition and binds no :NUM_TIPO.
FiltroLog filtro(const QString& coluna = kCampoFiltroPadrao, const QString& texto = {}, int tipo = -1,
                 QDate data = QDate(2026, 3, 12))
{
    FiltroLog f = FiltroLog::doDia(data);
    f.coluna = coluna;
    f.texto = texto;
    f.tipo = tipo;
    return f;
}

// One back-office kind, with the fragments its statement must contain and those it must not.
struct FormaBanco {
    int bd;
    QStringList partes;    // all in the statement
    QStringList ausentes;  // none in it
};

}  // namespace

TEST(ConsultaLog, FormaDeCadaTipoDeBanco)
{
    // Fragments that are the same in every dialect: the labels of types 0 to 4, the titles of
    // event kinds (4, 5, else), the UNION ALL of both tables, events shown as type 1 "Aviso -
    // Dravo", and the store bound as :COD_LOJA in both branches.
    const QStringList comuns{
        QStringLiteral("CASE NUM_TIPO WHEN 0 THEN 'Sem classificação' WHEN 1 THEN 'Aviso - Dravo' WHEN 2 THEN 'Erro - Dravo' "
                       "WHEN 3 THEN 'Aviso - Frente de caixa' WHEN 4 THEN 'Erro - Frente de caixa' END AS DES_TIPO_OCORRENCIA"),
        QStringLiteral("CASE NUM_TIPO_LOG WHEN 4 THEN 'Reprocessamento' WHEN 5 THEN 'Manutenção' ELSE 'Validações e Controle' END"),
        QStringLiteral(" UNION ALL "),
        QStringLiteral("CAST('' AS VARCHAR(1)) AS DES_SQL, 1 AS NUM_TIPO, CAST('Aviso - Dravo' AS VARCHAR(30)) AS DES_TIPO_OCORRENCIA"),
        QStringLiteral("CAST(NUM_CUPOM_FISCAL AS INTEGER) AS NUM_CUPOM_FISCAL"),
        QStringLiteral("FROM TAB_OCORRENCIA_ONLINE WHERE COD_LOJA = :COD_LOJA AND "),
        QStringLiteral("FROM TAB_LOG_ONLINE WHERE COD_LOJA = :COD_LOJA AND "),
    };
    // 31/12/2026 makes the exclusive upper bound fall in the next year, so each dialect's date
    // literal is checked across a year change: Firebird '01.01.2027', SQL Server '20270101',
    // Oracle TO_DATE('01/01/2027'). Concatenation is || except on SQL Server, where it is +, and
    // only Firebird and Interbase use SUBSTRING ... FOR.
    const FormaBanco formas[] = {
        {BdFirebird,
         {QStringLiteral("CAST(SUBSTRING(DES_SQL FROM 1 FOR 4000) AS VARCHAR(4000)) AS DES_SQL"),
          QStringLiteral("CAST(SUBSTRING(DES_TIPO_OCORRENCIA FROM 1 FOR 4000) AS VARCHAR(4000))"),
          QStringLiteral("DTA_OCORRENCIA >= '31.12.2026' AND DTA_OCORRENCIA < '01.01.2027'"),
          QStringLiteral("DTA_LOG >= '31.12.2026' AND DTA_LOG < '01.01.2027'"),
          QStringLiteral("'Usuário: ' || COALESCE(DES_USUARIO, '') || ' | Maquina: ' || COALESCE(DES_MAQUINA, '') || "
                         "' | Path Aplicação: ' || COALESCE(DES_PATH_APLICACAO, '') || ' | IP:' || COALESCE(NUM_IP, '')")},
         {QStringLiteral(" + "), QStringLiteral("TO_DATE")}},
        {BdInterbase, {QStringLiteral("SUBSTRING(DES_TEXTO FROM 1 FOR 4000)"), QStringLiteral("'31.12.2026'")}, {}},
        {BdSqlServer,
         {QStringLiteral("CAST(SUBSTRING(DES_SQL, 1, 4000) AS VARCHAR(4000)) AS DES_SQL"),
          QStringLiteral("DTA_OCORRENCIA >= '20261231' AND DTA_OCORRENCIA < '20270101'"),
          QStringLiteral("DTA_LOG >= '20261231' AND DTA_LOG < '20270101'"),
          QStringLiteral("'Usuário: ' + COALESCE(DES_USUARIO, '') + ' | Maquina: ' + COALESCE(DES_MAQUINA, '') + "
                         "' | Path Aplicação: ' + COALESCE(DES_PATH_APLICACAO, '') + ' | IP:' + COALESCE(NUM_IP, '')")},
         {QStringLiteral("||"), QStringLiteral("TO_DATE"), QStringLiteral("FOR 4000")}},
        {BdOracle,
         {QStringLiteral("CAST(SUBSTR(DES_SQL, 1, 4000) AS VARCHAR(4000)) AS DES_SQL"),
          QStringLiteral("DTA_OCORRENCIA >= TO_DATE('31/12/2026','DD/MM/YYYY') AND DTA_OCORRENCIA < TO_DATE('01/01/2027','DD/MM/YYYY')"),
          QStringLiteral("DTA_LOG >= TO_DATE('31/12/2026','DD/MM/YYYY') AND DTA_LOG < TO_DATE('01/01/2027','DD/MM/YYYY')"),
          QStringLiteral("'Usuário: ' || COALESCE(DES_USUARIO, '') || ' | Maquina: '")},
         {QStringLiteral(" + "), QStringLiteral("FOR 4000"), QStringLiteral(">= '31")}},
    };
    for (const FormaBanco& f : formas) {
        SCOPED_TRACE(f.bd);
        // Store 7, with no column, no text and no type.
        const ConsultaLog c = montarConsultaLog(Dialeto(f.bd), 7, filtro({}, {}, -1, QDate(2026, 12, 31)));
        for (const QString& parte : comuns + f.partes)
            EXPECT_TRUE(c.sql.contains(parte)) << parte.toStdString() << "\n" << c.sql.toStdString();
        for (const QString& ausente : f.ausentes)
            EXPECT_FALSE(c.sql.contains(ausente)) << ausente.toStdString();
        // The union is wrapped as derived table X and ordered by moment, newest first, so outer
        // conditions refer to X.
        EXPECT_TRUE(c.sql.endsWith(QStringLiteral(") X ORDER BY DTA_OCORRENCIA DESC"))) << c.sql.toStdString();
        // No type and no text: the store is the only value.
        ASSERT_EQ(c.parametros.size(), 1);
        EXPECT_EQ(parametro(c, QStringLiteral(":COD_LOJA")).toInt(), 7);
    }
}

TEST(ConsultaLog, TipoETextoSaoValoresLigadosComCuringasEscapados)
{
    struct Caso {
        int bd;
        int tipo;
        QString coluna, texto, padrao;
    };
    // Worked patterns: "50%_o'brien" gives "%50!%!_O'BRIEN%" (upper case, % and _ escaped with !,
    // wrapped in %), and "a!b" gives "%A!!B%" (the escape character doubled). "[x]" stays "[X]" on
    // Firebird but becomes "![X]" on SQL Server, where brackets act as wildcards. Quotes and SQL
    // text pass into the value unchanged.
    const Caso casos[] = {
        {BdFirebird, 2, QStringLiteral("DES_TITULO"), QStringLiteral("50%_o'brien"), QStringLiteral("%50!%!_O'BRIEN%")},
        {BdFirebird, -1, QStringLiteral("NUM_PDV"), QStringLiteral("a!b"), QStringLiteral("%A!!B%")},
        {BdFirebird, 0, QStringLiteral("DES_SQL"), QStringLiteral("[x]"), QStringLiteral("%[X]%")},
        {BdSqlServer, 4, QStringLiteral("DES_TEXTO"), QStringLiteral("[x]_"), QStringLiteral("%![X]!_%")},
        {BdOracle, 1, QStringLiteral("DES_EXCECAO"), QStringLiteral("x'; DROP TABLE T; --"),
         QStringLiteral("%X'; DROP TABLE T; --%")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        const ConsultaLog q = montarConsultaLog(Dialeto(c.bd), 1, filtro(c.coluna, c.texto, c.tipo));
        // Only Firebird casts the bound pattern to VARCHAR(8000). Other dialects bind :FILTRO
        // bare.
        const QString padrao = Dialeto(c.bd).firebird() ? QStringLiteral("CAST(:FILTRO AS VARCHAR(8000))") : QStringLiteral(":FILTRO");
        // The type condition comes first, only when tipo >= 0, then the upper-cased column LIKE
        // the bound pattern, all in the outer WHERE before ORDER BY.
        EXPECT_TRUE(q.sql.contains(QStringLiteral(" WHERE %1UPPER(%2) LIKE %3 ESCAPE '!' ORDER BY")
                                       .arg(c.tipo >= 0 ? QStringLiteral("NUM_TIPO = :NUM_TIPO AND ") : QString(),
                                            c.coluna, padrao)))
            << q.sql.toStdString();
        // The operator's text never appears in the statement itself, only as a bound value.
        EXPECT_FALSE(q.sql.contains(c.texto.toUpper()));
        EXPECT_EQ(parametro(q, QStringLiteral(":FILTRO")).toString(), c.padrao);
        EXPECT_EQ(parametro(q, QStringLiteral(":NUM_TIPO")).isValid(), c.tipo >= 0);
        if (c.tipo >= 0) {
            EXPECT_EQ(parametro(q, QStringLiteral(":NUM_TIPO")).toInt(), c.tipo);
        }
    }
}

TEST(ConsultaLog, DataCupomSoComDataCompletaEValida)
{
    struct Caso {
        int bd;
        QString texto;
        QString condicao;  // empty: no condition at all
    };
    // A complete, valid dd/MM/yyyy date becomes an equality with the dialect's date literal. A
    // partial entry, an impossible day, another format or a trailing quote adds no condition at
    // all, and raises no error.
    const Caso casos[] = {
        {BdFirebird, QStringLiteral("11/03/2026"), QStringLiteral("DTA_CUPOM = '11.03.2026'")},
        {BdSqlServer, QStringLiteral("11/03/2026"), QStringLiteral("DTA_CUPOM = '20260311'")},
        {BdOracle, QStringLiteral("11/03/2026"), QStringLiteral("DTA_CUPOM = TO_DATE('11/03/2026','DD/MM/YYYY')")},
        {BdFirebird, QStringLiteral("11/03/2"), {}},     // still being typed
        {BdFirebird, QStringLiteral("11/03/"), {}},      // what the masked edit holds then
        {BdFirebird, QStringLiteral("//"), {}},
        {BdOracle, QStringLiteral("31/02/2026"), {}},    // no such day
        {BdFirebird, QStringLiteral("2026-03-11"), {}},  // not the grid's form
        {BdFirebird, QStringLiteral("11/03/2026'"), {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        const ConsultaLog q = montarConsultaLog(Dialeto(c.bd), 1, filtro(kCampoDataCupom, c.texto));
        // A receipt date is never matched by LIKE, and never bound as :FILTRO.
        EXPECT_FALSE(q.sql.contains(QStringLiteral("LIKE")));
        EXPECT_FALSE(parametro(q, QStringLiteral(":FILTRO")).isValid());
        if (c.condicao.isEmpty()) {
            // " X WHERE " appears only when an outer condition exists, so its absence proves the
            // filter was dropped.
            EXPECT_FALSE(q.sql.contains(QStringLiteral(" X WHERE "))) << q.sql.toStdString();
        } else {
            EXPECT_TRUE(q.sql.contains(QStringLiteral(" X WHERE ") + c.condicao + QStringLiteral(" ORDER BY")))
                << q.sql.toStdString();
        }
    }
}

// Column names are matched exactly and case-sensitively against the grid's filterable fields. So
// "des_titulo", store and moment columns, a computed label and injected text all throw ErroDravo
// once a text is given. A null date throws even without a text.
TEST(ConsultaLog, SoColunasFiltraveisDaGradeEDataValida)
{
    // Outside the grid's filterable fields the text never reaches the statement.
    for (const QString& coluna : {QStringLiteral("COD_LOJA"), QStringLiteral("DTA_OCORRENCIA"),
                                  QStringLiteral("DES_TIPO_OCORRENCIA"), QStringLiteral("DES_TITULO) OR (1=1"),
                                  QStringLiteral("des_titulo"), QString()}) {
        SCOPED_TRACE(coluna.toStdString());
        EXPECT_THROW(montarConsultaLog(Dialeto(), 1, filtro(coluna, QStringLiteral("1"))), ErroDravo);
        // Without a text there is nothing to filter: the column is not looked at.
        EXPECT_NO_THROW(montarConsultaLog(Dialeto(), 1, filtro(coluna, QString())));
    }
    EXPECT_THROW(montarConsultaLog(Dialeto(), 1, filtro({}, {}, -1, QDate())), ErroDravo);
}

TEST(CamposLog, GradeFixaEFiltroPadrao)
{
    QStringList titulos, filtraveis;
    // camposLog lists ten columns in grid order. The first three (type, store, moment) cannot be
    // filtered, and the other seven can.
    for (const CampoLog& c : camposLog()) {
        titulos << c.titulo;
        if (c.filtravel)
            filtraveis << c.campo;
    }
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("Tipo Log"), QStringLiteral("Loja"), QStringLiteral("Data Log"),
                                    QStringLiteral("Data Cupom"), QStringLiteral("PDV"), QStringLiteral("Cupom Fiscal"),
                                    QStringLiteral("Título"), QStringLiteral("Ocorrência"), QStringLiteral("Observação"),
                                    QStringLiteral("SQL")}));
    EXPECT_EQ(filtraveis, (QStringList{QStringLiteral("DTA_CUPOM"), QStringLiteral("NUM_PDV"),
                                       QStringLiteral("NUM_CUPOM_FISCAL"), QStringLiteral("DES_TITULO"),
                                       QStringLiteral("DES_EXCECAO"), QStringLiteral("DES_TEXTO"), QStringLiteral("DES_SQL")}));

    // The default filter searches the receipt number with every type and no text.
    const FiltroLog f = FiltroLog::doDia(QDate(2026, 3, 12));
    EXPECT_EQ(f.coluna, QStringLiteral("NUM_CUPOM_FISCAL"));
    EXPECT_EQ(f.tipo, -1);
    EXPECT_TRUE(f.texto.isEmpty());
}

TEST(CamposLog, TextosDaGrade)
{
    // textosGrade gives one string per camposLog column. The moment is shown as dd/MM/yyyy
    // HH:mm:ss, and a null receipt date or unset texts give empty strings.
    LinhaLog l;
    l.tipoOcorrencia = QStringLiteral("Erro - Dravo");
    l.codLoja = 3;
    l.dataLog = QDateTime(QDate(2026, 3, 2), QTime(7, 5, 9));
    l.pdv = 12;
    l.cupom = 4512;
    l.titulo = QStringLiteral("ProcessaItens");
    EXPECT_EQ(textosGrade(l), (QStringList{QStringLiteral("Erro - Dravo"), QStringLiteral("3"), QStringLiteral("02/03/2026 07:05:09"),
                                           QString(), QStringLiteral("12"), QStringLiteral("4512"),
                                           QStringLiteral("ProcessaItens"), QString(), QString(), QString()}));
    // Once set, the receipt date shows as dd/MM/yyyy at index 3.
    l.dataCupom = QDate(2026, 3, 1);
    EXPECT_EQ(textosGrade(l).at(3), QStringLiteral("01/03/2026"));
}
