// The instance registration of a store: takeover rules, heartbeat, programmed shutdown
// and the close sequence.

#include "ambiente.h"
#include "porta_gravadora.h"

#include "common/ini_file.h"
#include "service/core/depuracao.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::teste;

namespace {

// The fixed clock that comRelogio hands to the service, so the ten-minute cases below are exact
// seconds from it; for example, -600 s is 06:55:30 on the same day.
const QDateTime kAgora(QDate(2026, 12, 14), QTime(7, 5, 30));

// One row of TAB_INSTANCIA_ONLINE, limited to the columns the tests compare; it is
// default-constructed, with empty strings and a null date, when the table has no row.
struct Linha {
    QString maquina, ip, usuario;
    QDateTime verificacao;
};

// Writes a registration for store 1 and front type 1, as another copy would have done before this
// service starts. DTA_CADASTRO takes only the date part of verificacao.
void registrar(AmbienteLoja& amb, const Linha& l)
{
    amb.executar(amb.bo(),
                 QStringLiteral("INSERT INTO TAB_INSTANCIA_ONLINE (COD_LOJA, NUM_TIPO_FRENTE, DES_MAQUINA, "
                                "HRA_ULT_VERIFICACAO, DTA_CADASTRO, DES_PATH_APLICACAO, NUM_IP, DES_USUARIO_SO) "
                                "VALUES (1, 1, ?, ?, ?, 'C:\\Dravo\\', ?, ?)"),
                 {l.maquina, l.verificacao, l.verificacao.date(), l.ip, l.usuario});
}

// Reads the first row only, and the query has no ORDER BY, so callers rely on the table holding at
// most one row. An empty table gives an empty Linha.
Linha linhaAtual(AmbienteLoja& amb)
{
    QSqlQuery q(amb.bo());
    q.exec(QStringLiteral("SELECT DES_MAQUINA, NUM_IP, DES_USUARIO_SO, HRA_ULT_VERIFICACAO FROM TAB_INSTANCIA_ONLINE"));
    if (!q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toDateTime()};
}

// Each entry reads "user: text" in COD_LOG order, so tests can compare whole sequences or last().
// An empty DES_USUARIO gives a line that starts with ": ", as in the takeover test.
QStringList logs(AmbienteLoja& amb)
{
    QStringList l;
    QSqlQuery q(amb.bo());
    q.exec(QStringLiteral("SELECT DES_USUARIO, DES_LOG FROM TAB_LOG_ONLINE ORDER BY COD_LOG"));
    while (q.next())
        l << q.value(0).toString() + QStringLiteral(": ") + q.value(1).toString();
    return l;
}

// Captures the pointer, not the value, so a test that reassigns the pointed QDateTime moves the
// service's clock mid-run; the pointed object must outlive the Servico.
OpcoesServico comRelogio(const AmbienteLoja& amb, const QDateTime* agora, const IdentidadeMaquina& m = maquina())
{
    OpcoesServico o = amb.opcoes(m);
    o.agora = [agora] { return *agora; };
    return o;
}

}  // namespace

// Another machine's row blocks the start until it is 600 s old or more (599 s blocks, 600 s is
// taken over). A row with this copy's IP and user is taken over at any age, with a different log
// text.
TEST(Instancia, RegraDosDezMinutos)
{
    DRAVO_EXIGE_BANCOS();
    const QString propria = QStringLiteral("10.1.1.1");
    struct Caso {
        const char* nome;
        Linha existente;
        bool registra;       // this copy ends up registered
        const char* log;     // the expiry log, or null
    } casos[] = {
        {"outra maquina ativa", {"CAIXA-outro", "10.9.9.9", "outro", kAgora.addSecs(-5 * 60)}, false, nullptr},
        {"outra maquina a 9:59", {"CAIXA-outro", "10.9.9.9", "outro", kAgora.addSecs(-(10 * 60 - 1))}, false, nullptr},
        {"outra maquina a exatos 10 minutos", {"CAIXA-outro", "10.9.9.9", "outro", kAgora.addSecs(-10 * 60)}, true,
         "Dravo: Instancia encerrada por inatividade a mais de 10 minutos."},
        {"outra maquina parada ha uma hora", {"CAIXA-outro", "10.9.9.9", "outro", kAgora.addSecs(-3600)}, true,
         "Dravo: Instancia encerrada por inatividade a mais de 10 minutos."},
        {"copia anterior desta maquina", {"CAIXA-caixa", propria, "caixa", kAgora.addSecs(-3 * 60)}, true,
         "Dravo: Instancia encerrada por inatividade a menos de 10 minutos."},
        // Same address but another user (another session on a shared machine) is another copy.
        {"mesmo ip outro usuario", {"CAIXA-caixa", propria, "gerente", kAgora.addSecs(-60)}, false, nullptr},
        // Same user on another address is another machine.
        {"mesmo usuario outro ip", {"CAIXA-caixa", "10.1.1.2", "caixa", kAgora.addSecs(-60)}, false, nullptr},
    };
    // Each case gets a fresh environment and store, so no row or log carries over from one case to
    // the next.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        AmbienteLoja amb;
        amb.semearLoja();
        registrar(amb, c.existente);
        PortaGravadora porta;
        Depuracao dep;
        Servico s(porta, dep, comRelogio(amb, &kAgora));
        // FormCreate's result is compared with whether this copy ends up registered.
        EXPECT_EQ(s.FormCreate(), c.registra);
        const Linha agora = linhaAtual(amb);
        // On takeover the single row now carries this copy's IP, user "caixa" and kAgora. The log
        // holds the expiry line first, then the opening line.
        if (c.registra) {
            EXPECT_FALSE(porta.encerramento.has_value());
            EXPECT_EQ(agora.ip, propria);
            EXPECT_EQ(agora.usuario, QStringLiteral("caixa"));
            EXPECT_EQ(agora.verificacao, kAgora);
            EXPECT_EQ(logs(amb), (QStringList{QString::fromUtf8(c.log), QStringLiteral("-: Abertura do DRAVO.")}));
        } else {
            // On refusal the close code is 2, and exactly one Aviso names the other copy's
            // machine, user and IP in that order.
            EXPECT_EQ(porta.encerramento, 2);
            ASSERT_EQ(porta.mensagens.size(), 1);
            EXPECT_EQ(porta.mensagens[0].tipo, TipoMensagem::Aviso);
            EXPECT_EQ(porta.mensagens[0].texto,
                      QStringLiteral("Já existe um DRAVO aberto para esta loja.\n\nNome da máquina: \"%1\"\n"
                                     "Usuário do SO: %2\nIP: %3")
                          .arg(c.existente.maquina, c.existente.usuario, c.existente.ip));
            // The other copy's registration is left as it was.
            EXPECT_EQ(agora.ip, c.existente.ip);
            EXPECT_EQ(agora.verificacao, c.existente.verificacao);
            // A refused start writes no log and sets no caption.
            EXPECT_TRUE(logs(amb).isEmpty());
            EXPECT_TRUE(porta.legendas.isEmpty());
        }
    }
}

// The heartbeat writes the shared clock's current time. A row that changed while the copy ran
// counts as a takeover only when both IP and user differ.
TEST(Instancia, BatimentoETomadaPorOutraCopia)
{
    DRAVO_EXIGE_BANCOS();
    AmbienteLoja amb;
    amb.semearLoja();
    QDateTime agora = kAgora;
    PortaGravadora porta;
    Depuracao dep;
    Servico s(porta, dep, comRelogio(amb, &agora));
    ASSERT_TRUE(s.FormCreate());

    // Moving the clock 180 s ahead shows that atualizaVerificacao writes the service's clock, not
    // the wall clock.
    agora = kAgora.addSecs(180);
    s.atualizaVerificacao();
    EXPECT_EQ(linhaAtual(amb).verificacao, agora);

    // After a reconnection: a row from the same address (only the user differs) is not a takeover.
    amb.executar(amb.bo(), QStringLiteral("UPDATE TAB_INSTANCIA_ONLINE SET DES_USUARIO_SO = 'gerente'"));
    EXPECT_TRUE(s.verificaInstanciaAberta(1));
    EXPECT_FALSE(porta.encerramento.has_value());

    // Address and user both differ: another copy took the store over; this one ends.
    amb.executar(amb.bo(), QStringLiteral("UPDATE TAB_INSTANCIA_ONLINE SET NUM_IP = '10.9.9.9', DES_USUARIO_SO = 'outro'"));
    // Going online first lets the test see the takeover turn vOnline off again.
    s.tsOnlineClick(true);
    EXPECT_FALSE(s.verificaInstanciaAberta(1));
    // Close code 4 marks a takeover found while running, unlike code 2 for a refusal at start.
    EXPECT_EQ(porta.encerramento, 4);
    EXPECT_FALSE(s.estado.vOnline);
    EXPECT_EQ(logs(amb).last(), QStringLiteral(": Fechamento da aplicação após perda de conexão e abertura de outra instancia"));
    EXPECT_EQ(linhaAtual(amb).ip, QStringLiteral("10.9.9.9"));  // the new copy's row stays
}

TEST(Instancia, FalhaDoBatimentoViraOcorrencia)
{
    DRAVO_EXIGE_BANCOS();
    AmbienteLoja amb;
    amb.semearLoja();
    PortaGravadora porta;
    Depuracao dep;
    Servico s(porta, dep, amb.opcoes());
    ASSERT_TRUE(s.FormCreate());
    // Closes only the gst connection, so the heartbeat's write fails while the server still
    // answers.
    s.DM.gst().fechar();  // the connection was lost (the server itself still answers)
    s.atualizaVerificacao();
    ASSERT_EQ(porta.ocorrencias.size(), 1);
    EXPECT_EQ(porta.ocorrencias[0].titulo, QStringLiteral("Atualizando verificação de funcionamento."));
    EXPECT_EQ(porta.ocorrencias[0].texto, QStringLiteral("Falha na atualização de verificação de funcionamento"));
    EXPECT_TRUE(porta.ocorrencias[0].excecao.startsWith(QStringLiteral("Erro : ")));
    // The check that goes with the error opened the connection again: the entry is written.
    EXPECT_TRUE(porta.ocorrencias[0].gravada);
    EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_OCORRENCIA_ONLINE WHERE DES_TITULO = "
                                                  "'Atualizando verificação de funcionamento.'")),
              1);
    EXPECT_TRUE(s.DM.gst().aberta());
}

// The programmed close fires only when the switch is on and "HH" and "mm" equal the clock's
// two-digit time.
TEST(Instancia, FechamentoProgramado)
{
    DRAVO_EXIGE_BANCOS();
    AmbienteLoja amb;
    amb.semearLoja();
    // 07:05:30, so "07" and "05" match; the seconds play no part.
    QDateTime agora = kAgora;  // 07:05
    PortaGravadora porta;
    Depuracao dep;
    Servico s(porta, dep, comRelogio(amb, &agora));
    ASSERT_TRUE(s.FormCreate());

    // pedidosFechamento accumulates over the cases, so the single matching case must stay last for
    // the 0, 0, 0, 1 expectations to hold.
    struct Caso {
        bool ligado;
        const char *hora, *minuto;
        bool fecha;
    } casos[] = {
        {false, "07", "05", false},
        {true, "07", "06", false},
        {true, "7", "5", false},  // one digit never matches the clock's "07:05"
        {true, "07", "05", true},
    };
    for (const auto& c : casos) {
        // Each click logs one line, even the switch-off one, which is why four lines follow the
        // opening log below.
        s.TsDesligarClick(c.ligado, QString::fromLatin1(c.hora), QString::fromLatin1(c.minuto));
        EXPECT_EQ(s.verificaFechamentoProgramado(), c.fecha) << c.hora << ":" << c.minuto;
        EXPECT_EQ(s.estado.vFechamentoAutomatico.load(), c.fecha);
        EXPECT_EQ(porta.pedidosFechamento, c.fecha ? 1 : 0);
    }
    // Editing the time with the switch unchanged is not a click: nothing logged.
    s.alterarFechamentoProgramado(true, QStringLiteral("07"), QStringLiteral("05"));
    const QStringList l = logs(amb);
    // mid(1) skips the opening log written by FormCreate.
    EXPECT_EQ(l.mid(1), (QStringList{
                            QStringLiteral("Dravo: Programação de fechamento automático desativada"),
                            QStringLiteral("Dravo: Programação de fechamento automático ativada. Horario: 07:06."),
                            QStringLiteral("Dravo: Programação de fechamento automático ativada. Horario: 7:5."),
                            QStringLiteral("Dravo: Programação de fechamento automático ativada. Horario: 07:05."),
                        }));

    // The programmed close: logged as such, settings saved, registration removed.
    s.FormClose();
    EXPECT_EQ(logs(amb).last(), QStringLiteral("Fechamento Automatico: Fechamento do DRAVO por programação."));
    EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE")), 0);
    // The close saves the last programmed time and switch state under QAR_DRAVO_VEXA.
    const IniFile ini = IniFile::carregar(amb.caminhoIni());
    EXPECT_EQ(ini.valor(QStringLiteral("QAR_DRAVO_VEXA"), QStringLiteral("Hora")), QStringLiteral("07"));
    EXPECT_EQ(ini.valor(QStringLiteral("QAR_DRAVO_VEXA"), QStringLiteral("Minuto")), QStringLiteral("05"));
    EXPECT_EQ(ini.valor(QStringLiteral("QAR_DRAVO_VEXA"), QStringLiteral("Botao")), QStringLiteral("1"));
    EXPECT_FALSE(s.FormCloseQuery());  // a second close is refused while closing
}

// Settings written before the start reach the porta, and the active switch is logged. The file
// uses the lowercase key "botao" and is still read as the switch.
TEST(Instancia, ConfiguracaoLocalNaPartidaEFechamentoComum)
{
    DRAVO_EXIGE_BANCOS();
    AmbienteLoja amb;
    amb.semearLoja();
    {
        QFile f(amb.caminhoIni());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[QAR_DRAVO_VEXA]\nHora=22\nMinuto=30\nbotao=1\nIniAutomatico=0\nenviaEmail=1\n");
    }
    PortaGravadora porta;
    Depuracao dep;
    Servico s(porta, dep, amb.opcoes());
    ASSERT_TRUE(s.FormCreate());
    ASSERT_TRUE(porta.local.has_value());
    EXPECT_EQ(porta.local->hora, QStringLiteral("22"));
    EXPECT_TRUE(porta.local->botao);
    EXPECT_TRUE(porta.local->enviaEmail);
    EXPECT_TRUE(logs(amb).contains(QStringLiteral("Dravo: Programação de fechamento automático ativada. Horario: 22:30.")));

    // Another copy's row (registered after this one was judged expired) is not removed at close.
    s.FormClose();
    EXPECT_EQ(logs(amb).last(), QStringLiteral("ONLINE: Fechamento do DRAVO."));
    EXPECT_EQ(amb.contar(amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_INSTANCIA_ONLINE")), 0);

    // The row appears after the close, as another copy would write it, and a later fechamentoDravo
    // must leave it in place.
    registrar(amb, {"CAIXA-outro", "10.9.9.9", "outro", QDateTime::currentDateTime()});
    s.fechamentoDravo();
    EXPECT_EQ(linhaAtual(amb).ip, QStringLiteral("10.9.9.9"));
}

// A changed NUM_CGC leaves the store unidentified. FormCreate then fails, but the connection stays
// open, so the online switch can still be tried.
TEST(Instancia, ChaveOnlineExigeConexao)
{
    DRAVO_EXIGE_BANCOS();
    AmbienteLoja amb;
    amb.semearLoja();
    amb.executar(amb.bo(), QStringLiteral("UPDATE TAB_LOJA SET NUM_CGC = 'outro'"));
    PortaGravadora porta;
    Depuracao dep;
    Servico s(porta, dep, amb.opcoes());
    EXPECT_FALSE(s.FormCreate());  // store not identified: window stays, offline, connected
    // Going online stops the instance timer and going offline restarts it; each call's result
    // follows the requested state.
    EXPECT_TRUE(s.tsOnlineClick(true));
    EXPECT_FALSE(s.timerInstanciaAtivo());
    EXPECT_FALSE(s.tsOnlineClick(false));
    EXPECT_TRUE(s.timerInstanciaAtivo());

    // A Servico that never ran FormCreate has no connection. Going online is refused with one
    // message, and the porta is told false once.
    PortaGravadora porta2;
    Servico semBanco(porta2, dep, amb.opcoes());
    EXPECT_FALSE(semBanco.tsOnlineClick(true));
    EXPECT_EQ(porta2.textosMensagens(), QStringList{QStringLiteral("Não conectado em banco de dados!")});
    EXPECT_EQ(porta2.online, QList<bool>{false});
}
