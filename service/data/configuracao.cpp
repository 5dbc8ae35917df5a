#include "configuracao.h"

#include "erros.h"

namespace dravo {

int ConfiguracaoServico::campoInteiro(int n, int padrao) const
{
    bool ok = false;
    const int v = campo(n).trimmed().toInt(&ok);
    return ok ? v : padrao;
}

double ConfiguracaoServico::campoReal(int n, double padrao) const
{
    // Either decimal separator: the file is written on machines of any locale.
    QString t = campo(n).trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : padrao;
}

int ConfiguracaoServico::campoInteiroEstrito(int n) const
{
    return paraInteiro(campo(n), VizirRecord::nomeCampo(n));
}

}  // namespace dravo
