// The occurrence funnel and the activity log, written to the real back office.

#include "ambiente.h"
#include "porta_gravadora.h"

#include "service/core/depuracao.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::teste;

namespace {

// Seeds the store and builds Servico over a recording port, then runs FormCreate, throwing with
// the port's messages if it fails. It then empties TAB_LOG_ONLINE and the port's lists, so each
// test sees only the rows and records made by its own calls.
struct Iniciado {
    AmbienteLoja amb;
    PortaGravadora porta;
    Depuracao dep;
    // Declared last, so it is built after, and destroyed before, the amb, porta and dep it refers
    // to.
    std::unique_ptr<Servico> s;
    Iniciado()
    {
        amb.semearLoja();
        s = std::make_unique<Servico>(porta, dep, amb.opcoes());
        if (!s->FormCreate())
            throw std::runtime_error(porta.textosMensagens().join(" / ").toStdString());
        amb.executar(amb.bo(), QStringLiteral("DELETE FROM TAB_LOG_ONLINE"));
        porta.ocorrencias.clear();
        porta.atividades.clear();
    }
    RegistroOcorrencias& log() { return s->log(); }
};

// Mirrors the columns of TAB_OCORRENCIA_ONLINE in the order of the SELECT in ocorrencias().
struct Ocorrencia {
    int loja = 0, pdv = 0, cupom = 0, tipo = 0;
    QDate dataCupom;
    QDateTime data;
    QString titulo, excecao, texto, sql;
};

// Returns every occurrence row, ordered by COD_OCORRENCIA. The exec result is not checked, so a
// failing query yields an empty list rather than an error.
QList<Ocorrencia> ocorrencias(AmbienteLoja& amb)
{
    QList<Ocorrencia> l;
    QSqlQuery q(amb.bo());
    q.exec(QStringLiteral("SELECT COD_LOJA, NUM_PDV, NUM_CUPOM_FISCAL, NUM_TIPO, DTA_CUPOM, DTA_OCORRENCIA, DES_TITULO, "
                          "DES_EXCECAO, DES_TEXTO, DES_SQL FROM TAB_OCORRENCIA_ONLINE ORDER BY COD_OCORRENCIA"));
    while (q.next())
        l.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(), q.value(4).toDate(),
                  q.value(5).toDateTime(), q.value(6).toString(), q.value(7).toString(), q.value(8).toString(),
                  q.value(9).toString()});
    return l;
}

// Records each connection check and reconnect call as text. Only the type equal to quedaEm reports
// a lost connection, and the default -1 matches no type.
class SupervisaoGravadora : public SupervisaoConexao {
public:
    bool verificaConexaoBD(int tipo) override
    {
        chamadas << QStringLiteral("verifica %1").arg(tipo);
        return tipo != quedaEm;
    }
    void tentativaReconexaoBD(int tipo) override { chamadas << QStringLiteral("reconecta %1").arg(tipo); }
    QStringList chamadas;
    int quedaEm = -1;
};

}  // namespace

TEST(HandleError, GravaCadaColunaComValoresLigados)
{
    DRAVO_EXIGE_BANCOS();
    Iniciado i;
    // The debug point set here later appears as the prefix of DES_SQL: "Ultimo ponto depuração: 4
    // - 5 - " followed by the SQL.
    i.dep.ModoDepuracao(QStringLiteral("4 - 5"));
    const QDateTime dataProc(QDate(2026, 12, 1), QTime(15, 42, 7));
    const QString aspas = QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"PK_X\" on table \"TAB_X\"\n'O''Brien' ç ã");
    i.log().HandleError(dataProc, 3, 123456, QStringLiteral("ProcessaItens"), QStringLiteral("PROCESSANDO ITENS!"), aspas,
                        QStringLiteral("INSERT INTO X VALUES ('a')"), TipoErroDravo, false);

    const auto l = ocorrencias(i.amb);
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].loja, 1);
    EXPECT_EQ(l[0].pdv, 3);
    EXPECT_EQ(l[0].cupom, 123456);
    EXPECT_EQ(l[0].tipo, 2);
    EXPECT_EQ(l[0].dataCupom, QDate(2026, 12, 1));  // the date part only
    // DTA_OCORRENCIA is the time of writing rather than dataProc. Only the date part of dataProc
    // goes to DTA_CUPOM.
    EXPECT_LE(qAbs(l[0].data.secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_EQ(l[0].titulo, QStringLiteral("ProcessaItens"));
    EXPECT_EQ(l[0].excecao, aspas);                            // the message goes to DES_EXCECAO
    EXPECT_EQ(l[0].texto, QStringLiteral("PROCESSANDO ITENS!"));  // the text to DES_TEXTO
    EXPECT_EQ(l[0].sql, QStringLiteral("Ultimo ponto depuração: 4 - 5 - INSERT INTO X VALUES ('a')"));
    ASSERT_EQ(i.porta.ocorrencias.size(), 1);
    // The port is told about the occurrence and marks it as written. The activity display is
    // refreshed at least once.
    EXPECT_TRUE(i.porta.ocorrencias[0].gravada);
    EXPECT_GE(i.porta.atualizacoesLog, 1);
}

TEST(HandleError, ReciboExistenteNaoGeraLinhaETextosLongosSaoCortados)
{
    DRAVO_EXIGE_BANCOS();
    Iniciado i;
    SupervisaoGravadora sup;
    i.s->definirSupervisao(&sup);
    // A message naming EXC_EXISTE_CUPOM is dropped before anything else happens: no row, no notice
    // to the port, and no connection check even though the check flag is true.
    i.log().HandleError(QDateTime::currentDateTime(), 1, 1, QStringLiteral("t"), QString(),
                        QStringLiteral("Erro : exception 1 - EXC_EXISTE_CUPOM - numero 12"), QString(), 2, true);
    EXPECT_TRUE(ocorrencias(i.amb).isEmpty());
    EXPECT_TRUE(sup.chamadas.isEmpty());  // not even the connection check
    EXPECT_TRUE(i.porta.ocorrencias.isEmpty());

    const QString longo = QString(9000, QLatin1Char('x'));
    // A 300-character title and 9000-character texts are cut to 200, 4000, 4000 and 8000
    // characters. DES_SQL keeps its prefix, so the cut removes the end.
    i.log().HandleError(QDateTime::currentDateTime(), 0, 0, QString(300, QLatin1Char('t')), longo, longo, longo, 1, false);
    const auto l = ocorrencias(i.amb);
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].titulo.size(), 200);
    EXPECT_EQ(l[0].excecao.size(), 4000);
    EXPECT_EQ(l[0].texto.size(), 4000);
    EXPECT_EQ(l[0].sql.size(), 8000);
    EXPECT_TRUE(l[0].sql.startsWith(QStringLiteral("Ultimo ponto depuração: ")));
}

TEST(HandleError, ChecagemDeConexaoSoQuandoPedida)
{
    DRAVO_EXIGE_BANCOS();
    Iniciado i;
    SupervisaoGravadora sup;
    i.s->definirSupervisao(&sup);
    // With the flag off, no check happens. With the flag on, types 0 and 1 are checked in order,
    // and only the failing type 1 is reconnected. Both occurrences are still written.
    i.log().HandleError(QDateTime::currentDateTime(), 0, 0, QStringLiteral("aviso"), QString(), QString(), QString(), 1, false);
    EXPECT_TRUE(sup.chamadas.isEmpty());
    sup.quedaEm = 1;
    i.log().HandleError(QDateTime::currentDateTime(), 0, 0, QStringLiteral("erro"), QString(), QString(), QString(), 2, true);
    EXPECT_EQ(sup.chamadas, (QStringList{QStringLiteral("verifica 0"), QStringLiteral("verifica 1"), QStringLiteral("reconecta 1")}));
    EXPECT_EQ(ocorrencias(i.amb).size(), 2);
}

TEST(HandleError, ConfirmaATransacaoDoChamadorEFalhaSemExcecao)
{
    DRAVO_EXIGE_BANCOS();
    Iniciado i;
    Conexao& gst = i.s->DM.gst();
    {
        // A caller's open transaction is committed together with the occurrence.
        Transacao tr(gst);
        gst.executar(QStringLiteral("INSERT INTO TAB_FERIADO (NUM_DIA, NUM_MES, DES_FERIADO) VALUES (25, 12, 'Natal')"));
        i.log().HandleError(QDateTime::currentDateTime(), 0, 0, QStringLiteral("aviso"), QString(), QString(), QString(), 1, false);
        EXPECT_FALSE(gst.emTransacao());
    }  // the caller's rollback finds nothing left to undo
    EXPECT_EQ(i.amb.contar(i.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_FERIADO")), 1);

    // The back office unreachable: nothing raises, the trace says it, the window is told.
    gst.fechar();
    i.porta.ocorrencias.clear();
    EXPECT_NO_THROW(i.log().HandleError(QDateTime::currentDateTime(), 0, 0, QStringLiteral("perdida"), QString(),
                                        QStringLiteral("texto"), QString(), 1, false));
    EXPECT_EQ(i.dep.ultModoDepuracao(), QStringLiteral("HandleError: Erro no registro de ocorrência"));
    ASSERT_EQ(i.porta.ocorrencias.size(), 1);
    EXPECT_FALSE(i.porta.ocorrencias[0].gravada);
    EXPECT_EQ(i.porta.ocorrencias[0].titulo, QStringLiteral("perdida"));
}

TEST(RegistraLogOnline, OrigemDaMaquinaPorIndice)
{
    DRAVO_EXIGE_BANCOS();
    Iniciado i;
    // The registration row holds another folder than this copy: pIndice 0 takes the row's.
    i.amb.executar(i.amb.bo(), QStringLiteral("UPDATE TAB_INSTANCIA_ONLINE SET DES_PATH_APLICACAO = '/registro/', "
                                              "DES_MAQUINA = 'MAQ-REG', NUM_IP = '10.2.2.2'"));
    const QDateTime mr(QDate(2026, 11, 30), QTime(23, 59));
    // The arguments are index, log type and PDV. Index 0 copies machine, folder and IP from the
    // registration row, while index 1 uses this machine's values. The third call shows that this
    // machine's values stand in once the row is deleted.
    i.log().registraLogOnline(0, 4, 7, QStringLiteral("Reprocessamento"), QStringLiteral("a"), mr);
    i.log().registraLogOnline(1, 5, 0, QStringLiteral("Manutenção"), QStringLiteral("b"), mr);
    i.amb.executar(i.amb.bo(), QStringLiteral("DELETE FROM TAB_INSTANCIA_ONLINE"));
    i.log().registraLogOnline(0, 0, 0, QStringLiteral("Dravo"), QStringLiteral("c"), mr);

    QSqlQuery q(i.amb.bo());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT DES_LOG, COD_LOJA, DES_MAQUINA, DES_PATH_APLICACAO, NUM_IP, NUM_TIPO_LOG, "
                                      "NUM_PDV, DTA_MR, DES_USUARIO FROM TAB_LOG_ONLINE ORDER BY COD_LOG")));
    struct Esperado {
        const char *log, *maquina, *pasta, *ip;
        int tipo, pdv;
        const char* usuario;
    } esperados[] = {
        {"a", "MAQ-REG", "/registro/", "10.2.2.2", 4, 7, "Reprocessamento"},
        {"b", "CAIXA-caixa", "/opt/dravo/", "10.1.1.1", 5, 0, "Manutenção"},
        // No registration row: this machine's values stand in, the row is not lost.
        {"c", "CAIXA-caixa", "/opt/dravo/", "10.1.1.1", 0, 0, "Dravo"},
    };
    for (const auto& e : esperados) {
        ASSERT_TRUE(q.next()) << e.log;
        EXPECT_EQ(q.value(0).toString(), QString::fromUtf8(e.log));
        // Every row carries store 1. DTA_MR is compared by its date part only.
        EXPECT_EQ(q.value(1).toInt(), 1);
        EXPECT_EQ(q.value(2).toString(), QString::fromUtf8(e.maquina));
        EXPECT_EQ(q.value(3).toString(), QString::fromUtf8(e.pasta));
        EXPECT_EQ(q.value(4).toString(), QString::fromUtf8(e.ip));
        EXPECT_EQ(q.value(5).toInt(), e.tipo);
        EXPECT_EQ(q.value(6).toInt(), e.pdv);
        EXPECT_EQ(q.value(7).toDate(), QDate(2026, 11, 30));
        EXPECT_EQ(q.value(8).toString(), QString::fromUtf8(e.usuario));
    }
    EXPECT_FALSE(q.next());
}

TEST(RegistraLogOnline, FalhaViraOcorrenciaComOTerminal)
{
    DRAVO_EXIGE_BANCOS();
    Iniciado i;
    // A NOT NULL column with no default makes the insert fail. The failure must become one
    // occurrence of type 2 that carries PDV 9 from the third argument.
    i.amb.executar(i.amb.bo(), QStringLiteral("ALTER TABLE TAB_LOG_ONLINE ADD OBRIGATORIA INTEGER NOT NULL"));
    i.log().registraLogOnline(1, 0, 9, QStringLiteral("Dravo"), QStringLiteral("x"), QDateTime::currentDateTime());
    const auto l = ocorrencias(i.amb);
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].titulo, QStringLiteral("RegistraLogOnline"));
    EXPECT_EQ(l[0].texto, QStringLiteral("Erro na procedure registraLogOnline"));
    EXPECT_TRUE(l[0].excecao.startsWith(QStringLiteral("Erro : ")));
    EXPECT_EQ(l[0].pdv, 9);
    EXPECT_EQ(l[0].tipo, 2);
}

TEST(PR_InsereLogReproc, TextoPelaTelaDeProcessos)
{
    DRAVO_EXIGE_BANCOS();
    Iniciado i;
    using Aba = EstadoTelaProcessos::Aba;
    EstadoTelaProcessos reproc;
    reproc.aba = Aba::Reprocessamento;
    reproc.de = QDate(2026, 12, 1);
    reproc.ate = QDate(2026, 12, 3);
    reproc.total = true;
    reproc.cupom = true;
    reproc.deletaMapa = true;
    // A copy of reproc with all three options off, which yields "Nenhum" and "Não".
    EstadoTelaProcessos reprocNenhum = reproc;
    reprocNenhum.total = reprocNenhum.cupom = false;
    reprocNenhum.deletaMapa = false;
    EstadoTelaProcessos manut;
    manut.aba = Aba::Manutencao;
    manut.dataManutencao = QDate(2026, 10, 31);
    manut.manFinanceiro = true;
    manut.manSatNfce = true;
    EstadoTelaProcessos outra;

    struct Caso {
        EstadoTelaProcessos tela;
        bool automatico;
        const char* esperado;  // "usuario|tipo|texto", null: no row
    } casos[] = {
        {reproc, false, "Reprocessamento|4|Período: 01/12/2026 a 03/12/2026 | Tipo de Reprocessamento: Total | "
                        "Deleta Mapa: Sim | Deleta Financeiro: Não"},
        {reprocNenhum, false, "Reprocessamento|4|Período: 01/12/2026 a 03/12/2026 | Tipo de Reprocessamento: Nenhum | "
                              "Deleta Mapa: Não | Deleta Financeiro: Não"},
        {manut, false, "Manutenção|5|Data Informada: 31/10/2026 | Tipo de Manutenção: Financeiro"},
        {reproc, true, "Reprocessamento automático|4|descrição do automático"},
        {outra, true, "Reprocessamento automático|4|descrição do automático"},
        {outra, false, nullptr},
    };
    for (const auto& c : casos) {
        // The table is emptied before each case, so the single-row check sees only this call's
        // row.
        i.amb.executar(i.amb.bo(), QStringLiteral("DELETE FROM TAB_LOG_ONLINE"));
        i.s->estado.vbReprocAutomat = c.automatico;
        i.log().PR_InsereLogReproc(QStringLiteral("descrição do automático"), 12, c.tela);
        QSqlQuery q(i.amb.bo());
        q.exec(QStringLiteral("SELECT DES_USUARIO, NUM_TIPO_LOG, DES_LOG, NUM_PDV, DTA_MR FROM TAB_LOG_ONLINE"));
        if (!c.esperado) {
            EXPECT_FALSE(q.next());
            continue;
        }
        ASSERT_TRUE(q.next()) << c.esperado;
        EXPECT_EQ(QStringLiteral("%1|%2|%3").arg(q.value(0).toString()).arg(q.value(1).toInt()).arg(q.value(2).toString()),
                  QString::fromUtf8(c.esperado));
        EXPECT_EQ(q.value(3).toInt(), 12);
        // DTA_MR takes today's date, and the PDV is the 12 that was passed in.
        EXPECT_EQ(q.value(4).toDate(), QDate::currentDate());
    }
}

TEST(Servico, VersaoDoPontoDeVendaEExcecaoNaoTratada)
{
    DRAVO_EXIGE_BANCOS();
    Iniciado i;
    // The seeded pf_loja gives 5000. A NULL version yields 0 through coalesce without an
    // occurrence. Dropping the table yields 0 plus the single RetornaVersaoVexa occurrence.
    EXPECT_EQ(i.s->RetornaVersaoVexa(), 5000);
    i.amb.executar(i.amb.ctl(), QStringLiteral("UPDATE pf_loja SET versao = NULL"));
    EXPECT_EQ(i.s->RetornaVersaoVexa(), 0);
    i.amb.executar(i.amb.ctl(), QStringLiteral("DROP TABLE pf_loja"));
    EXPECT_EQ(i.s->RetornaVersaoVexa(), 0);
    // An unhandled exception is stored as "type Mensagem: message" with type 2.
    i.s->registrarExcecaoNaoTratada(QStringLiteral("std::out_of_range"), QStringLiteral("vector::at"));

    const auto l = ocorrencias(i.amb);
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].titulo, QStringLiteral("RetornaVersaoVexa"));
    EXPECT_EQ(l[0].texto, QStringLiteral("Erro na function RetornaVersaoVexa"));
    EXPECT_TRUE(l[0].excecao.startsWith(QStringLiteral("Erro : ")));
    EXPECT_TRUE(l[0].sql.endsWith(QStringLiteral(" - select coalesce(versao,0) as VERSAO from pf_loja")));
    EXPECT_EQ(l[1].titulo, QStringLiteral("Exceção não tratada"));
    EXPECT_EQ(l[1].texto, QStringLiteral("Registro de exceção fora de bloco protegido"));
    EXPECT_EQ(l[1].excecao, QStringLiteral("std::out_of_range Mensagem: vector::at"));
    EXPECT_EQ(l[1].tipo, 2);
}
