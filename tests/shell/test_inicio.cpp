// The start sequence against real databases: store identification, the instance
// registration it ends with, and every bad input that must stop it cleanly.

#include "exigencia.h"
#include "ambiente.h"
#include "porta_gravadora.h"

#include "service/core/depuracao.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::teste;

namespace {

// Listening on port 0 lets the system pick a free local port; closing the server straight after
// leaves that port with no listener, so a connection there stands for a stopped database server.
int portaFechada()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const int porta = s.serverPort();
    s.close();
    return porta;
}

}  // namespace

// A single store seeded with kCnpjLoja must start cleanly: no messages, no shutdown request, store
// code 1 on both sides, one instance row, one opening log row and no occurrence.
TEST(Inicio, IdentificaALojaPeloCnpjERegistraAInstancia)
{
    DRAVO_EXIGE_BANCOS();
    AmbienteLoja amb;
    amb.semearLoja(1, kCnpjLoja);
    PortaGravadora porta;
    Depuracao dep;
    Servico s(porta, dep, amb.opcoes());

    // The recorded messages are joined into the failure text, so a failed start shows what the
    // service reported.
    ASSERT_TRUE(s.FormCreate()) << porta.textosMensagens().join(" / ").toStdString();
    EXPECT_TRUE(porta.mensagens.isEmpty()) << porta.textosMensagens().join(" / ").toStdString();
    EXPECT_FALSE(porta.encerramento.has_value());
    EXPECT_EQ(s.estado.CodLoja.valor(), 1);
    EXPECT_EQ(s.estado.CodLojaVexa.valor(), 1);
    EXPECT_TRUE(s.estado.vConectadoDB);
    EXPECT_EQ(s.estado.vNumTipoFrente, 1);
    EXPECT_EQ(porta.legendas, QStringList{QStringLiteral("Dravo Vexa - LOJA: 1")});
    EXPECT_EQ(porta.listaLojas, QStringList{QStringLiteral("1 - LOJA 1")});
    EXPECT_TRUE(s.timerInstanciaAtivo());  // offline: heartbeat every 180 s
    ASSERT_FALSE(porta.informacoes.isEmpty());
    // The last status-bar text is empty when the cash customer exists;
    // ClienteAVistaAusenteAvisaNaBarra checks the warning that replaces it.
    EXPECT_EQ(porta.informacoes.last(), QString());  // the cash customer is registered
    EXPECT_EQ(porta.inicio, std::make_pair(true, 1));

    // The registration must be exactly one row; the final q.next() check rejects duplicates.
    QSqlQuery q(amb.bo());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COD_LOJA, NUM_TIPO_FRENTE, DES_MAQUINA, DES_PATH_APLICACAO, NUM_IP, "
                                      "DES_USUARIO_SO, DTA_CADASTRO, HRA_ULT_VERIFICACAO FROM TAB_INSTANCIA_ONLINE")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("CAIXA-caixa"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("/opt/dravo/"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("10.1.1.1"));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("caixa"));
    EXPECT_EQ(q.value(6).toDate(), QDate::currentDate());
    // The last-check time is compared in both directions with a 60 s margin, so small clock
    // differences between the test and the database server do not fail it.
    EXPECT_LE(qAbs(q.value(7).toDateTime().secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_FALSE(q.next());

    // The start writes exactly one log row: the opening entry with user "-" and log type 0,
    // stamped with store 1, the machine name and the IP that the instance row also carries.
    QSqlQuery l(amb.bo());
    ASSERT_TRUE(l.exec(QStringLiteral("SELECT DES_LOG, DES_USUARIO, NUM_TIPO_LOG, COD_LOJA, DES_MAQUINA, NUM_IP, DTA_MR "
                                      "FROM TAB_LOG_ONLINE")));
    ASSERT_TRUE(l.next());
    EXPECT_EQ(l.value(0).toString(), QStringLiteral("Abertura do DRAVO."));
    EXPECT_EQ(l.value(1).toString(), QStringLiteral("-"));
    EXPECT_EQ(l.value(2).toInt(), 0);
    EXPECT_EQ(l.value(3).toInt(), 1);
    EXPECT_EQ(l.value(4).toString(), QStringLiteral("CAIXA-caixa"));
    EXPECT_EQ(l.value(5).toString(), QStringLiteral("10.1.1.1"));
    EXPECT_EQ(l.value(6).toDate(), QDate::currentDate());
    EXPECT_FALSE(l.next());
    // A clean start records no occurrence at all.
    EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE")), 0);
}

// CAMPO_75 forces a store code and CAMPO_77 gives a CNPJ. Every case seeds two stores: back office
// 1 with kCnpjLoja on point-of-sale store 1, and back office 5 with cnpjB on point-of-sale store
// 2. For example, CAMPO_77 = cnpjB finds point-of-sale store 2, so CodLoja becomes 5 and
// CodLojaVexa becomes 2.
TEST(Inicio, LojaForcadaOuEscolhidaPeloCnpjDaConfiguracao)
{
    DRAVO_EXIGE_BANCOS();
    const QString cnpjB = QStringLiteral("45723174000110");
    struct Caso {
        const char* nome;
        QString campo75, campo77;
        int codLoja, codLojaVexa;
        bool completo;
    } casos[] = {
        // No forced code, no CNPJ: the first point-of-sale store (1, CNPJ A → back office 1).
        {"primeira loja", "", "", 1, 1, true},
        {"campo 75 zero", "0", "", 1, 1, true},
        // CAMPO_77 picks the point-of-sale store with that CNPJ (2) → back office 5.
        {"cnpj da configuracao", "", cnpjB, 5, 2, true},
        // A forced code is taken for both sides, whatever the CNPJ finds.
        {"codigo forcado", "5", "", 5, 5, true},
        // A CNPJ no point-of-sale store has: no store.
        {"cnpj desconhecido", "", "99999999000191", 0, 0, false},
    };
    // Each case builds its own AmbienteLoja, so the instance-row count starts from zero every
    // time.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        AmbienteLoja amb;
        amb.semearLoja(1, kCnpjLoja, true, 1);
        amb.semearLoja(5, cnpjB, true, 2);
        VizirRecord r = amb.vizir();
        r.definirValor(75, c.campo75);
        r.definirValor(77, c.campo77);
        amb.gravarVizir(r);
        PortaGravadora porta;
        Depuracao dep;
        Servico s(porta, dep, amb.opcoes());
        // Only the unknown-CNPJ case fails. It must leave both codes at 0, write no instance row
        // and show the single divergence message.
        EXPECT_EQ(s.FormCreate(), c.completo);
        EXPECT_EQ(s.estado.CodLoja.valor(), c.codLoja);
        EXPECT_EQ(s.estado.CodLojaVexa.valor(), c.codLojaVexa);
        EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE")), c.completo ? 1 : 0);
        if (!c.completo) {
            EXPECT_EQ(porta.textosMensagens(), QStringList{QStringLiteral("CNPJ do Vexa divergente do PRAXAL!")});
        }
    }
}

// With every customer deleted, the start still succeeds, but the last status text becomes the
// missing-cash-customer warning.
TEST(Inicio, ClienteAVistaAusenteAvisaNaBarra)
{
    DRAVO_EXIGE_BANCOS();
    AmbienteLoja amb;
    amb.semearLoja();
    amb.executar(amb.bo(), QStringLiteral("DELETE FROM TAB_CLIENTE"));
    PortaGravadora porta;
    Depuracao dep;
    Servico s(porta, dep, amb.opcoes());
    ASSERT_TRUE(s.FormCreate());
    EXPECT_EQ(porta.informacoes.last(), QStringLiteral("Atenção: Cliente A Vista não cadastrado na regra de empresa!"));
}

// Each case breaks one input and expects FormCreate to return false with exactly the listed
// messages, the listed shutdown request (1 or none) and the listed connection flag, and with
// nothing written to the back office.
TEST(Inicio, EntradasRuinsParamComMensagemSemGravarNada)
{
    DRAVO_EXIGE_BANCOS();
    struct Caso {
        const char* nome;
        std::function<void(AmbienteLoja&)> preparar;
        QStringList mensagens;  // exact texts; a text ending in "*" is a prefix
        std::optional<int> encerramento;
        bool conectado;
    };
    // campo rewrites a single numbered VIZIR field and keeps the rest of the record; arquivo
    // overwrites the whole file with raw bytes, for the unparsable cases.
    const auto campo = [](int n, QString v) {
        return [n, v](AmbienteLoja& a) {
            VizirRecord r = a.vizir();
            r.definirValor(n, v);
            a.gravarVizir(r);
        };
    };
    const auto arquivo = [](QByteArray conteudo) {
        return [conteudo](AmbienteLoja& a) {
            QFile f(a.caminhoVizir());
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(conteudo);
        };
    };
    // The same message covers an empty file, a folder in its place, garbage bytes and truncated
    // XML.
    const QString naoAbre = QStringLiteral("Não foi possível abrir arquivo VIZIR.XML.\nFavor, contacte o seu "
                                           "Administrador de Sistemas\n(Versão compatível com VIZIR 3.x)");
    const Caso casos[] = {
        {"sem VIZIR.XML", [](AmbienteLoja& a) { QFile::remove(a.caminhoVizir()); },
         {QStringLiteral("VIZIR.XML não encontrado.")}, 1, false},
        {"VIZIR.XML vazio", arquivo(""), {naoAbre}, 1, false},
        {"VIZIR.XML ilegivel (uma pasta)",
         [](AmbienteLoja& a) {
             // A folder at the file's path keeps the path existing while making it unreadable as a
             // file.
             QFile::remove(a.caminhoVizir());
             QDir().mkpath(a.caminhoVizir());
         },
         {naoAbre}, 1, false},
        {"VIZIR.XML lixo", arquivo("\x01\x02 isto nao e xml"), {naoAbre}, 1, false},
        {"VIZIR.XML truncado", arquivo("<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"), {naoAbre}, 1, false},
        {"CAMPO_46 nao numerico", campo(46, QStringLiteral("abc")),
         {QStringLiteral("Erro de Conexão: 'abc' não é um valor inteiro válido (CAMPO_46)")}, std::nullopt, true},
        {"CAMPO_46 vazio", campo(46, QString()),
         {QStringLiteral("Erro de Conexão: '' não é um valor inteiro válido (CAMPO_46)")}, std::nullopt, true},
        {"CAMPO_22 nao numerico", campo(22, QStringLiteral("x1")),
         {QStringLiteral("Erro de Conexão: 'x1' não é um valor inteiro válido (CAMPO_22)")}, std::nullopt, true},
        {"senha errada do ponto de venda", campo(48, QStringLiteral("errada")),
         {QStringLiteral("Falha na conexão com o banco de dados do Vexa"), QStringLiteral("Erro Frente :*")}, 1, false},
        {"servidor do ponto de venda parado", campo(44, QStringLiteral("127.0.0.1:%1").arg(portaFechada())),
         {QStringLiteral("Falha na conexão com o banco de dados do Vexa"), QStringLiteral("Erro Frente :*")}, 1, false},
        {"servidor da retaguarda parado", campo(1, QStringLiteral("127.0.0.1:%1").arg(portaFechada())),
         {QStringLiteral("Falha na conexão com o banco de dados do Praxal"), QStringLiteral("Erro Praxal :*")}, 1, false},
        {"arquivo da retaguarda inexistente", campo(5, QStringLiteral("/nao/existe/praxal.fdb")),
         {QStringLiteral("Falha na conexão com o banco de dados do Praxal"), QStringLiteral("Erro Praxal :*")}, 1, false},
        {"biblioteca antiga", campo(6, QStringLiteral("dbexpint.dll")),
         {QStringLiteral("Parâmetro LIBNAME_GST refere-se a dbexpint.dll que está em desuso a partir desta versão.\r"
                         "Favor, contactar o administrador do sistema."),
          QStringLiteral("Erro de Conexão: Operação abortada.")},
         std::nullopt, false},
        {"cnpj fora da retaguarda",
         [](AmbienteLoja& a) { a.executar(a.bo(), QStringLiteral("UPDATE TAB_LOJA SET NUM_CGC = '00000000000000'")); },
         {QStringLiteral("CNPJ do Vexa divergente do PRAXAL!")}, std::nullopt, true},
        {"loja desativada",
         [](AmbienteLoja& a) { a.executar(a.bo(), QStringLiteral("UPDATE TAB_LOJA SET FLG_DESATIVADA = 'S'")); },
         {QStringLiteral("Não encontrado a Loja no Praxal.")}, std::nullopt, true},
    };
    // Every case starts from a freshly seeded store before its preparer runs, so one case's damage
    // cannot leak into the next.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        AmbienteLoja amb;
        amb.semearLoja();
        c.preparar(amb);
        PortaGravadora porta;
        Depuracao dep;
        Servico s(porta, dep, amb.opcoes());
        EXPECT_FALSE(s.FormCreate());
        const QStringList textos = porta.textosMensagens();
        ASSERT_EQ(textos.size(), c.mensagens.size()) << textos.join(" / ").toStdString();
        for (int i = 0; i < textos.size(); ++i) {
            // A pattern ending in '*' is a prefix, and the text must also be longer than the
            // pattern including its star. For "Erro Frente :*" (14 characters), the text must
            // start with "Erro Frente :" and have at least 15 characters, so some error detail
            // must follow.
            if (c.mensagens[i].endsWith(QLatin1Char('*')))
                EXPECT_TRUE(textos[i].startsWith(c.mensagens[i].chopped(1)) && textos[i].size() > c.mensagens[i].size())
                    << textos[i].toStdString();
            else
                EXPECT_EQ(textos[i], c.mensagens[i]);
        }
        // Connection and file failures expect shutdown request 1; the cases with std::nullopt
        // expect that no shutdown was requested.
        EXPECT_EQ(porta.encerramento, c.encerramento);
        // In this table the connection flag is true only for the integer-field, CNPJ and
        // disabled-store cases, and false for the file, connection and old-library cases.
        EXPECT_EQ(s.estado.vConectadoDB.load(), c.conectado);
        // A failed start never arms the heartbeat timer, but it still reports the start, with
        // false as its first value.
        EXPECT_FALSE(s.timerInstanciaAtivo());
        ASSERT_TRUE(porta.inicio.has_value());
        EXPECT_FALSE(porta.inicio->first);
        // Nothing written on either side.
        EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE")), 0);
        EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE")), 0);
        EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE")), 0);
    }
}

// The back office is reached through a real server named by the DRAVO_TEST_FB_* variables. The
// database is created there, and the service is started once with the right password and once with
// a wrong one.
TEST(Inicio, RetaguardaPeloServidorComSenhaCertaEErrada)
{
    DRAVO_EXIGE_BANCOS();
    // Without a host variable the test goes through DRAVO_SEM_SERVIDORES instead of running.
    const QString host = qEnvironmentVariable("DRAVO_TEST_FB_HOST");
    if (host.isEmpty())
        DRAVO_SEM_SERVIDORES("DRAVO_TEST_FB_* não definidos: rode pelo scripts/test");
    const int porta = qEnvironmentVariableIntValue("DRAVO_TEST_FB_PORT");
    AmbienteLoja amb;
    amb.semearLoja();
    // The same store's back office, reached through the private server this time.
    const QString arquivo = testdb::uniqueTempPath(QStringLiteral("servidor.fdb"));
    testdb::createBackOfficeOnServer(host, porta, qEnvironmentVariable("DRAVO_TEST_FB_USER"),
                                     qEnvironmentVariable("DRAVO_TEST_FB_PASSWORD"), arquivo);
    {
        // The seeding connection lives only inside this block, so it is closed before either
        // service start opens its own connection.
        testdb::FirebirdLocation loc{arquivo, host, porta, qEnvironmentVariable("DRAVO_TEST_FB_USER"),
                                     qEnvironmentVariable("DRAVO_TEST_FB_PASSWORD")};
        testdb::ScopedConnection c(testdb::openFirebird(loc, testdb::uniqueConnectionName()));
        amb.executar(c.db(), QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, NUM_CGC, FLG_DESATIVADA) VALUES (1, 'LOJA 1', ?, 'N')"),
                     {kCnpjLoja});
    }
    // Field 1 takes host:port, field 5 the server-side file and field 14 the password; the VIZIR
    // record is rewritten on each pass, so only the password differs.
    for (const bool senhaCerta : {true, false}) {
        SCOPED_TRACE(senhaCerta ? "senha certa" : "senha errada");
        VizirRecord r = amb.vizir();
        r.definirValor(1, QStringLiteral("%1:%2").arg(host).arg(porta));
        r.definirValor(5, arquivo);
        r.definirValor(14, senhaCerta ? qEnvironmentVariable("DRAVO_TEST_FB_PASSWORD") : QStringLiteral("errada"));
        amb.gravarVizir(r);
        PortaGravadora p;
        Depuracao dep;
        Servico s(p, dep, amb.opcoes());
        EXPECT_EQ(s.FormCreate(), senhaCerta) << p.textosMensagens().join(" / ").toStdString();
        if (senhaCerta) {
            EXPECT_EQ(s.estado.CodLoja.valor(), 1);
        } else {
            // A wrong password gives exactly two messages, the first titled "Erro de conexão" and
            // the second carrying the back-office error detail, and it requests shutdown 1.
            ASSERT_EQ(p.mensagens.size(), 2);
            EXPECT_EQ(p.mensagens[0].texto, QStringLiteral("Falha na conexão com o banco de dados do Praxal"));
            EXPECT_EQ(p.mensagens[0].titulo, QStringLiteral("Erro de conexão"));
            EXPECT_TRUE(p.mensagens[1].texto.startsWith(QStringLiteral("Erro Praxal :")));
            EXPECT_EQ(p.encerramento, 1);
        }
    }
    // The database file created on the server for this test is removed at the end.
    QFile::remove(arquivo);
}
