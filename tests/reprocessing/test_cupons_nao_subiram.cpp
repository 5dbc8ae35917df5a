// Receipts that did not arrive (a sequence row, no item): which ones are found, how they
// are reset on both sides or left as they were, and the daily sweep that looks for them
// over the last ten days once a day, through real cycles.

#include "loja_reprocesso.h"

#include "service/reprocessing/reprocessos.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>

using namespace dravo;
using namespace dravo::teste;

namespace {

QString dia(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

QString linhaAuditoria(const QDate& d, int cupom)
{
    return QStringLiteral("Reprocessamento automático: Dados do cupom - Data:  %1 | Cupom: %2 | PDV: 1 | Reprocesso de "
                          "cupons que não subiram.")
        .arg(dia(d))
        .arg(cupom);
}

// The status labels of the sweep, one per day walked.
QStringList diasVarridos(const PortaGravadora& porta)
{
    QStringList l;
    for (const QString& t : porta.informacoes)
        if (t.startsWith(QStringLiteral("Processando Cupons que Não Subiram dos últimos 10 dias. Data Atual : ")))
            l << t.section(QStringLiteral(" : "), 1);
    return l;
}

int marcadores(LojaOnline& l)
{
    return l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_LOG_ONLINE WHERE NUM_TIPO_LOG = 2 AND COD_LOJA = 1 "
                                                   "AND DTA_MR = ? AND DES_USUARIO = 'Rep. Automatico' AND DES_LOG = "
                                                   "'Reprocesso automático de mapa e cupons que nao subiram no periodo de 10 "
                                                   "dias realizado.'"),
                        {l.hoje});
}

// A programmed refusal of the back office's stand-ins (COD_EAN narrows it to a value).
void recusar(LojaOnline& l, const QString& tabela, const QVariant& valor)
{
    l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TST_FALHA_PROGRAMADA (NOM_TABELA, TIPO_FALHA, COD_EAN) VALUES (?, 'ERRO', ?)"),
                   {tabela, valor});
}

}  // namespace

TEST(CuponsNaoSubiram, TabelaDeCasos)
{
    DRAVO_EXIGE_BANCOS();
    const struct Caso {
        const char* nome;
        int cupom;
        bool itens = false;
        QList<int> tesouraria = {};  // COD_TIPO of its treasury movements
        const char* cancelado = "N";
        int diasAtras = 0;
        int loja = 1;                // back-office store of the sequence row
        bool noFrente = true;        // the point of sale has the receipt
        int lido = 1;
        bool tratado = false;
    } casos[] = {
        {.nome = "sem itens nem tesouraria", .cupom = 1, .tratado = true},
        {.nome = "com itens", .cupom = 2, .itens = true},
        {.nome = "cancelado", .cupom = 3, .cancelado = "S"},
        {.nome = "tesouraria de venda", .cupom = 4, .tesouraria = {3}, .tratado = true},
        {.nome = "tesouraria de outro tipo", .cupom = 5, .tesouraria = {11}},
        {.nome = "duas tesourarias de venda", .cupom = 6, .tesouraria = {3, 3}, .tratado = true},
        {.nome = "venda e outro tipo", .cupom = 7, .tesouraria = {3, 11}, .tratado = true},
        {.nome = "outra data", .cupom = 8, .diasAtras = 1},
        {.nome = "outra loja", .cupom = 9, .loja = 2},
        {.nome = "ausente no frente", .cupom = 10, .noFrente = false},
        {.nome = "já não lido no frente", .cupom = 11, .lido = 0, .tratado = true},
    };
    // The point-of-sale store numbered as the back office's, and numbered otherwise.
    for (const int frente : {1, 7}) {
        SCOPED_TRACE(frente);
        LojaReprocesso l(OpcoesLojaOnline{.nrolojaFrente = frente});
        const int outraFrente = frente == 1 ? 7 : 1;
        for (const Caso& c : casos) {
            const QDate d = l.hoje.addDays(-c.diasAtras);
            l.sequencia(c.cupom, d, c.cancelado, c.loja);
            if (c.noFrente)
                l.cupomLido(frente, c.cupom, d, c.lido);
            // The same receipt of another point-of-sale store is never touched.
            l.cupomLido(outraFrente, c.cupom, d);
            if (c.itens)
                l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, NUM_PDV, DTA_SAIDA, "
                                                          "NUM_CUPOM_FISCAL, COD_EAN, QTD_TOTAL_PRODUTO, NUM_SEQ_ITEM) "
                                                          "VALUES (1, 1, ?, ?, ?, 1, 1)"),
                               {d, c.cupom, kEanA});
            int seq = 0;
            for (int tipo : c.tesouraria)
                l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_CAIXA_MOV_TEMP (COD_LOJA, COD_CAIXA, DTA_MOV, COD_TIPO, "
                                                          "NUM_CUPOM_FISCAL, NUM_SEQ, COD_ENTIDADE, VALOR_MOV) "
                                                          "VALUES (1, 1, ?, ?, ?, ?, 1, 10)"),
                               {d, tipo, c.cupom, ++seq});
        }

        l.s->estado.vbReprocAutomat = true;  // as the daily sweep runs it
        EXPECT_TRUE(PR_Reproc_Cupom_Nao_Subiu(*l.s, l.hoje));
        EXPECT_TRUE(l.s->estado.vbReprocAutomat) << "left to whoever set it";

        QStringList auditadas;
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            const QDate d = l.hoje.addDays(-c.diasAtras);
            EXPECT_EQ(l.sequencias(c.cupom, d), c.tratado ? 0 : 1);
            if (c.noFrente) {
                EXPECT_EQ(l.lidoEm(frente, c.cupom, d), c.tratado ? 0 : c.lido);
            }
            EXPECT_EQ(l.lidoEm(outraFrente, c.cupom, d), 1);
            if (c.tratado)
                auditadas << linhaAuditoria(d, c.cupom);
        }
        EXPECT_EQ(l.auditoria().join(QLatin1Char('\n')).toStdString(), auditadas.join(QLatin1Char('\n')).toStdString());
        // The receipt missing at the point of sale keeps its sequence row, with a warning.
        ASSERT_EQ(l.porta.ocorrencias.size(), 1) << l.listaTitulos().toStdString();
        const OcorrenciaInfo& aviso = l.porta.ocorrencias.first();
        EXPECT_EQ(aviso.titulo, QStringLiteral("Reprocesso de cupons que não subiram"));
        EXPECT_EQ(aviso.tipo, int(TipoAvisoDravo));
        EXPECT_EQ(aviso.cupom, 10);
    }
}

TEST(CuponsNaoSubiram, FalhaDeUmLadoNaoMexeNoOutro)
{
    DRAVO_EXIGE_BANCOS();
    const struct {
        const char* nome;
        bool retaguarda;  // the removal of the sequence row refused, else the point-of-sale update
    } casos[] = {{"recusa da retaguarda", true}, {"recusa do frente", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        LojaReprocesso l;
        l.sequencia(12, l.hoje);
        l.cupomLido(1, 12, l.hoje);
        if (c.retaguarda) {
            recusar(l, QStringLiteral("DELETE TAB_SEQ_CUPOM"), 12);
        } else {
            l.amb.executar(l.amb.mov(), QStringLiteral("CREATE TRIGGER tst_recusa_cupom BEFORE UPDATE ON cupom FOR EACH ROW "
                                                       "BEGIN IF NEW.nrocupom = '000012' THEN SIGNAL SQLSTATE '45000' SET "
                                                       "MESSAGE_TEXT = 'recusa de teste'; END IF; END"));
        }
        l.s->estado.vbReprocAutomat = true;
        EXPECT_FALSE(PR_Reproc_Cupom_Nao_Subiu(*l.s, l.hoje));
        EXPECT_EQ(l.sequencias(12, l.hoje), 1);
        EXPECT_EQ(l.lidoEm(1, 12, l.hoje), 1);
        EXPECT_TRUE(l.auditoria().isEmpty());
        ASSERT_EQ(l.porta.ocorrencias.size(), 1) << l.listaTitulos().toStdString();
        const OcorrenciaInfo& erro = l.porta.ocorrencias.first();
        EXPECT_EQ(erro.titulo, QStringLiteral("1 - Erro no Reprocesso Automático de Cupom que não foi processado."));
        EXPECT_EQ(erro.texto, QStringLiteral("1 - Cupom Não Processado"));
        EXPECT_TRUE(erro.excecao.startsWith(QStringLiteral("1 - Erro : "))) << erro.excecao.toStdString();
        EXPECT_EQ(erro.cupom, 12);
        EXPECT_EQ(erro.pdv, 1);
    }
}

TEST(VarreduraDiaria, DezDiasUmaVezPorDiaECupomSobeDeNovo)
{
    DRAVO_EXIGE_BANCOS();
    LojaReprocesso l;
    // Receipts left without items, 11 and 10 days ago, 5 days ago, today and tomorrow.
    // Today's has its items at the point of sale: they never reached the back office.
    const struct {
        int cupom;
        int dias;
    } perdidos[] = {{11, -11}, {10, -10}, {5, -5}, {21, 1}};
    for (const auto& p : perdidos) {
        l.sequencia(p.cupom, l.hoje.addDays(p.dias));
        l.cupomLido(1, p.cupom, l.hoje.addDays(p.dias));
    }
    l.cupom(QStringLiteral("000001"));
    l.item(QStringLiteral("000001"), 1, kEanA, 2, 20, "1");
    l.itemB(QStringLiteral("000001"));
    l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE cupom SET lvretaguarda = 1 WHERE nrocupom = '000001'"));
    l.sequencia(1, l.hoje);

    l.s->TimerMainTimer();
    QStringList esperados;
    for (int i = -10; i <= 0; ++i)
        esperados << dia(l.hoje.addDays(i));
    EXPECT_EQ(diasVarridos(l.porta), esperados);
    EXPECT_EQ(l.auditoria(), (QStringList{linhaAuditoria(l.hoje.addDays(-10), 10), linhaAuditoria(l.hoje.addDays(-5), 5),
                                          linhaAuditoria(l.hoje, 1)}));
    EXPECT_EQ(marcadores(l), 1);
    EXPECT_EQ(l.porta.chaveHabilitada, (QList<bool>{false, true}));
    EXPECT_FALSE(l.s->estado.vbReprocAutomat);
    // Outside the ten days: untouched.
    for (const auto& p : {perdidos[0], perdidos[3]}) {
        EXPECT_EQ(l.sequencias(p.cupom, l.hoje.addDays(p.dias)), 1);
        EXPECT_EQ(l.lidoEm(1, p.cupom, l.hoje.addDays(p.dias)), 1);
    }
    // Today's receipt was carried again by the same cycle's reading, with its items.
    EXPECT_EQ(l.lido(QStringLiteral("000001")), 1);
    EXPECT_EQ(l.sequencias(1, l.hoje), 1);
    EXPECT_EQ(l.itens(1), 2);
    EXPECT_DOUBLE_EQ(l.estoque(kEanA), -2);
    EXPECT_DOUBLE_EQ(l.estoque(kEanB), -1);
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();

    // Another receipt goes missing today: neither a later cycle nor a new start of the
    // service on the same day sweeps again.
    l.sequencia(30, l.hoje);
    l.cupomLido(1, 30, l.hoje);
    l.s->TimerMainTimer();
    EXPECT_EQ(diasVarridos(l.porta).size(), 11);
    l.s->tsOnlineClick(false);
    l.s->FormClose();
    l.ext.reset();
    l.s.reset();
    l.s = std::make_unique<Servico>(l.porta, l.dep, l.amb.opcoes());
    l.ext = std::make_unique<ExtensoesCiclo>(*l.s);
    l.s->definirExtensoes(l.ext.get());
    ASSERT_TRUE(l.s->FormCreate());
    l.s->tsOnlineClick(true);
    l.s->TimerMainTimer();
    EXPECT_EQ(diasVarridos(l.porta).size(), 11);
    EXPECT_EQ(l.sequencias(30, l.hoje), 1);
    EXPECT_EQ(l.lidoEm(1, 30, l.hoje), 1);
    EXPECT_EQ(marcadores(l), 1);
    EXPECT_EQ(l.auditoria().size(), 3);
    EXPECT_TRUE(l.titulos().isEmpty()) << l.listaTitulos().toStdString();
}

TEST(VarreduraDiaria, RegraDeComercioMarcadorRecusadoEFalhaNumCupom)
{
    DRAVO_EXIGE_BANCOS();
    // The company rule in force (the orders piece answers it).
    struct ComRegra : PedidosCupom {
        bool regraEcommerce(Contexto&) override { return true; }
    };
    const struct {
        const char* nome;
        std::function<void(LojaReprocesso&, ComRegra&)> preparar;
        bool varre;
        int marcadores;
        bool tratado;  // the missing receipt reset
        QStringList titulos;
    } casos[] = {
        {"regra de comércio eletrônico", [](LojaReprocesso& l, ComRegra& r) { l.s->definirPedidos(&r); }, false, 0, false, {}},
        // The day's marker cannot be written: the sweep is not repeated by this process.
        {"marcador recusado", [](LojaReprocesso& l, ComRegra&) { recusar(l, QStringLiteral("TAB_LOG_ONLINE"), 2); }, true, 0, true,
         {QStringLiteral("RegistraLogOnline")}},
        // One receipt's reset fails: recorded, the switch unlocked, the audit flag dropped.
        {"falha num cupom", [](LojaReprocesso& l, ComRegra&) { recusar(l, QStringLiteral("DELETE TAB_SEQ_CUPOM"), 40); }, true, 1,
         false, {QStringLiteral("1 - Erro no Reprocesso Automático de Cupom que não foi processado.")}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        LojaReprocesso l;
        ComRegra regra;
        const QDate ontem = l.hoje.addDays(-1);
        l.sequencia(40, ontem);
        l.cupomLido(1, 40, ontem);
        c.preparar(l, regra);
        l.s->TimerMainTimer();
        l.s->TimerMainTimer();
        EXPECT_EQ(diasVarridos(l.porta).size(), c.varre ? 11 : 0);
        EXPECT_EQ(marcadores(l), c.marcadores);
        // A receipt reset is carried again by the same cycle's reading: its audit line tells.
        EXPECT_EQ(l.auditoria(), c.tratado ? QStringList{linhaAuditoria(ontem, 40)} : QStringList{});
        if (!c.tratado) {
            EXPECT_EQ(l.sequencias(40, ontem), 1);
            EXPECT_EQ(l.lidoEm(1, 40, ontem), 1);
        }
        EXPECT_EQ(l.porta.chaveHabilitada, c.varre ? (QList<bool>{false, true}) : QList<bool>{});
        EXPECT_FALSE(l.s->estado.vbReprocAutomat);
        EXPECT_EQ(l.listaTitulos().toStdString(), c.titulos.join(QStringLiteral(" / ")).toStdString());
        l.s->definirPedidos(nullptr);
    }
}
