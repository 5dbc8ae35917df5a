#pragma once
// One cycle of the integration (ExecutaFrenteRetaguarda): the unread receipts in cursor
// order, each held, skipped (marked read) or carried through the transfers in a fixed
// order; then the day-level passes and the heartbeat. The order is the driver's; what
// runs at each point is the step table's (QuadroPassos) and the documents' (DocumentosCiclo).

#include "cursor_cupons.h"
#include "documentos_ciclo.h"
#include "service/core/cupom_frente.h"
#include "service/core/porta_janela.h"
#include "service/core/quadro_passos.h"

#include <QDate>
#include <QDateTime>
#include <QString>


namespace dravo {

class Contexto;

class DriverCiclo {
public:
    DriverCiclo(Contexto& contexto, const QuadroPassos& quadro, DocumentosCiclo& documentos);

    // The cursor statement (at switch-on).
    void SetSQL();
    ResumoCiclo ExecutaFrenteRetaguarda(int TipoProc, const QDate& DataProc);

    const QString& Processo() const { return m_processo; }
    CursorCupons& cursor() { return m_cursor; }

private:
    enum class Destino { Transferido, Ignorado, Retido };
    struct EstadoCiclo {
        QDate ultimoAvisoAbertura;                // the day-opening warning: once per date
        bool aberturaIlegivelRegistrada = false;  // an unreadable day opening: recorded once
    };
    Destino processarCupom(const CupomFrente& c, EstadoCiclo& estado);
    void passo(const char* nome, const std::function<void()>& f);

    Contexto& m_s;
    const QuadroPassos& m_q;
    DocumentosCiclo& m_d;
    CursorCupons m_cursor;
    QString m_processo;
};

// Tax numbers of the point-of-sale store whose store 100 movement is marked read.
bool cnpjMarcaLoja100(const QString& cgc);

}  // namespace dravo
