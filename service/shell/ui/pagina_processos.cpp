#include "pagina_processos.h"

#include "chave_alternancia.h"
#include "componentes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace dravo {

namespace {

// Hour and minute of the programmed shutdown: always shown (and sent) with two digits,
// the form the clock comparison of the service needs.
class CampoDoisDigitos : public QSpinBox {
public:
    CampoDoisDigitos(int maximo, QWidget* parent) : QSpinBox(parent)
    {
        setRange(0, maximo);
        setWrapping(true);
        setAlignment(Qt::AlignRight);
        setFixedWidth(58);
    }

protected:
    QString textFromValue(int valor) const override { return QStringLiteral("%1").arg(valor, 2, 10, QLatin1Char('0')); }
};

QString doisDigitos(const QSpinBox* campo) { return QStringLiteral("%1").arg(campo->value(), 2, 10, QLatin1Char('0')); }

int valorDoTexto(const QString& texto)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    return ok ? v : 0;
}

}  // namespace

PaginaProcessos::PaginaProcessos(QWidget* parent) : QWidget(parent)
{
    auto* aba = this;
    auto* l = new QVBoxLayout(aba);
    l->setContentsMargins(6, 6, 6, 6);
    auto* sub = new QTabWidget(aba);
    sub->setObjectName(QStringLiteral("pcProcessos"));
    sub->addTab(criarPaginaReprocessamento(), QStringLiteral("Reprocessamento"));
    sub->addTab(criarPaginaManutencao(), QStringLiteral("Manutenção"));
    sub->addTab(criarPaginaParametros(), QStringLiteral("Parâmetros"));
    l->addWidget(sub);
}

QWidget* PaginaProcessos::criarPaginaReprocessamento()
{
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tbsReprocesso"));
    auto* l = new QHBoxLayout(pagina);
    l->setContentsMargins(12, 12, 12, 12);
    l->setSpacing(8);
    l->addWidget(novoRotulo(QStringLiteral("Loja: "), pagina));
    m_lojaReprocesso = new QComboBox(pagina);
    m_lojaReprocesso->setObjectName(QStringLiteral("cbxReproLoja"));
    m_lojaReprocesso->setFixedWidth(300);
    l->addWidget(m_lojaReprocesso);
    l->addSpacing(16);
    l->addWidget(novoRotulo(QStringLiteral("Período:"), pagina));
    m_dataReprocesso = novoCampoData(QStringLiteral("edtExeProc"), pagina);
    l->addWidget(m_dataReprocesso);
    l->addWidget(novoRotulo(QStringLiteral("Até"), pagina));
    m_dataReprocessoAte = novoCampoData(QStringLiteral("edtExeProcAte"), pagina);
    l->addWidget(m_dataReprocessoAte);
    l->addStretch(1);
    l->setAlignment(Qt::AlignTop);
    // A new start date starts the period over: the end date follows it.
    connect(m_dataReprocesso, &QDateEdit::dateChanged, m_dataReprocessoAte, &QDateEdit::setDate);
    return pagina;
}

QWidget* PaginaProcessos::criarPaginaManutencao()
{
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tbsManutencao"));
    auto* l = new QHBoxLayout(pagina);
    l->setContentsMargins(12, 12, 12, 12);
    l->setSpacing(8);
    l->addWidget(novoRotulo(QStringLiteral("Loja: "), pagina));
    m_lojaManutencao = new QComboBox(pagina);
    m_lojaManutencao->setObjectName(QStringLiteral("cbxmanLoja"));
    m_lojaManutencao->setFixedWidth(300);
    l->addWidget(m_lojaManutencao);
    l->addSpacing(16);
    l->addWidget(novoRotulo(QStringLiteral("Data:"), pagina));
    m_dataManutencao = novoCampoData(QStringLiteral("edtManProc"), pagina);
    m_dataManutencao->setToolTip(QStringLiteral("Selecione a Data"));
    l->addWidget(m_dataManutencao);
    l->addStretch(1);
    l->setAlignment(Qt::AlignTop);
    return pagina;
}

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
    m_btnTesteEnvio->setEnabled(false);
    m_btnTesteEnvio->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    le->addWidget(m_btnTesteEnvio);
    auto* colunaEmail = new QVBoxLayout;
    colunaEmail->addWidget(email);
    colunaEmail->addStretch(1);
    l->addLayout(colunaEmail);
    l->addStretch(1);

    connect(m_cbIniciarOn, &QCheckBox::toggled, this, [this](bool marcado) {
        if (!m_aplicandoConfiguracao)
            Q_EMIT definirIniciarOnline(marcado);
    });
    connect(m_chkEnviarEmail, &QCheckBox::toggled, this, &PaginaProcessos::chkEnviarEmailClick);
    connect(m_btnTesteEnvio, &QPushButton::clicked, this, &PaginaProcessos::testeEnvioSolicitado);
    connect(m_tsDesligar, &QAbstractButton::toggled, this, [this](bool ligado) {
        // While the shutdown is programmed its time cannot change.
        m_nbHora->setEnabled(!ligado);
        m_nbMin->setEnabled(!ligado);
        enviarFechamentoProgramado();
    });
    // The time goes to the service once typed (not at every keystroke or arrow step).
    for (QSpinBox* campo : {m_nbHora, m_nbMin}) {
        campo->setKeyboardTracking(false);
        connect(campo, &QSpinBox::valueChanged, this, &PaginaProcessos::enviarFechamentoProgramado);
    }
    return pagina;
}

void PaginaProcessos::carregarLojas(const QStringList& itens)
{
    for (QComboBox* caixa : {m_lojaReprocesso, m_lojaManutencao}) {
        caixa->clear();
        caixa->addItems(itens);
        caixa->setCurrentIndex(itens.isEmpty() ? -1 : 0);
    }
}

void PaginaProcessos::aplicarConfiguracaoLocal(const ConfiguracaoLocal& valores)
{
    // The engine already holds these values: setting the controls sends nothing back.
    m_aplicandoConfiguracao = true;
    m_nbHora->setValue(valorDoTexto(valores.hora));
    m_nbMin->setValue(valorDoTexto(valores.minuto));
    m_tsDesligar->setChecked(valores.botao);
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
    m_dataReprocesso->setDate(hoje);
    m_dataReprocessoAte->setDate(hoje);
    m_dataManutencao->setDate(hoje);
}

void PaginaProcessos::chkEnviarEmailClick(bool marcado)
{
    m_btnTesteEnvio->setEnabled(marcado);
    if (!m_aplicandoConfiguracao)
        Q_EMIT definirEnviarEmail(marcado);
}

void PaginaProcessos::enviarFechamentoProgramado()
{
    if (m_aplicandoConfiguracao)
        return;
    Q_EMIT definirFechamentoProgramado(m_tsDesligar->isChecked(), doisDigitos(m_nbHora), doisDigitos(m_nbMin));
}

}  // namespace dravo
