// The printed list of the document sequence, read back from its PDF as text (pdftotext):
// the header with the right "Pagina: x de n" on every page, every row whole and once, in
// order; the empty list; the preview's "Exportar PDF"; a file that cannot be written.
// With DRAVO_CAPTURAS set, the pages of the 3-page list are saved there as pictures.

#include "exigencia.h"

#include "viewer/relatorio_cfe.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

using namespace dravo::quadrivo;

namespace {

// Row i of a device's period: sales, a cancelled sale and its cancellation, a voided
// number; some missing in the back office, some with a different key there.
LinhaSeqCfe linha(int i)
{
    LinhaSeqCfe l;
    l.COD_LOJA = 12;
    l.DTA_MOVIMENTO = QDate(2024, 3, 1).addDays(i / 40);
    l.NUM_PDV = 1 + i % 3;
    l.NUM_CUPOM_FISCAL = 100 + i;
    l.NUM_SERIE_SAT = QStringLiteral("900001234");
    l.NUM_CFE_FRENTE = QString::number(4500 + i);
    l.CHAVE_FRENTE = QStringLiteral("352403123456780001995990000123400%1").arg(4500 + i, 6, 10, QLatin1Char('0'))
                     + QStringLiteral("87654");
    static const char* const tipos[] = {"Venda", "Venda", "Cancelamento", "Venda", "Inutilização"};
    l.TIPO_REGISTRO_FRENTE = QString::fromUtf8(tipos[i % 5]);
    if (i % 5 == 4 || i % 11 == 3)
        return l;  // not in the back office
    l.CHAVE_PRAXAL = l.CHAVE_FRENTE;
    if (i % 7 == 1)
        l.CHAVE_PRAXAL.replace(39, 5, QStringLiteral("11111"));
    l.TIPO_REGISTRO_PRAXAL = l.TIPO_REGISTRO_FRENTE;
    l.FLG_DIVERGENTE = l.CHAVE_PRAXAL != l.CHAVE_FRENTE;
    return l;
}

RelatorioCfe relatorio(int linhas)
{
    RelatorioCfe r;
    r.numSerie = QStringLiteral("900001234");
    r.emissao = QDateTime(QDate(2024, 3, 5), QTime(14, 2, 11));
    for (int i = 0; i < linhas; ++i)
        r.linhas << linha(i);
    return r;
}

// A row as pdftotext lays it out, spaces folded.
QString textoLinha(const LinhaSeqCfe& l)
{
    QStringList p{QString::number(l.COD_LOJA), l.DTA_MOVIMENTO.toString(QStringLiteral("dd/MM/yyyy")),
                  QString::number(l.NUM_PDV), QString::number(l.NUM_CUPOM_FISCAL), l.NUM_CFE_FRENTE,
                  l.CHAVE_FRENTE, l.TIPO_REGISTRO_FRENTE};
    if (!l.CHAVE_PRAXAL.isEmpty())
        p << l.CHAVE_PRAXAL << l.TIPO_REGISTRO_PRAXAL;
    return p.join(QLatin1Char(' '));
}

PaginacaoRelatorioCfe paginacao(const RelatorioCfe& r)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    QPdfWriter w(&b);
    return paginarRelatorioCfe(w, r);
}

class RelatorioCfeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (m_pdftotext.isEmpty())
            DRAVO_SEM_SERVIDORES("pdftotext não encontrado (pacote poppler-utils: scripts/setup)");
        ASSERT_TRUE(m_dir.isValid());
    }

    // The PDF's pages as text (pdftotext -layout ends every page with a form feed).
    QStringList paginas(const QString& pdf)
    {
        QProcess p;
        p.start(m_pdftotext, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                              QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QStringList r = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
        EXPECT_TRUE(r.last().trimmed().isEmpty());
        r.removeLast();
        return r;
    }

    QString arquivo(const char* nome) const { return m_dir.filePath(QLatin1String(nome)); }

    QString m_pdftotext;
    QTemporaryDir m_dir;
};

// Header and footer of page x of n, and the column titles.
void conferirCabecalho(const QString& pagina, int x, int n)
{
    SCOPED_TRACE(QStringLiteral("página %1 de %2").arg(x).arg(n).toStdString());
    QStringList linhas;
    for (const QString& l : pagina.split(QLatin1Char('\n')))
        linhas << l.simplified();
    EXPECT_TRUE(pagina.contains(QStringLiteral("Relatório Sequencial CF-e")));
    EXPECT_TRUE(pagina.contains(QStringLiteral("Pagina: %1 de %2").arg(x).arg(n)));
    EXPECT_EQ(pagina.count(QStringLiteral("Pagina:")), 1);
    EXPECT_TRUE(linhas.contains(QStringLiteral("Nº Série SAT/NFCe: 900001234")));
    EXPECT_TRUE(pagina.contains(QStringLiteral("05/03/2024")));
    EXPECT_TRUE(pagina.contains(QStringLiteral("14:02:11")));
    EXPECT_TRUE(linhas.contains(
        QStringLiteral("Loja Data PDV Cupom Fiscal CF-e Chave - Frente Tipo Chave - Praxal Tipo")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("Dravo Sistemas - Quadrivo, análise de vendas")));
}

// The row lines of the pages (those holding a key), spaces folded, page by page.
QList<QStringList> linhasDasPaginas(const QStringList& paginas)
{
    static const QRegularExpression chave(QStringLiteral("\\b\\d{44}\\b"));
    QList<QStringList> r;
    for (const QString& p : paginas) {
        QStringList linhas;
        for (const QString& l : p.split(QLatin1Char('\n')))
            if (chave.match(l).hasMatch())
                linhas << l.simplified();
        r << linhas;
    }
    return r;
}

TEST_F(RelatorioCfeTest, TresPaginasComCabecalhoEmTodasETodasAsLinhasUmaVez)
{
    // The page capacity, then a list that fills two pages and half a third.
    const int porPagina = paginacao(relatorio(1)).linhasPorPagina;
    ASSERT_GT(porPagina, 10);
    const RelatorioCfe r = relatorio(2 * porPagina + porPagina / 2);
    EXPECT_EQ(paginacao(r).paginas, 3);
    EXPECT_EQ(paginacao(r).linhasPorPagina, porPagina);
    // Page counting at its edges.
    EXPECT_EQ(paginacao(relatorio(2 * porPagina)).paginas, 2);
    EXPECT_EQ(paginacao(relatorio(2 * porPagina + 1)).paginas, 3);

    const QString pdf = arquivo("relatorio.pdf");
    QString erro = QStringLiteral("(não limpo)");
    ASSERT_TRUE(exportarPdfRelatorioCfe(r, pdf, &erro)) << erro.toStdString();
    EXPECT_TRUE(erro.isEmpty());

    const QStringList pags = paginas(pdf);
    ASSERT_EQ(pags.size(), 3);
    for (int x = 1; x <= 3; ++x)
        conferirCabecalho(pags[x - 1], x, 3);

    // Every row whole (keys of 44 digits, both types), once, in order, the pages full but the last.
    const QList<QStringList> porPag = linhasDasPaginas(pags);
    EXPECT_EQ(porPag[0].size(), porPagina);
    EXPECT_EQ(porPag[1].size(), porPagina);
    EXPECT_EQ(porPag[2].size(), porPagina / 2);
    QStringList todas, esperadas;
    for (const QStringList& p : porPag)
        todas << p;
    for (const LinhaSeqCfe& l : r.linhas)
        esperadas << textoLinha(l);
    EXPECT_EQ(todas, esperadas);

    // Pictures of the pages for the documentation.
    const QString pasta = qEnvironmentVariable("DRAVO_CAPTURAS");
    if (!pasta.isEmpty()) {
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        ASSERT_FALSE(pdftoppm.isEmpty());
        QDir().mkpath(pasta);
        EXPECT_EQ(QProcess::execute(pdftoppm, {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"), pdf,
                                               QDir(pasta).filePath(QStringLiteral("relatorio-cfe"))}),
                  0);
        for (int x = 1; x <= 3; ++x)
            EXPECT_TRUE(QFile::exists(QDir(pasta).filePath(QStringLiteral("relatorio-cfe-%1.png").arg(x))));
    }
}

TEST_F(RelatorioCfeTest, ListaVaziaTemUmaPaginaSoComCabecalho)
{
    const RelatorioCfe r = relatorio(0);
    EXPECT_EQ(paginacao(r).paginas, 1);
    const QString pdf = arquivo("vazio.pdf");
    QString erro;
    ASSERT_TRUE(exportarPdfRelatorioCfe(r, pdf, &erro)) << erro.toStdString();
    const QStringList pags = paginas(pdf);
    ASSERT_EQ(pags.size(), 1);
    conferirCabecalho(pags[0], 1, 1);
    EXPECT_TRUE(linhasDasPaginas(pags)[0].isEmpty());
}

TEST_F(RelatorioCfeTest, ImpressoraComIntervaloDePaginasMantemANumeracao)
{
    const int porPagina = paginacao(relatorio(1)).linhasPorPagina;
    const RelatorioCfe r = relatorio(2 * porPagina + 3);
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setOutputFormat(QPrinter::PdfFormat);
    impressora.setOutputFileName(arquivo("impresso.pdf"));
    impressora.setPrintRange(QPrinter::PageRange);
    impressora.setFromTo(2, 3);
    EXPECT_EQ(desenharRelatorioCfe(impressora, r), 3);
    EXPECT_EQ(impressora.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(impressora.pageLayout().pageSize().id(), QPageSize::A4);

    const QStringList pags = paginas(arquivo("impresso.pdf"));
    ASSERT_EQ(pags.size(), 2);
    conferirCabecalho(pags[0], 2, 3);
    conferirCabecalho(pags[1], 3, 3);
    // The printer lays the rows out on its own resolution: page 2 starts where page 1 ended.
    const QList<QStringList> porPag = linhasDasPaginas(pags);
    ASSERT_FALSE(porPag[0].isEmpty());
    const qsizetype primeira = [&] {
        for (qsizetype i = 0; i < r.linhas.size(); ++i)
            if (textoLinha(r.linhas[i]) == porPag[0].first())
                return i;
        return qsizetype(-1);
    }();
    ASSERT_GT(primeira, 0);
    QStringList esperadas, todas = porPag[0] + porPag[1];
    for (qsizetype i = primeira; i < r.linhas.size(); ++i)
        esperadas << textoLinha(r.linhas[i]);
    EXPECT_EQ(todas, esperadas);
    EXPECT_EQ(porPag[0].size(), primeira);  // a full page, as the first was
}

TEST_F(RelatorioCfeTest, ArquivoQueNaoPodeSerGravado)
{
    const RelatorioCfe r = relatorio(3);
    const struct {
        const char* caso;
        QString arquivo;
    } casos[] = {
        {"pasta inexistente", arquivo("nao/existe/relatorio.pdf")},
        {"caminho é uma pasta", m_dir.path()},
        {"nome vazio", QString()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QString erro;
        EXPECT_FALSE(exportarPdfRelatorioCfe(r, c.arquivo, &erro));
        EXPECT_FALSE(erro.isEmpty());
    }

    // An existing file is left as it was when the new one cannot be written over it.
    const QString existente = arquivo("existente.pdf");
    {
        QFile f(existente);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("antigo");
    }
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    QString erro;
    const bool gravou = exportarPdfRelatorioCfe(r, existente, &erro);
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (::geteuid() != 0) {  // root writes anywhere
        EXPECT_FALSE(gravou);
        EXPECT_TRUE(erro.contains(existente)) << erro.toStdString();
        QFile f(existente);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("antigo"));
    }
}

TEST_F(RelatorioCfeTest, PreviaMostraAsPaginasEExportaPdf)
{
    const int porPagina = paginacao(relatorio(1)).linhasPorPagina;
    const RelatorioCfe r = relatorio(2 * porPagina + 5);
    const QString direto = arquivo("direto.pdf");
    QString erro;
    ASSERT_TRUE(exportarPdfRelatorioCfe(r, direto, &erro)) << erro.toStdString();

    QString escolhido = arquivo("previa");  // without ".pdf": the action adds it
    std::unique_ptr<QPrintPreviewDialog> previa(criarPreviaRelatorioCfe(r, nullptr, [&] { return escolhido; }));
    // The preview draws through the printer: the same three pages, landscape.
    auto* widget = previa->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(widget, nullptr);
    previa->show();
    QCoreApplication::processEvents();
    widget->updatePreview();
    EXPECT_EQ(widget->pageCount(), 3);
    EXPECT_EQ(previa->printer()->pageLayout().orientation(), QPageLayout::Landscape);

    QAction* exportar = previa->findChild<QAction*>(QStringLiteral("actExportarPdf"));
    ASSERT_NE(exportar, nullptr);
    EXPECT_EQ(exportar->text(), QStringLiteral("Exportar PDF"));
    EXPECT_TRUE(exportar->isVisible());
    exportar->trigger();
    ASSERT_TRUE(QFile::exists(escolhido + QStringLiteral(".pdf")));
    EXPECT_EQ(paginas(escolhido + QStringLiteral(".pdf")), paginas(direto));

    // A file that cannot be written: the box says why, the preview stays.
    escolhido = arquivo("nao/existe/previa.pdf");
    QString caixa;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible()) {
                caixa = m->text();
                m->accept();
            }
    });
    exportar->trigger();
    EXPECT_TRUE(caixa.startsWith(QStringLiteral("Erro ao exportar o relatório para PDF. Erro: "))) << caixa.toStdString();
    EXPECT_TRUE(caixa.contains(QStringLiteral("previa.pdf")));
    EXPECT_TRUE(previa->isVisible());
}

}  // namespace
