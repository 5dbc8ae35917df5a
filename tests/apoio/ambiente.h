#pragma once
// A store for one test: fresh point-of-sale databases on the private MariaDB, a new
// back-office Firebird file, a folder with VIZIR.XML and DRAVOVEXA.ini, and test
// connections of its own to look at what the service wrote.

#include "exigencia.h"
#include "common/vizir_record.h"
#include "db/loader/testdb.h"
#include "service/shell/servico.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace dravo::teste {

inline const QString kCnpjLoja = QStringLiteral("11222333000181");

// An identity for the copy under test (another address and user stand for another machine).
IdentidadeMaquina maquina(const QString& ip = QStringLiteral("10.1.1.1"), const QString& usuario = QStringLiteral("caixa"));

class AmbienteLoja {
public:
    explicit AmbienteLoja(bool movimentoLegado = false);
    ~AmbienteLoja();

    QString pasta() const { return m_dir.path(); }
    QString caminhoVizir() const;
    QString caminhoIni() const;
    QString caminhoRetaguarda() const { return m_fdb; }
    const testdb::PosDatabases& bancosFrente() const { return m_pos; }
    const testdb::MariaDbServer& servidorFrente() const { return m_servidor; }

    // The record that reaches these databases (embedded Firebird, private MariaDB).
    VizirRecord vizir() const;
    void gravarVizir(const VizirRecord& r) const;

    // One store on both sides: pf_loja (nroloja, cgc), TAB_LOJA (cod, cnpj, active),
    // the company's cash customer.
    void semearLoja(int codLoja = 1, const QString& cnpj = kCnpjLoja, bool ativa = true, int nroloja = 1);

    OpcoesServico opcoes(const IdentidadeMaquina& m = maquina()) const;

    // Leaves the folder, the back-office file and the point-of-sale databases in place
    // when this object ends (a store handed over to another process).
    void manter();
    // Closes this object's own connections (the file may then be served by a server).
    void fecharConexoes();

    // Test connections (not the service's).
    QSqlDatabase bo();
    QSqlDatabase ctl();
    QSqlDatabase mov();
    QVariant valor(QSqlDatabase db, const QString& sql, const QVariantList& params = {});
    void executar(QSqlDatabase db, const QString& sql, const QVariantList& params = {});
    // A withdrawal of terminal 001 at the point of sale: its header and one row per
    // (payment method, amount); `lida`: its rows already read.
    void retirada(const QDate& data, int numero, const QString& nrocupom, const QString& operador,
                  const QList<std::pair<int, double>>& linhas, bool lida = false,
                  const QVariant& hora = QStringLiteral("15:20:30"), int nroloja = 1);
    int contar(QSqlDatabase db, const QString& sql, const QVariantList& params = {});

private:
    QTemporaryDir m_dir;
    testdb::MariaDbServer m_servidor;
    testdb::PosDatabases m_pos;
    QString m_fdb;
    QString m_nomeBo, m_nomeCtl, m_nomeMov;
    bool m_manter = false;
};

#define DRAVO_EXIGE_BANCOS()                                                                     \
    do {                                                                                         \
        if (!::dravo::testdb::MariaDbServer::environmentAvailable())                            \
            DRAVO_SEM_SERVIDORES("DRAVO_TEST_MYSQL_* não definidos: rode pelo scripts/test");          \
    } while (0)

}  // namespace dravo::teste
