#pragma once
// Files kept beside the executable (VIZIR.XML, DRAVOVEXA.ini) were named on a system
// that ignores case in file names, and installations copy them over with whatever
// case the copy produced ("Vizir.xml", "dravovexa.ini"). These helpers find them.

#include <QString>

namespace dravo {

// pasta + "/" + nome when that file exists; otherwise the entry of pasta whose name
// equals nome without regard to case (the first in name order when there are several);
// otherwise pasta + "/" + nome, so that a writer creates the file under its own name.
QString arquivoNaPasta(const QString& pasta, const QString& nome);

// arquivoNaPasta() in the folder of the running executable (needs a QCoreApplication).
QString arquivoAoLadoDoExecutavel(const QString& nome);

}  // namespace dravo
