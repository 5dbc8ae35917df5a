// The tax totals against real databases: a day carried by the service's own cycles shows
// the same totals per tax code on both sides, and a back-office binding that points a
// point-of-sale code at another rate shows in its rate line; items without a tax code and
// negative item lines at the point of sale; the back office's descriptions per situation
// and what it leaves out; a store without a point-of-sale match. The screen (offscreen):
// its groups and grids, the halves kept on resizing, and failures shown by the viewer's
// handler of unhandled errors while the window goes on.

#include "apoio_quadrivo.h"
#include "../reprocessing/loja_reprocesso.h"

#include "viewer/aplicacao_quadrivo.h"
#include "viewer/conexoes_quadrivo.h"
#include "viewer/frm_principal.h"
#include "viewer/frm_total_trib.h"
#include "viewer/inicio.h"
#include "viewer/trabalhador.h"

#include "common/ui/fila_mensagens.h"
#include "service/data/erros.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::quadrivo;
using namespace dravo::teste;

namespace {

using Linhas = std::vector<std::string>;

Linhas gestao(const ResultadoTotalTrib& r)
{
    Linhas l;
    for (const LinhaTotTrib& x : r.gestao)
        l.push_back((x.DES_TRIBUTACAO + QLatin1Char('=') + textoValor(x.VAL_TOTAL_PRODUTO_FISC)).toStdString());
    return l;
}
Linhas frente(const ResultadoTotalTrib& r)
{
    Linhas l;
    for (const LinhaTribFrente& x : r.frente)
        l.push_back((x.DESCRICAO + QLatin1Char('=') + textoValor(x.VAL_TRIB)).toStdString());
    return l;
}
Linhas semTributacao(const ResultadoTotalTrib& r)
{
    Linhas l;
    for (double v : r.semTributacao)
        l.push_back(textoValor(v).toStdString());
    return l;
}
Linhas negativos(const ResultadoTotalTrib& r)
{
    Linhas l;
    for (const LinhaItemNegativo& x : r.negativos)
        l.push_back((x.CUPOM + QLatin1Char(' ') + x.EAN + QLatin1Char('=') + textoValor(x.VAL_VENDA)).toStdString());
    return l;
}
// A grid's rows, the cells joined with "=" (as above).
Linhas celulas(const QTableWidget* g)
{
    Linhas l;
    for (int row = 0; row < g->rowCount(); ++row) {
        QStringList c;
        for (int col = 0; col < g->columnCount(); ++col)
            c << (g->item(row, col) ? g->item(row, col)->text() : QString());
        l.push_back(c.join(QLatin1Char('=')).toStdString());
    }
    return l;
}
QStringList titulos(const QTableWidget* g)
{
    QStringList t;
    for (int col = 0; col < g->columnCount(); ++col)
        t << g->horizontalHeaderItem(col)->text();
    return t;
}
double soma(const ResultadoTotalTrib& r, bool deGestao)
{
    double s = 0;
    if (deGestao)
        for (const LinhaTotTrib& x : r.gestao)
            s += x.VAL_TOTAL_PRODUTO_FISC;
    else
        for (const LinhaTribFrente& x : r.frente)
            s += x.VAL_TRIB;
    return s;
}

// Receipt 3 of today: item A taxed 18 % (20.00), item C without a tax code at the point
// of sale (4.00) and item B exempt taken back (-2.00); 22.00 in cash.
void cupomComSemTributacaoENegativo(LojaReprocesso& l)
{
    const QString n = QStringLiteral("000003");
    l.cupom(n);
    l.totalCupom(n, 22);
    l.item(n, 1, kEanA, 2, 20, "1");
    l.item(n, 2, kEanC, 1, 4, "1");
    l.amb.executar(l.amb.mov(), QStringLiteral("UPDATE itens SET tributaca = NULL WHERE nrocupom = ? AND item = 2"), {n});
    l.item(n, 3, kEanB, 1, -2, "I");
    l.fpagtoCupom(n, 1, 1, 22);
}

// Store 1 (taxed "1" -> 18 %, "I" exempt, "F" substitution bound in the back office),
// whose day `dia` builds, carried by one cycle of the service; then the viewer started
// on the store's folder, point of sale in MariaDB.
struct LojaTributada {
    LojaReprocesso l;
    Trabalhador trabalhador;
    QuerysFrente querys;

    explicit LojaTributada(const std::function<void(LojaReprocesso&)>& dia = {})
    {
        if (dia) {
            dia(l);
            l.s->TimerMainTimer();
        }
        vizirDoQuadrivo(l.amb);
        querys = iniciarQuadrivo(trabalhador, l.amb);
    }
    ~LojaTributada() { trabalhador.parar(); }

    // The search of a back-office store, terminal and day, as the screen runs it.
    ResultadoTotalTrib total(int loja, int pdv, const QDate& dia)
    {
        const QuerysFrente q = querys;
        const Resposta r = trabalhador.aguardar([=](Conexoes& c) {
            return QVariant::fromValue(montarTotalTrib(c, q, lerLojasCasadas(c, q), loja, pdv, dia));
        });
        EXPECT_TRUE(r.ok()) << r.erro.toStdString();
        return r.valor.value<ResultadoTotalTrib>();
    }
};

void duasVendas(LojaReprocesso& l)
{
    l.venda(QStringLiteral("000001"));
    l.venda(QStringLiteral("000002"));
}

}  // namespace

// The description of each back-office situation, and the typed numbers.
TEST(TotalTributacao, DescricaoDaSituacaoENumerosDigitados)
{
    const struct {
        const char* situacao;
        double aliquota;
        QString descricao;
    } casos[] = {
        {"F", 0, QStringLiteral("Substituição")},
        {"I", 0, QStringLiteral("Isento")},
        {"N", 0, QStringLiteral("Não Tributado")},
        {"T", 18, QStringLiteral("18.00% Tributado")},
        {"T", 12.5, QStringLiteral("12.50% Tributado")},
        {"T", 0, QStringLiteral("0.00% Tributado")},
        {"T ", 7, QStringLiteral("7.00% Tributado")},  // a padded situation is the same
        {"E", 18, QStringLiteral("Tributação Desconhecida")},
        {"t", 18, QStringLiteral("Tributação Desconhecida")},
        {"FF", 0, QStringLiteral("Tributação Desconhecida")},
        {"", 0, QStringLiteral("Tributação Desconhecida")},
    };
    for (const auto& c : casos)
        EXPECT_EQ(descricaoTributacao(QLatin1String(c.situacao), c.aliquota), c.descricao) << c.situacao;

    EXPECT_EQ(inteiroDigitado(QStringLiteral("12")), 12);
    EXPECT_EQ(inteiroDigitado(QStringLiteral(" 7 ")), 7);
    for (const char* t : {"1a", "", " ", "1.5", "1,000", "99999999999"}) {
        try {
            inteiroDigitado(QLatin1String(t));
            ADD_FAILURE() << "accepted: " << t;
        } catch (const ErroDravo& e) {
            EXPECT_EQ(e.mensagem(), QStringLiteral("'%1' não é um número inteiro válido").arg(QLatin1String(t)));
        }
    }
}

// A day carried by the service's cycles: the same totals per tax code on both sides.
// Then the back office's record bound to the point of sale's code "1" is given another
// rate: its items show under that rate, while the point of sale still groups them under
// its code.
TEST(TotalTributacao, DiaCarregadoIgualNosDoisLadosEVinculoDivergente)
{
    DRAVO_EXIGE_BANCOS();
    LojaTributada k(duasVendas);
    ASSERT_EQ(k.l.lido(QStringLiteral("000002")), 1) << k.l.listaTitulos().toStdString();

    ResultadoTotalTrib r = k.total(1, 1, k.l.hoje);
    ASSERT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
    EXPECT_EQ(r.abertas, 4);
    EXPECT_EQ(gestao(r), (Linhas{"18.00% Tributado=40.00", "Isento=10.00"}));
    EXPECT_EQ(frente(r), (Linhas{"1=40.00", "I=10.00"}));
    EXPECT_EQ(centavosPar(soma(r, true)), centavosPar(soma(r, false)));
    EXPECT_EQ(semTributacao(r), Linhas{"0.00"});
    EXPECT_TRUE(r.negativos.isEmpty());
    // Another terminal or day of the same store has nothing.
    EXPECT_TRUE(k.total(1, 2, k.l.hoje).gestao.isEmpty());
    EXPECT_TRUE(k.total(1, 1, k.l.hoje.addDays(-1)).frente.isEmpty());

    k.l.amb.executar(k.l.amb.bo(), QStringLiteral("UPDATE TAB_TRIBUTACAO SET VAL_ICMS = 12 WHERE COD_TRIBUTACAO = 1"));
    r = k.total(1, 1, k.l.hoje);
    EXPECT_EQ(gestao(r), (Linhas{"12.00% Tributado=40.00", "Isento=10.00"}));
    EXPECT_EQ(frente(r), (Linhas{"1=40.00", "I=10.00"}));
}

// An item without a tax code at the point of sale counts there (its own line and
// "Produtos sem tributação vinculada ") and not in the back office, which has no tax
// record for it; a negative item line is listed with its receipt and does not count in
// the back office.
TEST(TotalTributacao, ItemSemTributacaoEItemNegativo)
{
    DRAVO_EXIGE_BANCOS();
    LojaTributada k([](LojaReprocesso& l) {
        l.venda(QStringLiteral("000001"));
        cupomComSemTributacaoENegativo(l);
    });
    ASSERT_EQ(k.l.lido(QStringLiteral("000003")), 1) << k.l.listaTitulos().toStdString();

    const ResultadoTotalTrib r = k.total(1, 1, k.l.hoje);
    ASSERT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
    EXPECT_EQ(gestao(r), (Linhas{"18.00% Tributado=40.00", "Isento=5.00"}));
    EXPECT_EQ(frente(r), (Linhas{"1=40.00", "=4.00", "I=3.00"}));
    EXPECT_EQ(semTributacao(r), Linhas{"4.00"});
    EXPECT_EQ(negativos(r), Linhas{"000003 " + kEanB.toStdString() + "=-2.00"});
}

// The back office's lines: one per rate and situation, summed, largest first, each
// described by its situation; cancelled receipts, zero quantity or value, receipts that
// are not sales, other terminals, days and stores, and items without a tax record left
// out. The store (2) has no point-of-sale store with its CNPJ: the point of sale's grids
// hold nothing.
TEST(TotalTributacao, LinhasDaGestaoELojaSemFrente)
{
    DRAVO_EXIGE_BANCOS();
    LojaTributada k;
    AmbienteLoja& a = k.l.amb;
    const QDate hoje = k.l.hoje;
    a.executar(a.bo(), QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, DES_FANTASIA, NUM_CGC, FLG_DESATIVADA) "
                                      "VALUES (2, 'LOJA 2', 'Loja 2', '99888777000100', 'N')"));
    a.executar(a.bo(), QStringLiteral("INSERT INTO TAB_TRIBUTACAO (COD_TRIBUTACAO, DES_TRIBUTACAO, TIPO_TRIBUTACAO, "
                                      "VAL_ICMS) VALUES (4, 'TRIB 4', 0, 12.5)"));
    const struct {
        int loja, pdv, diasAntes;
        const char* situacao;
        QVariant codTrib;
        double qtd, valor;
        QVariant fiscal;
        const char* cancelado;
        int ind311;
    } itens[] = {
        {2, 1, 0, "T", 1, 2, 30, {}, "N", 0},    {2, 1, 0, "T", 1, 1, 10, {}, "N", 0},
        {2, 1, 0, "T", 4, 1, 7, {}, "N", 0},     {2, 1, 0, "I", 2, 1, 20, {}, "N", 0},
        {2, 1, 0, "F", 3, 3, 15, {}, "N", 0},    {2, 1, 0, "N", 2, 1, 5, {}, "N", 0},
        {2, 1, 0, "X", 1, 1, 3, {}, "N", 0},
        // Left out:
        {2, 1, 0, "T", 1, 1, 100, {}, "S", 0},   // cancelled receipt
        {2, 1, 0, "T", 1, 0, 100, {}, "N", 0},   // no quantity
        {2, 1, 0, "T", 1, 1, 0, 100.0, "N", 0},  // no value (whatever its fiscal total)
        {2, 1, 0, "T", 1, 1, 100, {}, "N", 3},   // not a sales receipt
        {2, 2, 0, "T", 1, 1, 100, {}, "N", 0},   // another terminal
        {2, 1, 1, "T", 1, 1, 100, {}, "N", 0},   // another day
        {1, 1, 0, "T", 1, 1, 100, {}, "N", 0},   // another store
        {2, 1, 0, "T", 99, 1, 100, {}, "N", 0},  // no tax record
        {2, 1, 0, "T", {}, 1, 100, {}, "N", 0},  // no tax code
    };
    int cupom = 0;
    for (const auto& i : itens)
        a.executar(a.bo(),
                   QStringLiteral("INSERT INTO TAB_PRODUTO_PDV (COD_EAN, COD_LOJA, NUM_PDV, TIPO_IND_3_11, QTD_TOTAL_PRODUTO, "
                                  "VAL_TOTAL_PRODUTO, DTA_SAIDA, DES_SITUACAO_TRIB, NUM_CUPOM_FISCAL, NUM_SEQ_ITEM, "
                                  "COD_TRIBUTACAO, FLG_CUPOM_CANCELADO, VAL_TOTAL_PRODUTO_FISC) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?)"),
                   {kEanA, i.loja, i.pdv, i.ind311, i.qtd, i.valor, hoje.addDays(-i.diasAntes), QLatin1String(i.situacao),
                    ++cupom, i.codTrib, QLatin1String(i.cancelado), i.fiscal});

    const ResultadoTotalTrib r = k.total(2, 1, hoje);
    ASSERT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
    EXPECT_EQ(r.abertas, 4);
    EXPECT_EQ(gestao(r), (Linhas{"18.00% Tributado=40.00", "Isento=20.00", "Substituição=15.00", "12.50% Tributado=7.00",
                                 "Não Tributado=5.00", "Tributação Desconhecida=3.00"}));
    // No point-of-sale store: no line per tax code, no negative item, nothing without code.
    EXPECT_TRUE(r.frente.isEmpty());
    EXPECT_TRUE(r.negativos.isEmpty());
    EXPECT_EQ(semTributacao(r), Linhas{"0.00"});
}

// The screen through the main window: caption, groups, grids and their titles, the
// search, the halves on resizing; a store text that is not a whole number and a point of
// sale that fails are shown by the handler of unhandled errors, the grids opened before
// a failure keep their rows and the window goes on searching.
TEST(TotalTributacao, Tela)
{
    DRAVO_EXIGE_BANCOS();
    LojaTributada k([](LojaReprocesso& l) {
        duasVendas(l);
        cupomComSemTributacaoENegativo(l);
    });
    const auto janela = janelaQuadrivo(k.trabalhador, FrenteMySql, k.querys);
    FrmPrincipal& principal = *janela;
    principal.PR_AbreForm(QStringLiteral("spbtnTotTrib"), QStringLiteral("Total por Tributações"),
                          QStringLiteral("TfrmTotalTrib"));
    auto* tela = principal.findChild<TfrmTotalTrib*>();
    ASSERT_NE(tela, nullptr);
    EXPECT_EQ(tela->windowTitle(), QStringLiteral("Total por Tributação"));
    EXPECT_FALSE(tela->ckbDiferenca->isVisibleTo(tela));
    EXPECT_EQ(tela->gbGestao->title(), QStringLiteral("Gestão"));
    EXPECT_EQ(tela->gbFrente->title(), QStringLiteral("Frente"));
    EXPECT_EQ(tela->lblSemTrib->text(), QStringLiteral("Produtos sem tributação vinculada "));
    EXPECT_EQ(tela->lblItemNegativo->text(), QStringLiteral("Cupons com itens negativos"));
    const QStringList descricaoValor{QStringLiteral("Descrição"), QStringLiteral("Valor")};
    EXPECT_EQ(titulos(tela->grdTotTrib), descricaoValor);
    EXPECT_EQ(titulos(tela->grdTotTribFrente), descricaoValor);
    EXPECT_EQ(titulos(tela->grdSemTrib), QStringList{QStringLiteral("Valor")});
    EXPECT_EQ(titulos(tela->grdItemNegativo),
              (QStringList{QStringLiteral("Cupom"), QStringLiteral("EAN"), QStringLiteral("Valor")}));
    const QList<QTableWidget*> grades{tela->grdTotTrib, tela->grdTotTribFrente, tela->grdSemTrib, tela->grdItemNegativo};
    for (QTableWidget* g : grades)
        EXPECT_EQ(g->editTriggers(), QAbstractItemView::NoEditTriggers) << g->objectName().toStdString();

    tela->CPInicio->setDate(k.l.hoje);
    tela->spbtnPesquisar->click();
    const Linhas gestaoCheia{"18.00% Tributado=60.00", "Isento=10.00"};
    EXPECT_EQ(celulas(tela->grdTotTrib), gestaoCheia);
    EXPECT_EQ(celulas(tela->grdTotTribFrente), (Linhas{"1=60.00", "I=8.00", "=4.00"}));
    EXPECT_EQ(celulas(tela->grdSemTrib), Linhas{"4.00"});
    EXPECT_EQ(celulas(tela->grdItemNegativo), Linhas{"000003=" + kEanB.toStdString() + "=-2.00"});
    EXPECT_EQ(tela->grdTotTrib->item(0, 1)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));

    // "Gestão" takes half of the width, however wide the window.
    principal.show();
    for (int largura : {900, 1400, 1100}) {
        principal.resize(largura, 560);
        QCoreApplication::processEvents();
        EXPECT_LE(std::abs(tela->gbGestao->width() - tela->gbFrente->width()), 1) << largura;
        EXPECT_GT(tela->gbGestao->width(), largura / 3) << largura;
    }
    // Every column shows its whole text.
    for (QTableWidget* g : grades)
        for (int col = 0; col < g->columnCount(); ++col)
            for (int row = 0; row < g->rowCount(); ++row)
                EXPECT_GE(g->columnWidth(col), g->fontMetrics().horizontalAdvance(g->item(row, col)->text()))
                    << g->objectName().toStdString() << " " << col;
    // With DRAVO_CAPTURAS set, the screen is saved there as a picture.
    const QString pasta = qEnvironmentVariable("DRAVO_CAPTURAS");
    if (!pasta.isEmpty()) {
        QDir().mkpath(pasta);
        EXPECT_TRUE(principal.grab().save(QDir(pasta).filePath(QStringLiteral("quadrivo-tributacao.png"))));
    }

    TratadorExcecoes& tratador = tela->tratador();
    const auto fecharCaixa = [&] {
        QMessageBox* caixa = tratador.mensagens().caixaAtual();
        if (caixa)
            caixa->done(QMessageBox::Ok);
        QCoreApplication::processEvents();
    };

    // A store that is not a whole number: the handler's box; nothing was searched, the
    // grids keep what they showed.
    tela->edtLoja->setText(QStringLiteral("1a"));
    tela->spbtnPesquisar->click();
    QMessageBox* caixa = tratador.mensagens().caixaAtual();
    ASSERT_NE(caixa, nullptr);
    EXPECT_EQ(caixa->windowTitle(), QStringLiteral("Erro"));
    EXPECT_EQ(caixa->text(), QStringLiteral("Exceção não tratada. Erro: '1a' não é um número inteiro válido"));
    EXPECT_EQ(celulas(tela->grdTotTrib), gestaoCheia);
    fecharCaixa();
    // The same for the terminal.
    tela->edtLoja->setText(QStringLiteral("1"));
    tela->edtPDV->setText(QStringLiteral("x"));
    tela->spbtnPesquisar->click();
    ASSERT_NE(tratador.mensagens().caixaAtual(), nullptr);
    EXPECT_EQ(tratador.mensagens().caixaAtual()->text(),
              QStringLiteral("Exceção não tratada. Erro: 'x' não é um número inteiro válido"));
    fecharCaixa();

    // The point of sale refuses its statements: the back office's grid, opened before,
    // shows this search's rows; the point of sale's grids are emptied.
    tela->edtPDV->setText(QStringLiteral("1"));
    k.l.amb.executar(k.l.amb.bo(), QStringLiteral("UPDATE TAB_TRIBUTACAO SET VAL_ICMS = 12 WHERE COD_TRIBUTACAO = 1"));
    k.l.amb.executar(k.l.amb.mov(), QStringLiteral("RENAME TABLE itens TO itens_fora"));
    tela->spbtnPesquisar->click();
    EXPECT_EQ(tela->resultado().abertas, 1);
    EXPECT_EQ(celulas(tela->grdTotTrib), (Linhas{"12.00% Tributado=60.00", "Isento=10.00"}));
    for (QTableWidget* g : {tela->grdTotTribFrente, tela->grdSemTrib, tela->grdItemNegativo})
        EXPECT_EQ(g->rowCount(), 0) << g->objectName().toStdString();
    caixa = tratador.mensagens().caixaAtual();
    ASSERT_NE(caixa, nullptr);
    EXPECT_TRUE(caixa->text().startsWith(TratadorExcecoes::kExcecaoNaoTratada)) << caixa->text().toStdString();
    EXPECT_TRUE(caixa->text().contains(QStringLiteral("itens"))) << caixa->text().toStdString();
    fecharCaixa();

    // The window goes on: the next search fills every grid again.
    k.l.amb.executar(k.l.amb.mov(), QStringLiteral("RENAME TABLE itens_fora TO itens"));
    tela->spbtnPesquisar->click();
    EXPECT_EQ(tela->resultado().abertas, 4);
    EXPECT_EQ(celulas(tela->grdItemNegativo), Linhas{"000003=" + kEanB.toStdString() + "=-2.00"});
    EXPECT_EQ(tratador.mensagens().caixaAtual(), nullptr);
    EXPECT_EQ(principal.pcTelas()->count(), 1);
    EXPECT_TRUE(tela->isVisible());
}
