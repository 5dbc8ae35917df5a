// The start against a configuration record or databases that are wrong in ways the start
// tests (tests/shell/test_inicio.cpp) do not cover: each case ends the start with a clear
// message and writes nothing. Already covered there and not repeated here: VIZIR.XML
// missing, empty, a folder, not XML, truncated in its metadata; CAMPO_46 and CAMPO_22 not
// numbers; the point of sale's wrong password and stopped server; the back office's
// stopped server, missing file and wrong password on the private Firebird server (the
// embedded engine takes any password); the old driver; a store the back office lacks.

#include "exigencia.h"
#include "ambiente.h"
#include "porta_gravadora.h"

#include "service/core/depuracao.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace dravo;
using namespace dravo::teste;

namespace {

const QString kNaoAbre = QStringLiteral("Não foi possível abrir arquivo VIZIR.XML.\nFavor, contacte o seu "
                                        "Administrador de Sistemas\n(Versão compatível com VIZIR 3.x)");
const QString kFalhaFrente = QStringLiteral("Falha na conexão com o banco de dados do Vexa");
const QString kFalhaRetaguarda = QStringLiteral("Falha na conexão com o banco de dados do Praxal");

QByteArray conteudoVizir(AmbienteLoja& a)
{
    QFile f(a.caminhoVizir());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void gravarConteudo(AmbienteLoja& a, const QByteArray& conteudo)
{
    QFile f(a.caminhoVizir());
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(conteudo);
}

// A field's stored text replaced as it stands (no cipher applied).
std::function<void(AmbienteLoja&)> bruto(int campo, QString texto)
{
    return [campo, texto](AmbienteLoja& a) {
        VizirRecord r = a.vizir();
        r.definirBruto(campo, texto);
        a.gravarVizir(r);
    };
}

std::function<void(AmbienteLoja&)> claro(int campo, QString texto)
{
    return [campo, texto](AmbienteLoja& a) {
        VizirRecord r = a.vizir();
        r.definirValor(campo, texto);
        a.gravarVizir(r);
    };
}

struct CasoConfiguracao {
    const char* nome;
    std::function<void(AmbienteLoja&)> estragar;
    // The messages, in order; each the exact text or, ending in "…", its beginning.
    QStringList mensagens;
    bool encerra;  // the start asks the program to end (exit status 1)
};

bool confere(const QString& visto, const QString& esperado)
{
    if (esperado.endsWith(QChar(0x2026)))
        return visto.startsWith(esperado.chopped(1)) && visto.size() >= esperado.size();
    return visto == esperado;
}

}  // namespace

TEST(EntradaConfiguracao, RegistroOuBancoErradoParaOInicioComMensagemESemGravar)
{
    DRAVO_EXIGE_BANCOS();
    const CasoConfiguracao casos[] = {
        {"VIZIR.XML cortado no meio do registro",
         [](AmbienteLoja& a) {
             const QByteArray c = conteudoVizir(a);
             gravarConteudo(a, c.left(c.indexOf("<ROW ") + 40));
         },
         {kNaoAbre}, true},
        {"VIZIR.XML sem nenhum registro",
         [](AmbienteLoja& a) {
             QByteArray c = conteudoVizir(a);
             const qsizetype i = c.indexOf("<ROW ");
             c.remove(i, c.indexOf("/>", i) + 2 - i);
             gravarConteudo(a, c);
         },
         {kNaoAbre}, true},
        {"VIZIR.XML de outro programa (outro elemento principal)",
         [](AmbienteLoja& a) { gravarConteudo(a, "<?xml version=\"1.0\"?><configuracao><CAMPO_01>x</CAMPO_01></configuracao>"); },
         {kNaoAbre}, true},
        // Undecipherable: a value written in the clear (never scrambled), or with characters
        // the cipher cannot give back.
        {"senha do ponto de venda gravada sem cifra", bruto(48, QStringLiteral("dravo")),
         {kFalhaFrente, QStringLiteral("Erro Frente :…")}, true},
        {"tipo do ponto de venda com caracteres fora da cifra", bruto(46, QStringLiteral("\u4E2D\u6587")),
         {QStringLiteral("Erro de Conexão: '…")}, false},
        // Fields of the wrong type.
        {"CAMPO_75 (loja forçada) não numérico", claro(75, QStringLiteral("abc")),
         {QStringLiteral("Erro de Conexão: 'abc' não é um valor inteiro válido (CAMPO_75)")}, false},
        {"CAMPO_03 (tipo de banco) desconhecido", claro(3, QStringLiteral("9")),
         {kFalhaRetaguarda, QStringLiteral("Erro Praxal :Tipo de banco de dados 9 não suportado (CAMPO_03).")}, true},
        // Not a number: taken as empty, the default kind (Firebird), which is the one there.
        {"CAMPO_03 (tipo de banco) não numérico", claro(3, QStringLiteral("xyz")), {}, false},
        {"porta do ponto de venda fora da faixa", claro(44, QStringLiteral("127.0.0.1:99999")),
         {kFalhaFrente, QStringLiteral("Erro Frente :…")}, true},
        // The point of sale's databases, each on its own.
        {"banco do movimento inexistente", claro(45, QStringLiteral("nao_existe")),
         {kFalhaFrente, QStringLiteral("Erro Frente :…")}, true},
        {"senha errada do banco de controle", claro(64, QStringLiteral("errada")),
         {kFalhaFrente, QStringLiteral("Erro Frente :…")}, true},
        {"banco de controle inexistente", claro(61, QStringLiteral("nao_existe")),
         {kFalhaFrente, QStringLiteral("Erro Frente :…")}, true},
        // The embedded engine lets any user in, but a user without grants reads nothing.
        {"usuário errado da retaguarda no servidor embutido", claro(13, QStringLiteral("NINGUEM")),
         {QStringLiteral("Erro de Conexão: no permission for SELECT access to TABLE TAB_LOJA…")}, false},
    };
    for (const CasoConfiguracao& c : casos) {
        SCOPED_TRACE(c.nome);
        AmbienteLoja amb;
        amb.semearLoja();
        c.estragar(amb);
        PortaGravadora porta;
        Depuracao dep;
        Servico s(porta, dep, amb.opcoes());
        const bool iniciou = s.FormCreate();
        const QStringList vistos = porta.textosMensagens();
        const std::string todos = vistos.join(QStringLiteral(" / ")).toStdString();
        if (c.mensagens.isEmpty()) {
            EXPECT_TRUE(iniciou) << todos;
            continue;
        }
        EXPECT_FALSE(iniciou);
        ASSERT_EQ(vistos.size(), c.mensagens.size()) << todos;
        for (qsizetype i = 0; i < vistos.size(); ++i)
            EXPECT_TRUE(confere(vistos[i], c.mensagens[i])) << vistos[i].toStdString();
        EXPECT_EQ(porta.encerramento.has_value(), c.encerra) << todos;
        EXPECT_FALSE(s.timerInstanciaAtivo());
        EXPECT_FALSE(s.estado.vOnline);
        for (const char* tabela : {"TAB_INSTANCIA_ONLINE", "TAB_LOG_ONLINE", "TAB_OCORRENCIA_ONLINE"})
            EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabela))), 0) << tabela;
    }
}
