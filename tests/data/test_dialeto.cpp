// Statement texts per back-office kind, checked as text (no SQL Server or Oracle here).

#include "service/data/conexoes.h"
#include "service/data/dialeto.h"

#include <gtest/gtest.h>

using namespace dravo;

// DateToSQL appends a month-first date literal to the condition, with a leading space. Kinds 0 to
// 2 use a plain quoted date, Oracle (3) wraps it in TO_DATE with the MM/DD/RRRR mask, and kinds 4
// and -1 give an empty string.
TEST(Dialeto, DateToSQLPorTipoDeBanco)
{
    const QDate d(2024, 3, 15);
    struct Caso {
        int bd;
        const char* esperado;
    } casos[] = {
        {0, " DTA_MOV >= '03/15/2024'"},
        {1, " DTA_MOV >= '03/15/2024'"},
        {2, " DTA_MOV >= '03/15/2024'"},
        {3, " DTA_MOV >= TO_DATE('03/15/2024','MM/DD/RRRR')"},
        {4, ""},
        {-1, ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Dialeto(c.bd).DateToSQL(QStringLiteral("DTA_MOV >="), d), QString::fromUtf8(c.esperado)) << c.bd;
}

// primeiraLinha builds a one-row SELECT from a column list and a FROM text. Firebird uses FIRST 1
// and SQL Server uses TOP 1 with the optional order appended. Oracle adds ROWNUM = 1, joined with
// AND when the FROM text already has a WHERE and with WHERE when it does not.
TEST(Dialeto, PrimeiraLinha)
{
    const QString de = QStringLiteral("FROM TAB_X WHERE A = 1");
    EXPECT_EQ(Dialeto(0).primeiraLinha(QStringLiteral("A"), de), QStringLiteral("SELECT FIRST 1 A FROM TAB_X WHERE A = 1"));
    EXPECT_EQ(Dialeto(2).primeiraLinha(QStringLiteral("A"), de, QStringLiteral("B")),
              QStringLiteral("SELECT TOP 1 A FROM TAB_X WHERE A = 1 ORDER BY B"));
    EXPECT_EQ(Dialeto(3).primeiraLinha(QStringLiteral("A"), de),
              QStringLiteral("SELECT A FROM TAB_X WHERE A = 1 AND ROWNUM = 1"));
    EXPECT_EQ(Dialeto(3).primeiraLinha(QStringLiteral("A"), QStringLiteral("FROM TAB_X")),
              QStringLiteral("SELECT A FROM TAB_X WHERE ROWNUM = 1"));
    // Oracle numbers rows before ordering them: the order goes inside.
    EXPECT_EQ(Dialeto(3).primeiraLinha(QStringLiteral("A"), de, QStringLiteral("B DESC")),
              QStringLiteral("SELECT * FROM (SELECT A FROM TAB_X WHERE A = 1 ORDER BY B DESC) WHERE ROWNUM = 1"));
}

// AcertProc joins the lines and rewrites procedure calls for each kind. Kinds 0 and 1 join the
// lines with no separator, so "SELECT *" and "FROM X" become "SELECT *FROM X". An unknown kind
// such as 7 joins them with CRLF.
TEST(Dialeto, AcertProcReescreveChamadas)
{
    struct Caso {
        int bd;
        QStringList linhas;
        const char* esperado;
    } casos[] = {
        {0, {QStringLiteral("SELECT *"), QStringLiteral("FROM X")}, "SELECT *FROM X"},
        {1, {QStringLiteral("EXECUTE PROCEDURE STP_X(:A,"), QStringLiteral(" :B)")}, "EXECUTE PROCEDURE STP_X(:A, :B)"},
        {2, {QStringLiteral("EXECUTE PROCEDURE STP_X(:A, :B)")}, "EXEC  STP_X :A, :B"},
        {2, {QStringLiteral("SELECT * FROM X")}, "SELECT * FROM X"},
        {2, {QStringLiteral("execute procedure STP_X(:A)")}, "EXEC  STP_X :A"},
        {3, {QStringLiteral("EXECUTE PROCEDURE STP_X(:A, :B)")}, "BEGIN  STP_X(:A, :B); END;"},
        {3, {QStringLiteral("EXECUTE PROCEDURE STP_X(:A);")}, "BEGIN  STP_X(:A); END;"},
        {3, {QStringLiteral("SELECT * FROM STP_X(:A)")}, "SELECT * FROM TABLE(STP_X(:A))"},
        {3, {QStringLiteral("SELECT * FROM STP_X(:A) ORDER BY 1")}, "SELECT * FROM TABLE(STP_X(:A) )ORDER BY 1"},
        {3, {QStringLiteral("SELECT A, SUM(B) FROM STP_X(:A) GROUP BY A ORDER BY A")},
         "SELECT A, SUM(B) FROM TABLE(STP_X(:A) )GROUP BY A ORDER BY A"},
        {7, {QStringLiteral("A"), QStringLiteral("B")}, "A\r\nB"},
    };
    // On SQL Server, EXECUTE PROCEDURE name(args) becomes EXEC, two spaces, and the arguments
    // without parentheses, in either letter case. On Oracle the call is wrapped in BEGIN ... END;
    // with any trailing semicolon dropped. FROM STP_X(...) becomes FROM TABLE(...), with a space
    // before the closing parenthesis when ORDER BY or GROUP BY follows.
    for (const auto& c : casos)
        EXPECT_EQ(Dialeto(c.bd).AcertProc(c.linhas), QString::fromUtf8(c.esperado)) << c.bd << " " << c.linhas.join('|').toStdString();
}

// chamadaProcedimento joins the parameters with ", " into the kind's call text.
// selecaoProcedimento gives Oracle's TABLE(...) form followed directly by the given tail.
TEST(Dialeto, ChamadaESelecaoDeProcedimento)
{
    const QStringList p{QStringLiteral(":LOJA"), QStringLiteral(":DATA")};
    EXPECT_EQ(Dialeto(0).chamadaProcedimento(QStringLiteral("STP_DELETA_FINANCEIRO"), p),
              QStringLiteral("EXECUTE PROCEDURE STP_DELETA_FINANCEIRO(:LOJA, :DATA)"));
    EXPECT_EQ(Dialeto(2).chamadaProcedimento(QStringLiteral("STP_DELETA_FINANCEIRO"), p),
              QStringLiteral("EXEC  STP_DELETA_FINANCEIRO :LOJA, :DATA"));
    EXPECT_EQ(Dialeto(3).selecaoProcedimento(QStringLiteral("STP_RESUMO_VENDAS"), p, QStringLiteral("ORDER BY OUT_PDV")),
              QStringLiteral("SELECT * FROM TABLE(STP_RESUMO_VENDAS(:LOJA, :DATA) )ORDER BY OUT_PDV"));
    // A selectable routine of the owner's schema: straight on Firebird and SQL Server, the
    // schema's table function on Oracle.
    const QStringList colunas{QStringLiteral("OUT_DES_DIFERENCA,"), QStringLiteral("       OUT_PDV")};
    // For kinds 0 to 2 the schema is ignored. The column lines are joined with CRLF, another CRLF
    // comes before FROM, and the routine is called unqualified with a trailing space.
    for (int bd : {0, 1, 2})
        EXPECT_EQ(Dialeto(bd).selecaoRotinaDoEsquema(colunas, QStringLiteral("VELTRONA"), QStringLiteral("STP_RESUMO_VENDAS"),
                                                     {QStringLiteral(":pLOJA"), QStringLiteral(":pDATA")}),
                  QStringLiteral("SELECT OUT_DES_DIFERENCA,\r\n       OUT_PDV\r\nFROM STP_RESUMO_VENDAS(:pLOJA, :pDATA) "))
            << bd;
    // On Oracle the routine is qualified with the schema inside TABLE(...), and no trailing space
    // follows.
    EXPECT_EQ(Dialeto(3).selecaoRotinaDoEsquema(colunas, QStringLiteral("VELTRONA"), QStringLiteral("STP_RESUMO_VENDAS"),
                                                {QStringLiteral(":pLOJA"), QStringLiteral(":pDATA")}),
              QStringLiteral("SELECT OUT_DES_DIFERENCA,\r\n       OUT_PDV\r\nFROM TABLE(VELTRONA.STP_RESUMO_VENDAS(:pLOJA, :pDATA))"));
}

// igualOuAmbosNulos uses IS NOT DISTINCT FROM on kinds 0 and 1. On kinds 2 and 3 it spells out
// equality or both null, which puts the parameter name into the text twice.
TEST(Dialeto, ComparacaoComNuloEConsultasDeConexao)
{
    struct Caso {
        int bd;
        const char* esperado;
    } casos[] = {
        {0, "NUM_CHAVE_CFE IS NOT DISTINCT FROM :K"},
        {1, "NUM_CHAVE_CFE IS NOT DISTINCT FROM :K"},
        {2, "(NUM_CHAVE_CFE = :K OR (NUM_CHAVE_CFE IS NULL AND :K IS NULL))"},
        {3, "(NUM_CHAVE_CFE = :K OR (NUM_CHAVE_CFE IS NULL AND :K IS NULL))"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Dialeto(c.bd).igualOuAmbosNulos(QStringLiteral("NUM_CHAVE_CFE"), QStringLiteral(":K")),
                  QString::fromUtf8(c.esperado))
            << c.bd;

    // By the Qt driver of a connection (the point of sale's included).
    const struct {
        const char* driver;
        const char* teste;
        bool anexos;  // whether an old attachment can be looked up and ended
    } drivers[] = {
        {"QIBASE", "SELECT 1 FROM RDB$DATABASE", true},
        {"QMYSQL", "SELECT 1", false},
        {"QODBC", "SELECT 1", false},
        {"QOCI", "SELECT 1 FROM DUAL", false},
    };
    // These three helpers are looked up by Qt driver name, not by kind. Only QIBASE has an
    // attachment query and an end-attachment command; the other drivers give empty text.
    for (const auto& d : drivers) {
        const QString driver = QString::fromLatin1(d.driver);
        EXPECT_EQ(consultaTesteConexao(driver), QString::fromLatin1(d.teste)) << d.driver;
        EXPECT_EQ(!consultaAnexoAtual(driver).isEmpty(), d.anexos) << d.driver;
        EXPECT_EQ(!comandoEncerrarAnexo(driver).isEmpty(), d.anexos) << d.driver;
    }
}

// Oracle differs most among these helpers: INSTR for the substring test, NVL for null replacement,
// to_binary_double as the numeric cast, and NULLS LAST on descending order. It also has a block
// that sets the online user in a context, where other kinds give empty text, and it is the only
// kind whose tipo6NaoTributado is false.
TEST(Dialeto, OperacoesDeTextoOrdemEUsuario)
{
    const QString c = QStringLiteral("COD");
    const struct {
        int bd;
        const char *semBrancos, *naoContem, *nuloComo, *comoReal, *ordem, *usuario;
        bool tipo6NaoTributado;
    } casos[] = {
        {0, "TRIM(COD)", "POSITION('_' IN COD) = 0", "COALESCE(COD, 0)", "COD", "COD DESC", "", true},
        {2, "LTRIM(RTRIM(COD))", "CHARINDEX('_', COD) = 0", "COALESCE(COD, 0)", "COD", "COD DESC", "", true},
        {3, "TRIM(COD)", "INSTR(COD, '_') = 0", "NVL(COD, 0)", "to_binary_double(COD)", "COD DESC NULLS LAST",
         "begin SET_USUARIO.set_value_in_context('ONLINE'); end;", false},
    };
    for (const auto& k : casos) {
        const Dialeto d(k.bd);
        SCOPED_TRACE(k.bd);
        EXPECT_EQ(d.semBrancos(c), QString::fromUtf8(k.semBrancos));
        EXPECT_EQ(d.naoContem(c, QLatin1Char('_')), QString::fromUtf8(k.naoContem));
        EXPECT_EQ(d.nuloComo(c, QStringLiteral("0")), QString::fromUtf8(k.nuloComo));
        EXPECT_EQ(d.comoReal(c), QString::fromUtf8(k.comoReal));
        EXPECT_EQ(d.decrescenteNulosNoFim(c), QString::fromUtf8(k.ordem));
        EXPECT_EQ(d.comandoUsuarioOnline(), QString::fromUtf8(k.usuario));
        EXPECT_EQ(d.tipo6NaoTributado(), k.tipo6NaoTributado);
    }
}

// literalData is day-first here: dd.mm.yyyy on Firebird, yyyymmdd on SQL Server, and TO_DATE with
// DD/MM/YYYY on Oracle. This differs from DateToSQL's month-first text. parametroPadrao adds a
// VARCHAR(n) cast only on Firebird, and likeComClasses is true only on SQL Server.
TEST(Dialeto, DatasTrechosConcatenacaoEPadroes)
{
    const QDate d(2024, 3, 15);
    const struct {
        int bd;
        const char *data, *inicio, *concatena, *padrao;
        bool classes;
    } casos[] = {
        {0, "'15.03.2024'", "SUBSTRING(T FROM 1 FOR 10)", " || ", "CAST(:F AS VARCHAR(80))", false},
        {2, "'20240315'", "SUBSTRING(T, 1, 10)", " + ", ":F", true},
        {3, "TO_DATE('15/03/2024','DD/MM/YYYY')", "SUBSTR(T, 1, 10)", " || ", ":F", false},
    };
    for (const auto& k : casos) {
        const Dialeto dl(k.bd);
        SCOPED_TRACE(k.bd);
        EXPECT_EQ(dl.literalData(d), QString::fromUtf8(k.data));
        EXPECT_EQ(dl.inicioTexto(QStringLiteral("T"), 10), QString::fromUtf8(k.inicio));
        EXPECT_EQ(dl.operadorConcatenacao(), QString::fromUtf8(k.concatena));
        EXPECT_EQ(dl.parametroPadrao(QStringLiteral(":F"), 80), QString::fromUtf8(k.padrao));
        EXPECT_EQ(dl.likeComClasses(), k.classes);
    }
}

// linhasChamada produces lines that AcertProc then rewrites, so each expected text is the output
// of both steps. datasMesDiaAno adds a SET DATEFORMAT mdy line only on SQL Server, and execDireto
// gives single-space EXEC there. blocoEmLinhas spreads Oracle's BEGIN/END over CRLF lines.
TEST(Dialeto, ChamadasDeRotinaEComparacoesDeCodigo)
{
    const QStringList p{QStringLiteral(":A"), QStringLiteral(":B")};
    const QString x = QStringLiteral("STP_X");
    using O = Dialeto::OpcoesChamada;
    const struct {
        int bd;
        const char *padrao, *datas, *exec, *bloco, *igual;
        bool emBloco, reducao;
    } casos[] = {
        {0, "EXECUTE PROCEDURE STP_X(:A, :B)", "EXECUTE PROCEDURE STP_X(:A, :B)", "EXECUTE PROCEDURE STP_X(:A, :B)",
         "EXECUTE PROCEDURE STP_X(:A, :B)", "C = :P", false, true},
        {2, "EXEC  STP_X :A, :B", "SET DATEFORMAT mdy\r\nEXEC  STP_X :A, :B", "EXEC STP_X :A, :B", "EXEC  STP_X :A, :B",
         "C = :P", false, true},
        {3, "BEGIN  STP_X(:A, :B); END;", "BEGIN  STP_X(:A, :B); END;", "BEGIN  STP_X(:A, :B); END;",
         "BEGIN\r\nSTP_X(:A, :B);\r\nEND;", "TRIM(C) = :P", true, false},
    };
    for (const auto& k : casos) {
        const Dialeto d(k.bd);
        SCOPED_TRACE(k.bd);
        EXPECT_EQ(d.AcertProc(d.linhasChamada(x, p)), QString::fromUtf8(k.padrao));
        EXPECT_EQ(d.AcertProc(d.linhasChamada(x, p, O{.datasMesDiaAno = true})), QString::fromUtf8(k.datas));
        EXPECT_EQ(d.AcertProc(d.linhasChamada(x, p, O{.execDireto = true})), QString::fromUtf8(k.exec));
        EXPECT_EQ(d.AcertProc(d.linhasChamada(x, p, O{.blocoEmLinhas = true})), QString::fromUtf8(k.bloco));
        // chamadaEmBloco is true only on Oracle and only with blocoEmLinhas; with default options
        // it is false on every kind.
        EXPECT_EQ(d.chamadaEmBloco(O{.blocoEmLinhas = true}), k.emBloco);
        EXPECT_FALSE(d.chamadaEmBloco(O{}));
        // Only Oracle trims the column before comparing it with a fixed text, and only Oracle
        // reports aliquotaPdvComReducao as false.
        EXPECT_EQ(d.igualTextoFixo(QStringLiteral("C"), QStringLiteral(":P")), QString::fromUtf8(k.igual));
        EXPECT_EQ(d.aliquotaPdvComReducao(), k.reducao);
        // A rate text against a numeric column: the text itself, a number on Oracle,
        // whatever the machine's locale.
        for (const char* t : {"18.00", "18,00"}) {
            // On Oracle both "18.00" and "18,00" become the double 18.0, so either separator is
            // accepted. Other kinds pass the text through unchanged.
            const QVariant v = d.parametroNumeroTexto(QString::fromUtf8(t));
            if (k.bd == 3)
                EXPECT_EQ(v, QVariant(18.0)) << t;
            else
                EXPECT_EQ(v, QVariant(QString::fromUtf8(t))) << t;
        }
    }
}
