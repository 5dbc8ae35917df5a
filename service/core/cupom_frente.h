#pragma once
// One receipt of the point of sale as the receipt cursor reads it (cupom, with its
// latest electronic document where the point of sale has them), and its detail sets.

#include "numero_loja.h"

#include <QDate>
#include <QList>
#include <QSqlRecord>
#include <QString>

namespace dravo {

struct CupomFrente {
    qint64 codigocliente = 0;
    LojaVexa nroloja;       // point-of-sale store: every point-of-sale condition of the receipt uses it
    QString nrocupom;       // text of 6, as stored
    QString pdv;            // text of 3, zero-padded, as stored
    int lv = 0;
    double total = 0;
    QDate dataproc;
    int lvretaguarda = 0;
    int tipooperacao = 0;   // 6 payment exchange, 12 cancellation
    int cupcancel = 0;
    // Electronic document ("0" when the point of sale has none for the receipt).
    QString NUM_FAB_SAT;    // nfce.protocolo_nfe, passed on as the device serial
    QString NUMERO_NFE;
    QString CHAVE_NFE;      // 44-digit access key
    QString VPIS;           // decimal text with '.', never the machine's locale
    QString VCOFINS;
    QString STATUS_CFE;     // text; 1 authorised, 2..4 cancelled states

    int numeroPdv() const { return pdv.trimmed().toInt(); }
    int numeroCupom() const { return nrocupom.trimmed().toInt(); }
};

// The detail sets of the receipt under the cursor.
struct DetalhesCupom {
    QList<QSqlRecord> itens;           // CliItensVexa (online only)
    QList<QSqlRecord> finalizadoras;   // CliCupomFinalizadoras
    QList<QSqlRecord> trocaPagamento;  // CliTrocaPagamento (type 6)
    QList<QSqlRecord> financeiro;      // CliSelFinc
    QString cpfCnpjCliente;            // CliVerificaNFx
    QString Finaliz;                   // key of the first finance line ("01")
    QString DesFinalizadora;           // its back-office entity
    int CodEntPraxal = 0;
};

}  // namespace dravo
