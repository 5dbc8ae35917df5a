/*
 * Tests PaginaProcessos on its own: six reprocess options, the maintenance page and their runs.
 * The fixture swaps the page's avisar and confirmar callbacks for recorders. Warnings go to
 * avisos, and questions go to perguntas, answered from respostas in order. Cases click widgets and
 * call the methods that stand in for the engine's answers (pdvsReprocesso, cuponsReprocesso,
 * perguntaProcesso, fimProcesso), then read the requests sent out as PedidoReprocesso or
 * PedidoManutencao from QSignalSpy. A run follows one order: the request is emitted and the page
 * locks, a question may come, and fimProcesso frees the page.
 */
#include "apoio_ui.h"
#include "service/shell/ui/pagina_processos.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

using namespace dravo;
using namespace dravo::teste;

namespace {

// The fixed day that SetUp puts in the start date; setting the start also moves the end date to
// it.
const QDate kDia(2026, 6, 10);

class PaginaProcessosTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        pagina = std::make_unique<PaginaProcessos>();
        // Warnings are recorded instead of being shown in a box.
        pagina->avisar = [this](const QString& texto) { avisos << texto; };
        pagina->confirmar = [this](const QString& texto) {
            perguntas << texto;
            // With no answer left the question is answered false, so a case that sets no answer
            // behaves as if Cancel were pressed.
            if (respostas.empty())
                return false;
            const bool r = respostas.front();
            respostas.pop_front();
            return r;
        };
        // One store is loaded so requests carry lojaSelecionada and options that need a store can
        // be ticked.
        pagina->carregarLojas({QStringLiteral("1 - LOJA CENTRO")});
        // Resized and shown so cell rectangles are real for mouse clicks and panel visibility can
        // be read.
        pagina->resize(1000, 650);
        pagina->show();
        w<QDateEdit>("edtExeProc")->setDate(kDia);
    }

    template <typename T>
    T* w(const char* nome)
    {
        T* encontrado = filho<T>(*pagina, nome);
        EXPECT_NE(encontrado, nullptr) << nome;
        return encontrado;
    }
    QCheckBox* caixa(const char* nome) { return w<QCheckBox>(nome); }
    // Visibility relative to tbsReprocesso, so the result does not depend on which tab page is
    // current.
    bool visivel(const char* nome) { return w<QWidget>(nome)->isVisibleTo(w<QWidget>("tbsReprocesso")); }
    QTableView* grade() { return w<QTableView>("dbgCuponsRep"); }
    // The model behind the grid, which reflects the receipt filter: hidden receipts are not
    // counted in its rows.
    QAbstractItemModel* linhasVisiveis() { return grade()->model(); }
    QStringList cuponsVisiveis()
    {
        QStringList cupons;
        for (int i = 0; i < linhasVisiveis()->rowCount(); ++i)
            cupons << linhasVisiveis()->index(i, 1).data().toString();
        return cupons;
    }
    void clicarCelula(int linha, int coluna)
    {
        const QRect area = grade()->visualRect(linhasVisiveis()->index(linha, coluna));
        // Clicks the centre of the cell in viewport coordinates, as a real click would land.
        QTest::mouseClick(grade()->viewport(), Qt::LeftButton, {}, area.center());
    }
    // The operator picks a terminal of the lookup.
    void escolherPdv(int indice)
    {
        auto* pdv = w<QComboBox>("dblkcmbRepCupom");
        pdv->setCurrentIndex(indice);
        // setCurrentIndex alone does not emit activated, so it is emitted by hand to reach the
        // page's handler.
        Q_EMIT pdv->activated(indice);
    }
    static QList<CupomReprocesso> cincoCupons()
    {
        QList<CupomReprocesso> cupons;
        for (int n = 1; n <= 5; ++n)
            cupons.append({7, QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')), QStringLiteral("002"), kDia});
        return cupons;
    }
    // "Cupom" ticked, the terminals answered, "002" chosen and its five receipts loaded.
    void prepararCupons()
    {
        caixa("rdbRepCupom")->click();
        // The terminals answer "001" and "002"; index 1 then chooses "002".
        pagina->pdvsReprocesso(OpcaoReprocesso::Cupom, {QStringLiteral("001"), QStringLiteral("002")});
        escolherPdv(1);
        pagina->cuponsReprocesso(cincoCupons());
    }
    static PedidoReprocesso pedidoDe(const QSignalSpy& espiao, int i)
    {
        // First argument of the spy's i-th emission, unpacked as the request struct.
        return espiao.at(i).at(0).value<PedidoReprocesso>();
    }

    std::unique_ptr<PaginaProcessos> pagina;
    QStringList avisos;
    QStringList perguntas;
    // Answers for confirmar, taken from the front in order.
    std::deque<bool> respostas;
};

}  // namespace

TEST_F(PaginaProcessosTeste, ControlesELegendasDasDuasPaginas)
{
    EXPECT_EQ(w<QGroupBox>("gbTipoReproc")->title(), QStringLiteral("Tipo Reprocesso"));
    const QList<std::pair<const char*, QString>> legendas{
        {"RdbMapa", QStringLiteral("Mapa-Resumo")},           {"RdbTotalECF", QStringLiteral("Total por ECF's")},
        {"RdbFinanceiro", QStringLiteral("Financeiro")},      {"RdbTotal", QStringLiteral("Total")},
        {"rdbCooNSubiu", QStringLiteral("Cupons que Não Subiram")}, {"rdbRepCupom", QStringLiteral("Cupom")},
        {"CB_DeletaMapa", QStringLiteral("Deleta Mapa Resumo?")}, {"Flg_DeletaFinanc", QStringLiteral("Deleta Financeiro?")},
        {"RadioButton5", QStringLiteral("Mapa-Resumo")},      {"RadioButton6", QStringLiteral("Produtos")},
        {"RadioButton7", QStringLiteral("Financeiro")},       {"RadioButton8", QStringLiteral("Total")},
        {"CbxSAT", QStringLiteral("SAT/NFCe")},               {"CkbCancSatNfce", QStringLiteral("CFe (NFCe)")},
    };
    for (const auto& [nome, legenda] : legendas)
        EXPECT_EQ(caixa(nome)->text(), legenda) << nome;
    EXPECT_EQ(w<QGroupBox>("GbTipoMan")->title(), QStringLiteral("Tipo Manutenção"));
    for (const char* nome : {"btnExeProc", "btnExeMan"})
        EXPECT_EQ(w<QPushButton>(nome)->text(), QStringLiteral("Executar"));
    for (const char* nome : {"btnCancProc", "btnCancMan"})
        EXPECT_EQ(w<QPushButton>(nome)->text(), QStringLiteral("Cancelar"));
    EXPECT_EQ(w<QPushButton>("btnLimparLogRep")->toolTip(), QStringLiteral("Limpar LOG"));
    EXPECT_EQ(w<QDateEdit>("edtManProc")->toolTip(), QStringLiteral("Selecione a Data"));

    // At the start: "Financeiro" unavailable, "Total" and "Marcar Todos" hidden, no panel
    // of an option shown.
    EXPECT_FALSE(caixa("RdbFinanceiro")->isEnabled());
    EXPECT_TRUE(caixa("RdbTotal")->isHidden());
    EXPECT_TRUE(w<QPushButton>("spbtnMtEcf")->isHidden());
    for (const char* nome : {"CbxListECF", "pnlLogRep", "pnlRepCupom", "pnlGridCupom"})
        EXPECT_FALSE(visivel(nome)) << nome;

    QStringList titulos;
    for (int c = 0; c < linhasVisiveis()->columnCount(); ++c)
        titulos << linhasVisiveis()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titulos, (QStringList{QString(), QStringLiteral("Cupom"), QStringLiteral("Loja"), QStringLiteral("PDV"),
                                    QStringLiteral("Data")}));
    // The flag column is 28 pixels wide.
    EXPECT_EQ(grade()->columnWidth(0), 28);
}

// The state table of the options: what each one enables, shows and clears, and what
// unticking it gives back.
TEST_F(PaginaProcessosTeste, CadaOpcaoDefineAPagina)
{
    // Per option: whether each delete box is enabled, whether the terminal list, the log and the
    // receipt panels show.
    struct Caso {
        const char* nome;
        OpcaoReprocesso opcao;
        bool deletaFinanc, deletaMapa, listaPdvs, log, paineisCupom;
    };
    const Caso casos[] = {
        {"RdbMapa", OpcaoReprocesso::MapaResumo, false, true, false, true, false},
        {"RdbFinanceiro", OpcaoReprocesso::Financeiro, true, false, true, true, false},
        {"RdbTotalECF", OpcaoReprocesso::TotalPorEcf, true, true, true, true, false},
        {"RdbTotal", OpcaoReprocesso::Total, true, true, false, true, false},
        {"rdbCooNSubiu", OpcaoReprocesso::CuponsNaoSubiram, false, false, false, true, false},
        {"rdbRepCupom", OpcaoReprocesso::Cupom, true, false, false, false, true},
    };
    const char* todas[] = {"RdbMapa", "RdbFinanceiro", "RdbTotalECF", "RdbTotal", "rdbCooNSubiu", "rdbRepCupom"};
    QSignalSpy pdvs(pagina.get(), &PaginaProcessos::pdvsReprocessoSolicitados);
    auto* ate = w<QDateEdit>("edtExeProcAte");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        pdvs.clear();
        // Another option ticked before (one that leaves both optional boxes available, both
        // then ticked) and the end date moved.
        const char* antes = c.opcao == OpcaoReprocesso::Total ? "RdbTotalECF" : "RdbTotal";
        ate->setDate(kDia.addDays(3));
        caixa(antes)->setChecked(true);
        caixa("Flg_DeletaFinanc")->setChecked(true);
        if (caixa("CB_DeletaMapa")->isEnabled())
            caixa("CB_DeletaMapa")->setChecked(true);
        // Cleared again because ticking RdbTotalECF before asks for terminals, which would add an
        // emission.
        pdvs.clear();

        caixa(c.nome)->setChecked(true);  // the disabled and the hidden box too, as the handler sees it
        // Ticking one option unticks the other five.
        for (const char* outra : todas)
            EXPECT_EQ(caixa(outra)->isChecked(), QByteArray(outra) == c.nome) << outra;
        EXPECT_EQ(caixa("Flg_DeletaFinanc")->isEnabled(), c.deletaFinanc);
        EXPECT_EQ(caixa("CB_DeletaMapa")->isEnabled(), c.deletaMapa);
        // Whatever their availability, both delete boxes end up unticked after switching option.
        EXPECT_FALSE(caixa("Flg_DeletaFinanc")->isChecked());
        EXPECT_FALSE(caixa("CB_DeletaMapa")->isChecked());
        EXPECT_EQ(visivel("CbxListECF"), c.listaPdvs);
        for (const char* nome : {"pnlLogRep", "memoLogRep", "btnLimparLogRep"})
            EXPECT_EQ(visivel(nome), c.log) << nome;
        for (const char* nome : {"pnlRepCupom", "pnlGridCupom", "dblkcmbRepCupom", "edtFiltroRepCupom", "dbgCuponsRep"})
            EXPECT_EQ(visivel(nome), c.paineisCupom) << nome;
        EXPECT_EQ(ate->isEnabled(), !c.paineisCupom);
        // Cupom puts the end date back to the start and locks it; other options keep the end moved
        // 3 days ahead.
        EXPECT_EQ(ate->date(), c.paineisCupom ? kDia : kDia.addDays(3));
        EXPECT_EQ(visivel("spbtnMtEcf"), c.opcao == OpcaoReprocesso::TotalPorEcf);
        const bool pedePdvs = c.opcao == OpcaoReprocesso::TotalPorEcf || c.opcao == OpcaoReprocesso::Cupom;
        ASSERT_EQ(pdvs.count(), pedePdvs ? 1 : 0);
        if (pedePdvs) {
            EXPECT_EQ(pdvs.at(0).at(0).value<OpcaoReprocesso>(), c.opcao);
            EXPECT_EQ(pdvs.at(0).at(1).toDate(), kDia);
            // The terminal request carries the option, the start and the end, which is the start
            // again for Cupom.
            EXPECT_EQ(pdvs.at(0).at(2).toDate(), c.paineisCupom ? kDia : kDia.addDays(3));
        }

        // Unticking gives the page back; after "Cupom" the map deletion stays unavailable.
        if (c.opcao == OpcaoReprocesso::Cupom)
            w<QLineEdit>("edtFiltroRepCupom")->setText(QStringLiteral("12"));
        caixa(c.nome)->setChecked(false);
        EXPECT_TRUE(caixa("Flg_DeletaFinanc")->isEnabled());
        EXPECT_EQ(caixa("CB_DeletaMapa")->isEnabled(), c.opcao != OpcaoReprocesso::Cupom);
        for (const char* nome : {"CbxListECF", "spbtnMtEcf", "pnlLogRep", "pnlRepCupom", "pnlGridCupom"})
            EXPECT_FALSE(visivel(nome)) << nome;
        EXPECT_TRUE(ate->isEnabled());
        EXPECT_TRUE(w<QLineEdit>("edtFiltroRepCupom")->text().isEmpty());
    }
}

TEST_F(PaginaProcessosTeste, LojaEDatasDesmarcamAsDuasPaginas)
{
    // Each change (another store, either date, or desmarcaChecksReprocesso) must untick the boxes
    // on both pages.
    const QList<std::pair<const char*, std::function<void()>>> mudancas{
        {"loja", [&] {
             pagina->carregarLojas({QStringLiteral("1 - LOJA CENTRO"), QStringLiteral("2 - LOJA NORTE")});
             w<QComboBox>("cbxReproLoja")->setCurrentIndex(1);
         }},
        {"inicio", [&] { w<QDateEdit>("edtExeProc")->setDate(kDia.addDays(-5)); }},
        {"fim", [&] { w<QDateEdit>("edtExeProcAte")->setDate(kDia.addDays(7)); }},
        {"aba", [&] { pagina->desmarcaChecksReprocesso(); }},
    };
    for (const auto& [nome, mudar] : mudancas) {
        SCOPED_TRACE(nome);
        // Each round first ticks rdbCooNSubiu, which shows the log, and four maintenance boxes.
        caixa("rdbCooNSubiu")->click();
        for (const char* m : {"RadioButton6", "RadioButton8", "CbxSAT", "CkbCancSatNfce"})
            caixa(m)->setChecked(true);
        mudar();
        for (const char* c : {"RdbMapa", "RdbTotalECF", "RdbTotal", "rdbCooNSubiu", "rdbRepCupom", "RadioButton5",
                              "RadioButton6", "RadioButton7", "RadioButton8", "CbxSAT", "CkbCancSatNfce"})
            EXPECT_FALSE(caixa(c)->isChecked()) << c;
        // The log panel hides along with the unticked option.
        EXPECT_FALSE(visivel("pnlLogRep"));
    }

    // The start date starts the period over.
    w<QDateEdit>("edtExeProc")->setDate(kDia.addDays(2));
    // Moving the start sets the end to the same day, while moving the end leaves the start alone.
    EXPECT_EQ(w<QDateEdit>("edtExeProcAte")->date(), kDia.addDays(2));
    w<QDateEdit>("edtExeProcAte")->setDate(kDia.addDays(9));
    EXPECT_EQ(w<QDateEdit>("edtExeProc")->date(), kDia.addDays(2));
}

TEST_F(PaginaProcessosTeste, TotalPorEcfListaOsPdvsEMarcaTodos)
{
    QSignalSpy executar(pagina.get(), &PaginaProcessos::executarReprocesso);
    auto* lista = w<QListWidget>("CbxListECF");
    auto* marcar = w<QPushButton>("spbtnMtEcf");
    caixa("RdbTotalECF")->click();
    pagina->pdvsReprocesso(OpcaoReprocesso::TotalPorEcf, {QStringLiteral("001"), QStringLiteral("003"), QStringLiteral("112")});
    ASSERT_EQ(lista->count(), 3);
    QStringList textos, valores;
    for (int i = 0; i < lista->count(); ++i) {
        textos << lista->item(i)->text();
        valores << lista->item(i)->data(Qt::UserRole).toString();
        EXPECT_EQ(lista->item(i)->checkState(), Qt::Unchecked);
    }
    // Captions show "001" as "01" while "112" stays whole. The full code is kept under
    // Qt::UserRole, and the request uses those stored codes.
    EXPECT_EQ(textos, (QStringList{QStringLiteral("01"), QStringLiteral("03"), QStringLiteral("112")}));
    EXPECT_EQ(valores, (QStringList{QStringLiteral("001"), QStringLiteral("003"), QStringLiteral("112")}));
    EXPECT_TRUE(visivel("spbtnMtEcf"));
    EXPECT_EQ(marcar->text(), QStringLiteral("Marcar Todos"));

    // "Marcar Todos" inverts every entry and switches its caption.
    lista->item(1)->setCheckState(Qt::Checked);
    marcar->click();
    EXPECT_EQ(marcar->text(), QStringLiteral("Desmarcar Todos"));
    EXPECT_EQ(lista->item(0)->checkState(), Qt::Checked);
    // After inverting, items 0 and 2 are ticked and item 1 is not. The second click inverts back
    // to item 1 alone, and the third inverts again to items 0 and 2, which the request below
    // carries.
    EXPECT_EQ(lista->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(lista->item(2)->checkState(), Qt::Checked);
    marcar->click();
    EXPECT_EQ(marcar->text(), QStringLiteral("Marcar Todos"));
    marcar->click();

    caixa("CB_DeletaMapa")->setChecked(true);
    w<QPushButton>("btnExeProc")->click();
    ASSERT_EQ(executar.count(), 1);
    const PedidoReprocesso p = pedidoDe(executar, 0);
    EXPECT_TRUE(p.lojaSelecionada);
    EXPECT_EQ(p.opcao, OpcaoReprocesso::TotalPorEcf);
    EXPECT_EQ(p.de, kDia);
    EXPECT_EQ(p.ate, kDia);
    EXPECT_TRUE(p.deletaMapa);
    EXPECT_FALSE(p.deletaFinanceiro);
    EXPECT_EQ(p.pdvs, (QStringList{QStringLiteral("001"), QStringLiteral("112")}));
    // A first request carries no confirmed answers.
    EXPECT_TRUE(p.confirmadas.isEmpty());
}

TEST_F(PaginaProcessosTeste, OpcoesQueBuscamPdvsRecusamOuNaoAcham)
{
    QSignalSpy pdvs(pagina.get(), &PaginaProcessos::pdvsReprocessoSolicitados);
    // The two options that ask the engine for terminals.
    for (const char* nome : {"RdbTotalECF", "rdbRepCupom"}) {
        SCOPED_TRACE(nome);
        const auto opcao = QByteArray(nome) == "rdbRepCupom" ? OpcaoReprocesso::Cupom : OpcaoReprocesso::TotalPorEcf;
        avisos.clear();
        pdvs.clear();

        // No terminal sold in the period.
        caixa(nome)->click();
        ASSERT_EQ(pdvs.count(), 1);
        // An empty answer warns, unticks the option and hides its list and panels.
        pagina->pdvsReprocesso(opcao, {});
        EXPECT_EQ(avisos, QStringList{QStringLiteral("Nenhuma venda encontrada conforme os critérios informados!")});
        EXPECT_FALSE(caixa(nome)->isChecked());
        EXPECT_FALSE(visivel("spbtnMtEcf"));
        EXPECT_FALSE(visivel("CbxListECF"));
        EXPECT_FALSE(visivel("pnlRepCupom"));

        // A late answer for an option no longer ticked is dropped.
        pagina->pdvsReprocesso(opcao, {QStringLiteral("001")});
        EXPECT_EQ(w<QListWidget>("CbxListECF")->count(), 0);
        EXPECT_EQ(w<QComboBox>("dblkcmbRepCupom")->count(), 0);

        // Without a store nothing is asked.
        pagina->carregarLojas({});
        caixa(nome)->click();
        // With no store loaded, ticking warns and unticks without asking for terminals, so the
        // count stays 1.
        EXPECT_EQ(avisos.last(), QStringLiteral("Loja deve ser selecionada!"));
        EXPECT_FALSE(caixa(nome)->isChecked());
        EXPECT_EQ(pdvs.count(), 1);
        pagina->carregarLojas({QStringLiteral("1 - LOJA CENTRO")});
    }
}

TEST_F(PaginaProcessosTeste, CupomEscolhePdvEFlagaCuponsPorCliqueEEspaco)
{
    QSignalSpy cupons(pagina.get(), &PaginaProcessos::cuponsReprocessoSolicitados);
    caixa("rdbRepCupom")->click();
    pagina->pdvsReprocesso(OpcaoReprocesso::Cupom, {QStringLiteral("001"), QStringLiteral("002")});
    auto* pdv = w<QComboBox>("dblkcmbRepCupom");
    ASSERT_EQ(pdv->count(), 2);
    // After the terminal answer no terminal is chosen, so no receipts are asked for yet.
    EXPECT_EQ(pdv->currentIndex(), -1);
    escolherPdv(1);
    ASSERT_EQ(cupons.count(), 1);
    // The receipt request carries the chosen terminal's code and the start date.
    EXPECT_EQ(cupons.at(0).at(0).toString(), QStringLiteral("002"));
    EXPECT_EQ(cupons.at(0).at(1).toDate(), kDia);

    pagina->cuponsReprocesso(cincoCupons());
    ASSERT_EQ(linhasVisiveis()->rowCount(), 5);
    // The date column is shown as day/month/year, and the store as its number text.
    EXPECT_EQ(linhasVisiveis()->index(2, 4).data().toString(), QStringLiteral("10/06/2026"));
    EXPECT_EQ(linhasVisiveis()->index(2, 2).data().toString(), QStringLiteral("7"));
    EXPECT_TRUE(linhasVisiveis()->index(2, 0).data().toString().isEmpty()) << "the flag shows no text";
    // Counts the flagged receipts; none are flagged after a load.
    EXPECT_EQ(pagina->verificaQtdCuponsRep(), 0);

    // A click on the flag cell flips it; a click elsewhere does not.
    clicarCelula(0, 0);
    // A click in the receipt-number column leaves row 1's flag unchanged.
    clicarCelula(1, 1);
    EXPECT_EQ(linhasVisiveis()->index(0, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_EQ(linhasVisiveis()->index(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    clicarCelula(0, 0);
    // A second click on row 0 unflags it again.
    EXPECT_EQ(pagina->verificaQtdCuponsRep(), 0);
    // Flags row 0 again, so that with row 3 below the count is 2.
    clicarCelula(0, 0);

    // The space bar flips the current row's flag.
    grade()->setFocus();
    // The current cell is in column 2, yet the space bar flips the flag in column 0 of that row.
    grade()->setCurrentIndex(linhasVisiveis()->index(3, 2));
    QTest::keyClick(grade(), Qt::Key_Space);
    EXPECT_EQ(linhasVisiveis()->index(3, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_EQ(pagina->verificaQtdCuponsRep(), 2);

    // A new load starts with every flag cleared.
    pagina->cuponsReprocesso(cincoCupons());
    EXPECT_EQ(pagina->verificaQtdCuponsRep(), 0);
}

// The filter shows the receipt whose number is the typed digits padded to six; it takes
// digits only and is cleared whenever the receipts are loaded again.
TEST_F(PaginaProcessosTeste, FiltroDeCupomExatoComZerosAEsquerda)
{
    caixa("rdbRepCupom")->click();
    pagina->pdvsReprocesso(OpcaoReprocesso::Cupom, {QStringLiteral("001")});
    QList<CupomReprocesso> lista;
    for (const char* n : {"000001", "000012", "000120", "001200", "012000"})
        lista.append({1, QString::fromLatin1(n), QStringLiteral("001"), kDia});
    pagina->cuponsReprocesso(lista);

    auto* filtro = w<QLineEdit>("edtFiltroRepCupom");
    // The typed digits are padded to six and compared in full. "12" and "0012" both give "000012",
    // but not "000120". "9" gives "000009", which matches none, and an empty filter shows all.
    const QList<std::pair<QString, QStringList>> casos{
        {QStringLiteral("12"), {QStringLiteral("000012")}},
        {QStringLiteral("0012"), {QStringLiteral("000012")}},
        {QStringLiteral("120"), {QStringLiteral("000120")}},
        {QStringLiteral("1200"), {QStringLiteral("001200")}},
        {QStringLiteral("1"), {QStringLiteral("000001")}},
        {QStringLiteral("9"), {}},
        {QString(), {QStringLiteral("000001"), QStringLiteral("000012"), QStringLiteral("000120"),
                     QStringLiteral("001200"), QStringLiteral("012000")}},
    };
    for (const auto& [texto, esperado] : casos) {
        filtro->setText(texto);
        EXPECT_EQ(cuponsVisiveis(), esperado) << texto.toStdString();
    }

    filtro->setFocus();
    // Letters and the dash are refused as typed, leaving "12".
    QTest::keyClicks(filtro, QStringLiteral("1a2-"));
    EXPECT_EQ(filtro->text(), QStringLiteral("12"));
    EXPECT_EQ(cuponsVisiveis(), QStringList{QStringLiteral("000012")});

    // Reloading the same receipts empties the filter and shows all five.
    pagina->cuponsReprocesso(lista);
    EXPECT_TRUE(filtro->text().isEmpty());
    EXPECT_EQ(cuponsVisiveis().size(), 5);
}

TEST_F(PaginaProcessosTeste, ExecutarCupomLevaOsFlagadosEscondidosPeloFiltro)
{
    QSignalSpy executar(pagina.get(), &PaginaProcessos::executarReprocesso);
    prepararCupons();
    // For Cupom, only the financial delete box is available.
    caixa("Flg_DeletaFinanc")->setChecked(true);
    clicarCelula(1, 0);  // 000002
    clicarCelula(4, 0);  // 000005
    // Only 000004 shown: both flagged receipts are hidden.
    w<QLineEdit>("edtFiltroRepCupom")->setText(QStringLiteral("4"));
    ASSERT_EQ(cuponsVisiveis(), QStringList{QStringLiteral("000004")});

    w<QPushButton>("btnExeProc")->click();
    ASSERT_EQ(executar.count(), 1);
    const PedidoReprocesso p = pedidoDe(executar, 0);
    EXPECT_EQ(p.opcao, OpcaoReprocesso::Cupom);
    EXPECT_EQ(p.pdvCupom, QStringLiteral("002"));
    // Flagged receipts go in the request even when the filter hides them; Cupom sends no terminal
    // list.
    EXPECT_EQ(p.cupons, (QStringList{QStringLiteral("000002"), QStringLiteral("000005")}));
    EXPECT_EQ(p.de, kDia);
    EXPECT_EQ(p.ate, kDia);
    EXPECT_TRUE(p.deletaFinanceiro);
    EXPECT_FALSE(p.deletaMapa);
    EXPECT_TRUE(p.pdvs.isEmpty());
    // Executing empties the filter, so all five rows show again.
    EXPECT_TRUE(w<QLineEdit>("edtFiltroRepCupom")->text().isEmpty());
    EXPECT_EQ(cuponsVisiveis().size(), 5);

    // While it runs the options, dates, store, list and buttons wait; a successful receipt
    // run unticks every option.
    for (const char* nome : {"gbTipoReproc", "edtExeProc", "edtExeProcAte", "cbxReproLoja", "CbxListECF", "btnExeProc",
                             "btnCancProc"})
        EXPECT_FALSE(w<QWidget>(nome)->isEnabled()) << nome;
    // The first argument names the reprocess page (false names maintenance) and the second means
    // success. After a successful Cupom run the option is unticked, the panel hidden and the grid
    // emptied.
    pagina->fimProcesso(true, true);
    for (const char* nome : {"gbTipoReproc", "edtExeProc", "edtExeProcAte", "cbxReproLoja", "CbxListECF", "btnExeProc"})
        EXPECT_TRUE(w<QWidget>(nome)->isEnabled()) << nome;
    EXPECT_FALSE(caixa("rdbRepCupom")->isChecked());
    EXPECT_FALSE(visivel("pnlGridCupom"));
    EXPECT_EQ(linhasVisiveis()->rowCount(), 0);
}

TEST_F(PaginaProcessosTeste, FimSemSucessoMantemAOpcaoEOAteTravadoDoCupom)
{
    prepararCupons();
    w<QPushButton>("btnExeProc")->click();
    EXPECT_TRUE(pagina->reprocessoEmCurso());
    // A failed Cupom run keeps the option, the locked end date and the loaded receipts.
    pagina->fimProcesso(true, false);
    EXPECT_FALSE(pagina->reprocessoEmCurso());
    EXPECT_TRUE(caixa("rdbRepCupom")->isChecked());
    EXPECT_TRUE(w<QPushButton>("btnExeProc")->isEnabled());
    EXPECT_FALSE(w<QDateEdit>("edtExeProcAte")->isEnabled());
    EXPECT_EQ(linhasVisiveis()->rowCount(), 5);

    // Other runs keep their option whatever the end.
    caixa("RdbMapa")->click();
    w<QPushButton>("btnExeProc")->click();
    pagina->fimProcesso(true, true);
    // A successful Mapa-Resumo run still keeps its option ticked and the end date free.
    EXPECT_TRUE(caixa("RdbMapa")->isChecked());
    EXPECT_TRUE(w<QDateEdit>("edtExeProcAte")->isEnabled());
}

// A question of a run (the run ends as any other, fimProcesso): OK sends the same request
// again with the answer added (answers pile up), Cancel sends nothing.
TEST_F(PaginaProcessosTeste, PerguntaDaExecucaoReenviaComAConfirmacao)
{
    QSignalSpy executar(pagina.get(), &PaginaProcessos::executarReprocesso);
    caixa("RdbTotalECF")->click();
    // Two terminals, with only "002" ticked below.
    pagina->pdvsReprocesso(OpcaoReprocesso::TotalPorEcf, {QStringLiteral("001"), QStringLiteral("002")});
    w<QListWidget>("CbxListECF")->item(1)->setCheckState(Qt::Checked);
    w<QPushButton>("btnExeProc")->click();
    ASSERT_EQ(executar.count(), 1);

    respostas = {true};
    const QString texto = QStringLiteral("Confirma cancelamento da Leitura de Vendas?");
    pagina->perguntaProcesso(Confirmacao::CancelamentoLeitura, texto);
    // The engine ends the run that asked; the question comes after it.
    pagina->fimProcesso(true, false);
    // The question shows only after the run that asked has ended, and is waited for because it
    // arrives through the event loop.
    ASSERT_TRUE(esperarAte([&] { return executar.count() == 2; }));
    EXPECT_EQ(perguntas, QStringList{texto});
    PedidoReprocesso p = pedidoDe(executar, 1);
    EXPECT_EQ(p.confirmadas, QList<Confirmacao>{Confirmacao::CancelamentoLeitura});
    // The resent request repeats the terminals and option of the first one, adding the answer.
    EXPECT_EQ(p.pdvs, QStringList{QStringLiteral("002")});
    EXPECT_EQ(p.opcao, OpcaoReprocesso::TotalPorEcf);
    // Resending starts a new run, so the page is locked again.
    EXPECT_TRUE(pagina->reprocessoEmCurso());
    EXPECT_FALSE(w<QPushButton>("btnExeProc")->isEnabled());

    // A second question adds its answer to the first. The end of the run that asked comes
    // only after the request went again: the page still waits for the new run.
    respostas = {true};
    pagina->perguntaProcesso(Confirmacao::TesourariaConferida, QStringLiteral("A tesouraria …"));
    ASSERT_TRUE(esperarAte([&] { return executar.count() == 3; }));
    EXPECT_EQ(pedidoDe(executar, 2).confirmadas,
              (QList<Confirmacao>{Confirmacao::CancelamentoLeitura, Confirmacao::TesourariaConferida}));
    // This end is for the run that asked the second question. The page keeps waiting for the run
    // it resent, which the successful end below closes.
    pagina->fimProcesso(true, false);
    EXPECT_TRUE(pagina->reprocessoEmCurso());
    EXPECT_FALSE(w<QPushButton>("btnExeProc")->isEnabled());
    pagina->fimProcesso(true, true);
    EXPECT_FALSE(pagina->reprocessoEmCurso());
    EXPECT_TRUE(w<QPushButton>("btnExeProc")->isEnabled());

    // Cancel: nothing sent, the page is free again once the run that asked ended.
    w<QPushButton>("btnExeProc")->click();
    ASSERT_EQ(executar.count(), 4);
    respostas = {false};
    pagina->perguntaProcesso(Confirmacao::CancelamentoLeitura, texto);
    pagina->fimProcesso(true, false);
    // The third question in total; Cancel sends nothing more, so the request count stays 4.
    ASSERT_TRUE(esperarAte([&] { return perguntas.size() == 3; }));
    // Flushes any queued send before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(executar.count(), 4);
    EXPECT_FALSE(pagina->reprocessoEmCurso());
    EXPECT_TRUE(w<QPushButton>("btnExeProc")->isEnabled());
    // After Cancel the option stays ticked, ready for another attempt.
    EXPECT_TRUE(caixa("RdbTotalECF")->isChecked());
}

TEST_F(PaginaProcessosTeste, CancelarCuponsQueNaoSubiramLimpaOLog)
{
    QSignalSpy executar(pagina.get(), &PaginaProcessos::executarReprocesso);
    caixa("rdbCooNSubiu")->click();
    pagina->linhaLogReprocesso(QStringLiteral("Validando loja e período informado para o reprocesso."));
    w<QPushButton>("btnExeProc")->click();
    respostas = {false};
    // Answered false, as set just above.
    pagina->perguntaProcesso(Confirmacao::CuponsNaoSubiram, QStringLiteral("O Reprocesso de cupons que não subiram …"));
    pagina->fimProcesso(true, false);
    ASSERT_TRUE(esperarAte([&] { return !perguntas.isEmpty(); }));
    // Cancelling this question also empties the reprocess log.
    EXPECT_TRUE(w<QPlainTextEdit>("memoLogRep")->toPlainText().isEmpty());
    EXPECT_EQ(executar.count(), 1);
    EXPECT_FALSE(pagina->reprocessoEmCurso());
}

TEST_F(PaginaProcessosTeste, LogDoReprocessoMostraAsQuebrasELimpa)
{
    caixa("RdbMapa")->click();
    auto* memo = w<QPlainTextEdit>("memoLogRep");
    EXPECT_TRUE(memo->isReadOnly());
    // "\r\n" becomes a line break and each call starts a new line. So this text gives an empty
    // first line and the caption, and the next call adds one more break before its line.
    pagina->linhaLogReprocesso(QStringLiteral("\r\nReprocessando Mapa Resumo:\r\n"));
    pagina->linhaLogReprocesso(QStringLiteral("Data: 10/06/2026 Concluída."));
    // A lone "\r" also breaks the line.
    pagina->linhaLogReprocesso(QStringLiteral("Registro Bloqueado.\rData Venda anterior ao último Fechamento de Estoque."));
    EXPECT_EQ(memo->toPlainText(),
              QStringLiteral("\nReprocessando Mapa Resumo:\n\nData: 10/06/2026 Concluída.\nRegistro Bloqueado.\n"
                             "Data Venda anterior ao último Fechamento de Estoque."));
    w<QPushButton>("btnLimparLogRep")->click();
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    pagina->linhaLogReprocesso(QStringLiteral("x"));
    // Clearing by call empties the log as the button does.
    pagina->limparLogReprocesso();
    EXPECT_TRUE(memo->toPlainText().isEmpty());
}

TEST_F(PaginaProcessosTeste, PaginasDeExecucaoSoOffline)
{
    for (const bool online : {true, false}) {
        pagina->definirOnline(online);
        EXPECT_EQ(w<QWidget>("tbsReprocesso")->isEnabled(), !online);
        EXPECT_EQ(w<QWidget>("tbsManutencao")->isEnabled(), !online);
        // The parameters page stays enabled while online.
        EXPECT_TRUE(w<QWidget>("tbsParametros")->isEnabled());
        EXPECT_EQ(w<QPushButton>("btnExeProc")->isEnabled(), !online);
        EXPECT_EQ(w<QPushButton>("btnExeMan")->isEnabled(), !online);
    }
}

TEST_F(PaginaProcessosTeste, ManutencaoEnviaAsCaixasEPerguntaReenvia)
{
    QSignalSpy executar(pagina.get(), &PaginaProcessos::executarManutencao);
    struct Caso {
        QList<const char*> marcadas;
        bool mapa, produtos, financeiro, total, sat, canc;
    };
    // Each case ticks some maintenance boxes and expects the matching booleans in the request; the
    // last ticks none.
    const Caso casos[] = {
        {{"RadioButton6", "RadioButton8"}, false, true, false, true, false, false},
        {{"RadioButton5", "RadioButton7"}, true, false, true, false, false, false},
        {{"CbxSAT", "CkbCancSatNfce", "RadioButton8"}, false, false, false, true, true, true},
        {{}, false, false, false, false, false, false},
    };
    auto* data = w<QDateEdit>("edtManProc");
    data->setDate(kDia.addDays(-1));
    for (const Caso& c : casos) {
        // Resets the maintenance boxes before each case, as LojaEDatasDesmarcamAsDuasPaginas shows
        // it does.
        pagina->desmarcaChecksReprocesso();
        for (const char* nome : c.marcadas)
            caixa(nome)->setChecked(true);
        executar.clear();
        w<QPushButton>("btnExeMan")->click();
        ASSERT_EQ(executar.count(), 1);
        const auto p = executar.at(0).at(0).value<PedidoManutencao>();
        EXPECT_TRUE(p.lojaSelecionada);
        EXPECT_EQ(p.data, kDia.addDays(-1));
        EXPECT_EQ((std::array{p.mapaResumo, p.produtos, p.financeiro, p.total, p.satNfce, p.cancSatNfce}),
                  (std::array{c.mapa, c.produtos, c.financeiro, c.total, c.sat, c.canc}));
        // The pause between terminals is always requested here.
        EXPECT_TRUE(p.pausaEntrePdvs);
        EXPECT_TRUE(p.confirmadas.isEmpty());
        for (const char* nome : {"GbTipoMan", "edtManProc", "btnExeMan", "btnCancMan", "cbxmanLoja"})
            EXPECT_FALSE(w<QWidget>(nome)->isEnabled()) << nome;
        // A maintenance run locks only its own page.
        EXPECT_TRUE(w<QPushButton>("btnExeProc")->isEnabled()) << "the other page is not held";
        // false names the maintenance page; success frees its controls again.
        pagina->fimProcesso(false, true);
        for (const char* nome : {"GbTipoMan", "edtManProc", "btnExeMan", "btnCancMan", "cbxmanLoja"})
            EXPECT_TRUE(w<QWidget>(nome)->isEnabled()) << nome;
    }

    // The marking's question: OK sends the same request with the answer.
    caixa("RadioButton5")->setChecked(true);
    executar.clear();
    w<QPushButton>("btnExeMan")->click();
    respostas = {true};
    pagina->perguntaProcesso(Confirmacao::MarcacaoProcessados, QStringLiteral("Ao continuar a operação …"));
    // The run that asked ends before the question is shown; OK then resends the same request with
    // the answer.
    pagina->fimProcesso(false, false);
    ASSERT_TRUE(esperarAte([&] { return executar.count() == 2; }));
    const auto p = executar.at(1).at(0).value<PedidoManutencao>();
    EXPECT_EQ(p.confirmadas, QList<Confirmacao>{Confirmacao::MarcacaoProcessados});
    EXPECT_TRUE(p.mapaResumo);
    EXPECT_TRUE(pagina->manutencaoEmCurso());
    EXPECT_FALSE(w<QPushButton>("btnExeMan")->isEnabled());
    pagina->fimProcesso(false, true);
    EXPECT_FALSE(pagina->manutencaoEmCurso());

    // Without a store the request says so (the run refuses it).
    pagina->carregarLojas({});
    w<QPushButton>("btnExeMan")->click();
    // With no store loaded the request still goes out, marked as having no store selected.
    EXPECT_FALSE(executar.last().at(0).value<PedidoManutencao>().lojaSelecionada);
}
