// The sales summary and the terminal detail against real databases: a store carried by
// the service's own cycles, a receipt then taken out of the back office, the detail that
// points at it, its scheduling and the service's cycles that carry it again. Also the
// viewer's rounding, the store matching by CNPJ, and the screens (offscreen): the marks
// of the detail, its filter, and closing it without closing the summary.

#include "../reprocessing/loja_reprocesso.h"
#include "apoio_quadrivo.h"

#include "db/loader/testdb.h"
#include "service/data/conexao.h"
#include "viewer/conexoes_quadrivo.h"
#include "viewer/frm_detalhe_pdv.h"
#include "viewer/frm_principal.h"
#include "viewer/frm_resumo_vendas.h"
#include "viewer/inicio.h"
#include "viewer/trabalhador.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::quadrivo;
using namespace dravo::teste;

namespace {

// A summary or detail row as one text: "day PDV mapaG mapaF itensG itensF finG finF ok|DIF"
// and "receipt itensG itensF finG finF ok|DIF".
QString valores(std::initializer_list<double> v, bool diferenca)
{
    QStringList p;
    for (double x : v)
        p << QString::number(x, 'f', 2);
    p << QLatin1String(diferenca ? "DIF" : "ok");
    return p.join(QLatin1Char(' '));
}
std::string texto(const LinhaResumo& l)
{
    return (l.DATA.toString(Qt::ISODate) + QStringLiteral(" %1 ").arg(l.PDV)
            + valores({l.MAPA_GESTAO, l.MAPA_FRENTE, l.ITENS_GESTAO, l.ITENS_FRENTE, l.FINANC_GESTAO, l.FINANC_FRENTE},
                      l.DIFERENCA))
        .toStdString();
}
std::string texto(const LinhaDetalhe& l)
{
    return (QStringLiteral("%1 ").arg(l.CUPOM)
            + valores({l.ITENS_GESTAO, l.ITENS_FRENTE, l.FINANC_GESTAO, l.FINANC_FRENTE}, l.DIFERENCA))
        .toStdString();
}
template <class T>
std::vector<std::string> textos(const QList<T>& linhas)
{
    std::vector<std::string> r;
    for (const T& l : linhas)
        r.push_back(texto(l));
    return r;
}

// Today's store 1, terminal 1, carried by the service: two sales of 25.00 (items, and
// payments less change), and the terminal's summary map of 50.00 on both sides (the map
// is written as its closing would leave it: read at the point of sale, in TAB_MR).
// With a Firebird point of sale (kind 1) the viewer reads the same day from that
// database instead, kept as that point of sale keeps it (the service still carries the
// sales from its own).
struct LojaComparada {
    LojaReprocesso l;
    Trabalhador trabalhador;
    QuerysFrente querys;
    QString arquivoFrente;

    explicit LojaComparada(int bdFrente = FrenteMySql)
    {
        l.venda(QStringLiteral("000001"));
        l.venda(QStringLiteral("000002"));
        l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO ecf (nroloja, lvretaguarda, Pdv, dataproc, GtInicial, "
                                                   "GtFinal, CancelFinal, DescFinal) VALUES (1, 1, '001', ?, 100000, 105000, 0, 0)"),
                       {l.hoje});
        l.amb.executar(l.amb.bo(), QStringLiteral("INSERT INTO TAB_MR (COD_MR, COD_LOJA, NUM_PDV, DTA_LANCAMENTO, "
                                                  "VAL_VENDA_BRUTA, VAL_CANCELAMTO, VAL_DESCONTOS) VALUES (900, 1, 1, ?, 50, 0, 0)"),
                       {l.hoje});
        l.s->TimerMainTimer();

        if (bdFrente == FrenteFirebird)
            arquivoFrente = frenteFirebird();
        vizirDoQuadrivo(l.amb, bdFrente, [&](VizirRecord& r) {
            if (bdFrente != FrenteFirebird)
                return;
            for (int campo : {44, 60})
                r.definirValor(campo, QStringLiteral("LOCALHOST"));
            for (int campo : {45, 61})
                r.definirValor(campo, arquivoFrente);
            for (int campo : {47, 63})
                r.definirValor(campo, QStringLiteral("SYSDBA"));
            for (int campo : {48, 64})
                r.definirValor(campo, QStringLiteral("masterkey"));
        });
        querys = iniciarQuadrivo(trabalhador, l.amb);
    }

    ~LojaComparada()
    {
        trabalhador.parar();
        if (!arquivoFrente.isEmpty())
            QFile::remove(arquivoFrente);
    }

    // The same day at a Firebird point of sale: the store (its CNPJ written with marks),
    // receipts 1 and 2 (items 20.00 and 5.00; 15.00 by card, 15.00 in cash with 5.00 of
    // change), the day reduction of 50.00, and a cancelled item that must not count.
    QString frenteFirebird()
    {
        const QString arquivo = testdb::uniqueTempPath(QStringLiteral("frente_resumo.fdb"));
        testdb::createFirebirdPosDatabase(arquivo);
        testdb::FirebirdLocation local;
        local.path = arquivo;
        testdb::ScopedConnection carga(testdb::openFirebird(local, testdb::uniqueConnectionName()));
        testdb::runScript(carga.db(), QStringLiteral("INSERT INTO TB_UNIDADE (UNI_ID, UNI_CNPJ, UNI_NOME, UNI_REDUZIDO) "
                                                     "VALUES (1, '11.222.333/0001-81', 'Loja 1 Ltda', 'Loja 1');\n"));
        QSqlQuery q(carga.db());
        q.prepare(QStringLiteral("INSERT INTO TB_PDV_MOVOUTRA (MOV_DT_MOVIMENTO, MOV_LOJA, MOV_ECF, MOV_COO, MOV_SEQUENCIA, "
                                 "MOV_TPO_REGISTRO, MOV_FLAG_C, MOV_TPO_PRODUTO, PRO_ID, MOV_COD_TRIB, MOV_LEG_TRIB, "
                                 "MOV_VLR_TOTAL, MOV_VLR_TROCO) VALUES (?, 1, 1, ?, ?, ?, ?, 'M', ?, 'T', 'Tributado', ?, ?)"));
        const QVariant n;
        const struct {
            int coo, seq;
            const char* tipo;
            QVariant flag, produto, total, troco;
        } registros[] = {
            {1, 1, "01", n, QStringLiteral("A"), 20.00, n}, {1, 2, "01", n, QStringLiteral("B"), 5.00, n},
            {1, 3, "01", QStringLiteral("C"), QStringLiteral("A"), 20.00, n},
            {1, 4, "03", n, n, 15.00, n},                  {1, 5, "03", n, n, 15.00, 5.00},
            {2, 1, "01", n, QStringLiteral("A"), 20.00, n}, {2, 2, "01", n, QStringLiteral("B"), 5.00, n},
            {2, 3, "03", n, n, 15.00, n},                  {2, 4, "03", n, n, 15.00, 5.00},
            {0, 1, "02", n, n, 50.00, n},
        };
        for (const auto& r : registros) {
            for (const QVariant& v : {QVariant(l.hoje), QVariant(r.coo), QVariant(r.seq), QVariant(QLatin1String(r.tipo)),
                                      r.flag, r.produto, r.total, r.troco})
                q.addBindValue(v);
            if (!q.exec())
                throw std::runtime_error(q.lastError().text().toStdString());
        }
        return arquivo;
    }

    LojasCasadas lojas()
    {
        const QuerysFrente q = querys;
        return trabalhador.aguardar([q](Conexoes& c) { return QVariant::fromValue(lerLojasCasadas(c, q)); })
            .valor.value<LojasCasadas>();
    }
    // The summary of yesterday and today; the progress it told is kept in `avisos`.
    QStringList avisos;
    ResultadoResumo resumo()
    {
        const QuerysFrente q = querys;
        const LojasCasadas lj = lojas();
        const QDate dia = l.hoje;
        avisos.clear();
        const Resposta r = trabalhador.aguardar([&, dia](Conexoes& c) {
            return QVariant::fromValue(montarResumo(c, q, lj, dia.addDays(-1), dia, QStringLiteral("1"),
                                                    [this](const QString& texto, int atual, int total) {
                                                        avisos << QStringLiteral("%1 %2/%3").arg(texto).arg(atual).arg(total);
                                                    }));
        });
        EXPECT_TRUE(r.ok()) << r.erro.toStdString();
        return r.valor.value<ResultadoResumo>();
    }
    ResultadoDetalhe detalhe(bool referencia)
    {
        const QuerysFrente q = querys;
        const LojasCasadas lj = lojas();
        const QDate dia = l.hoje;
        const Resposta r = trabalhador.aguardar(
            [=](Conexoes& c) { return QVariant::fromValue(montarDetalhe(c, q, lj, dia, 1, 1, referencia)); });
        EXPECT_TRUE(r.ok()) << r.erro.toStdString();
        return r.valor.value<ResultadoDetalhe>();
    }
    int agendar(const QList<LinhaDetalhe>& linhas)
    {
        const Resposta r = trabalhador.aguardar(
            [linhas](Conexoes& c) { return QVariant(agendarCupons(c.gestao(), linhas, QDateTime::currentDateTime())); });
        if (!r.ok())
            throw std::runtime_error(r.erro.toStdString());
        return r.valor.toInt();
    }
    // Receipt 2 as if it never reached the back office's items and payment lines.
    void tirarCupom2()
    {
        for (const char* sql : {"DELETE FROM TAB_PRODUTO_PDV WHERE NUM_CUPOM_FISCAL = 2",
                                "DELETE FROM TAB_CUPOM_FINALIZADORA WHERE NUM_CUPOM_FISCAL = 2"})
            l.amb.executar(l.amb.bo(), QLatin1String(sql));
    }
};

}  // namespace

// Each total is rounded to the cent with an exact half going to the even cent.
TEST(ResumoVendas, ArredondamentoAoCentavoPar)
{
    const struct {
        double valor;
        long long centavos;
    } casos[] = {{0.125, 12}, {0.375, 38}, {-0.125, -12}, {2.5, 250}, {10.994, 1099}, {10.996, 1100}, {0, 0}};
    for (const auto& c : casos)
        EXPECT_EQ(centavosPar(c.valor), c.centavos) << c.valor;
    // Equal after rounding counts as equal; a cent apart does not.
    LinhaResumo l{QDate(2024, 3, 15), 1, 1, 10.004, 10, 10, 10.001, 10, 9.996, false};
    EXPECT_FALSE(diferencaResumo(l));
    l.FINANC_GESTAO = 10.01;
    EXPECT_TRUE(diferencaResumo(l));
    LinhaDetalhe d{QDate(2024, 3, 15), 1, 1, 7, 5, 5, 5, 5};
    EXPECT_FALSE(diferencaDetalhe(d));
    d.ITENS_GESTAO = 0;
    EXPECT_TRUE(diferencaDetalhe(d));
}

// Stores are the same when their trimmed CNPJ is; a store of one side alone answers 0
// and is not listed; the period's texts fall back to "1".
TEST(ResumoVendas, LojasCasadasPeloCnpj)
{
    LojasCasadas l;
    l.frente = {{1, QStringLiteral("11222333000181")}, {3, QStringLiteral("99888777000100")}, {4, QStringLiteral("55")}};
    l.praxal = {{7, QStringLiteral("55")}, {1, QStringLiteral("11222333000181")}, {9, QStringLiteral("000")}};
    EXPECT_EQ(l.buscaLojaPraxal(1), 1);
    EXPECT_EQ(l.buscaLojaPraxal(4), 7);
    EXPECT_EQ(l.buscaLojaPraxal(3), 0);  // no back-office store with that CNPJ
    EXPECT_EQ(l.buscaLojaPraxal(8), 0);  // no such point-of-sale store
    EXPECT_EQ(l.buscaLojaFrente(7), 4);
    EXPECT_EQ(l.buscaLojaFrente(9), 0);
    EXPECT_EQ(l.lojasListadas(), (QList<int>{1, 7}));
    const TextosLojas t = carregaVariaveisLoja(l, {7, 1});
    EXPECT_EQ(t.vLojas, QStringLiteral("7 , 1"));
    EXPECT_EQ(t.vLojasFrente, QStringLiteral("4 , 1"));
    const TextosLojas s = carregaVariaveisLoja(l, {9});
    EXPECT_EQ(s.vLojas, QStringLiteral("9"));
    EXPECT_EQ(s.vLojasFrente, QStringLiteral("1"));
}

// The whole road, with the point of sale in MariaDB and in Firebird: no difference after
// the service's cycles; a receipt taken out of the back office marks exactly that terminal
// and day, the detail shows that receipt, its request is written once, and the service's
// cycles carry it again.
class ResumoVendasPorFrente : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Frentes, ResumoVendasPorFrente, ::testing::Values(int(FrenteMySql), int(FrenteFirebird)),
                         [](const auto& i) { return i.param == FrenteMySql ? "MySql" : "Firebird"; });

TEST_P(ResumoVendasPorFrente, DiferencaDetalheAgendamentoECicloDoServico)
{
    DRAVO_EXIGE_BANCOS();
    LojaComparada k(GetParam());
    ASSERT_EQ(k.querys.bd, GetParam());
    LojaReprocesso& l = k.l;
    ASSERT_EQ(l.lido(QStringLiteral("000002")), 1) << l.listaTitulos().toStdString();
    const std::string dia = l.hoje.toString(Qt::ISODate).toStdString();

    // The store matched by its CNPJ on both sides.
    EXPECT_EQ(k.lojas().buscaLojaPraxal(1), 1);

    ResultadoResumo r = k.resumo();
    ASSERT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
    EXPECT_EQ(textos(r.linhas), std::vector<std::string>{dia + " 1 50.00 50.00 50.00 50.00 50.00 50.00 ok"});
    // The back office's work table is never left filled.
    EXPECT_EQ(l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TMP_STP_REL_CONF_CAIXA")), 0);

    k.tirarCupom2();
    r = k.resumo();
    EXPECT_EQ(textos(r.linhas), std::vector<std::string>{dia + " 1 50.00 50.00 25.00 50.00 25.00 50.00 DIF"});

    // The detail, in both forms of the back office's payments: receipt 2 alone differs.
    for (bool referencia : {true, false}) {
        SCOPED_TRACE(referencia ? "payment lines" : "receivables and cash");
        const ResultadoDetalhe d = k.detalhe(referencia);
        ASSERT_TRUE(d.erro.isEmpty()) << d.erro.toStdString();
        const std::vector<std::string> esperado{"1 25.00 25.00 25.00 25.00 ok", referencia
                                                                                   ? "2 0.00 25.00 0.00 25.00 DIF"
                                                                                   : "2 0.00 25.00 25.00 25.00 DIF"};
        EXPECT_EQ(textos(d.linhas), esperado);
    }

    // Scheduling: the marked receipt once, with its finance; a second run writes nothing.
    QList<LinhaDetalhe> linhas = k.detalhe(true).linhas;
    ASSERT_EQ(linhas.size(), 2);
    linhas[1].REPROCESSA = linhas[1].DELETA_FINANCEIRO = true;
    EXPECT_EQ(k.agendar(linhas), 1);
    EXPECT_EQ(k.agendar(linhas), 0);
    EXPECT_EQ(l.amb.valor(l.amb.bo(), QStringLiteral("SELECT NUM_CUPOM || '|' || NUM_PDV || '|' || COD_LOJA || '|' || "
                                                     "TIPO_REPROC || '|' || FLG_CONCLUIDO || '|' || "
                                                     "IIF(DTA_CUPOM = ?, 'hoje', 'erro') || '|' || "
                                                     "IIF(DTA_INCLUSAO IS NULL, 'sem', 'com') FROM TAB_FRENTE_REPROC"),
                          {l.hoje})
                  .toString(),
              QStringLiteral("2|1|1|1|N|hoje|com"));

    // The service carries the request out (the receipt is undone and read again).
    for (int i = 0; i < 3 && k.resumo().linhas.value(0).DIFERENCA; ++i)
        l.s->TimerMainTimer();
    EXPECT_EQ(textos(k.resumo().linhas), std::vector<std::string>{dia + " 1 50.00 50.00 50.00 50.00 50.00 50.00 ok"})
        << l.listaTitulos().toStdString();
    EXPECT_EQ(l.amb.contar(l.amb.bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_FRENTE_REPROC WHERE FLG_CONCLUIDO = 'N'")), 0);
}

// The screens, offscreen: the summary through the main window's tab, its filter, the
// detail opened from a row (modal, searched at once), its marks and their buttons,
// scheduling, and closing the detail leaves the summary's tab and rows.
TEST(ResumoVendas, TelasResumoEDetalhe)
{
    DRAVO_EXIGE_BANCOS();
    LojaComparada k;
    k.tirarCupom2();
    // Terminal 2 with a sale that reached both sides alike (its map too).
    LojaReprocesso& l = k.l;
    const auto janela = janelaQuadrivo(k.trabalhador, FrenteMySql, k.querys);
    FrmPrincipal& principal = *janela;
    principal.PR_AbreForm(QStringLiteral("btnResumo"), QStringLiteral("Resumo de Vendas"),
                          QStringLiteral("TfrmResumoVendas"));
    auto* resumo = principal.findChild<TfrmResumoVendas*>();
    ASSERT_NE(resumo, nullptr);
    ASSERT_EQ(resumo->ClbLojas->count(), 1);
    EXPECT_EQ(resumo->ClbLojas->item(0)->text(), QStringLiteral("1"));
    EXPECT_FALSE(resumo->ckbDiferenca->isVisibleTo(resumo));

    // Nothing ticked: its one message, no search.
    resumo->spbtnPesquisar->click();
    EXPECT_TRUE(resumo->MTDados().isEmpty());
    ASSERT_TRUE(resumo->marcarLoja(1));
    resumo->CPInicio->setDate(l.hoje);
    QSignalSpy progresso(&k.trabalhador, &Trabalhador::progresso);
    resumo->spbtnPesquisar->click();
    ASSERT_EQ(resumo->MTDados().size(), 1);
    // The search told its day in the bottom line, which is hidden again once it ended.
    ASSERT_EQ(progresso.size(), 1);
    EXPECT_EQ(progresso.at(0).at(0).toString(), textoProgressoResumo(l.hoje, 1));
    EXPECT_EQ(principal.findChild<QLabel*>(QStringLiteral("lblProgresso"))->text(), textoProgressoResumo(l.hoje, 1));
    EXPECT_FALSE(principal.findChild<QLabel*>(QStringLiteral("lblProgresso"))->isVisibleTo(&principal));
    EXPECT_FALSE(principal.findChild<QProgressBar*>(QStringLiteral("pbProgresso"))->isVisibleTo(&principal));
    EXPECT_TRUE(resumo->MTDados()[0].DIFERENCA);
    EXPECT_TRUE(resumo->ckbDiferenca->isVisibleTo(resumo));
    EXPECT_EQ(resumo->grdDados->item(0, 3)->background().color(), QColor(Qt::yellow));
    resumo->ckbDiferenca->setChecked(true);
    EXPECT_EQ(resumo->grdDados->rowCount(), 1);  // the different row stays under the filter
    // With DRAVO_CAPTURAS set, the screens are saved there as pictures.
    const auto capturar = [](QWidget& w, const char* arquivo) {
        const QString pasta = qEnvironmentVariable("DRAVO_CAPTURAS");
        if (pasta.isEmpty())
            return;
        w.show();
        QCoreApplication::processEvents();
        QDir().mkpath(pasta);
        w.grab().save(QDir(pasta).filePath(QLatin1String(arquivo)));
    };
    principal.resize(1100, 420);
    capturar(principal, "quadrivo-resumo.png");

    TFrmDetalhePDV* detalhe = resumo->abrirDetalhe(0);
    ASSERT_NE(detalhe, nullptr);
    QPointer<TFrmDetalhePDV> vivo(detalhe);
    QSignalSpy pesquisou(detalhe, &TFrmDetalhePDV::pesquisaConcluida);
    ASSERT_TRUE(pesquisou.wait(20000));
    EXPECT_TRUE(detalhe->isModal());
    EXPECT_TRUE(detalhe->ckbDiferenca->isChecked());
    ASSERT_EQ(detalhe->MTDados().size(), 2);
    // Under the filter only receipt 2, with the marks shown.
    ASSERT_EQ(detalhe->visiveis(), QList<int>{1});
    EXPECT_EQ(detalhe->grdDados->rowCount(), 1);
    EXPECT_FALSE(detalhe->grdDados->isColumnHidden(TFrmDetalhePDV::kColReprocessa));
    EXPECT_TRUE(detalhe->spbtnReprocessar->isVisibleTo(detalhe));
    capturar(*detalhe, "quadrivo-detalhe.png");

    // The marks' state machine: (action) -> REPROCESSA, DELETA_FINANCEIRO, both captions.
    using Acao = std::function<void()>;
    const struct {
        const char* nome;
        Acao acao;
        bool reprocessa, deleta;
        QString botao1, botao2;
    } passos[] = {
        {"marcar todos", [&] { detalhe->spbtnMtodos->click(); }, true, false, kDesmarcarTodos, kMarcarTodos},
        {"desmarcar todos", [&] { detalhe->spbtnMtodos->click(); }, false, false, kMarcarTodos, kMarcarTodos},
        {"deleta todos", [&] { detalhe->spbtnDeletaFinanc->click(); }, true, true, kDesmarcarTodos, kDesmarcarTodos},
        {"tira o deleta", [&] { detalhe->spbtnDeletaFinanc->click(); }, true, false, kDesmarcarTodos, kMarcarTodos},
        {"desmarca tudo", [&] { detalhe->spbtnMtodos->click(); }, false, false, kMarcarTodos, kMarcarTodos},
        {"clique em reprocessar", [&] { detalhe->alternarReprocessa(1); }, true, false, kMarcarTodos, kMarcarTodos},
        {"clique de novo", [&] { detalhe->alternarReprocessa(1); }, false, false, kMarcarTodos, kMarcarTodos},
        {"clique em deleta", [&] { detalhe->alternarDeletaFinanceiro(1); }, true, true, kMarcarTodos, kMarcarTodos},
        {"deleta de novo", [&] { detalhe->alternarDeletaFinanceiro(1); }, true, false, kMarcarTodos, kMarcarTodos},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.nome);
        p.acao();
        EXPECT_EQ(detalhe->MTDados()[1].REPROCESSA, p.reprocessa);
        EXPECT_EQ(detalhe->MTDados()[1].DELETA_FINANCEIRO, p.deleta);
        EXPECT_FALSE(detalhe->MTDados()[0].REPROCESSA);  // hidden by the filter: never marked
        EXPECT_EQ(detalhe->spbtnMtodos->text(), p.botao1);
        EXPECT_EQ(detalhe->spbtnDeletaFinanc->text(), p.botao2);
    }
    // The check box is drawn from the mark.
    EXPECT_EQ(detalhe->grdDados->item(0, TFrmDetalhePDV::kColReprocessa)->data(Qt::CheckStateRole).toInt(), Qt::Checked);

    // Scheduling (the question answered yes): receipt 2 only, receipt only.
    detalhe->confirmarReprocesso = [] { return true; };
    QSignalSpy agendou(detalhe, &TFrmDetalhePDV::agendamentoConcluido);
    detalhe->spbtnReprocessar->click();
    ASSERT_EQ(agendou.size(), 1);
    EXPECT_EQ(agendou.at(0).at(0).toInt(), 1);
    EXPECT_EQ(l.amb.valor(l.amb.bo(), QStringLiteral("SELECT NUM_CUPOM || '|' || TIPO_REPROC FROM TAB_FRENTE_REPROC"))
                  .toString(),
              QStringLiteral("2|0"));
    // Unticking the filter hides the marks and "Reprocessar".
    detalhe->ckbDiferenca->setChecked(false);
    EXPECT_EQ(detalhe->grdDados->rowCount(), 2);
    EXPECT_TRUE(detalhe->grdDados->isColumnHidden(TFrmDetalhePDV::kColDeleta));
    EXPECT_FALSE(detalhe->spbtnReprocessar->isVisibleTo(detalhe));

    // Closing the detail closes only the detail.
    const int abas = principal.pcTelas()->count();
    detalhe->btnFechar->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vivo.isNull());
    EXPECT_EQ(principal.pcTelas()->count(), abas);
    EXPECT_EQ(resumo->MTDados().size(), 1);
}

// A failing back office keeps the rows built before the failure and says why.
TEST(ResumoVendas, FalhaNoMeioGuardaAsLinhasAnteriores)
{
    DRAVO_EXIGE_BANCOS();
    LojaComparada k;
    // A second day of the same terminal, whose back-office figures cannot be read.
    LojaReprocesso& l = k.l;
    const QDate ontem = l.hoje.addDays(-1);
    l.amb.executar(l.amb.mov(), QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom, tipooperacao, cupcancel, "
                                               "FlagFimCupom, lvretaguarda) VALUES (1, '001', ?, '000009', 1, 0, 1, 1)"),
                   {ontem});
    // The routine refuses the day of today only (ontem comes first and is built).
    l.amb.executar(l.amb.bo(), QStringLiteral("CREATE EXCEPTION TST_VIEWER_FALHA 'dia recusado'"));
    l.amb.executar(l.amb.bo(), QStringLiteral(
        "CREATE TRIGGER TST_VIEWER_TMP FOR TMP_STP_REL_CONF_CAIXA BEFORE INSERT AS BEGIN "
        "IF (NEW.DTA_MOV = CURRENT_DATE) THEN EXCEPTION TST_VIEWER_FALHA; END"));
    const ResultadoResumo r = k.resumo();
    EXPECT_TRUE(r.erro.contains(QStringLiteral("dia recusado"))) << r.erro.toStdString();
    ASSERT_EQ(r.linhas.size(), 1);
    EXPECT_EQ(r.linhas[0].DATA, ontem);
    // Each day told before it was read, out of the two there were.
    EXPECT_EQ(k.avisos, (QStringList{textoProgressoResumo(ontem, 1) + QStringLiteral(" 1/2"),
                                     textoProgressoResumo(l.hoje, 1) + QStringLiteral(" 2/2")}));
    EXPECT_EQ(textoProgressoResumo(QDate(2026, 3, 5), 12), QStringLiteral("Pesquisando 05/03/2026, loja 12"));
}
