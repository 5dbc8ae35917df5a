// Preparation of the point-of-sale schema at start, against the real MariaDB.

#include "ambiente.h"

#include "service/data/erros.h"
#include "service/data/esquema_frente.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::teste;

namespace {

// Opens a QMYSQL connection to the movimento database of the point-of-sale server that
// AmbienteLoja provides, built with the legado flag. amb is declared before vexa, so it is built
// first and the server and database names exist before the connection is set up. If the connection
// cannot open, the driver's text is thrown as std::runtime_error, so the test stops there instead
// of running queries on a closed connection.
struct Frente {
    AmbienteLoja amb;
    Conexao vexa;
    explicit Frente(bool legado)
        : amb(legado), vexa(testdb::uniqueConnectionName(QStringLiteral("vexa")), QStringLiteral("QMYSQL"))
    {
        const auto& s = amb.servidorFrente();
        vexa.db().setHostName(s.host);
        vexa.db().setPort(s.port);
        vexa.db().setUserName(s.user);
        vexa.db().setPassword(s.password);
        vexa.db().setDatabaseName(amb.bancosFrente().movimento);
        QString erro;
        if (!vexa.abrir(&erro))
            throw std::runtime_error(erro.toStdString());
    }
    // Gives one column as "Type|Default|Null" from DESCRIBE, for example "tinyint(1)|0|NO". It
    // gives an empty string when DESCRIBE returns no row, and FalhasDeCadaRotina uses that to
    // check that a column is absent.
    QString tipo(const QString& tabela, const QString& coluna)
    {
        QSqlQuery q = vexa.executar(QStringLiteral("DESCRIBE %1 %2").arg(tabela, coluna));
        return q.next() ? q.value(QStringLiteral("Type")).toString() + QStringLiteral("|")
                              + q.value(QStringLiteral("Default")).toString() + QStringLiteral("|")
                              + q.value(QStringLiteral("Null")).toString()
                        : QString();
    }
    // Gives the SHOW CREATE TABLE text of every table, in SHOW TABLES order, so two calls can be
    // compared to cover the whole schema. All table names are read before the second query runs,
    // so the first result set is fully consumed.
    QStringList criacao()
    {
        QStringList l;
        QSqlQuery t = vexa.executar(QStringLiteral("SHOW TABLES"));
        QStringList tabelas;
        while (t.next())
            tabelas << t.value(0).toString();
        for (const QString& tabela : tabelas) {
            QSqlQuery q = vexa.executar(QStringLiteral("SHOW CREATE TABLE `%1`").arg(tabela));
            q.next();
            l << q.value(1).toString();
        }
        return l;
    }
};

}  // namespace

TEST(EsquemaFrente, BancoAntigoGanhaMarcadoresEColunasDouble)
{
    DRAVO_EXIGE_BANCOS();
    Frente f(true);
    // The row is inserted before any change, so the last check can show what the new marker column
    // holds for rows that already existed.
    f.vexa.executar(QStringLiteral("INSERT INTO cupom (nroloja, pdv, dataproc, nrocupom) VALUES (1, '001', CURDATE(), '000001')"));
    // This is a precondition: if the legacy columns were already double, the later check would
    // prove nothing.
    for (const auto& [tabela, coluna] : colunasValorDouble())
        ASSERT_FALSE(f.tipo(tabela, coluna).startsWith(QStringLiteral("double"))) << tabela.toStdString();

    AlteraCampo(f.vexa);
    for (const auto& [tabela, coluna] : colunasValorDouble())
        EXPECT_TRUE(f.tipo(tabela, coluna).startsWith(QStringLiteral("double(9,2)|"))) << tabela.toStdString();

    ASSERT_TRUE(CriaCampos(f.vexa));
    for (const QString& tabela : tabelasMarcadorLeitura()) {
        EXPECT_EQ(f.tipo(tabela, QStringLiteral("lvretaguarda")), QStringLiteral("tinyint(1)|0|NO")) << tabela.toStdString();
        // Placed right after the store number.
        QSqlQuery q = f.vexa.executar(QStringLiteral("SHOW COLUMNS FROM `%1`").arg(tabela));
        QStringList colunas;
        while (q.next())
            colunas << q.value(0).toString().toLower();
        // indexOf returns -1 for a missing name. If both names are missing, the test compares -1
        // with 0 and fails instead of passing by accident.
        EXPECT_EQ(colunas.indexOf(QStringLiteral("lvretaguarda")), colunas.indexOf(QStringLiteral("nroloja")) + 1)
            << tabela.toStdString();
    }
    // Existing movement becomes unread.
    QSqlQuery q = f.vexa.executar(QStringLiteral("SELECT lvretaguarda FROM cupom"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

// On a database that is already current, both routines must leave every CREATE TABLE text
// unchanged, and CriaCampos must still report success.
TEST(EsquemaFrente, BancoAtualNaoMuda)
{
    DRAVO_EXIGE_BANCOS();
    Frente f(false);
    const QStringList antes = f.criacao();
    AlteraCampo(f.vexa);
    EXPECT_TRUE(CriaCampos(f.vexa));
    EXPECT_EQ(f.criacao(), antes);
}

TEST(EsquemaFrente, FalhasDeCadaRotina)
{
    DRAVO_EXIGE_BANCOS();
    Frente f(true);
    // A column that cannot be changed raises to the start; the ones before it are done.
    f.vexa.executar(QStringLiteral("DROP TABLE titulos"));
    // Dropping titulos makes AlteraCampo fail part way through. contravale.valor being double
    // shows that the changes made before the failure stay in place, and emTransacao shows that no
    // transaction is left open.
    EXPECT_THROW(AlteraCampo(f.vexa), ErroBanco);
    EXPECT_TRUE(f.tipo(QStringLiteral("contravale"), QStringLiteral("valor")).startsWith(QStringLiteral("double")));
    EXPECT_FALSE(f.vexa.emTransacao());

    // A marker that cannot be added ends the routine silently, the rest untouched.
    f.vexa.executar(QStringLiteral("DROP TABLE resumoecf"));
    // Unlike AlteraCampo, CriaCampos reports this failure by returning false instead of throwing.
    EXPECT_FALSE(CriaCampos(f.vexa));
    EXPECT_FALSE(f.vexa.emTransacao());
    // An empty result means DESCRIBE found no lvretaguarda column in ecf.
    EXPECT_EQ(f.tipo(QStringLiteral("ecf"), QStringLiteral("lvretaguarda")), QString());
}
