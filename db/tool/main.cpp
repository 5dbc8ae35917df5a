// dravo-db: creates the point-of-sale databases (MariaDB) or the back-office database
// (embedded Firebird file or a database of a Firebird server) with their schema and, on
// request, the demonstration data; opens a store's day in the back office.
//
//   dravo-db pos --host H --port P --user U --movimento DB --controle DB [--demo] [--recriar]
//   dravo-db retaguarda BANCO [--user U] [--demo] [--cnpj CNPJ] [--recriar]
//   dravo-db abrir-dia BANCO --loja N [--data dd/MM/yyyy] [--user U] [--ini DRAVOVEXA.ini]
//   dravo-db resumo BANCO [--user U]
//
// BANCO is a file of the embedded engine or a server's database ("host:port/path",
// "host/port:path", "host:path" on port 3050). Passwords come from the environment
// variable DRAVO_DB_PASSWORD, never from the command line.

#include "common/advanced_settings.h"
#include "common/cipher.h"
#include "db/loader/testdb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <tuple>

namespace {

using namespace dravo::testdb;

// Exit codes: 0 for success, 1 for any std::exception raised while running, and 2 for wrong usage,
// which also prints kUso.
constexpr int kSucesso = 0;
constexpr int kErroExecucao = 1;
constexpr int kErroUso = 2;

// Printed to stderr after every usage error and when no command is given, and to stdout for --help
// or -h.
const char* const kUso =
    "Uso:\n"
    "  dravo-db pos --host SERVIDOR --port PORTA --user USUARIO --movimento BANCO --controle BANCO\n"
    "               [--demo] [--recriar]\n"
    "      Cria no MariaDB os bancos de movimento e de controle do frente de caixa.\n"
    "      A senha vem da variável de ambiente DRAVO_DB_PASSWORD.\n"
    "  dravo-db retaguarda BANCO [--user USUARIO] [--demo] [--cnpj CNPJ] [--recriar]\n"
    "      Cria o banco Firebird da retaguarda.\n"
    "  dravo-db abrir-dia BANCO --loja N [--data dd/MM/aaaa] [--user USUARIO] [--ini DRAVOVEXA.ini]\n"
    "      Abre o dia da loja na retaguarda (às 07:00:00; sem --data, hoje): o serviço retém os\n"
    "      cupons de datas posteriores ao último dia aberto.\n"
    "  dravo-db resumo BANCO [--user USUARIO]\n"
    "      Mostra o que a retaguarda recebeu, por dia e PDV: vendas (itens), pagamentos por tipo e\n"
    "      finalizadora, recebíveis, movimento de caixa e a conferência entre eles; depois os cupons\n"
    "      cancelados e o estoque movido.\n"
    "\n"
    "  BANCO       arquivo .fdb (motor embutido) ou banco num servidor Firebird:\n"
    "              SERVIDOR:PORTA/CAMINHO, SERVIDOR/PORTA:CAMINHO ou SERVIDOR:CAMINHO (porta 3050);\n"
    "              no servidor, o usuário é o de --user (padrão SYSDBA) e a senha vem de DRAVO_DB_PASSWORD\n"
    "  --demo      carrega os dados de demonstração (com --cnpj, a loja usa esse CNPJ)\n"
    "  --recriar   apaga os bancos (ou o arquivo) que já existirem com esses nomes\n"
    "  --ini       lê a chave da cifra da abertura do dia ([Avancado] ChaveCifra2) desse arquivo\n";

// The text goes through toLocal8Bit, the encoding of the system locale, and always ends with a
// newline.
void escrever(FILE* saida, const QString& texto)
{
    std::fputs(texto.toLocal8Bit().constData(), saida);
    std::fputc('\n', saida);
}

// A type of its own lets main tell usage errors (exit 2 plus the usage text) from runtime failures
// (exit 1). Because it derives from std::runtime_error, main must catch it first.
class ErroUso : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Options "--nome valor" and flags "--nome", plus positional arguments.
struct Argumentos {
    // Option name without the leading "--", mapped to its value. A repeated option keeps its last
    // value, because QMap::insert replaces.
    QMap<QString, QString> opcoes;
    // Flags in the order given; a repeated flag appears more than once.
    QStringList flags;
    // Every argument not starting with "--", including "-h" or a lone "-".
    QStringList posicionais;
};

// One pass over args. A "--name" listed in comValor takes the next argument as its value, one in
// semValor becomes a flag, and any other throws ErroUso. "--name=value" is not split, so it is an
// unknown option. For example, "a.fdb --user X --demo" gives posicionais [a.fdb], opcoes {user: X}
// and flags [demo].
Argumentos lerArgumentos(const QStringList& args, const QStringList& comValor, const QStringList& semValor)
{
    Argumentos a;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (!arg.startsWith(QLatin1String("--"))) {
            a.posicionais << arg;
            continue;
        }
        const QString nome = arg.mid(2);
        // --password and --senha are refused even when a command does not list them, so no
        // password is ever taken from the command line.
        if (nome == QLatin1String("password") || nome == QLatin1String("senha"))
            throw ErroUso("A senha não é aceita na linha de comando; use a variável de ambiente DRAVO_DB_PASSWORD.");
        if (comValor.contains(nome)) {
            // A next argument starting with "--" counts as a missing value, so "--user --demo"
            // throws instead of setting the user to "--demo". A value such as "-x" is accepted.
            if (i + 1 >= args.size() || args.at(i + 1).startsWith(QLatin1String("--")))
                throw ErroUso(QStringLiteral("A opção --%1 precisa de um valor.").arg(nome).toStdString());
            a.opcoes.insert(nome, args.at(++i));
        } else if (semValor.contains(nome)) {
            a.flags << nome;
        } else {
            throw ErroUso(QStringLiteral("Opção desconhecida: %1").arg(arg).toStdString());
        }
    }
    return a;
}

QString obrigatoria(const Argumentos& a, const QString& nome)
{
    // The value is trimmed, so an option given only spaces counts as missing.
    const QString valor = a.opcoes.value(nome).trimmed();
    if (valor.isEmpty())
        throw ErroUso(QStringLiteral("Falta a opção obrigatória --%1.").arg(nome).toStdString());
    return valor;
}

// CNPJ with its two check digits (digits only, 14 of them); empty when invalid.
QString cnpjValido(const QString& informado)
{
    // Digits are collected and '.', '/' and '-' are skipped; any other character, letters and
    // spaces included, makes the whole value invalid.
    QString digitos;
    for (const QChar c : informado) {
        if (c.isDigit())
            digitos.append(c);
        else if (c != QLatin1Char('.') && c != QLatin1Char('/') && c != QLatin1Char('-'))
            return {};
    }
    // A number made of one repeated digit is refused before the check digits are computed.
    if (digitos.size() != 14 || digitos == QString(14, digitos.at(0)))
        return {};
    // Weights over the first tamanho digits start at tamanho minus 7, fall to 2, then restart at
    // 9. For 12 digits that is 5,4,3,2,9,8,...,2; for 13 it is 6,5,...,2,9,...,2. A remainder of 0
    // or 1 gives 0. Otherwise the digit is 11 minus the remainder: a sum of 293 leaves 7 and gives
    // digit 4.
    auto digito = [&](int tamanho) {
        int soma = 0;
        int peso = tamanho - 7;
        for (int i = 0; i < tamanho; ++i) {
            soma += digitos.at(i).digitValue() * peso;
            peso = peso == 2 ? 9 : peso - 1;
        }
        const int resto = soma % 11;
        return resto < 2 ? 0 : 11 - resto;
    };
    // The first check digit is verified over 12 digits, and the second over 13, which include the
    // first.
    if (digito(12) != digitos.at(12).digitValue() || digito(13) != digitos.at(13).digitValue())
        return {};
    // Returns the 14 digits without punctuation, as they are written to TAB_LOJA.
    return digitos;
}

// No positional argument is allowed. Host, port, user and both database names are required. The
// password comes only from DRAVO_DB_PASSWORD and may be empty here. The current movement schema is
// always used (legacyMovement false), and --recriar maps to dropExisting.
int comandoPos(const QStringList& args)
{
    const Argumentos a = lerArgumentos(
        args, {QStringLiteral("host"), QStringLiteral("port"), QStringLiteral("user"), QStringLiteral("movimento"),
               QStringLiteral("controle")},
        {QStringLiteral("demo"), QStringLiteral("recriar")});
    if (!a.posicionais.isEmpty())
        throw ErroUso(QStringLiteral("Argumento inesperado: %1").arg(a.posicionais.first()).toStdString());

    MariaDbServer servidor;
    servidor.host = obrigatoria(a, QStringLiteral("host"));
    bool ok = false;
    servidor.port = obrigatoria(a, QStringLiteral("port")).toInt(&ok);
    // toInt fails on text that is not a number. A port of 0 or above 65535 is refused as well.
    if (!ok || servidor.port <= 0 || servidor.port > 65535)
        throw ErroUso(QStringLiteral("Porta inválida: %1").arg(a.opcoes.value(QStringLiteral("port"))).toStdString());
    servidor.user = obrigatoria(a, QStringLiteral("user"));
    servidor.password = qEnvironmentVariable("DRAVO_DB_PASSWORD");
    const PosDatabases bancos{obrigatoria(a, QStringLiteral("movimento")), obrigatoria(a, QStringLiteral("controle"))};

    // Demo data, if asked for, loads only after both schemas are in place; a failure in either
    // step ends the command with exit 1.
    createPosDatabasesNamed(servidor, bancos, false, a.flags.contains(QStringLiteral("recriar")));
    if (a.flags.contains(QStringLiteral("demo")))
        loadPosDemo(servidor, bancos);
    escrever(stdout, QStringLiteral("Bancos do frente de caixa criados em %1:%2: movimento \"%3\", controle \"%4\"%5.")
                         .arg(servidor.host)
                         .arg(servidor.port)
                         .arg(bancos.movimento, bancos.controle,
                              a.flags.contains(QStringLiteral("demo")) ? QStringLiteral(", com dados de demonstração")
                                                                       : QString()));
    return kSucesso;
}

// Runs an already prepared and bound query. o_que completes the phrase "Falha ao ..." in the error
// message.
void executar(QSqlQuery& q, const QString& o_que)
{
    if (!q.exec())
        throw std::runtime_error(QStringLiteral("Falha ao %1: %2 %3")
                                     .arg(o_que, q.lastError().databaseText(), q.lastError().driverText())
                                     .toStdString());
}

// The port used when BANCO names a server as "host:path" without a port.
constexpr int kPortaFirebirdPadrao = 3050;

// A back-office database named on the command line: a file of the embedded engine, or
// a database of a Firebird server ("host:port/path", "host/port:path", "host:path").
struct Banco {
    FirebirdLocation local;
    // Any non-empty host means a server database; an empty host means a file of the embedded
    // engine.
    bool servidor() const { return !local.host.isEmpty(); }
    // The connection string, used only in messages.
    QString nome() const { return local.connectionString(); }
};

// Exactly one positional argument is required; otherwise faltando becomes the usage error. BANCO
// is tried as "host/port:path", then "host:port/path", then "host:path"; anything else is a local
// file. The host part may not contain '/', ':' or a backslash.
Banco lerBanco(const Argumentos& a, const char* faltando)
{
    if (a.posicionais.size() != 1)
        throw ErroUso(faltando);
    const QString texto = a.posicionais.first();
    static const QRegularExpression barraPorta(QStringLiteral("^([^/:\\\\]+)/(\\d+):(.*)$"));
    static const QRegularExpression portaBarra(QStringLiteral("^([^/:\\\\]+):(\\d+)(/.*)$"));
    static const QRegularExpression semPorta(QStringLiteral("^([^/:\\\\]+):(.*)$"));
    Banco b;
    QString porta;
    QRegularExpressionMatch m;
    // portaBarra must be tried before semPorta. Otherwise "srv:3051/db.fdb" would read as port
    // 3050 and path "3051/db.fdb". Both patterns keep host, port and path in captures 1, 2 and 3,
    // so one branch serves both. "srv/3051:/d/r.fdb" and "srv:3051/d/r.fdb" both give host srv,
    // port 3051 and path "/d/r.fdb".
    if ((m = barraPorta.match(texto)).hasMatch() || (m = portaBarra.match(texto)).hasMatch()) {
        porta = m.captured(2);
        b.local.path = m.captured(3);
    } else if ((m = semPorta.match(texto)).hasMatch()) {
        porta = QString::number(kPortaFirebirdPadrao);
        b.local.path = m.captured(2);
    } else {
        // For a local file, --user is an error instead of being ignored. The user and password
        // stay at the FirebirdLocation defaults.
        if (a.opcoes.contains(QStringLiteral("user")))
            throw ErroUso("A opção --user só vale para um banco num servidor Firebird (SERVIDOR:PORTA/CAMINHO).");
        // A relative file name is resolved against the current directory.
        b.local.path = QFileInfo(texto).absoluteFilePath();
        return b;
    }
    // The host is trimmed, so a host of only spaces ends up empty and is refused below.
    b.local.host = m.captured(1).trimmed();
    bool ok = false;
    b.local.port = porta.toInt(&ok);
    if (!ok || b.local.port <= 0 || b.local.port > 65535)
        throw ErroUso(QStringLiteral("Porta inválida: %1").arg(porta).toStdString());
    // A path that is empty or only digits is refused, as in "srv:" or "srv:3051", which semPorta
    // would otherwise take as a path with the default port.
    static const QRegularExpression soDigitos(QStringLiteral("^\\d*$"));
    if (b.local.host.isEmpty() || soDigitos.match(b.local.path).hasMatch())
        throw ErroUso(QStringLiteral("Banco inválido: %1 (use SERVIDOR:PORTA/CAMINHO, SERVIDOR/PORTA:CAMINHO ou "
                                     "SERVIDOR:CAMINHO).")
                          .arg(texto)
                          .toStdString());
    // The user defaults to SYSDBA. A server database requires a non-empty password, read only from
    // the environment.
    b.local.user = a.opcoes.value(QStringLiteral("user"), QStringLiteral("SYSDBA"));
    b.local.password = qEnvironmentVariable("DRAVO_DB_PASSWORD");
    if (b.local.password.isEmpty())
        throw ErroUso("Defina a senha do servidor Firebird na variável de ambiente DRAVO_DB_PASSWORD.");
    return b;
}

// A back office that must already exist: for a file, a missing one is refused here
// (the embedded engine would report it less plainly).
ScopedConnection abrirBanco(const Banco& banco)
{
    // Only a local file is checked here. A missing server database surfaces from openFirebird
    // itself.
    if (!banco.servidor() && !QFileInfo::exists(banco.local.path))
        throw std::runtime_error(QStringLiteral("O arquivo %1 não existe.").arg(banco.local.path).toStdString());
    // ScopedConnection cannot be copied, so this return relies on C++17 guaranteed elision of the
    // prvalue. Callers must initialise a ScopedConnection directly from the call, as done here.
    return ScopedConnection(openFirebird(banco.local, uniqueConnectionName(QStringLiteral("dravo_db"))));
}

QString textoAbertura(const QDate& dia)
{
    // For example, 5 March 2025 gives "05/03/2025 07:00:00"; the hour is always 07:00:00.
    return dia.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 07:00:00");
}

// Writes the day opening (07:00 of dia) of one store, or of every store, kept scrambled
// with the variant-2 key in force, as the service reads it; answers how many stores
// got it.
int gravarAberturaDia(QSqlDatabase& db, const QDate& dia, std::optional<int> loja)
{
    QSqlQuery q(db);
    // With a store, only that row of TAB_LOJA is updated; without one, every row is.
    q.prepare(loja ? QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = ? WHERE COD_LOJA = ?")
                   : QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = ?"));
    // The value bound is whatever dravo::Decrypt2 returns for the opening text. comandoAbrirDia
    // reads the stored value back through the same function, so both directions use the keys in
    // force at that moment.
    q.addBindValue(dravo::Decrypt2(textoAbertura(dia)));
    if (loja)
        q.addBindValue(*loja);
    executar(q, QStringLiteral("gravar a abertura do dia"));
    // The caller in comandoAbrirDia treats any count other than 1 as a failed write;
    // comandoRetaguarda ignores the count.
    return q.numRowsAffected();
}

int comandoRetaguarda(const QStringList& args)
{
    const Argumentos a = lerArgumentos(args, {QStringLiteral("cnpj"), QStringLiteral("user")},
                                       {QStringLiteral("demo"), QStringLiteral("recriar")});
    // Everything from the command line is checked before any database is touched, so a usage error
    // never removes an existing database.
    const Banco banco = lerBanco(a, "Informe um (e só um) banco a criar: arquivo .fdb ou SERVIDOR:PORTA/CAMINHO.");
    const bool demo = a.flags.contains(QStringLiteral("demo"));
    const bool recriar = a.flags.contains(QStringLiteral("recriar"));
    QString cnpj;
    // --cnpj needs --demo, and it is validated before the existing database or file is dropped, so
    // a bad CNPJ leaves everything in place.
    if (a.opcoes.contains(QStringLiteral("cnpj"))) {
        if (!demo)
            throw ErroUso("A opção --cnpj só vale junto com --demo.");
        cnpj = cnpjValido(a.opcoes.value(QStringLiteral("cnpj")));
        if (cnpj.isEmpty())
            throw ErroUso(QStringLiteral("CNPJ inválido: %1 (são 14 dígitos com os dígitos verificadores corretos).")
                              .arg(a.opcoes.value(QStringLiteral("cnpj")))
                              .toStdString());
    }
    if (banco.servidor()) {
        // firebirdDatabaseExists returns false only when the database cannot be opened. An
        // unreachable server or a refused login throws here, before anything is dropped.
        if (firebirdDatabaseExists(banco.local)) {
            if (!recriar)
                throw std::runtime_error(QStringLiteral("O banco %1 já existe; use --recriar para substituí-lo.")
                                             .arg(banco.nome())
                                             .toStdString());
            dropFirebirdDatabase(banco.local);
        }
        createBackOfficeOnServer(banco.local.host, banco.local.port, banco.local.user, banco.local.password,
                                 banco.local.path);
    } else {
        const QString& arquivo = banco.local.path;
        // A local file is deleted with QFile::remove, not through the engine, before the new one
        // is created.
        if (QFileInfo::exists(arquivo)) {
            if (!recriar)
                throw std::runtime_error(QStringLiteral("O arquivo %1 já existe; use --recriar para substituí-lo.")
                                             .arg(arquivo)
                                             .toStdString());
            if (!QFile::remove(arquivo))
                throw std::runtime_error(
                    QStringLiteral("Não foi possível apagar o arquivo %1.").arg(arquivo).toStdString());
        }
        createBackOfficeDatabase(arquivo);
    }

    // The demo data loads first, over the connection loadBackOfficeDemo makes. A separate
    // connection then opens today's day at 07:00 on every store, and finally writes the CNPJ.
    if (demo) {
        loadBackOfficeDemo(banco.local);
        ScopedConnection conn(abrirBanco(banco));
        // The demo store's day is open from 07:00 today.
        gravarAberturaDia(conn.db(), QDate::currentDate(), std::nullopt);
        if (!cnpj.isEmpty()) {
            QSqlQuery c(conn.db());
            // The UPDATE has no WHERE, so every store row gets the CNPJ. resumo then treats stores
            // that share one CNPJ as one group under the lowest code.
            c.prepare(QStringLiteral("UPDATE TAB_LOJA SET NUM_CGC = ?"));
            c.addBindValue(cnpj);
            executar(c, QStringLiteral("gravar o CNPJ da loja"));
        }
    }
    escrever(stdout, QStringLiteral("Banco da retaguarda criado em %1%2.")
                         .arg(banco.nome(), demo ? QStringLiteral(", com dados de demonstração") : QString()));
    return kSucesso;
}

// Opens a store's day: the service holds every receipt dated after the last day opened.
int comandoAbrirDia(const QStringList& args)
{
    // --loja is required and must be a positive integer. --data defaults to today and must parse
    // exactly as dd/MM/yyyy.
    const Argumentos a = lerArgumentos(
        args, {QStringLiteral("loja"), QStringLiteral("data"), QStringLiteral("user"), QStringLiteral("ini")}, {});
    const Banco banco = lerBanco(a, "Informe um (e só um) banco da retaguarda: arquivo .fdb ou SERVIDOR:PORTA/CAMINHO.");
    bool ok = false;
    const QString textoLoja = obrigatoria(a, QStringLiteral("loja"));
    const int loja = textoLoja.toInt(&ok);
    if (!ok || loja <= 0)
        throw ErroUso(QStringLiteral("Loja inválida: %1 (um código numérico maior que zero).").arg(textoLoja).toStdString());
    QDate dia = QDate::currentDate();
    if (a.opcoes.contains(QStringLiteral("data"))) {
        dia = QDate::fromString(a.opcoes.value(QStringLiteral("data")).trimmed(), QStringLiteral("dd/MM/yyyy"));
        if (!dia.isValid())
            throw ErroUso(QStringLiteral("Data inválida: %1 (use dd/MM/aaaa, por exemplo 05/03/2025).")
                              .arg(a.opcoes.value(QStringLiteral("data")))
                              .toStdString());
    }
    // The --ini keys are applied before the database is opened, so both the Decrypt2 call that
    // reads the previous opening and the one that writes the new one use them. Warnings from
    // reading the file go to stderr and do not stop the command.
    if (a.opcoes.contains(QStringLiteral("ini"))) {
        const QString ini = a.opcoes.value(QStringLiteral("ini"));
        if (!QFileInfo(ini).isFile())
            throw std::runtime_error(
                QStringLiteral("Arquivo de configuração local não encontrado: %1").arg(ini).toStdString());
        QStringList avisos;
        dravo::ConfiguracaoAvancada::ler(ini, &avisos).aplicarChaves();
        for (const QString& aviso : avisos)
            escrever(stderr, QStringLiteral("Aviso: %1").arg(aviso));
    }

    // The store's current opening is read before writing, so a store missing from TAB_LOJA throws
    // with nothing changed.
    ScopedConnection conn(abrirBanco(banco));
    QString anterior;
    {
        QSqlQuery q(conn.db());
        q.prepare(QStringLiteral("SELECT DTA_ABRE_DIA FROM TAB_LOJA WHERE COD_LOJA = ?"));
        q.addBindValue(loja);
        executar(q, QStringLiteral("ler a loja"));
        if (!q.next())
            throw std::runtime_error(QStringLiteral("A loja %1 não existe na retaguarda %2 (TAB_LOJA).")
                                         .arg(loja)
                                         .arg(banco.nome())
                                         .toStdString());
        // The stored value goes through Decrypt2 and is trimmed. An empty result is reported as
        // "nenhuma abertura".
        anterior = dravo::Decrypt2(q.value(0).toString()).trimmed();
    }
    // With the store bound, exactly one row must change.
    if (gravarAberturaDia(conn.db(), dia, loja) != 1)
        throw std::runtime_error(QStringLiteral("A abertura do dia da loja %1 não foi gravada.").arg(loja).toStdString());
    escrever(stdout, QStringLiteral("Dia aberto na loja %1: %2 (antes: %3), em %4.")
                         .arg(loja)
                         .arg(textoAbertura(dia), anterior.isEmpty() ? QStringLiteral("nenhuma abertura") : anterior,
                              banco.nome()));
    // The first ten characters of the previous opening are parsed as a date. The warning comes
    // after the write, which already happened. For example, a previous "10/03/2025 07:00:00" with
    // --data 05/03/2025 warns that receipts after 05/03/2025 are held.
    const QDate diaAnterior = QDate::fromString(anterior.left(10), QStringLiteral("dd/MM/yyyy"));
    if (diaAnterior.isValid() && diaAnterior > dia)
        escrever(stderr, QStringLiteral("Aviso: a abertura anterior era de um dia posterior; os cupons depois de %1 "
                                        "ficam retidos até que o dia deles seja aberto.")
                             .arg(dia.toString(QStringLiteral("dd/MM/yyyy"))));
    return kSucesso;
}

// ---------------------------------------------------------------------------------
// resumo: what the back office holds of the movement carried over
// ---------------------------------------------------------------------------------

// Amounts are summed in cents by the database (ROUND(x * 100)), so that the books are
// compared exactly and written without the machine's locale.
QString centavos(qint64 valor)
{
    // The sign is written separately from the absolute value. So -1234 gives "-12.34" and -5 gives
    // "-0.05", and 5 gives "0.05", with the cents always two digits.
    const qint64 absoluto = valor < 0 ? -valor : valor;
    return QStringLiteral("%1%2.%3")
        .arg(valor < 0 ? QStringLiteral("-") : QString())
        .arg(absoluto / 100)
        .arg(absoluto % 100, 2, 10, QLatin1Char('0'));
}

QString contagem(qint64 n, const char* singular, const char* plural)
{
    // Only exactly 1 takes the singular, so 0 gives "0 cupons".
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? singular : plural));
}

QString dataTexto(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// The names the demonstration's movement types go by (TAB_TIPO_MOV has no name).
QString nomeTipoMovimento(int tipo)
{
    // Any code not listed is shown as "tipo N" instead of being refused.
    switch (tipo) {
    case 3: return QStringLiteral("venda");
    case 11: return QStringLiteral("cancelamento");
    case 16: return QStringLiteral("sangria");
    case 21: return QStringLiteral("reforço");
    case 23: return QStringLiteral("abertura");
    case 24: return QStringLiteral("fechamento");
    case 95: return QStringLiteral("contra-vale");
    case 99: return QStringLiteral("troco");
    default: return QStringLiteral("tipo %1").arg(tipo);
    }
}

// The cash movements in the order of a till's day: opening, reinforcements, sales and
// their change, vouchers, cancellations, withdrawals, anything else, closing.
int ordemNoDia(int tipo)
{
    // The listed codes rank 0 to 6 in this order, any other code ranks 100 plus its code, and 24
    // ranks 1000. For example, 23 gives 0, 3 gives 2, 50 gives 150 and 24 gives 1000.
    static const int ordem[] = {23, 21, 3, 99, 95, 11, 16};
    for (int i = 0; i < int(std::size(ordem)); ++i)
        if (ordem[i] == tipo)
            return i;
    return tipo == 24 ? 1000 : 100 + tipo;
}

// A finance entity of the back office, and how its payments end.
struct EntidadeResumo {
    QString nome;
    int tipo = 0;            // NUM_TIPO: 0 cash, 5 and 7 without receivable
    bool sintetica = false;  // FLG_SINTETICO 'S': receivables summarised per day elsewhere
};

// One day of one terminal of one store; in the order of the days.
struct ChaveResumo {
    int loja = 0;
    QDate dia;
    int pdv = 0;
    // Orders by day, then store, then terminal, so the std::map of days iterates in the report's
    // order.
    bool operator<(const ChaveResumo& o) const
    {
        return std::tuple(dia.toJulianDay(), loja, pdv) < std::tuple(o.dia.toJulianDay(), o.loja, o.pdv);
    }
};

struct VendasResumo {
    // All amounts are in cents. cupons adds the distinct receipts of each store folded into the
    // key.
    qint64 cupons = 0, itens = 0, total = 0, base = 0;
    // Distinct sorted tax situations, joined with commas.
    QString situacoes;
    // Keyed by the store as recorded, before stores are grouped.
    std::map<int, std::pair<qint64, qint64>> porLoja;  // store -> receipts, total
};

struct PagamentoResumo {
    int codTipo = 0, finalizadora = 0;
    // One row per movement type and finalizadora. The amounts are in cents, and liquido is what
    // the checks add up.
    qint64 linhas = 0, cupons = 0, recebido = 0, troco = 0, liquido = 0;
};

struct RecebivelResumo {
    int entidade = 0;
    qint64 titulos = 0, total = 0;
    // Earliest and latest due date; both are invalid when every due date is NULL.
    QDate primeiro, ultimo;
};

struct CaixaResumo {
    int codTipo = 0, entidade = 0;
    // Set from STATUS_MOV: 'N' is an outflow, and any other value, NULL included, is an inflow.
    bool entrada = true;
    qint64 movimentos = 0, total = 0;
};

// The day's sales at one ICMS rate (items carried), and the terminal's summary map.
struct AliquotaResumo {
    qint64 aliquota = 0, base = 0, icms = 0;  // aliquota in hundredths of a percent
};

struct MapaResumo {
    int codMr = 0, reducaoZ = 0;
    qint64 vendaBruta = 0, imposto = 0, substituicao = 0, isento = 0, naoTributado = 0;
    // Slots 0 to 9 from VAL_BC_ICMS_0 to VAL_BC_ICMS_9, in cents.
    std::array<qint64, 10> bases{};
    // True only when FLG_CONFERIDO is 'S'.
    bool conferido = false;
};

struct DiaResumo {
    // Each optional stays empty when the day has no row in that table; the lists are then empty.
    std::optional<VendasResumo> vendas;
    QList<AliquotaResumo> aliquotas;
    std::optional<MapaResumo> mapa;
    QList<PagamentoResumo> pagamentos;
    QList<RecebivelResumo> recebiveis;
    QList<CaixaResumo> caixa;
};

// The payment key of a point-of-sale referencia ("06"), as TAB_ENTIDADE_LOJA keeps it.
QString teclaDe(int referencia)
{
    // Codes 0 to 9 get a leading zero and any other code is written as is. For example, 6 gives
    // "06", 12 gives "12" and -3 gives "-3".
    return referencia >= 0 && referencia <= 9 ? QStringLiteral("0%1").arg(referencia) : QString::number(referencia);
}

// A check of the books: two sums that must agree.
QString conferencia(const QString& a, qint64 valorA, const QString& b, qint64 valorB)
{
    // For example, ("vendas", 1500, "pagamentos", 1450) gives "vendas 15.00, pagamentos 14.50:
    // diferença de 0.50". Equal sums print "confere".
    return QStringLiteral("%1 %2, %3 %4: %5")
        .arg(a, centavos(valorA), b, centavos(valorB),
             valorA == valorB ? QStringLiteral("confere") : QStringLiteral("diferença de ") + centavos(valorA - valorB));
}

// Reads every per-day table into one std::map keyed by store group, day and terminal, and only
// then prints each key in order. Whole-database sections follow: synthetic receivables, cancelled
// receipts, settled titles, automatic clients, reprocessing and stock. Any failing query throws
// and ends the command with exit 1.
int comandoResumo(const QStringList& args)
{
    const Argumentos a = lerArgumentos(args, {QStringLiteral("user")}, {});
    ScopedConnection conn(abrirBanco(lerBanco(a, "Informe o banco da retaguarda: arquivo .fdb ou SERVIDOR:PORTA/CAMINHO.")));
    // Each query is forward-only, since it is read in one pass. A failure throws the SQL text with
    // the driver's error.
    const auto consulta = [&](const QString& sql) {
        QSqlQuery q(conn.db());
        q.setForwardOnly(true);
        if (!q.exec(sql))
            throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
        return q;
    };
    // Stores of one company (one CNPJ: the store and its e-commerce store) are summed
    // under the lowest code: a sale booked to the e-commerce store is paid at the store.
    QHash<int, int> grupoDaLoja;
    {
        QHash<QString, int> menorPorCnpj;
        QList<std::pair<int, QString>> lojas;
        // Stores are read in code order, so the first code recorded for a CNPJ is the lowest.
        // Stores with an empty CNPJ are never grouped and keep their own code. For example, stores
        // 1 and 7 with one CNPJ both map to 1, and store 3 without one maps to 3.
        QSqlQuery l = consulta(QStringLiteral("SELECT COD_LOJA, TRIM(NUM_CGC) FROM TAB_LOJA ORDER BY COD_LOJA"));
        while (l.next()) {
            lojas.append({l.value(0).toInt(), l.value(1).toString()});
            if (!l.value(1).toString().isEmpty() && !menorPorCnpj.contains(l.value(1).toString()))
                menorPorCnpj.insert(l.value(1).toString(), l.value(0).toInt());
        }
        for (const auto& [codigo, cnpj] : lojas)
            grupoDaLoja.insert(codigo, menorPorCnpj.value(cnpj, codigo));
    }
    // Every per-day query must select store, date and terminal as columns 0, 1 and 2. A store
    // absent from TAB_LOJA keeps its own code.
    const auto chave = [&grupoDaLoja](const QSqlQuery& q) {
        const int loja = q.value(0).toInt();
        return ChaveResumo{grupoDaLoja.value(loja, loja), q.value(1).toDate(), q.value(2).toInt()};
    };

    // The entities, by code and by the store's payment key.
    QHash<int, EntidadeResumo> entidades;
    // Keyed like "1|06": the store code as text and the trimmed key. A repeated pair keeps the
    // last entity read.
    QHash<QString, int> entidadePorTecla;  // "loja|tecla"
    QSqlQuery q = consulta(QStringLiteral("SELECT COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO FROM TAB_ENTIDADE"));
    while (q.next())
        entidades.insert(q.value(0).toInt(), {q.value(1).toString().trimmed(), q.value(2).toInt(), false});
    // The synthetic flag is set only for entities already in TAB_ENTIDADE; rows with no key are
    // skipped.
    q = consulta(QStringLiteral("SELECT COD_LOJA, TRIM(DES_TECLA), COD_ENTIDADE, TRIM(FLG_SINTETICO) FROM TAB_ENTIDADE_LOJA "
                                "WHERE DES_TECLA IS NOT NULL"));
    while (q.next()) {
        const int entidade = q.value(2).toInt();
        entidadePorTecla.insert(q.value(0).toString() + QLatin1Char('|') + q.value(1).toString(), entidade);
        if (q.value(3).toString() == QLatin1String("S") && entidades.contains(entidade))
            entidades[entidade].sintetica = true;
    }
    // referencia is a finalizadora code converted through teclaDe, so finalizadora 6 at store 1
    // looks up "1|06".
    const auto entidadeDaTecla = [&](int loja, int referencia) -> std::optional<int> {
        const auto it = entidadePorTecla.constFind(QString::number(loja) + QLatin1Char('|') + teclaDe(referencia));
        return it == entidadePorTecla.cend() ? std::nullopt : std::optional<int>(*it);
    };
    const auto nomeEntidade = [&](std::optional<int> codigo) {
        return codigo && entidades.contains(*codigo) ? entidades.value(*codigo).nome : QStringLiteral("(sem entidade)");
    };

    std::map<ChaveResumo, DiaResumo> dias;
    q = consulta(QStringLiteral(
        "SELECT COD_LOJA, DTA_SAIDA, NUM_PDV, COUNT(DISTINCT NUM_CUPOM_FISCAL), COUNT(*), "
        "SUM(ROUND(VAL_TOTAL_PRODUTO * 100, 0)), SUM(ROUND(VAL_BC_ICMS * 100, 0)), LIST(DISTINCT TRIM(DES_SITUACAO_TRIB)) "
        "FROM TAB_PRODUTO_PDV GROUP BY COD_LOJA, DTA_SAIDA, NUM_PDV"));
    while (q.next()) {
        // Several stores in one group fold into the same key, so every sum accumulates, and the
        // situations are merged as a distinct sorted list.
        std::optional<VendasResumo>& v = dias[chave(q)].vendas;
        if (!v)
            v = VendasResumo{};
        v->cupons += q.value(3).toLongLong();
        v->itens += q.value(4).toLongLong();
        v->total += q.value(5).toLongLong();
        v->base += q.value(6).toLongLong();
        QStringList situacoes = v->situacoes.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& st : q.value(7).toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!situacoes.contains(st))
                situacoes << st;
        situacoes.sort();
        v->situacoes = situacoes.join(QLatin1Char(','));
        // Assignment rather than addition is enough, because the GROUP BY yields one row per
        // store, day and terminal.
        v->porLoja[q.value(0).toInt()] = {q.value(3).toLongLong(), q.value(5).toLongLong()};
    }
    // Only items with a positive VAL_ICMS count. A rate is kept in hundredths of a percent, so 18%
    // becomes 1800 and prints as "18.00". The same rate from grouped stores is merged into one
    // entry.
    q = consulta(QStringLiteral(
        "SELECT COD_LOJA, DTA_SAIDA, NUM_PDV, ROUND(VAL_ICMS * 100, 0), SUM(ROUND(VAL_BC_ICMS * 100, 0)), "
        "SUM(ROUND(VAL_DEB_ICMS_FISC * 100, 0)) FROM TAB_PRODUTO_PDV WHERE COALESCE(VAL_ICMS, 0) > 0 "
        "GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4"));
    while (q.next()) {
        QList<AliquotaResumo>& aliquotas = dias[chave(q)].aliquotas;
        const AliquotaResumo a{q.value(3).toLongLong(), q.value(4).toLongLong(), q.value(5).toLongLong()};
        const auto it = std::find_if(aliquotas.begin(), aliquotas.end(),
                                     [&a](const AliquotaResumo& x) { return x.aliquota == a.aliquota; });
        if (it == aliquotas.end()) {
            aliquotas.append(a);
        } else {
            it->base += a.base;
            it->icms += a.icms;
        }
    }
    q = consulta(QStringLiteral(
        "SELECT COD_LOJA, DTA_LANCAMENTO, NUM_PDV, COD_MR, NUM_REDUCAO_Z, ROUND(VAL_VENDA_BRUTA * 100, 0), "
        "ROUND(COALESCE(VAL_IMPOSTO, 0) * 100, 0), ROUND(COALESCE(VAL_SUBSTITUICAO, 0) * 100, 0), "
        "ROUND(COALESCE(VAL_ISENTO, 0) * 100, 0), ROUND(COALESCE(VAL_NAO_TRIBUT, 0) * 100, 0), FLG_CONFERIDO, "
        "ROUND(COALESCE(VAL_BC_ICMS_0, 0) * 100, 0), ROUND(COALESCE(VAL_BC_ICMS_1, 0) * 100, 0), "
        "ROUND(COALESCE(VAL_BC_ICMS_2, 0) * 100, 0), ROUND(COALESCE(VAL_BC_ICMS_3, 0) * 100, 0), "
        "ROUND(COALESCE(VAL_BC_ICMS_4, 0) * 100, 0), ROUND(COALESCE(VAL_BC_ICMS_5, 0) * 100, 0), "
        "ROUND(COALESCE(VAL_BC_ICMS_6, 0) * 100, 0), ROUND(COALESCE(VAL_BC_ICMS_7, 0) * 100, 0), "
        "ROUND(COALESCE(VAL_BC_ICMS_8, 0) * 100, 0), ROUND(COALESCE(VAL_BC_ICMS_9, 0) * 100, 0) FROM TAB_MR"));
    while (q.next()) {
        // Aggregate initialisation by position: columns 3 to 10 must match the field order of
        // MapaResumo, so reordering the struct changes what lands where without any error.
        MapaResumo m{q.value(3).toInt(), q.value(4).toInt(), q.value(5).toLongLong(), q.value(6).toLongLong(),
                     q.value(7).toLongLong(), q.value(8).toLongLong(), q.value(9).toLongLong(), {},
                     q.value(10).toString().trimmed() == QLatin1String("S")};
        for (int n = 0; n < 10; ++n)
            m.bases[n] = q.value(11 + n).toLongLong();
        dias[chave(q)].mapa = m;
    }
    // The rate of each slot of the maps (the lowest rate bound to it).
    QHash<int, qint64> aliquotaDaFaixa;
    // Maps each map slot to the lowest rate among the TAB_TRIBUTACAO rows bound to it; a slot with
    // no row has no rate.
    q = consulta(QStringLiteral("SELECT COD_BC_MR, MIN(ROUND(VAL_ICMS * 100, 0)) FROM TAB_TRIBUTACAO "
                                "WHERE COD_BC_MR IS NOT NULL GROUP BY COD_BC_MR"));
    while (q.next())
        aliquotaDaFaixa.insert(q.value(0).toInt(), q.value(1).toLongLong());
    // A line paid in instalments one by one is one row per instalment: each holds its
    // instalment as received and the whole line as net, so the instalments count as received.
    q = consulta(QStringLiteral(
        "SELECT COD_LOJA, DTA_VENDA, NUM_PDV, COALESCE(COD_TIPO, 0), COALESCE(COD_FINALIZADORA, 0), COUNT(*), "
        "COUNT(DISTINCT NUM_CUPOM_FISCAL), SUM(ROUND(COALESCE(VAL_RECEBIDO, 0) * 100, 0)), "
        "SUM(ROUND(COALESCE(VAL_TROCO, 0) * 100, 0)), "
        "SUM(ROUND(CASE WHEN QTD_PARCELA > 1 THEN COALESCE(VAL_RECEBIDO, 0) ELSE COALESCE(VAL_LIQUIDO, 0) END * 100, 0)) "
        "FROM TAB_CUPOM_FINALIZADORA GROUP BY 1, 2, 3, 4, 5 ORDER BY 1, 2, 3, 4, 5"));
    // Columns 3 to 9 fill PagamentoResumo in field order. A NULL type or finalizadora arrives as
    // 0.
    while (q.next())
        dias[chave(q)].pagamentos.append({q.value(3).toInt(), q.value(4).toInt(), q.value(5).toLongLong(),
                                          q.value(6).toLongLong(), q.value(7).toLongLong(), q.value(8).toLongLong(),
                                          q.value(9).toLongLong()});
    // The receivables the reading of the sales wrote.
    q = consulta(QStringLiteral(
        "SELECT COD_LOJA, DTA_ENTRADA, NUM_PDV, COALESCE(COD_ENTIDADE, 0), COUNT(*), SUM(ROUND(VAL_PARCELA * 100, 0)), "
        "MIN(DTA_VENCIMENTO), MAX(DTA_VENCIMENTO) FROM TAB_FLUXO WHERE FLG_LEITURA_VDA = 'S' AND NUM_SEQ_FIN IS NOT NULL "
        "GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4"));
    // Only receivables written by the sales reading and tied to a NUM_SEQ_FIN; the synthetic ones,
    // where it is NULL, are checked separately at the end.
    while (q.next())
        dias[chave(q)].recebiveis.append({q.value(3).toInt(), q.value(4).toLongLong(), q.value(5).toLongLong(),
                                          q.value(6).toDate(), q.value(7).toDate()});
    // In this table the terminal column is COD_CAIXA, and it takes the place of the PDV in the
    // key.
    q = consulta(QStringLiteral(
        "SELECT COD_LOJA, DTA_MOV, COD_CAIXA, COALESCE(COD_TIPO, 0), COALESCE(COD_ENTIDADE, 0), "
        "CASE WHEN STATUS_MOV = 'N' THEN 0 ELSE 1 END, COUNT(*), SUM(ROUND(VALOR_MOV * 100, 0)) "
        "FROM TAB_CAIXA_MOV_TEMP GROUP BY 1, 2, 3, 4, 5, 6 ORDER BY 1, 2, 3, 4, 5, 6"));
    while (q.next())
        dias[chave(q)].caixa.append({q.value(3).toInt(), q.value(4).toInt(), q.value(5).toInt() == 1,
                                     q.value(6).toLongLong(), q.value(7).toLongLong()});

    // stable_sort keeps the SQL order among movements of one rank, so two sale groups of different
    // entities stay in entity order.
    for (auto& [k, d] : dias)
        std::stable_sort(d.caixa.begin(), d.caixa.end(), [](const CaixaResumo& x, const CaixaResumo& y) {
            return ordemNoDia(x.codTipo) < ordemNoDia(y.codTipo);
        });

    escrever(stdout, QStringLiteral("Movimento na retaguarda, por dia e PDV:"));
    if (dias.empty())
        escrever(stdout, QStringLiteral("  (nenhum)"));
    for (const auto& [k, d] : dias) {
        // The terminal is zero-padded to three digits, so 7 prints as "007".
        escrever(stdout, QStringLiteral("  %1 loja %2 PDV %3").arg(dataTexto(k.dia)).arg(k.loja).arg(k.pdv, 3, 10, QLatin1Char('0')));
        if (d.vendas)
            escrever(stdout, QStringLiteral("    Vendas (TAB_PRODUTO_PDV): %1, %2, total %3, base ICMS %4, situações %5")
                                 .arg(contagem(d.vendas->cupons, "cupom", "cupons"), contagem(d.vendas->itens, "item", "itens"),
                                      centavos(d.vendas->total), centavos(d.vendas->base), d.vendas->situacoes));
        else
            escrever(stdout, QStringLiteral("    Vendas (TAB_PRODUTO_PDV): nenhuma"));
        // The per-store breakdown appears when the key folds several stores, or when its only
        // sales came from a store other than the group's code. An example is e-commerce store 7
        // selling alone under group 1.
        if (d.vendas && (d.vendas->porLoja.size() > 1 || !d.vendas->porLoja.count(k.loja)))
            for (const auto& [loja, v] : d.vendas->porLoja)
                escrever(stdout, QStringLiteral("      loja %1: %2, total %3")
                                     .arg(loja)
                                     .arg(contagem(v.first, "cupom", "cupons"), centavos(v.second)));
        for (const AliquotaResumo& a : d.aliquotas)
            escrever(stdout, QStringLiteral("      alíquota %1%: base %2, ICMS %3")
                                 .arg(centavos(a.aliquota), centavos(a.base), centavos(a.icms)));
        if (d.mapa) {
            const MapaResumo& m = *d.mapa;
            escrever(stdout, QStringLiteral("    Mapa resumo (TAB_MR) nº %1%2: redução Z %3, venda bruta %4, ICMS %5, "
                                            "substituição %6, isento %7, não tributado %8")
                                 .arg(m.codMr)
                                 .arg(m.conferido ? QStringLiteral(" (conferido)") : QString())
                                 .arg(m.reducaoZ)
                                 .arg(centavos(m.vendaBruta), centavos(m.imposto), centavos(m.substituicao),
                                      centavos(m.isento), centavos(m.naoTributado)));
            // Each slot with a non-zero base is compared with the day's sales base at that slot's
            // rate. A slot without a rate compares against 0.
            for (int n = 0; n < 10; ++n) {
                if (m.bases[n] == 0)
                    continue;
                const auto aliquota = aliquotaDaFaixa.constFind(n);
                qint64 vendida = 0;
                for (const AliquotaResumo& a : d.aliquotas)
                    if (aliquota != aliquotaDaFaixa.cend() && a.aliquota == *aliquota)
                        vendida += a.base;
                escrever(stdout, QStringLiteral("      faixa %1 (%2): ").arg(n).arg(
                                     aliquota == aliquotaDaFaixa.cend() ? QStringLiteral("sem alíquota")
                                                                        : centavos(*aliquota) + QLatin1Char('%'))
                                     + conferencia(QStringLiteral("base do mapa"), m.bases[n],
                                                   QStringLiteral("base das vendas"), vendida));
            }
        } else {
            escrever(stdout, QStringLiteral("    Mapa resumo (TAB_MR): nenhum"));
        }

        // pagamentosVendas adds the net of every sale payment. pagamentosAPrazo adds the payments
        // that should become receivables. dinheiroVendas adds the sale payments made with a cash
        // entity (tipo 0).
        qint64 pagamentosVendas = 0, pagamentosAPrazo = 0, dinheiroVendas = 0;
        escrever(stdout, QStringLiteral("    Pagamentos (TAB_CUPOM_FINALIZADORA)%1").arg(d.pagamentos.isEmpty() ? QStringLiteral(": nenhum") : QStringLiteral(":")));
        for (const PagamentoResumo& p : d.pagamentos) {
            // The lookup uses the group's store code, so payments of grouped stores resolve
            // against that store's keys. An unknown key gives a default EntidadeResumo.
            const std::optional<int> entidade = entidadeDaTecla(k.loja, p.finalizadora);
            const EntidadeResumo e = entidade ? entidades.value(*entidade) : EntidadeResumo{};
            escrever(stdout, QStringLiteral("      %1, finalizadora %2 %3: %4, %5, recebido %6, troco %7, líquido %8")
                                 .arg(nomeTipoMovimento(p.codTipo), teclaDe(p.finalizadora), nomeEntidade(entidade),
                                      contagem(p.linhas, "linha", "linhas"), contagem(p.cupons, "cupom", "cupons"),
                                      centavos(p.recebido), centavos(p.troco), centavos(p.liquido)));
            if (p.codTipo == 3)
                pagamentosVendas += p.liquido;
            if (p.codTipo == 3 && entidade && e.tipo == 0)
                dinheiroVendas += p.liquido;
            // Cash (0), type 5 and vouchers (7) become no receivable; nor does a synthetic entity's line.
            if (entidade && e.tipo != 0 && e.tipo != 5 && e.tipo != 7 && !e.sintetica)
                pagamentosAPrazo += p.liquido;
        }

        // Totals over all entities of the day, for the header line and the receivables check.
        qint64 recebiveis = 0, titulos = 0;
        for (const RecebivelResumo& r : d.recebiveis) {
            recebiveis += r.total;
            titulos += r.titulos;
        }
        escrever(stdout, d.recebiveis.isEmpty() ? QStringLiteral("    Recebíveis (TAB_FLUXO): nenhum")
                                                : QStringLiteral("    Recebíveis (TAB_FLUXO): %1, total %2")
                                                      .arg(contagem(titulos, "título", "títulos"), centavos(recebiveis)));
        for (const RecebivelResumo& r : d.recebiveis) {
            // MIN of all-NULL due dates is NULL, which yields an invalid date and "sem
            // vencimento".
            const QString vencimento =
                !r.primeiro.isValid() ? QStringLiteral("sem vencimento")
                : r.primeiro == r.ultimo
                    ? QStringLiteral("vencimento ") + dataTexto(r.primeiro)
                    : QStringLiteral("vencimentos de %1 a %2").arg(dataTexto(r.primeiro), dataTexto(r.ultimo));
            escrever(stdout, QStringLiteral("      entidade %1 %2: %3, %4, %5")
                                 .arg(r.entidade)
                                 .arg(nomeEntidade(r.entidade), contagem(r.titulos, "título", "títulos"),
                                      centavos(r.total), vencimento));
        }

        // saldoDinheiro is the signed sum of every cash-entity movement. caixaVendas is cash sales
        // minus change, adjusted by vouchers of any entity.
        qint64 saldoDinheiro = 0, caixaVendas = 0;
        escrever(stdout, QStringLiteral("    Caixa (TAB_CAIXA_MOV_TEMP)%1").arg(d.caixa.isEmpty() ? QStringLiteral(": nenhum") : QStringLiteral(":")));
        for (const CaixaResumo& c : d.caixa) {
            escrever(stdout, QStringLiteral("      %1 %2, entidade %3 %4: %5 de %6 (%7)")
                                 .arg(c.codTipo)
                                 .arg(nomeTipoMovimento(c.codTipo))
                                 .arg(c.entidade)
                                 .arg(nomeEntidade(c.entidade), c.entrada ? QStringLiteral("entrada") : QStringLiteral("saída"),
                                      centavos(c.total), contagem(c.movimentos, "movimento", "movimentos")));
            // A voucher given instead of change leaves the till's cash as change would.
            if (c.codTipo == 95)
                caixaVendas -= c.entrada ? -c.total : c.total;
            // Movements whose entity is missing from TAB_ENTIDADE, or is not cash, are left out of
            // both sums below. Only the voucher adjustment above still counts them.
            if (!entidades.contains(c.entidade) || entidades.value(c.entidade).tipo != 0)
                continue;
            saldoDinheiro += c.entrada ? c.total : -c.total;
            // Sales add in their direction, and change subtracts when it goes out. For example, a
            // 50.00 sale inflow and a 5.00 change outflow leave 45.00.
            if (c.codTipo == 3)
                caixaVendas += c.entrada ? c.total : -c.total;
            else if (c.codTipo == 99)
                caixaVendas -= c.entrada ? -c.total : c.total;
        }
        // The balance line appears only when the day has cash movements.
        if (!d.caixa.isEmpty())
            escrever(stdout, QStringLiteral("      saldo em dinheiro: %1").arg(centavos(saldoDinheiro)));

        // The books: what was sold was paid; what is paid later is owed; the cash paid is in the till.
        escrever(stdout, QStringLiteral("    Conferência:"));
        // A day with no sales compares 0 against its sale payments.
        escrever(stdout, QStringLiteral("      ")
                             + conferencia(QStringLiteral("vendas"), d.vendas ? d.vendas->total : 0,
                                           QStringLiteral("pagamentos das vendas menos o troco"), pagamentosVendas));
        escrever(stdout, QStringLiteral("      ")
                             + conferencia(QStringLiteral("recebíveis"), recebiveis, QStringLiteral("pagamentos a prazo"),
                                           pagamentosAPrazo));
        escrever(stdout, QStringLiteral("      ")
                             + conferencia(QStringLiteral("dinheiro das vendas"), dinheiroVendas,
                                           QStringLiteral("caixa (vendas menos troco)"), caixaVendas));
    }

    // Synthetic entities: one receivable per store, day and entity, against the day's
    // payments of that entity on every terminal (receipts registered as cancelled and the
    // lines of cancelling receipts left out).
    escrever(stdout, QStringLiteral("Recebíveis sintéticos (TAB_FLUXO, um por dia e entidade):"));
    // The key starts with the Julian day, so the map iterates by date, then store, then entity.
    // first holds the booked title and second the payments. Store codes are used as recorded,
    // without grouping.
    std::map<std::tuple<qint64, int, int>, std::pair<qint64, qint64>> sinteticos;  // (day, store, entity) -> row, payments
    // Synthetic titles are those from the sales reading with no NUM_SEQ_FIN and TIPO_PARCEIRO 3.
    q = consulta(QStringLiteral("SELECT COD_LOJA, DTA_ENTRADA, COD_ENTIDADE, SUM(ROUND(VAL_PARCELA * 100, 0)) FROM TAB_FLUXO "
                                "WHERE FLG_LEITURA_VDA = 'S' AND NUM_SEQ_FIN IS NULL AND TIPO_PARCEIRO = 3 "
                                "GROUP BY 1, 2, 3"));
    while (q.next())
        sinteticos[{q.value(1).toDate().toJulianDay(), q.value(0).toInt(), q.value(2).toInt()}].first += q.value(3).toLongLong();
    // A line paid in instalments counts as received; any other line counts net plus change. Lines
    // of type 11 and receipts listed in TAB_CUPOM_CANCELADO are excluded.
    q = consulta(QStringLiteral(
        "SELECT F.COD_LOJA, F.DTA_VENDA, F.COD_FINALIZADORA, SUM(ROUND(CASE WHEN COALESCE(F.QTD_PARCELA, 1) > 1 THEN "
        "COALESCE(F.VAL_RECEBIDO, 0) ELSE COALESCE(F.VAL_LIQUIDO, 0) + COALESCE(F.VAL_TROCO, 0) END * 100, 0)) "
        "FROM TAB_CUPOM_FINALIZADORA F WHERE COALESCE(F.COD_TIPO, 0) <> 11 AND NOT EXISTS (SELECT 1 FROM TAB_CUPOM_CANCELADO C WHERE "
        "C.COD_LOJA = F.COD_LOJA AND C.DTA_SEQ = F.DTA_VENDA AND C.NUM_PDV = F.NUM_PDV AND C.NUM_SEQ = F.NUM_CUPOM_FISCAL) "
        "GROUP BY 1, 2, 3"));
    while (q.next()) {
        // Payments whose key maps to no entity or to a non-synthetic one are dropped; an unknown
        // code reads as not synthetic.
        const std::optional<int> entidade = entidadeDaTecla(q.value(0).toInt(), q.value(2).toInt());
        if (entidade && entidades.value(*entidade).sintetica)
            sinteticos[{q.value(1).toDate().toJulianDay(), q.value(0).toInt(), *entidade}].second += q.value(3).toLongLong();
    }
    // A title with no payments compares against 0, and payments with no title compare against a
    // title of 0.
    for (const auto& [k, v] : sinteticos)
        escrever(stdout, QStringLiteral("  %1 loja %2 entidade %3 %4: ")
                             .arg(dataTexto(QDate::fromJulianDay(std::get<0>(k))))
                             .arg(std::get<1>(k))
                             .arg(std::get<2>(k))
                             .arg(nomeEntidade(std::get<2>(k)))
                             + conferencia(QStringLiteral("título do dia"), v.first, QStringLiteral("pagamentos do dia"),
                                           v.second));
    if (sinteticos.empty())
        escrever(stdout, QStringLiteral("  (nenhum)"));

    escrever(stdout, QStringLiteral("Cupons cancelados (TAB_CUPOM_CANCELADO):"));
    // TIPO_CUPOM 1 prints "inutilizado" and any other value "cancelado". Terminal and receipt are
    // zero-padded to 3 and 6 digits.
    q = consulta(QStringLiteral("SELECT DTA_SEQ, NUM_PDV, NUM_SEQ, NUM_CFE, TIPO_CUPOM FROM TAB_CUPOM_CANCELADO "
                                "ORDER BY DTA_SEQ, NUM_PDV, NUM_SEQ"));
    int linhas = 0;
    while (q.next()) {
        ++linhas;
        escrever(stdout, QStringLiteral("  %1 PDV %2 cupom %3, documento %4 (%5)")
                             .arg(dataTexto(q.value(0).toDate()))
                             .arg(q.value(1).toInt(), 3, 10, QLatin1Char('0'))
                             .arg(q.value(2).toInt(), 6, 10, QLatin1Char('0'))
                             .arg(q.value(3).toInt())
                             .arg(q.value(4).toInt() == 1 ? QStringLiteral("inutilizado") : QStringLiteral("cancelado")));
    }
    if (linhas == 0)
        escrever(stdout, QStringLiteral("  (nenhum)"));
    escrever(stdout, QStringLiteral("Títulos quitados no PDV (TAB_FLUXO):"));
    // Only titles settled with a positive NUM_BORDERO, in borderô order.
    q = consulta(QStringLiteral("SELECT DTA_QUITADA, COD_PARCEIRO, TRIM(DES_PARCEIRO), TRIM(NUM_DOCTO), "
                                "ROUND(VAL_PARCELA * 100, 0), NUM_BORDERO FROM TAB_FLUXO WHERE FLG_QUITADO = 'S' AND "
                                "COALESCE(NUM_BORDERO, 0) > 0 ORDER BY NUM_BORDERO"));
    linhas = 0;
    while (q.next()) {
        ++linhas;
        escrever(stdout, QStringLiteral("  %1 cliente %2 %3, documento %4, %5, borderô %6")
                             .arg(dataTexto(q.value(0).toDate()))
                             .arg(q.value(1).toInt())
                             .arg(q.value(2).toString(), q.value(3).toString(), centavos(q.value(4).toLongLong()))
                             .arg(q.value(5).toInt()));
    }
    if (linhas == 0)
        escrever(stdout, QStringLiteral("  (nenhum)"));
    escrever(stdout, QStringLiteral("Clientes cadastrados automaticamente (TAB_CLIENTE):"));
    // Automatically registered clients are recognised by their description text. FLG_EMPRESA 'S'
    // labels the number as a CNPJ; anything else labels it as a CPF.
    q = consulta(QStringLiteral("SELECT COD_CLIENTE, TRIM(NUM_CGC), FLG_EMPRESA FROM TAB_CLIENTE WHERE DES_CLIENTE = "
                                "'CADASTRO AUTOMATICO' ORDER BY COD_CLIENTE"));
    linhas = 0;
    while (q.next()) {
        ++linhas;
        escrever(stdout, QStringLiteral("  %1 %2 %3")
                             .arg(q.value(0).toInt())
                             .arg(q.value(2).toString().trimmed() == QLatin1String("S") ? QStringLiteral("CNPJ")
                                                                                          : QStringLiteral("CPF"),
                                  q.value(1).toString()));
    }
    if (linhas == 0)
        escrever(stdout, QStringLiteral("  (nenhum)"));
    escrever(stdout, QStringLiteral("Reprocessos agendados (TAB_FRENTE_REPROC):"));
    // TIPO_REPROC 1 adds " com o financeiro". A concluded entry shows its trimmed reason, and any
    // other shows "pendente".
    q = consulta(QStringLiteral("SELECT DTA_CUPOM, NUM_PDV, NUM_CUPOM, TIPO_REPROC, FLG_CONCLUIDO, DES_MOTIVO "
                                "FROM TAB_FRENTE_REPROC ORDER BY COD_REPROC"));
    linhas = 0;
    while (q.next()) {
        ++linhas;
        escrever(stdout, QStringLiteral("  %1 PDV %2 cupom %3%4: %5")
                             .arg(dataTexto(q.value(0).toDate()))
                             .arg(q.value(1).toInt(), 3, 10, QLatin1Char('0'))
                             .arg(q.value(2).toInt(), 6, 10, QLatin1Char('0'))
                             .arg(q.value(3).toInt() == 1 ? QStringLiteral(" com o financeiro") : QString())
                             .arg(q.value(4).toString().trimmed() == QLatin1String("S")
                                      ? QStringLiteral("concluído, ") + q.value(5).toString().trimmed()
                                      : QStringLiteral("pendente")));
    }
    if (linhas == 0)
        escrever(stdout, QStringLiteral("  (nenhum)"));
    // Counts the rows of TST_ESTOQUE and sums QTD_ESTOQUE, printed with three decimals.
    q = consulta(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(QTD_ESTOQUE), 0) FROM TST_ESTOQUE"));
    if (q.next())
        escrever(stdout, QStringLiteral("Estoque movido: %1 produtos, %2 unidades").arg(q.value(0).toInt())
                             .arg(q.value(1).toDouble(), 0, 'f', 3));
    return kSucesso;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Help is recognised only as the first argument; "--help" after a command is an unknown
    // option. No arguments prints the usage to stderr and exits 2, while --help or -h prints it to
    // stdout and exits 0.
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        std::fputs(kUso, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? kErroUso : kSucesso;
    }
    // The command word is removed, and the rest goes to the command's own parser.
    const QString comando = args.takeFirst();
    try {
        if (comando == QLatin1String("pos"))
            return comandoPos(args);
        if (comando == QLatin1String("retaguarda"))
            return comandoRetaguarda(args);
        if (comando == QLatin1String("abrir-dia"))
            return comandoAbrirDia(args);
        if (comando == QLatin1String("resumo"))
            return comandoResumo(args);
        throw ErroUso(QStringLiteral("Comando desconhecido: %1").arg(comando).toStdString());
    } catch (const ErroUso& e) {
        escrever(stderr, QStringLiteral("Erro: %1").arg(QString::fromStdString(e.what())));
        std::fputs(kUso, stderr);
        return kErroUso;
    } catch (const std::exception& e) {
        escrever(stderr, QStringLiteral("Erro: %1").arg(QString::fromStdString(e.what())));
        return kErroExecucao;
    }
}
