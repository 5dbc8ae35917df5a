/*
 * Parses an INI file into a vector of Linha records, one per physical line, each keeping its
 * original text beside its parsed type, name and value. Lookups walk that vector while tracking
 * the current section, and definir edits or inserts records. gravar rebuilds the file from each
 * record's text, so untouched lines come back as they were apart from the line ending. carregar
 * must come first, and a read error recorded there blocks gravar.
 */
#include "ini_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace dravo {

namespace {

bool mesmoNome(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool temQuebra(const QString& texto)
{
    return texto.contains(u'\n') || texto.contains(u'\r');
}

}  // namespace

IniFile IniFile::carregar(const QString& caminho)
{
    IniFile ini;
    ini.caminho_ = caminho;
    const QFileInfo info(caminho);
    if (!info.exists())
        return ini;
    // existe_ is set before reading, so an unreadable file reports existe() true with a non-empty
    // erroLeitura(), and gravar later refuses to overwrite it.
    ini.existe_ = true;

    QFile arquivo(caminho);
    if (!info.isFile() || !arquivo.open(QIODevice::ReadOnly)) {
        ini.erroLeitura_ = QStringLiteral("não foi possível ler %1: %2")
                               .arg(caminho, info.isFile() ? arquivo.errorString()
                                                           : QStringLiteral("não é um arquivo"));
        return ini;
    }
    QByteArray bytes = arquivo.readAll();
    if (arquivo.error() != QFileDevice::NoError) {
        ini.erroLeitura_ = QStringLiteral("erro de leitura em %1: %2").arg(caminho, arquivo.errorString());
        return ini;
    }

    if (bytes.startsWith("\xEF\xBB\xBF")) {
        ini.bom_ = true;
        bytes.remove(0, 3);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8(bytes);
    // A strict stateless decoder flags any invalid sequence, and then the whole file, not just the
    // bad bytes, is reread as Latin-1.
    if (utf8.hasError())
        texto = QString::fromLatin1(bytes);  // written by an older tool in a single-byte code page

    // A single CRLF anywhere in the file makes every line be written back with CRLF.
    if (texto.contains(u"\r\n"))
        ini.fimDeLinha_ = QStringLiteral("\r\n");
    QStringList linhas = texto.split(u'\n');
    // "a\nb\n" splits into "a", "b" and "", and the trailing empty piece is dropped. gravar
    // appends a line ending after every line, so a file without a final break gains one. An empty
    // file yields no lines.
    if (!linhas.isEmpty() && linhas.constLast().isEmpty())
        linhas.removeLast();  // the final line break

    for (QString& linhaTexto : linhas) {
        if (linhaTexto.endsWith(u'\r'))
            linhaTexto.chop(1);
        Linha linha;
        linha.texto = linhaTexto;
        const QString t = linhaTexto.trimmed();
        if (t.startsWith(u';') || t.startsWith(u'#')) {
            // comment: kept as it is
        } else if (t.startsWith(u'[')) {
            const qsizetype fecha = t.indexOf(u']');
            // Requiring fecha > 0 leaves "[abc" without a closing bracket as an ordinary line.
            // Anything after the ']' is ignored, and "[]" opens section "".
            if (fecha > 0) {
                linha.tipo = Linha::Tipo::Secao;
                linha.nome = t.mid(1, fecha - 1).trimmed();
            }
        } else if (const qsizetype igual = t.indexOf(u'='); igual > 0) {
            const QString nome = t.left(igual).trimmed();
            if (!nome.isEmpty()) {
                linha.tipo = Linha::Tipo::Chave;
                linha.nome = nome;
                linha.valor = t.mid(igual + 1).trimmed();
            }
        }
        ini.linhas_.push_back(std::move(linha));
    }
    return ini;
}

qsizetype IniFile::localizar(const QString& secao, const QString& chave) const
{
    // Starts as "", so keys before the first header belong to section "". A section name repeated
    // later in the file is searched again, and the first match in file order wins.
    QString atual;
    for (size_t i = 0; i < linhas_.size(); ++i) {
        const Linha& linha = linhas_[i];
        if (linha.tipo == Linha::Tipo::Secao)
            atual = linha.nome;
        else if (linha.tipo == Linha::Tipo::Chave && mesmoNome(atual, secao) && mesmoNome(linha.nome, chave))
            return qsizetype(i);
    }
    return -1;
}

std::optional<QString> IniFile::valor(const QString& secao, const QString& chave) const
{
    const qsizetype i = localizar(secao.trimmed(), chave.trimmed());
    if (i < 0)
        return std::nullopt;
    return linhas_[size_t(i)].valor;
}

bool IniFile::lerBool(const QString& secao, const QString& chave, bool padrao) const
{
    const std::optional<QString> texto = valor(secao, chave);
    if (!texto)
        return padrao;
    // The text is lowercased before comparison, so "SIM" is true. Any integer parses, so "2" and
    // "-1" give true and "0" gives false, while "abc" falls back to padrao.
    const QString v = texto->toLower();
    if (v == u"true" || v == u"sim" || v == u"yes")
        return true;
    if (v == u"false" || v == u"nao" || v == u"não" || v == u"no")
        return false;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    return ok ? n != 0 : padrao;
}

void IniFile::definir(const QString& secao, const QString& chave, const QString& valor)
{
    const QString s = secao.trimmed();
    const QString k = chave.trimmed();
    const QString v = valor.trimmed();

    const qsizetype existente = localizar(s, k);
    if (existente >= 0) {
        Linha& linha = linhas_[size_t(existente)];
        linha.valor = v;
        // The line is rebuilt without its original spacing around '=', and the key's spelling
        // comes from the file, not from the caller.
        linha.texto = linha.nome + u'=' + v;
        return;
    }

    Linha nova;
    nova.tipo = Linha::Tipo::Chave;
    nova.nome = k;
    nova.valor = v;
    nova.texto = k + u'=' + v;

    // Where the section starts: its header, or the top of the file for section "".
    qsizetype inicio = -1;
    // For section "" inicio is 0 and the scan below stops at the first header. The key then goes
    // after the last key before any header, or at the top.
    if (s.isEmpty()) {
        inicio = 0;
    } else {
        for (size_t i = 0; i < linhas_.size(); ++i) {
            if (linhas_[i].tipo == Linha::Tipo::Secao && mesmoNome(linhas_[i].nome, s)) {
                inicio = qsizetype(i) + 1;
                break;
            }
        }
    }

    if (inicio < 0) {
        // A blank line separates the new section from the content before it, unless the file
        // already ends with one.
        if (!linhas_.empty() && !linhas_.back().texto.trimmed().isEmpty())
            linhas_.push_back(Linha{});
        Linha cabecalho;
        cabecalho.tipo = Linha::Tipo::Secao;
        cabecalho.nome = s;
        cabecalho.texto = u'[' + s + u']';
        linhas_.push_back(std::move(cabecalho));
        linhas_.push_back(std::move(nova));
        return;
    }

    // After the last key of the section, so that blank lines and comments that lead
    // into the next section stay with it.
    qsizetype posicao = inicio;
    // When the section has no keys, the new key goes right after the header. The section used is
    // the first header of that name.
    for (size_t i = size_t(inicio); i < linhas_.size(); ++i) {
        if (linhas_[i].tipo == Linha::Tipo::Secao)
            break;
        if (linhas_[i].tipo == Linha::Tipo::Chave)
            posicao = qsizetype(i) + 1;
    }
    linhas_.insert(linhas_.begin() + posicao, std::move(nova));
}

void IniFile::definirBool(const QString& secao, const QString& chave, bool valor)
{
    definir(secao, chave, valor ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::gravar(QString* erro) const
{
    auto falha = [&](const QString& texto) {
        if (erro)
            *erro = texto;
        return false;
    };

    if (!erroLeitura_.isEmpty())
        return falha(QStringLiteral("%1 não gravado: o arquivo existente não pôde ser lido").arg(caminho_));

    QString texto;
    for (const Linha& linha : linhas_) {
        // Validation runs over every line before anything is written, so one bad name or value
        // refuses the whole file and leaves it untouched.
        if (linha.tipo == Linha::Tipo::Secao && (temQuebra(linha.nome) || linha.nome.contains(u']')))
            return falha(QStringLiteral("%1 não gravado: nome de seção inválido").arg(caminho_));
        if (linha.tipo == Linha::Tipo::Chave) {
            if (linha.nome.isEmpty() || temQuebra(linha.nome) || linha.nome.contains(u'=')
                || linha.nome.startsWith(u'[') || linha.nome.startsWith(u';') || linha.nome.startsWith(u'#')) {
                return falha(QStringLiteral("%1 não gravado: nome de chave inválido").arg(caminho_));
            }
            if (temQuebra(linha.valor))
                return falha(QStringLiteral("%1 não gravado: o valor de %2 tem quebra de linha")
                                 .arg(caminho_, linha.nome));
        }
        texto += linha.texto;
        texto += fimDeLinha_;
    }

    QByteArray dados = texto.toUtf8();
    if (bom_)
        dados.prepend("\xEF\xBB\xBF");
    // QSaveFile writes to a temporary file, and commit replaces the target only when every step
    // succeeded, so a failure leaves the old file in place.
    QSaveFile arquivo(caminho_);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(dados) != dados.size() || !arquivo.commit())
        return falha(QStringLiteral("não foi possível gravar %1: %2").arg(caminho_, arquivo.errorString()));
    existe_ = true;
    if (erro)
        erro->clear();
    return true;
}

}  // namespace dravo
