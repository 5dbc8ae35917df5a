#pragma once
// The two numbers of a store: the back office's (TAB_LOJA.COD_LOJA) and the point of
// sale's (pf_loja.nroloja). They are often equal and never interchangeable, so each has
// its own type: a routine says which one it takes and the compiler holds the callers to it.

#include <QString>
#include <QVariant>

namespace dravo {

template <typename Marca>
class NumeroLoja {
public:
    constexpr NumeroLoja() = default;
    constexpr explicit NumeroLoja(int valor) : m_valor(valor) {}
    constexpr int valor() const { return m_valor; }
    // 0 is "no store yet" (before the start identifies it).
    constexpr bool definida() const { return m_valor != 0; }
    QString texto() const { return QString::number(m_valor); }
    // Bound as the integer the tables hold.
    operator QVariant() const { return m_valor; }
    friend constexpr bool operator==(NumeroLoja, NumeroLoja) = default;

private:
    int m_valor = 0;
};

using LojaPraxal = NumeroLoja<struct MarcaLojaPraxal>;  // TAB_LOJA.COD_LOJA
using LojaVexa = NumeroLoja<struct MarcaLojaVexa>;      // pf_loja.nroloja

}  // namespace dravo
