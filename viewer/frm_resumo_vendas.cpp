/*
 * Builds and shows the sales summary. montarResumo reads the point of sale's (date, store,
 * terminal) rows for a period. Each time the date or store changes, it fetches the back office's
 * figures through resumoGestao and three per-terminal totals from the point of sale, then fills
 * one LinhaResumo per row with the six amounts rounded and compared. The screen runs montarResumo
 * on the worker, keeps the rows in m_linhas and rebuilds the grid from them whenever the
 * difference filter changes. Each grid row carries its index in m_linhas, so the detail window
 * opens the right row even when filtered.
 */
#include "frm_resumo_vendas.h"

#include "conexoes_quadrivo.h"
#include "frm_detalhe_pdv.h"
#include "frm_principal.h"
#include "trabalhador.h"

#include "common/ui/fila_mensagens.h"
#include "common/ui/mensagem_sistema.h"
#include "service/data/conexao.h"
#include "service/data/erros.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QVBoxLayout>

namespace dravo::quadrivo {

namespace {

// A value of a point-of-sale row: dates may come back as date-times, numbers as text
// ("001"), amounts as text on some kinds; never read with the machine's locale.
QDate comoData(const QVariant& v)
{
    // A date-time keeps only its date part; any other value goes through QVariant::toDate, which
    // gives an invalid date when it cannot convert.
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

// Terminal -> amount of one statement's rows.
QMap<int, double> porTerminal(QSqlQuery& q, const QString& valor)
{
    // Amounts are added, not assigned: two rows of the same terminal, 10.00 and 5.50, give 15.50.
    // A terminal with no row is absent, and reading it later with value() gives 0.
    QMap<int, double> r;
    for (const QVariantMap& l : lerLinhas(q))
        r[inteiroFrente(l.value(QStringLiteral("PDV")))] += valorFrente(l.value(valor));
    return r;
}

}  // namespace

bool diferencaResumo(const LinhaResumo& l)
{
    // Each amount is converted by centavosPar to a long long before comparing, so the test is
    // exact on integers rather than on doubles.
    const long long mapaF = centavosPar(l.MAPA_FRENTE), itensF = centavosPar(l.ITENS_FRENTE),
                    finF = centavosPar(l.FINANC_FRENTE), mapaG = centavosPar(l.MAPA_GESTAO),
                    itensG = centavosPar(l.ITENS_GESTAO), finG = centavosPar(l.FINANC_GESTAO);
    // True unless all six are equal: with every point-of-sale total 10.00 and back-office items
    // 9.99, itensG == itensF fails and the row is marked.
    return !(itensF == mapaF && itensF == finF && mapaG == mapaF && finG == finF && itensG == itensF
             && itensG == mapaG && itensG == finG);
}

QMap<int, TotaisGestao> resumoGestao(Conexoes& c, int lojaPraxal, const QDate& dia)
{
    // Both statements are built through the back office's dialect: a call of STP_REL_TES_VDA with
    // store and date, and a selection from STP_RESUMO_VENDAS.
    Conexao& gst = c.gestao();
    const Dialeto& d = c.dialetoGestao();
    const QString chamada = d.AcertProc(d.linhasChamada(
        QStringLiteral("STP_REL_TES_VDA"), {QStringLiteral(":PAR_COD_LOJA"), QStringLiteral(":PAR_DTA_MOV")}));
    const QString resumo =
        d.selecaoProcedimento(QStringLiteral("STP_RESUMO_VENDAS"), {QStringLiteral(":pLOJA"), QStringLiteral(":pDATA")});
    QMap<int, TotaisGestao> r;
    // Emptied, filled and read in one transaction that is rolled back: the work table is
    // shared with the service's critics analysis, and nothing of it is ever committed.
    Transacao tr(gst);
    // Emptied inside the transaction, before the procedure writes to it, so the read sees only
    // what the call just wrote.
    gst.executar(QStringLiteral("DELETE FROM TMP_STP_REL_CONF_CAIXA"));
    gst.executar(chamada, {{QStringLiteral(":PAR_COD_LOJA"), lojaPraxal}, {QStringLiteral(":PAR_DTA_MOV"), dia}});
    {
        // The block ends the query's life before desfazer rolls the transaction back.
        QSqlQuery q = gst.executar(resumo, {{QStringLiteral(":pLOJA"), lojaPraxal}, {QStringLiteral(":pDATA"), dia}});
        // The columns found once: the Firebird driver reads the catalogue for each decimal
        // column every time a column is asked by name.
        const QSqlRecord colunas = q.record();
        const int pdv = colunas.indexOf(QStringLiteral("OUT_PDV"));
        const int mapa = colunas.indexOf(QStringLiteral("OUT_TOTAL_MR"));
        const int itens = colunas.indexOf(QStringLiteral("OUT_TOTAL_ITENS"));
        const int financeiro = colunas.indexOf(QStringLiteral("OUT_TOTAL_FINANCEIRO"));
        while (q.next()) {
            // One entry per OUT_PDV; a terminal returned twice keeps its last row's values, since
            // they are assigned, not added.
            TotaisGestao& t = r[q.value(pdv).toInt()];
            t.mapa = q.value(mapa).toDouble();
            t.itens = q.value(itens).toDouble();
            t.financeiro = q.value(financeiro).toDouble();
        }
    }
    tr.desfazer();
    return r;
}

QString textoProgressoResumo(const QDate& dia, int loja)
{
    return QStringLiteral("Pesquisando %1, loja %2").arg(dia.toString(QStringLiteral("dd/MM/yyyy"))).arg(loja);
}

ResultadoResumo montarResumo(Conexoes& c, const QuerysFrente& querys, const LojasCasadas& lojas,
                             const QDate& inicio, const QDate& fim, const QString& vLojasFrente,
                             const AvisoProgresso& progresso)
{
    ResultadoResumo r;
    try {
        // lojasDoTexto gives no value for an unreadable list; the throw lands in the catch below,
        // leaving r.linhas empty and the text in r.erro.
        const std::optional<QList<int>> lojasFrente = lojasDoTexto(vLojasFrente);
        if (!lojasFrente)
            throw ErroDravo(QStringLiteral("Lista de lojas inválida: ") + vLojasFrente);
        ParametrosFrente p;
        p.dataInicial = inicio;
        p.dataFinal = fim;
        p.lojas = *lojasFrente;
        QList<QVariantMap> triplas;
        {
            // The whole of qrPdvVendas is read into triplas first, because the rows are walked
            // twice: once to count blocks, once to build lines.
            QSqlQuery q = abrirConsulta(c.frente(), c.frente2(), querys, ConsultaFrente::qrPdvVendas, p);
            triplas = lerLinhas(q);
        }
        // How many days and stores there are to read (the rows come ordered by them).
        int blocos = 0, bloco = 0;
        {
            QString anterior;
            for (const QVariantMap& t : triplas) {
                const QString chave = comoData(t.value(QStringLiteral("DATA"))).toString(Qt::ISODate)
                                      + QString::number(inteiroFrente(t.value(QStringLiteral("LOJA"))));
                // Each change of the date-plus-store key starts a block. Rows (d1, store 5, PDV
                // 1), (d1, 5, PDV 2), (d1, 6, PDV 1) change the key twice from the empty start, so
                // blocos is 2. The ISO date is always ten characters, so the appended store number
                // cannot blur two keys.
                blocos += chave != anterior;
                anterior = chave;
            }
        }
        QString chaveAnterior;
        QMap<int, TotaisGestao> gestao;
        QMap<int, double> itens, financeiro, mapa;
        for (const QVariantMap& t : triplas) {
            LinhaResumo l;
            l.DATA = comoData(t.value(QStringLiteral("DATA")));
            const int lojaFrente = inteiroFrente(t.value(QStringLiteral("LOJA")));
            l.LOJA = lojas.buscaLojaPraxal(lojaFrente);
            l.PDV = inteiroFrente(t.value(QStringLiteral("PDV")));
            const QString chave = l.DATA.toString(Qt::ISODate) + QString::number(lojaFrente);
            // Each block fetches the back office and the three point-of-sale totals once and
            // reuses them for every terminal row of that block; this relies on the rows arriving
            // grouped by date and store.
            if (chave != chaveAnterior) {
                chaveAnterior = chave;
                if (progresso)
                    progresso(textoProgressoResumo(l.DATA, l.LOJA), ++bloco, blocos);
                gestao = resumoGestao(c, l.LOJA, l.DATA);
                ParametrosFrente dia;
                dia.data = l.DATA;
                dia.loja = lojaFrente;
                QSqlQuery qi = abrirConsulta(c.frente(), c.frente2(), querys, ConsultaFrente::qrTotalItens, dia);
                itens = porTerminal(qi, QStringLiteral("VAL_VENDA"));
                QSqlQuery qf = abrirConsulta(c.frente(), c.frente2(), querys, ConsultaFrente::qrTotalFinanceiro, dia);
                financeiro = porTerminal(qf, QStringLiteral("VAL_FINANC"));
                QSqlQuery qm = abrirConsulta(c.frente(), c.frente2(), querys, ConsultaFrente::qrTotalMapa, dia);
                mapa = porTerminal(qm, QStringLiteral("VAL_MAPA"));
            }
            // A terminal missing from a map yields zeros (a default TotaisGestao or 0.0), so a
            // terminal known only to the point of sale shows back-office zeros.
            const TotaisGestao g = gestao.value(l.PDV);
            l.MAPA_GESTAO = arredondaPar(g.mapa);
            l.ITENS_GESTAO = arredondaPar(g.itens);
            l.FINANC_GESTAO = arredondaPar(g.financeiro);
            l.ITENS_FRENTE = arredondaPar(itens.value(l.PDV));
            l.FINANC_FRENTE = arredondaPar(financeiro.value(l.PDV));
            l.MAPA_FRENTE = arredondaPar(mapa.value(l.PDV));
            l.DIFERENCA = diferencaResumo(l);
            r.linhas.append(l);
        }
    } catch (const std::exception& e) {
        // Rows appended before the failure stay in r.linhas; e.what() is read as UTF-8.
        r.erro = QString::fromUtf8(e.what());
    }
    return r;
}

// --- The screen --------------------------------------------------------------------------

namespace {

// Nine headers, in the order mostrarLinhas writes its nine texts; each back-office column and its
// point-of-sale column share one colour.
const QList<ColunaGrade> kColunas = {
    {"Data", Qt::black},          {"Loja", Qt::black},
    {"PDV", Qt::black},           {"Mapa Praxal", Qt::darkGreen},
    {"Mapa Frente", Qt::darkGreen}, {"Itens Praxal", Qt::darkBlue},
    {"Itens Frente", Qt::darkBlue}, {"Financeiro Praxal", Qt::darkCyan},
    {"Financeiro Frente", Qt::darkCyan},
};

}  // namespace

TfrmResumoVendas::TfrmResumoVendas(AmbienteTela& ambiente, QWidget* parent) : TFrmModelo(ambiente, parent)
{
    setWindowTitle(QStringLiteral("Resumo de Vendas"));
    ckbDiferenca = new QCheckBox(kSomenteDiferenca, this);
    ckbDiferenca->setObjectName(QStringLiteral("ckbDiferenca"));
    ckbDiferenca->setVisible(false);  // until the first search
    areaResultados()->addWidget(ckbDiferenca);
    grdDados = new QTableWidget(this);
    grdDados->setObjectName(QStringLiteral("grdDados"));
    grdDados->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDados->setSelectionMode(QAbstractItemView::SingleSelection);
    definirColunas(grdDados, kColunas);
    // A custom menu policy lets the handler below refuse to open the menu outside a row.
    grdDados->setContextMenuPolicy(Qt::CustomContextMenu);
    areaResultados()->addWidget(grdDados, 1);
    pmDetalhe = new QMenu(this);
    QAction* detalhe = pmDetalhe->addAction(QStringLiteral("Detalhe por PDV"));
    connect(grdDados, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // rowAt gives -1 below the last row, so a click on empty grid space opens nothing.
        if (grdDados->rowAt(pos.y()) >= 0)
            pmDetalhe->popup(grdDados->viewport()->mapToGlobal(pos));
    });
    connect(detalhe, &QAction::triggered, this, [this] {
        // Column 0 holds the row's index in m_linhas (set by mostrarLinhas), not the grid row, so
        // the detail matches even when the filter has removed rows above.
        const int linha = grdDados->currentRow();
        if (linha >= 0)
            abrirDetalhe(grdDados->item(linha, 0)->data(Qt::UserRole).toInt());
    });
    // Toggling the filter only rebuilds the grid from m_linhas; no new search runs.
    connect(ckbDiferenca, &QCheckBox::toggled, this, [this] { mostrarLinhas(); });
}

void TfrmResumoVendas::pesquisar()
{
    // Everything the job needs is copied into locals first; the lambda captures these by value and
    // never touches the screen's widgets.
    const QuerysFrente querys = m_ambiente.querys;
    const LojasCasadas l = lojas();
    const QDate inicio = CPInicio->date(), fim = CPFim->date();
    const QString frente = vLojasFrente;
    const Resposta resp = m_ambiente.trabalhador.aguardar([=](Conexoes& c, const Progresso& p) {
        // The progress callback captures p by reference; it is only called during montarResumo,
        // inside the job that received p.
        return QVariant::fromValue(montarResumo(c, querys, l, inicio, fim, frente,
                                                [&p](const QString& texto, int atual, int total) {
                                                    p.informar(texto, atual, total);
                                                }));
    });
    ResultadoResumo r;
    // A failure of the job itself and a failure inside montarResumo both end up in r.erro.
    if (!resp.ok())
        r.erro = resp.erro;
    else
        r = resp.valor.value<ResultadoResumo>();
    // The rows built before a failure stay.
    m_linhas = r.linhas;
    if (!r.erro.isEmpty()) {
        m_ambiente.principal.mensagens().enfileirar(QStringLiteral("Resumo de Vendas"), kErroPesquisaResumo + r.erro,
                                                    MensagemSistema::Icone::Erro);
        mostrarLinhas();
        return;
    }
    // The check box appears only after a search without error; after an error the partial rows are
    // shown while it stays hidden, so nothing is painted yellow.
    ckbDiferenca->setVisible(true);
    mostrarLinhas();
    // The first cell is made current, so currentRow is 0 for the detail action.
    if (grdDados->rowCount() > 0)
        grdDados->setCurrentCell(0, 0);
}

// Follows the same rule as mostrarLinhas: every row with the box unchecked, only rows with
// DIFERENCA when checked.
QList<LinhaResumo> TfrmResumoVendas::linhasVisiveis() const
{
    QList<LinhaResumo> r;
    for (const LinhaResumo& l : m_linhas)
        if (!ckbDiferenca->isChecked() || l.DIFERENCA)
            r.append(l);
    return r;
}

void TfrmResumoVendas::mostrarLinhas()
{
    // Under the filter only the rows with a difference; otherwise every row, the
    // different ones painted yellow (while the check box is shown).
    const bool filtro = ckbDiferenca->isChecked();
    // isHidden reads the check box's own hidden flag, so painting does not depend on whether the
    // screen itself is showing.
    const bool pintar = !ckbDiferenca->isHidden() && !filtro;
    // The grid is rebuilt from scratch: setRowCount(0) drops every item.
    grdDados->setRowCount(0);
    for (int i = 0; i < m_linhas.size(); ++i) {
        const LinhaResumo& l = m_linhas[i];
        if (filtro && !l.DIFERENCA)
            continue;
        const int row = grdDados->rowCount();
        grdDados->insertRow(row);
        const QStringList textos{l.DATA.toString(QStringLiteral("dd/MM/yyyy")), QString::number(l.LOJA),
                                 QString::number(l.PDV),           textoValor(l.MAPA_GESTAO),
                                 textoValor(l.MAPA_FRENTE),        textoValor(l.ITENS_GESTAO),
                                 textoValor(l.ITENS_FRENTE),       textoValor(l.FINANC_GESTAO),
                                 textoValor(l.FINANC_FRENTE)};
        for (int col = 0; col < textos.size(); ++col) {
            // Columns from the fourth on hold amounts and get true as celulaGrade's second
            // argument; the third argument is true only for a difference row while painting is on.
            QTableWidgetItem* item = celulaGrade(textos[col], col >= 3, pintar && l.DIFERENCA);
            if (col == 0)
                item->setData(Qt::UserRole, i);
            grdDados->setItem(row, col, item);
        }
    }
    grdDados->resizeColumnsToContents();
}

TFrmDetalhePDV* TfrmResumoVendas::abrirDetalhe(int linha)
{
    // An index outside m_linhas opens nothing and returns nullptr.
    if (linha < 0 || linha >= m_linhas.size())
        return nullptr;
    const LinhaResumo& l = m_linhas[linha];
    // With no parent the detail is its own window, modal for the whole application, and it deletes
    // itself when closed, so the returned pointer is good only while it is open.
    auto* detalhe = new TFrmDetalhePDV(m_ambiente, nullptr);
    detalhe->setAttribute(Qt::WA_DeleteOnClose);
    detalhe->setWindowFlag(Qt::Window);
    detalhe->setWindowModality(Qt::ApplicationModal);
    detalhe->edtLoja->setText(QString::number(l.LOJA));
    detalhe->edtPDV->setText(QString::number(l.PDV));
    detalhe->CPInicio->setDate(l.DATA);
    // The detail starts with the chosen row's store, terminal and start date and its difference
    // filter on.
    detalhe->ckbDiferenca->setChecked(true);
    detalhe->resize(900, 500);
    // Centred on the primary screen's free area; with no primary screen it stays where Qt places
    // it.
    if (QScreen* tela = QGuiApplication::primaryScreen())
        detalhe->move(tela->availableGeometry().center() - detalhe->rect().center());
    detalhe->show();
    return detalhe;
}

}  // namespace dravo::quadrivo
