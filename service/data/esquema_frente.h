#pragma once
// Preparation of the point-of-sale movement schema at start: the read marker
// lvretaguarda on the movement tables, and money columns widened to double.

#include "conexao.h"

#include <QStringList>

namespace dravo {

// Tables that carry the read marker, in the order they are checked.
const QStringList& tabelasMarcadorLeitura();
// table.column pairs of the money columns that must be double, in order.
const QList<std::pair<QString, QString>>& colunasValorDouble();

// Adds the read marker where it is missing, inside one transaction. Any error rolls
// back the transaction begun here and ends the routine silently; answers whether it
// went through (for the trace).
bool CriaCampos(Conexao& vexa);

// Changes each money column that is not yet double to double(9,2), each in its own
// transaction. An error rolls that transaction back and is raised (ErroBanco).
void AlteraCampo(Conexao& vexa);

}  // namespace dravo
