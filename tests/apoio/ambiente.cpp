/*
 * Builds a disposable store for one test and takes it down again. The constructor takes the
 * MariaDB server from the environment, creates the point-of-sale databases and a Firebird
 * back-office file, opens three named test connections and writes VIZIR.XML to point at all of
 * them, in that order. The destructor closes and removes those connections, then drops the
 * databases and deletes the file unless manter was called. The seeding and query helpers go
 * through rodar, which prepares the statement, binds parameters by position and throws
 * std::runtime_error with the SQL and the driver's error text on any failure.
 */
#include "ambiente.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace dravo::teste {

IdentidadeMaquina maquina(const QString& ip, const QString& usuario)
{
    // The machine name is derived from the user, so two users given to this function give two
    // distinct identities.
    return {QStringLiteral("CAIXA-%1").arg(usuario), QStringLiteral("/opt/dravo/"), ip, usuario};
}

AmbienteLoja::AmbienteLoja(bool movimentoLegado)
{
    m_servidor = testdb::MariaDbServer::fromEnvironment();
    m_pos = testdb::createPosDatabases(m_servidor, QStringLiteral("svc"), movimentoLegado);
    m_fdb = testdb::uniqueTempPath(QStringLiteral("retaguarda.fdb"));
    testdb::createBackOfficeDatabase(m_fdb);
    // Each environment gets its own connection names, so its connections stay apart from those of
    // another environment in the same process.
    m_nomeBo = testdb::uniqueConnectionName(QStringLiteral("teste_bo"));
    m_nomeCtl = testdb::uniqueConnectionName(QStringLiteral("teste_ctl"));
    m_nomeMov = testdb::uniqueConnectionName(QStringLiteral("teste_mov"));
    testdb::FirebirdLocation local;
    local.path = m_fdb;
    testdb::openFirebird(local, m_nomeBo);
    testdb::openMariaDb(m_servidor, m_pos.controle, m_nomeCtl);
    testdb::openMariaDb(m_servidor, m_pos.movimento, m_nomeMov);
    // VIZIR.XML is written last because it refers to the file and databases created just above.
    gravarVizir(vizir());
}

void AmbienteLoja::manter()
{
    m_manter = true;
    // Without this the temporary folder, which holds VIZIR.XML and the ini, would be deleted along
    // with the object.
    m_dir.setAutoRemove(false);
}

void AmbienteLoja::fecharConexoes()
{
    for (const QString& nome : {m_nomeBo, m_nomeCtl, m_nomeMov}) {
        // Passing false only looks the connection up; a closed connection is not opened just to be
        // closed again.
        QSqlDatabase db = QSqlDatabase::database(nome, false);
        if (db.isOpen())
            db.close();
    }
}

AmbienteLoja::~AmbienteLoja()
{
    fecharConexoes();
    // The named connections are removed even when the store is kept, since the names belong to
    // this object only.
    for (const QString& nome : {m_nomeBo, m_nomeCtl, m_nomeMov})
        QSqlDatabase::removeDatabase(nome);
    if (m_manter)
        return;
    // Failures while dropping are swallowed, so a destructor running during a failed test does not
    // throw.
    try {
        testdb::dropPosDatabases(m_servidor, m_pos);
    } catch (...) {
    }
    QFile::remove(m_fdb);
}

QString AmbienteLoja::caminhoVizir() const { return QDir(m_dir.path()).filePath(QStringLiteral("VIZIR.XML")); }
QString AmbienteLoja::caminhoIni() const { return QDir(m_dir.path()).filePath(QStringLiteral("DRAVOVEXA.ini")); }

VizirRecord AmbienteLoja::vizir() const
{
    VizirRecord r;
    // These slots point the service at this environment's Firebird file and at its two MariaDB
    // databases, using the server's own account.
    r.definirValor(1, QStringLiteral("LOCALHOST"));
    r.definirValor(3, QStringLiteral("0"));
    r.definirValor(5, m_fdb);
    r.definirValor(13, QStringLiteral("SYSDBA"));
    r.definirValor(14, QStringLiteral("masterkey"));
    r.definirValor(44, QStringLiteral("%1:%2").arg(m_servidor.host).arg(m_servidor.port));
    r.definirValor(45, m_pos.movimento);
    r.definirValor(46, QStringLiteral("1"));
    r.definirValor(47, m_servidor.user);
    r.definirValor(48, m_servidor.password);
    r.definirValor(61, m_pos.controle);
    r.definirValor(63, m_servidor.user);
    r.definirValor(64, m_servidor.password);
    return r;
}

void AmbienteLoja::gravarVizir(const VizirRecord& r) const
{
    QString erro;
    if (!r.gravar(caminhoVizir(), &erro))
        throw std::runtime_error(erro.toStdString());
}

void AmbienteLoja::semearLoja(int codLoja, const QString& cnpj, bool ativa, int nroloja)
{
    executar(ctl(), QStringLiteral("INSERT INTO pf_loja (nroloja, cgc, razao, nome_fantasia, versao) VALUES (?, ?, ?, ?, 5000)"),
             {nroloja, cnpj, QStringLiteral("Loja %1 Ltda").arg(nroloja), QStringLiteral("Loja %1").arg(nroloja)});
    executar(bo(), QStringLiteral("INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, DES_FANTASIA, NUM_CGC, FLG_DESATIVADA) "
                                  "VALUES (?, ?, ?, ?, ?)"),
             {codLoja, QStringLiteral("LOJA %1").arg(codLoja), QStringLiteral("Loja %1").arg(codLoja), cnpj,
              ativa ? QStringLiteral("N") : QStringLiteral("S")});
    // The company parameter row and cash customer 900 are added only once, so a second store
    // seeded in the same environment adds only its own rows.
    if (contar(bo(), QStringLiteral("SELECT COUNT(*) FROM TAB_PARAMETRO_EMPRESA")) == 0) {
        executar(bo(), QStringLiteral("INSERT INTO TAB_PARAMETRO_EMPRESA (COD_PARCEIRO) VALUES (900)"));
        executar(bo(), QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (900, 'CONSUMIDOR', '')"));
    }
}

OpcoesServico AmbienteLoja::opcoes(const IdentidadeMaquina& m) const
{
    OpcoesServico o;
    o.caminhoVizir = caminhoVizir();
    o.caminhoIni = caminhoIni();
    o.sufixoConexao = QStringLiteral("-teste");
    o.maquina = m;
    return o;
}

QSqlDatabase AmbienteLoja::bo() { return QSqlDatabase::database(m_nomeBo); }
QSqlDatabase AmbienteLoja::ctl() { return QSqlDatabase::database(m_nomeCtl); }
QSqlDatabase AmbienteLoja::mov() { return QSqlDatabase::database(m_nomeMov); }

namespace {
QSqlQuery rodar(QSqlDatabase db, const QString& sql, const QVariantList& params)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
    for (const QVariant& p : params)
        q.addBindValue(p);
    // The returned query sits before its first row; valor moves it with next().
    if (!q.exec())
        throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
    return q;
}
}  // namespace

QVariant AmbienteLoja::valor(QSqlDatabase db, const QString& sql, const QVariantList& params)
{
    QSqlQuery q = rodar(db, sql, params);
    // When no row comes back the result is a null QVariant, which contar turns into 0 through
    // toInt.
    return q.next() ? q.value(0) : QVariant();
}

void AmbienteLoja::retirada(const QDate& data, int numero, const QString& nrocupom, const QString& operador,
                            const QList<std::pair<int, double>>& linhas, bool lida, const QVariant& hora, int nroloja)
{
    // The terminal is always '001'. The header row carries the time and receipt number; the
    // amounts go into itemRetirada below.
    executar(mov(), QStringLiteral("INSERT INTO retiradas (nroloja, Pdv, dataproc, NroRetirada, Operador, HoraMinSeg, "
                                   "nrocupom) VALUES (?, '001', ?, ?, ?, ?, ?)"),
             {nroloja, data, numero, operador, hora, nrocupom});
    for (const auto& [forma, valor] : linhas)
        executar(mov(), QStringLiteral("INSERT INTO itemRetirada (nroloja, lvretaguarda, Pdv, DataProc, NroRetirada, "
                                       "CodFpagto, Valor) VALUES (?, ?, '001', ?, ?, ?, ?)"),
                 {nroloja, lida ? 1 : 0, data, numero, forma, valor});
}

void AmbienteLoja::executar(QSqlDatabase db, const QString& sql, const QVariantList& params)
{
    rodar(db, sql, params);
}

int AmbienteLoja::contar(QSqlDatabase db, const QString& sql, const QVariantList& params)
{
    return valor(db, sql, params).toInt();
}

}  // namespace dravo::teste
