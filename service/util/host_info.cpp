/*
 * Reads this machine's identity from Qt and the operating system: the first usable IPv4 address,
 * the host name, the effective user name and the executable's folder. Each helper stands alone,
 * and IdentidadeMaquina::atual calls all four and packs their results into one record. The name is
 * cut to 255 characters and the user to 50.
 */
#include "host_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace dravo {

QString GetIP()
{
    // Interfaces in the system's order; the first usable IPv4 address wins.
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
        // An interface counts only when it is both up and running and is not the loopback one.
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            // A loopback address on a non-loopback interface is passed over too, so the answer is
            // never a local-only address.
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback())
                return ip.toString();
        }
    }
    return {};
}

QString GetComputerNameFunc()
{
    return QSysInfo::machineHostName().left(255);
}

QString GetNetUserName()
{
    QString nome;
    // The passwd entry of the effective user comes first; when there is none or it has no name,
    // the USER environment variable is used.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        nome = QString::fromLocal8Bit(pw->pw_name);
    if (nome.isEmpty())
        nome = qEnvironmentVariable("USER");
    return nome.left(50);
}

QString pastaAplicacao()
{
    // With no QCoreApplication instance the executable's folder cannot be asked for, so the
    // current directory is used.
    QString pasta = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                 : QDir::currentPath();
    if (!pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    return pasta;
}

IdentidadeMaquina IdentidadeMaquina::atual()
{
    return {GetComputerNameFunc(), pastaAplicacao(), GetIP(), GetNetUserName()};
}

}  // namespace dravo
