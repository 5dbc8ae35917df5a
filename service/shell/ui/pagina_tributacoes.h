#pragma once
// The tab "Tributações Divergentes": the divergence list of the tax-binding check, its
// legend and "Atualizar" (asks the engine to check again).

#include "service/core/porta_janela.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QStandardItemModel;

namespace dravo {

class PaginaTributacoes : public QWidget {
    Q_OBJECT
public:
    explicit PaginaTributacoes(QWidget* parent = nullptr);

    // The five captions of the grid, in order.
    static QStringList colunas();
    void mostrar(const QList<TributacaoDivergente>& lista);
    void preencher(const QList<QStringList>& linhas);

Q_SIGNALS:
    void atualizacaoSolicitada();

private:
    QStandardItemModel* m_modelo = nullptr;
};

}  // namespace dravo
