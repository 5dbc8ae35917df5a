#include "versao.h"

#include <QStringList>

namespace dravo {

QString FN_BuscaVersaoExe()
{
    // The build carries its version as "a.b.c.d"; missing parts count as 0.
    QStringList partes = QString::fromLatin1(DRAVO_VERSION).split(QLatin1Char('.'));
    while (partes.size() < 4)
        partes << QStringLiteral("0");
    return QStringLiteral("%1.%2.%3.%4")
        .arg(partes[0].toInt())
        .arg(partes[1].toInt())
        .arg(partes[2].toInt())
        .arg(partes[3].toInt());
}

}  // namespace dravo
