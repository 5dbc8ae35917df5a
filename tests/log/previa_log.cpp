// Shows the main window's tab "Log´s" with rows read from a real back office: a temporary
// Firebird file filled with a morning of a store's occurrences and activity events, read
// back through pesquisaLogOnline. Used for docs/janela-log.png.
//
//   logviewer_preview [--geometria ARQUIVO] [--imagem ARQUIVO.png]
//
// Needs the embedded Firebird of scripts/lib/servers.sh (FIREBIRD set). --geometria writes
// "largura altura x y" of the framed window once it is on the screen; --imagem saves the
// window's own rendering and quits.

#include "common/ui/estilo.h"
#include "db/loader/testdb.h"
#include "service/data/conexao.h"
#include "service/log/visualizador_log.h"
#include "service/core/depuracao.h"
#include "service/shell/ui/main_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace dravo;

namespace {

// Prepares the statement with positional "?" markers and binds the values in list order, so each
// list must follow its INSERT's column order. A failed exec becomes std::runtime_error, which
// main's catch prints before it removes the temporary file and returns 1.
void inserir(QSqlDatabase& db, const QString& sql, const QVariantList& valores)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
}

// Fills the two tables that pesquisaLogOnline joins: occurrences in TAB_OCORRENCIA_ONLINE and
// activity events in TAB_LOG_ONLINE. Times are set on hoje, so the window's filter for the current
// day finds them.
void semear(QSqlDatabase& db, const QDate& hoje)
{
    const QString ocorrencia = QStringLiteral(
        "INSERT INTO TAB_OCORRENCIA_ONLINE (COD_LOJA, DTA_OCORRENCIA, DTA_CUPOM, NUM_PDV, NUM_CUPOM_FISCAL, "
        "DES_TITULO, DES_EXCECAO, DES_TEXTO, DES_SQL, NUM_TIPO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString evento = QStringLiteral(
        "INSERT INTO TAB_LOG_ONLINE (DTA_LOG, COD_LOJA, DES_USUARIO, DES_MAQUINA, DES_PATH_APLICACAO, NUM_IP, "
        "DES_LOG, NUM_TIPO_LOG, NUM_PDV, DTA_MR) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Builds a moment of hoje from hour, minute and second, e.g. as(9, 12, 44) is today at
    // 09:12:44.
    auto as = [&](int h, int m, int s) { return QDateTime(hoje, QTime(h, m, s)); };
    const QDate ontem = hoje.addDays(-1);
    // Every event gets the same machine, path and IP, PDV 0 and a DTA_MR equal to the event's own
    // date. Only the moment, store, user, text and kind vary.
    auto ev = [&](const QDateTime& quando, int loja, const QString& usuario, const QString& texto, int tipo) {
        inserir(db, evento, {quando, loja, usuario, QStringLiteral("CAIXA-RETAGUARDA"), QStringLiteral("/opt/dravo/"),
                             QStringLiteral("192.168.0.20"), texto, tipo, 0, quando.date()});
    };
    // Parameters follow the call sites, moment first, while the bound list follows the INSERT,
    // store first and moment second.
    auto oc = [&](const QDateTime& quando, int loja, const QDate& dataCupom, int pdv, int cupom, const QString& titulo,
                  const QString& excecao, const QString& texto, const QString& sql, int tipo) {
        inserir(db, ocorrencia, {loja, quando, dataCupom, pdv, cupom, titulo, excecao, texto, sql, tipo});
    };

    // Insertion order does not matter, since the list is ordered by moment, newest first. This
    // 07:58 opening therefore ends up at the bottom.
    ev(as(7, 58, 12), 1, QStringLiteral("Dravo"), QStringLiteral("Abertura do DRAVO."), 0);
    oc(as(8, 15, 3), 1, hoje, 3, 0, QStringLiteral("Cupom Nº0 Encontrado."), QString(),
       QStringLiteral("Esse cupom não vai ser processado."), QStringLiteral("Ultimo ponto depuração: 4 - 8 - "), 4);
    oc(as(9, 12, 44), 1, hoje, 2, 10412, QStringLiteral("Finalizadora"), QString(),
       QStringLiteral("Finalizadora 07 do cupom sem cadastro no Vexa."), QStringLiteral("Ultimo ponto depuração: 4 - 5 - "), 3);
    oc(as(9, 40, 17), 1, hoje, 1, 10377, QStringLiteral("ErroBancoDados"),
       QStringLiteral("lock conflict on no wait transaction - deadlock - update conflicts with concurrent update"),
       QStringLiteral("PROCESSANDO ITENS!"),
       QStringLiteral("Ultimo ponto depuração: FIM - 47 - INSERT INTO TAB_PRODUTO_PDV (COD_LOJA, DTA_MOV, NUM_PDV, "
                      "NUM_CUPOM_FISCAL, COD_PRODUTO, QTD_PRODUTO, VAL_PRODUTO) VALUES (:COD_LOJA, :DTA_MOV, ...)"),
       2);
    oc(as(10, 5, 31), 1, hoje, 1, 48213, QStringLiteral("CFE já existente"), QStringLiteral("O cupom não será lido."),
       QStringLiteral("O CFE 48213 ja existe no banco de dados para esta loja nesta data e neste SAT. "
                      "Numero de série do Aparelho: 900004512"),
       QStringLiteral("Ultimo ponto depuração: 4 - 9 - "), 1);
    // Kind 4 event. Both %1 take yesterday's date, e.g. "11/03/2026 a 11/03/2026" when today is
    // 12/03/2026.
    ev(as(11, 20, 0), 1, QStringLiteral("Reprocessamento"),
       QStringLiteral("Período: %1 a %1 | Tipo de Reprocessamento: Financeiro | Deleta Mapa: Não | Deleta Financeiro: Sim")
           .arg(ontem.toString(QStringLiteral("dd/MM/yyyy"))),
       4);
    // Logged today with yesterday as receipt date. It is still listed, because the day filter
    // applies to the moment of the row and not to the receipt.
    oc(as(11, 47, 9), 1, ontem, 4, 2210, QStringLiteral("Fechamento de estoque."), QString(),
       QStringLiteral("Registro Bloqueado. Data da venda anterior ao último Fechamento de Estoque."),
       QStringLiteral("Ultimo ponto depuração: 4 - 6 - "), 1);
    // Around them, what the store's list leaves out: another store and the day before.
    ev(as(7, 55, 0), 2, QStringLiteral("Dravo"), QStringLiteral("Abertura do DRAVO."), 0);
    // Logged yesterday at 22:10, so store 1's list for today leaves it out.
    oc(QDateTime(ontem, QTime(22, 10, 0)), 1, ontem, 1, 10301, QStringLiteral("ErroBancoDados"),
       QStringLiteral("connection lost"), QStringLiteral("PROCESSANDO FINANCEIRO!"), QString(), 2);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    aplicarEstiloPadrao(app);

    QCommandLineParser opcoes;
    opcoes.addOption({QStringLiteral("geometria"), QStringLiteral("Arquivo da geometria da janela."), QStringLiteral("arquivo")});
    opcoes.addOption({QStringLiteral("imagem"), QStringLiteral("Salva a janela neste PNG e sai."), QStringLiteral("arquivo")});
    opcoes.addHelpOption();
    opcoes.process(app);

    // Read once, so the seeded rows and the filter always use the same day, even when the run
    // crosses midnight.
    const QDate hoje = QDate::currentDate();
    const QString arquivo = testdb::uniqueTempPath(QStringLiteral("previa_log.fdb"));
    QList<LinhaLog> linhas;
    try {
        testdb::createBackOfficeDatabase(arquivo);
        {
            // The loading connection closes at the end of this block, before the reader opens the
            // same file.
            testdb::ScopedConnection carga(testdb::openFirebird({arquivo}, testdb::uniqueConnectionName()));
            semear(carga.db(), hoje);
        }
        Conexao gst(testdb::uniqueConnectionName(QStringLiteral("previa_gst")), QStringLiteral("QIBASE"));
        gst.db().setDatabaseName(arquivo);
        gst.db().setUserName(QStringLiteral("SYSDBA"));
        gst.db().setPassword(QStringLiteral("masterkey"));
        // Asks for UTF-8 text on the connection, so accented titles such as "Nº" read back as
        // written.
        gst.db().setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        QString erro;
        if (!gst.abrir(&erro))
            throw std::runtime_error(erro.toStdString());
        // Store 1 with the plain filter of the day: every type and no text, so the list holds both
        // tables' rows for today.
        linhas = pesquisaLogOnline(gst, Dialeto(BdFirebird), 1, FiltroLog::doDia(hoje));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "logviewer_preview: %s\n", e.what());
        // Whichever step failed, the temporary file is removed before exiting with 1.
        QFile::remove(arquivo);
        return 1;
    }
    // The rows are already in memory, so the database file can go before the window opens.
    QFile::remove(arquivo);

    Depuracao depuracao;
    MainWindow janela(depuracao, QStringLiteral("1.0.0.0"));
    // The connection is queued, so fechar reaches concluirFechamento only after control returns to
    // the event loop.
    QObject::connect(&janela, &MainWindow::fechar, &janela, &MainWindow::concluirFechamento, Qt::QueuedConnection);
    janela.mostrarLegenda(QStringLiteral("Dravo Vexa - LOJA: 1"));
    janela.registrarInicio({.conectado = true, .codLoja = 1});
    janela.mostrarOnline(false);
    janela.mostrarLog(linhas);
    janela.show();

    const QString arquivoGeometria = opcoes.value(QStringLiteral("geometria"));
    const QString arquivoImagem = opcoes.value(QStringLiteral("imagem"));
    // Given time to be placed and decorated by the window manager, if any.
    QTimer::singleShot(1200, &janela, [&] {
        // --imagem takes precedence: when both options are given, only the PNG is written, and the
        // application quits.
        if (!arquivoImagem.isEmpty()) {
            // grab renders the widget itself, so the image has no window manager frame.
            janela.grab().save(arquivoImagem);
            QCoreApplication::quit();
            return;
        }
        // With only --geometria the application keeps running after writing, and stays open until
        // the window is closed.
        if (!arquivoGeometria.isEmpty()) {
            QFile f(arquivoGeometria);
            if (f.open(QIODevice::WriteOnly | QIODevice::Text)) {
                // frameGeometry includes the window manager's frame, which grab leaves out.
                const QRect g = janela.frameGeometry();
                QTextStream(&f) << g.width() << ' ' << g.height() << ' ' << g.x() << ' ' << g.y() << '\n';
            }
        }
    });
    return app.exec();
}
