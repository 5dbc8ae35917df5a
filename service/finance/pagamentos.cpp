#include "pagamentos.h"

namespace dravo {

QString teclaFinalizadora(const QString& referencia)
{
    const QString t = referencia.trimmed();
    return t.size() == 1 ? QLatin1Char('0') + t : t;
}

int codigoTipoOperacao(int tipoOperacao)
{
    switch (tipoOperacao) {
    case 1: return 3;
    case 2: return 80;
    case 4: return 90;
    case 5: return 70;
    case 6: return 3;
    case 9: return 91;
    case 12: return 11;
    default: return tipoOperacao;
    }
}

}  // namespace dravo
