/*
 * Builds the debug page: three check boxes that switch the trace object's mode, file tracing and
 * step-by-step, an advance button, a clear button, a "Quadrivo" button whose click is passed on as
 * the page's own signal, and a read-only memo of traced lines. Each box writes its new state to
 * the trace object and then `sincronizar` reads all three states back, so the boxes follow the
 * object and not the click. Traced lines, file failures and advance requests come from the trace
 * object queued, into the memo or onto the advance button.
 */
#include "pagina_depuracao.h"

#include "service/core/depuracao.h"

#include <QCheckBox>
#include <QColor>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dravo {

PaginaDepuracao::PaginaDepuracao(Depuracao& depuracao, const QIcon& iconeQuadrivo, QWidget* parent)
    : QWidget(parent), m_depuracao(depuracao)
{
    setObjectName(QStringLiteral("tbsDepuracao"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(10, 8, 10, 8);
    l->setSpacing(12);

    auto* coluna = new QVBoxLayout;
    coluna->setSpacing(6);
    m_cbModo = new QCheckBox(QStringLiteral("Ativar modo depuração?"), this);
    m_cbModo->setObjectName(QStringLiteral("CB_ModoDepuracao"));
    m_cbArquivo = new QCheckBox(QStringLiteral("Depurar por arquivo?"), this);
    m_cbArquivo->setObjectName(QStringLiteral("CB_depuraArquivo"));
    m_cbPasso = new QCheckBox(QStringLiteral("Step-By-Step"), this);
    m_cbPasso->setObjectName(QStringLiteral("chkDepStep"));
    coluna->addWidget(m_cbModo);
    coluna->addWidget(m_cbArquivo);
    coluna->addWidget(m_cbPasso);
    coluna->addSpacing(4);

    auto* botoes = new QHBoxLayout;
    m_btnAvancar = new QPushButton(QStringLiteral("Avançar"), this);
    m_btnAvancar->setObjectName(QStringLiteral("btnDepAvancar"));
    // The button starts off; only the trace object's `aguardandoAvanco` turns it on.
    m_btnAvancar->setEnabled(false);
    auto* limpar = new QPushButton(QStringLiteral("Limpar"), this);
    limpar->setObjectName(QStringLiteral("btnLimparMemoDep"));
    botoes->addWidget(m_btnAvancar);
    botoes->addWidget(limpar);
    coluna->addLayout(botoes);
    coluna->addStretch(1);

    m_btnQuadrivo = new QPushButton(QStringLiteral("Quadrivo"), this);
    m_btnQuadrivo->setObjectName(QStringLiteral("btnQuadrivo"));
    m_btnQuadrivo->setIcon(iconeQuadrivo);
    m_btnQuadrivo->setMinimumHeight(28);
    connect(m_btnQuadrivo, &QPushButton::clicked, this, &PaginaDepuracao::quadrivoSolicitado);
    coluna->addWidget(m_btnQuadrivo);

    auto* lateral = new QWidget(this);
    lateral->setLayout(coluna);
    lateral->setFixedWidth(210);
    coluna->setContentsMargins(0, 0, 0, 0);
    l->addWidget(lateral);

    auto* direita = new QVBoxLayout;
    direita->setSpacing(4);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("memoDepuracao"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Each appended line is one block, so once the memo passes kMaxLinhas lines the oldest ones
    // are dropped from the top.
    m_memo->setMaximumBlockCount(kMaxLinhas);
    m_memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    direita->addWidget(m_memo, 1);
    auto* atencao = new QLabel(QStringLiteral("*Atenção: Opção utilizada somente por desenvolvedores da veltrona."), this);
    atencao->setObjectName(QStringLiteral("lblAtencaoDepuracao"));
    QPalette p = atencao->palette();
    p.setColor(QPalette::WindowText, QColor(0xff, 0xc8, 0x57));
    atencao->setPalette(p);
    direita->addWidget(atencao);
    l->addLayout(direita, 1);
    connect(limpar, &QPushButton::clicked, m_memo, &QPlainTextEdit::clear);

    // `clicked` fires only on the operator's action, not on `setChecked`, so `sincronizar` setting
    // the boxes does not loop back into the trace object.
    connect(m_cbModo, &QCheckBox::clicked, this, [this](bool marcado) {
        m_depuracao.definirModo(marcado);
        // Reading back after the change also enables or greys the other two boxes by the new mode.
        sincronizar();
    });
    connect(m_cbArquivo, &QCheckBox::clicked, this, [this](bool marcado) {
        m_depuracao.definirArquivo(marcado);
        sincronizar();
    });
    connect(m_cbPasso, &QCheckBox::clicked, this, [this](bool marcado) {
        m_depuracao.definirPassoAPasso(marcado);
        sincronizar();
    });
    connect(m_btnAvancar, &QPushButton::clicked, this, [this] {
        // Switched off before advancing, so it stays off until the trace object waits again.
        m_btnAvancar->setEnabled(false);
        m_depuracao.avancar();
    });
    // Queued in every case: lines of both threads keep the order they were traced in.
    connect(&m_depuracao, &Depuracao::linha, m_memo, &QPlainTextEdit::appendPlainText, Qt::QueuedConnection);
    connect(&m_depuracao, &Depuracao::falhaArquivo, m_memo, &QPlainTextEdit::appendPlainText, Qt::QueuedConnection);
    // The signal's bool goes straight to `setEnabled`, so the trace object can also switch the
    // button off.
    connect(&m_depuracao, &Depuracao::aguardandoAvanco, m_btnAvancar, &QPushButton::setEnabled, Qt::QueuedConnection);
    // "-d" may have switched the trace on before the window existed.
    sincronizar();
}

void PaginaDepuracao::definirQuadrivoHabilitado(bool habilitado) { m_btnQuadrivo->setEnabled(habilitado); }

void PaginaDepuracao::sincronizar()
{
    const bool modo = m_depuracao.modo();
    m_cbModo->setChecked(modo);
    m_cbArquivo->setChecked(m_depuracao.arquivo());
    m_cbPasso->setChecked(m_depuracao.passoAPasso());
    // File and step-by-step tracing can be changed only while the mode is on; greyed boxes still
    // show the object's stored values.
    m_cbArquivo->setEnabled(modo);
    m_cbPasso->setEnabled(modo);
}

}  // namespace dravo
