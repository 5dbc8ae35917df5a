// vizir: prepares a VIZIR.XML field by field and shows what it holds.
//
// Values are scrambled with the keys of the DRAVOVEXA.ini beside the file (section
// [Avancado]), exactly as the service will unscramble them; --ini picks another file.
// Passwords are read from standard input only and are never printed. The command
// senha-email writes the outgoing mail password, scrambled, into section [Email] of a
// DRAVOVEXA.ini.
//
// Exit status: 0 success, 1 usage error (including a value that cannot be stored),
// 2 file error.

#include "common/advanced_settings.h"
#include "common/arquivo_local.h"
#include "common/mail_settings.h"
#include "common/vizir_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

using dravo::VizirErro;
using dravo::VizirRecord;

namespace {

// Parses the vizir command line, applies the cipher keys of the chosen DRAVOVEXA.ini, runs one
// command against a VizirRecord file and returns one of the Saida codes. Options may appear before
// or after the command. All other arguments are collected as positionals, and their count is
// checked for each command. Keys are applied before any record or password is read or written, so
// what is stored or shown matches what the service gets with the same file. A value comes from the
// arguments or, given as '-', from the first line of standard input.
enum Saida { kOk = 0, kUso = 1, kArquivo = 2 };

const char* const kUsoTexto =
    "Uso: vizir [--ini CAMINHO] COMANDO ARGUMENTOS\n"
    "\n"
    "Comandos:\n"
    "  criar ARQUIVO [--forcar]     cria um registro com os 80 campos vazios\n"
    "                               (--forcar substitui um arquivo existente)\n"
    "  definir ARQUIVO CAMPO VALOR  grava o valor de um campo (cria o arquivo se faltar)\n"
    "  definir ARQUIVO CAMPO -      lê o valor da primeira linha da entrada padrão;\n"
    "                               obrigatório para as senhas (CAMPO_09, CAMPO_14,\n"
    "                               CAMPO_48, CAMPO_64)\n"
    "  ler ARQUIVO CAMPO            mostra o valor de um campo (senhas mascaradas)\n"
    "  listar ARQUIVO               mostra os campos preenchidos, um por linha\n"
    "  senha-email                  grava a senha do servidor de e-mail (chave Senha da\n"
    "                               seção [Email]), lida da primeira linha da entrada\n"
    "                               padrão e cifrada, no DRAVOVEXA.ini da pasta atual\n"
    "                               (ou no arquivo de --ini, criado se faltar)\n"
    "\n"
    "CAMPO: CAMPO_05 ou 5 (1 a 80).\n"
    "As chaves da cifra vêm da seção [Avancado] do DRAVOVEXA.ini ao lado de ARQUIVO;\n"
    "--ini CAMINHO usa outro arquivo. Use -- antes de um VALOR que comece com '-'.\n"
    "A senha de e-mail é cifrada com as chaves do próprio DRAVOVEXA.ini em que é gravada.\n"
    "\n"
    "Saída: 0 sucesso, 1 erro de uso, 2 erro de arquivo.\n";

// Converts to UTF-8 whatever the locale, and flushes at once so a prompt on stderr appears before
// the program blocks on standard input, and output order holds when both streams share one
// terminal.
void escrever(std::FILE* destino, const QString& texto)
{
    const QByteArray bytes = texto.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), destino);
    std::fflush(destino);
}

// Usage errors end with a pointer to --help and yield exit status 1.
int erroUso(const QString& mensagem)
{
    escrever(stderr, QStringLiteral("vizir: %1\nUse vizir --help para ver o uso.\n").arg(mensagem));
    return kUso;
}

// Prints the prefixed message and hands back the given code, so a caller can write return
// erro(...) in one step.
int erro(int codigo, const QString& mensagem)
{
    escrever(stderr, QStringLiteral("vizir: %1\n").arg(mensagem));
    return codigo;
}

// Shows only whether a password is set: an empty value prints (vazia), any other the same fixed
// mask, so neither the text nor its length appears.
QString mascarar(const QString& valor)
{
    return valor.isEmpty() ? QStringLiteral("(vazia)") : QStringLiteral("******** (definida)");
}

// First line of standard input, without its line break; nothing when the input is
// empty or not UTF-8. On a terminal the typing is not echoed.
std::optional<QString> lerLinhaEntrada(const QString& campo, QString* problema)
{
    std::string linha;
    bool lida = false;
#ifdef Q_OS_UNIX
    termios antes{};
    // Echo is turned off only when stdin is a terminal whose settings could be read, so piped
    // input is untouched and antes always holds settings to restore.
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &antes) == 0;
    if (terminal) {
        escrever(stderr, QStringLiteral("Valor de %1: ").arg(campo));
        termios semEco = antes;
        // Clearing only ECHO keeps canonical mode, so the line is still edited normally and
        // delivered on Enter; TCSAFLUSH also drops input typed before the prompt.
        semEco.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &semEco);
    }
    // A final line without a line break still counts; only input with no characters at all gives
    // nothing. A bare line break yields an empty value.
    lida = bool(std::getline(std::cin, linha)) || !linha.empty();
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
        // The Enter the user typed was not echoed, so a newline is printed to move later output
        // off the prompt line.
        escrever(stderr, QStringLiteral("\n"));
    }
#else
    Q_UNUSED(campo);
    lida = bool(std::getline(std::cin, linha)) || !linha.empty();
#endif
    if (!lida) {
        *problema = QStringLiteral("nenhuma linha recebida na entrada padrão");
        return std::nullopt;
    }
    // Drops the carriage return left by input with CR LF line ends.
    if (!linha.empty() && linha.back() == '\r')
        linha.pop_back();
    // Invalid bytes set hasError, so a value in another encoding is refused instead of being
    // stored garbled.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString valor = utf8(QByteArrayView(linha.data(), qsizetype(linha.size())));
    if (utf8.hasError()) {
        *problema = QStringLiteral("a entrada padrão não está em UTF-8");
        return std::nullopt;
    }
    return valor;
}

// Loads the record; a missing file is an error unless faltaVazio.
std::optional<VizirRecord> abrir(const QString& arquivo, bool faltaVazio, int* codigo)
{
    VizirErro tipo = VizirErro::Nenhum;
    QString detalhe;
    VizirRecord registro = VizirRecord::carregar(arquivo, &tipo, &detalhe);
    // With faltaVazio a missing file yields the empty record from carregar, so definir can create
    // the file; an unreadable file is always exit status 2, with carregar's detail in the message.
    if (tipo == VizirErro::Nenhum || (tipo == VizirErro::NaoEncontrado && faltaVazio))
        return registro;
    *codigo = erro(kArquivo, tipo == VizirErro::NaoEncontrado
                                 ? QStringLiteral("arquivo não encontrado: %1").arg(arquivo)
                                 : QStringLiteral("não foi possível ler %1 (%2)").arg(arquivo, detalhe));
    return std::nullopt;
}

// Turns a refusal by VizirRecord::gravar into exit status 2 with its text.
int gravar(const VizirRecord& registro, const QString& arquivo)
{
    QString problema;
    if (!registro.gravar(arquivo, &problema))
        return erro(kArquivo, problema);
    return kOk;
}

// The outgoing mail password, from standard input, scrambled with the keys of the same
// file that the service will read it from.
int gravarSenhaEmail(QString ini)
{
    // Without --ini the file is DRAVOVEXA.ini in the current directory, not beside any record;
    // unlike the other commands, an explicit --ini here is not required to exist.
    if (ini.isEmpty())
        ini = dravo::arquivoNaPasta(QDir::currentPath(), QStringLiteral("DRAVOVEXA.ini"));
    QStringList avisos;
    // Keys go in force before the password is read and stored, so it is scrambled with this file's
    // own [Avancado] keys; warnings are printed but do not stop the command.
    dravo::ConfiguracaoAvancada::ler(ini, &avisos).aplicarChaves();
    for (const QString& aviso : avisos)
        escrever(stderr, QStringLiteral("vizir: aviso: %1\n").arg(aviso));

    QString problema;
    const std::optional<QString> senha = lerLinhaEntrada(QStringLiteral("Senha de e-mail"), &problema);
    // Empty or non-UTF-8 input is a usage error (1); a failed write is a file error (2).
    if (!senha)
        return erro(kUso, problema);
    if (!dravo::ConfiguracaoCorreio::gravarSenha(ini, *senha, &problema))
        return erro(kArquivo, problema);
    escrever(stdout, QStringLiteral("Senha de e-mail gravada em %1 (seção [%2])\n")
                         .arg(ini, dravo::ConfiguracaoCorreio::kSecao));
    return kOk;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // arguments() returns decoded strings; mid(1) drops the program name.
    const QStringList argumentos = app.arguments().mid(1);

    QString ini;
    bool forcar = false;
    QStringList posicionais;
    bool soPosicionais = false;
    // Options may come anywhere, e.g. vizir definir X.XML --ini a.ini 5 valor. A lone '-' is
    // positional, as the standard-input marker, and after -- everything is, so vizir definir X.XML
    // 5 -- -3 stores -3.
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString& a = argumentos.at(i);
        if (soPosicionais || a == u"-" || !a.startsWith(u'-')) {
            posicionais << a;
        } else if (a == u"--") {
            soPosicionais = true;
        } else if (a == u"--help" || a == u"-h" || a == u"--ajuda") {
            escrever(stdout, QString::fromUtf8(kUsoTexto));
            return kOk;
        } else if (a == u"--forcar") {
            forcar = true;
        } else if (a == u"--ini") {
            // --ini takes the next argument as its value, whatever it looks like.
            if (++i >= argumentos.size())
                return erroUso(QStringLiteral("--ini precisa de um caminho"));
            ini = argumentos.at(i);
        } else if (a.startsWith(u"--ini=")) {
            // --ini= with nothing after it leaves ini empty, which selects the default file.
            ini = a.mid(6);
        } else {
            return erroUso(QStringLiteral("opção desconhecida: %1").arg(a));
        }
    }

    // With no command the usage goes to stderr and the status is 1, unlike --help, which prints to
    // stdout and returns 0.
    if (posicionais.isEmpty()) {
        escrever(stderr, QString::fromUtf8(kUsoTexto));
        return kUso;
    }
    const QString comando = posicionais.takeFirst();
    // Counts exclude the command itself; -1 marks an unknown command.
    const qsizetype esperados = comando == u"criar" ? 1
                              : comando == u"definir" ? 3
                              : comando == u"ler" ? 2
                              : comando == u"listar" ? 1
                              : comando == u"senha-email" ? 0
                                                      : -1;
    if (esperados < 0)
        return erroUso(QStringLiteral("comando desconhecido: %1").arg(comando));
    if (posicionais.size() != esperados)
        return erroUso(QStringLiteral("%1 espera %2 argumento(s)").arg(comando).arg(esperados));
    if (forcar && comando != u"criar")
        return erroUso(QStringLiteral("--forcar só se aplica a criar"));
    // senha-email takes neither ARQUIVO nor CAMPO and picks its own default file, so it leaves
    // before those are handled.
    if (comando == u"senha-email")
        return gravarSenhaEmail(ini);

    const QString arquivo = posicionais.at(0);
    if (arquivo.isEmpty())
        return erroUso(QStringLiteral("ARQUIVO vazio"));

    // campo stays 0 for criar and listar, so nome is empty for them and goes unused.
    int campo = 0;
    if (posicionais.size() >= 2) {
        campo = VizirRecord::numeroCampo(posicionais.at(1));
        if (campo == 0)
            return erroUso(QStringLiteral("campo inválido: %1 (use CAMPO_01 a CAMPO_80 ou 1 a 80)")
                               .arg(posicionais.at(1)));
    }
    const QString nome = VizirRecord::nomeCampo(campo);

    // A password on the command line ends up in the shell history and the process list.
    if (comando == u"definir" && VizirRecord::campoSenha(campo) && posicionais.at(2) != u"-") {
        // Refused before any key is read or any file is touched.
        return erroUso(QStringLiteral("%1 é uma senha e não pode ser passada na linha de comando; "
                                      "use '-' e envie o valor pela entrada padrão")
                           .arg(nome));
    }

    // The same keys as the service that will read the file.
    if (ini.isEmpty()) {
        // By default the keys come from the DRAVOVEXA.ini in the folder that holds ARQUIVO; only
        // an explicit --ini is required to exist already.
        ini = dravo::arquivoNaPasta(QFileInfo(arquivo).absolutePath(), QStringLiteral("DRAVOVEXA.ini"));
    } else if (!QFileInfo(ini).isFile()) {
        return erro(kArquivo, QStringLiteral("arquivo de configuração local não encontrado: %1").arg(ini));
    }
    QStringList avisos;
    // Keys must be in force before problemaValor, definirValor or valor runs, since all three
    // scramble or unscramble with them.
    dravo::ConfiguracaoAvancada::ler(ini, &avisos).aplicarChaves();
    for (const QString& aviso : avisos)
        escrever(stderr, QStringLiteral("vizir: aviso: %1\n").arg(aviso));

    if (comando == u"criar") {
        // Without --forcar an existing file is never replaced; with it, the old content is lost,
        // since a fresh empty record is written.
        if (QFileInfo::exists(arquivo) && !forcar)
            return erro(kArquivo, QStringLiteral("%1 já existe; use --forcar para substituí-lo").arg(arquivo));
        const int codigo = gravar(VizirRecord(), arquivo);
        if (codigo == kOk)
            escrever(stdout, QStringLiteral("%1 criado\n").arg(arquivo));
        return codigo;
    }

    if (comando == u"definir") {
        QString valor = posicionais.at(2);
        if (valor == u"-") {
            QString problema;
            const std::optional<QString> lido = lerLinhaEntrada(nome, &problema);
            if (!lido)
                return erro(kUso, problema);
            valor = *lido;
        }
        // The value, including one read from standard input, is checked before the file is opened.
        // A value that cannot be stored therefore exits with 1 and leaves the file untouched.
        if (const QString problema = VizirRecord::problemaValor(campo, valor); !problema.isEmpty())
            return erro(kUso, problema);
        int codigo = kOk;
        // A missing file yields an empty record, so definir creates the file with only this field
        // filled.
        std::optional<VizirRecord> registro = abrir(arquivo, true, &codigo);
        if (!registro)
            return codigo;
        // Only campo changes; the other fields are written back from what was read, now as UTF-8.
        registro->definirValor(campo, valor);
        codigo = gravar(*registro, arquivo);
        if (codigo == kOk)
            escrever(stdout, QStringLiteral("%1 gravado em %2\n").arg(nome, arquivo));
        return codigo;
    }

    int codigo = kOk;
    // ler and listar need an existing file; a missing one gives exit status 2.
    const std::optional<VizirRecord> registro = abrir(arquivo, false, &codigo);
    if (!registro)
        return codigo;

    if (comando == u"ler") {
        const QString valor = registro->valor(campo);
        // Passwords print only the mask. Other fields print their clear text, and an empty one
        // prints an empty line.
        escrever(stdout, (VizirRecord::campoSenha(campo) ? mascarar(valor) : valor) + u'\n');
        return kOk;
    }

    // listar
    for (int c = 1; c <= VizirRecord::kTotalCampos; ++c) {
        // Empty fields are skipped, so listar on a fresh record prints nothing and still exits 0.
        const QString valor = registro->valor(c);
        if (valor.isEmpty())
            continue;
        escrever(stdout, QStringLiteral("%1=%2\n")
                             .arg(VizirRecord::nomeCampo(c),
                                  VizirRecord::campoSenha(c) ? mascarar(valor) : valor));
    }
    return kOk;
}
