// The daily critics analysis through real cycles: the back office's comparison of the
// last sale day of every integrated store, mailed once a day to a real local SMTP server
// with TLS, or only recorded when mailing is off; every outcome recorded, never the
// password.

#include "exigencia.h"
#include "loja_online.h"
#include "servidor_smtp.h"

#include "common/ini_file.h"
#include "service/core/versao.h"
#include "service/critics_mail/analise_criticas.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::teste;

namespace {

const QTime kHora(14, 3, 7);
const QString kTracos = QString(119, QLatin1Char('-'));
const QString kTituloEnvio = QStringLiteral("Encaminhamento de análise");
const QString kSenha = QStringLiteral("Xq7-Segredo-Unico-Da-Loja-93");

OpcoesLojaOnline opcoesCriticas(std::function<void(AmbienteLoja&)> antes = {})
{
    OpcoesLojaOnline o;
    o.agora = [] { return QDateTime(QDate::currentDate(), kHora); };
    o.antesDaPartida = std::move(antes);
    return o;
}

// The service's store 1 and four other back-office stores: 2 and 3 integrated physical
// stores, 4 an integrated e-commerce store and 5 a store without integration (neither
// analysed). Yesterday store 1 sold on terminal 1 with its books in agreement and store 2
// on terminal 5 with a map of 150,00 against 120,00 of items and payments; store 3 sold
// nothing.
struct LojaCriticas : LojaOnline {
    QDate ontem;
    explicit LojaCriticas(std::function<void(AmbienteLoja&)> antes = {}) : LojaOnline(opcoesCriticas(std::move(antes)))
    {
        ontem = hoje.addDays(-1);
        auto bo = amb.bo();
        amb.executar(bo, QStringLiteral("UPDATE TAB_LOJA SET DES_FANTASIA = ? WHERE COD_LOJA = 1"),
                     {QStringLiteral("Mercado São João")});
        const struct {
            int codigo;
            const char* nome;
            int tipo;
            QVariant integra;
        } lojas[] = {{2, "Filial Centro", 1, 1}, {3, "Filial Norte", 1, 2}, {4, "Loja Virtual", 3, 1}, {5, "Depósito", 1, {}}};
        for (const auto& l : lojas)
            amb.executar(bo, QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, DES_FANTASIA, NUM_CGC, TIPO_LOJA) "
                                            "VALUES (?, ?, ?, ?, ?)"),
                         {l.codigo, QStringLiteral("LOJA %1").arg(l.codigo), QString::fromUtf8(l.nome),
                          QStringLiteral("1122233300%1").arg(l.codigo, 4, 10, QLatin1Char('0')), l.tipo});
        for (const auto& [codigo, integra] : {std::pair<int, QVariant>{1, 1}, {2, 1}, {3, 2}, {4, 1}, {5, QVariant()}})
            amb.executar(bo, QStringLiteral("INSERT INTO TAB_PARAMETRO_LOJA (COD_LOJA, TIPO_INTEGRA_FRENTE) VALUES (?, ?)"),
                         {codigo, integra});
        terminal(2, 5, 0);
        venda(1, 1, ontem, 100, 100, 100);
        venda(2, 5, ontem, 150, 120, 120);
    }

    void terminal(int loja, int pdv, int tipo)
    {
        amb.executar(amb.bo(), QStringLiteral("INSERT INTO TAB_PDV (COD_LOJA, COD_PDVINT, TIPO_PDV) VALUES (?, ?, ?)"),
                     {loja, pdv, tipo});
    }
    // One receipt of a terminal's day in the back office: its map, its item and its payment.
    void venda(int loja, int pdv, const QDate& dia, double mapa, double itens, double financeiro)
    {
        static int cupom = 500;
        ++cupom;
        auto bo = amb.bo();
        if (mapa > 0)
            amb.executar(bo, QStringLiteral("INSERT INTO TAB_MR (COD_MR, COD_LOJA, NUM_PDV, DTA_LANCAMENTO, VAL_VENDA_BRUTA, "
                                            "VAL_CANCELAMTO, VAL_DESCONTOS) VALUES (?, ?, ?, ?, ?, 0, 0)"),
                         {cupom, loja, pdv, dia, mapa});
        amb.executar(bo, QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (COD_EAN, COD_LOJA, NUM_PDV, QTD_TOTAL_PRODUTO, "
                                        "VAL_TOTAL_PRODUTO, DTA_SAIDA, NUM_CUPOM_FISCAL, NUM_SEQ_ITEM) "
                                        "VALUES (?, ?, ?, 1, ?, ?, ?, 1)"),
                     {kEanA, loja, pdv, itens, dia, cupom});
        if (financeiro > 0)
            amb.executar(bo, QStringLiteral("INSERT INTO TAB_CUPOM_FINALIZADORA (COD_LOJA, DTA_VENDA, NUM_CUPOM_FISCAL, "
                                            "NUM_PDV, VAL_RECEBIDO, VAL_TROCO, NUM_SEQ_FIN, COD_TIPO) VALUES (?, ?, ?, ?, ?, 0, 1, 3)"),
                         {loja, dia, cupom, pdv, financeiro});
    }

    // Mailing to that server (switch on, its settings in DRAVOVEXA.ini, the password
    // scrambled by the same routine as the staff's tool).
    void correio(const ConfiguracaoCorreio& c, bool ligado = true)
    {
        IniFile ini = IniFile::carregar(amb.caminhoIni());
        const QString sec = ConfiguracaoCorreio::kSecao;
        ini.definir(sec, QStringLiteral("Host"), c.host);
        ini.definir(sec, QStringLiteral("Porta"), QString::number(c.porta));
        ini.definir(sec, QStringLiteral("Seguranca"),
                    c.seguranca == ConfiguracaoCorreio::Seguranca::StartTls ? QStringLiteral("STARTTLS") : QStringLiteral("TLS"));
        ini.definir(sec, QStringLiteral("Remetente"), c.remetente);
        ini.definir(sec, QStringLiteral("Destinatarios"), c.destinatarios.join(QLatin1Char(';')));
        ini.definir(sec, QStringLiteral("Usuario"), c.usuario);
        ini.definir(sec, QStringLiteral("ArquivoCA"), c.arquivoCA);
        ini.definir(sec, QStringLiteral("TempoConexao"), QString::number(c.tempoConexaoS));
        ini.definir(sec, QStringLiteral("TempoTotal"), QString::number(c.tempoTotalS));
        QString erro;
        if (!ini.gravar(&erro) || !ConfiguracaoCorreio::gravarSenha(amb.caminhoIni(), c.senha, &erro))
            throw std::runtime_error(erro.toStdString());
        s->definirEnviarEmail(ligado);
    }

    int marcadores()
    {
        return amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 3 AND COD_LOJA = 1 "
                                                   "AND DTA_MR = ? AND DES_LOG = 'Analise de críticas efetuada.' "
                                                   "AND DES_USUARIO = 'Dravo'"),
                          {hoje});
    }
    // The occurrences of the analysis: "type | title | text | message | date of the entry".
    QStringList ocorrencias()
    {
        QStringList l;
        QSqlQuery q(amb.bo());
        q.exec(QStringLiteral("SELECT NUM_TIPO, DES_TITULO, DES_TEXTO, DES_EXCECAO, DTA_CUPOM FROM TAB_OCORRENCIA_ONLINE "
                              "WHERE DES_TITULO IN ('Encaminhamento de análise', 'Validação de Movimentos', "
                              "'Análises Dravo.', 'registraLogOnline') ORDER BY COD_OCORRENCIA"));
        while (q.next())
            l << QStringLiteral("%1 | %2 | %3 | %4 | %5")
                     .arg(q.value(0).toInt())
                     .arg(q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                          q.value(4).toDate().toString(QStringLiteral("dd/MM/yyyy")));
        return l;
    }
    QString dia(const QDate& d) const { return d.toString(QStringLiteral("dd/MM/yyyy")); }

    // Every text the service left where staff can read it: occurrence and activity rows,
    // the trace, the window's events.
    QString tudoQueFicou()
    {
        QStringList l = tracos;
        for (const char* tabela : {"TAB_OCORRENCIA_ONLINE", "TAB_LOG_ONLINE"}) {
            QSqlQuery q(amb.bo());
            q.exec(QStringLiteral("SELECT * FROM ") + QLatin1String(tabela));
            while (q.next())
                for (int i = 0; i < q.record().count(); ++i)
                    l << q.value(i).toString();
        }
        for (const auto& o : porta.ocorrencias)
            l << o.titulo << o.texto << o.excecao << o.sql;
        l << porta.textosMensagens() << porta.informacoes;
        return l.join(QLatin1Char('\n'));
    }
};

QString relatorioEsperado(const LojaCriticas& l)
{
    return QStringList{QStringLiteral("Analise do movimento do dia: %1, Em %2 as 14:03:07 Dravo Vexa versao %3")
                           .arg(l.dia(l.ontem), l.dia(l.hoje), FN_BuscaVersaoExe()),
                       kTracos,
                       QString(),
                       QStringLiteral("Loja 1 - Mercado São João"),
                       QString(),
                       QStringLiteral("PDV 1 - Diferenca: Sem diferença"),
                       QString(),
                       QStringLiteral("Loja 2 - Filial Centro"),
                       QString(),
                       QStringLiteral("PDV 5 - Diferenca: Mapa 150.00 / Itens 120.00 / Financeiro 120.00"),
                       QString(),
                       QStringLiteral("Loja 3 - Filial Norte"),
                       QString(),
                       QStringLiteral("Sem movimentacao."),
                       QString(),
                       kTracos}
        .join(QStringLiteral("\r\n"))
        + QStringLiteral("\r\n");
}

ServidorSmtpTeste::Opcoes comSenha()
{
    ServidorSmtpTeste::Opcoes o;
    o.senha = kSenha;
    return o;
}

}  // namespace

// The day's report reaches the support team once, exactly as written, from the first
// cycle of the day; later cycles, and a restarted service, find the day's marker.
TEST(AnaliseCriticas, RelatorioDoDiaChegaUmaVezComoEscrito)
{
    DRAVO_EXIGE_BANCOS();
    DRAVO_EXIGE_SMTP();
    ServidorSmtpTeste servidor(comSenha());
    LojaCriticas l;
    l.correio(servidor.configuracao());

    l.s->TimerMainTimer();
    ASSERT_TRUE(servidor.esperarMensagens(1)) << l.ocorrencias().join('\n').toStdString();
    const QString assunto = QStringLiteral("Acompanhamento de Vendas - Critica, Mercado São João");
    const MensagemRecebida m = servidor.mensagens().first();
    EXPECT_EQ(m.envelopeDe, QStringLiteral("analises@loja.teste"));
    EXPECT_EQ(m.envelopePara, (QStringList{QStringLiteral("suporte1@loja.teste"), QStringLiteral("suporte2@loja.teste")}));
    EXPECT_EQ(m.de, QStringLiteral("Análises Dravo - Veltrona Software <analises@loja.teste>"));
    EXPECT_EQ(m.responderPara, QStringLiteral("analises@loja.teste"));
    EXPECT_EQ(m.para, QStringLiteral("suporte1@loja.teste, suporte2@loja.teste"));
    EXPECT_EQ(m.assunto, assunto);
    EXPECT_TRUE(m.tipoConteudo.startsWith(QStringLiteral("text/plain"))) << m.tipoConteudo.toStdString();
    EXPECT_EQ(QString::fromUtf8(m.corpo).toStdString(), relatorioEsperado(l).toStdString());
    EXPECT_EQ(l.ocorrencias(), QStringList{QStringLiteral("1 | Encaminhamento de análise | %1 | Analise de críticas PDV "
                                                          "enviada com sucesso! | %2")
                                               .arg(assunto, l.dia(l.hoje))});
    EXPECT_EQ(l.marcadores(), 1);

    l.s->TimerMainTimer();
    l.s->estado.vbUltimaAnaliseCriticas = QDate();  // as after a restart: the marker rules
    l.s->TimerMainTimer();
    EXPECT_FALSE(servidor.esperarMensagens(2, 1500));
    EXPECT_EQ(l.marcadores(), 1);
    EXPECT_EQ(l.ocorrencias().size(), 1);
    EXPECT_FALSE(l.tudoQueFicou().contains(kSenha));
    QFile ini(l.amb.caminhoIni());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QString::fromUtf8(ini.readAll()).contains(kSenha));
}

// A marker that cannot be written (its failure recorded) must not bring the analysis
// and its mail back in every later cycle of the day.
TEST(AnaliseCriticas, MarcadorRecusadoNaoReenviaOEmail)
{
    DRAVO_EXIGE_BANCOS();
    DRAVO_EXIGE_SMTP();
    ServidorSmtpTeste servidor;
    LojaCriticas l;
    l.correio(servidor.configuracao());
    l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TST_FALHA_PROGRAMADA (NOM_TABELA, TIPO_FALHA, COD_EAN) "
                                              "VALUES ('TAB_LOG_ONLINE', 'ERRO', '3')"));
    for (int i = 0; i < 3; ++i)
        l.s->TimerMainTimer();
    ASSERT_TRUE(servidor.esperarMensagens(1));
    EXPECT_FALSE(servidor.esperarMensagens(2, 1500));
    EXPECT_EQ(l.marcadores(), 0);
    EXPECT_EQ(l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE "
                                                      "WHERE DES_TEXTO = 'Erro na procedure registraLogOnline'")),
              1);
}

// With mailing off the comparison still runs and the day is marked; nothing goes out and
// nothing is recorded about a mail.
TEST(AnaliseCriticas, ComEnvioDesligadoSoRegistraODia)
{
    DRAVO_EXIGE_BANCOS();
    DRAVO_EXIGE_SMTP();
    ServidorSmtpTeste servidor;
    LojaCriticas l;
    l.correio(servidor.configuracao(), false);
    l.s->TimerMainTimer();
    EXPECT_EQ(l.marcadores(), 1);
    EXPECT_EQ(l.ocorrencias(), QStringList());

    // The comparison itself ran: the same report, built again on request.
    AnaliseCriticas a(*l.s);
    EXPECT_EQ(a.analiseVendas(true, l.ontem).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), relatorioEsperado(l));
    EXPECT_FALSE(servidor.esperarMensagens(1, 1500));
    EXPECT_EQ(l.ocorrencias(), QStringList());
}

// The day analysed is the last one with sales of the service's own ordinary terminals in
// the 30 days before today; without one nothing is analysed and the day is still marked.
TEST(AnaliseCriticas, DiaAnalisadoEOUltimoDiaDeVendaDosTerminaisComuns)
{
    DRAVO_EXIGE_BANCOS();
    const struct {
        const char* nome;
        std::function<void(LojaCriticas&)> vendas;  // besides store 2's yesterday
        int diasAtras;                              // -1: none
    } casos[] = {
        {"ontem", [](LojaCriticas& l) { l.venda(1, 1, l.hoje.addDays(-1), 0, 1, 0); }, 1},
        {"a mais recente de varias",
         [](LojaCriticas& l) {
             l.venda(1, 1, l.hoje.addDays(-12), 0, 1, 0);
             l.venda(1, 1, l.hoje.addDays(-3), 0, 1, 0);
         },
         3},
        {"hoje nao conta", [](LojaCriticas& l) { l.venda(1, 1, l.hoje, 0, 1, 0); }, -1},
        {"29 dias atras conta", [](LojaCriticas& l) { l.venda(1, 1, l.hoje.addDays(-29), 0, 1, 0); }, 29},
        {"30 dias atras nao conta", [](LojaCriticas& l) { l.venda(1, 1, l.hoje.addDays(-30), 0, 1, 0); }, -1},
        {"terminal que nao e comum nesta loja, comum com o mesmo numero em outra",
         [](LojaCriticas& l) {
             l.terminal(1, 5, 1);
             l.venda(1, 5, l.hoje.addDays(-2), 0, 1, 0);
         },
         -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        LojaCriticas l;
        l.amb.executar(l.amb.bo(), QStringLiteral("DELETE FROM TAB_PRODUTO_PDV WHERE COD_LOJA = 1"));
        c.vendas(l);
        const QDate esperado = c.diasAtras < 0 ? QDate() : l.hoje.addDays(-c.diasAtras);
        EXPECT_EQ(AnaliseCriticas(*l.s).ultimoDiaDeVenda(l.hoje), esperado);
        if (c.diasAtras < 0) {
            l.s->TimerMainTimer();
            EXPECT_EQ(l.marcadores(), 1);
            EXPECT_EQ(l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE")), 0);
        }
    }
}

// The work table is emptied, filled and read in one transaction that leaves nothing
// committed: rows another program left there never reach this report and are still there
// afterwards, and no transaction stays open. With no integrated store the report is the
// heading and the two lines, mailed with the subject's name empty.
TEST(AnaliseCriticas, TabelaDeTrabalhoNumaTransacaoELojasSemIntegracao)
{
    DRAVO_EXIGE_BANCOS();
    DRAVO_EXIGE_SMTP();
    ServidorSmtpTeste servidor;
    LojaCriticas l;
    l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TMP_STP_REL_CONF_CAIXA (COD_LOJA, DTA_MOV, NUM_PDV, DES_DIFERENCA) "
                                              "VALUES (2, ?, 9, 'de outro programa')"),
                   {l.hoje});
    AnaliseCriticas a(*l.s);
    const QStringList relatorio = a.analiseVendas(false, l.ontem);
    EXPECT_EQ(relatorio.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), relatorioEsperado(l));
    EXPECT_FALSE(l.s->DM.gst().emTransacao());
    EXPECT_EQ(l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TMP_STP_REL_CONF_CAIXA")), 1);

    l.correio(servidor.configuracao());
    l.amb.executar(l.amb.bo(), QStringLiteral("UPDATE TAB_PARAMETRO_LOJA SET TIPO_INTEGRA_FRENTE = NULL"));
    a.analiseVendas(true, l.ontem);
    ASSERT_TRUE(servidor.esperarMensagens(1));
    const MensagemRecebida m = servidor.mensagens().first();
    EXPECT_EQ(m.assunto, QStringLiteral("Acompanhamento de Vendas - Critica, "));
    EXPECT_EQ(QString::fromUtf8(m.corpo),
              QStringList({relatorioEsperado(l).section(QStringLiteral("\r\n"), 0, 0), kTracos, QString(), kTracos})
                      .join(QStringLiteral("\r\n"))
                  + QStringLiteral("\r\n"));
}

// A comparison that fails is recorded with the day's date, sends nothing, leaves no
// transaction open, and the day is marked all the same.
TEST(AnaliseCriticas, FalhaDaComparacaoERegistradaEODiaMarcado)
{
    DRAVO_EXIGE_BANCOS();
    DRAVO_EXIGE_SMTP();
    ServidorSmtpTeste servidor;
    LojaCriticas l([](AmbienteLoja& amb) {
        amb.executar(amb.bo(), QStringLiteral("CREATE OR ALTER PROCEDURE STP_REL_TES_VDA (PAR_COD_LOJA INTEGER, "
                                              "PAR_DTA_MOV DATE) AS DECLARE VARIABLE X INTEGER; BEGIN "
                                              "DELETE FROM TAB_PDV; X = 1 / 0; END"));
    });
    l.correio(servidor.configuracao());
    l.s->TimerMainTimer();
    const QStringList o = l.ocorrencias();
    ASSERT_EQ(o.size(), 1) << o.join('\n').toStdString();
    EXPECT_TRUE(o.first().startsWith(
        QStringLiteral("2 | Validação de Movimentos |  | Erro ao na validação da crítica de movimentos. Erro: ")))
        << o.first().toStdString();
    EXPECT_TRUE(o.first().endsWith(QStringLiteral(" | ") + l.dia(l.hoje))) << o.first().toStdString();
    EXPECT_FALSE(l.s->DM.gst().emTransacao());
    EXPECT_GT(l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_PDV")), 0);
    EXPECT_EQ(l.marcadores(), 1);
    EXPECT_FALSE(servidor.esperarMensagens(1, 1500));
}

// Every way the mail can fail is recorded as the stage it failed at, with the subject
// where it was sending; a server that never answers ends within its time-out and the
// cycle's later passes still run; the password shows nowhere.
TEST(AnaliseCriticas, FalhasDoEnvioRegistradasSemSegurarOCiclo)
{
    DRAVO_EXIGE_BANCOS();
    DRAVO_EXIGE_SMTP();
    const QString conexao = QStringLiteral("Falha ao se conectar com o host SMTP");
    const QString envio = QStringLiteral("Falha no envio da análise. Acompanhamento de Vendas - Critica, Mercado São João");
    ServidorSmtpTeste::Opcoes opcoes = comSenha();
    opcoes.recusarDestinatario = QStringLiteral("recusar");
    ServidorSmtpTeste servidor(opcoes);
    ServidorMudo mudo;
    const struct {
        const char* nome;
        std::function<void(ConfiguracaoCorreio&)> ajuste;
        QString texto;
    } casos[] = {
        {"servidor que nunca responde",
         [&](ConfiguracaoCorreio& c) {
             c.porta = mudo.porta();
             c.tempoConexaoS = 2;
             c.tempoTotalS = 4;
         },
         conexao},
        {"certificado sem confianca", [](ConfiguracaoCorreio& c) { c.arquivoCA.clear(); }, conexao},
        {"senha errada", [](ConfiguracaoCorreio& c) { c.senha = QStringLiteral("outra-senha"); }, conexao},
        {"sem servidor configurado", [](ConfiguracaoCorreio& c) { c.host.clear(); }, conexao},
        {"destinatario recusado",
         [](ConfiguracaoCorreio& c) { c.destinatarios = QStringList{QStringLiteral("recusar@loja.teste")}; }, envio},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        LojaCriticas l;
        ConfiguracaoCorreio cfg = servidor.configuracao();
        c.ajuste(cfg);
        l.correio(cfg);
        const int antes = servidor.mensagens().size();
        QElapsedTimer relogio;
        relogio.start();
        l.s->TimerMainTimer();
        EXPECT_LT(relogio.elapsed(), 30'000);
        const QStringList o = l.ocorrencias();
        ASSERT_EQ(o.size(), 1) << o.join('\n').toStdString();
        const QString inicio = QStringLiteral("2 | Encaminhamento de análise | %1 | Erro no encaminhamento de análise de "
                                              "críticas PDV. Erro: ")
                                   .arg(c.texto);
        EXPECT_TRUE(o.first().startsWith(inicio)) << o.first().toStdString();
        EXPECT_GT(o.first().size(), inicio.size() + 25) << "o motivo da falha: " << o.first().toStdString();
        EXPECT_EQ(servidor.mensagens().size(), antes);
        EXPECT_EQ(l.marcadores(), 1);
        EXPECT_TRUE(l.tracos.contains(QStringLiteral("28 - Reprocessos agendados de cupom")));
        EXPECT_FALSE(l.tudoQueFicou().contains(kSenha));
    }
}

// "Testar envio": a test message goes out when mailing is on, nothing when it is off, and
// the operator is told to read the log in both cases.
TEST(AnaliseCriticas, TesteDeEnvio)
{
    DRAVO_EXIGE_BANCOS();
    DRAVO_EXIGE_SMTP();
    ServidorSmtpTeste servidor;
    LojaCriticas l;
    const Mensagem aviso{TipoMensagem::Informacao, QStringLiteral("Teste de envio"),
                         QStringLiteral("Teste concluído. Verifique o LOG para certificar o resultado.")};
    l.correio(servidor.configuracao(), false);
    l.s->btnTesteEnvioClick();
    EXPECT_FALSE(servidor.esperarMensagens(1, 1500));
    ASSERT_EQ(l.porta.mensagens.size(), 1);
    EXPECT_EQ(l.porta.mensagens.last(), aviso);

    l.s->definirEnviarEmail(true);
    l.s->btnTesteEnvioClick();
    ASSERT_TRUE(servidor.esperarMensagens(1));
    const MensagemRecebida m = servidor.mensagens().first();
    EXPECT_EQ(m.assunto, QStringLiteral("Teste de envio de analise - Dravo"));
    EXPECT_EQ(QString::fromUtf8(m.corpo), QStringLiteral("Teste de envio de analise  - Dravo Vexa versao ") + FN_BuscaVersaoExe());
    EXPECT_EQ(l.porta.mensagens.size(), 2);
    EXPECT_EQ(l.porta.mensagens.last(), aviso);
    EXPECT_EQ(l.ocorrencias().size(), 1);
}
