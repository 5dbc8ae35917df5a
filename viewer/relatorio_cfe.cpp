/*
 * Lays out and paints the sequence report on any paged device, and builds PDF export and a print
 * preview on top of that painting. Callers first set the device to landscape A4 with
 * prepararPagina. calcular then picks the largest body font whose columns fit, stretches or
 * shrinks the columns to the page width, and derives every vertical position and the rows per page
 * into a Leiaute. desenharPagina paints one page from that Leiaute. desenharRelatorioCfe paints
 * the pages in range, exportarPdfRelatorioCfe points it at a QPdfWriter over a QSaveFile, and the
 * preview repaints through it on each paintRequested.
 */
#include "relatorio_cfe.h"

#include "common/ui/mensagem_sistema.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace dravo::quadrivo {

namespace {

const QString kRodape = QStringLiteral("Dravo Sistemas - Quadrivo, análise de vendas");

// Applied on all four sides by prepararPagina.
constexpr double kMargemMm = 10.0;
constexpr double kFolgaMm = 1.5;          // space on each side of a cell's text
constexpr double kCorpoMaximoPt = 9.0;    // the list's font: the largest that fits the page
constexpr double kCorpoMinimoPt = 6.0;    // ... but never below this (beyond it, texts are cut)
// The search runs 9.0, 8.75, … down to 6.0, so at most 13 sizes are measured.
constexpr double kPassoPt = 0.25;

// A column of the list: title, alignment, the cell's text, and texts it must hold whole
// whatever the rows (a whole key, the longest record type).
struct Coluna {
    QString titulo;
    Qt::Alignment alinhamento;
    // A plain function pointer: the captureless lambdas in colunas() convert to it.
    QString (*valor)(const LinhaSeqCfe&);
    // Samples count toward the width even when no row holds them, so the width does not shrink
    // with the data shown.
    QStringList amostras;
};

// Built once on first call and shared by width measuring and painting, so index c matches
// Leiaute::x[c] and larguras[c].
const std::array<Coluna, 9>& colunas()
{
    // A 44-character run of '0', used only as a width sample for the two key columns.
    static const QString chave(44, QLatin1Char('0'));
    static const QStringList tipos{QStringLiteral("Venda"), QStringLiteral("Cancelamento"),
                                   QStringLiteral("Inutilização")};
    static const std::array<Coluna, 9> c{{
        {QStringLiteral("Loja"), Qt::AlignRight, [](const LinhaSeqCfe& l) { return QString::number(l.COD_LOJA); }, {}},
        {QStringLiteral("Data"), Qt::AlignHCenter,
         [](const LinhaSeqCfe& l) { return l.DTA_MOVIMENTO.toString(QStringLiteral("dd/MM/yyyy")); },
         {QStringLiteral("00/00/0000")}},
        {QStringLiteral("PDV"), Qt::AlignRight, [](const LinhaSeqCfe& l) { return QString::number(l.NUM_PDV); }, {}},
        {QStringLiteral("Cupom Fiscal"), Qt::AlignRight,
         [](const LinhaSeqCfe& l) { return QString::number(l.NUM_CUPOM_FISCAL); }, {}},
        {QStringLiteral("CF-e"), Qt::AlignRight, [](const LinhaSeqCfe& l) { return l.NUM_CFE_FRENTE.trimmed(); }, {}},
        {QStringLiteral("Chave - Frente"), Qt::AlignLeft, [](const LinhaSeqCfe& l) { return l.CHAVE_FRENTE.trimmed(); },
         {chave}},
        {QStringLiteral("Tipo"), Qt::AlignLeft,
         [](const LinhaSeqCfe& l) { return l.TIPO_REGISTRO_FRENTE.trimmed(); }, tipos},
        {QStringLiteral("Chave - Praxal"), Qt::AlignLeft, [](const LinhaSeqCfe& l) { return l.CHAVE_PRAXAL.trimmed(); },
         {chave}},
        {QStringLiteral("Tipo"), Qt::AlignLeft,
         [](const LinhaSeqCfe& l) { return l.TIPO_REGISTRO_PRAXAL.trimmed(); }, tipos},
    }};
    return c;
}

QFont fonte(double pontos, bool negrito = false)
{
    QFont f;
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    return f;
}

// Where everything goes on a page, in the device's pixels (origin at the printable area).
struct Leiaute {
    double mm = 0;  // pixels per millimetre
    double largura = 0, altura = 0;
    // Fixed sizes; corpo and titulosColunas are chosen by calcular's font search.
    QFont titulo = fonte(14, true), cabecalho = fonte(9), serie = fonte(10, true), rodape = fonte(7.5);
    QFont corpo, titulosColunas;
    double folga = 0;
    QList<double> x, larguras;  // columns
    bool cabe = true;           // every text fits whole (otherwise cells are cut)
    double hTitulo = 0, ySerie = 0, hSerie = 0, yRegua = 0;
    double yTitulos = 0, hTitulos = 0, yCorpo = 0, hLinha = 0;
    double yRodape = 0, hRodape = 0;
    // Kept at least 1 so the page count's division in calcular never divides by zero.
    int linhasPorPagina = 1;
    int paginas = 1;
};

void prepararPagina(QPagedPaintDevice& d)
{
    // Each on its own: a printer that refuses these margins keeps its own and the
    // layout follows the area it offers.
    d.setPageSize(QPageSize(QPageSize::A4));
    d.setPageOrientation(QPageLayout::Landscape);
    d.setPageMargins(QMarginsF(kMargemMm, kMargemMm, kMargemMm, kMargemMm), QPageLayout::Millimeter);
}

// The column widths for a font size: each column as wide as its widest text, plus the folga.
QList<double> largurasColunas(const RelatorioCfe& r, const QFont& corpo, const QFont& titulos, double folga,
                              QPaintDevice* d)
{
    // Metrics bound to the device, so widths come out in that device's pixels rather than the
    // screen's.
    const QFontMetricsF fc(corpo, d), ft(titulos, d);
    QList<double> w;
    for (const Coluna& c : colunas()) {
        double m = ft.horizontalAdvance(c.titulo);
        for (const QString& a : c.amostras)
            m = std::max(m, fc.horizontalAdvance(a));
        for (const LinhaSeqCfe& l : r.linhas)
            m = std::max(m, fc.horizontalAdvance(c.valor(l)));
        // The text width is rounded up, then folga is added on both sides: text 37.2 px with folga
        // 5.9 gives 38 + 11.8 = 49.8.
        w << std::ceil(m) + 2 * folga;
    }
    return w;
}

double soma(const QList<double>& v)
{
    double s = 0;
    for (double x : v)
        s += x;
    return s;
}

Leiaute calcular(QPagedPaintDevice& d, const RelatorioCfe& r)
{
    Leiaute l;
    l.largura = d.width();
    l.altura = d.height();
    // Logical dots per inch over 25.4 mm per inch; at 1200 dpi this is about 47.24 px per mm.
    l.mm = d.logicalDpiX() / 25.4;
    l.folga = kFolgaMm * l.mm;

    // The list's font: the largest size at which every column fits the width.
    for (double pt = kCorpoMaximoPt;; pt -= kPassoPt) {
        l.corpo = fonte(pt);
        l.titulosColunas = fonte(pt, true);
        l.larguras = largurasColunas(r, l.corpo, l.titulosColunas, l.folga, &d);
        l.cabe = soma(l.larguras) <= l.largura;
        // The 1e-9 absorbs floating error. At pt 6.25, 6.0 is not below 5.999999999, so 6.0 is
        // still tried; at 6.0 the loop stops even if the columns do not fit.
        if (l.cabe || pt - kPassoPt < kCorpoMinimoPt - 1e-9)
            break;
    }
    // What is left over is shared out; what is missing is taken from every column alike.
    const double total = soma(l.larguras);
    // The share each column gets when the page is wider than the text. It is used only when cabe
    // is true.
    const double sobra = (l.largura - total) / l.larguras.size();
    double x = 0;
    for (double& w : l.larguras) {
        // Page 1000 px, columns totalling 940 over 9: each gains about 6.67. Columns totalling
        // 1200: each is scaled by 1000/1200, and celula elides what no longer fits.
        w = l.cabe ? w + sobra : w * l.largura / total;
        l.x << x;
        x += w;
    }

    const QFontMetricsF ft(l.titulo, &d), fs(l.serie, &d), fc(l.corpo, &d), fr(l.rodape, &d);
    l.hTitulo = ft.height();
    l.ySerie = l.hTitulo + 1 * l.mm;
    l.hSerie = fs.height();
    l.yRegua = l.ySerie + l.hSerie + 1.5 * l.mm;
    // Rows are 1.35 times the font height, and the title band is 1.15 times a row.
    l.hLinha = fc.height() * 1.35;
    l.yTitulos = l.yRegua + 1.5 * l.mm;
    l.hTitulos = l.hLinha * 1.15;
    l.yCorpo = l.yTitulos + l.hTitulos + 0.5 * l.mm;
    l.hRodape = fr.height();
    l.yRodape = l.altura - l.hRodape;
    // The body stops 2 mm above the footer, which leaves room for the rule desenharPagina draws 1
    // mm above it.
    const double fimCorpo = l.yRodape - 2 * l.mm;
    // Whole rows only: 900 px of body over 40 px rows gives 22. At least one row per page even
    // when the body is shorter than a row.
    l.linhasPorPagina = std::max(1, int(std::floor((fimCorpo - l.yCorpo) / l.hLinha)));
    // Ceiling division: 45 rows at 22 per page gives 3 pages. An empty list gives 0, and max turns
    // it into one header-only page.
    l.paginas = std::max<int>(1, (r.linhas.size() + l.linhasPorPagina - 1) / l.linhasPorPagina);
    return l;
}

// Draws one line of text inside area, less folga on each side, centred vertically. Text wider than
// the cell is elided at the right.
void celula(QPainter& p, const QFont& f, const QRectF& area, double folga, Qt::Alignment a, const QString& texto)
{
    p.setFont(f);
    const QRectF dentro = area.adjusted(folga, 0, -folga, 0);
    // The +1 px tolerance keeps a text measured exactly at the cell width from being elided by
    // rounding.
    const QString t = QFontMetricsF(f, p.device()).elidedText(texto, Qt::ElideRight, dentro.width() + 1);
    p.drawText(dentro, int(a | Qt::AlignVCenter) | Qt::TextSingleLine, t);
}

void desenharPagina(QPainter& p, const Leiaute& l, const RelatorioCfe& r, int pagina)
{
    const QPen fina(Qt::black, 0.2 * l.mm), grossa(Qt::black, 0.4 * l.mm);
    // When emissao is unset, the header shows the time of painting.
    const QDateTime emissao = r.emissao.isValid() ? r.emissao : QDateTime::currentDateTime();

    // Page header: date and time, title, page; then the device.
    p.setPen(Qt::black);
    // Date, page number and title share this rectangle, aligned left, right and centre.
    const QRectF linha1(0, 0, l.largura, l.hTitulo);
    celula(p, l.cabecalho, linha1, 0, Qt::AlignLeft,
           emissao.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("  ")
               + emissao.toString(QStringLiteral("HH:mm:ss")));
    celula(p, l.cabecalho, linha1, 0, Qt::AlignRight, QStringLiteral("Pagina: %1 de %2").arg(pagina).arg(l.paginas));
    celula(p, l.titulo, linha1, 0, Qt::AlignHCenter, kTituloRelatorioCfe);
    celula(p, l.serie, QRectF(0, l.ySerie, l.largura, l.hSerie), 0, Qt::AlignLeft,
           QStringLiteral("Nº Série SAT/NFCe: ") + r.numSerie.trimmed());
    p.setPen(grossa);
    p.drawLine(QPointF(0, l.yRegua), QPointF(l.largura, l.yRegua));

    // Column titles.
    p.fillRect(QRectF(0, l.yTitulos, l.largura, l.hTitulos), QColor(228, 228, 228));
    p.setPen(Qt::black);
    for (int c = 0; c < int(colunas().size()); ++c)
        celula(p, l.titulosColunas, QRectF(l.x[c], l.yTitulos, l.larguras[c], l.hTitulos), l.folga,
               colunas()[c].alinhamento, colunas()[c].titulo);
    p.setPen(fina);
    p.drawLine(QPointF(0, l.yTitulos + l.hTitulos), QPointF(l.largura, l.yTitulos + l.hTitulos));

    // The page's rows, every other one shaded.
    const qsizetype inicio = qsizetype(pagina - 1) * l.linhasPorPagina;
    const qsizetype fim = std::min<qsizetype>(r.linhas.size(), inicio + l.linhasPorPagina);
    for (qsizetype i = inicio; i < fim; ++i) {
        const double y = l.yCorpo + double(i - inicio) * l.hLinha;
        // Shading goes by position within the page, so every page starts with an unshaded row.
        if ((i - inicio) % 2 == 1)
            p.fillRect(QRectF(0, y, l.largura, l.hLinha), QColor(243, 243, 243));
        p.setPen(Qt::black);
        for (int c = 0; c < int(colunas().size()); ++c)
            celula(p, l.corpo, QRectF(l.x[c], y, l.larguras[c], l.hLinha), l.folga, colunas()[c].alinhamento,
                   colunas()[c].valor(r.linhas[i]));
    }

    // Page footer.
    p.setPen(fina);
    p.drawLine(QPointF(0, l.yRodape - 1 * l.mm), QPointF(l.largura, l.yRodape - 1 * l.mm));
    p.setPen(Qt::black);
    celula(p, l.rodape, QRectF(0, l.yRodape, l.largura, l.hRodape), 0, Qt::AlignHCenter, kRodape);
}

// Default save path in the home directory, named from the device serial and the issue time.
QString nomeSugerido(const RelatorioCfe& r)
{
    const QDateTime e = r.emissao.isValid() ? r.emissao : QDateTime::currentDateTime();
    return QDir::home().filePath(QStringLiteral("SequencialCFe_%1_%2.pdf")
                                     .arg(r.numSerie.trimmed(), e.toString(QStringLiteral("yyyyMMdd_HHmmss"))));
}

}  // namespace

// Applies the same page setup and layout as desenharRelatorioCfe, so the numbers match what will
// be printed.
PaginacaoRelatorioCfe paginarRelatorioCfe(QPagedPaintDevice& dispositivo, const RelatorioCfe& r)
{
    prepararPagina(dispositivo);
    const Leiaute l = calcular(dispositivo, r);
    return {l.linhasPorPagina, l.paginas};
}

int desenharRelatorioCfe(QPagedPaintDevice& dispositivo, const RelatorioCfe& r)
{
    // The whole report is laid out before the first page is painted, so that every
    // page header knows the number of pages.
    prepararPagina(dispositivo);
    const Leiaute l = calcular(dispositivo, r);

    // fromPage() of 0 means no range was chosen. A toPage below de is raised to de and capped at
    // the report's length: 5 pages with range 4–9 draws 4 to 5.
    int de = 1, ate = l.paginas;
    if (auto* impressora = dynamic_cast<QPrinter*>(&dispositivo); impressora && impressora->fromPage() > 0) {
        de = std::max(1, impressora->fromPage());
        ate = std::min(l.paginas, std::max(de, impressora->toPage()));
        // Returns the page count rather than 0, so an empty range is not reported as a painting
        // failure.
        if (de > l.paginas)
            return l.paginas;  // nothing of the report in the range chosen
    }

    QPainter p;
    if (!p.begin(&dispositivo))
        return 0;
    p.setRenderHint(QPainter::Antialiasing);
    for (int pagina = de; pagina <= ate; ++pagina) {
        // The first page is open once begin succeeds; newPage is needed only between pages.
        if (pagina > de && !dispositivo.newPage())
            return 0;
        desenharPagina(p, l, r, pagina);
    }
    // The whole report's page count is answered even when only a range was drawn.
    return p.end() ? l.paginas : 0;
}

bool exportarPdfRelatorioCfe(const RelatorioCfe& r, const QString& arquivo, QString* erro)
{
    // Stores the reason only when the caller passed erro, and always yields false.
    const auto falha = [&](const QString& motivo) {
        if (erro)
            *erro = motivo;
        return false;
    };
    if (arquivo.trimmed().isEmpty())
        return falha(QStringLiteral("Nenhum arquivo informado."));
    const QString nome = QDir::toNativeSeparators(arquivo);
    // QSaveFile writes aside and replaces the target only on commit, so a failed export leaves any
    // existing file as it was.
    QSaveFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly))
        return falha(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(nome, saida.errorString()));
    {
        // Scoped so the PDF writer is destroyed before the file is committed or abandoned.
        QPdfWriter pdf(&saida);
        pdf.setTitle(kTituloRelatorioCfe.trimmed());
        pdf.setCreator(QStringLiteral("Quadrivo"));
        if (desenharRelatorioCfe(pdf, r) == 0) {
            // Marks the write as abandoned; the save file is then discarded and the target is not
            // touched.
            saida.cancelWriting();
            return falha(QStringLiteral("Não foi possível gerar o relatório em %1.").arg(nome));
        }
    }
    if (!saida.commit())
        return falha(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(nome, saida.errorString()));
    // Clears any earlier message, so a reused erro does not carry a stale failure.
    if (erro)
        erro->clear();
    return true;
}

QPrintPreviewDialog* criarPreviaRelatorioCfe(const RelatorioCfe& r, QWidget* pai,
                                             std::function<QString()> escolherArquivo)
{
    auto* previa = new QPrintPreviewDialog(pai);
    previa->setWindowTitle(kTituloRelatorioCfe.trimmed());
    // Sets the preview's printer to landscape A4 before its first paint.
    prepararPagina(*previa->printer());
    QObject::connect(previa, &QPrintPreviewDialog::paintRequested, previa,
                     [r](QPrinter* impressora) { desenharRelatorioCfe(*impressora, r); });

    // The page is always landscape A4: the orientation and page setup actions would do nothing.
    for (QAction* a : previa->findChildren<QAction*>()) {
        const QString t = a->text();
        // Actions are matched by their translated text; any action with other text stays visible.
        if (t == QPrintPreviewDialog::tr("Portrait") || t == QPrintPreviewDialog::tr("Landscape")
            || t == QPrintPreviewDialog::tr("Page setup"))
            a->setVisible(false);
    }

    // With no chooser given, the standard save dialog opens on nomeSugerido.
    if (!escolherArquivo)
        escolherArquivo = [previa, r] {
            return QFileDialog::getSaveFileName(previa, kAcaoExportarPdf, nomeSugerido(r),
                                                QStringLiteral("Arquivos PDF (*.pdf)"));
        };
    auto* exportar = new QAction(previa->style()->standardIcon(QStyle::SP_DialogSaveButton), kAcaoExportarPdf, previa);
    exportar->setObjectName(QStringLiteral("actExportarPdf"));
    exportar->setToolTip(kAcaoExportarPdf);
    QObject::connect(exportar, &QAction::triggered, previa, [previa, r, escolherArquivo] {
        QString arquivo = escolherArquivo();
        if (arquivo.isEmpty())
            return;
        // The check ignores case: "rel.PDF" is kept as is, and "rel" becomes "rel.pdf".
        if (!arquivo.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            arquivo += QStringLiteral(".pdf");
        QString erro;
        if (!exportarPdfRelatorioCfe(r, arquivo, &erro))
            MensagemSistema::Mensagem(previa, kAcaoExportarPdf,
                                      QStringLiteral("Erro ao exportar o relatório para PDF. Erro: ") + erro,
                                      MensagemSistema::Icone::Erro);
    });
    // The action goes on the first tool bar found, or onto the dialog itself when there is none.
    if (auto* barra = previa->findChild<QToolBar*>()) {
        barra->addSeparator();
        barra->addAction(exportar);
    } else {
        previa->addAction(exportar);
    }
    return previa;
}

void mostrarRelatorioCfe(const RelatorioCfe& r, QWidget* pai)
{
    // The caller owns the dialog, so unique_ptr deletes it once exec returns.
    std::unique_ptr<QPrintPreviewDialog> previa(criarPreviaRelatorioCfe(r, pai));
    previa->setWindowModality(Qt::ApplicationModal);
    previa->exec();
}

}  // namespace dravo::quadrivo
