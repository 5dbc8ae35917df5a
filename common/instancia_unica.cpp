#include "instancia_unica.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace dravo {

TravaInstancia::~TravaInstancia()
{
    if (m_fd >= 0)
        ::close(m_fd);  // releases the lock
}

QString TravaInstancia::caminhoTrava(const QString& nome)
{
    QString seguro = nome;
    seguro.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QDir(QDir::tempPath()).filePath(seguro + QStringLiteral(".lock"));
}

bool TravaInstancia::adquirir(const QString& nome, QString* erro)
{
    const QByteArray caminho = QFile::encodeName(caminhoTrava(nome));
    // Readable by every user: a read-only descriptor is enough to take the lock.
    const mode_t anterior = ::umask(0);
    int fd = ::open(caminho.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ::umask(anterior);
    if (fd < 0)
        fd = ::open(caminho.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (erro)
            *erro = QStringLiteral("Não foi possível abrir %1: %2")
                        .arg(QString::fromLocal8Bit(caminho), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

namespace {

// "MAJ:MIN:INODE" of /proc/locks (device numbers in hexadecimal).
bool mesmoArquivo(const QString& campo, unsigned maior, unsigned menor, quint64 inode)
{
    const QStringList partes = campo.split(QLatin1Char(':'));
    if (partes.size() != 3)
        return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    const unsigned m1 = partes[0].toUInt(&ok1, 16);
    const unsigned m2 = partes[1].toUInt(&ok2, 16);
    const quint64 i = partes[2].toULongLong(&ok3, 10);
    return ok1 && ok2 && ok3 && m1 == maior && m2 == menor && i == inode;
}

}  // namespace

bool TravaInstancia::emUso(const QString& nome, qint64* pid)
{
    const QByteArray caminho = QFile::encodeName(caminhoTrava(nome));
    struct stat st {};
    if (::stat(caminho.constData(), &st) != 0)
        return false;  // never taken on this machine (or the folder was emptied)

    // The kernel's table of locks names each locked file by device and inode, with its holder.
    QFile locks(QStringLiteral("/proc/locks"));
    if (locks.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const unsigned maior = major(st.st_dev), menor = minor(st.st_dev);
        const QList<QByteArray> linhas = locks.readAll().split('\n');
        for (const QByteArray& linha : linhas) {
            const QStringList c = QString::fromLatin1(linha).simplified().split(QLatin1Char(' '));
            // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF" (a waiting entry carries "->")
            if (c.size() < 6 || c[1] != QLatin1String("FLOCK"))
                continue;
            if (mesmoArquivo(c[5], maior, menor, static_cast<quint64>(st.st_ino))) {
                if (pid)
                    *pid = c[4].toLongLong();
                return true;
            }
        }
        return false;
    }

    // Without the table: ask for a shared lock and give it back at once.
    const int fd = ::open(caminho.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool livre = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return !livre;
}

}  // namespace dravo
