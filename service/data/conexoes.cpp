/*
 * Builds and opens the service's connections from the configuration record. A shared atomic
 * counter gives each Conexao a name no other connection in the process has. EnderecoServidor::ler
 * splits a server field into host and port. ParametrosRetaguarda::montar turns the back-office
 * kind BD into a Qt driver and its connection text, and aplicar sets these on the database object.
 * Each ConectaBD closes its connection, reconfigures it and opens it again. A failure leaves the
 * driver's text in vErro or vErroFrente rather than throwing.
 */
#include "conexoes.h"

#include "erros.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <atomic>

namespace dravo {

namespace {
std::atomic<int> gNumeroConexao{0};

QString nomeUnico(const QString& base, const QString& sufixo)
{
    // The counter is incremented before use, so the first name built from base "QAR_GST" with an
    // empty suffix is "QAR_GST#1". Being atomic, two threads building names at once never get the
    // same number.
    return QStringLiteral("%1#%2%3").arg(base).arg(++gNumeroConexao).arg(sufixo);
}
}  // namespace

EnderecoServidor EnderecoServidor::ler(const QString& campo)
{
    EnderecoServidor e;
    e.host = campo.trimmed();
    // The greedy first group makes the split happen at the last separator before the final 1 to 5
    // digits. "srv:3050" and "srv/3050" both give host "srv" and port 3050. "srv" does not match,
    // so the port stays -1.
    static const QRegularExpression comPorta(QStringLiteral("^(.+)[:/,](\\d{1,5})$"));
    const auto m = comPorta.match(e.host);
    // A host part that still holds ':' is not split. "a:b:3050" stays whole as the host, with port
    // -1.
    if (m.hasMatch() && !m.captured(1).contains(QLatin1Char(':'))) {
        e.host = m.captured(1);
        e.porta = m.captured(2).toInt();
    }
    return e;
}

ParametrosRetaguarda ParametrosRetaguarda::montar(const ConfiguracaoServico& cfg,
                                                  const QString& charsetFirebird)
{
    ParametrosRetaguarda p;
    const int bd = cfg.BD();
    const QString servidor = cfg.campo(1);
    const QString banco = cfg.campo(5);
    // Only a field equal to LOCALHOST as a whole counts as local; "localhost:3050" is remote.
    const bool local = servidor.compare(QLatin1String("LOCALHOST"), Qt::CaseInsensitive) == 0;
    p.usuario = cfg.campo(13);
    p.senha = cfg.campo(14);
    const EnderecoServidor end = EnderecoServidor::ler(servidor);

    switch (bd) {
    case BdFirebird:
    case BdInterbase: {
        p.driver = QStringLiteral("QIBASE");
        if (local) {
            // A local path opens the database through the embedded engine.
            p.databaseName = banco;
        } else {
            // Firebird wants "host/port:database". Server "srv:3050" with database "/d/x.fdb"
            // gives "srv/3050:/d/x.fdb". Without a port the field is used as written.
            const QString host = end.porta > 0 ? QStringLiteral("%1/%2").arg(end.host).arg(end.porta) : servidor;
            p.databaseName = host + QLatin1Char(':') + banco;
        }
        p.opcoes = QStringLiteral("ISC_DPB_LC_CTYPE=%1").arg(charsetFirebird);
        break;
    }
    case BdSqlServer: {
        p.driver = QStringLiteral("QODBC");
        // The driver field names the ODBC driver here (a Windows library name is no use).
        QString odbc = cfg.campo(6).trimmed();
        if (odbc.isEmpty() || odbc.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
            odbc = QStringLiteral("ODBC Driver 18 for SQL Server");
        p.hostName = servidor;
        // SQL Server takes the port after a comma: "srv:1433" becomes SERVER=srv,1433 in the ODBC
        // connection text.
        const QString server = end.porta > 0 ? QStringLiteral("%1,%2").arg(end.host).arg(end.porta) : servidor;
        p.databaseName = QStringLiteral("DRIVER={%1};SERVER=%2;DATABASE=%3;").arg(odbc, server, banco);
        p.opcoes = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=300;SQL_ATTR_CONNECTION_TIMEOUT=300");
        break;
    }
    case BdOracle:
        p.driver = QStringLiteral("QOCI");
        if (local) {
            p.databaseName = banco;
        } else {
            // Oracle remote takes host and port as separate settings. Local leaves hostName empty
            // and the port at -1.
            p.hostName = end.host;
            p.porta = end.porta;
            p.databaseName = banco;
        }
        break;
    default:
        break;  // no driver: opening fails
    }
    return p;
}

void ParametrosRetaguarda::aplicar(QSqlDatabase& db) const
{
    // Every field is set, empty ones included, so nothing from an earlier configuration stays on
    // the object.
    db.setDatabaseName(databaseName);
    db.setHostName(hostName);
    db.setPort(porta);
    db.setUserName(usuario);
    db.setPassword(senha);
    db.setConnectOptions(opcoes);
}

ConexaoRetaguarda::ConexaoRetaguarda(const QString& sufixoNome)
    : m_gst(std::make_unique<Conexao>(nomeUnico(QStringLiteral("QAR_GST"), sufixoNome), QStringLiteral("QIBASE")))
{
}

bool ConexaoRetaguarda::ConectaBD(int tipo, const ConfiguracaoServico& cfg)
{
    // These shared values are read before the tipo check, so they are refreshed even when the call
    // answers false.
    StatusCli = cfg.campoInteiro(19, 1);
    CodStPdv = cfg.campoInteiro(21, 1);
    CrPadrao = cfg.campoReal(20, 300.0);
    TipoProcDravo = cfg.campo(75) == QLatin1String("1") ? 1 : 0;
    m_dialeto = Dialeto(cfg.BD());
    if (tipo != 0)
        return false;

    // The close comes before any parameter changes; an open transaction is rolled back by fechar.
    m_gst->fechar();
    const ParametrosRetaguarda p = ParametrosRetaguarda::montar(cfg, charsetFirebird);

    // This refusal comes before the driver checks and throws only after the message callback, when
    // one is set, has been called.
    if (cfg.campo(6).toLower().contains(QLatin1String("dbexpint.dll"))) {
        if (aoMensagem)
            aoMensagem(QStringLiteral("Parâmetro LIBNAME_GST refere-se a dbexpint.dll que está em desuso a partir desta versão.\r"
                                      "Favor, contactar o administrador do sistema."));
        throw ErroAbortado();
    }

    if (p.driver.isEmpty()) {
        vErro = QStringLiteral("Tipo de banco de dados %1 não suportado (CAMPO_03).").arg(cfg.campo(3));
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(p.driver)) {
        vErro = QStringLiteral("Driver %1 não disponível nesta instalação.").arg(p.driver);
        return false;
    }
    // The swap must come before aplicar: the parameters belong to the new database object, and
    // applying them first would leave them on the old one.
    m_gst->trocarDriver(p.driver);
    p.aplicar(m_gst->db());

    QString erro;
    if (!m_gst->abrir(&erro)) {
        vErro = erro;
        return m_gst->aberta();
    }
    // A failure of the Oracle context call only sets vErro; the connection still counts as open.
    if (m_dialeto.oracle()) {
        try {
            m_gst->executar(QStringLiteral("begin SET_USUARIO.set_value_in_context('ONLINE'); end;"));
        } catch (const ErroDravo& e) {
            vErro = e.mensagem();
        }
    }
    return m_gst->aberta();
}

ConexaoFrente::ConexaoFrente(const QString& sufixoNome)
    : m_vexa(std::make_unique<Conexao>(nomeUnico(QStringLiteral("MySQLVexa"), sufixoNome), QStringLiteral("QMYSQL"))),
      m_controle(std::make_unique<Conexao>(nomeUnico(QStringLiteral("MySQLVexaControle"), sufixoNome), QStringLiteral("QMYSQL")))
{
}

void ConexaoFrente::configurar(Conexao& c, const QString& host, const QString& banco,
                               const QString& usuario, const QString& senha)
{
    // The host is split the same way as the back office's, so "host:3306" gives port 3306, and a
    // bare host keeps the driver's default.
    const EnderecoServidor end = EnderecoServidor::ler(host);
    QSqlDatabase& db = c.db();
    db.setHostName(end.host);
    db.setPort(end.porta);
    db.setDatabaseName(banco);
    db.setUserName(usuario);
    db.setPassword(senha);
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=300"));
}

bool ConexaoFrente::ConectaBD(const ConfiguracaoServico& cfg)
{
    QString erro;
    // The movement connection is opened first; when it fails, the control connection is left as it
    // was.
    m_vexa->fechar();
    configurar(*m_vexa, cfg.campo(44), cfg.campo(45), cfg.campo(47), cfg.campo(48));
    if (!m_vexa->abrir(&erro)) {
        vErroFrente = erro;
        return false;
    }
    m_controle->fechar();
    // Same server field as the movement connection, but its own database, user and password
    // fields.
    configurar(*m_controle, cfg.campo(44), cfg.campo(61), cfg.campo(63), cfg.campo(64));
    // Both are needed: the store itself is read through the control database.
    if (!m_controle->abrir(&erro)) {
        vErroFrente = erro;
        return false;
    }
    // The answer is the movement connection's state, even though both connections had to open.
    return m_vexa->aberta();
}

}  // namespace dravo
