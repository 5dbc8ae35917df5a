#pragma once
// Operator choices kept beside the executable in DRAVOVEXA.ini, section QAR_DRAVO_VEXA,
// and the programmed-shutdown copy written to the per-user settings (DRAVOVEXA/QUIRL).

#include <QMetaType>
#include <QString>

namespace dravo {

struct ConfiguracaoLocal {
    QString hora;               // Hora: programmed shutdown hour, two digits
    QString minuto;             // Minuto
    bool botao = false;         // Botao: programmed shutdown switched on
    bool iniAutomatico = false; // IniAutomatico: "Iniciar Online?"
    bool enviaEmail = false;    // enviaEmail: mail the critics analysis
};

inline const QString kSecaoIni = QStringLiteral("QAR_DRAVO_VEXA");

// LeIni: when the file exists, hour and minute come from it (empty when missing),
// Botao from it (false when missing), and the two choices keep `atual` when missing.
// Answers whether the file exists.
bool LeIni(const QString& caminho, ConfiguracaoLocal& atual);

// GravaIni: writes the five keys, creating the file when needed.
bool GravaIni(const QString& caminho, const ConfiguracaoLocal& valores, QString* erro = nullptr);

// Per-user settings DRAVOVEXA/QUIRL: Hora and Minuto as integers and Botao when the
// programmed shutdown is on; 0, 0 and false when it is off. Never read by the service.
void gravaRegistroFechamento(const ConfiguracaoLocal& valores);

}  // namespace dravo

Q_DECLARE_METATYPE(dravo::ConfiguracaoLocal)
