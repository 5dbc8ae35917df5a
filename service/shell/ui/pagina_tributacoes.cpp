/*
 * Builds the "Tributações Divergentes" tab: a caption row whose "Atualizar" button only re-emits
 * atualizacaoSolicitada, a grid over a QStandardItemModel, a legend of the tax codes and a note on
 * the binding rule. The model is created in the constructor, so mostrar and preencher work only
 * after construction. It holds six columns: the five captions of colunas() plus DES_INCIDENCIA,
 * which stays in the model but is hidden in the grid. mostrar turns each TributacaoDivergente into
 * a six-string row in that column order and passes the rows to preencher, which fills the model
 * through preencherModelo.
 */
#include "pagina_tributacoes.h"

#include "componentes.h"

#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace dravo {

QStringList PaginaTributacoes::colunas()
{
    // The order must match the field order used in mostrar; reordering here alone puts captions
    // over the wrong values.
    return {QStringLiteral("Cód. Tributação Praxal"), QStringLiteral("Cód. Tributação PDV Praxal"),
            QStringLiteral("ICMS Praxal"), QStringLiteral("Cód. Tributação Frente"), QStringLiteral("ICMS Frente")};
}

PaginaTributacoes::PaginaTributacoes(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tbsTributacoes"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(10, 8, 10, 8);
    l->setSpacing(6);

    auto* topo = new QHBoxLayout;
    topo->addWidget(novoRotulo(QStringLiteral("Regularize as divergências de amarração de tributação abaixo:"), this));
    topo->addStretch(1);
    auto* atualizar = new QPushButton(QStringLiteral("Atualizar"), this);
    atualizar->setObjectName(QStringLiteral("btnAtualizarTrib"));
    connect(atualizar, &QPushButton::clicked, this, &PaginaTributacoes::atualizacaoSolicitada);
    topo->addWidget(atualizar);
    l->addLayout(topo);

    // The five captions, then DES_INCIDENCIA, which the grid keeps hidden.
    const QStringList titulos = colunas() << QStringLiteral("DES_INCIDENCIA");
    // Starts with no rows and six columns (5 captions + DES_INCIDENCIA); rows come only from
    // preencher.
    m_modelo = new QStandardItemModel(0, titulos.size(), this);
    m_modelo->setHorizontalHeaderLabels(titulos);
    auto* grade = novaGrade(m_modelo, QStringLiteral("dbgTributacoes"), this);
    grade->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // titulos.size() - 1 is 5, the sixth column, so DES_INCIDENCIA is still filled but never
    // shown.
    grade->setColumnHidden(titulos.size() - 1, true);
    l->addWidget(grade, 1);

    auto* legenda = new QHBoxLayout;
    legenda->setSpacing(18);
    for (const char* texto : {"FF - Substituição", "II - Isento", "E - Outros ICMS", "NN - Não Tributado"})
        legenda->addWidget(novoRotulo(QString::fromUtf8(texto), this));
    legenda->addStretch(1);
    l->addLayout(legenda);
    auto* regra = new QLabel(
        QStringLiteral("*A inconsistência de amarração de tributações inativa a leitura da aplicação, exceto amarração inexistente."),
        this);
    QPalette p = regra->palette();
    // Set through this label's own palette, so only the rule note turns amber and the rest of the
    // page keeps the style colors.
    p.setColor(QPalette::WindowText, QColor(0xff, 0xc8, 0x57));
    regra->setPalette(p);
    l->addWidget(regra);
}

void PaginaTributacoes::mostrar(const QList<TributacaoDivergente>& lista)
{
    QList<QStringList> linhas;
    linhas.reserve(lista.size());
    // Each field goes under its caption by position, with DES_INCIDENCIA last so it lands in the
    // hidden column; an empty list gives preencher no rows.
    for (const TributacaoDivergente& d : lista)
        linhas.append({d.COD_TRIB_INT_PRAXAL, d.COD_TRIB_PRAXAL, d.VAL_ICMS_RET, d.COD_TRIB_PDV, d.VAL_ICMS_FRNT,
                       d.DES_INCIDENCIA});
    preencher(linhas);
}

void PaginaTributacoes::preencher(const QList<QStringList>& linhas) { preencherModelo(m_modelo, linhas); }

}  // namespace dravo
