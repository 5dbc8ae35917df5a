#pragma once
// One database connection of the service, owned by the thread that opened it (the
// engine thread), with the transaction state the writers' convention needs: Qt cannot
// be asked whether a transaction is open, so the connection keeps that itself.

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>

namespace dravo {

class ConsultaPreparada;

using ParametroSql = std::pair<QString, QVariant>;

class Conexao {
public:
    // nome: unique connection name within the process; driver: "QIBASE", "QMYSQL", …
    Conexao(const QString& nome, const QString& driver);
    ~Conexao();
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    const QString& nome() const { return m_nome; }
    QString driver() const { return m_db.driverName(); }
    bool driverDisponivel() const { return m_db.isValid(); }
    QSqlDatabase& db() { return m_db; }

    // Replaces the database object with one of another driver (same name).
    void trocarDriver(const QString& driver);

    // Opens with the parameters already set on db(); answers whether it is open now and
    // leaves the driver's text in *erro otherwise.
    bool abrir(QString* erro);
    // Closes; a transaction still open is rolled back first (see descartarTransacao).
    void fechar();
    // Runs the kind's trivial statement: an attachment whose transaction handle went
    // bad answers with an error here although the driver says it is open.
    bool testar(QString* erro);
    bool aberta() const { return m_db.isOpen(); }
    // Incremented at each successful open: statements prepared on an older generation
    // are gone with the connection they were prepared on.
    int geracao() const { return m_geracao; }

    bool emTransacao() const { return m_emTransacao; }
    // Changes at every begin, commit and rollback (a Firebird statement is bound to its transaction).
    int numeroTransacao() const { return m_numeroTransacao; }
    void iniciarTransacao();  // throws ErroBanco
    void confirmarTransacao();  // commits the open transaction; throws ErroBanco
    void desfazerTransacao();  // rolls back the open transaction; never throws
    // Transactions discarded by a close (a reconnection, the connection check) so far.
    int transacoesPerdidas() const { return m_perdas; }
    // When a write last reached the database: a commit, or a statement that is no query
    // run outside a transaction (invalid: none yet).
    QDateTime ultimaEscrita() const { return m_ultimaEscrita; }

    // A forward-only statement on this connection.
    QSqlQuery novaConsulta();
    // Prepares, binds named values (":NOME") and runs; throws ErroBanco with the text.
    QSqlQuery executar(const QString& sql, std::initializer_list<ParametroSql> parametros = {});
    QSqlQuery executar(const QString& sql, const QList<ParametroSql>& parametros);
    // Runs a statement already prepared and bound; throws ErroBanco.
    void executar(QSqlQuery& consulta);
    // Live Transacao objects on this connection (a writer's scope, whether or not its
    // transaction is still open).
    int escoposAbertos() const { return m_escopos; }

    // Statement monitor: when set, told the text of every statement run through here.
    std::function<void(const QString&)> aoExecutar;
    // Timing monitor: when set, told each statement's text and how long its run took in
    // nanoseconds (preparing and binding included when done here; "COMMIT" for a commit,
    // "PREPARE " and the text for a kept statement prepared again).
    std::function<void(const QString&, qint64)> aoConcluir;

    // The statement of this text kept on this connection: prepared at its first run and
    // again by ConsultaPreparada's rules (after a reopen, a Firebird transaction's end, a
    // refused run). The one way business code keeps a statement across receipts.
    ConsultaPreparada& mantida(const QString& sql);
    // Ends the transactions Firebird's driver keeps open for the kept queries last run
    // outside any transaction (each keeps its snapshot until the query is prepared
    // again): an old snapshot left open stops the server's garbage collection, and a row
    // updated again and again (a day's summary row, a counter) gets slower with every
    // version. Only where no such query is being read (between two receipts, at the end
    // of a cycle). Nothing on other drivers.
    void encerrarLeiturasAvulsas();

    // Kept statements on this connection: released before it closes (on Firebird a
    // prepared statement holds a transaction of its own, which would keep the attachment).
    void registrar(ConsultaPreparada* consulta);
    void desregistrar(ConsultaPreparada* consulta);

private:
    friend class Transacao;
    // Rolls back an open transaction before the connection goes: Firebird refuses to
    // detach an attachment with an open transaction, so the old attachment would stay
    // with it, and the driver would keep its handle for the next statements.
    void descartarTransacao();
    // Refuses a statement that would run outside any transaction while a writer's
    // transaction on this connection was lost and that writer has not ended: its later
    // statements must not be committed one by one.
    void conferirTransacaoPerdida(const QString& sql) const;
    // Firebird: a write run outside any transaction is committed by the driver right
    // after the run, in a transaction of the statement's own; see the .cpp.
    void conferirConfirmacaoPropria(const QSqlQuery& q);

    // Firebird: the attachment of the last open, and the one a close could not end (a
    // statement still held a transaction of its own); the next open ends that one.
    void lembrarAnexo();
    void encerrarAnexoAnterior();

    QString m_nome;
    QSqlDatabase m_db;
    QList<ConsultaPreparada*> m_mantidas;
    std::map<QString, std::unique_ptr<ConsultaPreparada>> m_porTexto;  // mantida()
    QVariant m_anexo, m_anexoAnterior;
    QString m_bancoDoAnexo;  // server, port and database of m_anexo
    int m_geracao = 0;
    bool m_emTransacao = false;
    int m_numeroTransacao = 0;
    int m_perdas = 0;
    int m_escopos = 0;              // live Transacao objects on this connection
    bool m_perdaEmEscopo = false;   // a transaction was lost while one of them was alive
    QDateTime m_ultimaEscrita;
    void anotarEscrita(const QSqlQuery& q);
};

// Times one run for a connection's timing monitor; does nothing when none is set.
class Cronometro {
public:
    Cronometro(const Conexao& conexao, const QString& sql)
        : m_conexao(conexao.aoConcluir ? &conexao : nullptr)
    {
        if (m_conexao) {
            m_sql = sql;
            m_relogio.start();
        }
    }
    ~Cronometro()
    {
        if (m_conexao)
            m_conexao->aoConcluir(m_sql, m_relogio.nsecsElapsed());
    }
    Cronometro(const Cronometro&) = delete;
    Cronometro& operator=(const Cronometro&) = delete;

private:
    const Conexao* m_conexao;
    QString m_sql;
    QElapsedTimer m_relogio;
};

// Begins a transaction only when none is open on the connection; confirmar() commits
// whatever is open there (this one or one a caller left open); leaving the scope without
// confirming rolls back only a transaction begun here. When the transaction this scope
// wrote in was lost meanwhile (a nested routine's error report closed and reopened the
// connection), confirmar() throws instead of committing nothing: the caller learns that
// its writes are gone.
class Transacao {
public:
    explicit Transacao(Conexao& conexao);
    ~Transacao();
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;

    bool propria() const { return m_propria; }
    void confirmar();
    void desfazer();  // rolls back now if this one began it

private:
    Conexao& m_conexao;
    bool m_propria = false;
    bool m_encerrada = false;
    int m_perdasInicio = 0;
};

}  // namespace dravo
