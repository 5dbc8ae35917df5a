#pragma once
// The configuration record as the service uses it: the unscrambled fields of VIZIR.XML
// with their defaults and conversions.

#include "common/vizir_record.h"

#include <QString>

namespace dravo {

class ConfiguracaoServico {
public:
    ConfiguracaoServico() = default;
    explicit ConfiguracaoServico(VizirRecord registro) : m_registro(std::move(registro)) {}

    // Unscrambled value of CAMPO_nn (1..80).
    QString campo(int n) const { return m_registro.valor(n); }
    // Number held by the field, or the default when it holds none.
    int campoInteiro(int n, int padrao) const;
    double campoReal(int n, double padrao) const;
    // Number held by the field; a text that is not a number raises ErroConversao.
    int campoInteiroEstrito(int n) const;

    // Back-office database kind BD (CAMPO_03, default 0).
    int BD() const { return campoInteiro(3, 0); }

    const VizirRecord& registro() const { return m_registro; }

private:
    VizirRecord m_registro;
};

}  // namespace dravo
