#pragma once
// A statement the engine keeps prepared across receipts and cycles. A QSqlQuery dies
// with the connection it was prepared on (a reconnection closes it, and on Firebird it
// also dies with the transaction it was last run in), so the statement keeps its text
// and prepares itself again whenever its connection was reopened since. On Firebird a
// query run outside a transaction is prepared again before its next run, so that it
// never reads an old snapshot; inside one transaction it stays prepared; a write run
// outside any transaction (executarConfirmando) ends its own transaction with the run
// and stays prepared for the next one, in any transaction.

#include "conexao.h"

#include <QSqlRecord>

namespace dravo {

class ConsultaPreparada {
public:
    ConsultaPreparada(Conexao& conexao, QString sql);
    ~ConsultaPreparada();
    ConsultaPreparada(const ConsultaPreparada&) = delete;
    ConsultaPreparada& operator=(const ConsultaPreparada&) = delete;

    // Lets the statement go (the connection is closing); it is prepared again at its next run.
    void liberar();
    // On Firebird, lets go of a query last run outside any transaction: the driver ends
    // the transaction it read in only then (see Conexao::encerrarLeiturasAvulsas).
    void encerrarLeituraAvulsa();

    // The statement, prepared on the connection as it is now; throws ErroBanco.
    QSqlQuery& preparar();
    // Binds named values and runs it; throws ErroBanco with the statement's text.
    QSqlQuery& executar(const QList<ParametroSql>& parametros = {});
    // Runs a write committed by itself: inside the connection's open transaction when
    // there is one (its owner commits it), else in a transaction of its own committed
    // at once; throws ErroBanco, and then nothing of it stays. On Firebird the write is
    // run outside any transaction, where the driver commits the statement's own
    // transaction with the run, so the statement needs no preparing again for the next
    // receipt (one run in a transaction begun here would, after its commit).
    QSqlQuery& executarConfirmando(const QList<ParametroSql>& parametros = {});

    // The current row of the last run with its columns' names, as QSqlQuery::record()
    // gives it. The columns are asked of the driver once per connection: the Firebird
    // driver reads the catalogue for every decimal column each time it is asked.
    QSqlRecord linha();
    // How many columns the last run's rows have (asked once, as above).
    int colunas();

    const QString& sql() const { return m_sql; }
    // How many times it was prepared (for the tests of reconnection).
    int preparacoes() const { return m_preparacoes; }
    // Preparations and runs of every kept statement of the process (for the benchmarks).
    static qint64 totalPreparacoes();
    static qint64 totalExecucoes();

private:
    Conexao& m_conexao;
    QString m_sql;
    QSqlQuery m_consulta;
    int m_geracao = -1;
    int m_transacao = -1;
    int m_preparacoes = 0;
    bool m_leituraAvulsa = false;  // last run: a query outside any transaction
    bool m_livre = false;          // last run: a write outside any transaction, committed with it
    QSqlRecord m_colunas;           // the columns, without values
    int m_geracaoColunas = -1;      // the connection's opening they were asked on
};

}  // namespace dravo
