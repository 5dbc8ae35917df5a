// Statements of a routine's own on the back-office connection.

#include "retaguarda_teste.h"

#include "service/util/xprocs.h"

#include <QSqlError>

#include <gtest/gtest.h>

using namespace dravo;
using namespace dravo::teste;

// The fixture gives each test the back-office helper bo(), which seeds tables on the same
// connection that the routines under test receive.
class Consultas : public ComRetaguarda {};

TEST_F(Consultas, CriaSQLQryUsaAConexaoDadaELimpaSQLQryLibera)
{
    // Two holidays are seeded so that the count below must read 2; this holds only if the query
    // runs on the connection that bo() wrote to.
    bo().feriados({{25, 12}, {1, 1}});
    std::unique_ptr<QSqlQuery> qry = CriaSQLQry(bo().conexao());
    ASSERT_TRUE(qry);
    EXPECT_TRUE(qry->isForwardOnly());
    ASSERT_TRUE(qry->exec(QStringLiteral("SELECT COUNT(*) FROM TAB_FERIADO"))) << qry->lastError().text().toStdString();
    ASSERT_TRUE(qry->next());
    EXPECT_EQ(qry->value(0).toInt(), 2);

    LimpaSQLQry(qry);
    EXPECT_FALSE(qry);
    // A second call on a pointer that is already null must leave it null and must not fail.
    LimpaSQLQry(qry);  // nothing to free
    EXPECT_FALSE(qry);
}

TEST(Referencias, AtribuiValorNil)
{
    int x = 0;
    int* p = &x;
    AtribuiValorNil(p);
    EXPECT_EQ(p, nullptr);
    auto dono = std::make_unique<int>(1);
    // The same routine serves a raw pointer and a unique_ptr: both end up empty.
    AtribuiValorNil(dono);
    EXPECT_FALSE(dono);
}
