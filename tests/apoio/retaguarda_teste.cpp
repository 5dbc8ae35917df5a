/*
 * Retaguarda builds a fresh Firebird back office file, opens it through the service's
 * ConexaoRetaguarda, and puts an occurrence log on that connection. Tests then seed it with
 * committed statements. ComRetaguarda creates one Retaguarda per suite, and only when FIREBIRD is
 * set. It keeps any creation error so that each test's SetUp can skip or fail with that reason.
 */
#include "retaguarda_teste.h"

#include "db/loader/testdb.h"
#include "service/data/erros.h"

#include <QFile>
#include <QSqlQuery>

#include <stdexcept>

namespace dravo::teste {

Retaguarda::Retaguarda() : m_dm(QStringLiteral("-rotinas"))
{
    m_caminho = testdb::uniqueTempPath(QStringLiteral("rotinas.fdb"));
    testdb::createBackOfficeDatabase(m_caminho);
    QSqlDatabase& db = m_dm.gst().db();
    db.setDatabaseName(m_caminho);
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setPassword(QStringLiteral("masterkey"));
    // The client character set is UTF8, so text is exchanged as UTF-8.
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    QString erro;
    if (!m_dm.gst().abrir(&erro))
        throw std::runtime_error(erro.toStdString());
    m_estado.CodLoja = LojaPraxal(1);
    // The log gets the live clock and a default machine identity.
    m_log = std::make_unique<RegistroOcorrencias>(
        m_dm, m_estado, m_depuracao, m_porta, [] { return QDateTime::currentDateTime(); }, IdentidadeMaquina{});
}

// The log was built on m_dm, so it goes first. The file is removed only after the connection is
// closed.
Retaguarda::~Retaguarda()
{
    m_log.reset();
    m_dm.gst().fechar();
    QFile::remove(m_caminho);
}

void Retaguarda::executar(const QString& sql, const QVariantList& valores)
{
    Conexao& c = conexao();
    Transacao tr(c);
    QSqlQuery q = c.novaConsulta();
    if (!q.prepare(sql))
        throw ErroBanco(q.lastError(), sql);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    c.executar(q);
    tr.confirmar();
}

QVariant Retaguarda::valor(const QString& sql, const QVariantList& valores)
{
    QSqlQuery q = conexao().novaConsulta();
    if (!q.prepare(sql))
        throw ErroBanco(q.lastError(), sql);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    conexao().executar(q);
    // Only the first column of the first row is returned. A query with no rows gives a null
    // QVariant.
    return q.next() ? q.value(0) : QVariant();
}

void Retaguarda::feriados(const QList<std::pair<int, int>>& diasMeses)
{
    Conexao& c = conexao();
    Transacao tr(c);
    // The delete and every insert share one transaction, so a reader sees either the old set or
    // the new one.
    c.executar(QStringLiteral("DELETE FROM TAB_FERIADO"));
    const QString sql = QStringLiteral("INSERT INTO TAB_FERIADO (NUM_DIA, NUM_MES, DES_FERIADO) VALUES (?, ?, ?)");
    QSqlQuery q = c.novaConsulta();
    if (!q.prepare(sql))
        throw ErroBanco(q.lastError(), sql);
    for (const auto& [dia, mes] : diasMeses) {
        q.addBindValue(dia);
        q.addBindValue(mes);
        // The description is built from the numbers, for example "FERIADO 25/12" for day 25, month
        // 12.
        q.addBindValue(QStringLiteral("FERIADO %1/%2").arg(dia).arg(mes));
        c.executar(q);
    }
    tr.confirmar();
}

void Retaguarda::entidade(int codigo, const QVariant& diasCarencia)
{
    // Deleting first lets a test call this again with the same code. Each statement commits on its
    // own.
    executar(QStringLiteral("DELETE FROM TAB_ENTIDADE WHERE COD_ENTIDADE = ?"), {codigo});
    executar(QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, QTD_DIAS_CARENCIA) VALUES (?, ?, ?)"),
             {codigo, QStringLiteral("ENTIDADE %1").arg(codigo), diasCarencia});
}

std::unique_ptr<Retaguarda> ComRetaguarda::s_bo;
QString ComRetaguarda::s_erro;

void ComRetaguarda::SetUpTestSuite()
{
    if (!qEnvironmentVariableIsSet("FIREBIRD"))
        return;
    try {
        s_bo = std::make_unique<Retaguarda>();
    } catch (const std::exception& e) {
        // The error is kept rather than rethrown, so SetUp can report it in every test of the
        // suite.
        s_erro = QString::fromUtf8(e.what());
    }
}

void ComRetaguarda::TearDownTestSuite()
{
    s_bo.reset();
}

void ComRetaguarda::SetUp()
{
    DRAVO_EXIGE_FIREBIRD();
    // This runs after the FIREBIRD check, so a missing engine skips the test, while a failed
    // creation fails it with the stored reason.
    ASSERT_TRUE(s_bo) << "retaguarda de teste não criada: " << s_erro.toStdString();
}

}  // namespace dravo::teste
