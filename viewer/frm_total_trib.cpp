/*
 * Builds the tax-totals search and its screen. montarTotalTrib runs on the worker's thread: it
 * reads the back-office grouping through qrTotTrib, then the three point-of-sale statements
 * through abrirConsulta, counts each one opened in `abertas`, and catches any failure into `erro`.
 * pesquisar parses the store and terminal, hands that work to the worker and waits for it. It
 * keeps the answer in m_resultado and has mostrar refill all four grids from it before any error
 * reaches the handler. pesquisaConcluida is emitted on every path out of pesquisar.
 */
#include "frm_total_trib.h"

#include "aplicacao_quadrivo.h"
#include "conexoes_quadrivo.h"
#include "trabalhador.h"

#include "service/data/conexao.h"
#include "service/data/erros.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QDateEdit>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace dravo::quadrivo {

QString descricaoTributacao(const QString& situacao, double aliquota)
{
    // Blanks around the code are trimmed before comparing, so " T" still counts as taxed; the
    // comparison is case-sensitive, so "t" falls to the unknown description.
    const QString s = situacao.trimmed();
    if (s == QLatin1String("F"))
        return QStringLiteral("Substituição");
    if (s == QLatin1String("I"))
        return QStringLiteral("Isento");
    if (s == QLatin1String("N"))
        return QStringLiteral("Não Tributado");
    if (s == QLatin1String("T"))
        return textoValor(arredondaPar(aliquota)) + QStringLiteral("% Tributado");
    return QStringLiteral("Tributação Desconhecida");
}

const QString& textoTotTrib()
{
    // The rate is the one of the item's back-office tax record (the binding as it stands),
    // not the one copied into the item when it was carried. Equal sums keep a fixed order.
    static const QString texto = QStringLiteral(
        "SELECT TAB_PRODUTO_PDV.DES_SITUACAO_TRIB, "
        "       TAB_TRIBUTACAO.VAL_ICMS, "
        "       COALESCE(SUM(COALESCE(TAB_PRODUTO_PDV.VAL_TOTAL_PRODUTO_FISC, 0)), 0) AS VAL_TOTAL_PRODUTO_FISC "
        "  FROM TAB_PRODUTO_PDV "
        " INNER JOIN TAB_TRIBUTACAO ON TAB_TRIBUTACAO.COD_TRIBUTACAO = TAB_PRODUTO_PDV.COD_TRIBUTACAO "
        " WHERE TAB_PRODUTO_PDV.COD_LOJA = :PLOJA "
        "   AND TAB_PRODUTO_PDV.NUM_PDV = :PPDV "
        "   AND TAB_PRODUTO_PDV.DTA_SAIDA = :PDATA "
        "   AND TAB_PRODUTO_PDV.FLG_CUPOM_CANCELADO = 'N' "
        "   AND TAB_PRODUTO_PDV.TIPO_IND_3_11 = 0 "
        "   AND TAB_PRODUTO_PDV.QTD_TOTAL_PRODUTO > 0 "
        "   AND TAB_PRODUTO_PDV.VAL_TOTAL_PRODUTO > 0 "
        " GROUP BY TAB_TRIBUTACAO.VAL_ICMS, TAB_PRODUTO_PDV.DES_SITUACAO_TRIB "
        " ORDER BY 3 DESC, 1, 2");
    return texto;
}

QList<LinhaTotTrib> qrTotTrib(Conexao& gst, int pLoja, int pPdv, const QDate& pData)
{
    // The columns are read below by position (0 situation, 1 rate, 2 sum), so the SELECT's column
    // order in textoTotTrib must stay as it is.
    QSqlQuery q = gst.executar(textoTotTrib(), {{QStringLiteral(":PLOJA"), pLoja},
                                                {QStringLiteral(":PPDV"), pPdv},
                                                {QStringLiteral(":PDATA"), pData}});
    QList<LinhaTotTrib> r;
    while (q.next()) {
        LinhaTotTrib l;
        l.DES_SITUACAO_TRIB = q.value(0).toString().trimmed();
        l.VAL_ICMS = valorFrente(q.value(1));
        // The description is built from the already trimmed situation and the converted rate, so
        // it always matches the two fields stored beside it.
        l.DES_TRIBUTACAO = descricaoTributacao(l.DES_SITUACAO_TRIB, l.VAL_ICMS);
        l.VAL_TOTAL_PRODUTO_FISC = valorFrente(q.value(2));
        r.append(l);
    }
    return r;
}

ResultadoTotalTrib montarTotalTrib(Conexoes& c, const QuerysFrente& querys, const LojasCasadas& lojas,
                                   int pLojaPraxal, int pPdv, const QDate& pData)
{
    ResultadoTotalTrib r;
    try {
        // The back office goes first, with the back-office store code; `abertas` only becomes 1
        // after it returns, so a throw here leaves `abertas` at 0 and every list empty.
        r.gestao = qrTotTrib(c.gestao(), pLojaPraxal, pPdv, pData);
        ++r.abertas;

        // The store lists, read now when the screen could not read them before.
        const LojasCasadas lidas = lojas.frente.isEmpty() || lojas.praxal.isEmpty() ? lerLojasCasadas(c, querys) : lojas;
        ParametrosFrente p;
        p.data = pData;
        p.loja = lidas.buscaLojaFrente(pLojaPraxal);
        p.pdv = pPdv;
        // The lambda captures p by reference, so all three point-of-sale statements run with the
        // same store, terminal and day. lerLinhas gives each row as a map read below by column
        // name ("DESCRICAO", "VAL_TRIB", "CUPOM", "EAN", "VAL_VENDA").
        const auto abrir = [&](ConsultaFrente consulta) {
            QSqlQuery q = abrirConsulta(c.frente(), c.frente2(), querys, consulta, p);
            return lerLinhas(q);
        };
        {
            QList<LinhaTribFrente> linhas;
            for (const QVariantMap& l : abrir(ConsultaFrente::qrTotTribFrente))
                linhas.append({l.value(QStringLiteral("DESCRICAO")).toString().trimmed(),
                               valorFrente(l.value(QStringLiteral("VAL_TRIB")))});
            // Each list is assigned to r only after its loop ends, and `abertas` is raised right
            // after. A throw inside a block therefore leaves that list empty and `abertas` at the
            // count finished before it: a failure in qrTotSemTrib leaves `abertas` at 2, with
            // gestao and frente filled.
            r.frente = linhas;
            ++r.abertas;
        }
        {
            QList<double> linhas;
            for (const QVariantMap& l : abrir(ConsultaFrente::qrTotSemTrib))
                linhas.append(valorFrente(l.value(QStringLiteral("VAL_TRIB"))));
            r.semTributacao = linhas;
            ++r.abertas;
        }
        {
            QList<LinhaItemNegativo> linhas;
            for (const QVariantMap& l : abrir(ConsultaFrente::qrCupomItemNegativo))
                linhas.append({l.value(QStringLiteral("CUPOM")).toString().trimmed(),
                               l.value(QStringLiteral("EAN")).toString().trimmed(),
                               valorFrente(l.value(QStringLiteral("VAL_VENDA")))});
            r.negativos = linhas;
            ++r.abertas;
        }
    } catch (const std::exception& e) {
        // Only std::exception is caught; r is returned with whatever the statements opened before
        // the failure gathered.
        r.erro = textoExcecao(e);
    }
    return r;
}

int inteiroDigitado(const QString& texto)
{
    bool ok = false;
    // The number is read in base 10 after trimming. " 12 " gives 12, while "", "12a" and values
    // beyond the range of int fail and throw, with the untrimmed text in the message.
    const int v = texto.trimmed().toInt(&ok, 10);
    if (!ok)
        throw ErroDravo(QStringLiteral("'%1' não é um número inteiro válido").arg(texto));
    return v;
}

// --- The screen --------------------------------------------------------------------------

namespace {

// A read-only grid where one whole row is selected at a time, with no row numbers and the last
// column stretched to the remaining width.
QTableWidget* grade(QWidget* pai, const char* nome, const QList<ColunaGrade>& colunas)
{
    auto* g = new QTableWidget(pai);
    g->setObjectName(QLatin1String(nome));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setVisible(false);
    g->horizontalHeader()->setStretchLastSection(true);
    definirColunas(g, colunas);  // read only
    return g;
}

void preencher(QTableWidget* g, const QList<QStringList>& linhas, int colunasTexto)
{
    // Clearing first means an empty list leaves an empty grid, so the rows of an earlier search
    // never remain.
    g->setRowCount(0);
    for (const QStringList& textos : linhas) {
        const int row = g->rowCount();
        g->insertRow(row);
        for (int col = 0; col < textos.size(); ++col)
            g->setItem(row, col, celulaGrade(textos[col], col >= colunasTexto, false));
    }
    g->resizeColumnsToContents();
}

const QString kDescricao = QStringLiteral("Descrição");
const QString kValor = QStringLiteral("Valor");

}  // namespace

TfrmTotalTrib::TfrmTotalTrib(AmbienteTela& ambiente, QWidget* parent) : TfrmModeloPdv(ambiente, parent)
{
    setWindowTitle(QStringLiteral("Total por Tributação"));
    // The inherited difference check is hidden on this screen.
    ckbDiferenca->setVisible(false);

    // Two groups side by side; their size hints are ignored so that each always takes
    // half of the width, however the window is sized.
    auto* grupos = new QHBoxLayout;
    grupos->setSpacing(0);
    // Stretch 1 gives the two groups the results area's spare height.
    areaResultados()->addLayout(grupos, 1);
    gbGestao = new QGroupBox(QStringLiteral("Gestão"), this);
    gbGestao->setObjectName(QStringLiteral("gbGestao"));
    gbFrente = new QGroupBox(QStringLiteral("Frente"), this);
    gbFrente->setObjectName(QStringLiteral("gbFrente"));
    for (QGroupBox* g : {gbGestao, gbFrente}) {
        g->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        grupos->addWidget(g, 1);
    }

    auto* gestao = new QVBoxLayout(gbGestao);
    grdTotTrib = grade(gbGestao, "grdTotTrib", {{kDescricao, Qt::black}, {kValor, Qt::black}});
    gestao->addWidget(grdTotTrib);

    auto* frente = new QVBoxLayout(gbFrente);
    grdTotTribFrente = grade(gbFrente, "grdTotTribFrente", {{kDescricao, Qt::black}, {kValor, Qt::black}});
    // Stretch 2 here and on grdItemNegativo splits the leftover height of the group between these
    // two grids, while the labels and the capped grdSemTrib keep their own height.
    frente->addWidget(grdTotTribFrente, 2);
    lblSemTrib = new QLabel(QStringLiteral("Produtos sem tributação vinculada "), gbFrente);
    lblSemTrib->setObjectName(QStringLiteral("lblSemTrib"));
    frente->addWidget(lblSemTrib);
    grdSemTrib = grade(gbFrente, "grdSemTrib", {{kValor, Qt::black}});
    // Its one line and the titles.
    grdSemTrib->setMaximumHeight(grdSemTrib->horizontalHeader()->sizeHint().height()
                                 + 2 * grdSemTrib->verticalHeader()->defaultSectionSize());
    frente->addWidget(grdSemTrib);
    lblItemNegativo = new QLabel(QStringLiteral("Cupons com itens negativos"), gbFrente);
    lblItemNegativo->setObjectName(QStringLiteral("lblItemNegativo"));
    frente->addWidget(lblItemNegativo);
    grdItemNegativo =
        grade(gbFrente, "grdItemNegativo", {{QStringLiteral("Cupom"), Qt::black}, {QStringLiteral("EAN"), Qt::black},
                                            {kValor, Qt::black}});
    frente->addWidget(grdItemNegativo, 2);
}

TfrmTotalTrib::~TfrmTotalTrib() = default;

TratadorExcecoes& TfrmTotalTrib::tratador() { return tratadorExcecoes(m_tratadorProprio); }

void TfrmTotalTrib::naoTratada(const QString& mensagem)
{
    // The failure goes where the application's handler puts an exception that escaped an
    // event (the same box, one at a time), without letting it run through the event loop.
    tratador().ApplicationEvents1Exception(mensagem);
}

void TfrmTotalTrib::pesquisar()
{
    // The store, then the terminal. A text that is not a whole number stops the search
    // before any statement ran: the grids keep what they show.
    int loja = 0, pdv = 0;
    try {
        // The store is parsed before the terminal, so when both texts are wrong only the store's
        // is reported.
        loja = inteiroDigitado(edtLoja->text());
        pdv = inteiroDigitado(edtPDV->text());
    } catch (const std::exception& e) {
        naoTratada(textoExcecao(e));
        Q_EMIT pesquisaConcluida();
        return;
    }
    // These values are copied on the screen's thread and captured by value in the lambda, so the
    // worker never touches the screen's members while it runs.
    const QDate dia = CPInicio->date();
    const QuerysFrente querys = m_ambiente.querys;
    const LojasCasadas lj = lojas();
    // aguardar returns the worker's answer; the result travels as a QVariant, which relies on the
    // Q_DECLARE_METATYPE of ResultadoTotalTrib.
    const Resposta resp = m_ambiente.trabalhador.aguardar(
        [=](Conexoes& c) { return QVariant::fromValue(montarTotalTrib(c, querys, lj, loja, pdv, dia)); });
    ResultadoTotalTrib r;
    if (resp.ok())
        r = resp.valor.value<ResultadoTotalTrib>();
    else
        r.erro = resp.erro;
    // The grids of the statements opened show this search's rows; the others are emptied
    // (rows of an earlier search would read as this one's).
    m_resultado = r;
    mostrar();
    // The error is reported only after mostrar, so the grids already show the partial result when
    // the handler's box appears.
    if (!r.erro.isEmpty())
        naoTratada(r.erro);
    Q_EMIT pesquisaConcluida();
}

void TfrmTotalTrib::mostrar()
{
    // All four grids are filled whatever `abertas` says; the lists of statements that were never
    // opened are empty and so clear their grids. Every money value goes through textoValor.
    const ResultadoTotalTrib& r = m_resultado;
    QList<QStringList> gestao, frente, semTrib, negativos;
    for (const LinhaTotTrib& l : r.gestao)
        gestao.append({l.DES_TRIBUTACAO, textoValor(l.VAL_TOTAL_PRODUTO_FISC)});
    for (const LinhaTribFrente& l : r.frente)
        frente.append({l.DESCRICAO, textoValor(l.VAL_TRIB)});
    for (double v : r.semTributacao)
        semTrib.append({textoValor(v)});
    for (const LinhaItemNegativo& l : r.negativos)
        negativos.append({l.CUPOM, l.EAN, textoValor(l.VAL_VENDA)});
    preencher(grdTotTrib, gestao, 1);
    preencher(grdTotTribFrente, frente, 1);
    // colunasTexto 0: the single column of this grid is a value column.
    preencher(grdSemTrib, semTrib, 0);
    preencher(grdItemNegativo, negativos, 2);
}

}  // namespace dravo::quadrivo
