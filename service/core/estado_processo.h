#pragma once
// Process-wide state of the service: store identity and flags. Written during the start
// (engine thread); the flags that other threads may look at are atomic.

#include "numero_loja.h"

#include <QDateTime>
#include <QStringList>

#include <atomic>

namespace dravo {

struct EstadoProcesso {
    LojaPraxal CodLoja;       // back-office store served (TAB_LOJA.COD_LOJA); 0 until identified
    LojaVexa CodLojaVexa;     // point-of-sale store number (pf_loja.nroloja)
    int CodConvVizir = 0;     // agreement code (CAMPO_22)
    int TipoProcDravo = 0;    // processing variant (CAMPO_75)
    int vNumTipoFrente = 0;   // point-of-sale kind (CAMPO_46), part of the instance key
    static constexpr int tempoInstancia = 10;  // minutes a registration lives without heartbeat

    std::atomic<bool> vConectadoDB{false};
    std::atomic<bool> vThreadExec{false};
    std::atomic<bool> vExecFechamento{false};
    std::atomic<bool> vFechamentoAutomatico{false};
    std::atomic<bool> vEstornaCupom{false};
    std::atomic<bool> vExibeAbaTributacao{false};
    std::atomic<bool> vExecSetSQL{false};
    std::atomic<bool> vbReprocAutomat{false};
    std::atomic<bool> vOnline{false};

    QDateTime vbExecVendaNSubiu;      // last run of the daily sweep of receipts that did not arrive
    QDate vbUltimaAnaliseCriticas;    // day of the last critics analysis of this process
    QString vHoraExec;                // hour in which the withdrawal pass last ran
    QStringList vListaPDVSemCadastro; // terminals already reported as not registered
};

}  // namespace dravo
