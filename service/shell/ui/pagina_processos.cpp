/*
 * Runs the store-processing screen, split into three sub-tabs. On "Reprocessamento" six option
 * boxes behave as a single choice: m_opcaoAtual holds the ticked one, aplicarEstadoOpcao shows the
 * panels that choice needs, and the engine's answers (pdvsReprocesso, cuponsReprocesso) are
 * accepted only while that option is still current. "Executar" on either run tab builds a request,
 * counts it as pending, locks the tab and emits it. The engine reports each request's end through
 * fimProcesso and may ask a question through perguntaProcesso; an OK resends the last request with
 * that answer added. "Parâmetros" emits each setting change unless aplicarConfiguracaoLocal is
 * loading values.
 */
#include "pagina_processos.h"

#include "chave_alternancia.h"
#include "componentes.h"
#include "cupons_reprocesso.h"

#include "common/ui/fila_mensagens.h"
#include "common/ui/mensagem_sistema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace dravo {

namespace {

// Hour and minute of the programmed shutdown: always shown (and sent) with two digits,
// the form the clock comparison of the service needs.
class CampoDoisDigitos : public QSpinBox {
public:
    // Wrapping makes the up arrow at the maximum go back to 0, e.g. minute 59 becomes 00.
    CampoDoisDigitos(int maximo, QWidget* parent) : QSpinBox(parent)
    {
        setRange(0, maximo);
        setWrapping(true);
        setAlignment(Qt::AlignRight);
        setFixedWidth(58);
    }

protected:
    // Zero-padded to two digits, e.g. 7 is shown as "07"; the default parsing still reads "07"
    // back as 7.
    QString textFromValue(int valor) const override { return QStringLiteral("%1").arg(valor, 2, 10, QLatin1Char('0')); }
};

// Same padding, taken from the value rather than the displayed text, so what is sent never depends
// on half-typed input.
QString doisDigitos(const QSpinBox* campo) { return QStringLiteral("%1").arg(campo->value(), 2, 10, QLatin1Char('0')); }

// Surrounding spaces are ignored and any text that is not a whole number gives 0, e.g. " 7 " gives
// 7 and "" gives 0.
int valorDoTexto(const QString& texto)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// The terminal as the list of "Total por ECF's" shows it: "003" as "03".
QString textoPdvLista(const QString& pdv) { return pdv.startsWith(QLatin1Char('0')) ? pdv.mid(1, 2) : pdv; }

// The confirmations of the reprocessing page (the others are the maintenance page's).
bool perguntaDoReprocesso(Confirmacao qual)
{
    // Only these three questions belong to reprocessing; every other kind of question is answered
    // by resending the last maintenance request.
    switch (qual) {
    case Confirmacao::CancelamentoLeitura:
    case Confirmacao::CuponsNaoSubiram:
    case Confirmacao::TesourariaConferida: return true;
    case Confirmacao::AtualizacaoDocumentos:
    case Confirmacao::RegistroCancelamentos:
    case Confirmacao::MarcacaoProcessados: break;
    }
    return false;
}

// The space bar of the receipt grid (dbgCuponsRepKeyUp): it flips the current row's flag
// instead of changing the selection.
class TeclaEspaco : public QObject {
public:
    // The filter is a child of the object it is given (the grid), so it is deleted with the grid.
    TeclaEspaco(QObject* pai, std::function<void()> acao) : QObject(pai), m_acao(std::move(acao)) {}

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override
    {
        // Only a Space key press is consumed, and returning true keeps it from the view so the
        // selection does not move; every other event passes on unchanged.
        if (evento->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Space) {
            m_acao();
            return true;
        }
        return QObject::eventFilter(alvo, evento);
    }

private:
    std::function<void()> m_acao;
};

void habilitarControles(std::initializer_list<QWidget*> controles, bool habilitar)
{
    for (QWidget* w : controles)
        w->setEnabled(habilitar);
}

// The same request with one more answer of the operator.
template <typename Pedido>
Pedido comConfirmacao(Pedido pedido, Confirmacao qual)
{
    // Each answer is stored once: answering the same question again leaves the list unchanged.
    if (!pedido.confirmadas.contains(qual))
        pedido.confirmadas << qual;
    return pedido;
}

QCheckBox* novaCaixa(const QString& texto, const char* nome, QWidget* pai)
{
    auto* caixa = new QCheckBox(texto, pai);
    // The C string is read as Latin-1, which is enough for the plain ASCII names given here.
    caixa->setObjectName(QString::fromLatin1(nome));
    return caixa;
}

QPushButton* novoBotao(const QString& texto, const char* nome, QWidget* pai)
{
    auto* botao = new QPushButton(texto, pai);
    botao->setObjectName(QString::fromLatin1(nome));
    botao->setMinimumWidth(90);
    return botao;
}

// The first row of a run page: its store box ("Loja: "), then what the page adds.
QHBoxLayout* novaLinhaLoja(const char* nome, QWidget* pagina, QComboBox*& loja)
{
    // The new combo box is handed back through loja so the caller can keep it in a member.
    auto* linha = new QHBoxLayout;
    linha->setSpacing(8);
    linha->addWidget(novoRotulo(QStringLiteral("Loja: "), pagina));
    loja = new QComboBox(pagina);
    loja->setObjectName(QString::fromLatin1(nome));
    loja->setFixedWidth(300);
    linha->addWidget(loja);
    linha->addSpacing(16);
    return linha;
}

// "Executar" and "Cancelar" at the right end of the row.
void adicionarBotoes(QHBoxLayout* linha, QWidget* pagina, const char* nomeExecutar, QPushButton*& executar,
                     const char* nomeCancelar, QPushButton*& cancelar)
{
    // The stretch goes in before the buttons, so it pushes them to the far right of the row.
    linha->addStretch(1);
    executar = novoBotao(QStringLiteral("Executar"), nomeExecutar, pagina);
    cancelar = novoBotao(QStringLiteral("Cancelar"), nomeCancelar, pagina);
    linha->addWidget(executar);
    linha->addWidget(cancelar);
}

}  // namespace

PaginaProcessos::PaginaProcessos(QWidget* parent) : QWidget(parent)
{
    // Information messages go through a queue instead of opening a dialog on each call.
    m_avisos = new FilaMensagens(this, this);
    // avisar and confirmar are replaceable function members; mostrarAviso and perguntar check that
    // they are set before calling them.
    avisar = [this](const QString& texto) {
        m_avisos->enfileirar(MensagemSistema::kTituloInformacao, texto, MensagemSistema::Icone::Informacao);
    };
    // Only the Ok button counts as yes; closing the box or choosing Cancel both give false, and Ok
    // is the default button.
    confirmar = [this](const QString& texto) {
        return MensagemSistema::Mensagem(this, QString(), texto, MensagemSistema::Icone::Pergunta,
                                         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok;
    };

    auto* aba = this;
    auto* l = new QVBoxLayout(aba);
    l->setContentsMargins(6, 6, 6, 6);
    auto* sub = new QTabWidget(aba);
    sub->setObjectName(QStringLiteral("pcProcessos"));
    // The sub-pages are built one after another; the reprocessing handlers also untick the
    // maintenance boxes (desmarcaChecksReprocesso), which exist only once criarPaginaManutencao
    // has run.
    sub->addTab(criarPaginaReprocessamento(), QStringLiteral("Reprocessamento"));
    sub->addTab(criarPaginaManutencao(), QStringLiteral("Manutenção"));
    sub->addTab(criarPaginaParametros(), QStringLiteral("Parâmetros"));
    l->addWidget(sub);
}

// contarExecucao sets the cursor only when a counter goes from 0 to 1, so each counter holds at
// most one override, and a single restore per counter undoes it.
PaginaProcessos::~PaginaProcessos()
{
    // A run the page still waited for leaves no hourglass behind.
    if (m_reprocessosPendentes > 0)
        QGuiApplication::restoreOverrideCursor();
    if (m_manutencoesPendentes > 0)
        QGuiApplication::restoreOverrideCursor();
}

// --- Reprocessamento -----------------------------------------------------------------

QWidget* PaginaProcessos::criarPaginaReprocessamento()
{
    // The window has a fixed, low size: the controls sit side by side, and the panels of
    // the options (terminal list, log, receipts) share the space on the right.
    auto* pagina = new QWidget;
    // Kept so that definirOnline can lock the whole tab.
    m_paginaReprocesso = pagina;
    pagina->setObjectName(QStringLiteral("tbsReprocesso"));
    auto* raiz = new QVBoxLayout(pagina);
    raiz->setContentsMargins(8, 6, 8, 6);
    raiz->setSpacing(6);

    auto* topo = novaLinhaLoja("cbxReproLoja", pagina, m_lojaReprocesso);
    topo->addWidget(novoRotulo(QStringLiteral("Período:"), pagina));
    m_dataReprocesso = novoCampoData(QStringLiteral("edtExeProc"), pagina);
    topo->addWidget(m_dataReprocesso);
    topo->addWidget(novoRotulo(QStringLiteral("Até"), pagina));
    m_dataReprocessoAte = novoCampoData(QStringLiteral("edtExeProcAte"), pagina);
    topo->addWidget(m_dataReprocessoAte);
    adicionarBotoes(topo, pagina, "btnExeProc", m_btnExeProc, "btnCancProc", m_btnCancProc);
    raiz->addLayout(topo);

    auto* meio = new QHBoxLayout;
    meio->setSpacing(8);

    m_gbTipoReproc = new QGroupBox(QStringLiteral("Tipo Reprocesso"), pagina);
    m_gbTipoReproc->setObjectName(QStringLiteral("gbTipoReproc"));
    auto* lt = new QGridLayout(m_gbTipoReproc);
    lt->setContentsMargins(8, 4, 8, 4);
    lt->setVerticalSpacing(2);
    // Each box is stored at the index of its enum value; opcaoMarcada and controleChecksReprocesso
    // cast between index and enum, so the enum order must match m_opcoes.
    const auto opcao = [this](OpcaoReprocesso o) -> QCheckBox*& { return m_opcoes[static_cast<size_t>(o)]; };
    opcao(OpcaoReprocesso::MapaResumo) = novaCaixa(QStringLiteral("Mapa-Resumo"), "RdbMapa", m_gbTipoReproc);
    opcao(OpcaoReprocesso::TotalPorEcf) = novaCaixa(QStringLiteral("Total por ECF's"), "RdbTotalECF", m_gbTipoReproc);
    opcao(OpcaoReprocesso::Financeiro) = novaCaixa(QStringLiteral("Financeiro"), "RdbFinanceiro", m_gbTipoReproc);
    opcao(OpcaoReprocesso::Total) = novaCaixa(QStringLiteral("Total"), "RdbTotal", m_gbTipoReproc);
    opcao(OpcaoReprocesso::CuponsNaoSubiram) =
        novaCaixa(QStringLiteral("Cupons que Não Subiram"), "rdbCooNSubiu", m_gbTipoReproc);
    opcao(OpcaoReprocesso::Cupom) = novaCaixa(QStringLiteral("Cupom"), "rdbRepCupom", m_gbTipoReproc);
    lt->addWidget(opcao(OpcaoReprocesso::MapaResumo), 0, 0);
    lt->addWidget(opcao(OpcaoReprocesso::TotalPorEcf), 0, 1);
    lt->addWidget(opcao(OpcaoReprocesso::Financeiro), 1, 0);
    lt->addWidget(opcao(OpcaoReprocesso::Total), 1, 1);
    lt->addWidget(opcao(OpcaoReprocesso::CuponsNaoSubiram), 2, 0);
    lt->addWidget(opcao(OpcaoReprocesso::Cupom), 2, 1);
    // "Financeiro" is not offered on this screen; "Total" is hidden from the start.
    opcao(OpcaoReprocesso::Financeiro)->setEnabled(false);
    opcao(OpcaoReprocesso::Total)->setVisible(false);

    auto* opcionais = new QGroupBox(QStringLiteral("Opcionais: "), pagina);
    opcionais->setObjectName(QStringLiteral("gbOpcionais"));
    auto* lo = new QVBoxLayout(opcionais);
    lo->setContentsMargins(8, 4, 8, 4);
    lo->setSpacing(2);
    m_deletaMapa = novaCaixa(QStringLiteral("Deleta Mapa Resumo?"), "CB_DeletaMapa", opcionais);
    m_deletaFinanc = novaCaixa(QStringLiteral("Deleta Financeiro?"), "Flg_DeletaFinanc", opcionais);
    lo->addWidget(m_deletaMapa);
    lo->addWidget(m_deletaFinanc);
    lo->addStretch(1);

    auto* colunaOpcoes = new QWidget(pagina);
    colunaOpcoes->setFixedWidth(330);
    auto* esquerda = new QVBoxLayout(colunaOpcoes);
    esquerda->setContentsMargins(0, 0, 0, 0);
    esquerda->setSpacing(6);
    esquerda->addWidget(m_gbTipoReproc);
    esquerda->addWidget(opcionais);
    esquerda->addStretch(1);
    meio->addWidget(colunaOpcoes, 0, Qt::AlignLeft);

    // All four side panels start hidden, and from then on aplicarEstadoOpcao decides which of them
    // are shown.
    m_painelEcf = new QWidget(pagina);
    m_painelEcf->setObjectName(QStringLiteral("pnlListECF"));
    auto* le = new QVBoxLayout(m_painelEcf);
    le->setContentsMargins(0, 0, 0, 0);
    le->setSpacing(4);
    m_listaEcf = new QListWidget(m_painelEcf);
    m_listaEcf->setObjectName(QStringLiteral("CbxListECF"));
    m_listaEcf->setFixedWidth(120);
    m_listaEcf->setMinimumHeight(40);
    le->addWidget(m_listaEcf, 1);
    m_marcarTodos = novoBotao(QStringLiteral("Marcar Todos"), "spbtnMtEcf", m_painelEcf);
    m_marcarTodos->setMinimumWidth(0);
    m_marcarTodos->setFixedWidth(120);
    // Stays hidden until pdvsReprocesso fills the terminal list.
    m_marcarTodos->setVisible(false);
    le->addWidget(m_marcarTodos);
    m_painelEcf->setVisible(false);
    meio->addWidget(m_painelEcf);

    m_pnlLogRep = new QWidget(pagina);
    m_pnlLogRep->setObjectName(QStringLiteral("pnlLogRep"));
    auto* ll = new QGridLayout(m_pnlLogRep);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(2);
    ll->addWidget(novoRotulo(QStringLiteral("LOG de reprocessamento"), m_pnlLogRep), 0, 0);
    auto* limpar = new QPushButton(m_pnlLogRep);
    limpar->setObjectName(QStringLiteral("btnLimparLogRep"));
    limpar->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    limpar->setToolTip(QStringLiteral("Limpar LOG"));
    limpar->setFixedSize(24, 22);
    ll->addWidget(limpar, 0, 1, Qt::AlignRight);
    m_memoLogRep = new QPlainTextEdit(m_pnlLogRep);
    m_memoLogRep->setObjectName(QStringLiteral("memoLogRep"));
    m_memoLogRep->setReadOnly(true);
    m_memoLogRep->setMinimumHeight(40);
    ll->addWidget(m_memoLogRep, 1, 0, 1, 2);
    ll->setRowStretch(1, 1);
    m_pnlLogRep->setVisible(false);
    meio->addWidget(m_pnlLogRep, 1);

    // The receipts: the terminal and the filter, and beside them the grid.
    m_pnlRepCupom = new QWidget(pagina);
    m_pnlRepCupom->setObjectName(QStringLiteral("pnlRepCupom"));
    auto* lc = new QGridLayout(m_pnlRepCupom);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->setVerticalSpacing(4);
    auto* titulo = novoRotulo(QStringLiteral("Selecione o PDV e o(s) cupom(s) desejado(s) ao lado"), m_pnlRepCupom);
    titulo->setWordWrap(true);
    titulo->setFixedWidth(190);
    lc->addWidget(titulo, 0, 0, 1, 2);
    lc->addWidget(novoRotulo(QStringLiteral("PDV:"), m_pnlRepCupom), 1, 0);
    m_pdvCupom = new QComboBox(m_pnlRepCupom);
    m_pdvCupom->setObjectName(QStringLiteral("dblkcmbRepCupom"));
    m_pdvCupom->setFixedWidth(90);
    lc->addWidget(m_pdvCupom, 1, 1);
    lc->addWidget(novoRotulo(QStringLiteral("Filtro Cupom:"), m_pnlRepCupom), 2, 0);
    m_filtroCupom = new QLineEdit(m_pnlRepCupom);
    m_filtroCupom->setObjectName(QStringLiteral("edtFiltroRepCupom"));
    // Digits only; the empty text is also accepted and clears the receipt filter.
    m_filtroCupom->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_filtroCupom));
    m_filtroCupom->setFixedWidth(90);
    lc->addWidget(m_filtroCupom, 2, 1);
    lc->setRowStretch(3, 1);
    m_pnlRepCupom->setVisible(false);
    meio->addWidget(m_pnlRepCupom);

    m_pnlGridCupom = new QWidget(pagina);
    m_pnlGridCupom->setObjectName(QStringLiteral("pnlGridCupom"));
    auto* lg = new QVBoxLayout(m_pnlGridCupom);
    lg->setContentsMargins(0, 0, 0, 0);
    // The grid shows the filter proxy, not the model, so any row taken from the grid has to be
    // mapped back (mapToSource) before the model is changed.
    m_cupons = new ModeloCuponsRep(this);
    m_filtroCupons = new FiltroCuponsRep(this);
    m_filtroCupons->setSourceModel(m_cupons);
    m_gradeCupons = new QTableView(m_pnlGridCupom);
    m_gradeCupons->setObjectName(QStringLiteral("dbgCuponsRep"));
    m_gradeCupons->setModel(m_filtroCupons);
    // Cells are never edited directly; the flag changes only through a click on its column or
    // through the Space key.
    m_gradeCupons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gradeCupons->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_gradeCupons->setSelectionMode(QAbstractItemView::SingleSelection);
    m_gradeCupons->setMinimumHeight(40);
    m_gradeCupons->verticalHeader()->setVisible(false);
    m_gradeCupons->verticalHeader()->setDefaultSectionSize(20);
    m_gradeCupons->horizontalHeader()->setHighlightSections(false);
    m_gradeCupons->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_gradeCupons->horizontalHeader()->setSectionResizeMode(ModeloCuponsRep::ColFlag, QHeaderView::Fixed);
    m_gradeCupons->setColumnWidth(ModeloCuponsRep::ColFlag, 28);
    m_gradeCupons->setColumnWidth(ModeloCuponsRep::ColCupom, 80);
    m_gradeCupons->setColumnWidth(ModeloCuponsRep::ColLoja, 60);
    m_gradeCupons->setColumnWidth(ModeloCuponsRep::ColPdv, 60);
    m_gradeCupons->horizontalHeader()->setStretchLastSection(true);
    // With no current row the sibling index is invalid, and dbgCuponsRepCellClick ignores it.
    m_gradeCupons->installEventFilter(new TeclaEspaco(m_gradeCupons, [this] {
        // dbgCuponsRepKeyUp
        dbgCuponsRepCellClick(m_gradeCupons->currentIndex().siblingAtColumn(ModeloCuponsRep::ColFlag));
    }));
    lg->addWidget(m_gradeCupons);
    m_pnlGridCupom->setVisible(false);
    meio->addWidget(m_pnlGridCupom, 1);
    raiz->addLayout(meio, 1);

    // Each box reads its own state: ticking one clears the other five (without their
    // handlers), unticking it puts the page back.
    connect(opcao(OpcaoReprocesso::MapaResumo), &QCheckBox::toggled, this, &PaginaProcessos::RdbMapaClick);
    connect(opcao(OpcaoReprocesso::Financeiro), &QCheckBox::toggled, this, &PaginaProcessos::RdbFinanceiroClick);
    connect(opcao(OpcaoReprocesso::TotalPorEcf), &QCheckBox::toggled, this, &PaginaProcessos::RdbTotalECFClick);
    connect(opcao(OpcaoReprocesso::Total), &QCheckBox::toggled, this, &PaginaProcessos::RdbTotalClick);
    connect(opcao(OpcaoReprocesso::CuponsNaoSubiram), &QCheckBox::toggled, this, &PaginaProcessos::rdbCooNSubiuClick);
    connect(opcao(OpcaoReprocesso::Cupom), &QCheckBox::toggled, this, &PaginaProcessos::rdbRepCupomClick);
    connect(m_marcarTodos, &QPushButton::clicked, this, &PaginaProcessos::spbtnMtEcfClick);
    connect(limpar, &QPushButton::clicked, this, &PaginaProcessos::btnLimparLogRepClick);
    // Any change of store, including the clear and refill done by carregarLojas, unticks every
    // option.
    connect(m_lojaReprocesso, &QComboBox::currentIndexChanged, this, &PaginaProcessos::cbxReproLojaChange);
    connect(m_dataReprocesso, &QDateEdit::dateChanged, this, &PaginaProcessos::edtExeProcChange);
    connect(m_dataReprocessoAte, &QDateEdit::dateChanged, this, &PaginaProcessos::edtExeProcAteChange);
    // activated fires only on the operator's own choice, not on the setCurrentIndex(-1) in
    // pdvsReprocesso, so filling the list requests no receipts.
    connect(m_pdvCupom, &QComboBox::activated, this, &PaginaProcessos::dblkcmbRepCupomClick);
    connect(m_filtroCupom, &QLineEdit::textChanged, this, &PaginaProcessos::edtFiltroRepCupomChange);
    connect(m_gradeCupons, &QTableView::clicked, this, &PaginaProcessos::dbgCuponsRepCellClick);
    connect(m_btnExeProc, &QPushButton::clicked, this, &PaginaProcessos::btnExeProcClick);
    // "Cancelar" has no action: a run goes on to its end.
    return pagina;
}

OpcaoReprocesso PaginaProcessos::opcaoMarcada() const
{
    // The first ticked box wins, and Nenhuma is returned when none is ticked; the boxes are kept
    // exclusive, so at most one can be ticked.
    for (size_t i = 0; i < m_opcoes.size(); ++i)
        if (m_opcoes[i]->isChecked())
            return static_cast<OpcaoReprocesso>(i);
    return OpcaoReprocesso::Nenhuma;
}

void PaginaProcessos::controleChecksReprocesso(int indiceChk)
{
    // indiceChk is the enum value of the box whose state just changed.
    const auto opcao = static_cast<OpcaoReprocesso>(indiceChk);
    QCheckBox* caixa = m_opcoes.at(static_cast<size_t>(indiceChk));
    const OpcaoReprocesso anterior = m_opcaoAtual;
    if (!caixa->isChecked()) {
        // When a box that was not the current option gets unticked (e.g. by
        // desmarcaChecksReprocesso), the page state is left as it is.
        if (anterior != opcao)
            return;
        m_opcaoAtual = OpcaoReprocesso::Nenhuma;
        aplicarEstadoOpcao(OpcaoReprocesso::Nenhuma);
        // Without "Cupom" the map deletion stays unavailable.
        if (opcao == OpcaoReprocesso::Cupom) {
            m_deletaMapa->setEnabled(false);
            m_deletaMapa->setChecked(false);
        }
        return;
    }

    for (QCheckBox* outra : m_opcoes) {
        if (outra == caixa)
            continue;
        // The blocker keeps the other boxes' handlers from running, which would otherwise reset
        // the page to Nenhuma in the middle of this switch.
        const QSignalBlocker bloqueio(outra);
        outra->setChecked(false);
    }
    m_opcaoAtual = opcao;
    aplicarEstadoOpcao(opcao);

    // Runs after aplicarEstadoOpcao, which hides the button, so the button ends up visible for
    // this option only.
    if (opcao == OpcaoReprocesso::TotalPorEcf) {
        m_marcarTodos->setText(QStringLiteral("Marcar Todos"));
        m_marcarTodos->setVisible(true);
        // For example, ticking "Total por ECF's" for 1 to 3 March asks for the terminals of that
        // range; "Cupom" sends the start date twice because its range is always one day.
        if (validarLojaEData(opcao))
            Q_EMIT pdvsReprocessoSolicitados(opcao, m_dataReprocesso->date(), m_dataReprocessoAte->date());
    } else if (opcao == OpcaoReprocesso::Cupom) {
        if (validarLojaEData(opcao))
            Q_EMIT pdvsReprocessoSolicitados(opcao, m_dataReprocesso->date(), m_dataReprocesso->date());
    }
}

// For each option this sets which delete boxes are enabled, whether the terminal list is shown and
// whether the log is shown. For example, MapaResumo disables "Deleta Financeiro?", enables "Deleta
// Mapa Resumo?", hides the list and shows the log.
void PaginaProcessos::aplicarEstadoOpcao(OpcaoReprocesso opcao)
{
    struct Estado {
        bool deletaFinanc, deletaMapa, listaPdvs, log;
    };
    Estado e{true, true, false, false};  // nothing ticked
    switch (opcao) {
    case OpcaoReprocesso::MapaResumo: e = {false, true, false, true}; break;
    case OpcaoReprocesso::Financeiro: e = {true, false, true, true}; break;
    case OpcaoReprocesso::TotalPorEcf: e = {true, true, true, true}; break;
    case OpcaoReprocesso::Total: e = {true, true, false, true}; break;
    case OpcaoReprocesso::CuponsNaoSubiram: e = {false, false, false, true}; break;
    case OpcaoReprocesso::Cupom: e = {true, false, false, false}; break;
    case OpcaoReprocesso::Nenhuma: break;
    }
    // An optional box is cleared whenever it is enabled or disabled.
    m_deletaFinanc->setEnabled(e.deletaFinanc);
    m_deletaFinanc->setChecked(false);
    m_deletaMapa->setEnabled(e.deletaMapa);
    m_deletaMapa->setChecked(false);

    // The terminal list is filled again for each ticking of "Total por ECF's".
    m_listaEcf->clear();
    m_painelEcf->setVisible(e.listaPdvs);
    m_marcarTodos->setVisible(false);
    m_pnlLogRep->setVisible(e.log);

    const bool cupom = opcao == OpcaoReprocesso::Cupom;
    // For "Cupom" the end date is set to the start date with its signal blocked, so
    // edtExeProcAteChange does not untick the box that was just ticked.
    if (cupom) {
        const QSignalBlocker bloqueio(m_dataReprocessoAte);
        m_dataReprocessoAte->setDate(m_dataReprocesso->date());
    } else {
        fecharCupons();
    }
    // The end date stays off for "Cupom" and while a reprocessing run is still pending.
    m_dataReprocessoAte->setEnabled(!cupom && !reprocessoEmCurso());
    m_pnlRepCupom->setVisible(cupom);
    m_pnlGridCupom->setVisible(cupom);
}

bool PaginaProcessos::validarLojaEData(OpcaoReprocesso opcao)
{
    QString problema;
    // Only the first problem found is reported: a missing store hides a bad date.
    if (m_lojaReprocesso->currentIndex() < 0)
        problema = QStringLiteral("Loja deve ser selecionada!");
    else if (!m_dataReprocesso->date().isValid())
        problema = QStringLiteral("Data deve ser informada!");
    if (problema.isEmpty())
        return true;
    mostrarAviso(problema);
    // Unticking goes through the box's handler, which puts the page back to the Nenhuma state.
    m_opcoes.at(static_cast<size_t>(opcao))->setChecked(false);
    return false;
}

void PaginaProcessos::fecharCupons()
{
    // The terminal set and the receipt set of "Cupom" are closed.
    m_pdvCupom->clear();
    m_cupons->limpar();
    limparFiltroCupons();
}

void PaginaProcessos::pdvsReprocesso(OpcaoReprocesso opcao, const QStringList& pdvs)
{
    // An answer for an option no longer ticked is late: the operator moved on.
    if (opcao != m_opcaoAtual || (opcao != OpcaoReprocesso::TotalPorEcf && opcao != OpcaoReprocesso::Cupom))
        return;
    // No terminals means no sales in the range: the operator is warned and the option is unticked,
    // which resets the page.
    if (pdvs.isEmpty()) {
        mostrarAviso(QStringLiteral("Nenhuma venda encontrada conforme os critérios informados!"));
        m_marcarTodos->setVisible(false);
        m_opcoes.at(static_cast<size_t>(opcao))->setChecked(false);
        return;
    }
    if (opcao == OpcaoReprocesso::TotalPorEcf) {
        m_listaEcf->clear();
        for (const QString& pdv : pdvs) {
            // The list shows the shortened code but keeps the full one for the request, e.g. it
            // shows "03" and sends "003".
            auto* item = new QListWidgetItem(textoPdvLista(pdv), m_listaEcf);
            item->setData(Qt::UserRole, pdv);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        m_marcarTodos->setText(QStringLiteral("Marcar Todos"));
        m_marcarTodos->setVisible(true);
    } else {
        fecharCupons();
        for (const QString& pdv : pdvs)
            m_pdvCupom->addItem(pdv, pdv);
        // No terminal is preselected, so the receipts are loaded only after the operator picks
        // one.
        m_pdvCupom->setCurrentIndex(-1);
    }
}

void PaginaProcessos::spbtnMtEcfClick()
{
    const bool marcar = m_marcarTodos->text() == QStringLiteral("Marcar Todos");
    m_marcarTodos->setText(marcar ? QStringLiteral("Desmarcar Todos") : QStringLiteral("Marcar Todos"));
    for (int i = 0; i < m_listaEcf->count(); ++i) {
        QListWidgetItem* item = m_listaEcf->item(i);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void PaginaProcessos::btnLimparLogRepClick() { m_memoLogRep->clear(); }

void PaginaProcessos::cbxReproLojaChange() { desmarcaChecksReprocesso(); }

void PaginaProcessos::edtExeProcChange()
{
    {
        // The end date follows the start date with its signal blocked, so the options are unticked
        // once below rather than twice.
        const QSignalBlocker bloqueio(m_dataReprocessoAte);
        m_dataReprocessoAte->setDate(m_dataReprocesso->date());
    }
    desmarcaChecksReprocesso();
}

void PaginaProcessos::edtExeProcAteChange() { desmarcaChecksReprocesso(); }

void PaginaProcessos::desmarcaChecksReprocesso()
{
    // Through each box's own handler, so the page follows.
    for (QCheckBox* caixa : m_opcoes)
        caixa->setChecked(false);
    // The maintenance options are cleared too, so a change of store or date also resets the
    // maintenance tab.
    for (QCheckBox* caixa : {m_manMapa, m_manProdutos, m_manFinanceiro, m_manTotal, m_manSat, m_manCancSat})
        caixa->setChecked(false);
}

void PaginaProcessos::dblkcmbRepCupomClick(int indice)
{
    if (indice < 0)
        return;
    // The receipts are always asked for the start date, the only day a "Cupom" run covers.
    Q_EMIT cuponsReprocessoSolicitados(m_pdvCupom->itemData(indice).toString(), m_dataReprocesso->date());
}

void PaginaProcessos::cuponsReprocesso(const QList<CupomReprocesso>& cupons)
{
    // Late answers are dropped; the filter is emptied first so the new list shows all of its rows.
    if (m_opcaoAtual != OpcaoReprocesso::Cupom)
        return;
    limparFiltroCupons();
    m_cupons->carregar(cupons);
}

void PaginaProcessos::edtFiltroRepCupomChange(const QString& texto) { m_filtroCupons->definirNumero(texto); }

void PaginaProcessos::limparFiltroCupons()
{
    m_filtroCupom->clear();
    m_filtroCupons->definirNumero(QString());
}

void PaginaProcessos::dbgCuponsRepCellClick(const QModelIndex& indice)
{
    if (!indice.isValid() || indice.column() != ModeloCuponsRep::ColFlag)
        return;
    // The proxy row is mapped to its source row before flipping, e.g. with filter "12" the first
    // visible row may be source row 5, and that row is the one flipped.
    m_cupons->inverterFlag(m_filtroCupons->mapToSource(indice).row());
}

int PaginaProcessos::verificaQtdCuponsRep() const { return m_cupons->quantidadeFlagados(); }

void PaginaProcessos::btnExeProcClick()
{
    if (reprocessoEmCurso())
        return;
    // Flagged receipts hidden by the filter count as well.
    limparFiltroCupons();
    PedidoReprocesso pedido;
    // Only whether a store is selected goes into the request, not which one.
    pedido.lojaSelecionada = m_lojaReprocesso->currentIndex() >= 0;
    pedido.de = m_dataReprocesso->date();
    pedido.ate = m_dataReprocessoAte->date();
    pedido.opcao = opcaoMarcada();
    pedido.deletaMapa = m_deletaMapa->isChecked();
    pedido.deletaFinanceiro = m_deletaFinanc->isChecked();
    // The terminal list is filled only for "Total por ECF's"; for any other option pedido.pdvs
    // stays empty.
    for (int i = 0; i < m_listaEcf->count(); ++i)
        if (m_listaEcf->item(i)->checkState() == Qt::Checked)
            pedido.pdvs << m_listaEcf->item(i)->data(Qt::UserRole).toString();
    if (m_pdvCupom->currentIndex() >= 0)
        pedido.pdvCupom = m_pdvCupom->currentData().toString();
    pedido.cupons = m_cupons->flagados();
    iniciarReprocesso(pedido);
}

void PaginaProcessos::iniciarReprocesso(const PedidoReprocesso& pedido)
{
    // The request is kept so that a later question can resend it with the operator's answer added.
    m_ultimoReprocesso = pedido;
    contarExecucao(m_reprocessosPendentes, true);
    habilitarReprocesso(false);
    Q_EMIT executarReprocesso(pedido);
}

void PaginaProcessos::habilitarReprocesso(bool habilitar)
{
    habilitarControles({m_gbTipoReproc, m_dataReprocesso, m_lojaReprocesso, m_listaEcf, m_marcarTodos, m_btnExeProc,
                        m_btnCancProc},
                       habilitar);
    // The end date is handled apart from the others because it must stay off for "Cupom" even when
    // the tab is unlocked.
    m_dataReprocessoAte->setEnabled(habilitar && m_opcaoAtual != OpcaoReprocesso::Cupom);
}

void PaginaProcessos::linhaLogReprocesso(const QString& texto)
{
    m_memoLogRep->appendPlainText(MensagemSistema::normalizarQuebras(texto));
}

void PaginaProcessos::limparLogReprocesso() { m_memoLogRep->clear(); }

// --- Manutenção ----------------------------------------------------------------------

QWidget* PaginaProcessos::criarPaginaManutencao()
{
    auto* pagina = new QWidget;
    m_paginaManutencao = pagina;
    pagina->setObjectName(QStringLiteral("tbsManutencao"));
    auto* raiz = new QVBoxLayout(pagina);
    raiz->setContentsMargins(8, 6, 8, 6);
    raiz->setSpacing(6);

    auto* topo = novaLinhaLoja("cbxmanLoja", pagina, m_lojaManutencao);
    topo->addWidget(novoRotulo(QStringLiteral("Data:"), pagina));
    m_dataManutencao = novoCampoData(QStringLiteral("edtManProc"), pagina);
    m_dataManutencao->setToolTip(QStringLiteral("Selecione a Data"));
    topo->addWidget(m_dataManutencao);
    adicionarBotoes(topo, pagina, "btnExeMan", m_btnExeMan, "btnCancMan", m_btnCancMan);
    raiz->addLayout(topo);

    m_gbTipoMan = new QGroupBox(QStringLiteral("Tipo Manutenção"), pagina);
    m_gbTipoMan->setObjectName(QStringLiteral("GbTipoMan"));
    auto* lt = new QGridLayout(m_gbTipoMan);
    lt->setContentsMargins(8, 4, 8, 4);
    lt->setVerticalSpacing(2);
    lt->setHorizontalSpacing(16);
    m_manMapa = novaCaixa(QStringLiteral("Mapa-Resumo"), "RadioButton5", m_gbTipoMan);
    m_manProdutos = novaCaixa(QStringLiteral("Produtos"), "RadioButton6", m_gbTipoMan);
    m_manFinanceiro = novaCaixa(QStringLiteral("Financeiro"), "RadioButton7", m_gbTipoMan);
    m_manTotal = novaCaixa(QStringLiteral("Total"), "RadioButton8", m_gbTipoMan);
    m_manSat = novaCaixa(QStringLiteral("SAT/NFCe"), "CbxSAT", m_gbTipoMan);
    m_manCancSat = novaCaixa(QStringLiteral("CFe (NFCe)"), "CkbCancSatNfce", m_gbTipoMan);
    lt->addWidget(m_manMapa, 0, 0);
    lt->addWidget(m_manProdutos, 1, 0);
    lt->addWidget(m_manFinanceiro, 0, 1);
    lt->addWidget(m_manTotal, 1, 1);
    lt->addWidget(m_manSat, 0, 2);
    lt->addWidget(m_manCancSat, 1, 2);
    auto* linhaGrupo = new QHBoxLayout;
    linhaGrupo->addWidget(m_gbTipoMan);
    linhaGrupo->addStretch(1);
    raiz->addLayout(linhaGrupo);
    raiz->addStretch(1);

    connect(m_btnExeMan, &QPushButton::clicked, this, &PaginaProcessos::btnExeManClick);
    // "Cancelar" has no action.
    return pagina;
}

void PaginaProcessos::btnExeManClick()
{
    if (manutencaoEmCurso())
        return;
    PedidoManutencao pedido;
    pedido.lojaSelecionada = m_lojaManutencao->currentIndex() >= 0;
    pedido.data = m_dataManutencao->date();
    pedido.mapaResumo = m_manMapa->isChecked();
    pedido.produtos = m_manProdutos->isChecked();
    pedido.financeiro = m_manFinanceiro->isChecked();
    pedido.total = m_manTotal->isChecked();
    pedido.satNfce = m_manSat->isChecked();
    pedido.cancSatNfce = m_manCancSat->isChecked();
    // Requests from this button always ask for the pause between terminals.
    pedido.pausaEntrePdvs = true;
    iniciarManutencao(pedido);
}

void PaginaProcessos::iniciarManutencao(const PedidoManutencao& pedido)
{
    // Kept for resending after a maintenance question, in the same way as m_ultimoReprocesso.
    m_ultimaManutencao = pedido;
    contarExecucao(m_manutencoesPendentes, true);
    habilitarManutencao(false);
    Q_EMIT executarManutencao(pedido);
}

void PaginaProcessos::habilitarManutencao(bool habilitar)
{
    habilitarControles({m_gbTipoMan, m_dataManutencao, m_btnExeMan, m_btnCancMan, m_lojaManutencao}, habilitar);
}

// --- What a run tells the page -------------------------------------------------------

void PaginaProcessos::perguntaProcesso(Confirmacao qual, const QString& texto)
{
    // Asked after the events already queued (the end of the run that asked, usually), so
    // the page is free while the operator reads the question.
    QMetaObject::invokeMethod(this, [this, qual, texto] { responderPergunta(qual, texto); }, Qt::QueuedConnection);
}

void PaginaProcessos::responderPergunta(Confirmacao qual, const QString& texto)
{
    // The run that asked changed nothing; it ends as any other (fimProcesso). OK sends the
    // same request again with this answer, Cancel leaves it ended.
    const bool reprocesso = perguntaDoReprocesso(qual);
    const bool ok = perguntar(texto);
    // Resending goes through iniciarReprocesso/iniciarManutencao, so the new run is counted and
    // locks the tab like a normal one; with no stored request the OK does nothing.
    if (reprocesso) {
        if (ok && m_ultimoReprocesso)
            iniciarReprocesso(comConfirmacao(*m_ultimoReprocesso, qual));
        else if (!ok && qual == Confirmacao::CuponsNaoSubiram)
            m_memoLogRep->clear();
    } else if (ok && m_ultimaManutencao) {
        iniciarManutencao(comConfirmacao(*m_ultimaManutencao, qual));
    }
}

void PaginaProcessos::contarExecucao(int& pendentes, bool inicio)
{
    // Every request ends with its own fimProcesso (a run that asked a question too), so
    // the page waits until the last request sent has ended; the hourglass shows meanwhile.
    const bool antes = pendentes > 0;
    // Example: two requests sent take the counter 0 to 1, which sets the hourglass, then 1 to 2;
    // two ends take it 2 to 1, then 1 to 0, which restores the cursor. An extra end stays at 0 and
    // restores nothing.
    pendentes = inicio ? pendentes + 1 : std::max(0, pendentes - 1);
    const bool agora = pendentes > 0;
    if (agora && !antes)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else if (antes && !agora)
        QGuiApplication::restoreOverrideCursor();
}

void PaginaProcessos::fimProcesso(bool reprocesso, bool sucesso)
{
    if (reprocesso) {
        contarExecucao(m_reprocessosPendentes, false);
        // The tab is unlocked only once no reprocessing request is still pending.
        habilitarReprocesso(!reprocessoEmCurso());
        // A receipt run done: the page starts over.
        if (sucesso && m_ultimoReprocesso && m_ultimoReprocesso->opcao == OpcaoReprocesso::Cupom)
            for (QCheckBox* caixa : m_opcoes)
                caixa->setChecked(false);
    } else {
        contarExecucao(m_manutencoesPendentes, false);
        habilitarManutencao(!manutencaoEmCurso());
    }
}

void PaginaProcessos::definirOnline(bool online)
{
    // Only the two run tabs are locked while online; "Parâmetros" stays usable.
    m_paginaReprocesso->setEnabled(!online);
    m_paginaManutencao->setEnabled(!online);
}

void PaginaProcessos::mostrarAviso(const QString& texto)
{
    if (avisar)
        avisar(texto);
}

// Without a confirmar function every question counts as Cancel.
bool PaginaProcessos::perguntar(const QString& texto) { return confirmar && confirmar(texto); }

// --- Parâmetros ----------------------------------------------------------------------

QWidget* PaginaProcessos::criarPaginaParametros()
{
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tbsParametros"));
    auto* l = new QHBoxLayout(pagina);
    l->setContentsMargins(12, 10, 12, 10);
    l->setSpacing(16);

    auto* esquerda = new QVBoxLayout;
    esquerda->setSpacing(10);
    m_cbIniciarOn = new QCheckBox(QStringLiteral("Iniciar Online?"), pagina);
    m_cbIniciarOn->setObjectName(QStringLiteral("Cb_IniciarOn"));
    esquerda->addWidget(m_cbIniciarOn);

    auto* grupo = new QGroupBox(QStringLiteral("Fechar Aplicação"), pagina);
    grupo->setObjectName(QStringLiteral("gbFecharAplicacao"));
    auto* lg = new QHBoxLayout(grupo);
    lg->setContentsMargins(10, 8, 10, 8);
    lg->setSpacing(6);
    lg->addWidget(novoRotulo(QStringLiteral("Hora:"), grupo));
    m_nbHora = new CampoDoisDigitos(23, grupo);
    m_nbHora->setObjectName(QStringLiteral("nbHora"));
    lg->addWidget(m_nbHora);
    lg->addSpacing(8);
    lg->addWidget(novoRotulo(QStringLiteral("Minuto:"), grupo));
    m_nbMin = new CampoDoisDigitos(59, grupo);
    m_nbMin->setObjectName(QStringLiteral("nbMin"));
    lg->addWidget(m_nbMin);
    lg->addSpacing(14);
    m_tsDesligar = new ChaveAlternancia(grupo);
    m_tsDesligar->setObjectName(QStringLiteral("TsDesligar"));
    m_tsDesligar->definirTextos(QStringLiteral("Ligado"), QStringLiteral("Desligado"));
    lg->addWidget(m_tsDesligar);
    lg->addStretch(1);
    esquerda->addWidget(grupo);
    esquerda->addStretch(1);
    l->addLayout(esquerda);

    auto* email = new QGroupBox(QStringLiteral("E-mail"), pagina);
    email->setObjectName(QStringLiteral("gbEmail"));
    auto* le = new QVBoxLayout(email);
    le->setContentsMargins(10, 8, 10, 8);
    le->setSpacing(8);
    m_chkEnviarEmail = new QCheckBox(QStringLiteral("Encaminhar analise de críticas a Veltrona?"), email);
    m_chkEnviarEmail->setObjectName(QStringLiteral("chkEnviarEmail"));
    le->addWidget(m_chkEnviarEmail);
    m_btnTesteEnvio = new QPushButton(QStringLiteral("Testar envio"), email);
    m_btnTesteEnvio->setObjectName(QStringLiteral("btnTesteEnvio"));
    // Stays disabled until e-mail sending is switched on, either by the operator or by
    // aplicarConfiguracaoLocal.
    m_btnTesteEnvio->setEnabled(false);
    m_btnTesteEnvio->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    le->addWidget(m_btnTesteEnvio);
    auto* colunaEmail = new QVBoxLayout;
    colunaEmail->addWidget(email);
    colunaEmail->addStretch(1);
    l->addLayout(colunaEmail);
    l->addStretch(1);

    connect(m_cbIniciarOn, &QCheckBox::toggled, this, [this](bool marcado) {
        // A box set by aplicarConfiguracaoLocal emits toggled too; the flag keeps that value from
        // being sent back to the engine.
        if (!m_aplicandoConfiguracao)
            Q_EMIT definirIniciarOnline(marcado);
    });
    connect(m_chkEnviarEmail, &QCheckBox::toggled, this, &PaginaProcessos::chkEnviarEmailClick);
    connect(m_btnTesteEnvio, &QPushButton::clicked, this, &PaginaProcessos::testeEnvioSolicitado);
    connect(m_tsDesligar, &QAbstractButton::toggled, this, [this](bool ligado) {
        // While the shutdown is programmed its time cannot change.
        m_nbHora->setEnabled(!ligado);
        m_nbMin->setEnabled(!ligado);
        // The switch state is sent together with the time in a single signal.
        enviarFechamentoProgramado();
    });
    // The time goes to the service once typed (not at every keystroke or arrow step).
    for (QSpinBox* campo : {m_nbHora, m_nbMin}) {
        campo->setKeyboardTracking(false);
        // valueChanged also fires for the setValue calls in aplicarConfiguracaoLocal;
        // enviarFechamentoProgramado drops those while the flag is set.
        connect(campo, &QSpinBox::valueChanged, this, &PaginaProcessos::enviarFechamentoProgramado);
    }
    return pagina;
}

void PaginaProcessos::carregarLojas(const QStringList& itens)
{
    for (QComboBox* caixa : {m_lojaReprocesso, m_lojaManutencao}) {
        caixa->clear();
        caixa->addItems(itens);
        // An empty list leaves no store selected (-1), which validarLojaEData reports and which is
        // sent as lojaSelecionada false. The refill also changes the reprocessing store, which
        // unticks the options.
        caixa->setCurrentIndex(itens.isEmpty() ? -1 : 0);
    }
}

void PaginaProcessos::aplicarConfiguracaoLocal(const ConfiguracaoLocal& valores)
{
    // The engine already holds these values: setting the controls sends nothing back.
    m_aplicandoConfiguracao = true;
    // A missing or non-numeric value loads as 0, e.g. "" becomes 00.
    m_nbHora->setValue(valorDoTexto(valores.hora));
    m_nbMin->setValue(valorDoTexto(valores.minuto));
    m_tsDesligar->setChecked(valores.botao);
    // toggled fires only when the switch actually changes, so the time fields are set here as
    // well, for the case where the switch already had this state.
    m_nbHora->setEnabled(!valores.botao);
    m_nbMin->setEnabled(!valores.botao);
    m_cbIniciarOn->setChecked(valores.iniAutomatico);
    m_chkEnviarEmail->setChecked(valores.enviaEmail);
    m_btnTesteEnvio->setEnabled(valores.enviaEmail);
    m_aplicandoConfiguracao = false;
}

void PaginaProcessos::datasHoje()
{
    const QDate hoje = QDate::currentDate();
    {
        // Both dates are set with their signals blocked, so neither date handler runs; the options
        // are unticked once, below.
        const QSignalBlocker bloqueioDe(m_dataReprocesso);
        const QSignalBlocker bloqueioAte(m_dataReprocessoAte);
        m_dataReprocesso->setDate(hoje);
        m_dataReprocessoAte->setDate(hoje);
    }
    m_dataManutencao->setDate(hoje);
    desmarcaChecksReprocesso();
}

void PaginaProcessos::chkEnviarEmailClick(bool marcado)
{
    // The test button follows the box even while values are being loaded; only the signal to the
    // engine is held back.
    m_btnTesteEnvio->setEnabled(marcado);
    if (!m_aplicandoConfiguracao)
        Q_EMIT definirEnviarEmail(marcado);
}

void PaginaProcessos::enviarFechamentoProgramado()
{
    if (m_aplicandoConfiguracao)
        return;
    // Example: the switch on at hour 7 and minute 5 sends true, "07" and "05".
    Q_EMIT definirFechamentoProgramado(m_tsDesligar->isChecked(), doisDigitos(m_nbHora), doisDigitos(m_nbMin));
}

}  // namespace dravo
