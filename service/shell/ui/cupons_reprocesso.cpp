/*
 * ModeloCuponsRep keeps each receipt paired with its reprocessing flag in a vector. The flag
 * column is exposed only through CheckStateRole. FiltroCuponsRep sits on top and compares the
 * Cupom column's display text with a padded number. Flags live only in the model and are reset by
 * every load.
 */
#include "cupons_reprocesso.h"

#include "service/util/xprocs.h"

namespace dravo {

void ModeloCuponsRep::carregar(const QList<CupomReprocesso>& cupons)
{
    // A full model reset, since every row and flag is replaced at once.
    beginResetModel();
    m_linhas.clear();
    m_linhas.reserve(static_cast<size_t>(cupons.size()));
    for (const CupomReprocesso& c : cupons)
        m_linhas.push_back({c, false});
    endResetModel();
}

void ModeloCuponsRep::inverterFlag(int linha)
{
    // Out-of-range rows are ignored here, unlike flag() and cupom(), which use std::vector::at and
    // throw.
    if (linha < 0 || linha >= rowCount())
        return;
    Linha& l = m_linhas[static_cast<size_t>(linha)];
    l.flag = !l.flag;
    const QModelIndex celula = index(linha, ColFlag);
    // Only the flag cell is reported changed, and only for CheckStateRole.
    Q_EMIT dataChanged(celula, celula, {Qt::CheckStateRole});
}

QStringList ModeloCuponsRep::flagados() const
{
    QStringList cupons;
    for (const Linha& l : m_linhas)
        if (l.flag)
            cupons << l.cupom.cupom;
    return cupons;
}

int ModeloCuponsRep::quantidadeFlagados() const
{
    int n = 0;
    for (const Linha& l : m_linhas)
        n += l.flag ? 1 : 0;
    return n;
}

int ModeloCuponsRep::rowCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : static_cast<int>(m_linhas.size());
}

int ModeloCuponsRep::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : NumColunas; }

QVariant ModeloCuponsRep::data(const QModelIndex& indice, int papel) const
{
    // Also guards against rows removed while a view still holds an index.
    if (!indice.isValid() || indice.row() >= rowCount())
        return {};
    const Linha& l = m_linhas[static_cast<size_t>(indice.row())];
    if (indice.column() == ColFlag) {
        // The flag is drawn as a check box and shows no text.
        if (papel == Qt::CheckStateRole)
            return l.flag ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (papel != Qt::DisplayRole)
        return {};
    switch (indice.column()) {
    case ColCupom: return l.cupom.cupom;
    case ColLoja: return l.cupom.loja;
    case ColPdv: return l.cupom.pdv;
    case ColData: return l.cupom.data.toString(QStringLiteral("dd/MM/yyyy"));
    default: return {};
    }
}

bool ModeloCuponsRep::setData(const QModelIndex& indice, const QVariant& valor, int papel)
{
    if (!indice.isValid() || indice.column() != ColFlag || papel != Qt::CheckStateRole)
        return false;
    const bool marcar = valor.value<Qt::CheckState>() == Qt::Checked;
    // Writes only on a real change, so no dataChanged is emitted for an unchanged flag. It still
    // returns true.
    if (flag(indice.row()) != marcar)
        inverterFlag(indice.row());
    return true;
}

QVariant ModeloCuponsRep::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao != Qt::Horizontal || papel != Qt::DisplayRole)
        return {};
    switch (secao) {
    case ColFlag: return QString();
    case ColCupom: return QStringLiteral("Cupom");
    case ColLoja: return QStringLiteral("Loja");
    case ColPdv: return QStringLiteral("PDV");
    case ColData: return QStringLiteral("Data");
    default: return {};
    }
}

Qt::ItemFlags ModeloCuponsRep::flags(const QModelIndex& indice) const
{
    if (!indice.isValid())
        return Qt::NoItemFlags;
    // The flag changes only through a click on its cell or the space bar (the page's
    // handlers), never through an editor.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void FiltroCuponsRep::definirNumero(const QString& digitos)
{
    // A blank or whitespace-only entry clears the filter. Otherwise the text is padded through
    // strPadZeroL to six characters, so typing 42 looks for 000042.
    const QString numero = digitos.trimmed().isEmpty() ? QString() : strPadZeroL(digitos, 6);
    // An unchanged number skips re-filtering.
    if (numero == m_numero)
        return;
    m_numero = numero;
    invalidateRowsFilter();
}

bool FiltroCuponsRep::filterAcceptsRow(int linhaOrigem, const QModelIndex& paiOrigem) const
{
    if (m_numero.isEmpty())
        return true;
    const QModelIndex celula = sourceModel()->index(linhaOrigem, ModeloCuponsRep::ColCupom, paiOrigem);
    // An exact match on the Cupom column's display text.
    return sourceModel()->data(celula).toString() == m_numero;
}

}  // namespace dravo
