/*
 * Reads and writes the VIZIR.XML record: one row of numbered string fields inside a dataset-style
 * XML packet. carregar decodes the file's bytes, walks the XML and keeps the CAMPO_ attributes of
 * the first ROW. gravar checks every raw field with problemaBruto, then serializes with escaping
 * and saves through QSaveFile. Fields hold scrambled text: valor and definirValor pass through
 * Decrypt1, while bruto and definirBruto do not. For the password fields, error messages leave out
 * character positions.
 */
#include "vizir_record.h"

#include <algorithm>

#include "arquivo_local.h"
#include "cipher.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace dravo {

namespace {

// The record is a few kilobytes; anything far larger is not a VIZIR.XML.
constexpr qint64 kTamanhoMaximo = 4 * 1024 * 1024;

// Characters an XML 1.0 document can hold (as text or as a character reference).
// Pairs of surrogates are checked by the caller.
bool caractereXml(char16_t c)
{
    // Below 0x20, only tab, line feed and carriage return are allowed. Above it, everything passes
    // except the two non-characters, since surrogates are judged by the caller.
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

// Index of the first character that cannot be stored in an XML attribute, or -1.
qsizetype primeiroCaractereInvalido(const QString& texto)
{
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto.at(i).unicode();
        // A high surrogate counts only when a low one follows; the pair is one character and both
        // halves are skipped. A lone surrogate of either kind is reported, e.g. "a" + U+D800 + "b"
        // gives 1.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < texto.size() && QChar::isLowSurrogate(texto.at(i + 1).unicode())) {
                ++i;
                continue;
            }
            return i;
        }
        if (QChar::isLowSurrogate(c) || !caractereXml(c))
            return i;
    }
    return -1;
}

// Checks run in order: field number, then width, then characters, so the first failing test gives
// the only message. An empty string means the value can be written.
QString problema(int campo, const QString& bruto, bool depoisDeCifrar)
{
    const QString nome = VizirRecord::nomeCampo(campo);
    if (nome.isEmpty())
        return QStringLiteral("campo %1 não existe (1 a %2)").arg(campo).arg(VizirRecord::kTotalCampos);
    if (bruto.size() > VizirRecord::largura(campo)) {
        return QStringLiteral("%1 tem %2 caracteres; o máximo é %3")
            .arg(nome)
            .arg(bruto.size())
            .arg(VizirRecord::largura(campo));
    }
    const qsizetype pos = primeiroCaractereInvalido(bruto);
    if (pos < 0)
        return {};
    QString texto = depoisDeCifrar
        ? QStringLiteral("%1 contém um caractere que, cifrado, não pode ser gravado no arquivo").arg(nome)
        : QStringLiteral("%1 contém um caractere que não pode ser gravado no arquivo").arg(nome);
    // The position of a character says something about a password: left out for those.
    if (!VizirRecord::campoSenha(campo))
        texto += QStringLiteral(" (posição %1)").arg(pos + 1);
    return texto;
}

// The encoding named in the XML declaration, lower case; empty when none is named.
QString encodingDeclarado(const QByteArray& bytes)
{
    if (!bytes.startsWith("<?xml"))
        return {};
    // Only a declaration that ends within the first 512 bytes is looked at. If it ends later, or
    // is not closed, the file counts as naming no encoding.
    const qsizetype fim = bytes.indexOf("?>");
    if (fim < 0 || fim > 512)
        return {};
    static const QRegularExpression re(QStringLiteral(R"(encoding\s*=\s*["']([^"']*)["'])"));
    // Latin-1 maps each byte to one character, so the regex can run on any bytes without decoding
    // errors.
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(bytes.left(fim)));
    return m.hasMatch() ? m.captured(1).trimmed().toLower() : QString();
}

// Turns the file's bytes into text. UTF-8 when the bytes are valid UTF-8 and nothing
// says otherwise; otherwise each byte is the character of the same code (the older
// tools write the scrambled values byte for byte in the machine's code page).
QString decodificar(QByteArray bytes)
{
    // A UTF-8 byte-order mark is dropped, and the rest must still pass the UTF-8 check below.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // A UTF-16 byte-order mark settles the byte order. If the rest is not valid UTF-16, the
        // whole file, mark included, is read as Latin-1.
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                           : QStringDecoder::Utf16BE);
        QString texto = utf16(bytes.mid(2));
        if (!utf16.hasError())
            return texto;
        return QString::fromLatin1(bytes);
    } else {
        const QString declarado = encodingDeclarado(bytes);
        // An explicit encoding other than UTF-8, such as windows-1252, sends the bytes straight to
        // Latin-1, even when they would also pass as UTF-8.
        if (!declarado.isEmpty() && declarado != u"utf-8" && declarado != u"utf8")
            return QString::fromLatin1(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8(bytes);
    // One bad sequence anywhere sends the whole file to Latin-1: a lone byte 0xE9 is invalid
    // UTF-8, so it comes back as U+00E9.
    if (!utf8.hasError())
        return texto;
    return QString::fromLatin1(bytes);
}

void escaparAtributo(QString& saida, const QString& valor)
{
    for (const QChar ch : valor) {
        const char16_t c = ch.unicode();
        // The value is written between double quotes, so a single quote needs no escape.
        switch (c) {
        case u'&': saida += u"&amp;"; break;
        case u'<': saida += u"&lt;"; break;
        case u'>': saida += u"&gt;"; break;
        case u'"': saida += u"&quot;"; break;
        // For example, a tab becomes "&#9;", a line feed "&#10;" and U+0085 "&#133;".
        default:
            // Line breaks and tabs would be turned into spaces by any reader; the C1
            // range is legal XML but editors and mail tend to mangle it.
            if (c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x7F && c <= 0x9F))
                saida += QStringLiteral("&#%1;").arg(int(c));
            else
                saida += ch;
        }
    }
}

QByteArray serializar(const std::array<QString, VizirRecord::kTotalCampos>& campos)
{
    QString xml;
    xml.reserve(16 * 1024);
    xml += u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           u"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\n";
    // METADATA lists every field with its width, even the empty ones, so the layout does not
    // depend on the values.
    for (int campo = 1; campo <= VizirRecord::kTotalCampos; ++campo) {
        xml += QStringLiteral("<FIELD attrname=\"%1\" fieldtype=\"string\" WIDTH=\"%2\"/>\n")
                   .arg(VizirRecord::nomeCampo(campo))
                   .arg(VizirRecord::largura(campo));
    }
    xml += u"</FIELDS><PARAMS/></METADATA><ROWDATA><ROW";
    for (int campo = 1; campo <= VizirRecord::kTotalCampos; ++campo) {
        const QString& valor = campos[campo - 1];
        if (valor.isEmpty())
            continue;  // a missing attribute reads back as an empty field
        xml += u' ';
        xml += VizirRecord::nomeCampo(campo);
        xml += u"=\"";
        escaparAtributo(xml, valor);
        xml += u'"';
    }
    xml += u"/></ROWDATA></DATAPACKET>\n";
    // The bytes are UTF-8, as the declaration written above says.
    return xml.toUtf8();
}

}  // namespace

bool VizirRecord::campoValido(int campo)
{
    return campo >= 1 && campo <= kTotalCampos;
}

int VizirRecord::largura(int campo)
{
    if (!campoValido(campo))
        return 0;
    // Field 7 is the only one with its own width; every other valid field uses kLarguraPadrao, and
    // an invalid field gets 0.
    return campo == 7 ? kLarguraCampo07 : kLarguraPadrao;
}

QString VizirRecord::nomeCampo(int campo)
{
    if (!campoValido(campo))
        return {};
    // The number is padded to two digits: field 5 becomes "CAMPO_05" and field 12 "CAMPO_12".
    return QStringLiteral("CAMPO_%1").arg(campo, 2, 10, QLatin1Char('0'));
}

int VizirRecord::numeroCampo(const QString& nome)
{
    // Accepts the bare number or the CAMPO_ prefix in any case, with one to three digits:
    // "campo_07" and "7" both give 7, while "CAMPO_0" or a number outside 1 to kTotalCampos gives
    // 0.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(uR"((?:CAMPO_)?([0-9]{1,3}))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(nome.trimmed());
    if (!m.hasMatch())
        return 0;
    const int campo = m.captured(1).toInt();
    return campoValido(campo) ? campo : 0;
}

bool VizirRecord::campoSenha(int campo)
{
    return campo == 9 || campo == 14 || campo == 48 || campo == 64;
}

QString VizirRecord::problemaBruto(int campo, const QString& bruto)
{
    return problema(campo, bruto, false);
}

QString VizirRecord::problemaValor(int campo, const QString& claro)
{
    if (!campoValido(campo))
        return problema(campo, claro, false);
    // The same call both scrambles and unscrambles here. The value is accepted only when
    // scrambling and then unscrambling give back the clear text. Its scrambled form is what gets
    // checked against width and characters.
    const QString cifrado = Decrypt1(claro);
    if (Decrypt1(cifrado) != claro) {
        return QStringLiteral("%1 contém caracteres que a cifra não preserva (códigos acima de 255)")
            .arg(nomeCampo(campo));
    }
    return problema(campo, cifrado, true);
}

QString VizirRecord::bruto(int campo) const
{
    return campoValido(campo) ? campos_[campo - 1] : QString();
}

void VizirRecord::definirBruto(int campo, const QString& bruto)
{
    if (campoValido(campo))
        campos_[campo - 1] = bruto;
}

QString VizirRecord::valor(int campo) const
{
    return Decrypt1(bruto(campo));
}

void VizirRecord::definirValor(int campo, const QString& claro)
{
    // Stored scrambled; valor applies the same call to get the clear text back.
    definirBruto(campo, Decrypt1(claro));
}

QString VizirRecord::caminhoPadrao()
{
    return arquivoAoLadoDoExecutavel(QStringLiteral("VIZIR.XML"));
}

VizirRecord VizirRecord::carregar(const QString& caminho, VizirErro* erro, QString* detalhe)
{
    // Every failure sets *erro and *detalhe, when they are given, and yields an empty record.
    auto falha = [&](VizirErro tipo, const QString& texto) {
        if (erro)
            *erro = tipo;
        if (detalhe)
            *detalhe = texto;
        return VizirRecord();
    };

    const QFileInfo info(caminho);
    // A missing file is told apart from the other failures, which all report Ilegivel.
    if (!info.exists())
        return falha(VizirErro::NaoEncontrado, QStringLiteral("arquivo não encontrado: %1").arg(caminho));
    if (!info.isFile())
        return falha(VizirErro::Ilegivel, QStringLiteral("não é um arquivo: %1").arg(caminho));

    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return falha(VizirErro::Ilegivel, QStringLiteral("não foi possível abrir %1: %2")
                                              .arg(caminho, arquivo.errorString()));
    }
    // No more than the file holds (a read of the limit would take its whole size up front).
    const QByteArray bytes = arquivo.read(std::min<qint64>(arquivo.size(), kTamanhoMaximo) + 1);
    if (arquivo.error() != QFileDevice::NoError) {
        return falha(VizirErro::Ilegivel, QStringLiteral("erro de leitura em %1: %2")
                                              .arg(caminho, arquivo.errorString()));
    }
    if (bytes.size() > kTamanhoMaximo) {
        return falha(VizirErro::Ilegivel, QStringLiteral("%1 tem mais de %2 bytes; não é um VIZIR.XML")
                                              .arg(caminho)
                                              .arg(kTamanhoMaximo));
    }
    // A file holding only whitespace counts as empty.
    if (bytes.trimmed().isEmpty())
        return falha(VizirErro::Ilegivel, QStringLiteral("arquivo vazio: %1").arg(caminho));

    // Read from text: the encoding was settled above and any declaration is ignored.
    QXmlStreamReader xml(decodificar(bytes));
    VizirRecord registro;
    bool temMetadata = false;
    bool temRowdata = false;
    bool temRow = false;
    // Depth counts the open elements: 1 is DATAPACKET, 2 its children, and 3 the ROW inside
    // ROWDATA.
    int profundidade = 0;
    bool dentroRowdata = false;

    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++profundidade;
            const QStringView nome = xml.name();
            if (profundidade == 1) {
                if (nome != u"DATAPACKET") {
                    return falha(VizirErro::Ilegivel,
                                 QStringLiteral("%1: o elemento principal é <%2>, não <DATAPACKET>")
                                     .arg(caminho, nome.toString()));
                }
            } else if (profundidade == 2) {
                if (nome == u"METADATA")
                    temMetadata = true;
                else if (nome == u"ROWDATA")
                    temRowdata = dentroRowdata = true;
            } else if (profundidade == 3 && dentroRowdata && nome == u"ROW" && !temRow) {
                // Only the first ROW inside ROWDATA is read; any later row is still parsed, but
                // its attributes are ignored.
                temRow = true;
                // Other attributes (RowState and the like) are not fields.
                for (const QXmlStreamAttribute& atributo : xml.attributes()) {
                    const QStringView n = atributo.name();
                    if (!n.startsWith(u"CAMPO_", Qt::CaseInsensitive))
                        continue;
                    // An attribute that looks like a field but names no valid number is skipped.
                    // When two attributes name the same number, the later one wins; for example,
                    // CAMPO_5 and CAMPO_05 both map to field 5.
                    const int campo = numeroCampo(n.toString());
                    if (campo != 0)
                        registro.campos_[campo - 1] = atributo.value().toString();
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Leaving a depth-2 element ends ROWDATA, so a ROW under any other element is not
            // taken.
            if (profundidade == 2)
                dentroRowdata = false;
            --profundidade;
        }
    }
    // This is checked after the loop because atEnd also becomes true when the reader stops on an
    // error.
    if (xml.hasError()) {
        return falha(VizirErro::Ilegivel, QStringLiteral("%1: XML inválido na linha %2, coluna %3: %4")
                                              .arg(caminho)
                                              .arg(xml.lineNumber())
                                              .arg(xml.columnNumber())
                                              .arg(xml.errorString()));
    }
    if (!temMetadata)
        return falha(VizirErro::Ilegivel, QStringLiteral("%1: falta o elemento METADATA").arg(caminho));
    if (!temRowdata)
        return falha(VizirErro::Ilegivel, QStringLiteral("%1: falta o elemento ROWDATA").arg(caminho));
    if (!temRow)
        return falha(VizirErro::Ilegivel, QStringLiteral("%1: nenhum registro (ROW) em ROWDATA").arg(caminho));

    // On success, erro becomes Nenhum and detalhe is cleared, so values left from an earlier call
    // do not remain.
    if (erro)
        *erro = VizirErro::Nenhum;
    if (detalhe)
        detalhe->clear();
    return registro;
}

bool VizirRecord::gravar(const QString& caminho, QString* erro) const
{
    auto falha = [&](const QString& texto) {
        if (erro)
            *erro = texto;
        return false;
    };

    QStringList problemas;
    // Every field is checked before anything is written, and all problems are reported together,
    // joined by "; ". A single bad field means nothing is written.
    for (int campo = 1; campo <= kTotalCampos; ++campo) {
        const QString p = problemaBruto(campo, campos_[campo - 1]);
        if (!p.isEmpty())
            problemas << p;
    }
    if (!problemas.isEmpty())
        return falha(QStringLiteral("%1 não gravado: %2").arg(caminho, problemas.join(u"; ")));

    const QByteArray dados = serializar(campos_);
    const bool novo = !QFileInfo::exists(caminho);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly)) {
        return falha(QStringLiteral("não foi possível gravar %1: %2").arg(caminho, arquivo.errorString()));
    }
    // An existing file keeps its permissions; a new one is not left readable by everyone,
    // since the cipher only hides the passwords from a casual look.
    if (novo)
        arquivo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    // A short write and a failed commit both discard the new content.
    if (arquivo.write(dados) != dados.size() || !arquivo.commit()) {
        return falha(QStringLiteral("não foi possível gravar %1: %2").arg(caminho, arquivo.errorString()));
    }
    if (erro)
        erro->clear();
    return true;
}

}  // namespace dravo
