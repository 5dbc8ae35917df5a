// Connection parameters and configuration values taken from the record.

#include "common/vizir_record.h"
#include "service/data/conexoes.h"
#include "service/data/configuracao.h"
#include "service/data/erros.h"

#include <gtest/gtest.h>

using namespace dravo;

namespace {

// Builds a ConfiguracaoServico from field-number and text pairs set on a VizirRecord. Fields that
// are not listed stay unset, which is how these tests reach the defaults: config({}).BD() is 0.
ConfiguracaoServico config(std::initializer_list<std::pair<int, QString>> campos)
{
    VizirRecord r;
    for (const auto& [n, v] : campos)
        r.definirValor(n, v);
    return ConfiguracaoServico(r);
}

}  // namespace

// Each case sets field 3 (the kind), field 1 (the server), field 5 (the database path) and the
// credentials in fields 13 and 14. It then checks the driver, database name, host and port that
// montar derives from them.
TEST(ParametrosRetaguarda, BancoEServidorPorTipo)
{
    struct Caso {
        QString bd, servidor;
        QString driver, databaseName, hostName;
        int porta;
    } casos[] = {
        // Firebird: LOCALHOST in any case opens the file through the embedded engine.
        {"0", "LOCALHOST", "QIBASE", "/dados/praxal.fdb", "", -1},
        {"1", "localhost", "QIBASE", "/dados/praxal.fdb", "", -1},
        {"0", "LocalHost", "QIBASE", "/dados/praxal.fdb", "", -1},
        {"0", "srv01", "QIBASE", "srv01:/dados/praxal.fdb", "", -1},
        {"0", "srv01:3051", "QIBASE", "srv01/3051:/dados/praxal.fdb", "", -1},
        {"0", "srv01/3051", "QIBASE", "srv01/3051:/dados/praxal.fdb", "", -1},
        {"0", "127.0.0.1", "QIBASE", "127.0.0.1:/dados/praxal.fdb", "", -1},
        // Empty or non-numeric kind: Firebird.
        {"", "srv01", "QIBASE", "srv01:/dados/praxal.fdb", "", -1},
        {"x", "LOCALHOST", "QIBASE", "/dados/praxal.fdb", "", -1},
        // SQL Server ignores the LOCALHOST rule.
        {"2", "LOCALHOST", "QODBC",
         "DRIVER={ODBC Driver 18 for SQL Server};SERVER=LOCALHOST;DATABASE=/dados/praxal.fdb;", "LOCALHOST", -1},
        {"2", "sql01:1433", "QODBC",
         "DRIVER={ODBC Driver 18 for SQL Server};SERVER=sql01,1433;DATABASE=/dados/praxal.fdb;", "sql01:1433", -1},
        {"3", "ora01:1521", "QOCI", "/dados/praxal.fdb", "ora01", 1521},
        {"3", "localhost", "QOCI", "/dados/praxal.fdb", "", -1},
        // Any other kind configures no driver.
        {"7", "srv01", "", "", "", -1},
    };
    for (const auto& c : casos) {
        // Trace: kind "0" with server "srv01:3051" gives the Firebird form
        // "srv01/3051:/dados/praxal.fdb". The port goes into the database name, so porta stays -1.
        // Oracle with "ora01:1521" instead splits the host and the port into their own fields.
        const auto cfg = config({{3, c.bd}, {1, c.servidor}, {5, QStringLiteral("/dados/praxal.fdb")},
                                 {13, QStringLiteral("SYSDBA")}, {14, QStringLiteral("segredo")}});
        const auto p = ParametrosRetaguarda::montar(cfg, QStringLiteral("WIN1252"));
        SCOPED_TRACE((c.bd + " " + c.servidor).toStdString());
        EXPECT_EQ(p.driver, c.driver);
        EXPECT_EQ(p.databaseName, c.databaseName);
        EXPECT_EQ(p.hostName, c.hostName);
        EXPECT_EQ(p.porta, c.porta);
        // Credentials are checked only for kinds that choose a driver. For kind 7 the driver is
        // empty and nothing else is asserted.
        if (!c.driver.isEmpty()) {
            EXPECT_EQ(p.usuario, QStringLiteral("SYSDBA"));
            EXPECT_EQ(p.senha, QStringLiteral("segredo"));
        }
    }
    // The character set of the Firebird connection is a setting.
    EXPECT_EQ(ParametrosRetaguarda::montar(config({{1, QStringLiteral("LOCALHOST")}}), QStringLiteral("WIN1252")).opcoes,
              QStringLiteral("ISC_DPB_LC_CTYPE=WIN1252"));
    // The SQL Server driver field names the ODBC driver, unless it is a Windows library.
    EXPECT_TRUE(ParametrosRetaguarda::montar(config({{3, "2"}, {1, "s"}, {6, "FreeTDS"}}), "UTF8")
                    .databaseName.startsWith("DRIVER={FreeTDS};"));
    // A driver field naming a .dll is not put into DRIVER={...}. The default ODBC driver name is
    // used instead, while "FreeTDS" is used as given.
    EXPECT_TRUE(ParametrosRetaguarda::montar(config({{3, "2"}, {1, "s"}, {6, "dbxmss.dll"}}), "UTF8")
                    .databaseName.startsWith("DRIVER={ODBC Driver 18 for SQL Server};"));
}

// The refusal must come as an ErroAbortado exception, not as a false return. It must send exactly
// one message through aoMensagem and leave gst closed.
TEST(ParametrosRetaguarda, BibliotecaAntigaRecusadaComMensagem)
{
    ConexaoRetaguarda dm(QStringLiteral("teste-dll"));
    QStringList mensagens;
    // The callback is set before ConectaBD so that the one message it sends is captured.
    dm.aoMensagem = [&](const QString& m) { mensagens << m; };
    const auto cfg = config({{1, QStringLiteral("LOCALHOST")}, {5, QStringLiteral("/nao/existe.fdb")},
                             {6, QStringLiteral("C:\\Praxal\\DBEXPINT.DLL")}});
    EXPECT_THROW(dm.ConectaBD(0, cfg), ErroAbortado);
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_EQ(mensagens[0], QStringLiteral("Parâmetro LIBNAME_GST refere-se a dbexpint.dll que está em desuso a partir "
                                           "desta versão.\rFavor, contactar o administrador do sistema."));
    EXPECT_FALSE(dm.gst().aberta());
}

TEST(ParametrosRetaguarda, TipoDesconhecidoOuDriverAusenteFalhaComTexto)
{
    ConexaoRetaguarda dm(QStringLiteral("teste-tipo"));
    // Kind 9 returns false and leaves vErro saying the kind is unsupported. The QOCI check runs
    // only where that Qt driver is missing, so the test holds on machines with or without it.
    EXPECT_FALSE(dm.ConectaBD(0, config({{3, QStringLiteral("9")}, {1, QStringLiteral("LOCALHOST")}})));
    EXPECT_TRUE(dm.vErro.contains(QStringLiteral("não suportado")));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI"))) {
        EXPECT_FALSE(dm.ConectaBD(0, config({{3, QStringLiteral("3")}, {1, QStringLiteral("ora")}})));
        EXPECT_EQ(dm.vErro, QStringLiteral("Driver QOCI não disponível nesta instalação."));
    }
    // Any kind other than 0 reads the shared values and connects nothing.
    EXPECT_FALSE(dm.ConectaBD(1, config({{19, "0"}, {20, "450,5"}, {21, "abc"}, {75, "1"}})));
    // With kind 1 the call returns false but still reads the shared values. The text "450,5" is
    // read with a comma decimal separator, giving CrPadrao 450.5.
    EXPECT_EQ(dm.StatusCli, 0);
    EXPECT_DOUBLE_EQ(dm.CrPadrao, 450.5);
    EXPECT_EQ(dm.CodStPdv, 1);
    EXPECT_EQ(dm.TipoProcDravo, 1);
    // A leading space in " 1" sets TipoProcDravo back to 0, so this value is compared exactly,
    // unlike campoInteiroEstrito, which accepts " 7 ".
    dm.ConectaBD(1, config({{75, " 1"}}));
    EXPECT_EQ(dm.TipoProcDravo, 0);
}

// campoInteiro falls back to the given default (1) on a non-numeric text such as "x".
// campoInteiroEstrito trims " 7 " to 7 but throws ErroConversao on "12a" or on an unset field. The
// error message quotes the text and names the field as CAMPO_n.
TEST(ConfiguracaoServico, ValoresPadraoEConversoes)
{
    const auto cfg = config({{3, QStringLiteral("2")}, {19, QStringLiteral("x")}, {46, QStringLiteral(" 7 ")},
                             {22, QStringLiteral("12a")}});
    EXPECT_EQ(cfg.BD(), 2);
    EXPECT_EQ(cfg.campoInteiro(19, 1), 1);
    EXPECT_EQ(cfg.campoInteiroEstrito(46), 7);
    try {
        cfg.campoInteiroEstrito(22);
        FAIL() << "conversão deveria falhar";
    } catch (const ErroConversao& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("'12a' não é um valor inteiro válido (CAMPO_22)"));
    }
    EXPECT_THROW(cfg.campoInteiroEstrito(45), ErroConversao);  // empty
    EXPECT_EQ(config({}).BD(), 0);
}

// ler splits the host from the port on ':' or '/' and trims surrounding spaces. A host with no
// port gives porta -1, and an IPv6 text like "fe80::1" is not split.
TEST(EnderecoServidor, SeparaPorta)
{
    EXPECT_EQ(EnderecoServidor::ler("db.loja:3307").host, "db.loja");
    EXPECT_EQ(EnderecoServidor::ler("db.loja:3307").porta, 3307);
    EXPECT_EQ(EnderecoServidor::ler("db.loja").porta, -1);
    EXPECT_EQ(EnderecoServidor::ler(" 10.0.0.5/3050 ").host, "10.0.0.5");
    EXPECT_EQ(EnderecoServidor::ler("fe80::1").porta, -1);  // an IPv6 address is left whole
}
