/*
 * Builds the log tab: a day, a five-way kind choice, a filter text for one column and a grid fed
 * from a standard item model. Each change the operator makes to these controls emits pesquisarLog
 * with the snapshot built by filtroLog, and the engine's answer comes back through mostrar, which
 * turns each LinhaLog into grid texts. m_ajustando mutes the control handlers while several
 * controls are set in code, so a reset sends one command or none. The grid's column headers pick
 * which field the filter text applies to, and habilitarFiltros locks all of this while online.
 */
#include "pagina_log.h"

#include "componentes.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QValidator>

namespace dravo {

namespace {

// The filter edit keeps what is typed in upper case, as the values are compared.
class ValidadorMaiusculas : public QValidator {
public:
    using QValidator::QValidator;
    // The text is rewritten in place and every input is accepted, so the validator only changes
    // the case and never rejects anything.
    State validate(QString& texto, int& /*posicao*/) const override
    {
        texto = texto.toUpper();
        return Acceptable;
    }
};

}  // namespace

QStringList PaginaLog::colunas()
{
    // One caption per entry of camposLog, in the same order, so column c of the grid is field c of
    // that list.
    QStringList titulos;
    for (const CampoLog& campo : camposLog())
        titulos << campo.titulo;
    return titulos;
}

void PaginaLog::preencher(const QList<QStringList>& linhas) { preencherModelo(m_modelo, linhas); }

PaginaLog::PaginaLog(QWidget* parent) : QWidget(parent)
{
    auto* aba = this;
    auto* l = new QVBoxLayout(aba);
    l->setContentsMargins(6, 6, 6, 6);
    auto* sub = new QTabWidget(aba);
    sub->setObjectName(QStringLiteral("pcPrincipal"));
    l->addWidget(sub);

    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tbsLog"));
    auto* lp = new QVBoxLayout(pagina);
    lp->setContentsMargins(6, 4, 6, 6);
    lp->setSpacing(4);

    auto* filtros = new QHBoxLayout;
    filtros->setSpacing(8);
    filtros->addWidget(novoRotulo(QStringLiteral("Data:"), pagina));
    m_data = novoCampoData(QStringLiteral("cpDataLog"), pagina);
    filtros->addWidget(m_data);

    auto* grupo = new QGroupBox(QStringLiteral("Tipo de Log:"), pagina);
    grupo->setObjectName(QStringLiteral("rgTipoLog"));
    auto* lg = new QHBoxLayout(grupo);
    lg->setContentsMargins(8, 2, 8, 3);
    lg->setSpacing(10);
    m_tipo = new QButtonGroup(grupo);
    const QStringList tipos{QStringLiteral("Todos"), QStringLiteral("Aviso Dravo"), QStringLiteral("Erro Dravo"),
                            QStringLiteral("Aviso Frente"), QStringLiteral("Erro Frente")};
    for (int i = 0; i < tipos.size(); ++i) {
        auto* opcao = new QRadioButton(tipos.at(i), grupo);
        m_tipo->addButton(opcao, i);
        lg->addWidget(opcao);
    }
    m_tipo->button(0)->setChecked(true);
    filtros->addWidget(grupo);
    filtros->addStretch(1);

    m_lblFiltro = novoRotulo(QStringLiteral("Cupom Fiscal:"), pagina, QStringLiteral("lblFiltroLogSelec"));
    filtros->addWidget(m_lblFiltro);
    m_filtro = new QLineEdit(pagina);
    m_filtro->setObjectName(QStringLiteral("edtFiltroLog"));
    m_filtro->setFixedWidth(130);
    m_filtro->setClearButtonEnabled(true);
    m_filtro->setValidator(new ValidadorMaiusculas(m_filtro));
    filtros->addWidget(m_filtro);
    lp->addLayout(filtros);

    const QStringList titulos = colunas();
    // The model starts empty with one column per caption; preencher later fills its rows.
    m_modelo = new QStandardItemModel(0, titulos.size(), this);
    m_modelo->setHorizontalHeaderLabels(titulos);
    m_grade = novaGrade(m_modelo, QStringLiteral("dbgLog"), pagina);
    // Widths follow the caption order, e.g. column 0 gets 150 pixels and column 1 gets 44.
    const int larguras[] = {150, 44, 140, 92, 44, 96, 160, 240, 240, 240};
    for (int c = 0; c < titulos.size(); ++c)
        m_grade->setColumnWidth(c, larguras[c]);
    lp->addWidget(m_grade, 1);

    sub->addTab(pagina, QStringLiteral("Log´s"));

    // A new day puts the kind and the column back to their defaults first and then sends a single
    // command; the setDate inside reiniciarFiltros does not re-enter here because m_ajustando is
    // set.
    connect(m_data, &QDateEdit::dateChanged, this, [this](const QDate& data) {
        if (m_ajustando)
            return;
        reiniciarFiltros(data);
        enviarFiltro();
    });
    // idToggled fires for the box being unticked as well as for the one being ticked; only the
    // ticked one sends, so a switch sends one command.
    connect(m_tipo, &QButtonGroup::idToggled, this, [this](int /*id*/, bool marcado) {
        if (marcado && !m_ajustando)
            enviarFiltro();
    });
    // Every keystroke refreshes the list.
    connect(m_filtro, &QLineEdit::textChanged, this, [this] {
        if (!m_ajustando)
            enviarFiltro();
    });
    // A click on a column title may move the filter to that column (see aoClicarTitulo).
    connect(m_grade->horizontalHeader(), &QHeaderView::sectionClicked, this, &PaginaLog::aoClicarTitulo);
}


FiltroLog PaginaLog::filtroLog() const
{
    FiltroLog f;
    f.data = m_data->date();
    // checkedId gives -1 when no button is checked, and that also maps to -1 (any kind). For
    // example, "Erro Dravo" has id 2 and is sent as tipo 2.
    const int item = m_tipo->checkedId();
    // Item 0 is "Todos"; the others are the occurrence types 1 to 4.
    f.tipo = item > 0 ? item : -1;
    f.coluna = m_colunaFiltro;
    f.texto = m_filtro->text();
    return f;
}

void PaginaLog::mostrar(const QList<LinhaLog>& linhas, bool online)
{
    QList<QStringList> textos;
    textos.reserve(linhas.size());
    for (const LinhaLog& linha : linhas)
        textos.append(textosGrade(linha));
    preencher(textos);
    // Offline, the selection and the scroll position are left as they are.
    if (online && m_modelo->rowCount() > 0) {
        m_grade->setCurrentIndex(m_modelo->index(0, 0));
        m_grade->scrollToTop();
    }
}


void PaginaLog::habilitarFiltros(bool habilitar)
{
    m_data->setEnabled(habilitar);
    for (QAbstractButton* opcao : m_tipo->buttons())
        opcao->setEnabled(habilitar);
    m_filtro->setEnabled(habilitar);
    m_lblFiltro->setEnabled(habilitar);
    m_grade->setEnabled(habilitar);
    // Header clicks are turned off as well, so the filter column cannot change while the filters
    // are locked.
    m_grade->horizontalHeader()->setSectionsClickable(habilitar);
}

void PaginaLog::reiniciarFiltros(const QDate& data)
{
    // The previous flag is restored rather than cleared, because definirColunaFiltro also saves
    // and restores it; a nested call must not unmute the handlers before the outer one ends.
    const bool antes = m_ajustando;
    m_ajustando = true;
    m_data->setDate(data);
    m_tipo->button(0)->setChecked(true);
    // This also empties the filter text, and the clear's textChanged stays silent because the flag
    // is set.
    definirColunaFiltro(indiceCampoLog(kCampoFiltroPadrao));
    m_ajustando = antes;
}

void PaginaLog::definirColunaFiltro(int indice)
{
    // at() expects a valid index; aoClicarTitulo checks the range before calling this.
    const CampoLog& campo = camposLog().at(indice);
    const bool antes = m_ajustando;
    m_ajustando = true;
    m_colunaFiltro = campo.campo;
    m_lblFiltro->setText(campo.titulo + QLatin1Char(':'));
    // Only a date is typed through a mask; the text starts over either way.
    m_filtro->setInputMask(campo.campo == kCampoDataCupom ? kMascaraDataCupom : QString());
    // Runs after the mask is set, so the edit starts empty under the new mask; its textChanged is
    // muted by m_ajustando.
    m_filtro->clear();
    m_ajustando = antes;
}

void PaginaLog::aoClicarTitulo(int indice)
{
    // Indices outside camposLog and fields not marked filtravel are ignored: the column, the text
    // and the list stay as they are and nothing is sent.
    if (indice < 0 || indice >= camposLog().size() || !camposLog().at(indice).filtravel)
        return;
    definirColunaFiltro(indice);
    enviarFiltro();
}

void PaginaLog::enviarFiltro()
{
    // The whole current filter is sent every time, not just the control that changed.
    Q_EMIT pesquisarLog(filtroLog());
}

}  // namespace dravo
