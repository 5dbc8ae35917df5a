#pragma once
// The electronic document sequence of one device: each document the point of sale issued
// beside the key and record type the back office holds for the same number.

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QString>

namespace dravo::quadrivo {

// One row of the list (memory table MTDados of the sequence screen).
struct LinhaSeqCfe {
    bool FLG_REPROCESSA = false;
    int COD_LOJA = 0;  // back-office store code
    QDate DTA_MOVIMENTO;
    int NUM_PDV = 0;
    int NUM_CUPOM_FISCAL = 0;
    QString NUM_SERIE_SAT;
    QString NUM_CFE_FRENTE;  // the document number at the point of sale
    QString CHAVE_FRENTE;
    QString CHAVE_PRAXAL;  // empty when the back office has no such document
    QString TIPO_REGISTRO_FRENTE;
    QString TIPO_REGISTRO_PRAXAL;
    int NUM_CUPOM_CANCELADO = 0;  // the receipt a cancellation receipt cancels, else 0
    bool FLG_DIVERGENTE = false;
};

}  // namespace dravo::quadrivo

Q_DECLARE_METATYPE(dravo::quadrivo::LinhaSeqCfe)
