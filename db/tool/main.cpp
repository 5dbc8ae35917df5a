// dravo-db: creates the point-of-sale databases (MariaDB) or the back-office database
// (embedded Firebird file) with their schema and, on request, the demonstration data.
//
//   dravo-db pos --host H --port P --user U --movimento DB --controle DB [--demo] [--recriar]
//       (password from the environment variable DRAVO_DB_PASSWORD)
//   dravo-db retaguarda ARQUIVO.fdb [--demo] [--cnpj CNPJ] [--recriar]
//   dravo-db resumo ARQUIVO.fdb

#include "common/cipher.h"
#include "db/loader/testdb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace {

using namespace dravo::testdb;

constexpr int kSucesso = 0;
constexpr int kErroExecucao = 1;
constexpr int kErroUso = 2;

const char* const kUso =
    "Uso:\n"
    "  dravo-db pos --host SERVIDOR --port PORTA --user USUARIO --movimento BANCO --controle BANCO\n"
    "               [--demo] [--recriar]\n"
    "      Cria no MariaDB os bancos de movimento e de controle do frente de caixa.\n"
    "      A senha vem da variável de ambiente DRAVO_DB_PASSWORD.\n"
    "  dravo-db retaguarda ARQUIVO.fdb [--demo] [--cnpj CNPJ] [--recriar]\n"
    "      Cria o banco Firebird da retaguarda no arquivo indicado (motor embutido).\n"
    "  dravo-db resumo ARQUIVO.fdb\n"
    "      Mostra o que a retaguarda recebeu: itens por dia e PDV, cupons cancelados, estoque movido.\n"
    "\n"
    "  --demo      carrega os dados de demonstração (com --cnpj, a loja usa esse CNPJ)\n"
    "  --recriar   apaga os bancos (ou o arquivo) que já existirem com esses nomes\n";

void escrever(FILE* saida, const QString& texto)
{
    std::fputs(texto.toLocal8Bit().constData(), saida);
    std::fputc('\n', saida);
}

class ErroUso : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Options "--nome valor" and flags "--nome", plus positional arguments.
struct Argumentos {
    QMap<QString, QString> opcoes;
    QStringList flags;
    QStringList posicionais;
};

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
        if (nome == QLatin1String("password") || nome == QLatin1String("senha"))
            throw ErroUso("A senha não é aceita na linha de comando; use a variável de ambiente DRAVO_DB_PASSWORD.");
        if (comValor.contains(nome)) {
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
    const QString valor = a.opcoes.value(nome).trimmed();
    if (valor.isEmpty())
        throw ErroUso(QStringLiteral("Falta a opção obrigatória --%1.").arg(nome).toStdString());
    return valor;
}

// CNPJ with its two check digits (digits only, 14 of them); empty when invalid.
QString cnpjValido(const QString& informado)
{
    QString digitos;
    for (const QChar c : informado) {
        if (c.isDigit())
            digitos.append(c);
        else if (c != QLatin1Char('.') && c != QLatin1Char('/') && c != QLatin1Char('-'))
            return {};
    }
    if (digitos.size() != 14 || digitos == QString(14, digitos.at(0)))
        return {};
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
    if (digito(12) != digitos.at(12).digitValue() || digito(13) != digitos.at(13).digitValue())
        return {};
    return digitos;
}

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
    if (!ok || servidor.port <= 0 || servidor.port > 65535)
        throw ErroUso(QStringLiteral("Porta inválida: %1").arg(a.opcoes.value(QStringLiteral("port"))).toStdString());
    servidor.user = obrigatoria(a, QStringLiteral("user"));
    servidor.password = qEnvironmentVariable("DRAVO_DB_PASSWORD");
    const PosDatabases bancos{obrigatoria(a, QStringLiteral("movimento")), obrigatoria(a, QStringLiteral("controle"))};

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

void executar(QSqlQuery& q, const QString& o_que)
{
    if (!q.exec())
        throw std::runtime_error(QStringLiteral("Falha ao %1: %2 %3")
                                     .arg(o_que, q.lastError().databaseText(), q.lastError().driverText())
                                     .toStdString());
}

int comandoRetaguarda(const QStringList& args)
{
    const Argumentos a = lerArgumentos(args, {QStringLiteral("cnpj")},
                                       {QStringLiteral("demo"), QStringLiteral("recriar")});
    if (a.posicionais.size() != 1)
        throw ErroUso("Informe um (e só um) arquivo .fdb a criar.");
    const QString arquivo = QFileInfo(a.posicionais.first()).absoluteFilePath();
    const bool demo = a.flags.contains(QStringLiteral("demo"));
    QString cnpj;
    if (a.opcoes.contains(QStringLiteral("cnpj"))) {
        if (!demo)
            throw ErroUso("A opção --cnpj só vale junto com --demo.");
        cnpj = cnpjValido(a.opcoes.value(QStringLiteral("cnpj")));
        if (cnpj.isEmpty())
            throw ErroUso(QStringLiteral("CNPJ inválido: %1 (são 14 dígitos com os dígitos verificadores corretos).")
                              .arg(a.opcoes.value(QStringLiteral("cnpj")))
                              .toStdString());
    }
    if (QFileInfo::exists(arquivo)) {
        if (!a.flags.contains(QStringLiteral("recriar")))
            throw std::runtime_error(QStringLiteral("O arquivo %1 já existe; use --recriar para substituí-lo.")
                                         .arg(arquivo)
                                         .toStdString());
        if (!QFile::remove(arquivo))
            throw std::runtime_error(QStringLiteral("Não foi possível apagar o arquivo %1.").arg(arquivo).toStdString());
    }

    createBackOfficeDatabase(arquivo);
    if (demo) {
        FirebirdLocation local;
        local.path = arquivo;
        loadBackOfficeDemo(local);
        ScopedConnection conn(openFirebird(local, uniqueConnectionName(QStringLiteral("dravo_db"))));
        // The day is opened at 07:00 today; the stamp is kept scrambled (variant 2).
        const QString abertura =
            QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 07:00:00");
        QSqlQuery q(conn.db());
        q.prepare(QStringLiteral("UPDATE TAB_LOJA SET DTA_ABRE_DIA = ?"));
        q.addBindValue(dravo::Decrypt2(abertura));
        executar(q, QStringLiteral("gravar a abertura do dia"));
        if (!cnpj.isEmpty()) {
            QSqlQuery c(conn.db());
            c.prepare(QStringLiteral("UPDATE TAB_LOJA SET NUM_CGC = ?"));
            c.addBindValue(cnpj);
            executar(c, QStringLiteral("gravar o CNPJ da loja"));
        }
    }
    escrever(stdout, QStringLiteral("Banco da retaguarda criado em %1%2.")
                         .arg(arquivo, demo ? QStringLiteral(", com dados de demonstração") : QString()));
    return kSucesso;
}

// What the back office holds of the sales carried over, for the demonstration.
int comandoResumo(const QStringList& args)
{
    const Argumentos a = lerArgumentos(args, {}, {});
    if (a.posicionais.size() != 1)
        throw ErroUso("informe o arquivo do banco da retaguarda.");
    FirebirdLocation local;
    local.path = a.posicionais.first();
    if (!QFileInfo::exists(local.path))
        throw std::runtime_error(QStringLiteral("O arquivo %1 não existe.").arg(local.path).toStdString());
    ScopedConnection conn(openFirebird(local, uniqueConnectionName(QStringLiteral("dravo_db"))));
    const auto consulta = [&](const QString& sql) {
        QSqlQuery q(conn.db());
        q.setForwardOnly(true);
        if (!q.exec(sql))
            throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
        return q;
    };
    escrever(stdout, QStringLiteral("Itens na retaguarda (TAB_PRODUTO_PDV):"));
    QSqlQuery q = consulta(QStringLiteral(
        "SELECT DTA_SAIDA, NUM_PDV, COUNT(DISTINCT NUM_CUPOM_FISCAL), COUNT(*), SUM(VAL_TOTAL_PRODUTO), "
        "SUM(VAL_BC_ICMS), LIST(DISTINCT TRIM(DES_SITUACAO_TRIB)) FROM TAB_PRODUTO_PDV "
        "GROUP BY DTA_SAIDA, NUM_PDV ORDER BY DTA_SAIDA, NUM_PDV"));
    int linhas = 0;
    while (q.next()) {
        ++linhas;
        escrever(stdout, QStringLiteral("  %1 PDV %2: %3 cupons, %4 itens, total %5, base ICMS %6, situações %7")
                             .arg(q.value(0).toDate().toString(QStringLiteral("dd/MM/yyyy")))
                             .arg(q.value(1).toInt(), 3, 10, QLatin1Char('0'))
                             .arg(q.value(2).toInt())
                             .arg(q.value(3).toInt())
                             .arg(q.value(4).toDouble(), 0, 'f', 2)
                             .arg(q.value(5).toDouble(), 0, 'f', 2)
                             .arg(q.value(6).toString()));
    }
    if (linhas == 0)
        escrever(stdout, QStringLiteral("  (nenhum)"));
    escrever(stdout, QStringLiteral("Cupons cancelados (TAB_CUPOM_CANCELADO):"));
    q = consulta(QStringLiteral("SELECT DTA_SEQ, NUM_PDV, NUM_SEQ, NUM_CFE, TIPO_CUPOM FROM TAB_CUPOM_CANCELADO "
                                "ORDER BY DTA_SEQ, NUM_PDV, NUM_SEQ"));
    linhas = 0;
    while (q.next()) {
        ++linhas;
        escrever(stdout, QStringLiteral("  %1 PDV %2 cupom %3, documento %4 (%5)")
                             .arg(q.value(0).toDate().toString(QStringLiteral("dd/MM/yyyy")))
                             .arg(q.value(1).toInt(), 3, 10, QLatin1Char('0'))
                             .arg(q.value(2).toInt(), 6, 10, QLatin1Char('0'))
                             .arg(q.value(3).toInt())
                             .arg(q.value(4).toInt() == 1 ? QStringLiteral("inutilizado") : QStringLiteral("cancelado")));
    }
    if (linhas == 0)
        escrever(stdout, QStringLiteral("  (nenhum)"));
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
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        std::fputs(kUso, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? kErroUso : kSucesso;
    }
    const QString comando = args.takeFirst();
    try {
        if (comando == QLatin1String("pos"))
            return comandoPos(args);
        if (comando == QLatin1String("retaguarda"))
            return comandoRetaguarda(args);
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
