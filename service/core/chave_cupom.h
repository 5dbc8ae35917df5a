#pragma once
// A receipt's key in the back office: store (the back-office code), date, terminal and
// receipt number; its bind values for the sequence and cancellation tables and the
// padded texts the point of sale stores the terminal and the number as.

#include "numero_loja.h"
#include "service/data/conexao.h"

#include <QDate>
#include <QString>

namespace dravo {

struct ChaveCupom {
    LojaPraxal loja;  // back-office store (TAB_LOJA.COD_LOJA)
    QDate data;
    int pdv = 0;
    int cupom = 0;

    // :COD_LOJA, :DTA_SEQ, :NUM_PDV, :NUM_SEQ (TAB_SEQ_CUPOM, TAB_CUPOM_CANCELADO).
    QList<ParametroSql> parametrosSequencia() const
    {
        return {{QStringLiteral(":COD_LOJA"), loja},
                {QStringLiteral(":DTA_SEQ"), data},
                {QStringLiteral(":NUM_PDV"), pdv},
                {QStringLiteral(":NUM_SEQ"), cupom}};
    }
    // "7" as "007" and "1234" as "001234", as the point of sale keeps them.
    QString pdvTexto() const { return QStringLiteral("%1").arg(pdv, 3, 10, QLatin1Char('0')); }
    QString cupomTexto() const { return QStringLiteral("%1").arg(cupom, 6, 10, QLatin1Char('0')); }
};

}  // namespace dravo
