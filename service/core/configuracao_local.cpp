/*
 * Moves the operator's local choices between the settings file and a ConfiguracaoLocal, and copies
 * the programmed-shutdown part to the per-user native settings. LeIni fills a struct the caller
 * already holds. GravaIni loads the existing file and sets the five keys on it before writing.
 * gravaRegistroFechamento writes either the chosen time or zeros, depending on the switch.
 */
#include "configuracao_local.h"

#include "common/ini_file.h"

#include <QSettings>

namespace dravo {

bool LeIni(const QString& caminho, ConfiguracaoLocal& atual)
{
    const IniFile ini = IniFile::carregar(caminho);
    // A missing file leaves atual untouched and answers false, so the caller keeps whatever it
    // held before.
    if (!ini.existe())
        return false;
    atual.hora = ini.valor(kSecaoIni, QStringLiteral("Hora")).value_or(QString());
    atual.minuto = ini.valor(kSecaoIni, QStringLiteral("Minuto")).value_or(QString());
    atual.botao = ini.lerBool(kSecaoIni, QStringLiteral("botao"), false);
    // Both choices fall back to the value already in atual, while Botao falls back to false.
    atual.iniAutomatico = ini.lerBool(kSecaoIni, QStringLiteral("IniAutomatico"), atual.iniAutomatico);
    atual.enviaEmail = ini.lerBool(kSecaoIni, QStringLiteral("enviaEmail"), atual.enviaEmail);
    return true;
}

bool GravaIni(const QString& caminho, const ConfiguracaoLocal& v, QString* erro)
{
    IniFile ini = IniFile::carregar(caminho);
    // Booleans are stored as the texts "1" and "0".
    const auto b = [](bool x) { return x ? QStringLiteral("1") : QStringLiteral("0"); };
    ini.definir(kSecaoIni, QStringLiteral("Hora"), v.hora);
    ini.definir(kSecaoIni, QStringLiteral("Minuto"), v.minuto);
    ini.definir(kSecaoIni, QStringLiteral("Botao"), b(v.botao));
    ini.definir(kSecaoIni, QStringLiteral("IniAutomatico"), b(v.iniAutomatico));
    ini.definir(kSecaoIni, QStringLiteral("enviaEmail"), b(v.enviaEmail));
    return ini.gravar(erro);
}

void gravaRegistroFechamento(const ConfiguracaoLocal& v)
{
    QSettings reg(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("DRAVOVEXA"), QStringLiteral("QUIRL"));
    // When the shutdown is off, zeros replace the time, so no stale hour stays in the settings.
    // toInt turns a non-numeric hour such as "ab" into 0.
    if (v.botao) {
        reg.setValue(QStringLiteral("Hora"), v.hora.toInt());
        reg.setValue(QStringLiteral("Minuto"), v.minuto.toInt());
        reg.setValue(QStringLiteral("Botao"), true);
    } else {
        reg.setValue(QStringLiteral("Hora"), 0);
        reg.setValue(QStringLiteral("Minuto"), 0);
        reg.setValue(QStringLiteral("Botao"), false);
    }
    reg.sync();
}

}  // namespace dravo
