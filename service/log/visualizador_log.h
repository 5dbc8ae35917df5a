#pragma once
// The log viewer's list: the occurrences (TAB_OCORRENCIA_ONLINE) and the activity events
// (TAB_LOG_ONLINE) of one store and one day in one list, newest first, with a type filter
// and a free-text filter on one column of the grid. No widgets here: the window sends a
// FiltroLog to the engine, the engine runs pesquisaLogOnline on its back-office
// connection and sends the rows back.
//
// The operator's text never becomes SQL: it is bound (UPPER(col) LIKE :FILTRO, with the
// wildcards it contains escaped), the column comes only from the grid's fixed field list
// and a "Data Cupom" filter is rebuilt from the parsed date.

#include "service/data/dialeto.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>
#include <utility>

namespace dravo {

class Conexao;

// The field filtered when the operator has not clicked a title, and the date field whose
// filter text is a date typed with the mask "99/99/9999".
inline const QString kCampoFiltroPadrao = QStringLiteral("NUM_CUPOM_FISCAL");
inline const QString kCampoDataCupom = QStringLiteral("DTA_CUPOM");
// Input mask of the filter edit while "Data Cupom" is the filtered column.
inline const QString kMascaraDataCupom = QStringLiteral("99/99/9999;_");

// One column of the log grid.
struct CampoLog {
    QString campo;   // field of the list
    QString titulo;  // column title
    bool filtravel;  // a click on its title makes it the filtered column
};

// The ten grid columns in order. "Tipo Log", "Loja" and "Data Log" are not filterable.
const QList<CampoLog>& camposLog();
// Position of a field in camposLog(), -1 when it is not one of them.
int indiceCampoLog(const QString& campo);
bool campoFiltravel(const QString& campo);

struct FiltroLog {
    QDate data;                          // the day shown (DTA_OCORRENCIA)
    int tipo = -1;                       // -1 all types, else NUM_TIPO 0..4
    QString coluna = kCampoFiltroPadrao;  // a filterable field of camposLog()
    QString texto;                       // the operator's text, as typed

    // What the viewer shows when its date changes or the service goes online.
    static FiltroLog doDia(const QDate& data);
    bool operator==(const FiltroLog&) const = default;
};

// One row of the list, typed; textosGrade() gives it as the grid shows it.
struct LinhaLog {
    QString tipoOcorrencia;  // DES_TIPO_OCORRENCIA, "Aviso - Dravo", …
    int codLoja = 0;
    QDateTime dataLog;       // DTA_OCORRENCIA (DTA_LOG for an activity event)
    QDate dataCupom;         // DTA_CUPOM (DTA_MR), null when empty
    int pdv = 0;
    int cupom = 0;
    QString titulo;          // DES_TITULO
    QString ocorrencia;      // DES_EXCECAO (DES_LOG)
    QString observacao;      // DES_TEXTO
    QString sql;             // DES_SQL
    int numTipo = 0;         // NUM_TIPO (1 for an activity event)
    bool operator==(const LinhaLog&) const = default;
};

// The ten texts of a row in grid order (dates as dd/MM/yyyy, times with seconds).
QStringList textosGrade(const LinhaLog& linha);

// Width of the long texts in the list: longer texts are cut, never refused.
constexpr int kLarguraTextoLog = 4000;

struct ConsultaLog {
    QString sql;
    QList<std::pair<QString, QVariant>> parametros;  // ":NOME" → value
};

// The list statement for this database kind. Throws ErroDravo when the filter names a
// column outside the grid's filterable fields.
//
// Firebird and Oracle join the event text with "||"; SQL Server with "+". Every operand
// goes through COALESCE, so a missing user or machine does not blank the whole text.
// The day and the store are tested inside each half as a range of the timestamp, so the
// indexes on (COD_LOJA, date) serve them.
ConsultaLog montarConsultaLog(const Dialeto& dialeto, int codLoja, const FiltroLog& filtro);

// Runs the list statement on the back-office connection. Throws ErroBanco (or ErroDravo
// for a bad filter column); the caller records the failure. `rastro`, when given,
// receives the trace points of the refresh.
QList<LinhaLog> pesquisaLogOnline(Conexao& gst, const Dialeto& dialeto, int codLoja, const FiltroLog& filtro,
                                  const std::function<void(const QString&)>& rastro = {});

// The engine side of the viewer: keeps the window's last filter, refreshes the list after
// every occurrence or activity write and hands the rows on. A refresh that fails is
// reported once through `falha`; the refresh requests that reach it while that report
// runs (the occurrence log refreshes after writing) are ignored, so a failure that
// persists cannot recurse.
class AtualizacaoLog {
public:
    struct Acoes {
        std::function<QList<LinhaLog>(const FiltroLog&)> consultar;  // pesquisaLogOnline
        std::function<void(const QList<LinhaLog>&)> entregar;        // to the window
        std::function<void(const std::exception&)> falha;            // record the error
    };
    explicit AtualizacaoLog(Acoes acoes);

    const FiltroLog& filtro() const { return m_filtro; }
    // The window's filter changed: keep it and refresh.
    void definirFiltro(const FiltroLog& filtro);
    // A new day or the switch-on: the reset filter of that day, then a refresh.
    void reiniciar(const QDate& data);
    // Refreshes with the current filter; answers whether the list was delivered.
    bool atualizar();

private:
    Acoes m_acoes;
    FiltroLog m_filtro = FiltroLog::doDia(QDate::currentDate());
    bool m_emAndamento = false;
};

// Registers FiltroLog, LinhaLog and QList<LinhaLog> for queued signals.
void registrarTiposLog();

}  // namespace dravo

Q_DECLARE_METATYPE(dravo::FiltroLog)
Q_DECLARE_METATYPE(dravo::LinhaLog)
