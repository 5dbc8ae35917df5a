/*
 * Reproduces, as a floor to set the service's speed against, the back-office writes of one day the
 * service already carried. The constructor makes a fresh back-office file and opens three
 * connections: that file, the service's back office as the source, and the point-of-sale movement
 * database. repetirDia first reads everything it will write (the source rows grouped by receipt,
 * and which point-of-sale rows were marked read), then clears those marks. Only then does it time
 * one back-office transaction and one point-of-sale transaction per receipt, plus one pair for the
 * day's rows that have no receipt. Afterwards it checks that the marks and row counts match the
 * service's, and throws otherwise.
 */
#include "limite_insercao.h"

#include "memoria.h"
#include "db/loader/testdb.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <map>
#include <stdexcept>

namespace dravo::bench {

namespace {

// A back-office table the service writes, with the columns naming a row's day, terminal
// and receipt (none: a row of the day), and which of its rows are the service's.
struct TabelaCopiada {
    const char* tabela;
    const char* data;
    const char* pdv;
    // Null where the table has no receipt column: every row of the day is then filed under key 0
    // and written with the day's own rows.
    const char* cupom;
    // An extra condition, appended with AND both to the copy's select and to the closing count
    // check, so the two count the same rows; null for none.
    const char* filtro;
};
// Within each transaction the tables are inserted in this order.
const TabelaCopiada kTabelas[] = {
    {"TAB_PRODUTO_PDV", "DTA_SAIDA", "NUM_PDV", "NUM_CUPOM_FISCAL", nullptr},
    {"TAB_SEQ_CUPOM", "DTA_SEQ", "NUM_PDV", "NUM_SEQ", nullptr},
    {"TAB_CUPOM_CANCELADO", "DTA_SEQ", "NUM_PDV", "NUM_SEQ", nullptr},
    {"TAB_CUPOM_FINALIZADORA", "DTA_VENDA", "NUM_PDV", "NUM_CUPOM_FISCAL", nullptr},
    // Not the open titles the store had before (the generator's).
    {"TAB_FLUXO", "DTA_ENTRADA", "NUM_PDV", "NUM_CUPOM_FISCAL", "NOT (NUM_DOCTO STARTING WITH 'T' AND FLG_LEITURA_VDA = 'N')"},
    {"TAB_FLUXO_REFERENCIA", "DTA_ENTRADA", "NUM_PDV", "NUM_CUPOM_FISCAL", nullptr},
    {"TAB_CAIXA_MOV_TEMP", "DTA_MOV", "COD_CAIXA", "NUM_CUPOM_FISCAL", nullptr},
    {"TAB_MR", "DTA_LANCAMENTO", "NUM_PDV", nullptr, nullptr},
};

// Point-of-sale tables marked per receipt (by store, terminal, day and receipt number),
// and per terminal's day.
const char* const kMarcasCupom[] = {"cupom", "fpagtoCupom", "receb_diversos", "contravale"};
// These are marked per terminal and day only, with no receipt number.
const char* const kMarcasDia[] = {"aberturas", "fechamentos", "cupom_suprimentos", "ecf"};

// Packs terminal and receipt into one key; for example, terminal 3 and receipt 1234 give
// 300001234. Key 0 stands for the day's own rows.
qint64 chave(int pdv, int cupom) { return qint64(pdv) * 100000000 + cupom; }

// Prepares the statement, binds the values in order by position and executes it; a failed prepare
// or execution becomes an exception carrying the SQL and the driver's message.
QSqlQuery rodar(QSqlDatabase db, const QString& sql, const QVariantList& p = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
    for (const auto& v : p)
        q.addBindValue(v);
    if (!q.exec())
        throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
    return q;
}

// Throws with the connection's last error when a transaction's begin or commit reports failure.
void conferir(bool ok, QSqlDatabase db, const char* oque)
{
    if (!ok)
        throw std::runtime_error(std::string(oque) + ": " + db.lastError().text().toStdString());
}

}  // namespace

// Only the new back office must open, or this throws; the other two connections are opened without
// checking whether they opened.
LimiteInsercao::LimiteInsercao(teste::LojaOnline& loja) : m_loja(loja)
{
    m_arquivo = testdb::uniqueTempPath(QStringLiteral("limite.fdb"));
    testdb::createBackOfficeDatabase(m_arquivo);
    m_nomeBo = testdb::uniqueConnectionName(QStringLiteral("limite_bo"));
    m_nomeFrente = testdb::uniqueConnectionName(QStringLiteral("limite_frente"));
    m_nomeServico = testdb::uniqueConnectionName(QStringLiteral("limite_servico"));
    testdb::FirebirdLocation l;
    l.path = m_arquivo;
    if (!testdb::openFirebird(l, m_nomeBo).isOpen())
        throw std::runtime_error("limite: a retaguarda própria não abriu");
    l.path = loja.amb.caminhoRetaguarda();
    testdb::openFirebird(l, m_nomeServico);
    testdb::openMariaDb(loja.amb.servidorFrente(), loja.amb.bancosFrente().movimento, m_nomeFrente);
}

// Closes and unregisters all three connections before dropping the file; a failure to drop is
// swallowed, so the destructor does not throw.
LimiteInsercao::~LimiteInsercao()
{
    for (const QString& n : {m_nomeBo, m_nomeFrente, m_nomeServico}) {
        QSqlDatabase::database(n, false).close();
        QSqlDatabase::removeDatabase(n);
    }
    testdb::FirebirdLocation l;
    l.path = m_arquivo;
    try {
        testdb::dropFirebirdDatabase(l);
    } catch (...) {
    }
}

// The steps must keep this order: everything to be written is read, and the service's marks are
// counted and cleared, before the timer starts, so the timed loop does only inserts and marks.
ResultadoLimite LimiteInsercao::repetirDia(const QDate& dia)
{
    QSqlDatabase origem = QSqlDatabase::database(m_nomeServico);
    QSqlDatabase bo = QSqlDatabase::database(m_nomeBo);
    QSqlDatabase frente = QSqlDatabase::database(m_nomeFrente);

    // The receipts of the day the service carried, in the order it read them.
    QList<std::pair<int, int>> cupons;
    {
        // Only receipts the service marked read (lvretaguarda = 1) are replayed, in terminal then
        // receipt order.
        QSqlQuery q = rodar(frente, QStringLiteral("SELECT pdv, nrocupom FROM cupom WHERE nroloja = 1 AND dataproc = ? "
                                                   "AND lvretaguarda = 1 ORDER BY dataproc, pdv, nrocupom"),
                            {dia});
        while (q.next())
            cupons.append({q.value(0).toInt(), q.value(1).toInt()});
    }
    // Each table's rows of the day, by receipt (0: the day's own), with their insert.
    struct Copia {
        QString insert;
        QHash<qint64, QList<QVariantList>> porCupom;
    };
    std::vector<Copia> copias;
    QSet<qint64> doDia;
    // Keys of the carried receipts; a source row whose receipt is not among them goes under key 0
    // and is written with the day's own rows.
    for (const auto& [pdv, cupom] : cupons)
        doDia.insert(chave(pdv, cupom));
    for (const TabelaCopiada& t : kTabelas) {
        QStringList colunas;
        {
            // The table's stored columns in position order, read from the Firebird system tables;
            // computed columns are left out because they cannot be inserted.
            QSqlQuery q = rodar(origem, QStringLiteral("SELECT TRIM(rf.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS rf JOIN "
                                                       "RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE "
                                                       "rf.RDB$RELATION_NAME = ? AND f.RDB$COMPUTED_BLR IS NULL ORDER BY "
                                                       "rf.RDB$FIELD_POSITION"),
                                {QLatin1String(t.tabela)});
            while (q.next())
                colunas << q.value(0).toString();
        }
        // Positions of the terminal and receipt columns within each row, used to build the row's
        // key.
        const int iPdv = colunas.indexOf(QLatin1String(t.pdv));
        const int iCupom = t.cupom ? colunas.indexOf(QLatin1String(t.cupom)) : -1;
        Copia c;
        c.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(QLatin1String(t.tabela), colunas.join(QStringLiteral(", ")),
                            QStringList(colunas.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        // The select lists the same columns in the same order as the insert, so each value binds
        // to the insert's placeholder of the same index.
        QSqlQuery q = rodar(origem, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?%4")
                                        .arg(colunas.join(QStringLiteral(", ")), QLatin1String(t.tabela),
                                             QLatin1String(t.data),
                                             t.filtro ? QStringLiteral(" AND ") + QLatin1String(t.filtro) : QString()),
                            {dia});
        while (q.next()) {
            QVariantList linha;
            linha.reserve(colunas.size());
            for (int i = 0; i < colunas.size(); ++i)
                linha << q.value(i);
            const qint64 k = iCupom >= 0 ? chave(linha.at(iPdv).toInt(), linha.at(iCupom).toInt()) : 0;
            // For example, a TAB_FLUXO row for terminal 3, receipt 1234 goes under 300001234 if
            // that receipt was carried, and under 0 otherwise.
            c.porCupom[doDia.contains(k) ? k : 0].append(linha);
        }
        copias.push_back(std::move(c));
    }
    // Which point-of-sale rows of each receipt and terminal the service marked read.
    QHash<qint64, QList<const char*>> marcas;
    // Each table's receipt number as it keeps it (a text): bound as such, so that its key serves.
    QHash<QString, QString> numeroNaTabela;
    for (const char* tabela : kMarcasCupom) {
        // DISTINCT gives one entry per receipt and table, however many rows the receipt has; each
        // entry later becomes one UPDATE that marks all of that receipt's rows again.
        QSqlQuery q = rodar(frente, QStringLiteral("SELECT DISTINCT pdv, nrocupom FROM %1 WHERE nroloja = 1 AND dataproc = ? "
                                                   "AND lvretaguarda = 1")
                                        .arg(QLatin1String(tabela)),
                            {dia});
        while (q.next()) {
            const qint64 k = chave(q.value(0).toInt(), q.value(1).toInt());
            marcas[k].append(tabela);
            // Looked up later under the table name and key joined by '|'.
            numeroNaTabela.insert(QLatin1String(tabela) + QLatin1Char('|') + QString::number(k), q.value(1).toString());
        }
    }
    QList<std::pair<int, int>> retiradas;  // terminal, withdrawal
    {
        // Withdrawals are marked per terminal and withdrawal number, not per receipt.
        QSqlQuery q = rodar(frente, QStringLiteral("SELECT DISTINCT i.Pdv, i.NroRetirada FROM itemRetirada i WHERE "
                                                   "i.nroloja = 1 AND i.dataproc = ? AND i.lvretaguarda = 1"),
                            {dia});
        while (q.next())
            retiradas.append({q.value(0).toInt(), q.value(1).toInt()});
    }
    // For each per-day table, the terminals whose rows of the day were marked.
    std::map<std::string, QList<int>> marcasDia;
    for (const char* tabela : kMarcasDia) {
        QSqlQuery q = rodar(frente, QStringLiteral("SELECT DISTINCT pdv FROM %1 WHERE nroloja = 1 AND dataproc = ? AND "
                                                   "lvretaguarda = 1")
                                        .arg(QLatin1String(tabela)),
                            {dia});
        while (q.next())
            marcasDia[tabela].append(q.value(0).toInt());
    }
    // Every table marked above; their counts before clearing are what the final check compares
    // against.
    static const char* const kTabelasMarcadas[] = {"cupom", "fpagtoCupom", "receb_diversos", "contravale", "itemRetirada",
                                                   "aberturas", "fechamentos", "cupom_suprimentos", "ecf"};
    // Counts a table's rows of the day that are currently marked read.
    const auto marcadas = [&](const char* tabela) {
        QSqlQuery q = rodar(frente, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE nroloja = 1 AND dataproc = ? AND "
                                                   "lvretaguarda = 1")
                                        .arg(QLatin1String(tabela)),
                            {dia});
        q.next();
        return q.value(0).toLongLong();
    };
    QHash<QString, qint64> marcadasPeloServico;
    for (const char* tabela : kTabelasMarcadas) {
        marcadasPeloServico.insert(QLatin1String(tabela), marcadas(tabela));
        // Clearing the marks here lets the timed loop mark the same rows again, so the counts can
        // be compared afterwards.
        rodar(frente, QStringLiteral("UPDATE %1 SET lvretaguarda = 0 WHERE nroloja = 1 AND dataproc = ? AND lvretaguarda = 1")
                          .arg(QLatin1String(tabela)),
              {dia});
    }

    // The writing, timed.
    ResultadoLimite r;
    QHash<QString, QSqlQuery> marcadores;  // the point of sale keeps its statements across transactions
    // Prepared once per distinct SQL text on the point-of-sale connection and reused across its
    // transactions; every call counts as one statement.
    const auto marcar = [&](const QString& sql, const QVariantList& p) {
        auto it = marcadores.find(sql);
        if (it == marcadores.end()) {
            it = marcadores.insert(sql, QSqlQuery(frente));
            if (!it->prepare(sql))
                throw std::runtime_error((sql + QStringLiteral(": ") + it->lastError().text()).toStdString());
        }
        for (int i = 0; i < p.size(); ++i)
            it->bindValue(i, p.at(i));
        if (!it->exec())
            throw std::runtime_error((sql + QStringLiteral(": ") + it->lastError().text()).toStdString());
        ++r.instrucoes;
    };
    // Inserts the rows filed under key k, table by table, in one back-office transaction; a table
    // with no rows for k is skipped without preparing its insert.
    const auto gravar = [&](qint64 k) {
        // On Firebird a statement belongs to its transaction: prepared once per receipt.
        conferir(bo.transaction(), bo, "limite: transação da retaguarda");
        for (const Copia& c : copias) {
            const auto it = c.porCupom.constFind(k);
            if (it == c.porCupom.cend())
                continue;
            QSqlQuery q(bo);
            if (!q.prepare(c.insert))
                throw std::runtime_error((c.insert + QStringLiteral(": ") + q.lastError().text()).toStdString());
            for (const QVariantList& linha : *it) {
                for (int i = 0; i < linha.size(); ++i)
                    q.bindValue(i, linha.at(i));
                if (!q.exec())
                    throw std::runtime_error((c.insert + QStringLiteral(": ") + q.lastError().text()).toStdString());
                ++r.linhas;
                ++r.instrucoes;
            }
        }
        conferir(bo.commit(), bo, "limite: confirmação da retaguarda");
    };
    QElapsedTimer t;
    t.start();
    // Processor time before the writing starts, so the result holds only the writing's processor
    // time.
    const double cpuAntes = segundosCpu();
    // For each receipt, its back-office rows are committed first, then its point-of-sale marks in
    // a separate transaction.
    for (const auto& [pdv, cupom] : cupons) {
        const qint64 k = chave(pdv, cupom);
        gravar(k);
        conferir(frente.transaction(), frente, "limite: transação do frente");
        // The terminal as three-digit, zero-padded text, so 7 becomes "007"; it is bound in that
        // form in every mark below.
        const QString pdvTexto = QStringLiteral("%1").arg(pdv, 3, 10, QLatin1Char('0'));
        for (const char* tabela : marcas.value(k))
            marcar(QStringLiteral("UPDATE %1 SET lvretaguarda = 1 WHERE nroloja = 1 AND pdv = ? AND dataproc = ? AND "
                                  "nrocupom = ?")
                       .arg(QLatin1String(tabela)),
                   {pdvTexto, dia, numeroNaTabela.value(QLatin1String(tabela) + QLatin1Char('|') + QString::number(k))});
        conferir(frente.commit(), frente, "limite: confirmação do frente");
        ++r.cupons;
    }
    // The day's own rows and marks.
    gravar(0);
    conferir(frente.transaction(), frente, "limite: transação do frente");
    for (const auto& [pdv, numero] : retiradas)
        marcar(QStringLiteral("UPDATE itemRetirada SET lvretaguarda = 1 WHERE nroloja = 1 AND Pdv = ? AND DataProc = ? AND "
                              "NroRetirada = ?"),
               {QStringLiteral("%1").arg(pdv, 3, 10, QLatin1Char('0')), dia, numero});
    for (const auto& [tabela, pdvs] : marcasDia)
        for (const int pdv : pdvs)
            marcar(QStringLiteral("UPDATE %1 SET lvretaguarda = 1 WHERE nroloja = 1 AND pdv = ? AND dataproc = ?")
                       .arg(QString::fromStdString(tabela)),
                   {QStringLiteral("%1").arg(pdv, 3, 10, QLatin1Char('0')), dia});
    conferir(frente.commit(), frente, "limite: confirmação do frente");
    // Elapsed wall time in milliseconds, converted to seconds; 2500 ms gives 2.5.
    r.segundos = t.elapsed() / 1000.0;
    r.cpu = segundosCpu() - cpuAntes;

    // The same point-of-sale rows are marked read again.
    for (const char* tabela : kTabelasMarcadas)
        if (marcadas(tabela) != marcadasPeloServico.value(QLatin1String(tabela)))
            throw std::runtime_error(QStringLiteral("limite: %1 de %2 tem %3 linhas marcadas pelo serviço e %4 pelo limite")
                                         .arg(QLatin1String(tabela), dia.toString(Qt::ISODate))
                                         .arg(marcadasPeloServico.value(QLatin1String(tabela)))
                                         .arg(marcadas(tabela))
                                         .toStdString());
    // Both back offices now hold the same rows of the day.
    for (const TabelaCopiada& tc : kTabelas) {
        // The same count, with the same filter, runs on both the service's back office and the
        // copy.
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?%3")
                                .arg(QLatin1String(tc.tabela), QLatin1String(tc.data),
                                     tc.filtro ? QStringLiteral(" AND ") + QLatin1String(tc.filtro) : QString());
        QSqlQuery a = rodar(origem, sql, {dia});
        QSqlQuery b = rodar(bo, sql, {dia});
        a.next();
        b.next();
        // Any difference in the day's row count throws, naming the table, the day and both counts.
        if (a.value(0).toLongLong() != b.value(0).toLongLong())
            throw std::runtime_error(QStringLiteral("limite: %1 de %2 tem %3 linhas no serviço e %4 na cópia")
                                         .arg(QLatin1String(tc.tabela), dia.toString(Qt::ISODate))
                                         .arg(a.value(0).toLongLong())
                                         .arg(b.value(0).toLongLong())
                                         .toStdString());
    }
    return r;
}

}  // namespace dravo::bench
