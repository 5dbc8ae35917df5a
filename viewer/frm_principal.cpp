/*
 * Builds the main window and keeps its three moving parts in step: a side menu whose buttons each
 * open a screen, a tab widget with one tab per open screen, and a bottom progress line fed by the
 * worker's signals. A menu button calls PR_AbreForm, which either brings its existing tab forward
 * or asks the screen registry to build a new screen inside a new tab, then closes the menu. The
 * menu's open state is kept in m_menuAberto and each button's search result in its
 * "ocultoPesquisa" property. abrirMenu and sbPesquisaChange both read these two, so a button shows
 * only when the menu is open and the search keeps it.
 */
#include "frm_principal.h"

#include "aplicacao_quadrivo.h"
#include "trabalhador.h"

#include "common/ui/fila_mensagens.h"
#include "common/ui/mensagem_sistema.h"
#include "service/data/erros.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace dravo::quadrivo {

namespace {

// Width of the open side menu; abrirMenu switches between this and 0.
constexpr int kLarguraMenu = 200;

// A label that answers clicks (the title).
class RotuloClicavel : public QLabel {
public:
    RotuloClicavel(const QString& texto, std::function<void()> aoClicar, QWidget* pai)
        : QLabel(texto, pai), m_aoClicar(std::move(aoClicar))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Runs the callback after QLabel's own handling, on the release of any mouse button. The
    // release still counts when the pointer has left the label, since the widget that took the
    // press receives it.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLabel::mouseReleaseEvent(e);
        m_aoClicar();
    }

private:
    std::function<void()> m_aoClicar;
};

}  // namespace

FrmPrincipal::FrmPrincipal(Trabalhador& trabalhador, RegistroTelas registro, int BDFrente, QuerysFrente querys,
                           QWidget* parent)
    : QWidget(parent), m_trabalhador(trabalhador), m_registro(std::move(registro)), m_BDFrente(BDFrente),
      m_querys(std::move(querys))
{
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("Quadrivo"));
    setAutoFillBackground(true);
    // The whole window is painted white with black text; setAutoFillBackground above is what makes
    // the Window colour get drawn at all.
    QPalette branca = palette();
    branca.setColor(QPalette::Window, Qt::white);
    branca.setColor(QPalette::WindowText, Qt::black);
    setPalette(branca);
    m_fila = new FilaMensagens(this, this);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    // Top: the title (shows the menu panels) and the picture (opens or closes the menu).
    m_pnTop = new QWidget(this);
    m_pnTop->setObjectName(QStringLiteral("pnTop"));
    m_pnTop->setAutoFillBackground(true);
    QPalette topo = m_pnTop->palette();
    topo.setColor(QPalette::Window, QColor(0x2c, 0x34, 0x3e));
    topo.setColor(QPalette::WindowText, Qt::white);
    m_pnTop->setPalette(topo);
    auto* linhaTopo = new QHBoxLayout(m_pnTop);
    linhaTopo->setContentsMargins(6, 4, 6, 4);
    auto* image1 = new QToolButton(m_pnTop);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setText(QStringLiteral("☰"));
    image1->setAutoRaise(true);
    image1->setToolTip(QStringLiteral("Menu"));
    // The picture toggles: each click opens a closed menu or closes an open one, through
    // abrirMenu.
    connect(image1, &QToolButton::clicked, this, [this] { abrirMenu(!m_menuAberto); });
    // Clicking the title only re-shows the top, menu and bottom panels through PR_Menu; it does
    // not reopen a closed menu, because PR_Menu leaves the menu's width alone.
    auto* lblTitulo = new RotuloClicavel(QStringLiteral(" Quadrivo"), [this] { PR_Menu(); }, m_pnTop);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont fonte = lblTitulo->font();
    fonte.setPointSize(fonte.pointSize() + 6);
    fonte.setBold(true);
    lblTitulo->setFont(fonte);
    linhaTopo->addWidget(image1);
    linhaTopo->addWidget(lblTitulo, 1);
    raiz->addWidget(m_pnTop);

    // Centre: the side menu beside the screens' tabs.
    auto* centro = new QHBoxLayout;
    centro->setContentsMargins(0, 0, 0, 0);
    centro->setSpacing(0);
    m_svMenu = new QWidget(this);
    m_svMenu->setObjectName(QStringLiteral("svMenu"));
    m_svMenu->setFixedWidth(kLarguraMenu);
    auto* colunaMenu = new QVBoxLayout(m_svMenu);
    colunaMenu->setContentsMargins(6, 6, 6, 6);
    m_sbPesquisa = new QLineEdit(m_svMenu);
    m_sbPesquisa->setObjectName(QStringLiteral("sbPesquisa"));
    m_sbPesquisa->setPlaceholderText(QStringLiteral("Pesquisar"));
    m_sbPesquisa->setClearButtonEnabled(true);
    // Every keystroke refilters the buttons; the botaoMenu calls below are what fill m_botoes, the
    // list the search walks.
    connect(m_sbPesquisa, &QLineEdit::textChanged, this, &FrmPrincipal::sbPesquisaChange);
    colunaMenu->addWidget(m_sbPesquisa);
    // Each button's object name, caption and screen class go to PR_AbreForm: the caption becomes
    // the tab's title and the object name the tab's name.
    colunaMenu->addWidget(botaoMenu(QStringLiteral("sbtnResumoVendas"), QStringLiteral("Resumo de Vendas"),
                                    QStringLiteral("TfrmResumoVendas")));
    colunaMenu->addWidget(botaoMenu(QStringLiteral("spbtnTotTrib"), QStringLiteral("Total por Tributações"),
                                    QStringLiteral("TfrmTotalTrib")));
    colunaMenu->addWidget(botaoMenu(QStringLiteral("spbtnSeqCFE"), QStringLiteral("Sequencial CF-e"),
                                    QStringLiteral("TfrmSeqCFE")));
    colunaMenu->addStretch(1);
    centro->addWidget(m_svMenu);

    m_pcTelas = new QTabWidget(this);
    m_pcTelas->setObjectName(QStringLiteral("pcTelas"));
    m_pcTelas->setDocumentMode(true);
    // Any change of the front tab, including those caused by adding or removing tabs, re-shows the
    // panels.
    connect(m_pcTelas, &QTabWidget::currentChanged, this, [this] { PR_Menu(); });
    centro->addWidget(m_pcTelas, 1);
    raiz->addLayout(centro, 1);

    m_pnButtoes = new QWidget(this);
    m_pnButtoes->setObjectName(QStringLiteral("pnButtoes"));
    auto* linhaBase = new QHBoxLayout(m_pnButtoes);
    linhaBase->setContentsMargins(8, 2, 8, 2);
    auto* fabricante = new QLabel(QStringLiteral("Dravo Sistemas - Quadrivo, análise de vendas"), m_pnButtoes);
    fabricante->setObjectName(QStringLiteral("lblFabricante"));
    fabricante->setStyleSheet(QStringLiteral("color: #4a5561;"));
    // A long search tells where it is, beside the maker's line, while it runs.
    m_lblProgresso = new QLabel(m_pnButtoes);
    m_lblProgresso->setObjectName(QStringLiteral("lblProgresso"));
    m_pbProgresso = new QProgressBar(m_pnButtoes);
    m_pbProgresso->setObjectName(QStringLiteral("pbProgresso"));
    m_pbProgresso->setMaximumWidth(240);
    m_lblProgresso->hide();
    m_pbProgresso->hide();
    linhaBase->addWidget(m_lblProgresso);
    linhaBase->addWidget(m_pbProgresso);
    linhaBase->addStretch(1);
    linhaBase->addWidget(fabricante);
    raiz->addWidget(m_pnButtoes);
    // A negative total is taken as 0, and a range of 0 to 0 turns the bar into a busy indicator.
    // The value is clamped into the range, e.g. atual 7 with total 5 shows 5, and atual -1 shows
    // 0.
    connect(&m_trabalhador, &Trabalhador::progresso, this, [this](const QString& texto, int atual, int total) {
        m_lblProgresso->setText(texto);
        m_pbProgresso->setRange(0, std::max(total, 0));
        m_pbProgresso->setValue(std::clamp(atual, 0, std::max(total, 0)));
        m_lblProgresso->show();
        m_pbProgresso->show();
    });
    // The line is hidden only when the worker reports no pending jobs, so a job that ends while
    // another is still queued leaves it shown.
    connect(&m_trabalhador, &Trabalhador::concluida, this, [this] {
        if (m_trabalhador.pendentes() == 0) {
            m_lblProgresso->hide();
            m_pbProgresso->hide();
        }
    });

    // The size it takes where the window cannot be maximized (no window manager).
    resize(1200, 760);
    // PR_Menu then abrirMenu(true): the window starts with every panel shown, the menu at full
    // width, and every button visible, since no search has set "ocultoPesquisa" yet.
    PR_Menu();
    abrirMenu(true);
}

FrmPrincipal::~FrmPrincipal() = default;

// Creates a menu button inside the side menu and records it in m_botoes. The lambda copies the
// three strings, so the button keeps them after the caller's temporaries are gone.
QPushButton* FrmPrincipal::botaoMenu(const QString& nome, const QString& texto, const QString& classe)
{
    auto* b = new QPushButton(texto, m_svMenu);
    b->setObjectName(nome);
    b->setMinimumHeight(34);
    connect(b, &QPushButton::clicked, this, [this, nome, texto, classe] { PR_AbreForm(nome, texto, classe); });
    m_botoes << b;
    return b;
}

void FrmPrincipal::abrirMenu(bool aberto)
{
    // Stored first because sbPesquisaChange reads it to decide visibility. The menu is narrowed to
    // 0 rather than hidden, because PR_Menu always sets it visible again; a zero-width menu stays
    // closed through every tab change.
    m_menuAberto = aberto;
    // Closed, the menu takes no room at all.
    m_svMenu->setFixedWidth(aberto ? kLarguraMenu : 0);
    m_sbPesquisa->setVisible(aberto);
    // The buttons keep the search's choice; a closed menu hides them all.
    for (QPushButton* b : m_botoes)
        b->setVisible(aberto && !b->property("ocultoPesquisa").toBool());
}

// Forces the three panels visible and does nothing else; it never changes the menu's width, so a
// closed menu stays closed.
void FrmPrincipal::PR_Menu()
{
    m_pnButtoes->setVisible(true);
    m_svMenu->setVisible(true);
    m_pnTop->setVisible(true);
}

// Case is ignored by comparing upper-cased texts: "trib" becomes "TRIB" and matches "Total por
// Tributações" upper-cased, while an empty text shows every button. The result is kept in
// "ocultoPesquisa" so that abrirMenu, on reopening, hides the buttons the search left out.
void FrmPrincipal::sbPesquisaChange(const QString& texto)
{
    try {
        const QString procurado = texto.toUpper();
        for (QPushButton* b : m_botoes) {
            const bool mostrar = procurado.isEmpty() || b->text().toUpper().contains(procurado);
            b->setProperty("ocultoPesquisa", !mostrar);
            b->setVisible(m_menuAberto && mostrar);
        }
    } catch (const std::exception& e) {
        m_fila->enfileirar(QString(), QStringLiteral("Erro ao Pesquisar , Erro : ") + textoExcecao(e),
                           MensagemSistema::Icone::Erro);
    }
}

void FrmPrincipal::PR_AbreForm(const QString& pNomeBotao, const QString& pDescricaoBotao,
                               const QString& pClassFormulario)
{
    try {
        PR_Menu();
        // The tab's name ties a tab to its button: the Resumo de Vendas button gives
        // "TbssbtnResumoVendas", and that name is how an open screen is found again.
        const QString nomeAba = QStringLiteral("Tbs") + pNomeBotao;
        // Every tab is made visible before the lookup.
        for (int i = 0; i < m_pcTelas->count(); ++i)
            m_pcTelas->setTabVisible(i, true);
        // A tab already open for this button is brought forward and nothing new is built, so a
        // button never opens its screen twice.
        for (int i = 0; i < m_pcTelas->count(); ++i) {
            if (m_pcTelas->widget(i)->objectName() == nomeAba) {
                m_pcTelas->setCurrentIndex(i);
                return;
            }
        }
        // The screen first: a screen that cannot be made leaves no empty tab behind.
        auto* aba = new QWidget;
        aba->setObjectName(nomeAba);
        auto* layout = new QVBoxLayout(aba);
        layout->setContentsMargins(0, 0, 0, 0);
        AmbienteTela ambiente{m_trabalhador, *this, m_BDFrente, m_querys};
        QWidget* tela = nullptr;
        try {
            tela = m_registro.criar(pClassFormulario, ambiente, aba);
        } catch (...) {
            delete aba;
            throw;
        }
        // Qt::Widget makes the screen a plain child, so it sits inside the tab instead of being
        // its own window.
        tela->setWindowFlags(Qt::Widget);
        layout->addWidget(tela);
        const int indice = m_pcTelas->addTab(aba, pDescricaoBotao);
        m_pcTelas->setCurrentIndex(indice);
        tela->show();
        // Only a newly built screen closes the menu; bringing an existing tab forward (the early
        // return above) leaves the menu as it is.
        if (m_menuAberto)
            abrirMenu(false);
    } catch (const std::exception& e) {
        m_fila->enfileirar(QString(), kErroAbrirForm + textoExcecao(e), MensagemSistema::Icone::Erro);
    }
}

void FrmPrincipal::PR_fecharTela(QWidget* form)
{
    // The tab that holds this screen, whichever tab is in front.
    for (int i = 0; i < m_pcTelas->count(); ++i) {
        QWidget* aba = m_pcTelas->widget(i);
        // A null form matches no tab; isAncestorOf lets the screen itself or any widget inside it
        // find its tab.
        if (form && (aba == form || aba->isAncestorOf(form))) {
            m_pcTelas->removeTab(i);
            // removeTab does not delete the page, so it is deleted later through the event loop,
            // letting a call made from code inside that screen return before the screen is
            // destroyed.
            aba->deleteLater();
            break;
        }
    }
    // The last tab comes forward, whichever tab was closed; with no tabs left nothing is selected.
    if (m_pcTelas->count() > 0)
        m_pcTelas->setCurrentIndex(m_pcTelas->count() - 1);
    PR_Menu();
}

}  // namespace dravo::quadrivo
