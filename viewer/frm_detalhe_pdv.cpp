/*
 * Compares the item and payment totals of one store, terminal and day, receipt by receipt, between
 * the point of sale and the management database, and lets the user schedule chosen receipts for
 * reprocessing. montarDetalhe runs on the worker thread. It reads two point-of-sale statements and
 * one management item query, then one management payment query per receipt, and builds one
 * LinhaDetalhe for each. The window keeps those rows in m_linhas and shows only the indices
 * visiveis picks. Each grid row stores its m_linhas index in column 0, so clicks and the space key
 * reach the right row. Reprocessar sends the marked visible rows to agendarCupons, which writes
 * one pending TAB_FRENTE_REPROC row for each receipt that is not already pending.
 */
#include "frm_detalhe_pdv.h"

#include "conexoes_quadrivo.h"
#include "frm_principal.h"
#include "trabalhador.h"

#include "common/ui/fila_mensagens.h"
#include "common/ui/mensagem_sistema.h"
#include "service/data/conexao.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace dravo::quadrivo {

namespace {

// Receipt -> amount of one statement's rows (receipt numbers compared as numbers: the
// point of sale writes them as text with leading zeros).
QMap<int, double> porCupom(const QList<QVariantMap>& linhas, const QString& chave, const QString& valor)
{
    QMap<int, double> r;
    for (const QVariantMap& l : linhas)
        r[inteiroFrente(l.value(chave))] += valorFrente(l.value(valor));
    return r;
}

// Management item totals per receipt for one day, store and terminal, leaving out cancelled
// receipts and lines whose total is not positive. PLOJA here is the management store number, not
// the point-of-sale one.
const QString kItensCupomGestao = QStringLiteral(
    "SELECT NUM_CUPOM_FISCAL, "
    "       COALESCE(SUM(COALESCE(TAB_PRODUTO_PDV.VAL_TOTAL_PRODUTO_FISC,0)),0) AS VAL_ITENS "
    "FROM TAB_PRODUTO_PDV "
    "WHERE DTA_SAIDA = :PDATA "
    "  AND COD_LOJA = :PLOJA "
    "  AND NUM_PDV = :PPDV "
    "  AND TIPO_IND_3_11 = 0 "
    "  AND FLG_CUPOM_CANCELADO = 'N' "
    "  AND VAL_TOTAL_PRODUTO_FISC > 0 "
    "GROUP BY NUM_CUPOM_FISCAL");

}  // namespace

const QString& textoItensCupomGestao() { return kItensCupomGestao; }

bool diferencaDetalhe(const LinhaDetalhe& l)
{
    // The four amounts are compared as the whole numbers centavosPar turns them into, not as
    // doubles.
    const long long itensF = centavosPar(l.ITENS_FRENTE), finF = centavosPar(l.FINANC_FRENTE),
                    itensG = centavosPar(l.ITENS_GESTAO), finG = centavosPar(l.FINANC_GESTAO);
    // True unless all four agree: 10.00, 10.00, 10.00 and 9.99 give true, and four times 10.00
    // gives false.
    return !(itensF == finF && itensG == itensF && finG == finF && itensG == finG);
}

QString textoFinanceiroCupomGestao(bool referencia)
{
    // Reference option: the amount received minus change from the receipt's payments, less the
    // receipt's cash movements of type 95.
    if (referencia)
        return QStringLiteral(
            "SELECT SUM(VAL_RECEBIDO_FIN - VAL_CONTRAVALE_EMISSAO) AS VAL_FINANCEIRO "
            "FROM (SELECT COALESCE(SUM(COALESCE(VAL_RECEBIDO,0) - COALESCE(VAL_TROCO,0)),0) AS VAL_RECEBIDO_FIN, "
            "             0 AS VAL_CONTRAVALE_EMISSAO "
            "        FROM TAB_CUPOM_FINALIZADORA "
            "       WHERE COD_LOJA = :COD_LOJA AND DTA_VENDA = :DTA_ENTRADA "
            "         AND NUM_PDV = :NUM_PDV AND NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL "
            "      UNION ALL "
            "      SELECT 0 AS VAL_RECEBIDO_FIN, "
            "             COALESCE(SUM(VALOR_MOV),0) AS VAL_CONTRAVALE_EMISSAO "
            "        FROM TAB_CAIXA_MOV_TEMP "
            "       WHERE COD_LOJA = :COD_LOJA AND DTA_MOV = :DTA_ENTRADA "
            "         AND COD_CAIXA = :NUM_PDV AND NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL "
            "         AND COD_TIPO = 95) FIN");
    // Otherwise: the receipt's parcels in TAB_FLUXO and in TAB_FLUXO_REFERENCIA plus its cash
    // movements, where movements of types 99 and 95 are subtracted as change instead of added.
    return QStringLiteral(
        "SELECT SUM((COALESCE(VAL_MOV,0)-COALESCE(VAL_TROCO,0))) AS VAL_FINANCEIRO "
        "FROM (SELECT SUM(val_parcela) AS VAL_MOV, 0 AS VAL_TROCO "
        "        FROM TAB_FLUXO "
        "       WHERE cod_loja = :COD_LOJA AND dta_entrada = :DTA_ENTRADA "
        "         AND num_pdv = :NUM_PDV AND num_cupom_fiscal = :NUM_CUPOM_FISCAL "
        "      UNION ALL "
        "      SELECT SUM(val_parcela) AS VAL_MOV, 0 AS VAL_TROCO "
        "        FROM TAB_FLUXO_REFERENCIA "
        "       WHERE cod_loja = :COD_LOJA AND dta_entrada = :DTA_ENTRADA "
        "         AND num_pdv = :NUM_PDV AND num_cupom_fiscal = :NUM_CUPOM_FISCAL "
        "      UNION ALL "
        "      SELECT SUM(CASE WHEN cod_tipo IN (99, 95) THEN 0 ELSE valor_mov END) AS VAL_MOV, "
        "             SUM(CASE WHEN cod_tipo IN (99, 95) THEN valor_mov ELSE 0 END) AS VAL_TROCO "
        "        FROM TAB_CAIXA_MOV_TEMP "
        "       WHERE cod_loja = :COD_LOJA AND dta_mov = :DTA_ENTRADA "
        "         AND cod_caixa = :NUM_PDV AND num_cupom_fiscal = :NUM_CUPOM_FISCAL) FIN");
}

ResultadoDetalhe montarDetalhe(Conexoes& c, const QuerysFrente& querys, const LojasCasadas& lojas,
                               const QDate& dia, int lojaPraxal, int pdv, bool referencia)
{
    // Any exception ends the work and its text goes into erro. Rows appended before the failure
    // stay in linhas.
    ResultadoDetalhe r;
    try {
        ParametrosFrente p;
        p.data = dia;
        p.pdv = pdv;
        // The point-of-sale statements take the point-of-sale store number mapped from the
        // management one; the management queries and the rows keep lojaPraxal.
        p.loja = lojas.buscaLojaFrente(lojaPraxal);
        QList<QVariantMap> itensFrente;
        {
            // Each query lives in its own block, so it is released before the next statement runs
            // on the connection.
            QSqlQuery q = abrirConsulta(c.frente(), c.frente2(), querys, ConsultaFrente::qrTotItensCoo, p);
            itensFrente = lerLinhas(q);
        }
        QMap<int, double> financFrente;
        {
            QSqlQuery q = abrirConsulta(c.frente(), c.frente2(), querys, ConsultaFrente::qrTotFinancCoo, p);
            financFrente = porCupom(lerLinhas(q), QStringLiteral("COO"), QStringLiteral("VAL_FINANC"));
        }
        Conexao& gst = c.gestao();
        QMap<int, double> itensGestao;
        {
            QSqlQuery q = gst.executar(kItensCupomGestao, {{QStringLiteral(":PDATA"), dia},
                                                           {QStringLiteral(":PLOJA"), lojaPraxal},
                                                           {QStringLiteral(":PPDV"), pdv}});
            // Summed by receipt as porCupom does, but read by column position.
            while (q.next())
                itensGestao[q.value(0).toInt()] += q.value(1).toDouble();
        }
        const QString financeiro = textoFinanceiroCupomGestao(referencia);
        // One row per row of qrTotItensCoo; a receipt that only the management side knows is not
        // listed.
        for (const QVariantMap& item : itensFrente) {
            LinhaDetalhe l;
            l.DATA = dia;
            l.LOJA = lojaPraxal;
            l.PDV = pdv;
            l.CUPOM = inteiroFrente(item.value(QStringLiteral("NROCUPOM")));
            l.ITENS_FRENTE = arredondaPar(valorFrente(item.value(QStringLiteral("VAL_VENDA"))));
            // A receipt missing from a map reads as 0.
            l.FINANC_FRENTE = arredondaPar(financFrente.value(l.CUPOM));
            l.ITENS_GESTAO = arredondaPar(itensGestao.value(l.CUPOM));
            // One payment query per receipt, on the management connection.
            QSqlQuery q = gst.executar(financeiro, {{QStringLiteral(":NUM_CUPOM_FISCAL"), l.CUPOM},
                                                    {QStringLiteral(":COD_LOJA"), lojaPraxal},
                                                    {QStringLiteral(":NUM_PDV"), pdv},
                                                    {QStringLiteral(":DTA_ENTRADA"), dia}});
            // No row, or a null, zero or negative total, leaves FINANC_GESTAO at its default.
            if (q.next() && !q.value(0).isNull() && q.value(0).toDouble() > 0)
                l.FINANC_GESTAO = arredondaPar(q.value(0).toDouble());
            l.DIFERENCA = diferencaDetalhe(l);
            r.linhas.append(l);
        }
    } catch (const std::exception& e) {
        r.erro = QString::fromUtf8(e.what());
    }
    return r;
}

bool existeAgendamentoCupom(Conexao& gst, const QDate& pData, int pLoja, int pPdv, int pCupom)
{
    // Counts the schedules of this receipt that are not yet concluded; any count above zero means
    // it is already pending.
    QSqlQuery q = gst.executar(QStringLiteral("SELECT COUNT(*) AS QTD_REG "
                                              "FROM TAB_FRENTE_REPROC "
                                              "WHERE DTA_CUPOM = :DTA_CUPOM "
                                              "  AND COD_LOJA = :COD_LOJA "
                                              "  AND NUM_PDV = :NUM_PDV "
                                              "  AND NUM_CUPOM = :NUM_CUPOM "
                                              "  AND FLG_CONCLUIDO = 'N'"),
                               {{QStringLiteral(":DTA_CUPOM"), pData},
                                {QStringLiteral(":COD_LOJA"), pLoja},
                                {QStringLiteral(":NUM_PDV"), pPdv},
                                {QStringLiteral(":NUM_CUPOM"), pCupom}});
    return q.next() && q.value(0).toInt() > 0;
}

bool agendaReprocessoCupom(Conexao& gst, const QDate& dia, int loja, int pdv, int cupom, int tipoReproc,
                           const QDateTime& agora)
{
    // A pending receipt is not scheduled twice, and the false return keeps it out of
    // agendarCupons' count.
    if (existeAgendamentoCupom(gst, dia, loja, pdv, cupom))
        return false;
    // The insert runs inside a Transacao that is confirmed only after executar has returned.
    Transacao tr(gst);
    gst.executar(QStringLiteral("INSERT INTO TAB_FRENTE_REPROC "
                                "(NUM_CUPOM, DTA_CUPOM, NUM_PDV, COD_LOJA, TIPO_REPROC, DTA_INCLUSAO, FLG_CONCLUIDO) "
                                "VALUES (:NUM_CUPOM, :DTA_CUPOM, :NUM_PDV, :COD_LOJA, :TIPO_REPROC, :DTA_INCLUSAO, 'N')"),
                 {{QStringLiteral(":NUM_CUPOM"), cupom},
                  {QStringLiteral(":DTA_CUPOM"), dia},
                  {QStringLiteral(":NUM_PDV"), pdv},
                  {QStringLiteral(":COD_LOJA"), loja},
                  {QStringLiteral(":TIPO_REPROC"), tipoReproc},
                  {QStringLiteral(":DTA_INCLUSAO"), agora}});
    tr.confirmar();
    return true;
}

int agendarCupons(Conexao& gst, const QList<LinhaDetalhe>& linhas, const QDateTime& agora)
{
    int gravados = 0;
    // Only rows marked REPROCESSA are sent; type 1 also asks for the financial data to be deleted,
    // type 0 does not. Three marked rows, one already pending, give 2.
    for (const LinhaDetalhe& l : linhas)
        if (l.REPROCESSA && agendaReprocessoCupom(gst, l.DATA, l.LOJA, l.PDV, l.CUPOM, l.DELETA_FINANCEIRO ? 1 : 0, agora))
            ++gravados;
    return gravados;
}

// --- The window --------------------------------------------------------------------------

namespace {

// Headings in column order. mostrarLinhas fills the first five with receipt, management items,
// point-of-sale items, management payments and point-of-sale payments; the last two are the check
// columns.
const QList<ColunaGrade> kColunas = {
    {"Nº Cupom", Qt::black},
    {"Itens Praxal", Qt::darkBlue},
    {"Itens Frente", Qt::darkBlue},
    {"Financeiro Praxal", Qt::darkCyan},
    {"Financeiro Frente", Qt::darkCyan},
    {"Reprocessar Cupom?", Qt::darkRed},
    {"Deleta Financeiro?", Qt::darkRed},
};

}  // namespace

TFrmDetalhePDV::TFrmDetalhePDV(AmbienteTela& ambiente, QWidget* parent) : TfrmModeloPdv(ambiente, parent)
{
    setWindowTitle(QStringLiteral("Detalhe por PDV"));
    pnResultados->setText(QStringLiteral("Cupons"));
    ckbFinanceiroReferencia = new QCheckBox(QStringLiteral("Total do financeiro com base na tabela de referência"), this);
    ckbFinanceiroReferencia->setObjectName(QStringLiteral("ckbFinanceiroReferencia"));
    ckbFinanceiroReferencia->setChecked(true);
    areaResultados()->addWidget(ckbFinanceiroReferencia);
    auto* botoes = new QHBoxLayout;
    spbtnMtodos = new QPushButton(kMarcarTodos, this);
    spbtnMtodos->setObjectName(QStringLiteral("spbtnMtodos"));
    spbtnDeletaFinanc = new QPushButton(kMarcarTodos, this);
    spbtnDeletaFinanc->setObjectName(QStringLiteral("spbtnDeletaFinanc"));
    spbtnReprocessar = new QPushButton(QStringLiteral("Reprocessar"), this);
    spbtnReprocessar->setObjectName(QStringLiteral("spbtnReprocessar"));
    botoes->addWidget(spbtnMtodos);
    botoes->addWidget(spbtnDeletaFinanc);
    botoes->addStretch(1);
    botoes->addWidget(spbtnReprocessar);
    areaResultados()->addLayout(botoes);
    grdDados = new QTableWidget(this);
    grdDados->setObjectName(QStringLiteral("grdDados"));
    definirColunas(grdDados, kColunas);
    grdDados->installEventFilter(this);
    areaResultados()->addWidget(grdDados, 1);

    // Asks yes/no with No as the default; spbtnReprocessarClick goes on only on Yes.
    confirmarReprocesso = [this] {
        return MensagemSistema::Mensagem(this, QString(), kPerguntaReprocessar, MensagemSistema::Icone::Pergunta,
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
    };

    connect(grdDados, &QTableWidget::cellClicked, this, [this](int row, int col) {
        // The grid shows only some rows of m_linhas, so the row's index is read back from column 0
        // instead of using row.
        const int linha = grdDados->item(row, 0)->data(Qt::UserRole).toInt();
        if (col == kColReprocessa)
            alternarReprocessa(linha);
        else if (col == kColDeleta)
            alternarDeletaFinanceiro(linha);
    });
    connect(spbtnMtodos, &QPushButton::clicked, this, &TFrmDetalhePDV::spbtnMtodosClick);
    connect(spbtnDeletaFinanc, &QPushButton::clicked, this, &TFrmDetalhePDV::spbtnDeletaFinancClick);
    connect(spbtnReprocessar, &QPushButton::clicked, this, &TFrmDetalhePDV::spbtnReprocessarClick);
    connect(ckbDiferenca, &QCheckBox::toggled, this, [this] { aplicarFiltro(); });
    // Hides the mark buttons and check columns while there are no rows.
    aplicarFiltro();
}

void TFrmDetalhePDV::fechar() { close(); }

void TFrmDetalhePDV::showEvent(QShowEvent* e)
{
    TfrmModeloPdv::showEvent(e);
    // Shown with a store and a terminal: the search runs at once (after the window is up).
    if (!m_mostrado && !edtLoja->text().trimmed().isEmpty() && !edtPDV->text().trimmed().isEmpty()) {
        // m_mostrado limits the automatic search to the first show. The call is queued so the
        // search starts only after showing has finished.
        m_mostrado = true;
        QMetaObject::invokeMethod(this, [this] { spbtnPesquisarClick(); }, Qt::QueuedConnection);
    }
}

bool TFrmDetalhePDV::eventFilter(QObject* o, QEvent* e)
{
    // Space on a check column toggles it the way a click does and is consumed; everything else
    // goes to the base class.
    if (o == grdDados && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
        const int row = grdDados->currentRow(), col = grdDados->currentColumn();
        if (row >= 0) {
            const int linha = grdDados->item(row, 0)->data(Qt::UserRole).toInt();
            if (col == kColReprocessa) {
                alternarReprocessa(linha);
                return true;
            }
            if (col == kColDeleta) {
                alternarDeletaFinanceiro(linha);
                return true;
            }
        }
    }
    return TfrmModeloPdv::eventFilter(o, e);
}

void TFrmDetalhePDV::pesquisar()
{
    // Every value is copied before the call, because the lambda runs on the worker thread that
    // owns the connections.
    const QuerysFrente querys = m_ambiente.querys;
    if (!abrirLojas())
        return;
    const LojasCasadas l = lojas();
    const QDate dia = CPInicio->date();
    const int loja = edtLoja->text().trimmed().toInt();
    const int pdv = edtPDV->text().trimmed().toInt();
    const bool referencia = ckbFinanceiroReferencia->isChecked();
    const Resposta resp = m_ambiente.trabalhador.aguardar([=](Conexoes& c) {
        return QVariant::fromValue(montarDetalhe(c, querys, l, dia, loja, pdv, referencia));
    });
    ResultadoDetalhe r;
    if (!resp.ok())
        r.erro = resp.erro;
    else
        r = resp.valor.value<ResultadoDetalhe>();
    // Rows are taken even when erro is set, so a failed search still shows what was built before
    // the failure.
    m_linhas = r.linhas;
    if (!r.erro.isEmpty())
        mostrarErro(QStringLiteral("Erro:") + r.erro);
    // The marks' buttons and columns follow the rows now there.
    aplicarFiltro();
    if (grdDados->rowCount() > 0)
        grdDados->setCurrentCell(0, 0);
    // Emitted whether or not the search failed.
    Q_EMIT pesquisaConcluida();
}

QList<int> TFrmDetalhePDV::visiveis() const
{
    QList<int> r;
    // Every index when ckbDiferenca is unticked; otherwise only rows with DIFERENCA.
    for (int i = 0; i < m_linhas.size(); ++i)
        if (!ckbDiferenca->isChecked() || m_linhas[i].DIFERENCA)
            r.append(i);
    return r;
}

void TFrmDetalhePDV::aplicarFiltro()
{
    // Marks are offered only when filtering by difference and at least one row passes the filter.
    const bool marcas = ckbDiferenca->isChecked() && !visiveis().isEmpty();
    spbtnMtodos->setVisible(marcas);
    spbtnDeletaFinanc->setVisible(marcas);
    spbtnReprocessar->setVisible(marcas);
    grdDados->setColumnHidden(kColReprocessa, !marcas);
    grdDados->setColumnHidden(kColDeleta, !marcas);
    // Pressing "unmark all" here clears both marks on the visible rows and resets both buttons, so
    // the marks start cleared each time they appear.
    if (marcas && spbtnMtodos->text() == kDesmarcarTodos)
        spbtnMtodosClick();
    mostrarLinhas();
}

void TFrmDetalhePDV::mostrarLinhas()
{
    // Difference rows are highlighted only when the filter is visible and unticked, that is, when
    // all rows are shown together.
    const bool pintar = !ckbDiferenca->isHidden() && !ckbDiferenca->isChecked();
    // The grid is rebuilt from scratch after every change of marks or filter.
    grdDados->setRowCount(0);
    for (int i : visiveis()) {
        const LinhaDetalhe& l = m_linhas[i];
        const int row = grdDados->rowCount();
        grdDados->insertRow(row);
        const QStringList textos{QString::number(l.CUPOM), textoValor(l.ITENS_GESTAO), textoValor(l.ITENS_FRENTE),
                                 textoValor(l.FINANC_GESTAO), textoValor(l.FINANC_FRENTE)};
        for (int col = 0; col < int(kColunas.size()); ++col) {
            QTableWidgetItem* item = celulaGrade(col < textos.size() ? textos[col] : QString(),
                                                  col >= 1 && col < textos.size(), pintar && l.DIFERENCA);
            if (col == kColReprocessa || col == kColDeleta) {
                // A check box and no text; toggled by click or space only.
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                const bool marcado = col == kColReprocessa ? l.REPROCESSA : l.DELETA_FINANCEIRO;
                item->setData(Qt::CheckStateRole, marcado ? Qt::Checked : Qt::Unchecked);
            }
            // The m_linhas index that the click and key handlers read back.
            if (col == 0)
                item->setData(Qt::UserRole, i);
            grdDados->setItem(row, col, item);
        }
    }
    grdDados->resizeColumnsToContents();
}

void TFrmDetalhePDV::alternarReprocessa(int linha)
{
    // An index outside m_linhas is ignored.
    if (linha < 0 || linha >= m_linhas.size())
        return;
    m_linhas[linha].REPROCESSA = !m_linhas[linha].REPROCESSA;
    mostrarLinhas();
}

void TFrmDetalhePDV::alternarDeletaFinanceiro(int linha)
{
    if (linha < 0 || linha >= m_linhas.size())
        return;
    // Deleting the financial data is carried out as reprocessing type 1 in agendarCupons, so the
    // row is also marked for reprocessing.
    m_linhas[linha].DELETA_FINANCEIRO = !m_linhas[linha].DELETA_FINANCEIRO;
    m_linhas[linha].REPROCESSA = true;  // even when it is unticked
    mostrarLinhas();
}

void TFrmDetalhePDV::spbtnMtodosClick()
{
    const QList<int> linhas = visiveis();
    // The button's text is its state. "Mark all" sets REPROCESSA on every visible row; "unmark
    // all" clears both marks and resets both buttons.
    if (spbtnMtodos->text() == kMarcarTodos) {
        for (int i : linhas)
            m_linhas[i].REPROCESSA = true;
        spbtnMtodos->setText(kDesmarcarTodos);
    } else {
        for (int i : linhas)
            m_linhas[i].REPROCESSA = m_linhas[i].DELETA_FINANCEIRO = false;
        spbtnMtodos->setText(kMarcarTodos);
        spbtnDeletaFinanc->setText(kMarcarTodos);
    }
    mostrarLinhas();
}

void TFrmDetalhePDV::spbtnDeletaFinancClick()
{
    const QList<int> linhas = visiveis();
    // Marking deletions also marks reprocessing and flips both buttons. Unmarking clears only the
    // deletion mark and leaves REPROCESSA set.
    if (spbtnDeletaFinanc->text() == kMarcarTodos) {
        for (int i : linhas)
            m_linhas[i].REPROCESSA = m_linhas[i].DELETA_FINANCEIRO = true;
        spbtnMtodos->setText(kDesmarcarTodos);
        spbtnDeletaFinanc->setText(kDesmarcarTodos);
    } else {
        for (int i : linhas)
            m_linhas[i].DELETA_FINANCEIRO = false;
        spbtnDeletaFinanc->setText(kMarcarTodos);
    }
    mostrarLinhas();
}

void TFrmDetalhePDV::spbtnReprocessarClick()
{
    // With no confirmation function, or on No, nothing is scheduled.
    if (!confirmarReprocesso || !confirmarReprocesso())
        return;
    QList<LinhaDetalhe> escolhidas;
    // Only visible rows count; marks on rows hidden by the filter are ignored.
    for (int i : visiveis())
        if (m_linhas[i].REPROCESSA)
            escolhidas.append(m_linhas[i]);
    const Resposta resp = m_ambiente.trabalhador.aguardar(
        [escolhidas](Conexoes& c) { return QVariant(agendarCupons(c.gestao(), escolhidas, QDateTime::currentDateTime())); });
    if (!resp.ok()) {
        // A failure is queued as an error message, and nothing is emitted.
        m_ambiente.principal.mensagens().enfileirar(kTituloAgendamento, kErroAgendamento + resp.erro,
                                                    MensagemSistema::Icone::Erro);
        return;
    }
    m_ambiente.principal.mensagens().enfileirar(QString(), kCuponsAgendados);
    // The count covers receipts newly scheduled, not all those chosen, since already pending ones
    // are skipped.
    Q_EMIT agendamentoConcluido(resp.valor.toInt());
}

}  // namespace dravo::quadrivo
