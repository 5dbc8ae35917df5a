#pragma once
// Identity of this machine as written to the instance registration and the logs.

#include <QString>

namespace dravo {

// First IPv4 address of an interface that is up and not loopback, dotted decimal;
// empty when the machine has none. (The host name usually resolves to 127.0.1.1 on
// Debian, the same on every machine, so it cannot tell two machines apart.)
QString GetIP();

// Computer name, at most 255 characters; empty when unknown.
QString GetComputerNameFunc();

// Operating-system user name, at most 50 characters.
QString GetNetUserName();

// Folder of the running executable with a trailing separator.
QString pastaAplicacao();

// This copy's identity as written to the registration and the activity log.
struct IdentidadeMaquina {
    QString nome;     // computer name
    QString pasta;    // folder of the executable, trailing separator
    QString ip;       // IPv4 address
    QString usuario;  // operating-system user
    static IdentidadeMaquina atual();
};

}  // namespace dravo
