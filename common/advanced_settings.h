#pragma once
// Section [Avancado] of the local settings file DRAVOVEXA.ini: values that must agree
// with the tools that prepare VIZIR.XML and with the back office, and that a site may
// therefore need to change. Every key is optional; a missing or invalid value gives the
// default.
//
//   [Avancado]
//   ChaveCifra1=0xA35C      ; 16-bit key of the VIZIR.XML cipher, decimal or 0x-hex
//   ChaveCifra2=47073       ; 16-bit key of the day-opening stamp
//   CharsetFirebird=UTF8    ; connection character set (letters, digits and '_')

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace dravo {

struct ConfiguracaoAvancada {
    static inline const QString kSecao = QStringLiteral("Avancado");
    static inline const QString kCharsetPadrao = QStringLiteral("UTF8");

    quint16 chaveCifra1;
    quint16 chaveCifra2;
    QString charsetFirebird;

    // The defaults, as used when the file or the section is missing.
    static ConfiguracaoAvancada padrao();

    // Reads the file at caminhoIni (a missing file gives the defaults). Each value that
    // is present but invalid adds a line for the log to *avisos.
    static ConfiguracaoAvancada ler(const QString& caminhoIni, QStringList* avisos = nullptr);

    // DRAVOVEXA.ini in the folder of the executable (needs a QCoreApplication).
    static QString caminhoIniPadrao();

    // Puts the two keys in force for the cipher of this process.
    void aplicarChaves() const;

    bool operator==(const ConfiguracaoAvancada&) const = default;
};

// Section [Monitoramento] of DRAVOVEXA.ini: how the support team watches the copy.
//
//   [Monitoramento]
//   PortaMetricas=9464      ; serves /metrics on 127.0.0.1 at this port (missing or 0: off)
struct ConfiguracaoMonitoramento {
    static inline const QString kSecao = QStringLiteral("Monitoramento");
    quint16 portaMetricas = 0;

    // A missing file or key gives the defaults; an invalid value adds a line to *avisos.
    static ConfiguracaoMonitoramento ler(const QString& caminhoIni, QStringList* avisos = nullptr);
    bool operator==(const ConfiguracaoMonitoramento&) const = default;
};

}  // namespace dravo
