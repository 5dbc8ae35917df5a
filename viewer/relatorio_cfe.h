#pragma once
// The printed list of a device's document sequence: preview, print and PDF.
// Landscape A4; every page carries the title, the date and time, "Pagina: x de n" and
// the device, the column titles, and the viewer's and maker's names at its foot.

#include "seq_cfe.h"

#include <QDateTime>

#include <functional>

class QPagedPaintDevice;
class QPrintPreviewDialog;
class QWidget;

namespace dravo::quadrivo {

struct RelatorioCfe {
    QString numSerie;     // the device ("Nº Série SAT/NFCe:")
    QDateTime emissao;    // date and time in the page header
    QList<LinhaSeqCfe> linhas;  // the rows as shown (current filter and order)
};

inline const QString kTituloRelatorioCfe = QStringLiteral("Relatório Sequencial CF-e ");
inline const QString kAcaoExportarPdf = QStringLiteral("Exportar PDF");

// How the rows fall on the pages of a device (its page set to landscape A4 first).
struct PaginacaoRelatorioCfe {
    int linhasPorPagina = 0;
    int paginas = 0;  // at least 1: an empty list still has its header page
};
PaginacaoRelatorioCfe paginarRelatorioCfe(QPagedPaintDevice& dispositivo, const RelatorioCfe& r);

// Draws the report on a printer or PDF writer and answers the number of pages of the
// report (0 when the device cannot be painted). A printer's page range, when one was
// chosen, limits the pages drawn; the numbering stays that of the whole report.
int desenharRelatorioCfe(QPagedPaintDevice& dispositivo, const RelatorioCfe& r);

// Writes the report as a PDF file; false, with the reason in *erro, when it cannot.
// An existing file is replaced only when the new one was written whole.
bool exportarPdfRelatorioCfe(const RelatorioCfe& r, const QString& arquivo, QString* erro);

// The preview (print, zoom, page navigation) with the action "Exportar PDF"
// (object name "actExportarPdf"), which asks escolherArquivo for the file (by default
// the save dialog; empty answer: nothing is done; ".pdf" is added when missing) and
// shows a message box when the file cannot be written. The caller owns the dialog.
QPrintPreviewDialog* criarPreviaRelatorioCfe(const RelatorioCfe& r, QWidget* pai,
                                             std::function<QString()> escolherArquivo = {});

// The preview, modal.
void mostrarRelatorioCfe(const RelatorioCfe& r, QWidget* pai);

}  // namespace dravo::quadrivo
