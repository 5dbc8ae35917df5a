/*
 * ServidorSmtpTeste runs the mail catcher script under the system Python as a child process. It
 * reads the port the script chose from its standard output and later reads the JSON and .eml files
 * the script leaves in its folder. disponivel checks the prerequisites once per process.
 * ServidorMudo is a bare loopback socket that listens but never accepts, for time-out tests.
 */
#include "servidor_smtp.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace dravo::teste {

namespace {

// The system's interpreter: python3-aiosmtpd is a package of the distribution, and a
// python3 found first on PATH may be another one.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Runs a program to the end; its exit code, or -1 when it did not start or end.
int rodar(const QString& programa, const QStringList& argumentos, QString* saida = nullptr)
{
    // Merged channels put error text into saida too, which the aiosmtpd message relies on.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    // The program gets 10 s to start and 30 s to finish. Otherwise it is killed and reaped, and
    // the result is -1.
    if (!p.waitForStarted(10'000) || !p.waitForFinished(30'000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (saida)
        *saida = QString::fromUtf8(p.readAll()).trimmed();
    // A crash counts as -1, even though exitCode would report a number.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QByteArray lerArquivo(const QString& caminho)
{
    QFile f(caminho);
    // A file that cannot be opened reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

QString ServidorSmtpTeste::script()
{
    // The fallback path is built from __FILE__, so it follows where this source lies at compile
    // time.
    if (qEnvironmentVariableIsSet("DRAVO_CAIXA_CORREIO"))
        return qEnvironmentVariable("DRAVO_CAIXA_CORREIO");
    // tests/apoio/ → scripts/lib/ of the same tree.
    return QDir::cleanPath(QFileInfo(QStringLiteral(__FILE__)).absolutePath()
                           + QStringLiteral("/../../scripts/lib/caixa_correio.py"));
}

bool ServidorSmtpTeste::disponivel(QString* motivo)
{
    // call_once runs the checks a single time, even from several threads, and later calls reuse
    // falta. The first missing piece, in the order script, aiosmtpd, openssl, is the one reported.
    static std::once_flag uma;
    static QString falta;
    std::call_once(uma, [] {
        QString saida;
        if (!QFileInfo(script()).isFile())
            falta = QStringLiteral("servidor SMTP de teste não encontrado: %1").arg(script());
        else if (rodar(kPython, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")}, &saida) != 0)
            falta = QStringLiteral("%1 sem o módulo aiosmtpd (pacote python3-aiosmtpd): %2").arg(kPython, saida);
        else if (rodar(QStringLiteral("openssl"), {QStringLiteral("version")}) != 0)
            falta = QStringLiteral("o comando openssl não está disponível");
    });
    if (motivo)
        *motivo = falta;
    // An empty reason means everything was found.
    return falta.isEmpty();
}

ServidorSmtpTeste::ServidorSmtpTeste(Opcoes opcoes) : m_opcoes(std::move(opcoes))
{
    const QString base = qEnvironmentVariable("DRAVO_TEST_TMP", QDir::tempPath());
    // The temporary folder is removed when m_dir is destroyed, and the messages go with it.
    m_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/smtp-XXXXXX"));
    if (!m_dir->isValid())
        throw std::runtime_error("não foi possível criar a pasta do servidor SMTP de teste");

    // Port 0 lets the script pick a free port; the loop below learns which one from its output.
    QStringList argumentos{script(), QStringLiteral("--pasta"), pasta(), QStringLiteral("--porta"), QStringLiteral("0")};
    if (m_opcoes.startTls)
        argumentos << QStringLiteral("--starttls");
    if (!m_opcoes.recusarDestinatario.isEmpty())
        argumentos << QStringLiteral("--recusar-destinatario") << m_opcoes.recusarDestinatario;
    // The name is passed only when it differs from localhost, which the script uses otherwise.
    if (m_opcoes.nomeCertificado != u"localhost")
        argumentos << QStringLiteral("--nome") << m_opcoes.nomeCertificado;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // Without these, the system interpreter could load packages meant for another Python.
    ambiente.remove(QStringLiteral("PYTHONPATH"));
    ambiente.remove(QStringLiteral("PYTHONHOME"));
    if (!m_opcoes.usuario.isEmpty()) {
        argumentos << QStringLiteral("--usuario") << m_opcoes.usuario;
        // Through the environment, not the process list.
        ambiente.insert(QStringLiteral("CAIXA_CORREIO_SENHA"), m_opcoes.senha);
    }

    const QString arquivoErros = m_dir->filePath(QStringLiteral("erros.txt"));
    m_processo = std::make_unique<QProcess>();
    m_processo->setProcessEnvironment(ambiente);
    // Errors go to a file in the folder, and the last 2000 characters are quoted if start-up
    // fails.
    m_processo->setStandardErrorFile(arquivoErros);
    m_processo->start(kPython, argumentos);

    static const QRegularExpression linhaPorta(QStringLiteral("^PORTA (\\d+)$"), QRegularExpression::MultilineOption);
    QByteArray saida;
    const QDeadlineTimer prazo(20'000);
    // Output is accumulated and matched as a whole, because the line may arrive in pieces. For
    // example, "PORTA 2525\n" split over two reads still yields 2525. The loop gives up when the
    // process has exited or 20 s have passed.
    while (m_porta == 0) {
        if (m_processo->state() == QProcess::NotRunning || prazo.hasExpired()) {
            m_processo->kill();
            m_processo->waitForFinished(3'000);
            throw std::runtime_error(QStringLiteral("o servidor SMTP de teste não iniciou: %1")
                                         .arg(QString::fromUtf8(lerArquivo(arquivoErros)).right(2'000))
                                         .toStdString());
        }
        m_processo->waitForReadyRead(100);
        saida += m_processo->readAllStandardOutput();
        if (const QRegularExpressionMatch m = linhaPorta.match(QString::fromUtf8(saida)); m.hasMatch())
            m_porta = m.captured(1).toInt();
    }
}

ServidorSmtpTeste::ServidorSmtpTeste() : ServidorSmtpTeste(Opcoes{}) {}

ServidorSmtpTeste::~ServidorSmtpTeste()
{
    // The script is asked to stop first and is killed only if it has not ended within 5 s.
    if (m_processo && m_processo->state() != QProcess::NotRunning) {
        m_processo->terminate();
        if (!m_processo->waitForFinished(5'000)) {
            m_processo->kill();
            m_processo->waitForFinished(3'000);
        }
    }
}

QString ServidorSmtpTeste::pasta() const { return m_dir->filePath(QStringLiteral("caixa")); }

QString ServidorSmtpTeste::arquivoCA() const { return QDir(pasta()).filePath(QStringLiteral("certificado.pem")); }

ConfiguracaoCorreio ServidorSmtpTeste::configuracao() const
{
    ConfiguracaoCorreio cfg;
    cfg.host = QStringLiteral("localhost");
    cfg.porta = m_porta;
    // The mail settings follow the server's mode: STARTTLS when it was started with it, implicit
    // TLS otherwise.
    cfg.seguranca = m_opcoes.startTls ? ConfiguracaoCorreio::Seguranca::StartTls
                                      : ConfiguracaoCorreio::Seguranca::TlsImplicito;
    // Without a login user, a fixed sender address is used.
    cfg.remetente = m_opcoes.usuario.isEmpty() ? QStringLiteral("analises@loja.teste") : m_opcoes.usuario;
    cfg.destinatarios = {QStringLiteral("suporte1@loja.teste"), QStringLiteral("suporte2@loja.teste")};
    cfg.usuario = m_opcoes.usuario;
    cfg.senha = m_opcoes.senha;
    cfg.arquivoCA = arquivoCA();
    cfg.tempoConexaoS = 5;
    cfg.tempoTotalS = 15;
    return cfg;
}

QList<MensagemRecebida> ServidorSmtpTeste::mensagens() const
{
    QList<MensagemRecebida> lista;
    const QDir dir(pasta());
    // Files are taken in name order. Each JSON file is paired with the .eml that has the same base
    // name. Missing keys give empty strings.
    for (const QString& nome : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        const QJsonObject o = QJsonDocument::fromJson(lerArquivo(dir.filePath(nome))).object();
        MensagemRecebida m;
        m.envelopeDe = o.value(u"envelope_de").toString();
        for (const QJsonValue& v : o.value(u"envelope_para").toArray())
            m.envelopePara << v.toString();
        m.de = o.value(u"de").toString();
        m.responderPara = o.value(u"responder_para").toString();
        m.para = o.value(u"para").toString();
        m.assunto = o.value(u"assunto").toString();
        m.tipoConteudo = o.value(u"tipo_conteudo").toString();
        // The body comes from a JSON string and is turned back into UTF-8 bytes.
        m.corpo = o.value(u"corpo").toString().toUtf8();
        m.login = o.value(u"login").toString();
        m.bruta = lerArquivo(dir.filePath(QFileInfo(nome).completeBaseName() + QStringLiteral(".eml")));
        lista << m;
    }
    return lista;
}

bool ServidorSmtpTeste::esperarMensagens(int n, int ms) const
{
    const QDeadlineTimer prazo(ms);
    // The JSON files are counted every 20 ms. The wait ends as soon as there are at least n, or
    // returns false when ms has run out.
    while (QDir(pasta()).entryList({QStringLiteral("*.json")}, QDir::Files).size() < n) {
        if (prazo.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

ServidorMudo::ServidorMudo()
{
    // SOCK_CLOEXEC keeps child processes such as the SMTP script from inheriting the socket.
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname then reads back the port it chose.
    endereco.sin_port = 0;
    socklen_t tamanho = sizeof endereco;
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0
        || ::listen(m_socket, 16) != 0
        || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
        // errno is copied before close, which could overwrite it.
        const std::string erro = std::strerror(errno);
        ::close(m_socket);
        throw std::runtime_error("servidor mudo: " + erro);
    }
    // The kernel completes the connections in the backlog; nobody ever accepts them.
    m_porta = ntohs(endereco.sin_port);
}

// The socket is closed only if it was opened.
ServidorMudo::~ServidorMudo()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

int ServidorMudo::porta() const { return m_porta; }

}  // namespace dravo::teste
