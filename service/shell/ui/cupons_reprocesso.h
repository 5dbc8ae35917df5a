#pragma once
// The receipts of the "Cupom" reprocessing (CdsCuponsRep): one row per receipt of a
// terminal and day, with the flag FLG_REPROCESSA that the operator sets per row, and the
// client-side filter on the receipt number.

#include "service/core/telas_processos.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <vector>

namespace dravo {

class ModeloCuponsRep : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna { ColFlag = 0, ColCupom, ColLoja, ColPdv, ColData, NumColunas };

    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the rows; every flag starts cleared.
    void carregar(const QList<CupomReprocesso>& cupons);
    void limpar() { carregar({}); }

    // Flips FLG_REPROCESSA of a row (a click on its cell or the space bar).
    void inverterFlag(int linha);
    bool flag(int linha) const { return m_linhas.at(static_cast<size_t>(linha)).flag; }
    const CupomReprocesso& cupom(int linha) const { return m_linhas.at(static_cast<size_t>(linha)).cupom; }
    // The receipts flagged, in the order of the rows.
    QStringList flagados() const;
    int quantidadeFlagados() const;

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& indice, const QVariant& valor, int papel = Qt::EditRole) override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;

private:
    struct Linha {
        CupomReprocesso cupom;
        bool flag = false;
    };
    std::vector<Linha> m_linhas;
};

// Shows only the receipt whose number equals the typed digits left-padded with "0" to six
// characters; an empty filter shows every row.
class FiltroCuponsRep : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void definirNumero(const QString& digitos);
    const QString& numero() const { return m_numero; }

protected:
    bool filterAcceptsRow(int linhaOrigem, const QModelIndex& paiOrigem) const override;

private:
    QString m_numero;  // already padded; empty: no filter
};

}  // namespace dravo
