/*
 * Turns the record read from the configuration into connection parameters for each kind of
 * database, then opens the viewer's three connections with them. DadosConexao::ler pulls the
 * fields out of the record. parametrosFrente and parametrosGestao map a kind number to a driver
 * and its settings, sharing the Firebird and Oracle builders. abrirConexao resets a Conexao to
 * that driver and opens it. Conexoes owns the connections, remembers the kinds requested and the
 * back office's dialect, and PR_ConectaBancos runs both connect steps and joins their error texts.
 */
#include "conexoes_quadrivo.h"


#include <QSqlDatabase>

#include <atomic>

namespace dravo::quadrivo {

namespace {

// Shared by every Conexoes object; the atomic increment gives each call its own number even across
// threads.
std::atomic<int> gNumero{0};

// Example: the first Conexoes gets QuadrivoFrente#1, QuadrivoFrente2#2 and QuadrivoGestao#3, and a
// second one gets #4 to #6, so their connection names do not collide.
QString nomeUnico(const QString& base)
{
    return QStringLiteral("Quadrivo%1#%2").arg(base).arg(++gNumero);
}

// Case and surrounding spaces are ignored, so " localhost " counts as local.
bool servidorLocal(const QString& servidor)
{
    return servidor.trimmed().compare(QLatin1String("LOCALHOST"), Qt::CaseInsensitive) == 0;
}

// Blank or non-numeric text gives -1, which no kind uses, so that side gets no driver: " 2 " gives
// 2, "" gives -1.
int inteiro(const VizirRecord& r, int campo)
{
    bool ok = false;
    const int v = r.valor(campo).trimmed().toInt(&ok);
    return ok ? v : -1;
}

// A Firebird database: through the embedded engine when the server is LOCALHOST (a local
// path), else "host[/port]:database" on that server.
ParametrosBanco firebird(const QString& servidor, const QString& banco)
{
    ParametrosBanco p;
    p.driver = QStringLiteral("QIBASE");
    if (servidorLocal(servidor)) {
        p.databaseName = banco;
    } else {
        const EnderecoServidor end = EnderecoServidor::ler(servidor);
        // Example: host srv, port 3050 and database C:\d.fdb give "srv/3050:C:\d.fdb"; with no
        // port the trimmed server text is used as written.
        const QString host = end.porta > 0 ? QStringLiteral("%1/%2").arg(end.host).arg(end.porta) : servidor.trimmed();
        p.databaseName = host + QLatin1Char(':') + banco;
    }
    p.opcoes = QStringLiteral("ISC_DPB_LC_CTYPE=UTF8");
    return p;
}

ParametrosBanco oracle(const QString& servidor, const QString& banco)
{
    ParametrosBanco p;
    p.driver = QStringLiteral("QOCI");
    p.databaseName = banco;
    // A local Oracle server sets no host or port, leaving only the database name for the driver.
    if (!servidorLocal(servidor)) {
        const EnderecoServidor end = EnderecoServidor::ler(servidor);
        p.hostName = end.host;
        p.porta = end.porta;
    }
    return p;
}

}  // namespace

DadosConexao DadosConexao::ler(const VizirRecord& r)
{
    DadosConexao d;
    d.bdGestao = inteiro(r, 3);
    d.servidorGestao = r.valor(1);
    d.bancoGestao = r.valor(5);
    d.usuarioGestao = r.valor(8);
    d.senhaGestao = r.valor(9);
    d.bdFrente = inteiro(r, 46);
    d.servidorFrente = r.valor(44);
    d.bancoFrente = r.valor(45);
    d.usuarioFrente = r.valor(47);
    d.senhaFrente = r.valor(48);
    d.servidorFrente2 = r.valor(60);
    d.bancoFrente2 = r.valor(61);
    d.usuarioFrente2 = r.valor(63);
    d.senhaFrente2 = r.valor(64);
    return d;
}

ParametrosBanco parametrosFrente(int bd, const QString& servidor, const QString& banco, const QString& usuario,
                                 const QString& senha)
{
    ParametrosBanco p;
    switch (bd) {
    case FrenteMySql: {
        const EnderecoServidor end = EnderecoServidor::ler(servidor);
        p.driver = QStringLiteral("QMYSQL");
        p.hostName = end.host;
        p.porta = end.porta;
        p.databaseName = banco;
        // A viewer that cannot reach its server says so in half a minute.
        p.opcoes = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=30");
        break;
    }
    case FrenteFirebird:
        p = firebird(servidor, banco);
        break;
    case FrenteSqlServer: {
        const EnderecoServidor end = EnderecoServidor::ler(servidor);
        // SQL Server goes through ODBC with the address inside the connection string: host srv and
        // port 1433 give SERVER=srv,1433, and with no port only the host.
        const QString server = end.porta > 0 ? QStringLiteral("%1,%2").arg(end.host).arg(end.porta) : end.host;
        p.driver = QStringLiteral("QODBC");
        p.hostName = end.host;
        p.databaseName =
            QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};SERVER=%1;DATABASE=%2;").arg(server, banco);
        p.opcoes = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=30");
        break;
    }
    case FrenteOracle:
        p = oracle(servidor, banco);
        break;
    default:
        return p;  // no driver: the connection fails
    }
    // User and password are set only for a known kind; the default case has already returned.
    p.usuario = usuario;
    p.senha = senha;
    return p;
}

ParametrosBanco parametrosGestao(int bd, const QString& servidor, const QString& banco, const QString& usuario,
                                 const QString& senha)
{
    ParametrosBanco p;
    if (bd == BdFirebird)
        p = firebird(servidor, banco);
    else if (bd == BdOracle)
        p = oracle(servidor, banco);
    else
        return p;  // the viewer knows no other back office
    p.usuario = usuario;
    p.senha = senha;
    return p;
}

bool abrirConexao(Conexao& c, const ParametrosBanco& p, QString* erro)
{
    // Closing first means a failed attempt leaves the connection closed, not still open on its
    // previous database.
    c.fechar();
    if (p.driver.isEmpty()) {
        *erro = QStringLiteral("Nenhum driver configurado para este tipo de banco de dados.");
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(p.driver)) {
        *erro = QStringLiteral("Driver %1 não disponível nesta instalação.").arg(p.driver);
        return false;
    }
    c.trocarDriver(p.driver);
    p.aplicar(c.db());
    // Amounts arrive as floating point (the statements cast them), never truncated.
    c.db().setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    return c.abrir(erro);
}

// These drivers are only starting values; abrirConexao switches each connection to the driver its
// parameters name.
Conexoes::Conexoes()
    : ConexaoFrente(std::make_unique<Conexao>(nomeUnico(QStringLiteral("Frente")), QStringLiteral("QMYSQL"))),
      ConexaoFrente2(std::make_unique<Conexao>(nomeUnico(QStringLiteral("Frente2")), QStringLiteral("QMYSQL"))),
      ConexaoGestao(std::make_unique<Conexao>(nomeUnico(QStringLiteral("Gestao")), QStringLiteral("QIBASE")))
{
}

Conexoes::~Conexoes() = default;

QString Conexoes::FN_ConectaBDFrente(int pBD, const QString& pBanco, const QString& pUser, const QString& pSenha,
                                     const QString& pServer, const QString& pBanco2, const QString& pUser2,
                                     const QString& pSenha2, const QString& pServer2)
{
    // The kind is stored before opening, so BDFrente holds the last request even when the
    // connection fails.
    BDFrente = pBD;
    QString erro;
    if (!abrirConexao(*ConexaoFrente, parametrosFrente(pBD, pServer, pBanco, pUser, pSenha), &erro))
        return kErroFrente + erro;
    // The control database is tried only after the point of sale opened, and with the same kind;
    // erro is reused and holds the failing connection's text.
    if (!abrirConexao(*ConexaoFrente2, parametrosFrente(pBD, pServer2, pBanco2, pUser2, pSenha2), &erro))
        return kErroFrente + erro;
    return {};
}

QString Conexoes::FN_ConectaBDGestao(int pBD, const QString& pBanco, const QString& pUser, const QString& pSenha,
                                     const QString& pServer)
{
    BDGestao = pBD;
    // Only kind 3 selects the Oracle dialect; every other value, unknown ones included, gets
    // Firebird's.
    m_dialetoGestao = Dialeto(pBD == BdOracle ? BdOracle : BdFirebird);
    QString erro;
    if (!abrirConexao(*ConexaoGestao, parametrosGestao(pBD, pServer, pBanco, pUser, pSenha), &erro))
        return kErroGestao + erro;
    return {};
}

QString Conexoes::PR_ConectaBancos(const VizirRecord& registro)
{
    const DadosConexao d = DadosConexao::ler(registro);
    QString texto = FN_ConectaBDFrente(d.bdFrente, d.bancoFrente, d.usuarioFrente, d.senhaFrente, d.servidorFrente,
                                       d.bancoFrente2, d.usuarioFrente2, d.senhaFrente2, d.servidorFrente2);
    // The back office is connected even when the point of sale failed, so both texts can appear
    // together in the answer.
    texto += FN_ConectaBDGestao(d.bdGestao, d.bancoGestao, d.usuarioGestao, d.senhaGestao, d.servidorGestao);
    return texto;
}

}  // namespace dravo::quadrivo
