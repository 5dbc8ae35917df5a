/*
 * Turns the [Avancado] and [Monitoramento] sections of the INI file into typed settings. Each
 * reader loads the file through IniFile, starts from the defaults and replaces a default only with
 * a value that passes its own check. A value that is present but bad keeps the default and, when
 * the caller passed a list, adds a warning line to it. aplicarChaves then hands the two cipher
 * keys to the cipher's state for the whole process.
 */
#include "advanced_settings.h"

#include "arquivo_local.h"
#include "cipher.h"
#include "ini_file.h"

#include <QRegularExpression>

#include <optional>

namespace dravo {

namespace {

// "41820" or "0xA35C"; nothing for text that is not a 16-bit number.
std::optional<quint16> lerChave(const QString& texto)
{
    // Accepts 1 to 4 hex digits after "0x" or 1 to 5 decimal digits, so toUInt cannot overflow.
    // "99999" matches the pattern but exceeds 0xFFFF and is refused below; "0x" alone and
    // "0x12345" fail the pattern.
    const QString t = texto.trimmed();
    bool ok = false;
    uint n = 0;
    if (t.startsWith(u"0x", Qt::CaseInsensitive)) {
        const QString digitos = t.mid(2);
        static const QRegularExpression hex(QRegularExpression::anchoredPattern(u"[0-9A-Fa-f]{1,4}"));
        if (hex.match(digitos).hasMatch())
            n = digitos.toUInt(&ok, 16);
    } else {
        static const QRegularExpression dec(QRegularExpression::anchoredPattern(u"[0-9]{1,5}"));
        if (dec.match(t).hasMatch())
            n = t.toUInt(&ok, 10);
    }
    if (!ok || n > 0xFFFF)
        return std::nullopt;
    return quint16(n);
}

}  // namespace

ConfiguracaoAvancada ConfiguracaoAvancada::padrao()
{
    return {kChaveCifra1Padrao, kChaveCifra2Padrao, kCharsetPadrao};
}

ConfiguracaoAvancada ConfiguracaoAvancada::ler(const QString& caminhoIni, QStringList* avisos)
{
    // Starting from the defaults means that a missing file, section or key, or a rejected value,
    // keeps the default.
    ConfiguracaoAvancada config = padrao();
    const IniFile ini = IniFile::carregar(caminhoIni);
    if (!ini.erroLeitura().isEmpty() && avisos)
        *avisos << ini.erroLeitura() + QStringLiteral("; valores padrão em uso");

    // Only a key that is present can produce a warning; an absent key stays silent.
    auto chave = [&](const QString& nome, quint16& destino) {
        const std::optional<QString> texto = ini.valor(kSecao, nome);
        if (!texto)
            return;
        if (const std::optional<quint16> n = lerChave(*texto))
            destino = *n;
        else if (avisos)
            *avisos << QStringLiteral("[%1] %2 inválida (esperado número de 16 bits, decimal ou 0x...); "
                                      "valor padrão em uso").arg(kSecao, nome);
    };
    chave(QStringLiteral("ChaveCifra1"), config.chaveCifra1);
    chave(QStringLiteral("ChaveCifra2"), config.chaveCifra2);

    if (const std::optional<QString> charset = ini.valor(kSecao, QStringLiteral("CharsetFirebird"))) {
        // The name ends up in the connection parameters: nothing but a plain identifier.
        static const QRegularExpression nome(QRegularExpression::anchoredPattern(u"[A-Za-z0-9_]{1,63}"));
        if (nome.match(*charset).hasMatch())
            config.charsetFirebird = *charset;
        else if (avisos)
            *avisos << QStringLiteral("[%1] CharsetFirebird inválido; usando %2").arg(kSecao, kCharsetPadrao);
    }
    return config;
}

ConfiguracaoMonitoramento ConfiguracaoMonitoramento::ler(const QString& caminhoIni, QStringList* avisos)
{
    ConfiguracaoMonitoramento config;
    const IniFile ini = IniFile::carregar(caminhoIni);
    if (const std::optional<QString> texto = ini.valor(kSecao, QStringLiteral("PortaMetricas"))) {
        static const QRegularExpression dec(QRegularExpression::anchoredPattern(u"[0-9]{1,5}"));
        const QString t = texto->trimmed();
        // Text that fails the pattern becomes 0x10000, one past the port range, so it takes the
        // warning branch. "0" passes and turns metrics off, while "70000" matches the pattern but
        // is refused.
        const uint n = dec.match(t).hasMatch() ? t.toUInt() : 0x10000;
        if (n <= 0xFFFF)
            config.portaMetricas = quint16(n);
        else if (avisos)
            *avisos << QStringLiteral("[%1] PortaMetricas inválida (esperado 1 a 65535, ou 0 para desligar); "
                                      "métricas desligadas").arg(kSecao);
    }
    return config;
}

QString ConfiguracaoAvancada::caminhoIniPadrao()
{
    return arquivoAoLadoDoExecutavel(QStringLiteral("DRAVOVEXA.ini"));
}

void ConfiguracaoAvancada::aplicarChaves() const
{
    definirChavesCifra(chaveCifra1, chaveCifra2);
}

}  // namespace dravo
