/*
 * Free factory functions that create widgets already configured for the window's pages.
 * preencherModelo refills a QStandardItemModel that a grid from novaGrade shows.
 */
#include "componentes.h"

#include <QAbstractItemView>
#include <QDate>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>

namespace dravo {

QLabel* novoRotulo(const QString& texto, QWidget* parent, const QString& nome)
{
    auto* rotulo = new QLabel(texto, parent);
    if (!nome.isEmpty())
        rotulo->setObjectName(nome);
    return rotulo;
}

QTableView* novaGrade(QStandardItemModel* modelo, const QString& nome, QWidget* parent)
{
    auto* grade = new QTableView(parent);
    grade->setObjectName(nome);
    grade->setModel(modelo);
    // No edit triggers, whole-row single selection and a hidden row header make the grid a
    // read-only list of rows 20 px high.
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setAlternatingRowColors(true);
    grade->setWordWrap(false);
    grade->verticalHeader()->setVisible(false);
    grade->verticalHeader()->setDefaultSectionSize(20);
    grade->horizontalHeader()->setHighlightSections(false);
    grade->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return grade;
}

void preencherModelo(QStandardItemModel* modelo, const QList<QStringList>& linhas)
{
    // All old rows are removed first, so an empty list leaves the model empty.
    modelo->removeRows(0, modelo->rowCount());
    // The model's column count rules, not the rows' lengths. With 3 columns, the row {"a","b"}
    // becomes "a", "b", "", and any cells past the third are dropped.
    const int colunas = modelo->columnCount();
    for (const QStringList& linha : linhas) {
        QList<QStandardItem*> itens;
        itens.reserve(colunas);
        for (int c = 0; c < colunas; ++c) {
            auto* item = new QStandardItem(c < linha.size() ? linha.at(c) : QString());
            item->setEditable(false);
            itens.append(item);
        }
        modelo->appendRow(itens);
    }
}

QDateEdit* novoCampoData(const QString& nome, QWidget* parent)
{
    auto* data = new QDateEdit(QDate::currentDate(), parent);
    data->setObjectName(nome);
    data->setCalendarPopup(true);
    data->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // A fixed width of 110 px.
    data->setFixedWidth(110);
    return data;
}

}  // namespace dravo
